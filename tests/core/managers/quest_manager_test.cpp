/*
 * Feeds game events to a QuestManager and checks how far the player's quests get and what a
 * completed quest pays out. The fixture writes the same quests into the shared game data and into
 * the player's record, then attaches a new manager to a game object. Each test fires the manager's
 * handlers and reads the outcome from the record, the wallet, the recorded events and the HUD
 * double. Use() has to run before any handler, because it is what sets the manager pointer.
 */
#include "core/managers/quest_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/managers/rules_test_base.hpp"

namespace pallamore::testing {
namespace {

using QT = MsgQuest::QuestType;
using RT = MsgQuest::RewardType;

// The default reward is a nickname, so a test that ignores rewards completes quests without
// changing gems or chefs. target_type is not a parameter and has to be set on the returned quest.
MsgQuest Quest(std::uint32_t questUid, QT type, std::uint64_t target, std::uint32_t targetUid = 0,
               RT reward = RT::Nickname, std::uint32_t rewardUid = 900) {
    MsgQuest q;
    q.uid = questUid;
    q.type = type;
    q.target_value = target;
    q.target_uid = targetUid;
    q.reward_type = reward;
    q.reward_uid = rewardUid;
    return q;
}

class QuestTest : public RulesTest {
  protected:
    // Installs the quests (in this order in both the game data and the player's list).
    void Use(std::vector<MsgQuest> quests) {
        ReloadData([&](MsgGameData& doc) {
            // Held by value because the assignment below replaces the very quest it is read from.
            const NullableString icon = doc.quests.front().icon;  // a sprite of the UI atlas
            for (auto& q : quests)
                q.icon = icon;
            doc.quests = quests;
        });
        // Both lists are emptied so that a test calling Use() in a loop does not carry completions
        // from one round into the next.
        User().quests.clear();
        User().completed_quest.clear();
        for (const auto& q : quests) {
            MsgUserQuest entry;
            entry.uid = q.uid;
            User().quests.push_back(entry);
        }
        auto& object = engine::GameObject::Create("Managers");
        mQuests = &object.AddComponent<QuestManager>();
        mQuests->SetUserDataManager(mManager.get());
    }
    // The lookup result is dereferenced unchecked, so the uid must be in the player's list.
    std::uint64_t Amount(std::uint32_t questUid) {
        return mManager->GetUserQuestByUid(questUid)->complete_amount;
    }
    bool Done(std::uint32_t questUid) {
        return mQuests->IsQuestComplete(GameDataManager::instance().GetQuest(questUid));
    }
    MsgFood Food(std::uint32_t foodUid, FoodType type) {
        MsgFood f;
        f.uid = foodUid;
        f.type = type;
        return f;
    }
    // Fills only the store list: floor, region and the parallel stored_gold list are left alone,
    // which is enough for quests that look at uid and level.
    void AddStores(std::initializer_list<std::uint32_t> uids, std::uint32_t lev = 1) {
        for (auto u : uids) {
            MsgUserStore s;
            s.uid = u;
            s.lev = lev;
            User().stores.push_back(s);
        }
    }
    // Null until Use() runs, and replaced by each further call. The game object holds the
    // component, so the pointer must not be used after its owner is destroyed.
    QuestManager* mQuests = nullptr;
};

// Every counting handler counts only its own type and stops at the first completion.
TEST_F(QuestTest, CountingHandlersCompleteTheFirstOpenQuestAndStop) {
    struct Case {
        QT type;
        std::function<void(QuestManager&)> event;
    };
    const std::vector<Case> cases = {
        {QT::Skip_Hire, [](QuestManager& q) { q.HireSkipped(); }},
        {QT::Fire_Count, [](QuestManager& q) { q.ChefFired(); }},
        {QT::Chat_Count, [](QuestManager& q) { q.ChatSent(); }},
        {QT::Collect_Count, [](QuestManager& q) { q.CollectBtnClicked(); }},
        {QT::Video_Ad_Count, [](QuestManager& q) { q.VideoAdWatched(); }},
        {QT::Buy_Gem, [](QuestManager& q) { q.BoughtDiamond(1); }},
        {QT::Skill_Count, [](QuestManager& q) { q.SkillUsed(); }},
        {QT::Balloon_Tap_Count, [](QuestManager& q) { q.BalloonTapped(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A quest of a type the event must not touch. Chat_Count serves for all cases but its own,
        // where it would be counted.
        const QT other = c.type == QT::Chat_Count ? QT::Fire_Count : QT::Chat_Count;
        // Quest 1 has target 1, so a single stray count would already complete it.
        Use({Quest(1, other, 1), Quest(2, c.type, 5), Quest(3, c.type, 10)});
        // Events one to four raise quests 2 and 3 together. The fifth completes quest 2 and goes
        // no further, which leaves quest 3 at 4.
        for (int i = 0; i < 5; ++i)
            c.event(*mQuests);
        EXPECT_TRUE(Done(2));
        EXPECT_EQ(Amount(3), 4u) << "the completing event is not counted for the next quest";
        EXPECT_FALSE(Done(1));
        EXPECT_EQ(Amount(1), 0u);
        // Six more events take quest 3 from 4 to its target of 10, while quest 2 stays at 5.
        for (int i = 0; i < 6; ++i)
            c.event(*mQuests);
        EXPECT_TRUE(Done(3));
        EXPECT_EQ(Amount(2), 5u) << "a completed quest keeps its last amount";
        // The old manager goes, and the scene is stepped, before the next round's Use() creates
        // another "Managers" object.
        mQuests->Owner().Destroy();
        mScene.Step(0.0);
    }
}

// The amount may pass the target: 100 gems against a target of 50 are stored as 100. A target of
// zero still waits for an event, and the first one completes it.
TEST_F(QuestTest, BuyGemAddsTheAmountAndTargetZeroCompletesAtOnce) {
    Use({Quest(1, QT::Buy_Gem, 50), Quest(2, QT::Skill_Count, 0)});
    mQuests->BoughtDiamond(100);
    EXPECT_TRUE(Done(1));
    EXPECT_EQ(Amount(1), 100u);
    mQuests->SkillUsed();
    EXPECT_TRUE(Done(2));
}

// Unlike the counting handlers, a sale does not stop at the first completion: quest 1 completes
// and quest 2 still moves to 1 of 2. Quest 4 names another dish and stays at 0.
TEST_F(QuestTest, OneSaleCountsForEveryMatchingQuest) {
    Use({Quest(1, QT::Sell_Count_Food, 1, uid::kFoodKorean1),
         [] {
             auto q = Quest(2, QT::Sell_Count_Type, 2);
             q.target_type = FoodType::Korean;
             return q;
         }(),
         Quest(3, QT::Sell_Count_Not_Mathched, 1),
         Quest(4, QT::Sell_Count_Food, 1, uid::kFoodKorean2)});
    const MsgFood food = Food(uid::kFoodKorean1, FoodType::Korean);
    mQuests->FoodSold(food);
    mQuests->FoodSoldNotMatching(food);
    EXPECT_TRUE(Done(1));
    EXPECT_FALSE(Done(2));
    EXPECT_EQ(Amount(2), 1u);
    EXPECT_TRUE(Done(3));
    EXPECT_EQ(Amount(4), 0u);
    EXPECT_EQ(mUi.dialogs, (std::vector<std::uint32_t>{1, 3}));
    const auto ids = EventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "quest_complete"), 2);
}

// A revenue of 120 reaches both targets, yet one call completes one quest. Quest 2 has to wait for
// the next update, where 60 still covers its 50.
TEST_F(QuestTest, RevenueCompletesOnlyTheFirstReachedQuest) {
    Use({Quest(1, QT::Revenue_Per_Sec, 100), Quest(2, QT::Revenue_Per_Sec, 50)});
    mQuests->RevenuePerSecUpdated(120);
    EXPECT_TRUE(Done(1));
    EXPECT_FALSE(Done(2));
    mQuests->RevenuePerSecUpdated(60);
    EXPECT_TRUE(Done(2));
}

TEST_F(QuestTest, RevenueSeenByQuestsHasTheSkillBoostsDividedOut) {
    // Factors are cut to whole numbers before dividing: 2.9 counts as 2, so 1000 / (2 x 5) = 100.
    // The flag after each factor tells whether that boost is running; in the next line the 2.0 is
    // off and only 5 divides.
    EXPECT_EQ(QuestManager::RevenueWithoutBoosts(1000, 2.9f, true, 5.0f, true), 100u);
    EXPECT_EQ(QuestManager::RevenueWithoutBoosts(1000, 2.0f, false, 5.0f, true), 200u);
    EXPECT_EQ(QuestManager::RevenueWithoutBoosts(1001, 2.0f, true, 5.0f, false), 500u);
    EXPECT_EQ(QuestManager::RevenueWithoutBoosts(1000, 0.5f, true, 1.0f, false), 1000u)
        << "a factor below one must not divide by zero";
}

// All_Same_Restaurant needs an unbroken row: a, a, b, a holds three of a and still fails a target
// of 3. Total_Store_Count counts only stores with the target uid, so a, b, a gives 2 and fails,
// although three stores stand.
TEST_F(QuestTest, StoreQuests) {
    const std::uint32_t a = uid::kStoreKorean1, b = uid::kStoreAmerican1;
    struct Case {
        std::vector<std::uint32_t> stores;
        QT type;
        std::uint64_t target;
        bool done;
    };
    const std::vector<Case> cases = {
        {{a, a, b, a}, QT::All_Same_Restaurant, 3, false},
        {{a, a, a, b}, QT::All_Same_Restaurant, 3, true},
        {{a, a}, QT::All_Same_Restaurant, 3, false},
        {{b}, QT::All_Same_Restaurant, 0, true},
        {{a, b, a, b, a}, QT::Total_Store_Count, 3, true},
        {{a, b, a}, QT::Total_Store_Count, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stores));
        Use({Quest(1, c.type, c.target, a)});
        // The new player already owns a restaurant, which would upset the exact lists of the
        // cases.
        User().stores.clear();
        for (auto u : c.stores)
            AddStores({u});
        mQuests->BuiltStore();
        EXPECT_EQ(Done(1), c.done);
        // The amount of this quest type is a plain yes or no: 1 when the row is complete, even
        // with a target of 3, otherwise 0.
        if (c.type == QT::All_Same_Restaurant) {
            EXPECT_EQ(Amount(1), c.done ? 1u : 0u);
        }
        mQuests->Owner().Destroy();
        mScene.Step(0.0);
    }
}

// The handler gets no number and reads the levels from the record: 3 + 3 = 6 meets only the target
// of 6, and raising one store to 4 gives the 7 that quest 1 needs.
TEST_F(QuestTest, TotalStoreLevelSumsEveryRegion) {
    Use({Quest(1, QT::Total_Store_Level, 7), Quest(2, QT::Total_Store_Level, 6)});
    User().stores.clear();
    AddStores({uid::kStoreKorean1, uid::kStoreAmerican1}, 3);
    mQuests->StoreLevelUp();
    EXPECT_FALSE(Done(1));
    EXPECT_TRUE(Done(2));
    User().stores.front().lev = 4;
    mQuests->StoreLevelUp();
    EXPECT_TRUE(Done(1));
}

TEST_F(QuestTest, RewardsAndShareOffer) {
    auto gems = Quest(1, QT::Chat_Count, 1, 0, RT::Diamond);
    gems.reward_amount = 30;
    auto chef = Quest(2, QT::Fire_Count, 1, 0, RT::Chef, uid::kChef3);
    auto title1 = Quest(3, QT::Skill_Count, 1, 0, RT::Nickname, 77);
    auto title2 = Quest(4, QT::Balloon_Tap_Count, 1, 0, RT::Nickname, 77);
    auto facebook = Quest(5, QT::Facebook, 1);
    Use({gems, chef, title1, title2, facebook});
    const std::uint64_t gemsBefore = mManager->userEnc()->Gem;
    const std::size_t chefsBefore = User().chefs.size();
    // The capacity is set to the present number of chefs, so the reward chef goes one beyond it.
    User().chef_capacity = static_cast<std::uint32_t>(chefsBefore);

    mQuests->ChatSent();
    EXPECT_EQ(mManager->userEnc()->Gem, gemsBefore + 30);
    mQuests->ChefFired();
    ASSERT_EQ(User().chefs.size(), chefsBefore + 1) << "added also at the chef capacity";
    const MsgUserChef& added = User().chefs.back();
    EXPECT_EQ(added.uid, uid::kChef3);
    EXPECT_EQ(added.lev, 1u);
    EXPECT_EQ(added.floor, 0u);
    EXPECT_EQ(added.cost_min, 0u);
    EXPECT_EQ(added.cost_max, 0u);
    EXPECT_FALSE(added.is_facebook_friend);
    mQuests->SkillUsed();
    mQuests->BalloonTapped();
    // Both quests grant nickname 77, and the list keeps both entries: rewards are not checked for
    // duplicates.
    EXPECT_EQ(std::count_if(User().nicknames.begin(), User().nicknames.end(),
                            [](const MsgUserNickName& n) { return n.uid == 77; }),
              2);
    mQuests->FacebookLoggedIn();
    EXPECT_TRUE(Done(5));
    EXPECT_TRUE(mUi.questBadge);

    ASSERT_EQ(mUi.dismiss.size(), 5u);
    // The share offer comes from the dismiss callback, so the list is emptied here to count only
    // what closing the dialogs adds.
    mServices.shares->clear();
    for (auto& close : mUi.dismiss)
        close();
    EXPECT_EQ(mServices.shares->size(), 4u) << "every quest but the social one offers a share";

    const auto& last = Events().back();
    EXPECT_EQ(last.id, "quest_complete");
    mQuests->FacebookLoggedIn();
    EXPECT_EQ(mUi.dialogs.size(), 5u) << "a completed quest never completes again";
}

TEST_F(QuestTest, EntriesWithoutGameDataAreSkipped) {
    Use({Quest(1, QT::Chat_Count, 2)});
    MsgUserQuest stray;
    stray.uid = 4242;
    // The stray entry goes to the front, so the handler has to step over it to reach quest 1 on
    // both calls.
    User().quests.insert(User().quests.begin(), stray);
    mQuests->ChatSent();
    mQuests->ChatSent();
    EXPECT_TRUE(Done(1));
    EXPECT_EQ(User().quests.front().complete_amount, 0u);
}

}  // namespace
}  // namespace pallamore::testing
