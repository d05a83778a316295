#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/system/date_time.hpp"

namespace engine {

// The wall clock. Game code reads it through DefaultClock() so that tests and the headless
// "--now" start can fix the time.
class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t UtcUnixMillis() const = 0;

    // Whole seconds since the Unix epoch (rounded down).
    std::int64_t UtcUnixSeconds() const;
    // Local date-time now, in the default time zone (or the given one).
    LocalDateTime Now() const;
    LocalDateTime Now(const TimeZone& zone) const;
};

// The operating system's real-time clock.
class SystemClock final : public Clock {
  public:
    std::int64_t UtcUnixMillis() const override;
};

// A clock that only moves when told: fixed in tests, advanced by the frame time in a headless
// run. Thread-safe (read from worker threads, advanced on the main thread).
class ManualClock final : public Clock {
  public:
    explicit ManualClock(std::int64_t utcUnixMillis = 0) : mMillis(utcUnixMillis) {}
    // Starts at the instant that shows `local` in `zone`.
    static std::shared_ptr<ManualClock> StartingAt(const LocalDateTime& local,
                                                   const TimeZone& zone = DefaultTimeZone());

    std::int64_t UtcUnixMillis() const override { return mMillis.load(); }
    void SetUtcUnixMillis(std::int64_t millis) { mMillis.store(millis); }
    // Moves forward (or back, for negative values) by whole milliseconds.
    void AdvanceMillis(std::int64_t millis) { mMillis.fetch_add(millis); }
    // Moves forward by a frame time in seconds; fractions of a millisecond are carried over so
    // that many small steps add up exactly. Call from one thread only.
    void AdvanceSeconds(double seconds);

  private:
    std::atomic<std::int64_t> mMillis;
    double mCarry = 0.0;
};

// The process-wide clock: a SystemClock unless replaced. Replace it only at start-up or in tests,
// while no other thread reads it (a reader keeps using the clock it got).
Clock& DefaultClock();
// Replaces the process-wide clock (nullptr restores the system clock). Returns the previous one.
std::shared_ptr<Clock> SetDefaultClock(std::shared_ptr<Clock> clock);

// Test helper: installs a clock for its lifetime.
class ScopedClock {
  public:
    explicit ScopedClock(std::shared_ptr<Clock> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    std::shared_ptr<Clock> mPrevious;
};

}  // namespace engine
