/*
 * Converts between calendar fields, Unix seconds and text, and works out the UTC offset between
 * local and Unix time. Conversions go through a day count: DaysFromCivil turns a date into days
 * since 1970-01-01 and CivilFromDays turns it back. Results computed from seconds are first
 * clamped to years 1 to 9999, so they satisfy the same ranges that FromFields checks. TimeZone
 * adds its offset to an instant to get wall time, and searches for the matching offset in the
 * other direction. The default zone is shared by the whole process and read or replaced under one
 * mutex.
 */
#include "engine/system/date_time.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year used here).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last, so January and February belong
    // to the year before. For 1970-01-01 this gives y 1969, era 4, yoe 369, mp 10, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to keep yoe within 0 to
    // 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = m > 2 ? m - 3 : m + 9;
    // (153 * mp + 2) / 5 is the number of days before month mp counted from March: 0 for March, 31
    // for April, 61 for May.
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, undoing its steps in reverse order. Day 0 gives doe 135080, yoe
// 369, doy 306 and mp 10, which comes out as 1970-01-01.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The divisions remove the leap days gathered so far, so that dividing by 365 cannot run into
    // the next year on the last day of a leap year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Civil{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Unix seconds of 0001-01-01 00:00:00 and of 9999-12-31 23:59:59.
const std::int64_t kMinUnix = DaysFromCivil(1, 1, 1) * kSecondsPerDay;
const std::int64_t kMaxUnix = DaysFromCivil(9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;

// Rounds down where plain division rounds toward zero. Second -1 must fall on day -1, not day 0,
// or the time of day would come out negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Overflow needs two operands of the same sign, so the sign of b tells which end was passed. A
// wrapped sum would be clamped to the wrong end of the calendar.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return result;
}

}  // namespace

std::optional<LocalDateTime> LocalDateTime::FromFields(int year, int month, int day, int hour,
                                                       int minute, int second) {
    // The month test has to come before DaysInMonth, because the short circuit is what keeps the
    // table index in range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    return LocalDateTime(year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss
    static constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
    // Equal lengths make every text[i] in the loop below a valid index.
    if (text.size() != kPattern.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        const char expected = kPattern[i];
        const char actual = text[i];
        if (expected == 'd' ? (actual < '0' || actual > '9') : actual != expected) {
            return std::nullopt;
        }
    }
    // Runs only after the pattern check, so each character it reads is a digit. Ranges are left to
    // FromFields, which is where "0000-01-01 00:00:00" or month 13 is refused.
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    return FromFields(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                      number(17, 2));
}

std::string LocalDateTime::ToText() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", mYear, mMonth, mDay,
                  mHour, mMinute, mSecond);
    return buffer;
}

DayOfWeek LocalDateTime::DayOfWeek() const {
    // 1970-01-01 was a Thursday.
    const std::int64_t days = DaysFromCivil(mYear, mMonth, mDay);
    // The remainder is negative before 1970, so 7 is added before the 4 for Thursday. Day -1 gives
    // (-1 + 7 + 4) % 7 = 3, a Wednesday.
    const std::int64_t index = ((days % 7) + 7 + 4) % 7;
    // Inside the class the method's name hides the type's, hence the `enum` keyword.
    return static_cast<enum DayOfWeek>(index);
}

std::int64_t LocalDateTime::AsUtcUnixSeconds() const {
    return DaysFromCivil(mYear, mMonth, mDay) * kSecondsPerDay + mHour * 3600 + mMinute * 60 +
           mSecond;
}

LocalDateTime LocalDateTime::FromUtcUnixSeconds(std::int64_t unixSeconds) {
    // Clamping first keeps the year within 1 to 9999, so the private constructor can be used
    // without checks.
    const std::int64_t clamped = std::clamp(unixSeconds, kMinUnix, kMaxUnix);
    const std::int64_t days = FloorDiv(clamped, kSecondsPerDay);
    // Never negative, because the day was rounded down: second -1 leaves 86399, which is 23:59:59
    // on 1969-12-31.
    const std::int64_t rest = clamped - days * kSecondsPerDay;
    const Civil civil = CivilFromDays(days);
    return LocalDateTime(static_cast<int>(civil.year), civil.month, civil.day,
                         static_cast<int>(rest / 3600), static_cast<int>((rest / 60) % 60),
                         static_cast<int>(rest % 60));
}

std::int64_t LocalDateTime::SecondsSinceEpoch() const {
    // kMinUnix is negative, so this shifts the count to start at 0 for the earliest date.
    return AsUtcUnixSeconds() - kMinUnix;
}

LocalDateTime LocalDateTime::FromSecondsSinceEpoch(std::int64_t seconds) {
    return FromUtcUnixSeconds(SaturatingAdd(seconds, kMinUnix));
}

LocalDateTime LocalDateTime::AddSeconds(std::int64_t seconds) const {
    return FromUtcUnixSeconds(SaturatingAdd(AsUtcUnixSeconds(), seconds));
}

std::int64_t LocalDateTime::SecondsSince(const LocalDateTime& other) const {
    return AsUtcUnixSeconds() - other.AsUtcUnixSeconds();
}

// ---- TimeZone -----------------------------------------------------------------------------------

TimeZone TimeZone::Machine() {
    return TimeZone(std::nullopt);
}

TimeZone TimeZone::Fixed(std::int32_t offsetSeconds) {
    return TimeZone(offsetSeconds);
}

std::int32_t TimeZone::OffsetAt(std::int64_t unixSeconds) const {
    if (mFixed) {
        return *mFixed;
    }
    // The clamp keeps the year handed to the C library within the range LocalDateTime supports.
    const auto t = static_cast<time_t>(std::clamp(unixSeconds, kMinUnix, kMaxUnix));
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) {
        // If the C library cannot convert the instant, it is treated as UTC.
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

LocalDateTime TimeZone::ToLocal(std::int64_t unixSeconds) const {
    return LocalDateTime::FromUtcUnixSeconds(SaturatingAdd(unixSeconds, OffsetAt(unixSeconds)));
}

std::int64_t TimeZone::ToUnix(const LocalDateTime& local) const {
    const std::int64_t wall = local.AsUtcUnixSeconds();
    if (mFixed) {
        return wall - *mFixed;
    }
    // Try the offsets in force a day either side; take the earliest instant that shows `local`,
    // else (a skipped hour) the instant computed with the offset before the change.
    const std::int32_t before = OffsetAt(wall - kSecondsPerDay);
    // With a change from +3600 to +7200 at 02:00, local 02:30 matches neither offset and becomes
    // 01:30 UTC, which shows as 03:30. When the clock goes back from +7200 to +3600 at 03:00,
    // 02:30 matches both, and 00:30 UTC wins over 01:30 UTC.
    const std::int32_t after = OffsetAt(wall + kSecondsPerDay);
    std::optional<std::int64_t> best;
    for (std::int32_t offset : {before, after}) {
        const std::int64_t candidate = wall - offset;
        // A candidate counts only if the zone really uses that offset at that instant.
        if (OffsetAt(candidate) == offset && (!best || candidate < *best)) {
            best = candidate;
        }
    }
    return best.value_or(wall - before);
}

namespace {
std::mutex gZoneMutex;
// Built on first use, so it is ready even for callers that run during static initialization.
// Callers must hold gZoneMutex.
TimeZone& ZoneSlot() {
    static TimeZone zone = TimeZone::Machine();
    return zone;
}
}  // namespace

TimeZone DefaultTimeZone() {
    std::lock_guard lock(gZoneMutex);
    // The copy is made before the lock is released, so the caller's zone is unaffected by later
    // changes.
    return ZoneSlot();
}

void SetDefaultTimeZone(TimeZone zone) {
    std::lock_guard lock(gZoneMutex);
    ZoneSlot() = zone;
}

// The old zone is saved before the new one is set. Nested objects must end in reverse order of
// creation, or an outdated zone is put back.
ScopedTimeZone::ScopedTimeZone(TimeZone zone) : mPrevious(DefaultTimeZone()) {
    SetDefaultTimeZone(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    SetDefaultTimeZone(mPrevious);
}

}  // namespace engine
