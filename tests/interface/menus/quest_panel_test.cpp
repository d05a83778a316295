// The quest panel: quests with each kind of reward, titles put on and off, the research list by
// cuisine and the research dialog it opens, in the running game scene.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "engine/scene/game_object.hpp"
#include "interface/menus/menu_panel_quest.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

// List paths are built from kPanel, so it must stay defined above them: globals in one file are
// initialised in the order they are written.
const std::string kPanel = "UI Root/MenuPanel_Quest";
const std::string kQuests = kPanel + "/RootQuest/QuestPanel/List";
const std::string kResearch = kPanel + "/RootResearch/ResearchPanel/List";

class QuestScreen : public GameScreen {
  protected:
    // The second Korean research gives 15 % on the sale price (0.15 x 100 is 15.0000006 in
    // single precision).
    void EditGameData(MsgGameData& data) override {
        // Counts the Korean researches passed so far. The && skips the increment for other
        // cuisines, so the first Korean entry compares 0 and the second compares 1 and is edited.
        // With fewer than two, nothing changes.
        int korean = 0;
        for (MsgResearch& research : data.researches) {
            if (research.type == FoodType::Korean && korean++ == 1) {
                research.bonusType = MsgResearch::BonusType::Price;
                // Rounding the product up instead of to nearest would read 16 %, which the "+15%"
                // check in the research test would catch.
                research.bonusValue = 0.15f;
            }
        }
    }
    // ASSERT macros need a void function and leave only that function, so after a failure here the
    // calling test still runs on.
    void OpenPanel() {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest");
        Frames(3);
        ASSERT_TRUE(Shown(kPanel));
    }
    // Looks the panel up afresh on each call and dereferences the result, so the panel object has
    // to be in the scene.
    MenuPanel_Quest& Panel() { return *World().FindPath(kPanel)->GetComponent<MenuPanel_Quest>(); }
    // The first quest of the game data with that reward and its row.
    const MsgQuest& QuestWith(MsgQuest::RewardType reward, int skip = 0) {
        for (const MsgQuest& quest : GameDataManager::instance().quests()) {
            // skip drops only on quests with the wanted reward: 0 returns the first match, 1 the
            // second. The result refers into the game data itself, which RowOf depends on.
            if (quest.reward_type == reward && skip-- == 0) {
                return quest;
            }
        }
        // A non-fatal failure, since a fatal one cannot be used in a function that returns a
        // value. The first quest is then returned just to have a valid reference.
        ADD_FAILURE() << "no quest with that reward";
        return GameDataManager::instance().quests().front();
    }
    // Gets the index by pointer subtraction, so the quest must be an element of the game data's
    // own vector. A copy would give a meaningless row.
    static int RowOf(const MsgQuest& quest) {
        const auto& quests = GameDataManager::instance().quests();
        return static_cast<int>(&quest - quests.data());
    }
    std::string Row(const std::string& list, int index) {
        return list + "/item index:" + std::to_string(index);
    }
    // Completes the quest and dismisses its notice.
    void Complete(const MsgQuest& quest) {
        // Completes the quest through the manager, without meeting its goal in play. The frames
        // that follow let the notice appear before its button is tapped.
        QuestManager::instance->CompleteQuest(&quest);
        Frames(2);
        ASSERT_GE(DialogCount(), 1u);
        Tap(LastDialogPath() + "/BtnOK");
        Frames(2);
        // The share offer that follows a quest, turned down.
        if (DialogCount() > 0 && LastDialogPath().find("Dialog_Share") != std::string::npos) {
            Tap(LastDialogPath() + "/BtnCancel");
            Frames(2);
        }
    }
};

TEST_F(QuestScreen, EachRewardKindIsGrantedSavedAndShown) {
    const MsgQuest& gems = QuestWith(MsgQuest::RewardType::Diamond);
    const MsgQuest& chef = QuestWith(MsgQuest::RewardType::Chef);
    const MsgQuest& title = QuestWith(MsgQuest::RewardType::Nickname);
    // Read before any quest completes, because the later checks compare against this balance plus
    // the gem reward.
    const std::uint64_t before = Wallet().Gem;
    Complete(gems);
    EXPECT_EQ(Wallet().Gem, before + gems.reward_amount);
    Complete(chef);
    // Also guards the chefs[0] access below, and relies on the player starting with no chefs.
    ASSERT_EQ(User().chefs.size(), 1u);
    EXPECT_EQ(User().chefs[0].uid, chef.reward_uid);
    Complete(title);
    EXPECT_TRUE(Users().HasNickName(title.reward_uid));
    // Repeats the checks on the saved user. The gem total also shows that the chef and title
    // quests left the balance alone.
    const MsgUser saved = Saved();
    EXPECT_EQ(saved.completed_quest.size(), 3u);
    EXPECT_EQ(saved.chefs.size(), 1u);
    EXPECT_EQ(saved.gem, before + gems.reward_amount);

    OpenPanel();
    Panel().OnBtnQuest();
    Frames(2);
    // Rows of the quests above: the gem quest is the first of the game data.
    ASSERT_EQ(RowOf(gems), 0);
    EXPECT_EQ(PlainText(Row(kQuests, 0) + "/Btn/Txt"), "Done");
    EXPECT_EQ(Probe(Row(kQuests, 0) + "/Btn").buttonEnabled, false);
    // An open quest reads as a state: a flat tag that takes no tap, not an arrow to follow.
    EXPECT_EQ(PlainText(Row(kQuests, 1) + "/Btn/Txt"), "In progress");
    EXPECT_EQ(Probe(Row(kQuests, 1) + "/Btn").buttonEnabled, false);
    EXPECT_EQ(Probe(Row(kQuests, 1) + "/Btn").spriteName, "ui_rect_rnd10");
    Shot("quest_panel");
}

TEST_F(QuestScreen, ATitleIsPutOnAndTakenOff) {
    const MsgQuest& quest = QuestWith(MsgQuest::RewardType::Nickname, 0);
    Complete(quest);
    OpenPanel();
    const std::string row = Row(kQuests, RowOf(quest));
    EXPECT_EQ(PlainText(row + "/Btn/Txt"), "Use");
    EXPECT_EQ(Probe(row + "/Btn").color->b, 220);
    Tap(row + "/Btn");
    Frames();
    EXPECT_EQ(User().selected_nickname, quest.reward_uid);
    EXPECT_EQ(PlainText(row + "/Btn/Txt"), "In Use");
    EXPECT_EQ(Saved().selected_nickname, quest.reward_uid);
    // The same button toggles: a second tap on the title in use clears the selection to 0.
    Tap(row + "/Btn");
    Frames();
    EXPECT_EQ(User().selected_nickname, 0u);
    EXPECT_EQ(PlainText(row + "/Btn/Txt"), "Use");
    // A quest with a gem reward ignores taps.
    const std::string gems = Row(kQuests, RowOf(QuestWith(MsgQuest::RewardType::Diamond)));
    Tap(gems + "/Btn");
    EXPECT_EQ(User().selected_nickname, 0u);
}

TEST_F(QuestScreen, ARecycledRowTakesTheCaptionAndColourOfItsQuest) {
    const MsgQuest& owned = QuestWith(MsgQuest::RewardType::Nickname, 0);
    // Needs a second title quest in the game data; QuestWith reports a failure otherwise.
    const MsgQuest& notOwned = QuestWith(MsgQuest::RewardType::Nickname, 1);
    Complete(owned);
    // Completed, but its title is not the player's (a record that lost it).
    User().completed_quest.push_back(notOwned.uid);
    OpenPanel();
    MenuCell_Quest* cell = World().FindPath(Row(kQuests, 0))->GetComponent<MenuCell_Quest>();
    // The owned title goes first so that its "Use" caption and tappable button are there to be
    // replaced. In the reverse order, leftovers from the earlier quest would go unnoticed.
    cell->SetData(owned, nullptr);
    ASSERT_EQ(PlainText(Row(kQuests, 0) + "/Btn/Txt"), "Use");
    cell->SetData(notOwned, nullptr);
    EXPECT_EQ(PlainText(Row(kQuests, 0) + "/Btn/Txt"), "Done");
    EXPECT_EQ(Probe(Row(kQuests, 0) + "/Btn").color->g, 202);
    EXPECT_EQ(Probe(Row(kQuests, 0) + "/Btn").buttonEnabled, false);
}

TEST_F(QuestScreen, ResearchListByCuisineOpensTheDialogAndComesBack) {
    const auto korean = GameDataManager::instance().GetResearchListByType(FoodType::Korean);
    ASSERT_GE(korean.size(), 2u);
    MsgUserResearch done;
    done.uid = korean[0]->uid;
    // Recorded before the panel opens, so row 0 is drawn as finished while row 1 stays open to
    // research.
    User().researches.push_back(done);
    OpenPanel();
    Tap(kPanel + "/BtnResearch");
    Frames(2);
    EXPECT_EQ(Panel().ResearchType(), FoodType::Korean);
    EXPECT_EQ(PlainText(Row(kResearch, 0) + "/Btn/Txt"), "Done");
    EXPECT_FALSE(Enabled(Row(kResearch, 0) + "/Btn"));
    EXPECT_EQ(PlainText(Row(kResearch, 1) + "/Btn/Txt"), "Research");
    EXPECT_EQ(PlainText(Row(kResearch, 1) + "/Desc"), "Sale price +15%");
    Shot("quest_panel_research");

    const std::size_t tabs = GameDataManager::instance().GetFoodTypeList().size();
    EXPECT_EQ(World().FindPath(kPanel + "/RootResearch/TypeScrollView/UIGrid")->ChildCount(), tabs);
    // The tap reports whether something else caught it, and hitPath names that object in the
    // failure message.
    auto tab = Tap(kPanel + "/RootResearch/TypeScrollView/UIGrid/ListItem_FoodType1/Icon");
    EXPECT_FALSE(tab.blocked) << tab.hitPath;
    Frames(2);
    EXPECT_EQ(Panel().ResearchType(), FoodType::American);
    // Paging stops at its ends.
    for (int i = 0; i < 6; ++i) {
        // Six presses must be enough to reach the end, and any surplus must not push the strip
        // past -417. The one-second step lets each scroll settle first.
        Tap(kPanel + "/RootResearch/BtnRight");
        StepFor(1.0);
    }
    EXPECT_NEAR(Probe(kPanel + "/RootResearch/TypeScrollView").localPosition.x, -417.0f, 1.0f);
    for (int i = 0; i < 6; ++i) {
        Tap(kPanel + "/RootResearch/BtnLeft");
        StepFor(1.0);
    }
    EXPECT_NEAR(Probe(kPanel + "/RootResearch/TypeScrollView").localPosition.x, 40.0f, 1.0f);

    // The tab tap above left the American list showing, so the Korean one is reloaded to make row
    // 1 the unfinished research again.
    Panel().ReloadResearch(FoodType::Korean);
    Frames();
    Tap(Row(kResearch, 1) + "/Btn");
    Frames(3);
    EXPECT_FALSE(Shown(kPanel));
    const std::string dialog = DialogPath("Dialog_Research");
    ASSERT_NE(dialog, "<none>");
    Tap(dialog + "/BtnBack");
    Frames(2);
    // Going back must both restore the panel that the dialog hid and remove the dialog.
    EXPECT_TRUE(Shown(kPanel));
    EXPECT_EQ(DialogNamed("Dialog_Research"), nullptr);
}

}  // namespace
}  // namespace pallamore::testing
