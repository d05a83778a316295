#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A local calendar date and time to the second, without a time zone (what the wall clock of the
// device shows). Always valid: years 1..9999, months 1..12, real days, hours 0..23, minutes and
// seconds 0..59 (no leap seconds). Arithmetic saturates at 0001-01-01 00:00:00 and
// 9999-12-31 23:59:59.
//
// Text form (the date-time text the game stores): "yyyy-MM-dd HH:mm:ss", 24-hour clock, every
// field zero-padded, e.g. "2026-12-25 07:05:09". ToText and Parse round-trip exactly.
class LocalDateTime {
  public:
    // 0001-01-01 00:00:00.
    LocalDateTime() = default;

    // Empty when any field is out of range (e.g. 2023-02-29, hour 24).
    static std::optional<LocalDateTime> FromFields(int year, int month, int day, int hour = 0,
                                                   int minute = 0, int second = 0);

    // Parses exactly the text form above: 19 characters, ASCII digits and separators, no spaces
    // around it, no sign, every field in range. Anything else gives an empty optional.
    static std::optional<LocalDateTime> Parse(std::string_view text);

    std::string ToText() const;

    int Year() const { return mYear; }
    int Month() const { return mMonth; }
    int Day() const { return mDay; }
    int Hour() const { return mHour; }
    int Minute() const { return mMinute; }
    int Second() const { return mSecond; }
    enum DayOfWeek DayOfWeek() const;

    // Seconds since 0001-01-01 00:00:00 of the same (zone-less) calendar.
    std::int64_t SecondsSinceEpoch() const;
    static LocalDateTime FromSecondsSinceEpoch(std::int64_t seconds);  // saturating

    LocalDateTime AddSeconds(std::int64_t seconds) const;  // saturating
    // this - other, in seconds (negative when this is earlier).
    std::int64_t SecondsSince(const LocalDateTime& other) const;

    // The calendar fields read as if they were UTC, as Unix seconds (no zone applied).
    std::int64_t AsUtcUnixSeconds() const;
    static LocalDateTime FromUtcUnixSeconds(std::int64_t unixSeconds);  // saturating

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

  private:
    LocalDateTime(int y, int mo, int d, int h, int mi, int s)
        : mYear(y), mMonth(mo), mDay(d), mHour(h), mMinute(mi), mSecond(s) {}
    // Field order gives chronological comparison.
    int mYear = 1;
    int mMonth = 1;
    int mDay = 1;
    int mHour = 0;
    int mMinute = 0;
    int mSecond = 0;
};

// Maps Unix time (UTC seconds) to local date-times: the machine's zone (with its daylight-saving
// rules, through the C library) or a fixed offset for tests.
class TimeZone {
  public:
    // The machine's local zone.
    static TimeZone Machine();
    // A zone that is always `offsetSeconds` east of UTC (negative west), no daylight saving.
    static TimeZone Fixed(std::int32_t offsetSeconds);

    // Offset from UTC in seconds at the given instant (local = UTC + offset).
    std::int32_t OffsetAt(std::int64_t unixSeconds) const;

    LocalDateTime ToLocal(std::int64_t unixSeconds) const;
    // The instant that shows `local`. In a daylight-saving gap or overlap the earlier matching
    // offset is used (no throw, always an answer).
    std::int64_t ToUnix(const LocalDateTime& local) const;

    bool IsFixed() const { return mFixed.has_value(); }

  private:
    explicit TimeZone(std::optional<std::int32_t> fixed) : mFixed(fixed) {}
    std::optional<std::int32_t> mFixed;
};

// The zone the game uses for "local time": the machine's unless replaced (tests, "--utc-offset").
TimeZone DefaultTimeZone();
void SetDefaultTimeZone(TimeZone zone);

// Test helper: replaces the default zone for its lifetime.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(TimeZone zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    TimeZone mPrevious;
};

}  // namespace engine
