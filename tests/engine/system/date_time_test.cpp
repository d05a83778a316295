/*
 * Tests calendar date-times without a zone and the zones that tie them to Unix seconds. Parse and
 * FromFields give an empty optional for bad input, while AddSeconds clamps to the years 1 to 9999
 * instead of failing. TimeZone converts in both directions, with a fixed offset or by the
 * machine's rules. The machine zone tests change the TZ variable of the whole process, so their
 * fixture puts it back afterwards.
 */
#include "engine/system/date_time.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace engine {
namespace {

TEST(LocalDateTimeText, RoundTripsExactly) {
    // The texts include both ends of the supported range, two leap days and the Unix epoch.
    // Parsing and printing have to be exact inverses, zero padding included.
    for (const char* text : {"2026-12-25 07:05:09", "2024-02-29 23:59:59", "0001-01-01 00:00:00",
                             "9999-12-31 23:59:59", "1970-01-01 00:00:00", "2000-02-29 12:00:00"}) {
        SCOPED_TRACE(text);
        const std::optional<LocalDateTime> parsed = LocalDateTime::Parse(text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->ToText(), text);
    }
}

TEST(LocalDateTimeText, FieldsComeFromTheText) {
    const auto t = LocalDateTime::Parse("2026-12-25 07:05:09");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Year(), 2026);
    EXPECT_EQ(t->Month(), 12);
    EXPECT_EQ(t->Day(), 25);
    EXPECT_EQ(t->Hour(), 7);
    EXPECT_EQ(t->Minute(), 5);
    EXPECT_EQ(t->Second(), 9);
}

TEST(LocalDateTimeText, RejectsMalformedOrOutOfRange) {
    // The form is fixed at 19 characters with exact separators and plain digits. Signs,
    // surrounding blanks and one-digit fields are refused, as is the leap second 60.
    for (const char* text : {
             "",
             "2026-12-25",
             "2026-12-25T07:05:09",
             "2026/12/25 07:05:09",
             " 2026-12-25 07:05:09",
             "2026-12-25 07:05:09 ",
             "2026-12-25 7:05:09",
             "2026-1-25 07:05:09",
             "+026-12-25 07:05:09",
             "-001-12-25 07:05:09",
             "2026-12-25 07:05:0a",
             "0000-01-01 00:00:00",
             "2026-00-10 00:00:00",
             "2026-13-01 00:00:00",
             "2026-12-00 00:00:00",
             "2026-12-32 00:00:00",
             "2026-04-31 00:00:00",
             "2026-02-29 00:00:00",  // not a leap year
             "1900-02-29 00:00:00",  // century, not a leap year
             "2026-12-25 24:00:00",
             "2026-12-25 23:60:00",
             "2026-12-25 23:59:60",
             "12/25/2026 7:05:09 AM",
             "2026-12-25 07:05:09\n",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LocalDateTime::Parse(text).has_value());
    }
    // Bytes after a NUL are part of the text and make it too long.
    EXPECT_FALSE(LocalDateTime::Parse(std::string("2026-12-25 07:05:09\0x", 21)).has_value());
}

TEST(LocalDateTimeFields, RejectOutOfRange) {
    EXPECT_TRUE(LocalDateTime::FromFields(2024, 2, 29));
    // 2023 is not a leap year, so the day is checked against the month and year and not just
    // against 31.
    EXPECT_FALSE(LocalDateTime::FromFields(2023, 2, 29));
    EXPECT_FALSE(LocalDateTime::FromFields(10000, 1, 1));
    EXPECT_FALSE(LocalDateTime::FromFields(2026, 1, 1, 0, 0, -1));
}

// Parses a text the tests know to be valid. EXPECT is used because ASSERT needs a function that
// returns void; after a failed parse the default value lets the test run on.
LocalDateTime At(const char* text) {
    const std::optional<LocalDateTime> t = LocalDateTime::Parse(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(LocalDateTime());
}

TEST(LocalDateTimeArithmetic, AddsAcrossCalendarBoundaries) {
    struct Case {
        const char* from;
        std::int64_t seconds;
        const char* to;
    };
    // Each row adds seconds and compares the printed result. The INT64_MAX and INT64_MIN rows need
    // the clamp to work without overflowing the sum, since adding them to a nonzero count first
    // could wrap around.
    for (const Case& c : {
             Case{"2026-12-31 23:59:59", 1, "2027-01-01 00:00:00"},
             Case{"2024-02-28 23:59:59", 1, "2024-02-29 00:00:00"},
             Case{"2024-03-01 00:00:00", -1, "2024-02-29 23:59:59"},
             Case{"2026-12-25 07:05:09", 7 * 86400, "2027-01-01 07:05:09"},
             Case{"2026-12-25 07:05:09", 0, "2026-12-25 07:05:09"},
             Case{"9999-12-31 23:59:00", 3600, "9999-12-31 23:59:59"},  // saturates
             Case{"0001-01-01 00:00:10", -3600, "0001-01-01 00:00:00"},
             Case{"2026-01-01 00:00:00", INT64_MAX, "9999-12-31 23:59:59"},
             Case{"2026-01-01 00:00:00", INT64_MIN, "0001-01-01 00:00:00"},
         }) {
        SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.seconds));
        EXPECT_EQ(At(c.from).AddSeconds(c.seconds).ToText(), c.to);
    }
}

TEST(LocalDateTimeArithmetic, DifferenceAndOrder) {
    const LocalDateTime a = At("2026-12-25 07:05:09");
    const LocalDateTime b = At("2026-12-26 07:05:19");
    // One day and ten seconds apart: 86400 + 10.
    EXPECT_EQ(b.SecondsSince(a), 86410);
    EXPECT_EQ(a.SecondsSince(b), -86410);
    EXPECT_LT(a, b);
    EXPECT_EQ(a, At("2026-12-25 07:05:09"));
    // September 30 has the larger day number but is earlier, so the month has to outrank the day
    // in comparisons.
    EXPECT_LT(At("2026-09-30 23:59:59"), At("2026-10-01 00:00:00"));
    EXPECT_EQ(LocalDateTime::FromSecondsSinceEpoch(a.SecondsSinceEpoch()), a);
}

TEST(LocalDateTimeArithmetic, DayOfWeek) {
    struct Case {
        const char* date;
        DayOfWeek day;
    };
    // The rows before 1970 have negative day counts, where a plain remainder by 7 would be
    // negative and name no weekday.
    for (const Case& c : {Case{"1970-01-01 00:00:00", DayOfWeek::Thursday},
                          Case{"2000-01-01 12:00:00", DayOfWeek::Saturday},
                          Case{"2026-12-25 23:59:59", DayOfWeek::Friday},
                          Case{"2026-12-27 00:00:00", DayOfWeek::Sunday},
                          Case{"1969-12-31 00:00:00", DayOfWeek::Wednesday},
                          Case{"0001-01-01 00:00:00", DayOfWeek::Monday}}) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(At(c.date).DayOfWeek(), c.day);
    }
}

// Local time is Unix time plus the offset: 1798156800 is midnight UTC on 2026-12-25, and 19800 s
// more makes it 05:30. ToUnix subtracts the same offset again.
TEST(TimeZoneFixed, ConvertsBothWays) {
    struct Case {
        std::int32_t offset;
        std::int64_t unix;
        const char* local;
    };
    for (const Case& c :
         {Case{0, 0, "1970-01-01 00:00:00"}, Case{9 * 3600, 0, "1970-01-01 09:00:00"},
          Case{-5 * 3600, 0, "1969-12-31 19:00:00"},
          Case{19800, 1798156800, "2026-12-25 05:30:00"},  // +05:30
          Case{9 * 3600, 1798156800, "2026-12-25 09:00:00"}}) {
        SCOPED_TRACE(c.local);
        const TimeZone zone = TimeZone::Fixed(c.offset);
        EXPECT_EQ(zone.ToLocal(c.unix).ToText(), c.local);
        EXPECT_EQ(zone.ToUnix(At(c.local)), c.unix);
        EXPECT_EQ(zone.OffsetAt(c.unix), c.offset);
    }
}

// The machine zone follows the C library's rules, daylight saving included.
class MachineZone : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        mHadTz = tz != nullptr;
        if (mHadTz) {
            // Copied before setenv runs, because the pointer from getenv may no longer be valid
            // once the environment changes.
            mOldTz = tz;
        }
        setenv("TZ", "Europe/Berlin", 1);
        // The C library picks up a changed TZ when tzset is called.
        tzset();
        // Berlin is one hour ahead of UTC in December. Without zone data the C library falls back
        // to UTC, the offset is 0 and the test is skipped.
        if (TimeZone::Machine().OffsetAt(1798156800) != 3600) {
            GTEST_SKIP() << "time zone data for Europe/Berlin not installed";
        }
    }
    // Runs after a skip in SetUp as well, so TZ is restored either way. A variable that was unset
    // before is removed, since an empty TZ has a meaning of its own.
    void TearDown() override {
        if (mHadTz) {
            setenv("TZ", mOldTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    bool mHadTz = false;
    std::string mOldTz;
};

TEST_F(MachineZone, FollowsDaylightSaving) {
    const TimeZone zone = TimeZone::Machine();
    EXPECT_EQ(zone.ToLocal(1798156800).ToText(), "2026-12-25 01:00:00");  // CET
    EXPECT_EQ(zone.ToLocal(1782345600).ToText(), "2026-06-25 02:00:00");  // CEST
    // One winter and one summer instant, so that the way back has to find the right offset for
    // each.
    for (std::int64_t t : {std::int64_t{1798156800}, std::int64_t{1782345600}}) {
        EXPECT_EQ(zone.ToUnix(zone.ToLocal(t)), t);
    }
    // 2026-10-25 02:30 happens twice (CEST, then CET): the earlier instant is taken.
    EXPECT_EQ(zone.ToUnix(At("2026-10-25 02:30:00")), 1792888200);
    // 2026-03-29 02:30 does not exist: an answer one hour from its neighbours, no failure.
    const std::int64_t gap = zone.ToUnix(At("2026-03-29 02:30:00"));
    // This is 01:30 UTC: the missing 02:30 read with the winter offset of one hour, which clocks
    // on the spot show as 03:30.
    EXPECT_EQ(gap, 1774747800);
}

}  // namespace
}  // namespace engine
