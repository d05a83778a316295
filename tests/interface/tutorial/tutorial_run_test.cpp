// A new player's whole tutorial over the game scene, from a fresh data folder to the saved,
// finished tutorial: every step is advanced by the object that owns it (touches, the guest, the
// collect and menu buttons, the swap and skill buttons, the store's locate button, the world's
// build button, the build dialog's row and the balloon). The steps of the menu panels and the chef
// dialogs are taken by stand-ins that make the same calls those screens make at their steps.
#include <gtest/gtest.h>

#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "core/world/tip.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

using S = TUTORIAL_STEP;

std::string PathOf(const engine::GameObject* object) {
    std::string path;
    for (; object != nullptr; object = object->Parent()) {
        path = path.empty() ? object->Name() : object->Name() + "/" + path;
    }
    return path;
}

class TutorialRun : public testing::GameFixture {
  protected:
    // Runs frames until the step is reached (at most `seconds` of frames).
    bool RunUntil(S step, double seconds = 30.0) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0) && Step() != step; ++i) {
            Frames();
        }
        return Step() == step;
    }
    void Expect(S step) {
        ASSERT_EQ(static_cast<int>(Step()), static_cast<int>(step));
        shown.push_back(static_cast<int>(step));
        if (screenshots) {
            Shot("tutorial_run_" + std::to_string(static_cast<int>(step)));
        }
    }
    engine::GameObject* TutorialGuest() {
        for (engine::GameObject* root : mWorld->Roots()) {
            for (Guest* guest : root->GetComponentsInChildren<Guest>(false)) {
                if (guest->IsTutorial) {
                    return &guest->Owner();
                }
            }
        }
        return nullptr;
    }
    Store& FirstStore() {
        return *GameScene::Find()->GetStoreInfo(1, &GameDataManager::instance().regions().front());
    }
    const MsgFood& Food(std::string_view id) {
        return *GameDataManager::instance().GetFood(GameDataManager::instance().GetUidByString(id));
    }
    std::uint32_t FoodLevel(std::string_view id) {
        const std::uint32_t uid = GameDataManager::instance().GetUidByString(id);
        for (const MsgUserFood& food : User().foods) {
            if (food.uid == uid) {
                return food.lev;
            }
        }
        return 0;
    }
    // The food panel at steps 9, 10 and 14: upgrades the one food the step allows.
    void UpgradeFoodTo(std::string_view id, std::uint32_t level) {
        Wallet().Gold += 100'000'000;
        while (FoodLevel(id) < level) {
            ASSERT_TRUE(UserDataManager::instance().UpgradeFood(Food(id))) << id;
        }
    }
    void CloseMenus() { Hud()->HideAllMenu(); }

    bool screenshots = false;
    std::vector<int> shown;
};

TEST_F(TutorialRun, NewPlayerPlaysAllThirtyThreeStepsAndTheGameComesBack) {
    screenshots = true;
    Open();
    ASSERT_FALSE(User().tutorial_finished);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_FALSE(Active("UI Root/TopBar/BtnFacebook"));
    EXPECT_FALSE(Active("UI Root/TopBar/BtnAd"));
    EXPECT_EQ(GameScene::Find()->GetBalloon(), nullptr) << "no balloon during the tutorial";

    Seconds(1.1);
    Expect(S::FIRST_COMMENT);
    TouchAnywhere();
    Expect(S::WAIT_FOR_GUEST);
    ASSERT_TRUE(RunUntil(S::GUEST_ENTERED)) << "the guest shows its order";
    Expect(S::GUEST_ENTERED);
    TouchAnywhere();
    Expect(S::WAIT_FOR_BUBBLE);
    ASSERT_TRUE(RunUntil(S::TAP_BUBBLE));
    Expect(S::TAP_BUBBLE);
    engine::GameObject* guest = TutorialGuest();
    ASSERT_NE(guest, nullptr);
    guest->GetComponent<Guest>()->OnTap();
    Expect(S::WAIT_FOR_GO_OUT);
    ASSERT_TRUE(RunUntil(S::TAP_COLLECT_BTN)) << "the guest leaves";
    Expect(S::TAP_COLLECT_BTN);
    Tap("UI Root/BottomMenu/RootMoney/BtnCollect");
    Expect(S::TAP_FOOD_MENU_1);

    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
    Expect(S::TAP_FOOD_UPGRADE);
    EXPECT_TRUE(Active("UI Root/MenuPanel_Food"));
    UpgradeFoodTo("food.korean.1", 5);
    Hud()->StartTutorialStep(S::TAP_STORE_MENU);
    CloseMenus();
    Expect(S::TAP_STORE_MENU);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
    Expect(S::TAP_STORE_UPGRADE);
    UserDataManager::instance().LevelupStore(User().stores.front());
    Hud()->StartTutorialStep(S::TAP_FOOD_MENU_2);
    CloseMenus();
    Expect(S::TAP_FOOD_MENU_2);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuFood");
    Expect(S::TAP_FOOD_UPGRADE2);
    UpgradeFoodTo("food.korean.1", 10);
    Hud()->StartTutorialStep(S::TAP_FOOD_LEARN);
    Expect(S::TAP_FOOD_LEARN);
    UpgradeFoodTo("food.korean.2", 1);
    Hud()->StartTutorialStep(S::TAP_CHEF_MENU);
    CloseMenus();
    Expect(S::TAP_CHEF_MENU);
    Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef");
    Expect(S::TAP_CHEF_TO_HIRE);

    // The chef screens: the candidate, the negotiation and its result.
    auto& users = UserDataManager::instance();
    if (users.GetAppliedChefList().empty()) {
        users.GenerateAppliedChefList();
    }
    ASSERT_GE(users.GetAppliedChefList().size(), 2u);
    for (S step : {S::TAP_NEGOTIATE_BTN, S::SLIDE_TO_MAX, S::TAP_NEGOTIATE_CONFIRM,
                   S::WAIT_FOR_NEGO_RESULT}) {
        Hud()->StartTutorialStep(step);
        Expect(step);
    }
    MsgUserChef candidate = users.GetAppliedChefList()[1];
    MsgUserChef& hired = users.HireChef(candidate, true, false);
    Hud()->StartTutorialStep(S::TAP_CHEF_LOCATE_BTN);
    Expect(S::TAP_CHEF_LOCATE_BTN);
    CloseMenus();
    GameScene::Find()->SetChefLocateMode(hired);
    Hud()->StartTutorialStep(S::TAP_STORE_TO_LOCATE);
    Frames();
    Expect(S::TAP_STORE_TO_LOCATE);

    // The world's own buttons.
    engine::GameObject* locate = FirstStore().Owner().FindChild("BtnLocate");
    ASSERT_NE(locate, nullptr);
    Tap(PathOf(locate));
    Frames();
    Expect(S::TAP_BUILD_BTN);
    Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    Frames();
    Expect(S::TAP_BUILD_CONFIRM);
    // The build dialog's first row, built at once and the dialog closed.
    const std::size_t storesBefore = User().stores.size();
    Wallet().Gold += 100'000'000;
    ASSERT_NE(Dialog("Dialog_Build"), nullptr);
    // The row's button closes the dialog at once: the tapped object is gone afterwards.
    EXPECT_EQ(Tap("UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn").hitPath,
              "UI Root/RootDialog/Dialog_Build/Panel/List/item index:0/Btn");
    Frames(15);
    ASSERT_EQ(User().stores.size(), storesBefore + 1);
    EXPECT_EQ(Dialog("Dialog_Build"), nullptr) << "the build dialog closes";
    EXPECT_EQ(Dialog("Dialog_Share"), nullptr) << "no share offer during the tutorial";
    Expect(S::TAP_SKILL_SWAP_BTN);

    // The skill mode and the two skills.
    {
        const engine::TapResult swap = Tap("UI Root/BottomMenu/BtnSwap");
        ASSERT_FALSE(swap.blocked) << swap.hitPath << "\n" << engine::UiTesting::DumpTree(*mWorld);
    }
    Expect(S::TAP_SKILL_USE_BTN1);
    EXPECT_TRUE(Active("UI Root/BottomMenu/RootSkillBtn"));
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill2");
    EXPECT_EQ(Step(), S::TAP_SKILL_USE_BTN1) << "only the first skill button at this step";
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill1");
    Expect(S::TAP_SKILL_USE_BTN2);
    Tap("UI Root/BottomMenu/RootSkillBtn/BtnSkill2");
    Expect(S::TAP_SKILL_SWAP_BTN2);
    Tap("UI Root/BottomMenu/BtnSwap");
    Expect(S::EXPLAIN_SKILL_MENU);
    EXPECT_FALSE(Active("UI Root/BottomMenu/RootSkillBtn"));
    TouchAnywhere();
    Expect(S::EXPLAIN_QUEST_MENU);
    TouchAnywhere();
    Expect(S::TAP_BALLON);
    engine::GameObject* balloon = GameScene::Find()->GetBalloon();
    ASSERT_NE(balloon, nullptr) << "the step brings the balloon";
    balloon->GetComponent<Balloon>()->OnTouch();
    Frames();
    Expect(S::LAST_COMMENT);
    TouchAnywhere();
    Frames(2);

    // Finished and saved; the game is back.
    EXPECT_EQ(shown.size(), 32u) << "every step but the unused WAIT_FOR_COLLECT";
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_FALSE(Hud()->mIsTutorialShowing);
    EXPECT_TRUE(User().tutorial_finished);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(Active("UI Root/TopBar/BtnFacebook"));
    EXPECT_TRUE(Active("UI Root/TopBar/BtnAd"));
    EXPECT_NE(Dialog("Dialog_Tutorial_Scroll"), nullptr) << "the swipe hint, once";
    EXPECT_TRUE(KobalGameProperty::Instance().GetBool("did_show_scroll_tutorial", false));
    Shot("tutorial_run_finished");

    // The next start reads the saved, finished tutorial: no overlay, the balloon, the badges.
    UserDataManager::instance().WaitForPendingSaves();
    mWorld.reset();
    auto& again = UserDataManager::instance();
    again.Init();
    again.WaitForPendingSaves();
    ASSERT_TRUE(again.user()->tutorial_finished) << "the finish was saved";
    Open();
    Frames(3);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_NE(GameScene::Find()->GetBalloon(), nullptr) << "the world spawns its balloon";
    EXPECT_EQ(Dialog("Dialog_Tutorial_Scroll"), nullptr) << "the hint showed once";
    bool anyBadge = false;
    for (const char* badge :
         {"BtnMenuFood", "BtnMenuChef", "BtnMenuSkill", "BtnMenuStore", "BtnMenuQuest"}) {
        anyBadge =
            anyBadge || Active("UI Root/BottomMenu/RootMenuBtn/" + std::string(badge) + "/Badge");
    }
    EXPECT_TRUE(anyBadge) << "the badges show again";
    Shot("tutorial_run_next_start");
}

TEST_F(TutorialRun, TouchInTheFirstSecondWaitsForTheFirstText) {
    Open();
    Seconds(0.3);
    TouchAnywhere();
    Seconds(0.3);
    EXPECT_EQ(Step(), S::FIRST_COMMENT) << "touches wait for the first text";
    EXPECT_EQ(TutorialGuest(), nullptr);
    Seconds(0.6);
    EXPECT_EQ(Text("UI Root/Tutorial/TextBox/Txt"), StringTable::Get("str.tutorial.1"));
    TouchAnywhere();
    EXPECT_EQ(Step(), S::WAIT_FOR_GUEST);
    Seconds(1.0);
    int guests = 0;
    for (engine::GameObject* root : mWorld->Roots()) {
        for (Guest* g : root->GetComponentsInChildren<Guest>(false)) {
            guests += g->IsTutorial ? 1 : 0;
        }
    }
    EXPECT_EQ(guests, 1);
}

TEST_F(TutorialRun, QuittingMidTutorialStartsItAgainAtTheFirstStep) {
    Open();
    Seconds(1.1);
    TouchAnywhere();
    ASSERT_TRUE(RunUntil(S::GUEST_ENTERED));
    // Back key: the overlay goes and the quit dialog opens; a second back key brings both back.
    Back();
    Frames();
    EXPECT_FALSE(Active("UI Root/Tutorial"));
    ASSERT_NE(Dialog("Dialog_Select3"), nullptr);
    Back();
    Frames();
    EXPECT_TRUE(Active("UI Root/Tutorial"));
    EXPECT_EQ(Dialog("Dialog_Select3"), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "the paused step stays paused";
    // Cancelling the quit dialog with its button also brings the overlay and its time back.
    Back();
    Frames();
    Tap("UI Root/RootDialog/Dialog_Select3/BtnCancel");
    Frames(2);
    EXPECT_TRUE(Active("UI Root/Tutorial")) << "not left hidden";
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    // Quitting: nothing of the tutorial was saved.
    Back();
    Frames();
    Tap("UI Root/RootDialog/Dialog_Select3/Btn2");
    Frames(2);
    EXPECT_GE(quits, 1);
    UserDataManager::instance().WaitForPendingSaves();
    mWorld.reset();
    UserDataManager::instance().Init();
    UserDataManager::instance().WaitForPendingSaves();
    EXPECT_FALSE(User().tutorial_finished);
    Open();
    Seconds(1.1);
    EXPECT_EQ(Step(), S::FIRST_COMMENT);
    EXPECT_EQ(Text("UI Root/Tutorial/TextBox/Txt"), StringTable::Get("str.tutorial.1"));
}

}  // namespace
}  // namespace pallamore
