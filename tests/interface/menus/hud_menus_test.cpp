#include <gtest/gtest.h>

#include "interface/menus/menu_panel_store.hpp"
#include "tests/interface/menus/panel_fixture.hpp"

namespace pallamore::testing {
namespace {

// The HUD's side of the badges: which rule runs when, in which order, and what hides them.
class HudBadges : public PanelTest {
  public:
    // The badge's own switch (the menu row itself is hidden in skill mode).
    bool Lit(std::string_view badge) const {
        const engine::GameObject* object =
            Find("BottomMenu/RootMenuBtn/" + std::string(badge) + "/Badge");
        return object != nullptr && object->ActiveSelf();
    }
};

TEST_F(HudBadges, EveryRuleLightsItsBadgeAndSkillModeSkipsThem) {
    // The store can level up (no sales needed, 2,000 gold), a skill's first level costs 50 gems,
    // the second Korean dish is not open (restaurant level 1 of 3) but the first one's next
    // level costs 200 gold.
    Wallet().Gold = 2000;
    Wallet().Gem = 50;
    ui->CheckAllBadegeToShow();
    EXPECT_TRUE(Lit("BtnMenuStore"));
    EXPECT_TRUE(Lit("BtnMenuSkill"));
    EXPECT_TRUE(Lit("BtnMenuFood"));
    EXPECT_FALSE(Lit("BtnMenuChef"));
    EXPECT_FALSE(Lit("BtnMenuQuest"));

    // A one-star chef at its top level lights the chef badge; waiting applicants light it too.
    MsgUserChef chef;
    chef.uid = uid::kChef1;
    chef.star = 1;
    chef.lev = 5;
    User().chefs.push_back(chef);
    ui->CheckAllBadegeToShow();
    EXPECT_TRUE(Lit("BtnMenuChef"));
    User().chefs.clear();
    User().applied_chefs.push_back(chef);
    ui->CheckAllBadegeToShow();
    EXPECT_TRUE(Lit("BtnMenuChef")) << "the hire rule";
    User().applied_chefs.clear();
    ui->CheckAllBadegeToShow();
    EXPECT_FALSE(Lit("BtnMenuChef"));

    ui->SetShowQuestBadge(true);
    EXPECT_TRUE(Lit("BtnMenuQuest"));

    // In skill mode the quest badge stays hidden and every other check is skipped.
    Tap("BottomMenu/BtnSwap");
    ui->SetShowQuestBadge(true);
    EXPECT_FALSE(Lit("BtnMenuQuest"));
    Wallet().Gold = 0;
    Wallet().Gem = 0;
    ui->CheckAllBadegeToShow();
    EXPECT_TRUE(Lit("BtnMenuStore")) << "a skipped check leaves its badge as it was";
    Tap("BottomMenu/BtnSwap");
    ui->CheckAllBadegeToShow();
    EXPECT_FALSE(Lit("BtnMenuStore"));
    EXPECT_FALSE(Lit("BtnMenuSkill"));
    EXPECT_FALSE(Lit("BtnMenuFood"));
    EXPECT_TRUE(Lit("BtnMenuQuest"));
}

TEST_F(HudBadges, MenusHideTheBadgesAndClosingRechecksThem) {
    Wallet().Gold = 2000;
    ui->CheckAllBadegeToShow();
    ASSERT_TRUE(Lit("BtnMenuStore"));
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    EXPECT_FALSE(Lit("BtnMenuStore")) << "opening a menu hides every badge";
    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    EXPECT_FALSE(Shown("MenuPanel_Store"));
    EXPECT_TRUE(Lit("BtnMenuStore")) << "closing by its button re-checks";

    // The indexed refresh of a closed store panel re-checks the store badge alone.
    Wallet().Gold = 0;
    ui->RefreshStoreList(0);
    EXPECT_FALSE(Lit("BtnMenuStore"));
}

TEST_F(HudBadges, ChefListOpensTheChefPanel) {
    ui->ShowChefList();
    EXPECT_TRUE(Shown("MenuPanel_Chef"));
    EXPECT_EQ(scene->SelectedChef(), nullptr);
}

}  // namespace
}  // namespace pallamore::testing

// ---- Tutorial gates
// ------------------------------------------------------------------------------

namespace pallamore::testing {
namespace {

// The tutorial overlay's side the HUD drives, as a settable step that records the arrow.
class TutorialDouble final : public engine::Component, public TutorialOverlay {
  public:
    static constexpr std::string_view kTypeName = "Test.TutorialDouble";
    static void Describe(engine::TypeBuilder<TutorialDouble>& type) { (void)type; }

    TUTORIAL_STEP CurrentStep() const override { return step; }
    void GoToStep(TUTORIAL_STEP next) override { step = next; }
    void SetArrowPosition(float x, float y, float z) override {
        arrow = engine::Vec3{x, y, z};
        ++arrows;
    }
    void SetTextBoxActive(bool active) override { (void)active; }

    TUTORIAL_STEP step = TUTORIAL_STEP::FIRST_COMMENT;
    engine::Vec3 arrow;
    int arrows = 0;
};

class TutorialGates : public PanelTest {
  public:
    void SetUp() override {
        engine::TypeRegistry::Instance().Register<TutorialDouble>();
        PanelTest::SetUp();
        ui->StartTutorial();
        ASSERT_TRUE(ui->mIsTutorialShowing);
        tutorial = root->GetComponentInChildren<TutorialDouble>();
        ASSERT_NE(tutorial, nullptr);
    }
    TutorialDouble* tutorial = nullptr;
};

TEST_F(TutorialGates, MenuButtonsActOnlyAtTheirSteps) {
    Wallet().Gold = 5000;
    tutorial->step = TUTORIAL_STEP::TAP_STORE_MENU;
    Tap("BottomMenu/RootMenuBtn/BtnMenuFood");
    EXPECT_FALSE(Shown("MenuPanel_Food")) << "not the food menu's step";
    Tap("BottomMenu/RootMenuBtn/BtnMenuSkill");
    EXPECT_FALSE(Shown("MenuPanel_Skill")) << "ignored during the tutorial";

    Tap("BottomMenu/RootMenuBtn/BtnMenuStore");
    ASSERT_TRUE(Shown("MenuPanel_Store"));
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_STORE_UPGRADE);
    Frames();
    EXPECT_GT(tutorial->arrows, 0) << "the arrow points at the first row's button";
    const std::string cell = "MenuPanel_Store/Panel/List/item index:0/";
    EXPECT_EQ(Text(cell + "RootSales/Amount"), "1/1");
    Tap("MenuPanel_Store/BtnClose");
    EXPECT_TRUE(Shown("MenuPanel_Store")) << "the panel stays during the tutorial";

    Tap(cell + "BtnUpgrade");
    EXPECT_EQ(User().stores[0].lev, 2u);
    EXPECT_FALSE(Shown("MenuPanel_Store"));
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_FOOD_MENU_2);
}

TEST_F(TutorialGates, SwapAndSkillButtonsFollowTheirSteps) {
    tutorial->step = TUTORIAL_STEP::TAP_STORE_MENU;
    Tap("BottomMenu/BtnSwap");
    EXPECT_FALSE(ui->mIsSkillMode);
    tutorial->step = TUTORIAL_STEP::TAP_SKILL_SWAP_BTN;
    Tap("BottomMenu/BtnSwap");
    EXPECT_TRUE(ui->mIsSkillMode);
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_SKILL_USE_BTN1);
    EXPECT_GT(tutorial->arrows, 0);

    // The second button is not the first use step's.
    ui->OnSkill(Find("BottomMenu/RootSkillBtn/BtnSkill2"));
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_SKILL_USE_BTN1);
    ui->OnSkill(Find("BottomMenu/RootSkillBtn/BtnSkill1"));
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_SKILL_USE_BTN2);
    ui->OnSkill(Find("BottomMenu/RootSkillBtn/BtnSkill2"));
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::TAP_SKILL_SWAP_BTN2);
    // (Called directly: a tap's touch-up would also move an explaining step on.)
    ui->OnBtnSwap();
    EXPECT_FALSE(ui->mIsSkillMode);
    EXPECT_EQ(tutorial->step, TUTORIAL_STEP::EXPLAIN_SKILL_MENU);
}

}  // namespace
}  // namespace pallamore::testing
