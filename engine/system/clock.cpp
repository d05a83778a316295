/*
 * Derives seconds and local time from one virtual millisecond reading, and holds the replaceable
 * process-wide clock. ScopedClock swaps that clock in and puts the previous one back when it ends.
 */
#include "engine/system/clock.hpp"

#include <chrono>
#include <cmath>
#include <mutex>

namespace engine {

std::int64_t Clock::UtcUnixSeconds() const {
    const std::int64_t millis = UtcUnixMillis();
    // Plain division would round negative values towards zero. Here -1 ms gives -1 s, -1000 ms
    // gives -1 s and -1001 ms gives -2 s.
    return millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
}

LocalDateTime Clock::Now() const {
    return Now(DefaultTimeZone());
}

LocalDateTime Clock::Now(const TimeZone& zone) const {
    return zone.ToLocal(UtcUnixSeconds());
}

std::int64_t SystemClock::UtcUnixMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<ManualClock> ManualClock::StartingAt(const LocalDateTime& local,
                                                     const TimeZone& zone) {
    return std::make_shared<ManualClock>(zone.ToUnix(local) * 1000);
}

void ManualClock::AdvanceSeconds(double seconds) {
    // A NaN would otherwise stay in the carry and spoil every later step.
    if (!std::isfinite(seconds)) {
        return;
    }
    const double millis = seconds * 1000.0 + mCarry;
    const double whole = std::floor(millis);
    // The carry stays in [0, 1). Two steps of 0.0166 s add 16 ms, carrying 0.6, then 17 ms,
    // carrying 0.2.
    mCarry = millis - whole;
    mMillis.fetch_add(static_cast<std::int64_t>(whole));
}

namespace {
std::mutex gClockMutex;
// Callers must hold gClockMutex while they use the returned reference.
std::shared_ptr<Clock>& ClockSlot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

Clock& DefaultClock() {
    std::lock_guard lock(gClockMutex);
    return *ClockSlot();
}

std::shared_ptr<Clock> SetDefaultClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(gClockMutex);
    std::shared_ptr<Clock> previous = ClockSlot();
    ClockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
    return previous;
}

ScopedClock::ScopedClock(std::shared_ptr<Clock> clock)
    : mPrevious(SetDefaultClock(std::move(clock))) {}

ScopedClock::~ScopedClock() {
    SetDefaultClock(std::move(mPrevious));
}

}  // namespace engine
