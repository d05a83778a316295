#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace pallamore {

// The clock of the chat's network waits: the join time-out, the pause before a reconnection and
// the age of a pending acknowledgement. They count real (monotonic) time, not game time: the
// server at the other end answers in real time whatever the game does with its own clock (a
// headless run steps its frames faster than real time, a pausing dialog stops game time, and
// neither makes a server answer sooner or later).
class ChatClock {
  public:
    virtual ~ChatClock() = default;

    // Milliseconds on a monotonic scale with an arbitrary origin. Safe from any thread.
    virtual std::int64_t NowMillis() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // The operating system's steady clock.
    static std::shared_ptr<const ChatClock> Steady() { return std::make_shared<ChatClock>(); }
};

}  // namespace pallamore
