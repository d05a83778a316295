/*
 * Checks the search for new chefs: its start, its planned end, the local notification that
 * announces it and the state worked out at start-up. Two clocks matter. While the manager lives,
 * the end comes after an interval of game time, moved by Run; when a manager is made, it derives
 * what remains from the stored end time and the wall clock, moved by Wall. The push callbacks
 * write into two lists, so that tests can see what was announced and withdrawn.
 */
#include "core/managers/hire_manager.hpp"

#include <gtest/gtest.h>

#include "core/gamedata/game_data_manager.hpp"
#include "tests/core/managers/rules_test_base.hpp"

namespace pallamore::testing {
namespace {

using State = HireManager::HIRE_STATE;

class HireTest : public RulesTest {
  protected:
    // Makes the manager (its first frame runs CheckState).
    void MakeManager() {
        auto& object = engine::GameObject::Create("Managers");
        mHire = &object.AddComponent<HireManager>();
        // The user data and the push callbacks are set before the step, because CheckState in that
        // first frame may already end a search and needs both.
        mHire->SetUserDataManager(mManager.get());
        // Keeps the key and date as "key@date" and drops the other arguments of the notification.
        mHire->SetLocalPush(
            {[this](const std::string& key, const std::string& date, const std::string&,
                    std::int32_t, const std::string&) { added.push_back(key + "@" + date); },
             [this](const std::string& key) { removed.push_back(key); }});
        mScene.Step(0.0);
    }
    // Frames of `seconds` game time each.
    void Run(int frames, double seconds) {
        for (int i = 0; i < frames; ++i)
            mScene.Step(seconds);
    }
    // Moves the wall clock without running a frame, so nothing scheduled on game time fires.
    void Wall(double seconds) { mClock->AdvanceSeconds(seconds); }

    HireManager* mHire = nullptr;
    std::vector<std::string> added, removed;
};

TEST_F(HireTest, SearchEndsAfterTheIntervalOnGameTime) {
    User().applied_chefs.clear();
    MakeManager();
    EXPECT_EQ(mHire->GetHireState(), State::NONE);
    mHire->StartSearching();
    EXPECT_EQ(mHire->State(), State::SEARCHING);
    EXPECT_TRUE(User().applied_chefs.empty());
    // The fixture clock shows 2026-12-25 10:00:00; the interval is 600 s.
    ASSERT_EQ(added, (std::vector<std::string>{"localpush_search_finished@20261225101000"}));
    EXPECT_EQ(User().chef_appear_time.Str(), "2026-12-25 10:10:00");

    // One third of a second short of the interval. The two frames after it reach 600.33 s, which
    // leaves room for rounding in the sum of the steps.
    Run(1799, 1.0 / 3.0);  // 599.67 s
    EXPECT_EQ(mHire->State(), State::SEARCHING);
    Run(2, 1.0 / 3.0);
    EXPECT_EQ(mHire->State(), State::SEARCH_FINISHED);
    EXPECT_FALSE(User().applied_chefs.empty());
    // The end of the search clears the stored end time, so a later start-up does not take it for a
    // search still under way.
    EXPECT_EQ(User().chef_appear_time.Str(), "");
    // The notification is withdrawn under the same key it was added with.
    EXPECT_EQ(removed, (std::vector<std::string>{"localpush_search_finished"}));
    EXPECT_EQ(mUi.hireBadgeChecks, 1);
}

TEST_F(HireTest, APassiveBonusOfAQuarterShortensTheSearchTo450Seconds) {
    MsgGameData doc = MakeGameData();
    for (MsgSkill& skill : doc.skills) {
        if (skill.uid == uid::kSkill8) {
            // Entry 0 of the upgrade list belongs to level 1, the level the user is given below. A
            // quarter is exact in binary, so the shortened interval is exactly 450 s.
            skill.upgrade_list[0].value = 0.25f;
        }
    }
    ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));
    MsgUserSkill learned;
    learned.uid = uid::kSkill8;
    learned.lev = 1;
    User().skills.push_back(learned);
    User().applied_chefs.clear();
    MakeManager();

    mHire->StartSearching();
    // 600 s x (1 - 0.25) from 10:00:00: the stored end, the notification and the call agree.
    EXPECT_EQ(User().chef_appear_time.Str(), "2026-12-25 10:07:30");
    ASSERT_EQ(added, (std::vector<std::string>{"localpush_search_finished@20261225100730"}));
    Run(1349, 1.0 / 3.0);  // 449.67 s
    EXPECT_EQ(mHire->State(), State::SEARCHING);
    Run(2, 1.0 / 3.0);
    EXPECT_EQ(mHire->State(), State::SEARCH_FINISHED);
    EXPECT_FALSE(User().applied_chefs.empty());
}

TEST_F(HireTest, RefusedNotificationsAreNotAddedButStillRemoved) {
    MakeManager();
    // Set after the manager was made, so the refusal has to be read when a search starts and not
    // just at start-up.
    User().refused_localpush = true;
    mHire->StartSearching();
    EXPECT_TRUE(added.empty());
    mHire->SearchFinished();
    // The removal does not depend on the setting: a notification added before the user refused
    // would otherwise stay behind.
    EXPECT_EQ(removed.size(), 1u);
}

TEST_F(HireTest, StartUpDerivesTheStateFromTheWallClock) {
    struct Case {
        double wallSecondsLater;
        State state;
        bool applicants;
        int framesStillSearching;  // of 1/3 s each, when the search goes on
    };
    // The search takes 600 s; a clock set back an hour since it started does not make it longer.
    const std::vector<Case> cases = {{700.0, State::SEARCH_FINISHED, true, 0},
                                     {300.0, State::SEARCHING, false, 900},
                                     {-3600.0, State::SEARCHING, false, 1800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallSecondsLater);
        User().applied_chefs.clear();
        // Stores a search in the user data with no HireManager involved, which is how one left
        // over from an earlier session looks to the new manager.
        mManager->StartSearching();
        Wall(c.wallSecondsLater);
        MakeManager();
        EXPECT_EQ(mHire->State(), c.state);
        EXPECT_EQ(!User().applied_chefs.empty(), c.applicants);
        if (c.state == State::SEARCHING) {
            // Scheduled for the remaining time + 0.1 s.
            Run(c.framesStillSearching, 1.0 / 3.0);
            EXPECT_EQ(mHire->State(), State::SEARCHING);
            Run(1, 1.0 / 3.0);
            EXPECT_EQ(mHire->State(), State::SEARCH_FINISHED);
        }
        mHire->Owner().Destroy();
        mScene.Step(0.0);
    }
}

// Repeated checks during one search keep one pending end, not one per check.
TEST_F(HireTest, RepeatedChecksDoNotStackCalls) {
    MakeManager();
    mHire->StartSearching();
    for (int i = 0; i < 5; ++i) {
        // GetHireState checks the state anew, and each check that finds a running search could
        // schedule its end once more.
        EXPECT_EQ(mHire->GetHireState(), State::SEARCHING);
    }
    Wall(601.0);
    Run(1810, 1.0 / 3.0);
    EXPECT_EQ(mHire->State(), State::SEARCH_FINISHED);
    // Each end of a search asks for the badge once, so a count of one shows that a single call was
    // pending.
    EXPECT_EQ(mUi.hireBadgeChecks, 1);
}

TEST_F(HireTest, QuickSearchLeavesTheLaterCallHarmless) {
    MakeManager();
    mHire->StartSearching();
    // Ends the search at once, while the call planned for 600 s stays pending and fires during the
    // 1810 frames below, 603.33 s.
    mHire->SearchFinished();
    const auto applicants = User().applied_chefs;
    ASSERT_FALSE(applicants.empty());
    Run(1810, 1.0 / 3.0);
    EXPECT_EQ(mHire->State(), State::SEARCH_FINISHED);
    // The later call finds the applicants already there and must not add to them. It does ask for
    // the badge again, hence the count of two.
    EXPECT_EQ(User().applied_chefs.size(), applicants.size());
    EXPECT_EQ(mUi.hireBadgeChecks, 2);
}

TEST(HireLocalPushDate, FormatsFourteenDigits) {
    const auto t = engine::LocalDateTime::FromFields(2027, 1, 2, 3, 4, 5);
    // Year, month, day, hour, minute and second without separators, each part after the year
    // padded to two digits: month 1 becomes 01.
    EXPECT_EQ(HireManager::LocalPushDate(t->SecondsSinceEpoch()), "20270102030405");
}

}  // namespace
}  // namespace pallamore::testing
