// The chef panel: the search, the applicants, hiring, the list with its slots, grade-up, firing
// and placing, in the running game scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/menus/chef_hire_views.hpp"
#include "interface/menus/menu_panel_chef.hpp"
#include "platform/properties/web_log_sink.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

// Drives the chef panel as a player would, tapping widgets by their scene path, letting frames or
// seconds pass, then comparing what is visible with the user record in memory and the copy read
// back by Saved(). The fixture shortens the search to five seconds and records the local
// notifications that HireManager schedules and cancels. Tests put chefs, gems and capacity
// straight into the records, mostly before the panel opens, because its views take button states
// from them when shown. Several checks depend on when a change reaches the save, so the record in
// memory and the saved one are checked separately.
const std::string kPanel = "UI Root/MenuPanel_Chef";
const std::string kHire = kPanel + "/RootHire";
const std::string kFinish = kHire + "/RootSearchFinish";
const std::string kInfo = kHire + "/RootSelectedChefInfo";
const std::string kList = kPanel + "/RootList/Panel/List";

// The index is the row's position in the list as currently shown, not the chef's index in
// User().chefs; on a region tab the two can differ.
std::string Row(int index) {
    return kList + "/item index:" + std::to_string(index);
}

// Checks the row arithmetic alone, without a scene. On the "all" tab the cases fit the larger of
// slots and chefs, plus one while slots can still be bought: 5 slots and 9 chefs give 9 + 1 = 10.
// On a region tab they fit the larger of five and chefs + 1, whatever the slots: 7 chefs give 8, 2
// chefs give 5.
TEST(ChefRows, TheSlotsForEveryChefAtLeastFiveForARegion) {
    struct Case {
        std::uint32_t cap, max;
        bool all;
        // The number of chefs the chosen tab lists; with `all` set it counts every chef, not those
        // of one region.
        std::size_t region;
        int rows;
    };
    const Case cases[] = {
        {5, 20, true, 0, 6},      // five free slots and the row that buys one more
        {20, 20, true, 0, 20},    // every slot bought: no buy-slot row
        {5, 20, true, 9, 10},     // more chefs than slots (won ones): a row for each
        {20, 20, true, 21, 21},   // ... also at the most slots
        {7, 20, false, 2, 5},     // two placed chefs and three free rows
        {7, 20, false, 7, 8},     // a region with every chef: n + 1
        {20, 20, false, 20, 21},  // ... also at the most slots
        {3, 20, false, 1, 5},     // five rows, the two past the slots buy one
        {3, 20, false, 4, 5},     // four placed on three slots: four chef rows, one buys
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuPanel_Chef::RowCount(c.cap, c.max, c.all, c.region), c.rows)
            << c.cap << "/" << c.max << " " << c.all << " " << c.region;
    }
}

// Fixture for the tests that need the running scene. Its helpers build on each other: FinishSearch
// leaves three applicants waiting, OpenPanel shows the panel, and Hired makes a chef that the test
// itself must add to User().chefs.
class ChefScreen : public GameScreen {
  protected:
    // Five seconds is long enough to look at the running search and short enough for Wait(6.0) to
    // pass its end.
    void EditGameData(MsgGameData& data) override {
        EditNamed(data, data.settings, "interval_search",
                  [](MsgSetting& setting) { setting.v_float = 5.0f; });
    }
    void SetUp() override {
        // The base set-up has to come first, since HireManager::instance is checked and used right
        // after it.
        GameScreen::SetUp();
        HireManager* hire = HireManager::instance;
        ASSERT_NE(hire, nullptr);
        // Both callbacks append to one vector, so the order of scheduling ("+key") and cancelling
        // ("-key") is kept. Title, text, delay and the other arguments are dropped. The lambdas
        // capture this and so may be called only while the fixture lives.
        hire->SetLocalPush(
            {[this](const std::string& key, const std::string&, const std::string&, std::int32_t,
                    const std::string&) { pushes.push_back("+" + key); },
             [this](const std::string& key) { pushes.push_back("-" + key); }});
    }
    // A failed ASSERT here leaves only this helper, not the calling test, which would go on with
    // the panel closed.
    void OpenPanel() {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
        Frames(3);
        ASSERT_TRUE(Shown(kPanel));
    }
    // Looks the panel up on every call and dereferences without a check, so the path must exist in
    // the scene.
    MenuPanel_Chef& Panel() { return *World().FindPath(kPanel)->GetComponent<MenuPanel_Chef>(); }
    // Leaves the search finished with exactly three applicants, which lets tests index
    // applied_chefs from 0 to 2. The wait is one second longer than the interval set in
    // EditGameData.
    void FinishSearch() {
        HireManager::instance->StartSearching();
        Wait(6.0);
        ASSERT_EQ(User().applied_chefs.size(), 3u);
    }
    // Returns a chef by value and adds it to nothing. The stats are rolled before star and level
    // are overwritten, so they do not follow the requested star. The chef counts as not placed
    // until a floor is set.
    MsgUserChef Hired(std::uint32_t star = 1, std::uint32_t lev = 1) {
        const MsgChef* templ = GameDataManager::instance().GetChefList(false).front();
        MsgUserChef chef = Users().GenerateRandomChefStat(*templ, nullptr);
        chef.star = star;
        chef.lev = lev;
        return chef;
    }
    // A hired chef working on floor 1 of the first region.
    MsgUserChef OnTheFirstFloor() {
        MsgUserChef chef = Hired();
        // Sets only the chef's own side of the placement. A test that needs the restaurant to know
        // its chef must also call SetChef on the store.
        chef.floor = 1;
        chef.region = User().stores[0].region;
        return chef;
    }
    // Confirms the generic notice on top.
    void ConfirmNotice() {
        // The path is looked up at the time of the call, so the notice must already be up; the
        // frames afterwards let its action and closing take effect.
        Tap(LastDialogPath() + "/BtnOK");
        Frames(2);
    }
    // Notification calls in the order they came, "+" for scheduled and "-" for cancelled.
    std::vector<std::string> pushes;
};

TEST_F(ChefScreen, ASearchRunsToItsEndWithNotificationAndBadge) {
    // The player must not have refused notifications, or the "+" entry expected below could not be
    // relied on.
    User().refused_localpush = false;
    HireManager::instance->StartSearching();
    EXPECT_EQ(pushes, std::vector<std::string>{"+localpush_search_finished"});
    OpenPanel();
    EXPECT_TRUE(Shown(kHire + "/RootSearching"));
    EXPECT_FALSE(Shown(kFinish));
    EXPECT_EQ(PlainText(kHire + "/RootSearching/RemainTime"), "0:05");
    Shot("chef_panel_searching");
    // The panel is closed before the search ends, so the applicants, the menu badge and the save
    // must come about without the panel's help.
    Tap(kPanel + "/BtnClose");
    Frames(2);
    ASSERT_FALSE(Shown(kPanel));

    Wait(6.0);
    EXPECT_EQ(User().applied_chefs.size(), 3u);
    // The end of the search cancels its own notification, which is the last call recorded.
    EXPECT_EQ(pushes.back(), "-localpush_search_finished");
    EXPECT_TRUE(Shown("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef/Badge"));
    EXPECT_EQ(Saved().applied_chefs.size(), 3u);

    OpenPanel();
    EXPECT_TRUE(Shown(kFinish));
    EXPECT_TRUE(Shown(kPanel + "/BtnHireMenu/Badge"));
    EXPECT_FALSE(Shown(kFinish + "/RootFull"));
    EXPECT_NE(PlainText(kFinish + "/RootChef/RootChef1/Name"), "");
    Shot("chef_panel_applicants");
}

// Merely looking at the hire tab must not begin a search: the state stays NONE, neither view shows
// and no appear time is written.
TEST_F(ChefScreen, TheHireTabOfARecordThatNeverSearchedStartsNoSearch) {
    ASSERT_EQ(HireManager::instance->GetHireState(), HireManager::HIRE_STATE::NONE);
    OpenPanel();
    EXPECT_EQ(HireManager::instance->GetHireState(), HireManager::HIRE_STATE::NONE);
    EXPECT_FALSE(Shown(kHire + "/RootSearching"));
    EXPECT_FALSE(Shown(kFinish));
    EXPECT_TRUE(User().chef_appear_time.IsNullOrEmpty());
    Shot("chef_panel_hire_tab_without_search");
}

TEST_F(ChefScreen, QuickSearchNeedsTheGems) {
    const int cost = SettingInt("cost_quick_search");
    // One gem short of the price, the boundary at which the button has to be off; the tap on it
    // must also change nothing.
    Wallet().Gem = static_cast<std::uint64_t>(cost - 1);
    HireManager::instance->StartSearching();
    OpenPanel();
    EXPECT_FALSE(Enabled(kHire + "/RootSearching/BtnQuick"));
    Tap(kHire + "/RootSearching/BtnQuick");
    Frames(2);
    EXPECT_TRUE(User().applied_chefs.empty());
    EXPECT_EQ(Wallet().Gem, static_cast<std::uint64_t>(cost - 1));
    // The gems spent after the view was shown: the tap still takes nothing.
    Wallet().Gem = static_cast<std::uint64_t>(cost);
    // Closing and reopening makes the view work out the button's state again from the wallet the
    // test has just changed.
    Tap(kPanel + "/BtnClose");
    Frames(1);
    OpenPanel();
    ASSERT_TRUE(Enabled(kHire + "/RootSearching/BtnQuick"));
    Wallet().Gem = 0;
    Tap(kHire + "/RootSearching/BtnQuick");
    Frames(2);
    EXPECT_TRUE(User().applied_chefs.empty());
    EXPECT_EQ(Wallet().Gem, 0u);

    // The price plus five, so exactly five gems must be left in memory and in the save.
    Wallet().Gem = static_cast<std::uint64_t>(cost) + 5;
    Tap(kPanel + "/BtnClose");
    Frames(1);
    OpenPanel();
    Tap(kHire + "/RootSearching/BtnQuick");
    Frames(2);
    EXPECT_EQ(User().applied_chefs.size(), 3u);
    EXPECT_EQ(Wallet().Gem, 5u);
    EXPECT_TRUE(Shown(kFinish));
    EXPECT_EQ(Saved().gem, 5u);
}

TEST_F(ChefScreen, ANegotiatedHireFillsASlotAndIsSavedWhenItsDialogCloses) {
    FinishSearch();
    OpenPanel();
    Tap(kFinish + "/RootChef/RootChef2/ChefImage");
    Frames(2);
    EXPECT_TRUE(Shown(kInfo + "/RootInfo"));
    EXPECT_TRUE(Shown(kFinish + "/Light"));
    Shot("chef_panel_selected");
    // A copy, because the applicant list is emptied when the cycle ends and the uid is still
    // compared after that.
    const MsgUserChef applicant = User().applied_chefs[1];
    Tap(kInfo + "/BtnNego");
    Frames(2);
    const std::string nego = DialogPath("Dialog_Nego");
    ASSERT_NE(nego, "<none>");
    // The right end of the slider offers the applicant's highest price, which is why the gold
    // below drops by cost_max.
    ASSERT_TRUE(engine::UiTesting::SetSlider(World(), nego + "/Slider", 1.0f));
    Frames();
    const std::uint64_t gold = Wallet().Gold;
    Tap(nego + "/BtnOK");
    // Steps through the negotiation until its result dialog is up; the hire is already in memory
    // by then.
    StepFor(15.0);
    const std::string result = DialogPath("Dialog_Nego_Success");
    ASSERT_NE(result, "<none>");
    ASSERT_EQ(User().chefs.size(), 1u);
    EXPECT_EQ(User().chefs[0].uid, applicant.uid);
    EXPECT_EQ(User().chefs[0].floor, 0u);
    EXPECT_EQ(Wallet().Gold, gold - applicant.cost_max);
    // The hire is not saved while the result dialog is open. Closing it writes the chef, the
    // emptied applicant list and the new search time together.
    EXPECT_TRUE(Saved().chefs.empty());
    Shot("dialog_nego_success");

    // Cancel keeps the panel open and moves to the list tab; OK on the same dialog leads to
    // placing the chef instead.
    Tap(result + "/BtnCancel");
    Frames(3);
    const MsgUser saved = Saved();
    ASSERT_EQ(saved.chefs.size(), 1u);
    EXPECT_EQ(saved.chefs[0].uid, applicant.uid);
    EXPECT_TRUE(saved.applied_chefs.empty());
    EXPECT_NE(saved.chef_appear_time.View(), "");
    // The list tab shows the new chef; the hire tab searches again.
    EXPECT_TRUE(Shown(kPanel + "/RootList"));
    EXPECT_TRUE(Shown(Row(0) + "/RootInfo"));
    EXPECT_EQ(HireManager::instance->GetHireState(), HireManager::HIRE_STATE::SEARCHING);
    Shot("chef_panel_list");
}

TEST_F(ChefScreen, AFailedNegotiationEndsTheCycle) {
    FinishSearch();
    OpenPanel();
    Tap(kFinish + "/RootChef/RootChef1/ChefImage");
    Tap(kInfo + "/BtnNego");
    Frames(2);
    const std::string nego = DialogPath("Dialog_Nego");
    ASSERT_TRUE(engine::UiTesting::SetSlider(World(), nego + "/Slider", 0.0f));
    // Queued before the tap so that the negotiation takes this draw: 0.99 against the lowest offer
    // makes it fail every run instead of by chance.
    QueueDraws({0.99f});
    Tap(nego + "/BtnOK");
    StepFor(20.0);
    const std::string result = DialogPath("Dialog_Nego_Fail");
    ASSERT_NE(result, "<none>");
    EXPECT_EQ(PlainText(result + "/Next"),
              "The other applicants have left too. A new search starts now.")
        << "the dialog says what its closing does";
    Shot("dialog_nego_fail");
    Tap(result + "/BtnOK");
    Frames(3);
    EXPECT_TRUE(User().chefs.empty());
    // One refusal ends the cycle for all three applicants, not just the one negotiated with, and
    // the searching view returns at once.
    EXPECT_TRUE(User().applied_chefs.empty());
    EXPECT_TRUE(Shown(kHire + "/RootSearching"));
}

TEST_F(ChefScreen, HiringIsRefusedWhileEverySlotIsTaken) {
    // One slot and one chef fill the capacity. The search still runs to its end; only hiring is
    // blocked.
    Wallet().ChefCap = 1;
    User().chefs.push_back(Hired());
    FinishSearch();
    OpenPanel();
    EXPECT_TRUE(Shown(kFinish + "/RootFull"));
    Tap(kFinish + "/RootChef/RootChef1/ChefImage");
    Frames(2);
    EXPECT_FALSE(Enabled(kInfo + "/BtnNego"));
    EXPECT_FALSE(Enabled(kInfo + "/BtnBuy"));
    Shot("chef_panel_full");
    // Both buttons are tapped although they are off, to show that no dialog opens and no chef is
    // added.
    Tap(kInfo + "/BtnNego");
    Tap(kInfo + "/BtnBuy");
    Frames(2);
    EXPECT_EQ(DialogCount(), 0u);
    EXPECT_EQ(User().chefs.size(), 1u);
}

TEST_F(ChefScreen, AGemHireGoesToPlacementAndPlacingSwapsChefs) {
    const MsgUserChef working = OnTheFirstFloor();
    User().chefs.push_back(working);
    // The store is given the address of the element inside User().chefs, not of the local copy, so
    // the chef has to be pushed first.
    GameScene::Find()->AllStores().front()->SetChef(&User().chefs[0]);
    FinishSearch();
    OpenPanel();
    Tap(kFinish + "/RootChef/RootChef3/ChefImage");
    const MsgChef* templ = GameDataManager::instance().GetChef(User().applied_chefs[2].uid);
    // One gem above the price, so exactly one must be left after the hire.
    Wallet().Gem = templ->cost_dia + 1;
    // Going to the list tab and back, then choosing the applicant again, makes the hire button's
    // state follow the new gem count.
    Tap(kPanel + "/BtnListMenu");
    Tap(kPanel + "/BtnHireMenu");
    Tap(kFinish + "/RootChef/RootChef3/ChefImage");
    Frames();
    ASSERT_TRUE(Enabled(kInfo + "/BtnBuy"));
    Tap(kInfo + "/BtnBuy");
    Frames(2);
    EXPECT_EQ(Wallet().Gem, 1u);
    ASSERT_EQ(User().chefs.size(), 2u);
    const std::string result = DialogPath("Dialog_Nego_Success");
    ASSERT_NE(result, "<none>");
    Tap(result + "/BtnOK");
    Frames(3);
    EXPECT_FALSE(Shown(kPanel));
    GameScene* scene = GameScene::Find();
    EXPECT_TRUE(scene->IsLocateMode);
    // The newcomer takes floor 1; the chef working there loses it.
    scene->OnBtnLocate(User().stores[0]);
    Frames(2);
    EXPECT_EQ(User().chefs[1].floor, 1u);
    EXPECT_EQ(User().chefs[0].floor, 0u);
    EXPECT_FALSE(scene->IsLocateMode);
}

// Choosing an applicant darkens the other applicants and lights the chosen one, not the tabs
// above them.
TEST_F(ChefScreen, TheSelectionDarkensOnlyTheApplicants) {
    FinishSearch();
    OpenPanel();
    Tap(kFinish + "/RootChef/RootChef2/ChefImage");
    Frames(2);
    ASSERT_TRUE(Shown(kFinish + "/Dimmer_Top"));
    // Dereferences the object and its sprite unchecked, so each path passed in must exist and
    // carry a Sprite.
    const auto rectOf = [this](const std::string& path) {
        return World().FindPath(path)->GetComponent<engine::Sprite>()->ScreenRect();
    };
    const engine::RectF dimmer = rectOf(kFinish + "/Dimmer_Top");
    for (const std::string tab : {"BtnHireMenu", "BtnListMenu"}) {
        // Screen y grows downwards, so y + height is the tab's lower edge. A tab at y 100 with
        // height 40 needs the dimmer to start at 140 or lower.
        EXPECT_GE(dimmer.y, rectOf(kPanel + "/" + tab).y + rectOf(kPanel + "/" + tab).height)
            << tab;
    }
    for (const std::string slot : {"RootChef1", "RootChef2", "RootChef3"}) {
        const engine::RectF image = rectOf(kFinish + "/RootChef/" + slot + "/ChefImage");
        EXPECT_LE(dimmer.y, image.y) << slot << " stays under the dimmer";
    }
    EXPECT_GE(rectOf(kFinish + "/Light").y, dimmer.y) << "the highlight stays under the dimmer";
}

// Every gem price of the chef screens starts right of its gem icon (the number is written from
// its label's left edge): on the search's finish button, the applicant's hire button and the
// list's buy-slot row.
TEST_F(ChefScreen, GemPricesStartRightOfTheirIcon) {
    // The ASSERTs leave only this lambda, so one bad button does not stop the checks of the
    // others; the trace names the button concerned.
    auto check = [this](const std::string& button, const std::string& icon,
                        const std::string& price) {
        SCOPED_TRACE(button);
        engine::GameObject* iconObject = World().FindPath(button + "/" + icon);
        engine::GameObject* priceObject = World().FindPath(button + "/" + price);
        ASSERT_NE(iconObject, nullptr);
        ASSERT_NE(priceObject, nullptr);
        ASSERT_TRUE(Shown(button + "/" + price));
        const auto* label = priceObject->GetComponent<engine::Label>();
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->Text().empty());
        // Left alignment is what makes the position check below meaningful: only then does the
        // text start at the label's left edge.
        EXPECT_EQ(label->Alignment(), engine::HAlign::Left);
        EXPECT_GE(label->ScreenRect().x,
                  iconObject->GetComponent<engine::Sprite>()->ScreenRect().Right());
    };
    HireManager::instance->StartSearching();
    OpenPanel();
    // Checked before the wait, because the end of the search replaces this view with the
    // applicants.
    check(kHire + "/RootSearching/BtnQuick", "Dia", "Cost");
    Wait(6.0);
    ASSERT_EQ(User().applied_chefs.size(), 3u);
    Tap(kFinish + "/RootChef/RootChef1/ChefImage");
    Frames(2);
    check(kInfo + "/BtnBuy", "Dia", "DiaPrice");
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    // With five slots and no chefs the buy row is the sixth, index 5, so the list is scrolled to
    // its end before the row is looked at.
    Panel().ScrollListToLast();
    Frames(3);
    check(Row(5) + "/BtnBuySlot", "Dia", "Cost");
    Shot("chef_panel_buy_slot");
}

TEST_F(ChefScreen, TheListShowsSlotsAndBuysOneMore) {
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Shown(Row(i) + "/RootEmpty")) << i;
        // A free slot has nobody to fire, so its button must be off.
        EXPECT_FALSE(Enabled(Row(i) + "/BtnFire")) << i;
    }
    Panel().ScrollListToLast();
    Frames(3);
    ASSERT_TRUE(Shown(Row(5) + "/BtnBuySlot"));
    const int price = SettingInt("cost_buy_slot");
    Wallet().Gem = static_cast<std::uint64_t>(price);
    // The wallet was changed while the panel was open, so the rows are refreshed to let the buy
    // button see the gems.
    Panel().Refresh();
    Tap(Row(5) + "/BtnBuySlot");
    Frames(2);
    // The gems go while the notice is up: the purchase takes nothing.
    Wallet().Gem = 0;
    ConfirmNotice();
    EXPECT_EQ(Wallet().ChefCap, 5u);
    // The price plus two: the purchase must raise the capacity from 5 to 6 and leave two gems.
    Wallet().Gem = static_cast<std::uint64_t>(price) + 2;
    Tap(Row(5) + "/BtnBuySlot");
    Frames(2);
    ConfirmNotice();
    EXPECT_EQ(Wallet().ChefCap, 6u);
    EXPECT_EQ(Wallet().Gem, 2u);
    EXPECT_EQ(Saved().chef_capacity, 6u);
    Panel().ScrollListToLast();
    Frames(3);
    // The buy row moves down by one, from index 5 to 6, because the bought slot now takes its old
    // place.
    EXPECT_TRUE(Shown(Row(6) + "/BtnBuySlot"));
    // Region tabs of regions the player does not own are off.
    EXPECT_TRUE(Enabled(kPanel + "/RootList/RootRegionBtn/Tab1/Bg"));
    EXPECT_FALSE(Enabled(kPanel + "/RootList/RootRegionBtn/Tab2/Bg"));
}

TEST_F(ChefScreen, ARegionTabShowsOnlyItsPlacedChefs) {
    const MsgUserChef placed = OnTheFirstFloor();
    User().chefs.push_back(Hired());  // not placed: only on the "all" tab
    // Second in the record, the placed chef is row 1 on the "all" tab but row 0 on its region's
    // tab, which lists only matching chefs without gaps.
    User().chefs.push_back(placed);
    Wallet().ChefCap = 7;
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    EXPECT_TRUE(Shown(Row(0) + "/RootInfo"));
    EXPECT_TRUE(Shown(Row(1) + "/RootInfo"));
    Tap(kPanel + "/RootList/RootRegionBtn/Tab1/Bg");
    Frames(2);
    EXPECT_EQ(Panel().SelectedTab(), 1);
    EXPECT_TRUE(Shown(Row(0) + "/RootInfo"));
    EXPECT_EQ(PlainText(Row(0) + "/RootInfo/Floor"), "1F");
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(Shown(Row(i) + "/RootEmpty")) << i;
    }
    // One placed chef would need two rows, which the minimum raises to five, so the rows end at
    // index 4 despite seven slots.
    EXPECT_EQ(World().FindPath(Row(5)), nullptr) << "five rows: one chef and four free";
    Shot("chef_panel_region");
}

TEST_F(ChefScreen, GradeUpRollsTheNewGradeAndLeavesTheSavingToTheNextSave) {
    const MsgChefGrade* grade = GameDataManager::instance().GetChefGradeByStar(1);
    // The grade-up needs a chef at the top level of its star, so the level comes from the grade
    // data, and the three extra gems are what must remain.
    User().chefs.push_back(Hired(1, grade->max_lv));
    Wallet().Gem = grade->cost_gradeUp->price + 3;
    // Taken before the grade-up, so the later comparison shows whether anything was written in
    // between.
    const MsgUser before = Saved();
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    EXPECT_TRUE(Shown(Row(0) + "/BtnGradeUp"));
    ASSERT_TRUE(Enabled(Row(0) + "/BtnGradeUp"));
    Tap(Row(0) + "/BtnGradeUp");
    Frames(2);
    ConfirmNotice();
    const MsgUserChef& chef = User().chefs[0];
    EXPECT_EQ(chef.star, 2u);
    EXPECT_EQ(chef.lev, 1u);
    const MsgChefGrade* next = GameDataManager::instance().GetChefGradeByStar(2);
    // The new star's initial_stat is a total shared among price, guest and speed. The split is
    // random, so only the sum can be checked.
    EXPECT_EQ(chef.stat_price + chef.stat_guest + chef.stat_speed, next->initial_stat);
    EXPECT_EQ(Wallet().Gem, 3u);
    MsgUser saved = Saved();
    EXPECT_EQ(saved.chefs.size(), before.chefs.size()) << "the grade-up itself saves nothing";
    EXPECT_EQ(saved.gem, before.gem);
    // An explicit save now carries the new star and the gems spent, which shows the change was
    // merely waiting in memory.
    Users().SaveUser();
    saved = Saved();
    ASSERT_EQ(saved.chefs.size(), 1u);
    EXPECT_EQ(saved.chefs[0].star, 2u);
    EXPECT_EQ(saved.gem, 3u);
}

TEST_F(ChefScreen, FiringFreesTheRestaurant) {
    const MsgUserChef working = OnTheFirstFloor();
    User().chefs.push_back(working);
    Store* store = GameScene::Find()->AllStores().front();
    store->SetChef(&User().chefs[0]);
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    EXPECT_EQ(PlainText(Row(0) + "/RootInfo/Floor"), "1F");
    Tap(Row(0) + "/BtnFire");
    Frames(2);
    ConfirmNotice();
    EXPECT_TRUE(User().chefs.empty());
    // Unlike the grade-up, firing is saved at once.
    EXPECT_TRUE(Saved().chefs.empty());
    EXPECT_EQ(store->WorkingChef(), nullptr);
    // The first firing completes a quest, whose notice closes the menus; the row is free.
    EXPECT_TRUE(Probe(Row(0) + "/RootEmpty").activeSelf);
}

// The list tab's badge: a chef below three stars at its grade's top level whose next star the
// wallet covers.
TEST_F(ChefScreen, TheListBadgeShowsAChefReadyForItsNextStar) {
    const MsgChefGrade* one = GameDataManager::instance().GetChefGradeByStar(1);
    const MsgChefGrade* three = GameDataManager::instance().GetChefGradeByStar(3);
    ASSERT_TRUE(one != nullptr && three != nullptr && one->cost_gradeUp);
    // The cases vary only the gems, so they mean something only if this grade is paid in gems.
    ASSERT_EQ(one->cost_gradeUp->type, PriceType::P_Gem);
    const std::uint64_t price = one->cost_gradeUp->price;
    struct Case {
        std::uint32_t star, lev;
        std::uint64_t gems;
        bool badge;
        const char* what;
    };
    // The second and third cases each change one condition of the first. The last has plenty of
    // gems and the top level, so only its three stars can keep the badge off.
    const Case cases[] = {
        {1, one->max_lv, price, true, "at the top level, the gems there"},
        {1, one->max_lv, price - 1, false, "one gem short"},
        {1, one->max_lv - 1, price, false, "below the top level"},
        {3, three->max_lv, 100000, false, "three stars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        User().chefs = {Hired(c.star, c.lev)};
        Wallet().Gem = c.gems;
        // The panel is opened afresh for each case, so the badge is worked out from the chef and
        // gems just set.
        OpenPanel();
        EXPECT_EQ(Shown(kPanel + "/BtnListMenu/Badge"), c.badge);
        Tap(kPanel + "/BtnClose");
        Frames(2);
    }
}

TEST_F(ChefScreen, FiringAnUnplacedChefTouchesNoRestaurant) {
    const MsgUserChef working = OnTheFirstFloor();
    User().chefs.push_back(Hired());  // not placed
    User().chefs.push_back(working);
    Store* store = GameScene::Find()->AllStores().front();
    // The working chef sits behind the unplaced one, so firing row 0 shifts it from index 1 to
    // index 0.
    store->SetChef(&User().chefs[1]);
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    EXPECT_FALSE(Shown(Row(0) + "/RootInfo/Floor")) << "row 0: the unplaced chef";
    Tap(Row(0) + "/BtnFire");
    Frames(2);
    ConfirmNotice();
    ASSERT_EQ(User().chefs.size(), 1u);
    EXPECT_EQ(User().chefs[0].floor, 1u);
    // The store refers to its chef by address, and removing chefs[0] moves the remaining chef to
    // another element. The store must therefore end up pointing at the new place, not at the old
    // chefs[1].
    ASSERT_EQ(store->WorkingChef(), &User().chefs[0]) << "the restaurant keeps its chef";
    EXPECT_EQ(Saved().chefs.size(), 1u);
}

// Bought from a region tab's list, the slot shows every hired chef while the tab stays chosen.
TEST_F(ChefScreen, ASlotBoughtOnARegionTabListsEveryChefUnderThatTab) {
    const MsgUserChef placed = OnTheFirstFloor();
    User().chefs.push_back(placed);
    User().chefs.push_back(Hired());  // not placed
    // Three slots are below the five-row minimum, so rows 3 and 4 lie past the capacity and both
    // offer a slot.
    Wallet().ChefCap = 3;
    OpenPanel();
    Tap(kPanel + "/BtnListMenu");
    Frames(2);
    Tap(kPanel + "/RootList/RootRegionBtn/Tab1/Bg");
    Frames(2);
    // Five rows: the placed chef, two free slots, then the rows past the three slots buy one.
    EXPECT_TRUE(Shown(Row(0) + "/RootInfo"));
    EXPECT_TRUE(Shown(Row(2) + "/RootEmpty"));
    EXPECT_TRUE(Shown(Row(3) + "/BtnBuySlot"));
    EXPECT_TRUE(Shown(Row(4) + "/BtnBuySlot"));
    const std::uint64_t gems = Wallet().Gem;
    Tap(Row(3) + "/BtnBuySlot");
    Frames(2);
    ConfirmNotice();
    EXPECT_EQ(Wallet().ChefCap, 4u);
    EXPECT_EQ(Wallet().Gem, gems - static_cast<std::uint64_t>(SettingInt("cost_buy_slot")));
    EXPECT_EQ(Panel().SelectedTab(), 1) << "the region tab stays chosen";
    EXPECT_EQ(Probe(kPanel + "/RootList/RootRegionBtn/Tab1/Bg").color,
              engine::Color(245, 196, 25, 255));
    // Row 1 was a free slot before the purchase. Now two chefs fill rows 0 and 1, and with four
    // slots rows 2 and 3 are free.
    EXPECT_TRUE(Shown(Row(1) + "/RootInfo")) << "the unplaced chef: every hired chef shows";
    EXPECT_FALSE(Shown(Row(1) + "/RootInfo/Floor"));
    EXPECT_TRUE(Shown(Row(3) + "/RootEmpty")) << "the new slot";
    Shot("chef_panel_slot_bought_on_a_region_tab");
}

TEST_F(ChefScreen, SkippingTheApplicantsStartsTheNextSearch) {
    FinishSearch();
    // Copied because skipping empties the list, while the logged event is compared with these uids
    // afterwards.
    const std::vector<MsgUserChef> applicants = User().applied_chefs;
    OpenPanel();
    Tap(kFinish + "/RootChef/RootChef1/ChefImage");
    Frames(2);
    auto* info = Panel().SelectedChefInfo();
    ASSERT_NE(info->GetSelectedChef(), nullptr);
    // Not while a dialog shows (one that leaves the panel open).
    engine::GameObject* notice =
        Utils::ShowDialog("UI/Dialog_Single", "t", "m", nullptr, nullptr, false, false);
    // Without this the dialog would close the menus, and the tap below would no longer test a skip
    // with the panel open.
    notice->GetComponent<Dialog>()->HideAllMenu = false;
    Frames();
    Tap(kFinish + "/BtnSkip");
    EXPECT_EQ(User().applied_chefs.size(), 3u);
    notice->GetComponent<Dialog>()->CloseDialog();
    Frames(2);

    // Capturing starts after the ignored tap, so the first event must come from the skip that
    // takes effect.
    ScopedWebLogCapture analytics;
    const auto tap = Tap(kFinish + "/BtnSkip");
    EXPECT_FALSE(tap.blocked) << tap.hitPath;
    Frames(2);
    EXPECT_TRUE(User().applied_chefs.empty());
    EXPECT_EQ(HireManager::instance->GetHireState(), HireManager::HIRE_STATE::SEARCHING);
    // The skip quest's notice closes the panel; under it the searching view is the one on.
    EXPECT_TRUE(Probe(kHire + "/RootSearching").activeSelf);
    EXPECT_FALSE(Probe(kFinish).activeSelf);
    // The applicants the selection came from are gone, so it has to be cleared and negotiating
    // turned off with it.
    EXPECT_EQ(info->GetSelectedChef(), nullptr) << "the selection went with its list";
    EXPECT_FALSE(Enabled(kInfo + "/BtnNego"));
    const MsgUser saved = Saved();
    EXPECT_TRUE(saved.applied_chefs.empty());
    EXPECT_FALSE(saved.chef_appear_time.IsNullOrEmpty()) << "the new search is saved";
    const auto events = analytics.Events();
    ASSERT_FALSE(events.empty());
    const WebLogEvent& skip = events.front();
    EXPECT_EQ(skip.eventId, "click_skip_hire");
    const auto& data = GameDataManager::instance();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"chef1", data.GetStrByUid(applicants[0].uid)},
        {"chef2", data.GetStrByUid(applicants[1].uid)},
        {"chef3", data.GetStrByUid(applicants[2].uid)},
        {"chef1_is_facebook", "False"},
        {"chef2_is_facebook", "False"},
        {"chef3_is_facebook", "False"},
        {"chef_count", "0"},
        {"max_floor", "1"},
    };
    // The one extra pair is the play time, whose value varies, so only its key is checked. The
    // size is asserted first because std::equal reads as many pairs from the event as are
    // expected.
    ASSERT_EQ(skip.pairs.size(), expected.size() + 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), skip.pairs.begin()));
    EXPECT_EQ(skip.pairs.back().first, "playtime");
    // The skip counts for the skip quest (its target is one skip).
    const std::uint32_t quest = data.GetUidByString("quest.skiphire.1");
    ASSERT_NE(quest, 0u);
    // The quest's uid must be among the completed ones after this single skip.
    EXPECT_NE(std::find(User().completed_quest.begin(), User().completed_quest.end(), quest),
              User().completed_quest.end());
}

}  // namespace
}  // namespace pallamore::testing
