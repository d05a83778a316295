// Quests played as a player meets them: met by real actions in the running game scene, their
// notices closed every way, the rewards in the wallet, the roster and the save after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

const std::string kCollect = "UI Root/BottomMenu/RootMoney/BtnCollect";

const MsgQuest& QuestNamed(const std::string& id) {
    const auto& data = GameDataManager::instance();
    const MsgQuest* quest = data.GetQuest(data.GetUidByString(id));
    if (quest == nullptr) {
        ADD_FAILURE() << "no quest " << id;
        return data.quests().front();
    }
    return *quest;
}

bool Completed(const MsgUser& user, const MsgQuest& quest) {
    const auto& done = user.completed_quest;
    return std::find(done.begin(), done.end(), quest.uid) != done.end();
}

MsgUserQuest& Progress(MsgUser& user, const std::string& id) {
    const std::uint32_t uid = GameDataManager::instance().GetUidByString(id);
    for (MsgUserQuest& entry : user.quests) {
        if (entry.uid == uid) {
            return entry;
        }
    }
    ADD_FAILURE() << "no progress entry for " << id;
    return user.quests.front();
}

class QuestPlay : public GameScreen {
  protected:
    void EditGameData(MsgGameData& data) override {
        // The second sale-count-by-cuisine quest counts Korean dishes, the new player's own.
        const std::uint32_t uid = UidIn(data, "quest.selltype.1");
        for (MsgQuest& quest : data.quests) {
            if (quest.uid == uid) {
                quest.target_type = FoodType::Korean;
            }
        }
    }
    // The quest notices and share offers on screen, closed one by one: the notice by its OK
    // button or the back key, each share offer it leads to turned down.
    int CloseNotices(bool byBackKey) {
        int notices = 0;
        for (int guard = 0; guard < 10 && DialogCount() > 0; ++guard) {
            const std::string top = LastDialogPath();
            if (top.find("Dialog_Share") != std::string::npos) {
                Tap(top + "/BtnCancel");
            } else if (byBackKey) {
                ++notices;
                Back();
            } else {
                ++notices;
                // Notices of one layout lie over one another: the top one takes the tap.
                const auto point = engine::UiTesting::ScreenPoint(World(), top + "/BtnOK");
                EXPECT_TRUE(point.has_value()) << top;
                const engine::TapResult tap =
                    engine::UiTesting::TapPoint(World(), point.value_or(engine::Vec2{}));
                EXPECT_TRUE(tap.hitPath.ends_with("/BtnOK")) << top << ": " << tap.hitPath;
            }
            StepFor(0.3);
        }
        EXPECT_EQ(DialogCount(), 0u) << LastDialogPath();
        return notices;
    }
};

TEST_F(QuestPlay, OneSaleMeetsTwoQuestsAndBothNoticesCloseEveryWay) {
    for (bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "back key" : "OK button");
        const MsgQuest& food = QuestNamed("quest.sell.1");
        const MsgQuest& cuisine = QuestNamed("quest.selltype.1");
        // Both one sale short of their targets, as a restart finds them.
        Progress(User(), "quest.sell.1").complete_amount = food.target_value - 1;
        Progress(User(), "quest.selltype.1").complete_amount = cuisine.target_value - 1;
        auto& done = User().completed_quest;
        done.erase(std::remove_if(
                       done.begin(), done.end(),
                       [&](std::uint32_t uid) { return uid == food.uid || uid == cuisine.uid; }),
                   done.end());
        const std::uint64_t gems = Wallet().Gem;
        for (int i = 0; i < 60 * 30 && !Completed(User(), food); ++i) {
            Frames();
        }
        ASSERT_TRUE(Completed(User(), food));
        EXPECT_TRUE(Completed(User(), cuisine));
        StepFor(0.5);
        Shot(byBackKey ? "quests_two_notices_back" : "quests_two_notices");
        EXPECT_EQ(CloseNotices(byBackKey), 2);
        EXPECT_EQ(Wallet().Gem, gems + food.reward_amount + cuisine.reward_amount);
        Restart();
        EXPECT_TRUE(Completed(User(), food));
        EXPECT_TRUE(Completed(User(), cuisine));
        EXPECT_EQ(Wallet().Gem, gems + food.reward_amount + cuisine.reward_amount);
        EXPECT_EQ(DialogCount(), 0u) << LastDialogPath();
    }
}

// The store-level quest with a chef reward, one level away, with every chef slot taken.
class QuestChef : public QuestPlay {
  protected:
    void EditGameData(MsgGameData& data) override {
        const std::uint32_t chefQuest = UidIn(data, "quest.storelevel.3");
        for (MsgQuest& quest : data.quests) {
            if (quest.uid == chefQuest) {
                quest.target_value = 2;
            }
        }
    }
    void EditPlayer(MsgUser& user) override {
        const auto& data = GameDataManager::instance();
        // The two easier level quests are done: the chef quest is the first open one.
        user.completed_quest.push_back(data.GetUidByString("quest.storelevel.1"));
        user.completed_quest.push_back(data.GetUidByString("quest.storelevel.2"));
        // The restaurant has sold what its next level asks for.
        user.stores[0].total_sales_count = 1'000'000;
        const MsgChef* templ = data.GetChefList(false).front();
        for (std::uint32_t i = 0; i < user.chef_capacity; ++i) {
            MsgUserChef chef;
            chef.uid = templ->uid;
            chef.lev = 1;
            chef.star = 1;
            chef.stat_price = 10 + i;  // told apart by their stats
            user.chefs.push_back(chef);
        }
    }
};

TEST_F(QuestChef, AChefWonWithEverySlotTakenIsListedKeptAndFiredLikeAnyOther) {
    const MsgQuest& quest = QuestNamed("quest.storelevel.3");
    ASSERT_EQ(quest.reward_type, MsgQuest::RewardType::Chef);
    const std::size_t cap = Wallet().ChefCap;
    ASSERT_EQ(User().chefs.size(), cap);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
    Frames(3);
    const engine::TapResult up = Tap("UI Root/MenuPanel_Store/Panel/List/item index:0/BtnUpgrade");
    ASSERT_FALSE(up.blocked) << up.hitPath << " found " << up.found;
    Frames(2);
    ASSERT_EQ(User().stores[0].lev, 2u);
    ASSERT_TRUE(Completed(User(), quest));
    ASSERT_EQ(User().chefs.size(), cap + 1);
    const MsgUserChef won = User().chefs.back();
    EXPECT_EQ(won.uid, quest.reward_uid);
    EXPECT_EQ(won.lev, 1u);
    EXPECT_EQ(won.floor, 0u);
    EXPECT_EQ(won.cost_min, 0u);
    EXPECT_EQ(CloseNotices(false), 1);

    Restart();
    ASSERT_EQ(User().chefs.size(), cap + 1) << "the chef past the slots is kept";
    EXPECT_EQ(User().chefs.back().uid, won.uid);
    EXPECT_EQ(User().chefs.back().stat_price, won.stat_price);
    EXPECT_EQ(Wallet().ChefCap, cap);

    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    Frames(3);
    Tap("UI Root/MenuPanel_Chef/BtnListMenu");
    Frames(2);
    const std::string list = "UI Root/MenuPanel_Chef/RootList/Panel/List/item index:";
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(Shown(list + std::to_string(i) + "/RootInfo")) << "row " << i;
    }
    // Dragged up to its end, the list shows the won chef in the sixth row.
    engine::UiTesting::Swipe(World(), {360, 1050}, {360, 450}, 8);
    StepFor(1.5);
    Shot("quest_chef_full_roster");
    for (std::size_t i = 4; i <= cap; ++i) {
        EXPECT_TRUE(Shown(list + std::to_string(i) + "/RootInfo")) << "row " << i;
    }
    // The won chef is fired from its row; the five others stay.
    const engine::TapResult fire = Tap(list + std::to_string(cap) + "/BtnFire");
    ASSERT_FALSE(fire.blocked) << fire.hitPath;
    Frames(2);
    Tap(LastDialogPath() + "/BtnOK");
    Frames(2);
    CloseNotices(false);
    ASSERT_EQ(User().chefs.size(), cap);
    for (const MsgUserChef& chef : User().chefs) {
        EXPECT_NE(chef.uid, won.uid);
    }
    Restart();
    EXPECT_EQ(User().chefs.size(), cap);
}

}  // namespace
}  // namespace pallamore::testing
