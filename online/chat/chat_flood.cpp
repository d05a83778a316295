/*
 * Detects chat flooding from a ring of recent messages and their times, kept as game properties
 * together with the end of the current block. A message's running count picks its slot, and the
 * two checks look at the slots of the two counts before it, so Record must have been called for
 * those. The checks only answer; a block begins when SetBlock is called, and
 * BlockedRemainingSeconds then reports what is left of it.
 */
#include "online/chat/chat_flood.hpp"

#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "platform/properties/kobal_game_property.hpp"

namespace pallamore {

namespace {

KobalGameProperty& Property() {
    return KobalGameProperty::Instance();
}

int SlotOf(std::uint32_t count) {
    return static_cast<int>(count % static_cast<std::uint32_t>(ChatFloodGuard::kRingSize));
}

std::optional<engine::LocalDateTime> ReadTime(std::string_view key) {
    const std::string text = Property().GetString(key, "");
    if (text.empty()) {
        return std::nullopt;
    }
    return engine::LocalDateTime::Parse(text);
}

}  // namespace

std::string ChatFloodGuard::StringKey(int slot) {
    return "chat_string_" + std::to_string(slot);
}

std::string ChatFloodGuard::TimeKey(int slot) {
    return "chat_time_" + std::to_string(slot);
}

void ChatFloodGuard::Reset() {
    // Clears the ring as well as the block, or a count that starts again would be compared with
    // old entries.
    for (int slot = 0; slot < kRingSize; ++slot) {
        Property().Delete(StringKey(slot));
        Property().Delete(TimeKey(slot));
    }
    Property().Delete(kBlockedUntilKey);
}

std::optional<std::int64_t> ChatFloodGuard::BlockedRemainingSeconds() {
    const auto until = ReadTime(kBlockedUntilKey);
    if (!until) {
        return std::nullopt;
    }
    const engine::Clock& clock = engine::DefaultClock();
    const std::int64_t millis = clock.UtcUnixMillis();
    // The double modulo keeps the result within 0 to 999 for negative times too: -1 gives 999.
    const std::int64_t fraction = ((millis % 1000) + 1000) % 1000;
    if (until->SecondsSince(clock.Now()) > kBlockSeconds) {
        // An end further away than a block lasts: the clock was set back since the block began.
        // It lasts its own length from now instead.
        SetBlock();
        // The new end is no more than kBlockSeconds away, so the second call passes the test above
        // and the recursion stops.
        return BlockedRemainingSeconds();
    }
    const std::int64_t remainingMillis = until->SecondsSince(clock.Now()) * 1000 - fraction;
    if (remainingMillis <= 0) {
        return std::nullopt;
    }
    // Rounds up so that a running block never shows 0: 1 ms left gives 1, and 9750 ms gives 10.
    return remainingMillis / 1000 + 1;
}

bool ChatFloodGuard::CheckBlockBySameMessage(std::uint32_t count, std::string_view msg) {
    // Two earlier messages are needed, and with a count of 1 the unsigned count - 2 would wrap
    // around.
    if (count <= 1) {
        return false;
    }
    const std::string p = Property().GetString(StringKey(SlotOf(count - 1)), "");
    const std::string q = Property().GetString(StringKey(SlotOf(count - 2)), "");
    // A missing entry reads as empty text, so it is never taken for a repeat.
    return !p.empty() && !q.empty() && p == msg && q == msg;
}

bool ChatFloodGuard::CheckBlockByFastInput(std::uint32_t count) {
    if (count <= 1) {
        return false;
    }
    const engine::LocalDateTime now = engine::DefaultClock().Now();
    const auto p = ReadTime(TimeKey(SlotOf(count - 1)));
    const auto q = ReadTime(TimeKey(SlotOf(count - 2)));
    // Both earlier messages must lie inside the window; a missing time counts as not fast.
    return p && q && now.SecondsSince(*p) < kFastInputSeconds &&
           now.SecondsSince(*q) < kFastInputSeconds;
}

void ChatFloodGuard::SetBlock() {
    Property().SetString(kBlockedUntilKey,
                         engine::DefaultClock().Now().AddSeconds(kBlockSeconds).ToText(), true);
}

void ChatFloodGuard::Record(std::uint32_t count, std::string_view msg) {
    const int slot = SlotOf(count);
    Property().SetString(StringKey(slot), msg, true);
    Property().SetString(TimeKey(slot), engine::DefaultClock().Now().ToText(), true);
}

}  // namespace pallamore
