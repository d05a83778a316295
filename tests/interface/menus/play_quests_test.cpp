// Quests played as a player meets them: met by real actions in the running game scene, their
// notices closed every way, the rewards in the wallet, the roster and the save after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "interface/menus/menu_panel_chef.hpp"
#include "interface/menus/menu_panel_quest.hpp"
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
        EditNamed(data, data.quests, "quest.selltype.1",
                  [](MsgQuest& quest) { quest.target_type = FoodType::Korean; });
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
        EditNamed(data, data.quests, "quest.storelevel.3",
                  [](MsgQuest& quest) { quest.target_value = 2; });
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

// A restaurant of every cuisine on the floors of the first region, each with the first dish of
// its cuisine, no chefs, skills or research.
class EveryCuisine : public GameScreen {
  protected:
    // The notices of quests met on the way and their share offers, closed.
    void CloseNotices() {
        for (int guard = 0; guard < 10 && DialogCount() > 0; ++guard) {
            const std::string top = LastDialogPath();
            Tap(top + (top.find("Dialog_Share") != std::string::npos ? "/BtnCancel" : "/BtnOK"));
            StepFor(0.3);
        }
    }
    void EditPlayer(MsgUser& user) override {
        const auto& data = GameDataManager::instance();
        user.stores.clear();
        user.stored_gold.clear();
        user.foods.clear();
        std::uint32_t floor = 1;
        for (FoodType type : data.GetFoodTypeList()) {
            MsgUserStore store;
            store.uid = data.GetStoreByType(type)->uid;
            store.lev = 1;
            store.floor = floor++;
            store.region = data.regions().front().uid;
            store.total_sales_count = 1'000'000;  // what any level-up asks for
            user.stores.push_back(store);
            user.stored_gold.push_back(0);
            MsgUserFood food;
            food.uid = data.GetFoodListByType(type, false).front()->uid;
            food.lev = 1;
            user.foods.push_back(food);
        }
    }
};

TEST_F(EveryCuisine, RevenueIsTheSumWorkedOutByHandAndFollowsEachLevelUp) {
    // Level 1 brings 12 guests a minute, a guest every 5 s; the first dishes sell for 10, 30,
    // 90, 270, 810, 2430, 7290, 21900 and 65600: a fifth of each, 2 + 6 + 18 + 54 + 162 + 486 +
    // 1458 + 4380 + 13120.
    ASSERT_EQ(User().stores.size(), 9u);
    EXPECT_EQ(GameScene::Find()->CalculateRevenuePerSecond(), 19686u);
    EXPECT_EQ(PlainText("UI Root/TopBar/RootRevenuePerSecond/Txt"), "19.7K");
    // Level 2 brings 13 a minute: 13/60 of each price, truncated (0.2166667 x 30 is 6.5000001):
    // 2 + 6 + 19 + 58 + 175 + 526 + 1579 + 4745 + 14213.
    CloseNotices();
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
    Frames(3);
    const std::string rows = "UI Root/MenuPanel_Store/Panel/List/item index:";
    for (int row = 0; row < 9; ++row) {
        SCOPED_TRACE(row);
        const std::string button = rows + std::to_string(row) + "/BtnUpgrade";
        // Rows below the list's lower edge are dragged up into it first.
        for (int drag = 0; drag < 6; ++drag) {
            const auto point = engine::UiTesting::ScreenPoint(World(), button);
            if (point.has_value() && point->y < 940.0f) {
                break;
            }
            engine::UiTesting::Swipe(World(), {360, 1000}, {360, 800}, 6);
            StepFor(1.0);
        }
        const engine::TapResult tap = Tap(button);
        if (tap.blocked) {
            Shot("every_cuisine_blocked");
        }
        ASSERT_FALSE(tap.blocked) << tap.hitPath << " at " << tap.point.y;
        Frames(2);
        // A revenue or level quest met on the way shows its notice over the panel.
        CloseNotices();
        if (!Shown("UI Root/MenuPanel_Store")) {
            Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
            Frames(3);
        }
    }
    for (const MsgUserStore& store : User().stores) {
        EXPECT_EQ(store.lev, 2u);
    }
    EXPECT_EQ(GameScene::Find()->CalculateRevenuePerSecond(), 21323u);
    EXPECT_EQ(PlainText("UI Root/TopBar/RootRevenuePerSecond/Txt"), "21.3K");
    Shot("every_cuisine_levelled");

    // Every till collected at once: the wallet gains their sum.
    Tap("UI Root/MenuPanel_Store/BtnClose");
    StepFor(20.0);
    std::uint64_t tills = 0;
    for (Store* store : GameScene::Find()->AllStores()) {
        tills += store->StoredGold();
    }
    ASSERT_GT(tills, 0u);
    const std::uint64_t gold = Wallet().Gold;
    Tap(kCollect);
    StepFor(3.0);
    EXPECT_GE(Wallet().Gold, gold + tills);
    for (Store* store : GameScene::Find()->AllStores()) {
        EXPECT_LT(store->StoredGold(), tills) << "collected and filling again";
    }
}

// The application sent to the background and back, the world's frames standing still while it
// is away, as the window's minimising and the script's pause do.
class AwayAndBack : public QuestPlay {
  protected:
    void EditPlayer(MsgUser& user) override {
        const auto& data = GameDataManager::instance();
        // One press of the collect button short of the first collect quest.
        const std::uint32_t collect = data.GetUidByString("quest.collect.1");
        for (MsgUserQuest& entry : user.quests) {
            if (entry.uid == collect) {
                entry.complete_amount = data.GetQuest(collect)->target_value - 1;
            }
        }
        MsgUserSkill skill;
        skill.uid = data.GetUidByString("skill.2");
        skill.lev = 1;
        user.skills.push_back(skill);
    }
    void Away(double seconds) {
        World().SetPaused(true);
        mClock->AdvanceSeconds(seconds);
        World().SetPaused(false);
    }
    const MsgSkill& GuestUp() {
        return *GameDataManager::instance().GetSkill(
            GameDataManager::instance().GetUidByString("skill.2"));
    }
    // Frames until the wall-clock check of the cooldowns has answered (the date-time service
    // is not there: the device clock answers).
    bool WaitUntilReady(const MsgSkill& skill) {
        for (int i = 0; i < 400 && !ActiveSkillManager::instance->IsSkillReady(skill); ++i) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ActiveSkillManager::instance->IsSkillReady(skill);
    }
};

TEST_F(AwayAndBack, ANoticeOpenWhileAwayStaysClosableAndTheTillsFillAfterThreeMinutes) {
    for (double away : {179.0, 181.0}) {
        SCOPED_TRACE(away);
        CloseNotices(false);
        Tap(kCollect);
        StepFor(2.0);
        // The first time the collect quest's notice is up, then nothing is.
        Store* store = GameScene::Find()->AllStores().front();
        const std::uint64_t till = store->StoredGold();
        const std::size_t dialogs = DialogCount();
        Away(away);
        Frames(2);
        EXPECT_EQ(DialogCount(), dialogs);
        EXPECT_EQ(store->StoredGold() == store->GoldCapacity(), away >= 180.0)
            << till << " of " << store->GoldCapacity();
        EXPECT_TRUE(User().enter_background_time.IsNullOrEmpty());
        CloseNotices(true);
        // The world takes taps again: the collect button empties the full till.
        Tap(kCollect);
        StepFor(1.0);
        EXPECT_LT(store->StoredGold(), store->GoldCapacity());
    }
}

// Away with the quit question up (it stops the game's clock): back, the tills are full, the
// question still asks, and cancelled it lets the game run again.
TEST_F(AwayAndBack, TheQuitQuestionOpenWhileAwayStillCancelsAndTheGameRunsOn) {
    CloseNotices(false);
    Back();
    StepFor(0.5);
    const std::string question = LastDialogPath();
    ASSERT_NE(question, "<none>");
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f) << question;
    Away(200.0);
    Frames(2);
    Store* store = GameScene::Find()->AllStores().front();
    EXPECT_EQ(store->StoredGold(), store->GoldCapacity());
    EXPECT_EQ(LastDialogPath(), question);
    Back();
    StepFor(0.5);
    EXPECT_EQ(DialogCount(), 0u) << LastDialogPath();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(World().QuitRequested());
    Tap(kCollect);
    StepFor(1.0);
    EXPECT_LT(store->StoredGold(), store->GoldCapacity());
}

TEST_F(AwayAndBack, ASkillUsedBeforeGoingAwayIsReadyAfterItsCooldown) {
    const MsgSkill& skill = GuestUp();
    ASSERT_TRUE(WaitUntilReady(skill));
    CloseNotices(false);
    Tap("UI Root/BottomMenu/BtnSwap");
    Frames(2);
    const engine::TapResult use = Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill1");
    ASSERT_FALSE(use.blocked) << use.hitPath;
    Frames(2);
    ASSERT_TRUE(ActiveSkillManager::instance->IsSkillActive(skill));
    // The use is stamped when the wall clock answers, moments later; the player goes away after
    // that (a stamp answered only after the return would carry the time of the return).
    for (int i = 0; i < 400 && User().skill_used_times.at(0).empty(); ++i) {
        Frames();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(User().skill_used_times.at(0).empty());
    // Away for half the cooldown: still cooling when back.
    Away(skill.cooltime / 2.0);
    Frames(2);
    EXPECT_FALSE(ActiveSkillManager::instance->IsSkillReady(skill));
    // Away past the cooldown: the boost still runs out its time in play, then the skill is
    // ready at once.
    Away(skill.cooltime + 1.0);
    EXPECT_TRUE(ActiveSkillManager::instance->IsSkillActive(skill));
    StepFor(static_cast<double>(skill.upgrade_list[0].duration) + 1.0);
    EXPECT_FALSE(ActiveSkillManager::instance->IsSkillActive(skill));
    EXPECT_TRUE(WaitUntilReady(skill));
    Shot("away_skill_ready");
}

TEST_F(AwayAndBack, AChefSearchThatEndedWhileAwayShowsItsApplicants) {
    CloseNotices(false);
    HireManager::instance->StartSearching();
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    Frames(3);
    ASSERT_TRUE(Shown("UI Root/MenuPanel_Chef"));
    ASSERT_TRUE(Shown("UI Root/MenuPanel_Chef/RootHire/RootSearching"));
    Away(24 * 3600.0);
    StepFor(1.0);
    EXPECT_EQ(User().applied_chefs.size(), 3u);
    EXPECT_TRUE(Shown("UI Root/MenuPanel_Chef/RootHire/RootSearchFinish"));
    EXPECT_FALSE(Shown("UI Root/MenuPanel_Chef/RootHire/RootSearching"));
    Shot("away_search_finished");
    Restart();
    EXPECT_EQ(User().applied_chefs.size(), 3u);
}

}  // namespace
}  // namespace pallamore::testing

namespace pallamore::testing {
namespace {

const std::string kChefPanel = "UI Root/MenuPanel_Chef";
const std::string kHireTab = kChefPanel + "/RootHire";

std::string ChefRow(int index) {
    return kChefPanel + "/RootList/Panel/List/item index:" + std::to_string(index);
}

// Every way the chef screens spend gems, tried one gem short and then with the exact price: the
// short wallet finds the button disabled and keeps its gems; the exact one buys and ends at 0.
enum class Spend { QuickSearch, HireNow, BuySlot, GradeUp, Demolish };

class GemsToTheLast : public GameScreen, public ::testing::WithParamInterface<Spend> {
  protected:
    void EditGameData(MsgGameData& data) override {
        EditNamed(data, data.settings, "interval_search",
                  [](MsgSetting& setting) { setting.v_float = 5.0f; });
    }
    void EditPlayer(MsgUser& user) override {
        // A second restaurant to demolish, and a chef at the top of one star to grade up.
        MsgUserStore second = user.stores.front();
        second.floor = 2;
        user.stores.push_back(second);
        user.stored_gold.push_back(0);
        const auto& data = GameDataManager::instance();
        const MsgChef* templ = data.GetChefList(false).front();
        MsgUserChef chef;
        chef.uid = templ->uid;
        chef.star = 1;
        chef.lev = data.GetChefGradeByStar(1)->max_lv;
        user.chefs.push_back(chef);
    }
    void OpenChefs(const std::string& tab) {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
        Frames(3);
        Tap(kChefPanel + "/" + tab);
        Frames(2);
    }
    void Close() {
        while (DialogCount() > 0) {
            Back();
            StepFor(0.3);
        }
        for (const char* panel : {"UI Root/MenuPanel_Chef", "UI Root/MenuPanel_Store"}) {
            if (Shown(panel)) {
                Tap(std::string(panel) + "/BtnClose");
                Frames(2);
            }
        }
    }
    // Opens the screen of the spending, gives its price and answers the button that spends.
    std::string Prepare(Spend spend, std::uint64_t& price) {
        const auto& data = GameDataManager::instance();
        switch (spend) {
            case Spend::QuickSearch:
                price = static_cast<std::uint64_t>(SettingInt("cost_quick_search"));
                if (HireManager::instance->GetHireState() != HireManager::HIRE_STATE::SEARCHING) {
                    HireManager::instance->StartSearching();
                }
                OpenChefs("BtnHireMenu");
                return kHireTab + "/RootSearching/BtnQuick";
            case Spend::HireNow:
                if (User().applied_chefs.empty()) {
                    HireManager::instance->StartSearching();
                    Wait(6.0);
                }
                price = data.GetChef(User().applied_chefs[2].uid)->cost_dia;
                OpenChefs("BtnHireMenu");
                Tap(kHireTab + "/RootSearchFinish/RootChef/RootChef3/ChefImage");
                Frames();
                return kHireTab + "/RootSelectedChefInfo/BtnBuy";
            case Spend::BuySlot:
                price = static_cast<std::uint64_t>(SettingInt("cost_buy_slot"));
                OpenChefs("BtnListMenu");
                World().FindPath(kChefPanel)->GetComponent<MenuPanel_Chef>()->ScrollListToLast();
                Frames(3);
                return ChefRow(static_cast<int>(Wallet().ChefCap)) + "/BtnBuySlot";
            case Spend::GradeUp:
                price = data.GetChefGradeByStar(1)->cost_gradeUp->price;
                OpenChefs("BtnListMenu");
                return ChefRow(0) + "/BtnGradeUp";
            case Spend::Demolish:
                price = static_cast<std::uint64_t>(SettingInt("cost_destroy"));
                Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
                Frames(3);
                return "UI Root/MenuPanel_Store/Panel/List/item index:1/BtnDestroy";
        }
        return "";
    }
    // What the spending bought.
    bool Bought(Spend spend) {
        switch (spend) {
            case Spend::QuickSearch:
                return User().applied_chefs.size() == 3;
            case Spend::HireNow:
                return User().chefs.size() == 2;
            case Spend::BuySlot:
                return Wallet().ChefCap == 6;
            case Spend::GradeUp:
                return User().chefs[0].star == 2;
            case Spend::Demolish:
                return User().stores.size() == 1;
        }
        return false;
    }
};

TEST_P(GemsToTheLast, OneShortBuysNothingAndTheExactPriceEndsAtZero) {
    const Spend spend = GetParam();
    std::uint64_t price = 0;
    Prepare(spend, price);
    Close();
    ASSERT_GT(price, 0u);

    Wallet().Gem = price - 1;
    std::string button = Prepare(spend, price);
    EXPECT_FALSE(Enabled(button)) << button;
    Tap(button);
    Frames(2);
    if (DialogCount() > 0) {
        // A question first: its confirmation is what the gems must cover.
        EXPECT_FALSE(Enabled(LastDialogPath() + "/BtnOK")) << LastDialogPath();
        Tap(LastDialogPath() + "/BtnOK");
        StepFor(3.0);
    }
    EXPECT_EQ(Wallet().Gem, price - 1);
    EXPECT_FALSE(Bought(spend));
    Close();

    Wallet().Gem = price;
    button = Prepare(spend, price);
    ASSERT_TRUE(Enabled(button)) << button;
    const engine::TapResult tap = Tap(button);
    ASSERT_FALSE(tap.blocked) << tap.hitPath;
    Frames(2);
    if (DialogCount() > 0 && spend != Spend::HireNow) {
        ASSERT_TRUE(Enabled(LastDialogPath() + "/BtnOK")) << LastDialogPath();
        Tap(LastDialogPath() + "/BtnOK");
        StepFor(3.0);
    }
    EXPECT_EQ(Wallet().Gem, 0u);
    EXPECT_TRUE(Bought(spend));
    Close();
    Users().SaveUser();
    EXPECT_EQ(Saved().gem, 0u);
}

// A player who never ticked the social warning meets it at the start of the game scene: its one
// button says what it does, and ticked and closed it stays away at the next start.
TEST_F(QuestPlay, TheSocialWarningAtTheStartHasACaptionedButton) {
    mPrefs->DeleteKey("HAS_CHECKED_SOCIALWARN");
    Restart();
    const std::string warning = DialogPath("Dialog_Check_Single");
    ASSERT_NE(warning, "<none>");
    EXPECT_EQ(PlainText(warning + "/BtnOK/Txt"), StringTable::Get("str.ok"));
    Shot("social_warning");
    Tap(warning + "/CheckMessage/checkbox");
    Frames();
    const engine::TapResult ok = Tap(warning + "/BtnOK");
    EXPECT_FALSE(ok.blocked) << ok.hitPath;
    StepFor(1.0);
    EXPECT_EQ(DialogNamed("Dialog_Check_Single"), nullptr);
    Restart();
    EXPECT_EQ(DialogNamed("Dialog_Check_Single"), nullptr);
}

// Two Korean restaurants and a third built through the world's BUILD button: the quest of three
// of a kind at the bottom of the building is met by the build itself.
class BuildQuest : public QuestPlay {
  protected:
    void EditPlayer(MsgUser& user) override {
        MsgUserStore second = user.stores.front();
        second.floor = 2;
        user.stores.push_back(second);
        user.stored_gold.push_back(0);
        user.gold = 1'000'000'000'000ULL;
    }
};

TEST_F(BuildQuest, ABuildThatMeetsAQuestLeavesEveryDialogClosableByTheBackKey) {
    const MsgQuest& quest = QuestNamed("quest.same.1");
    CloseNotices(false);
    const std::uint64_t gems = Wallet().Gem;
    const engine::TapResult build =
        Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    ASSERT_TRUE(build.found);
    StepFor(0.5);
    ASSERT_NE(DialogNamed("Dialog_Build"), nullptr);
    const std::string korean = "UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn";
    ASSERT_FALSE(Tap(korean).blocked);
    StepFor(0.3);
    Tap(LastDialogPath() + "/BtnOK");
    StepFor(0.5);
    ASSERT_EQ(User().stores.size(), 3u);
    ASSERT_EQ(User().stores[2].uid, User().stores[0].uid);
    EXPECT_TRUE(Completed(User(), quest));
    Shot("build_meets_quest");
    // The notice, its share offer and the build's own share offer, by the back key alone.
    for (int guard = 0; guard < 8 && DialogCount() > 0; ++guard) {
        Back();
        StepFor(0.3);
    }
    EXPECT_EQ(DialogCount(), 0u) << LastDialogPath();
    EXPECT_EQ(Wallet().Gem, gems + quest.reward_amount);
    // The world answers again: the BUILD button opens its dialog.
    Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    StepFor(0.5);
    EXPECT_NE(DialogNamed("Dialog_Build"), nullptr);
    Back();
    StepFor(0.5);
    Restart();
    EXPECT_TRUE(Completed(User(), quest));
    EXPECT_EQ(User().stores.size(), 3u);
    EXPECT_EQ(Wallet().Gem, gems + quest.reward_amount);
}

// Every research of the game, each run from the research tab with its own recipe, the gems
// exactly what all of them cost.
class EveryResearch : public QuestPlay {
  protected:
    void EditPlayer(MsgUser& user) override {
        user.resources.assign(user.resources.size(), 999);
        const auto& data = GameDataManager::instance();
        const MsgSetting* cost = data.GetSetting("cost_research");
        user.gem = static_cast<std::uint64_t>(cost->v_int) * data.researches().size();
    }
    std::string Cell(const std::string& dialog, std::uint32_t resource) {
        const auto& list = GameDataManager::instance().resources();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].uid == resource) {
                return dialog + "/ScrollView/RootGrid/ListItem_Resource" + std::to_string(i);
            }
        }
        return "<none>";
    }
};

TEST_F(EveryResearch, EachRecipeSucceedsOnceAndTheGemsEndAtZero) {
    const auto& data = GameDataManager::instance();
    const std::string panel = "UI Root/MenuPanel_Quest";
    CloseNotices(false);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest");
    Frames(3);
    Tap(panel + "/BtnResearch");
    Frames(2);
    std::size_t done = 0;
    for (FoodType type : data.GetFoodTypeList()) {
        SCOPED_TRACE(static_cast<int>(type));
        const std::string tab = panel + "/RootResearch/TypeScrollView/UIGrid/ListItem_FoodType" +
                                std::to_string(static_cast<int>(type)) + "/Icon";
        engine::TapResult picked = Tap(tab);
        for (int page = 0; page < 6 && picked.blocked; ++page) {
            Tap(panel + "/RootResearch/BtnRight");
            StepFor(1.0);
            picked = Tap(tab);
        }
        ASSERT_FALSE(picked.blocked) << picked.hitPath;
        Frames(2);
        const auto researches = data.GetResearchListByType(type);
        for (std::size_t row = 0; row < researches.size(); ++row) {
            const MsgResearch& research = *researches[row];
            const std::string rowPath =
                panel + "/RootResearch/ResearchPanel/List/item index:" + std::to_string(row);
            ASSERT_TRUE(Enabled(rowPath + "/Btn")) << row;
            ASSERT_FALSE(Tap(rowPath + "/Btn").blocked) << row;
            Frames(3);
            const std::string dialog = DialogPath("Dialog_Research");
            ASSERT_NE(dialog, "<none>");
            for (std::uint32_t resource : research.required_resources) {
                ASSERT_FALSE(Tap(Cell(dialog, resource) + "/Icon").blocked) << resource;
            }
            ASSERT_TRUE(Enabled(dialog + "/BtnOK"));
            Tap(dialog + "/BtnOK");
            Frames(2);
            Tap(LastDialogPath() + "/BtnOK");
            StepFor(3.5);
            const std::string complete = DialogPath("Research_Complete");
            ASSERT_NE(complete, "<none>") << LastDialogPath();
            Tap(complete + "/BtnOK");
            StepFor(0.3);
            CloseNotices(false);
            ASSERT_TRUE(Shown(panel));
            EXPECT_FALSE(Enabled(rowPath + "/Btn")) << "done: " << row;
            ++done;
            ASSERT_EQ(User().researches.size(), done);
        }
    }
    EXPECT_EQ(done, data.researches().size());
    EXPECT_EQ(Wallet().Gem, 0u);
    Shot("every_research_done");
    // Nine price researches of 5 % each: 1.05^9 = 1.5513277 on the Korean dish's 10 gold, 15,
    // a fifth of it a second. Nine build-cost ones: 0.95^9 = 0.6302493 on the Korean prices:
    // the level-up's 298 on floor 1 (no surcharge) is 187; the build's 1000 is 630, and 724 with
    // the 15 % of floor 2 (630 x 1.1499999762).
    EXPECT_EQ(GameScene::Find()->CalculateRevenuePerSecond(), 3u);
    Tap(panel + "/BtnClose");
    Frames(2);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
    Frames(3);
    EXPECT_EQ(PlainText("UI Root/MenuPanel_Store/Panel/List/item index:0/BtnUpgrade/Cost"), "187");
    Tap("UI Root/MenuPanel_Store/BtnClose");
    Frames(2);
    Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    StepFor(0.5);
    EXPECT_EQ(PlainText("UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn/Cost"), "724");
    Back();
    StepFor(0.5);
    Restart();
    EXPECT_EQ(User().researches.size(), done);
    EXPECT_EQ(Wallet().Gem, 0u);
}

// A Mexican restaurant whose revenue a price research lifts over the first revenue quest: the
// quest's notice comes up over the research's result.
class ResearchMeetsQuest : public QuestPlay {
  protected:
    void EditGameData(MsgGameData& data) override {
        // 65600 a sale, a sale every 5 s: 13120 a second, 13776 with 5 % more.
        EditNamed(data, data.quests, "quest.revenue.1",
                  [](MsgQuest& quest) { quest.target_value = 13500; });
    }
    void EditPlayer(MsgUser& user) override {
        const auto& data = GameDataManager::instance();
        user.stores[0].uid = data.GetStoreByType(FoodType::Mexican)->uid;
        MsgUserFood food;
        food.uid = data.GetFoodListByType(FoodType::Mexican, false).front()->uid;
        food.lev = 1;
        user.foods.push_back(food);
        user.resources.assign(user.resources.size(), 5);
    }
};

TEST_F(ResearchMeetsQuest, TheNoticeOverTheResearchResultClosesByTheBackKeyWithAllBelowIt) {
    const auto& data = GameDataManager::instance();
    const MsgQuest& quest = QuestNamed("quest.revenue.1");
    CloseNotices(false);  // the second revenue quest, met at the start
    ASSERT_EQ(GameScene::Find()->CalculateRevenuePerSecond(), 13120u);
    ASSERT_FALSE(Completed(User(), quest));
    const std::uint64_t gems = Wallet().Gem;
    const MsgResearch* research = data.GetResearch(data.GetUidByString("research.mexican.price"));
    ASSERT_NE(research, nullptr);
    const std::string panel = "UI Root/MenuPanel_Quest";
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest");
    Frames(3);
    Tap(panel + "/BtnResearch");
    Frames(2);
    World().FindPath(panel)->GetComponent<MenuPanel_Quest>()->ReloadResearch(FoodType::Mexican);
    Frames(2);
    Tap(panel + "/RootResearch/ResearchPanel/List/item index:0/Btn");
    Frames(3);
    const std::string dialog = DialogPath("Dialog_Research");
    ASSERT_NE(dialog, "<none>");
    const auto& resources = data.resources();
    for (std::uint32_t uid : research->required_resources) {
        for (std::size_t i = 0; i < resources.size(); ++i) {
            if (resources[i].uid == uid) {
                Tap(dialog + "/ScrollView/RootGrid/ListItem_Resource" + std::to_string(i) +
                    "/Icon");
            }
        }
    }
    Tap(dialog + "/BtnOK");
    Frames(2);
    Tap(LastDialogPath() + "/BtnOK");
    StepFor(3.5);
    EXPECT_TRUE(Completed(User(), quest));
    EXPECT_EQ(GameScene::Find()->CalculateRevenuePerSecond(), 13776u);
    Shot("research_meets_quest");
    for (int guard = 0; guard < 10 && DialogCount() > 0; ++guard) {
        Back();
        StepFor(0.3);
    }
    EXPECT_EQ(DialogCount(), 0u) << LastDialogPath();
    EXPECT_EQ(Wallet().Gem,
              gems - static_cast<std::uint64_t>(SettingInt("cost_research")) + quest.reward_amount);
    EXPECT_TRUE(Shown(panel)) << "the research's way back shows the panel again";
    Restart();
    EXPECT_TRUE(Completed(User(), quest));
    EXPECT_EQ(User().researches.size(), 1u);
}

// Two titles won: put on, moved to the other and taken off from the quest list, in each order,
// with a restart after each choice.
TEST_F(QuestPlay, TitlesMoveBetweenTheirRowsAndStayChosenAcrossARestart) {
    const MsgQuest& chat = QuestNamed("quest.chat.1");
    const MsgQuest& gems = QuestNamed("quest.buygem.1");
    ASSERT_EQ(chat.reward_type, MsgQuest::RewardType::Nickname);
    ASSERT_EQ(gems.reward_type, MsgQuest::RewardType::Nickname);
    CloseNotices(false);
    QuestManager::instance->CompleteQuest(&chat);
    QuestManager::instance->CompleteQuest(&gems);
    Frames(2);
    CloseNotices(true);
    const auto& quests = GameDataManager::instance().quests();
    auto row = [&](const MsgQuest& quest) {
        return "UI Root/MenuPanel_Quest/RootQuest/QuestPanel/List/item index:" +
               std::to_string(&quest - quests.data()) + "/Btn";
    };
    struct Step {
        const MsgQuest* tapped;
        const MsgQuest* wearing;  // null: no title
    };
    const Step steps[] = {{&gems, &gems}, {&chat, &chat}, {&chat, nullptr},
                          {&chat, &chat}, {&gems, &gems}, {&gems, nullptr}};
    for (const Step& step : steps) {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest");
        Frames(3);
        // From the top of the list, dragged up slowly until the row is in sight.
        Tap("UI Root/MenuPanel_Quest/BtnQuest");
        Frames(2);
        for (int drag = 0; drag < 16; ++drag) {
            const auto point = engine::UiTesting::ScreenPoint(World(), row(*step.tapped));
            if (point.has_value() && point->y > 560.0f && point->y < 1080.0f) {
                break;
            }
            engine::UiTesting::Swipe(World(), {360, 1000}, {360, 800}, 30);
            StepFor(1.0);
        }
        const engine::TapResult tap = Tap(row(*step.tapped));
        ASSERT_FALSE(tap.blocked) << tap.hitPath;
        Frames();
        const std::uint32_t wearing = step.wearing != nullptr ? step.wearing->reward_uid : 0u;
        EXPECT_EQ(User().selected_nickname, wearing);
        // The two rows are not in sight together: the tapped one tells.
        EXPECT_EQ(PlainText(row(*step.tapped) + "/Txt"),
                  StringTable::Get(step.tapped == step.wearing ? "str.btn.nickname.using"
                                                               : "str.btn.nickname.use"));
        Restart();
        EXPECT_EQ(User().selected_nickname, wearing);
    }
}

INSTANTIATE_TEST_SUITE_P(Spendings, GemsToTheLast,
                         ::testing::Values(Spend::QuickSearch, Spend::HireNow, Spend::BuySlot,
                                           Spend::GradeUp, Spend::Demolish));

}  // namespace
}  // namespace pallamore::testing
