#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Work running on a thread of its own that its starter does not wait for at once: the player's
// save workers, connection threads that end by themselves. Each piece is counted here from its
// start until its owner has joined its thread (or, for a thread that ends by itself, until its
// function has returned): it holds a Token for that long.
//
// The application waits, with a bound, until nothing is counted before it returns from main, so
// that no such thread still runs while the process's static objects are destroyed; the tests
// check after every test that nothing is counted (a test owns the workers it starts).
//
// The registry is never destroyed, so a token that ends late still finds it. Thread-safe.
class BackgroundWork {
  public:
    // Counts one piece of work while it lives (move-only; an empty token counts nothing).
    class Token {
      public:
        Token() = default;
        ~Token() { End(); }
        Token(Token&& other) noexcept : mId(other.mId) { other.mId = 0; }
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

        // Ends the count now (once; later calls do nothing).
        void End();
        bool Active() const { return mId != 0; }

      private:
        friend class BackgroundWork;
        explicit Token(std::uint64_t id) : mId(id) {}
        std::uint64_t mId = 0;
    };

    // Starts counting a piece of work named `name` (for the messages: "save", "chat socket").
    static Token Begin(std::string name);

    // How many pieces are counted now, and their names in start order.
    static std::size_t Count();
    static std::vector<std::string> Names();

    // Blocks until nothing is counted or `bound` has passed; true when nothing is counted.
    static bool WaitUntilIdle(std::chrono::milliseconds bound);
};

}  // namespace engine
