/*
 * Tests the replaceable default clock and the log capture. A ScopedClock puts a ManualClock behind
 * DefaultClock, so time moves just when a test advances it, and the end of the scope brings the
 * system clock back. A ScopedLogCapture collects records in memory for the test to search. Clock,
 * time zone and log are shared by the whole process, hence the scoped objects.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"

namespace engine {
namespace {

TEST(ManualClockTest, StartsAtALocalTimeAndAdvancesWithFrames) {
    ScopedTimeZone zone(TimeZone::Fixed(9 * 3600));
    auto clock = ManualClock::StartingAt(*LocalDateTime::Parse("2026-12-25 07:05:09"));
    ScopedClock installed(clock);
    EXPECT_EQ(DefaultClock().Now().ToText(), "2026-12-25 07:05:09");
    // 07:05:09 at nine hours ahead of UTC is 22:05:09 UTC on the day before, which is this count
    // of seconds.
    EXPECT_EQ(DefaultClock().UtcUnixSeconds(), 1798149909);

    // 30 frames of 1/30 s add up to exactly one second (no drift from rounding).
    for (int i = 0; i < 30; ++i) {
        // One frame is 33.33 ms. Rounding each frame to 33 ms would give 990 ms after 30 of them,
        // so the clock has to carry the fraction over.
        clock->AdvanceSeconds(1.0 / 30.0);
    }
    EXPECT_EQ(clock->UtcUnixMillis(), 1798149910000);
    clock->AdvanceMillis(-1);
    EXPECT_EQ(DefaultClock().Now().ToText(), "2026-12-25 07:05:09");  // rounds down
    EXPECT_EQ(DefaultClock().Now(TimeZone::Fixed(0)).ToText(), "2026-12-24 22:05:09");
}

TEST(ManualClockTest, NegativeTimesRoundDown) {
    ManualClock clock(-1);
    // Division that truncates toward zero would turn -1 ms into second 0.
    EXPECT_EQ(clock.UtcUnixSeconds(), -1);
}

TEST(DefaultClockTest, RestoresTheSystemClock) {
    {
        ScopedClock fixed(std::make_shared<ManualClock>(0));
        EXPECT_EQ(DefaultClock().UtcUnixSeconds(), 0);
    }
    // Back on the real clock: within a day of the C library's time.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(DefaultClock().UtcUnixSeconds()), static_cast<double>(now),
                86400.0);
}

TEST(EngineLog, CapturesLevelsAndFiltersBelowTheMinimum) {
    ScopedLogCapture log;
    LogDebug("debug line");
    LogError("GetSetting. uid not exist(7)");
    ASSERT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(log.Records()[1].level, LogLevel::Error);
    EXPECT_TRUE(log.Contains("uid not exist", LogLevel::Error));
    EXPECT_FALSE(log.Contains("debug line", LogLevel::Info));

    SetMinLogLevel(LogLevel::Warning);
    LogInfo("dropped");
    LogWarning("kept");
    EXPECT_FALSE(log.Contains("dropped"));
    EXPECT_TRUE(log.Contains("kept"));
}

TEST(EngineLog, LinesFromManyThreadsAreAllKept) {
    ScopedLogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                LogInfo("thread " + std::to_string(t) + " line " + std::to_string(i));
            }
        });
    }
    // Joining first makes sure that all 4 * 200 lines are written before the records are counted.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(log.Records().size(), 800u);
}

}  // namespace
}  // namespace engine
