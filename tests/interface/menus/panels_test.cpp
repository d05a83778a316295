/*
 * Taps its way through the HUD's store, food, skill, region-offer and build screens and checks
 * what a tap leaves in the wallet, the player record, the save file and the widgets. A fixture
 * class per screen edits the game data in Tune, which has to happen before SetUp loads it, and
 * supplies helpers that turn a row index into a scene path. The tests write wallet and player
 * values straight into the shared user data, usually before the screen opens so that its rows are
 * drawn from them, then tap and run frames until slides, cooldowns or dialogs have finished. The
 * last fixture also swaps in a recording online port.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/ports/world_ports.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_build.hpp"
#include "interface/dialogs/dialog_buy_region.hpp"
#include "interface/menus/menu_panel_food.hpp"
#include "interface/menus/menu_panel_skill.hpp"
#include "interface/menus/menu_panel_store.hpp"
#include "tests/interface/menus/panel_fixture.hpp"

namespace pallamore::testing {
namespace {

// Pairs a number with its string id. Records such as settings and quests carry just the number, so
// the name has to be entered in the document separately.
void AddUidEntry(MsgGameData& doc, std::uint32_t u, const std::string& id) {
    MsgUid entry;
    entry.uid = u;
    entry.str_uid = id;
    doc.uids.push_back(entry);
}

// Registers the key before the value, because the setting itself stores only the number `u`; the
// same `u` in both records is what ties the name to the value.
void AddIntSetting(MsgGameData& doc, std::uint32_t u, const std::string& key, std::int32_t v) {
    AddUidEntry(doc, u, key);
    MsgSetting setting;
    setting.uid = u;
    setting.type = MsgSetting::DataType::Int;
    setting.v_int = v;
    doc.settings.push_back(setting);
}

// The record must be in the document, since the search result is dereferenced unchecked. The
// reference points into `doc.stores`, so use it before anything is added to that vector.
MsgStore& KoreanStore(MsgGameData& doc) {
    return *std::find_if(doc.stores.begin(), doc.stores.end(),
                         [](const MsgStore& s) { return s.uid == uid::kStoreKorean1; });
}

// Same contract as KoreanStore: the dish must exist, and the reference lasts only until
// `doc.foods` changes size.
MsgFood& FoodOf(MsgGameData& doc, std::uint32_t u) {
    return *std::find_if(doc.foods.begin(), doc.foods.end(),
                         [u](const MsgFood& f) { return f.uid == u; });
}

// The number appended to this is the row's place in the list, counted from 0, and not the floor:
// row 0 shows floor 1.
constexpr const char* kStoreCell = "MenuPanel_Store/Panel/List/item index:";
// Shared by the quest's definition, its name entry and the open quest a test gives the player; the
// three have to agree.
constexpr std::uint32_t kStoreLevelQuest = 6010;

// ---- Store panel
// ---------------------------------------------------------------------------------

class StorePanel : public PanelTest {
  public:
    // Levels count from 1 but the list from 0, so `upgrade_list[1]` is level 2. StoreDemolition
    // inherits these edits.
    void Tune(MsgGameData& doc) override {
        // The second level brings twice the guests; a quest wants the levels to add up to 2.
        KoreanStore(doc).upgrade_list[1].guest_visit = 12;
        // This only defines the quest. The player does not hold it until a test adds a
        // MsgUserQuest, as the level-up test does.
        MsgQuest quest;
        quest.uid = kStoreLevelQuest;
        quest.type = MsgQuest::QuestType::Total_Store_Level;
        quest.target_value = 2;
        quest.reward_type = MsgQuest::RewardType::Diamond;
        quest.reward_amount = 4;
        quest.icon = "icon_quest_a";
        doc.quests.push_back(quest);
        AddUidEntry(doc, kStoreLevelQuest, "quest.store.level");
    }
    // The path is relative to "UI Root", which is what Find, Text, Shown and Tap of the base
    // fixture expect.
    std::string Cell(int index, const std::string& child) const {
        return kStoreCell + std::to_string(index) + "/" + child;
    }
};

// Follows one level-up through its effects: the single restaurant goes from level 1 to 2, so the
// sum of levels reaches the quest's target of 2, and 5,000 gold less the price of 2,000 leaves
// 3,000.
TEST_F(StorePanel, LevelUpFromTheCellPaysSavesAndLetsRevenueAndQuestsFollow) {
    // The quest has to be open in the player's record before the tap for the level-up to complete
    // it.
    MsgUserQuest open;
    open.uid = kStoreLevelQuest;
    User().quests.push_back(open);
    Wallet().Gold = 5000;
    ui->UpdateGoldLabel();
    // Taken before the level-up. Later the text only has to differ, so the test does not depend on
    // the exact revenue figure.
    const std::string revenueBefore = Text("TopBar/RootRevenuePerSecond/Txt");

    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    ASSERT_TRUE(Shown("MenuPanel_Store"));
    EXPECT_EQ(Text(Cell(0, "Floor")), "1F");
    EXPECT_EQ(Text(Cell(0, "Level")), "Lv.1");
    EXPECT_EQ(Text(Cell(0, "BtnUpgrade/Cost")), "2,000");
    EXPECT_FALSE(Shown(Cell(0, "BtnDestroy"))) << "the first floor cannot be demolished";
    ASSERT_TRUE(Enabled(Cell(0, "BtnUpgrade")));

    Tap(Cell(0, "BtnUpgrade"));
    EXPECT_EQ(User().stores[0].lev, 2u);
    EXPECT_EQ(Wallet().Gold, 3000u);
    EXPECT_EQ(Text("BottomMenu/RootMoney/Txt"), "3,000");
    EXPECT_EQ(Text(Cell(0, "Level")), "Lv.2") << "the cell is redrawn";
    EXPECT_NE(Text("TopBar/RootRevenuePerSecond/Txt"), revenueBefore) << "twice the guests";
    EXPECT_TRUE(std::find(User().completed_quest.begin(), User().completed_quest.end(),
                          kStoreLevelQuest) != User().completed_quest.end());
    // SaveWritten waits for pending saves before it looks for the file, so a save still being
    // written is not missed.
    EXPECT_TRUE(SaveWritten());
    // The quest's dialog hid the panel; dismissed, the panel opens again.
    ASSERT_NE(Find("RootDialog/Dialog_Quest_Complete"), nullptr);
    // The dialogs go in the order they appear, quest first and then the share offer, with a frame
    // between them. Left open, they could take the touches meant for the menu below.
    Tap("RootDialog/Dialog_Quest_Complete/BtnOK");
    Frames();
    DismissShareOffer();

    // Too little gold: the button shows disabled and a tap changes nothing.
    Wallet().Gold = 100;
    // The menu button is a toggle, so this tap opens the panel only because the quest's dialog had
    // hidden it. Gold is lowered first so that the rows are drawn with 100.
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    ASSERT_TRUE(Shown("MenuPanel_Store"));
    EXPECT_FALSE(Enabled(Cell(0, "BtnUpgrade")));
    // Tap still expects the touch to land on the button, so this shows that a disabled button
    // receives the touch and ignores it, not that something covered it.
    Tap(Cell(0, "BtnUpgrade"));
    EXPECT_EQ(User().stores[0].lev, 2u);
    EXPECT_EQ(Wallet().Gold, 100u);
}

TEST_F(StorePanel, TopLevelAndSalesRules) {
    // 5 is the top level here. It is set before the panel opens, so the row is drawn from it.
    User().stores[0].lev = 5;
    // Plenty of gold, so the disabled button below can only come from the level.
    Wallet().Gold = 1'000'000;
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    // PanelText hands back ids it has no text for, so the id itself is what the label shows.
    EXPECT_EQ(Text(Cell(0, "BtnUpgrade/Cost")), "str.level.max");
    EXPECT_EQ(Text(Cell(0, "RootSales/Amount")), "str.level.max");
    EXPECT_EQ(Text(Cell(0, "RootCondition/Amount")), "-");
    EXPECT_FALSE(Enabled(Cell(0, "BtnUpgrade")));
    Tap(Cell(0, "BtnUpgrade"));
    EXPECT_EQ(User().stores[0].lev, 5u);
}

class StoreDemolition : public StorePanel {
  public:
    // SetUp turns this into three level-1 Korean restaurants on floors 1 to 3, with a world object
    // for each.
    std::uint32_t Floors() const override { return 3; }
};

TEST_F(StoreDemolition, FloorsDropAndTheRefundIsPaidWhenTheSlideEnds) {
    Wallet().Gem = 20;
    Wallet().Gold = 0;
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    ASSERT_TRUE(Shown(Cell(1, "BtnDestroy")));
    EXPECT_EQ(Text(Cell(1, "BtnDestroy/Cost")), "5");
    // Removes any earlier save, so the file found at the end must have been written by the
    // demolition.
    ForgetSave();

    // Floor 2 goes: the refund is half of its level-1 cost on a floor weighing 1.5.
    Tap(Cell(1, "BtnDestroy"));
    ASSERT_EQ(DialogCount(), 1u);
    // The level-1 cost of 1,000 times 1.5 is 1,500, and half of that is 750. It fills the "Back"
    // place of the message in PanelText.
    EXPECT_NE(Text("RootDialog/Dialog_Destory/Msg").find("750"), std::string::npos)
        << Text("RootDialog/Dialog_Destory/Msg");
    Tap("RootDialog/Dialog_Destory/BtnOK");
    EXPECT_FALSE(Shown("MenuPanel_Store")) << "confirming closes the panel at once";
    EXPECT_EQ(Wallet().Gem, 20u) << "nothing is charged before the restaurant goes";
    EXPECT_EQ(User().stores.size(), 3u);

    // The skill test's 150 frames for five seconds put a frame at 1/30 s, so 75 frames are 2.5 s,
    // enough for the 1.8 s of slide and drop.
    Frames(75);  // the 1.5 s slide and the 0.3 s drop
    ASSERT_EQ(User().stores.size(), 2u);
    EXPECT_EQ(User().stores[0].floor, 1u);
    // The record that was on floor 3 now says 2. Floors stay without a gap, and the records keep
    // their order.
    EXPECT_EQ(User().stores[1].floor, 2u) << "the floor above dropped";
    EXPECT_EQ(Wallet().Gem, 15u);
    EXPECT_EQ(Wallet().Gold, 750u);
    EXPECT_TRUE(SaveWritten()) << "the charge reaches the save with the removal";
    // The scene's own lookup must agree with the player's record: floor 2 is occupied again, by
    // the restaurant that dropped.
    EXPECT_NE(scene->GetStoreInfo(2, GameDataManager::instance().GetRegion(uid::kRegion1)),
              nullptr);
}

TEST_F(StoreDemolition, ARestaurantTheGameDataNoLongerHasGetsNoRow) {
    // With no game data for this uid the restaurant is left out of the list, so row and record
    // indexes part: row 0 is `stores[0]` and row 1 is `stores[2]`.
    User().stores[1].uid = 0x7EAD0001u;  // floor 2, from a save older than the content
    Wallet().Gold = 1'000'000;
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    EXPECT_EQ(Text(Cell(0, "Floor")), "1F");
    EXPECT_EQ(Text(Cell(1, "Floor")), "3F");
    // Shown is also false when the object does not exist, so this holds whether the third row is
    // hidden or was never made.
    EXPECT_FALSE(Shown(Cell(2, "BtnUpgrade")));
    Tap(Cell(1, "BtnUpgrade"));
    EXPECT_EQ(User().stores[2].lev, 2u) << "the row acts on the restaurant it shows";
    EXPECT_EQ(User().stores[1].lev, 1u);
    EXPECT_EQ(User().stores[1].uid, 0x7EAD0001u) << "the record itself is kept";
}

TEST_F(StoreDemolition, CancelAndShortGemsLeaveEverything) {
    Wallet().Gem = 20;
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    Tap(Cell(1, "BtnDestroy"));
    Tap("RootDialog/Dialog_Destory/BtnCancel");
    // As long as a real demolition would take, so that a slide started in spite of the cancel
    // would have removed the restaurant by now.
    Frames(75);
    EXPECT_EQ(User().stores.size(), 3u);
    EXPECT_EQ(Wallet().Gem, 20u);
    EXPECT_TRUE(Shown("MenuPanel_Store")) << "the panel stayed open under the question";

    // The gems fall below the price while the question is open: nothing is taken or removed.
    Tap(Cell(1, "BtnDestroy"));
    // The button was enabled and the question opened with 20 gems, so the price of 5 has to be
    // checked again on OK. Gems are unsigned: 2 less 5 would turn into a huge balance.
    Wallet().Gem = 2;
    Tap("RootDialog/Dialog_Destory/BtnOK");
    Frames(75);
    EXPECT_EQ(User().stores.size(), 3u);
    EXPECT_EQ(Wallet().Gem, 2u) << "no wrap below zero";

    // Shown disabled when the gems do not cover it.
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    EXPECT_FALSE(Enabled(Cell(1, "BtnDestroy")));
}

// ---- Food panel
// ----------------------------------------------------------------------------------

class FoodPanel : public PanelTest {
  public:
    // Makes a chain for the tests: the second dish depends on a restaurant's level, and the hidden
    // one on the second dish's level.
    void Tune(MsgGameData& doc) override {
        // The hidden dish needs the second Korean dish at level 2.
        MsgUidAndLevel needs;
        needs.uid = uid::kFoodKorean2;
        needs.lev = 2;
        FoodOf(doc, uid::kFoodHidden).required_food = needs;
    }
    static std::string Row(int index, const std::string& child) {
        return "MenuPanel_Food/Panel/List/item index:" + std::to_string(index) + "/RootInfo/" +
               child;
    }
    // The object and its widget must exist; neither is checked. A larger depth is drawn above a
    // smaller one.
    int Depth(const std::string& path) const {
        return Find(path)->GetComponent<engine::Widget>()->Depth();
    }
    void Open() {
        Tap("BottomMenu/RootMenuBtn/BtnMenuFood");
        Frames(2);  // the cuisine buttons come at the end of the first frame
    }
};

// Walks the three Korean rows through their states: learned, locked by a restaurant's level, and
// locked by another dish. The gold goes from 1,000 to 800 for the first dish's level and to 700
// for learning the second.
TEST_F(FoodPanel, LearningAndLevellingADish) {
    Wallet().Gold = 1000;
    Open();
    ASSERT_TRUE(Shown("MenuPanel_Food"));
    ASSERT_NE(Find("MenuPanel_Food/TypeScrollView/UIGrid/ListItem_FoodTypeBtn0"), nullptr);

    // The learned first dish: level 1 of 3, the next level for 200 gold.
    EXPECT_EQ(Text(Row(0, "Level")), "1");
    EXPECT_EQ(Text(Row(0, "Btn/UpgradePrice")), "200");
    EXPECT_EQ(Text(Row(0, "Price")), "10");
    EXPECT_FALSE(Shown(Row(0, "RootLock/Dim")));
    Tap(Row(0, "Btn"));
    EXPECT_EQ(UserDataManager::instance().GetUserFoodByUid(uid::kFoodKorean1)->lev, 2u);
    EXPECT_EQ(Wallet().Gold, 800u);
    EXPECT_EQ(Text(Row(0, "Level")), "2");
    EXPECT_TRUE(SaveWritten());

    // The second dish wants a Korean restaurant at level 3: greyed, with the reason.
    EXPECT_TRUE(Shown(Row(1, "RootLock/Dim")));
    EXPECT_TRUE(Shown(Row(1, "Condition")));
    EXPECT_FALSE(Shown(Row(1, "Desc")));
    EXPECT_FALSE(Enabled(Row(1, "Btn")));
    EXPECT_GT(Depth(Row(1, "Btn")), Depth(Row(1, "RootLock/Dim"))) << "drawn above the grey";
    // The 800 gold left would cover the price of 100, so the restaurant's level alone keeps the
    // dish from being learned.
    Tap(Row(1, "Btn"));
    EXPECT_EQ(UserDataManager::instance().GetUserFoodByUid(uid::kFoodKorean2), nullptr);

    User().stores[0].lev = 3;
    // The level was written straight into the record, which redraws nothing by itself, so the list
    // has to be refreshed before its rows are read.
    ui->RefreshFoodList();
    EXPECT_TRUE(Enabled(Row(1, "Btn")));
    EXPECT_FALSE(Shown(Row(1, "Condition")));
    Tap(Row(1, "Btn"));
    ASSERT_NE(UserDataManager::instance().GetUserFoodByUid(uid::kFoodKorean2), nullptr);
    EXPECT_EQ(Wallet().Gold, 700u);
    EXPECT_FALSE(Shown(Row(1, "RootLock/Dim")));

    // The hidden dish needs the second one at level 2: under the grey layer, off, with money.
    EXPECT_FALSE(Enabled(Row(2, "Btn")));
    // The reverse of row 1, where the button was drawn above the grey.
    EXPECT_LT(Depth(Row(2, "Btn")), Depth(Row(2, "RootLock/Dim")));
}

TEST_F(FoodPanel, GemPriceTopLevelAndTheFirstRowOfANewCuisine) {
    MsgUserFood american;
    american.uid = uid::kFoodAmerican1;
    american.lev = 1;
    User().foods.push_back(american);
    // 3 is the dish's top level, matching the "of 3" in the test above. With a million gold, the
    // disabled button cannot be a matter of price.
    User().foods[0].lev = 3;
    Wallet().Gold = 1'000'000;
    Wallet().Gem = 1000;
    Open();
    // The top level: no price, no icon, disabled.
    EXPECT_FALSE(Shown(Row(0, "Btn/UpgradePrice")));
    EXPECT_FALSE(Shown(Row(0, "Btn/Icon")));
    EXPECT_EQ(Text(Row(0, "Btn/Txt")), "str.btn.food.max");
    EXPECT_FALSE(Enabled(Row(0, "Btn")));

    auto* panel = Find("MenuPanel_Food")->GetComponent<MenuPanel_Food>();
    // Calls the panel's handler directly instead of tapping a cuisine button; the list then shows
    // that cuisine from row 0.
    panel->OnBtnCategory(FoodType::American);
    EXPECT_EQ(Find(Row(0, "Btn/Icon"))->GetComponent<engine::Sprite>()->SpriteName(), "ui_icn_dia");
    EXPECT_EQ(Text(Row(0, "Btn/UpgradePrice")), "200");
    Tap(Row(0, "Btn"));
    // 1,000 gems less 200: the dish is paid for in gems, as its icon says.
    EXPECT_EQ(Wallet().Gem, 800u);

    // A cuisine whose first dish nobody has learned: its first row is never open.
    User().foods.clear();
    // Choosing the cuisine again redraws the list from the emptied record. The gold is untouched,
    // so the lock does not come from the price.
    panel->OnBtnCategory(FoodType::Korean);
    EXPECT_TRUE(Shown(Row(0, "RootLock/Dim")));
    EXPECT_FALSE(Enabled(Row(0, "Btn")));
}

// ---- Skill panel and skill buttons -------------------------------------------------------------

class SkillPanel : public PanelTest {
  public:
    // The 7 comes back twice below: on the skill button's cost label, and as the gems taken when a
    // cooling skill is used at once.
    void Tune(MsgGameData& doc) override { AddIntSetting(doc, 9801, "cost_skill_use", 7); }
    static std::string Row(int index, const std::string& child) {
        return "MenuPanel_Skill/Panel/List/item index:" + std::to_string(index) + "/" + child;
    }
    // Counts the buttons from 0 while their names count from 1: `Button(0)` is BtnSkill1.
    SkillButton* Button(int i) const {
        return Find("BottomMenu/RootSkillBtn")
            ->Child(static_cast<std::size_t>(i))
            ->GetComponent<SkillButton>();
    }
    // Runs frames and also sleeps, because the time request ends by the real clock and frames
    // alone may pass too quickly. 400 rounds of 5 ms give it at least two seconds, against the 200
    // ms timeout set in SetUp.
    void WaitForCooldownCheck() {
        for (int i = 0; i < 400 && !ActiveSkillManager::instance->CooltimeChecked(); ++i) {
            Frames();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(ActiveSkillManager::instance->CooltimeChecked());
    }
};

// Takes one skill from unlearned through ready, active and cooling to an early second use. The
// gems tell the story: 100, then 50 after learning, 43 after the paid use, and no change when only
// 3 are left.
TEST_F(SkillPanel, LearningASkillAndUsingItWithItsCooldown) {
    Wallet().Gem = 100;
    Tap("BottomMenu/RootMenuBtn/BtnMenuSkill");
    ASSERT_TRUE(Shown("MenuPanel_Skill"));
    EXPECT_TRUE(Shown(Row(0, "Lock")));
    EXPECT_FALSE(Shown(Row(0, "DescNext")));
    EXPECT_EQ(Text(Row(0, "Btn/CostLabel")), "50");
    EXPECT_EQ(Text(Row(0, "Type")), "Active");
    // Not learned: no level, and the button learns it.
    EXPECT_NE(Text(Row(0, "Title")).rfind("Lv.", 0), 0u) << Text(Row(0, "Title"));
    EXPECT_EQ(Text(Row(0, "Btn/Txt")), "str.btn.skill.learn");
    Tap(Row(0, "Btn"));
    ASSERT_NE(UserDataManager::instance().GetUserSkillByUid(uid::kSkill2), nullptr);
    EXPECT_EQ(Wallet().Gem, 50u);
    EXPECT_EQ(Text(Row(0, "Title")).rfind("Lv.1 ", 0), 0u) << Text(Row(0, "Title"));
    EXPECT_EQ(Text(Row(0, "Btn/Txt")), "str.btn.level.up");
    EXPECT_FALSE(Shown(Row(0, "Lock")));
    EXPECT_TRUE(Shown(Row(0, "DescNext")));
    EXPECT_EQ(Text(Row(0, "Btn/CostLabel")), "100") << "the next level's price";
    Tap("MenuPanel_Skill/BtnClose");
    EXPECT_FALSE(Shown("MenuPanel_Skill"));

    // The button states are asked for only once the cooldown check has finished, since READY is
    // expected next.
    WaitForCooldownCheck();
    ui->CheckSkillButtons();
    Tap("BottomMenu/BtnSwap");
    ASSERT_TRUE(Shown("BottomMenu/RootSkillBtn"));
    EXPECT_EQ(Button(0)->State(), SKILL_STATE::READY);
    EXPECT_EQ(Button(1)->State(), SKILL_STATE::NOT_LEARNED);
    EXPECT_TRUE(Shown("BottomMenu/RootSkillBtn/BtnSkill2/Lock"));
    EXPECT_FALSE(Enabled("BottomMenu/RootSkillBtn/BtnSkill2"))
        << "a locked skill is shown disabled";
    EXPECT_EQ(Text("BottomMenu/RootSkillBtn/BtnSkill1/RootDim/Cost"), "7");

    // A ready skill starts for free and runs for its ten seconds.
    Tap("BottomMenu/RootSkillBtn/BtnSkill1");
    EXPECT_TRUE(ActiveSkillManager::instance->IsSkillActive(
        *GameDataManager::instance().GetSkill(uid::kSkill2)));
    EXPECT_EQ(Button(0)->State(), SKILL_STATE::ACTIVE);
    EXPECT_TRUE(Shown("BottomMenu/RootSkillBtn/BtnSkill1/Border"));
    EXPECT_FALSE(Enabled("BottomMenu/RootSkillBtn/BtnSkill1"));
    // 150 frames are five of the skill's ten seconds, so the border is half full. The tolerance of
    // 0.05 allows half a second either way.
    Frames(150);
    const float half = Find("BottomMenu/RootSkillBtn/BtnSkill1/Border")
                           ->GetComponent<engine::Sprite>()
                           ->FillAmount();
    EXPECT_NEAR(half, 0.5f, 0.05f);
    EXPECT_EQ(Wallet().Gem, 50u);

    // Then it cools down: the grey layer shows the wait, a tap uses it at once for gems.
    Frames(160);
    EXPECT_EQ(Button(0)->State(), SKILL_STATE::NOT_READY);
    EXPECT_TRUE(Shown("BottomMenu/RootSkillBtn/BtnSkill1/RootDim"));
    EXPECT_TRUE(Enabled("BottomMenu/RootSkillBtn/BtnSkill1"));
    const float cooling = Find("BottomMenu/RootSkillBtn/BtnSkill1/RootDim/Dim")
                              ->GetComponent<engine::Sprite>()
                              ->FillAmount();
    EXPECT_GT(cooling, 0.8f);
    Tap("BottomMenu/RootSkillBtn/BtnSkill1");
    EXPECT_EQ(Wallet().Gem, 43u);
    EXPECT_EQ(Button(0)->State(), SKILL_STATE::ACTIVE);

    // Cooling down again with too few gems: nothing is spent, nothing starts.
    Frames(320);
    Wallet().Gem = 3;
    Tap("BottomMenu/RootSkillBtn/BtnSkill1");
    EXPECT_EQ(Wallet().Gem, 3u);
    EXPECT_FALSE(ActiveSkillManager::instance->IsSkillActive(
        *GameDataManager::instance().GetSkill(uid::kSkill2)));
}

TEST_F(SkillPanel, TopLevelPassiveValuesAndTheTwoInertTabs) {
    MsgUserSkill top;
    top.uid = uid::kSkill2;
    top.lev = 3;
    // Added before the panel opens, so the first row is drawn for a skill at its top level of 3.
    User().skills.push_back(top);
    Wallet().Gold = 10;
    Tap("BottomMenu/RootMenuBtn/BtnMenuSkill");
    // The colour marks surround the string id, which comes back as itself because PanelText has no
    // text for it.
    EXPECT_EQ(Text(Row(0, "DescNext")), "[ff0000]str.level.max[-]");
    EXPECT_EQ(Text(Row(0, "Btn/Txt")), "str.btn.skill.max");
    EXPECT_FALSE(Shown(Row(0, "Btn/CostLabel")));
    EXPECT_FALSE(Enabled(Row(0, "Btn")));
    // The third skill is passive, priced in gold the player lacks.
    EXPECT_EQ(Text(Row(2, "Type")), "Passive");
    EXPECT_FALSE(Enabled(Row(2, "Btn")));

    // "Active" and "Passive" have no action: shown disabled, the list keeps every skill.
    auto* panel = Find("MenuPanel_Skill")->GetComponent<MenuPanel_Skill>();
    for (const char* tab : {"MenuPanel_Skill/BtnPassive", "MenuPanel_Skill/BtnActive"}) {
        EXPECT_FALSE(Enabled(tab)) << tab;
        Tap(tab);
        // The same seven rows after either tap: neither tab filters the list.
        EXPECT_EQ(panel->TableView()->ItemCount(), 7) << tab;
        EXPECT_EQ(Text(Row(0, "Type")), "Active") << tab;
    }
}

// ---- Buy-region dialog
// ---------------------------------------------------------------------------

class RegionOffer : public PanelTest {
  public:
    // The player owns one restaurant in the first region and two are asked for, so the ordinary
    // purchase is barred. Required revenue is 0, which leaves the restaurant count as the only
    // condition not met.
    void Tune(MsgGameData& doc) override {
        MsgRegion& second = doc.regions[1];
        MsgUidAndAmount needs;
        needs.uid = uid::kRegion1;
        needs.amount = 2;
        second.required_region = needs;
        second.required_revenue = 0;
        MsgPrice gold;
        gold.type = PriceType::P_Gold;
        // The price is split over two words, 2,000 in the lower one and 3 in the upper one. The
        // button's "3.0U" shows the upper unit, in which 2,000 is too small to be seen.
        gold.price = 2000;
        gold.price_upper = 3;
        second.cost = gold;
    }
    // Finds the offer by its component, whether or not it is active, so one hidden behind the
    // confirmation still counts. A dialog already marked for destruction is passed over, because
    // it can still be among the children.
    engine::GameObject* Offer() const {
        engine::GameObject* dialogs = Find("RootDialog");
        for (engine::GameObject* child : dialogs->Children()) {
            if (child->GetComponent<Dialog_BuyRegion>() != nullptr && !child->IsDestroyPending()) {
                return child;
            }
        }
        return nullptr;
    }
    // Drags leftwards, then gives the scroll 60 frames, about two seconds, to settle and the offer
    // to appear.
    void SwipeToTheNextRegion() {
        engine::UiTesting::Swipe(world, {600, 700}, {100, 700}, 6);
        Frames(60);
    }
};

TEST_F(RegionOffer, SwipingToALockedRegionOffersItAndTheQuickPriceBuysIt) {
    Wallet().Gem = 250;
    SwipeToTheNextRegion();
    ASSERT_NE(scene->CurrentRegion(), nullptr);
    ASSERT_EQ(scene->CurrentRegion()->uid, uid::kRegion2);
    engine::GameObject* offer = Offer();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(Text("RootDialog/Dialog_BuyRegion/Title"), "Harbour");
    // Both gold words on the button: 3 upper units and 2,000.
    EXPECT_EQ(Text("RootDialog/Dialog_BuyRegion/BtnBuy/Cost"), "3.0U");
    EXPECT_EQ(Text("RootDialog/Dialog_BuyRegion/BtnQuick/Cost"), "200");
    EXPECT_NE(Text("RootDialog/Dialog_BuyRegion/Msg").find("[ff0000]"), std::string::npos)
        << "one restaurant of the two needed";
    // The missing restaurant bars the gold purchase only; the quick price ignores the condition
    // and needs just the 200 gems.
    EXPECT_FALSE(Enabled("RootDialog/Dialog_BuyRegion/BtnBuy"));
    EXPECT_TRUE(Enabled("RootDialog/Dialog_BuyRegion/BtnQuick"));

    Tap("RootDialog/Dialog_BuyRegion/BtnQuick");
    EXPECT_FALSE(offer->ActiveSelf()) << "hidden while the purchase is confirmed";
    engine::GameObject* confirm = TopDialog();
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(confirm, offer);
    // The confirmation's path is built from the name of the topmost dialog, so the test does not
    // rely on what that object is called.
    Tap("RootDialog/" + confirm->Name() + "/BtnOK");
    Frames(2);
    EXPECT_NE(UserDataManager::instance().GetUserRegionByUid(uid::kRegion2), nullptr);
    // 250 gems less the quick price of 200.
    EXPECT_EQ(Wallet().Gem, 50u);
    EXPECT_EQ(Offer(), nullptr);
}

TEST_F(RegionOffer, AFailedPurchaseKeepsTheOffer) {
    Wallet().Gem = 250;
    SwipeToTheNextRegion();
    engine::GameObject* offer = Offer();
    ASSERT_NE(offer, nullptr);
    Tap("RootDialog/Dialog_BuyRegion/BtnQuick");
    engine::GameObject* confirm = TopDialog();
    ASSERT_NE(confirm, nullptr);
    // The quick button was enabled at 250 gems, so the refusal has to come from a second check
    // when OK is pressed.
    Wallet().Gem = 10;  // spent elsewhere while the question was open
    Tap("RootDialog/" + confirm->Name() + "/BtnOK");
    Frames(2);
    EXPECT_EQ(UserDataManager::instance().GetUserRegionByUid(uid::kRegion2), nullptr);
    EXPECT_EQ(Wallet().Gem, 10u);
    // The same object as before and active again: the hidden offer comes back and is not replaced
    // by a new one.
    ASSERT_EQ(Offer(), offer) << "the offer stays";
    EXPECT_TRUE(offer->ActiveSelf());
}

}  // namespace
}  // namespace pallamore::testing

// ---- Build dialog
// --------------------------------------------------------------------------------

namespace pallamore::testing {
namespace {

class BuildDialog : public PanelTest {
  public:
    // The player's only restaurant is Korean at level 1, so the two level-1 conditions are met
    // from the start and the other two are not.
    void Tune(MsgGameData& doc) override {
        // The American restaurant wants the Korean one at levels 1, 1 and 3 (a line each) and at
        // level 5 (no line left to show it).
        for (MsgStore& store : doc.stores) {
            if (store.uid != uid::kStoreAmerican1) {
                continue;
            }
            for (std::uint32_t lev : {1u, 1u, 3u, 5u}) {
                MsgUidAndLevel needs;
                needs.uid = uid::kStoreKorean1;
                needs.lev = lev;
                store.build_condition.push_back(needs);
            }
        }
    }
    static std::string Row(int index, const std::string& child) {
        return "RootDialog/Dialog_Build/Panel/List/item index:" + std::to_string(index) + "/" +
               child;
    }
    // The dialog needs a build handler. One it already has is kept; otherwise the HUD's is
    // connected here. The callback captures the fixture, which owns the world the dialog lives in
    // and so outlives it.
    void Open() {
        ui->ShowBuildDialog();
        engine::GameObject* dialog = Find("RootDialog/Dialog_Build");
        ASSERT_NE(dialog, nullptr);
        if (auto* build = dialog->GetComponent<StoreBuildDialog>();
            build != nullptr && !build->OnStoreBuild) {
            build->OnStoreBuild = [this](const MsgStore& store) { ui->OnStoreBuild(store); };
        }
        Frames();
    }
};

TEST_F(BuildDialog, BuildingAFloorThroughTheDialog) {
    Wallet().Gold = 5000;
    Open();
    // Floor 2 weighs 1.5: the level-1 cost of 1,000 becomes 1,500.
    EXPECT_EQ(Text(Row(0, "Btn/Cost")), "1,500");
    EXPECT_TRUE(Enabled(Row(0, "Btn")));
    EXPECT_FALSE(Shown(Row(0, "Dim")));
    EXPECT_FALSE(Shown(Row(0, "RootCondition")));

    // Cancelling the question returns to the list.
    Tap(Row(0, "Btn"));
    // Asking the question only deactivates the list; the object stays, which is how cancelling can
    // bring it back.
    EXPECT_FALSE(Find("RootDialog/Dialog_Build")->ActiveSelf());
    Tap("RootDialog/Dialog/BtnCancel");
    Frames();
    EXPECT_TRUE(Find("RootDialog/Dialog_Build")->ActiveSelf());
    EXPECT_EQ(User().stores.size(), 1u);

    Tap(Row(0, "Btn"));
    Tap("RootDialog/Dialog/BtnOK");
    Frames(2);
    ASSERT_EQ(User().stores.size(), 2u);
    EXPECT_EQ(User().stores[1].floor, 2u);
    // 5,000 gold less 1,500. The cancelled attempt before it cost nothing.
    EXPECT_EQ(Wallet().Gold, 3500u);
    EXPECT_EQ(Find("RootDialog/Dialog_Build"), nullptr) << "closed after the build";
    EXPECT_TRUE(SaveWritten());
}

TEST_F(BuildDialog, AConditionNotMetLocksTheRow) {
    // More than enough gold, so only the conditions can lock the row.
    Wallet().Gold = 1'000'000;
    Open();
    // The American row: two lines met, the third (level 3) in red locks the row.
    EXPECT_TRUE(Shown(Row(1, "Dim")));
    EXPECT_TRUE(Shown(Row(1, "RootCondition")));
    EXPECT_EQ(Text(Row(1, "RootCondition/Cond0")).rfind("Lv1 ", 0), 0u);
    EXPECT_EQ(Find(Row(1, "RootCondition/Cond1"))->GetComponent<engine::Label>()->GetColor(),
              (engine::Color{255, 255, 255, 255}));
    EXPECT_EQ(Text(Row(1, "RootCondition/Cond2")).rfind("Lv3 ", 0), 0u);
    EXPECT_EQ(Find(Row(1, "RootCondition/Cond2"))->GetComponent<engine::Label>()->GetColor(),
              (engine::Color{255, 0, 0, 255}));
    EXPECT_FALSE(Enabled(Row(1, "Btn")));
    Tap(Row(1, "Btn"));
    // The one dialog counted is the build list itself.
    EXPECT_EQ(DialogCount(), 1u) << "no question for a locked row";
    EXPECT_EQ(User().stores.size(), 1u);

    // The Korean restaurant at level 3 opens it: every line is met, and the level-5 condition
    // that has no line cannot keep the row locked with nothing on it saying why.
    User().stores[0].lev = 3;
    // The list is closed and opened again so that its rows are drawn from the restaurant's new
    // level.
    Tap("RootDialog/Dialog_Build/BtnClose");
    Frames();
    EXPECT_EQ(Find("RootDialog/Dialog_Build"), nullptr);
    Open();
    EXPECT_FALSE(Shown(Row(1, "Dim")));
    EXPECT_TRUE(Enabled(Row(1, "Btn")));
}

}  // namespace
}  // namespace pallamore::testing

namespace pallamore::testing {
namespace {

// The world's online services as a build reaches them: the chat's system message.
class RecordingOnline final : public WorldOnlinePort {
  public:
    // Keeps the text instead of sending it, so a test can count the notices and read them.
    void SendSystemMessage(const std::string& msg) override { messages.push_back(msg); }
    std::vector<std::string> messages;
};

// Reuses BuildDialog's game data and helpers and adds only the recording port.
class BuildNotices : public BuildDialog {
  public:
    void SetUp() override {
        BuildDialog::SetUp();
        // Installed after the base SetUp has finished. The fixture and the services share one
        // object, so what the game sends can be read through `online`.
        engine::Services().Install<WorldOnlinePort>(online);
    }
    void TearDown() override {
        // The port is removed before the base fixture is taken down, the reverse of the order in
        // SetUp.
        engine::Services().Reset<WorldOnlinePort>();
        BuildDialog::TearDown();
    }
    std::shared_ptr<RecordingOnline> online = std::make_shared<RecordingOnline>();
};

TEST_F(BuildNotices, ABuildTellsTheChatAndAPaymentThatFailsBuildsNothing) {
    Wallet().Gold = 5000;
    Open();
    Tap(Row(0, "Btn"));
    Tap("RootDialog/Dialog/BtnOK");
    Frames(2);
    ASSERT_EQ(User().stores.size(), 2u);
    ASSERT_EQ(online->messages.size(), 1u);
    EXPECT_EQ(online->messages[0], "str.system.msg.build.region") << "the fixture has no text";
    // The share offer follows a build and has to be turned down before the list is opened and
    // tapped again.
    DismissShareOffer();

    // The gold is spent elsewhere while the question is open: no restaurant, no notice.
    Open();
    Tap(Row(0, "Btn"));
    // Lowered after the question is open, so it is the payment on OK that fails, not the row's own
    // price check.
    Wallet().Gold = 10;
    Tap("RootDialog/Dialog/BtnOK");
    Frames(2);
    EXPECT_EQ(User().stores.size(), 2u);
    EXPECT_EQ(Wallet().Gold, 10u);
    // Still the one message from the first build. The list closes all the same, so a failed
    // payment does not lead back to it.
    EXPECT_EQ(online->messages.size(), 1u);
    EXPECT_EQ(Find("RootDialog/Dialog_Build"), nullptr);
}

}  // namespace
}  // namespace pallamore::testing
