#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pallamore {

// The chat window's anti-flood state in the property store: a ring of the last five lines sent
// ("chat_string_{slot}", "chat_time_{slot}") and the block end ("chat_blocked_until"), times as
// local date-time text to whole seconds. The third identical line in a row, or the third line
// within 5 seconds, is refused and starts a 30-second block. Main thread only.
class ChatFloodGuard {
  public:
    static constexpr int kRingSize = 5;
    static constexpr std::int64_t kBlockSeconds = 30;
    static constexpr std::int64_t kFastInputSeconds = 5;

    // Erases the ring and the block (the window's start and every change of chat name).
    static void Reset();
    // While a block is in force: the whole seconds left, rounded down, plus one.
    static std::optional<std::int64_t> BlockedRemainingSeconds();
    // The last two lines sent (count = lines sent so far) are both `msg`.
    static bool CheckBlockBySameMessage(std::uint32_t count, std::string_view msg);
    // The last two lines sent both lie less than 5 seconds before now.
    static bool CheckBlockByFastInput(std::uint32_t count);
    // Starts a block of 30 seconds from now.
    static void SetBlock();
    // Stores a line sent as the `count`-th (0-based) line.
    static void Record(std::uint32_t count, std::string_view msg);

    static std::string StringKey(int slot);
    static std::string TimeKey(int slot);
    static constexpr std::string_view kBlockedUntilKey = "chat_blocked_until";
};

}  // namespace pallamore
