/*
 * Checks the HUD's rule functions against fixed inputs: gold count-up steps, quest revenue, the
 * week of local push notifications, resource drops and tutorial transitions. Apart from the gold
 * counter, which is stepped with Next() until Done(), the rules are called as functions whose
 * result depends on the arguments shown, with the current time or random draw passed in. Each test
 * builds its own data, so the tests share no state and can run in any order. Absent results are
 * compared as empty optionals or empty lists.
 */
#include "interface/hud/hud_rules.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace pallamore {
namespace {

// The step is the amount divided by 25, rounded down but at least 1, and the last step takes what
// is left. For 101 the step is 4: 25 frames add 100 and a 26th adds 1. Amounts below 50 go up by 1
// per frame, so 49 needs 49 frames.
TEST(GoldGain, StepsPerAmount) {
    struct Case {
        std::uint64_t amount;
        std::size_t frames;
        std::uint64_t firstStep;
        std::uint64_t lastStep;
    };
    for (const Case& c : {Case{100, 25, 4, 4}, Case{101, 26, 4, 1}, Case{7, 7, 1, 1},
                          Case{49, 49, 1, 1}, Case{25, 25, 1, 1}, Case{50, 25, 2, 2}}) {
        SCOPED_TRACE(c.amount);
        GoldGainSteps steps(c.amount);
        std::vector<std::uint64_t> taken;
        while (!steps.Done()) {
            taken.push_back(steps.Next());
        }
        // Must stop the test on a mismatch, because front() and back() are undefined on an empty
        // vector.
        ASSERT_EQ(taken.size(), c.frames);
        EXPECT_EQ(taken.front(), c.firstStep);
        EXPECT_EQ(taken.back(), c.lastStep);
        EXPECT_EQ(steps.Added(), c.amount);
    }
    // Zero is finished from the start, and calling Next() anyway returns 0 instead of the minimum
    // step of 1.
    GoldGainSteps none(0);
    EXPECT_TRUE(none.Done());
    EXPECT_EQ(none.Next(), 0u);
}

// The maximum leaves a remainder of 15 after 25 equal steps, so a 26th frame is needed. Adding a
// full step there would wrap the unsigned total past zero, which is why the last step has to be
// cut to the remainder.
TEST(GoldGain, HugeAmountNeverOvershoots) {
    const std::uint64_t amount = std::numeric_limits<std::uint64_t>::max();
    GoldGainSteps steps(amount);
    std::size_t frames = 0;
    while (!steps.Done()) {
        steps.Next();
        ++frames;
    }
    EXPECT_EQ(steps.Added(), amount);
    EXPECT_EQ(frames, 26u);
}

// Boosts lose their fraction before dividing: 2.5 counts as 2, so 1000 gives 500 and not 400. An
// absent boost leaves the value alone, and the quotient is rounded down, as in 999 / 2 / 3 = 166.
TEST(QuestRevenue, BoostsAreDividedOut) {
    struct Case {
        std::uint64_t val;
        std::optional<float> guestUp, priceUp;
        std::uint64_t expected;
    };
    for (const Case& c :
         {Case{999, {}, {}, 999}, Case{999, 2.0f, 3.0f, 166}, Case{1000, 2.0f, {}, 500},
          Case{1000, 2.5f, {}, 500}, Case{1000, {}, 4.0f, 250},
          // A boost value below 1 must not divide by zero.
          Case{1000, 0.5f, {}, 1000}}) {
        EXPECT_EQ(QuestRevenueValue(c.val, c.guestUp, c.priceUp), c.expected) << c.val;
    }
}

TEST(WeekSchedule, StartedOnAThursday) {
    // 2026-12-24 is a Thursday.
    const auto now = *engine::LocalDateTime::FromFields(2026, 12, 24, 21, 30, 15);
    // The order is first and second weekday time, then first and second weekend time.
    const PushFireTimes times{"1930", "2100", "1200", "1800"};
    const auto entries = BuildWeekSchedule(now, times, "weekday", "weekend");
    // Seven days with two pushes each. The assert also guards the indexing below, up to
    // entries[13].
    ASSERT_EQ(entries.size(), 14u);
    // Ids hold the day offset from now, starting at 1 for tomorrow, then the slot within that day.
    // Today gets no entry even though 21:30 is past both of its times. Day 4 is a Monday and shows
    // the switch back to weekday times and text.
    const std::vector<LocalPushEntry> expected = {
        {"localpush_1_1", "20261225193000", "weekday"},
        {"localpush_1_2", "20261225210000", "weekday"},
        {"localpush_2_1", "20261226120000", "weekend"},
        {"localpush_2_2", "20261226180000", "weekend"},
        {"localpush_3_1", "20261227120000", "weekend"},
        {"localpush_3_2", "20261227180000", "weekend"},
        {"localpush_4_1", "20261228193000", "weekday"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i], expected[i]) << i;
    }
    // The year rolls over on the last day: 2026-12-31.
    EXPECT_EQ(entries[13], (LocalPushEntry{"localpush_7_2", "20261231210000", "weekday"}));
}

TEST(WeekSchedule, MissingOrUnusableTimes) {
    const auto friday = *engine::LocalDateTime::FromFields(2026, 12, 25, 8, 0, 0);
    // One missing time cancels the whole week, unlike a time that is present but cannot be parsed.
    EXPECT_TRUE(BuildWeekSchedule(friday, {"1930", "2100", {}, "1800"}, "a", "b").empty());
    // An unusable weekend time skips only the weekend days.
    const auto entries = BuildWeekSchedule(friday, {"1930", "2100", "12x0", "1800"}, "a", "b");
    // Both slots of Saturday and Sunday go, although "1800" alone is valid: 14 - 4 = 10.
    EXPECT_EQ(entries.size(), 10u);
    // Friday + 1 is Saturday at 12:00 with the weekend text when the times are usable.
    const auto good = BuildWeekSchedule(friday, {"1930", "2100", "1200", "1800"}, "a", "b");
    EXPECT_EQ(good.front(), (LocalPushEntry{"localpush_1_1", "20261226120000", "b"}));
}

// A fire time is exactly four digits, HHMM, with the hour below 24. The formatter pads every field
// with zeros, the year to four digits, so the result keeps a fixed width.
TEST(FireTime, Parsing) {
    EXPECT_EQ(ParseFireTime("0905"), (std::pair{9, 5}));
    EXPECT_EQ(ParseFireTime("2359"), (std::pair{23, 59}));
    EXPECT_FALSE(ParseFireTime("2400"));
    EXPECT_FALSE(ParseFireTime("930"));
    EXPECT_FALSE(ParseFireTime("ab12"));
    EXPECT_EQ(FormatPushTime(*engine::LocalDateTime::FromFields(7, 1, 2, 3, 4, 5)),
              "00070102030405");
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

// The running totals are 0.5, 0.75 and 0.875, and a draw equal to a total still picks that entry.
// A draw of 0.6 passes 0.5 and stops at 0.75, giving index 1. These weights are exact in binary,
// so the boundary cases don't depend on rounding.
TEST(ResourceDrop, FirstRunningTotalThatReachesTheDraw) {
    std::vector<MsgResource> resources(3);
    resources[0].prob = 0.5f;
    resources[1].prob = 0.25f;
    resources[2].prob = 0.125f;
    struct Case {
        float r;
        std::optional<std::size_t> drop;
    };
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 0}, Case{0.6f, 1}, Case{0.75f, 1}, Case{0.8f, 2},
                         Case{0.875f, 2},
                         // Above the total of all weights: nothing drops.
                         Case{0.9f, std::nullopt}, Case{1.0f, std::nullopt}}) {
        EXPECT_EQ(PickResourceDrop(resources, c.r), c.drop) << c.r;
    }
    // With no entries even the lowest draw finds nothing.
    EXPECT_EQ(PickResourceDrop({}, 0.0f), std::nullopt);
}

TEST(TutorialTouchUp, OnlyTheTalkingStepsMoveOnATap) {
    using S = TUTORIAL_STEP;
    EXPECT_EQ(TutorialTouchUp(S::FIRST_COMMENT).next, S::WAIT_FOR_GUEST);
    EXPECT_EQ(TutorialTouchUp(S::GUEST_ENTERED).next, S::WAIT_FOR_BUBBLE);
    EXPECT_EQ(TutorialTouchUp(S::EXPLAIN_SKILL_MENU).next, S::EXPLAIN_QUEST_MENU);
    EXPECT_EQ(TutorialTouchUp(S::EXPLAIN_QUEST_MENU).next, S::TAP_BALLON);
    EXPECT_TRUE(TutorialTouchUp(S::LAST_COMMENT).finish);
    // These steps wait for something other than a plain tap, so a tap must neither advance nor
    // finish the tutorial.
    for (const S step : {S::WAIT_FOR_GUEST, S::TAP_BUBBLE, S::TAP_COLLECT_BTN, S::TAP_BALLON}) {
        const TouchUpAction action = TutorialTouchUp(step);
        EXPECT_FALSE(action.next.has_value());
        EXPECT_FALSE(action.finish);
    }
}

TEST(TutorialButtons, EachButtonActsOnlyAtItsOwnSteps) {
    using S = TUTORIAL_STEP;
    // The results are computed while the table is being filled; the loop below only compares them.
    struct Case {
        const char* what;
        std::optional<S> got;
        std::optional<S> expected;
    };
    // The button index counts from 0, while the skill labels count from 1, so "skill 2" passes
    // index 1. An empty result means the press leaves the tutorial where it is. The same button
    // can lead to different steps: food goes to the first or second upgrade depending on the
    // current step.
    const Case cases[] = {
        {"food at 8", TutorialMenuStep(0, S::TAP_FOOD_MENU_1), S::TAP_FOOD_UPGRADE},
        {"food at 13", TutorialMenuStep(0, S::TAP_FOOD_MENU_2), S::TAP_FOOD_UPGRADE2},
        {"food at 11", TutorialMenuStep(0, S::TAP_STORE_MENU), std::nullopt},
        {"chef at 15", TutorialMenuStep(1, S::TAP_CHEF_MENU), S::TAP_CHEF_TO_HIRE},
        {"store at 11", TutorialMenuStep(3, S::TAP_STORE_MENU), S::TAP_STORE_UPGRADE},
        {"skill never", TutorialMenuStep(2, S::EXPLAIN_SKILL_MENU), std::nullopt},
        {"quest never", TutorialMenuStep(4, S::EXPLAIN_QUEST_MENU), std::nullopt},
        {"shop never", TutorialMenuStep(5, S::TAP_FOOD_MENU_1), std::nullopt},
        {"swap at 25", TutorialSwapStep(S::TAP_SKILL_SWAP_BTN), S::TAP_SKILL_USE_BTN1},
        {"swap at 28", TutorialSwapStep(S::TAP_SKILL_SWAP_BTN2), S::EXPLAIN_SKILL_MENU},
        {"swap at 26", TutorialSwapStep(S::TAP_SKILL_USE_BTN1), std::nullopt},
        {"skill 1 at 26", TutorialSkillStep(0, S::TAP_SKILL_USE_BTN1), S::TAP_SKILL_USE_BTN2},
        {"skill 2 at 26", TutorialSkillStep(1, S::TAP_SKILL_USE_BTN1), std::nullopt},
        {"skill 2 at 27", TutorialSkillStep(1, S::TAP_SKILL_USE_BTN2), S::TAP_SKILL_SWAP_BTN2},
        {"skill 1 at 27", TutorialSkillStep(0, S::TAP_SKILL_USE_BTN2), std::nullopt},
        {"skill 3 at 27", TutorialSkillStep(2, S::TAP_SKILL_USE_BTN2), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace pallamore
