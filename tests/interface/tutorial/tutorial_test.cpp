// The tutorial overlay over the game scene: when the first step shows, what each row of the
// script shows, and a step asked for before the first one.
#include <gtest/gtest.h>

#include <optional>

#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

using engine::Vec3;
using S = TUTORIAL_STEP;

// The helpers look the overlay's objects up by path at each call, so a test can read them before
// and after a step without holding pointers into the scene.
class TutorialOverlayTest : public testing::GameFixture {
  protected:
    // Guests in the world marked as the tutorial's.
    int TutorialGuests() const {
        // A guest already marked for destruction is still found under its root, so it is left out
        // of the count here. Otherwise a test that expects one guest could see two.
        int count = 0;
        for (engine::GameObject* root : mWorld->Roots()) {
            for (Guest* guest : root->GetComponentsInChildren<Guest>(true)) {
                count += guest->IsTutorial && !guest->Owner().IsDestroyPending() ? 1 : 0;
            }
        }
        return count;
    }
    Vec3 ArrowPosition() const { return Path("UI Root/Tutorial/Arrow")->Position(); }
    Vec3 ArrowScale() const { return Path("UI Root/Tutorial/Arrow")->LocalScale(); }
    bool TextBoxShown() const { return Active("UI Root/Tutorial/TextBox"); }
    bool ArrowShown() const { return Active("UI Root/Tutorial/Arrow"); }
    std::string BoxText() const { return Text("UI Root/Tutorial/TextBox/Txt"); }
};

TEST_F(TutorialOverlayTest, FirstStepShowsOneSecondOfGameTimeAfterTheOverlayStarts) {
    Open();
    ASSERT_NE(Overlay(), nullptr) << "a new player starts the tutorial";
    EXPECT_TRUE(Hud()->mIsTutorialShowing);
    // The two waits stand on either side of the one-second mark: 0.8 is before it, and 0.8 + 0.4 =
    // 1.2 is after it. A change to the delay of more than 0.2 seconds either way fails one of the
    // two groups of checks.
    Seconds(0.8);
    EXPECT_FALSE(TextBoxShown()) << "nothing shows before the first second";
    EXPECT_TRUE(Overlay()->IsWaitingForFirstStep());
    Seconds(0.4);
    EXPECT_TRUE(TextBoxShown());
    EXPECT_EQ(BoxText(), StringTable::Get("str.tutorial.1"));
    EXPECT_EQ(Path("UI Root/Tutorial/TextBox")->LocalPosition(), (Vec3{0, 420, 0}));
    EXPECT_FALSE(ArrowShown());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "the first comment stops the game";
    Shot("tutorial_step_0");
}

TEST_F(TutorialOverlayTest, StepAskedForBeforeTheFirstShowingRunsOnce) {
    Open();
    // The step is asked for at 0.3 seconds, while the first showing is still pending. The wait
    // after it ends at 1.8 seconds, well past the moment the first showing was due, so a showing
    // that was not dropped would have run by then.
    Seconds(0.3);
    Overlay()->GoToStep(S::WAIT_FOR_GUEST);
    Seconds(1.5);
    EXPECT_EQ(TutorialGuests(), 1) << "the pending first showing must not spawn a second guest";
    // Only the first step is ruled out, since the tutorial may have moved on from the requested
    // step by itself during the wait.
    EXPECT_NE(Step(), S::FIRST_COMMENT) << "the pending first showing must not go back to 0";
}

TEST_F(TutorialOverlayTest, EachRowShowsItsTextBoxArrowAndTimeScale) {
    Open();
    // The first showing has to be over before the table starts, or it could fall in the middle of
    // the rows.
    Seconds(1.2);
    struct Case {
        S step;
        // A string table key, not the text itself. The expected text is looked up when the row is
        // checked.
        const char* text;  // null: the text box is hidden
        // Picks the height the text box is expected at: y = -250 when true, 420 when false.
        bool bottom;
        // Null also stands for rows whose arrow is shown but has no HUD control to compare with,
        // such as TAP_FOOD_UPGRADE, so arrowShown is a field of its own.
        const char* arrowOn;  // a HUD control; null: no arrow check
        bool arrowShown;
        // Only compared when the arrow is shown. A flipped arrow has scale -1 on both x and y,
        // which is the same as half a turn.
        bool flipped;
        float timeScale;
    };
    const Case cases[] = {
        {S::WAIT_FOR_BUBBLE, nullptr, false, nullptr, false, false, 1.0f},
        {S::TAP_COLLECT_BTN, "str.tutorial.4", false, "UI Root/BottomMenu/RootMoney/BtnCollect",
         true, true, 0.0f},
        {S::TAP_FOOD_MENU_1, "str.tutorial.5", false, "UI Root/BottomMenu/RootMenuBtn/BtnMenuFood",
         true, false, 1.0f},
        {S::TAP_FOOD_UPGRADE, "str.tutorial.6", true, nullptr, true, true, 1.0f},
        {S::TAP_FOOD_UPGRADE2, "str.tutorial.30", true, nullptr, true, true, 0.0f},
        {S::TAP_STORE_MENU, "str.tutorial.7", false, "UI Root/BottomMenu/RootMenuBtn/BtnMenuStore",
         true, false, 0.0f},
        {S::WAIT_FOR_NEGO_RESULT, "str.tutorial.17", true, nullptr, false, false, 0.0f},
        {S::TAP_SKILL_SWAP_BTN, "str.tutorial.22", false, "UI Root/BottomMenu/BtnSwap", true, true,
         0.0f},
        {S::TAP_SKILL_USE_BTN2, "str.tutorial.24", false,
         "UI Root/BottomMenu/RootSkillBtn/BtnSkill2", true, true, 1.0f},
        // The skill panel's own menu button (there is no "MenuBtnSkill").
        {S::EXPLAIN_SKILL_MENU, "str.tutorial.26", false,
         "UI Root/BottomMenu/RootMenuBtn/BtnMenuSkill", true, false, 1.0f},
        {S::EXPLAIN_QUEST_MENU, "str.tutorial.27", false,
         "UI Root/BottomMenu/RootMenuBtn/BtnMenuQuest", true, false, 1.0f},
        {S::LAST_COMMENT, "str.tutorial.29", false, nullptr, false, false, 1.0f},
    };
    // All rows run on one overlay, so each step must also undo what the row before it left.
    // TAP_COLLECT_BTN, for example, has to bring back the text box that WAIT_FOR_BUBBLE hid, and
    // stop the time that row let run.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // The checks follow with no frame in between, so the step has to take effect within this
        // call. It also means the arrow is compared at its exact resting place, before bobbing can
        // move it.
        Overlay()->GoToStep(c.step);
        EXPECT_EQ(Step(), c.step);
        EXPECT_EQ(engine::Time::TimeScale(), c.timeScale);
        EXPECT_EQ(TextBoxShown(), c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(BoxText(), StringTable::Get(c.text));
            EXPECT_EQ(Path("UI Root/Tutorial/TextBox")->LocalPosition().y, c.bottom ? -250 : 420);
        }
        EXPECT_EQ(ArrowShown(), c.arrowShown);
        if (c.arrowShown) {
            EXPECT_EQ(ArrowScale(), c.flipped ? (Vec3{-1, -1, 1}) : (Vec3{1, 1, 1}));
        }
        if (c.arrowOn != nullptr) {
            EXPECT_EQ(ArrowPosition(), Path(c.arrowOn)->Position()) << c.arrowOn;
        }
        // Frames run only after the checks, for the picture's sake. Moved further up, they would
        // let the arrow bob away from the position that is compared exactly.
        Frames(3);
        Shot("tutorial_step_" + std::to_string(static_cast<int>(c.step)));
    }
}

TEST_F(TutorialOverlayTest, ArrowBobsOnRealTimeAndOwnersMoveIt) {
    Open();
    Seconds(1.2);
    Overlay()->GoToStep(S::TAP_FOOD_UPGRADE2);
    // The stopped game is a precondition for the bobbing checks: with a running clock they could
    // not tell real time from game time.
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(ArrowPosition(), Path("UI Root/Tutorial")->Position()) << "at the origin first";
    // This step has no HUD control of its own to point at, so the arrow waits at the overlay's
    // origin until it is placed through the HUD. The new position must hold at once, before a
    // frame runs.
    Hud()->SetTutorialArrowPos(100.0f, -200.0f, 0.0f);
    EXPECT_EQ(ArrowPosition(), (Vec3{100, -200, 0}));
    Frames(6);
    // Kept in a variable so that the three checks judge the same moment of the bobbing. Both axes
    // are checked, so a movement along just one of them fails.
    const Vec3 moved = ArrowPosition();
    EXPECT_NE(moved, (Vec3{100, -200, 0})) << "the bobbing ignores the stopped game";
    EXPECT_LT(moved.x, 100.0f) << "a flipped arrow bobs down-left";
    EXPECT_GT(moved.y, -200.0f);

    Overlay()->GoToStep(S::SLIDE_TO_MAX);
    // With the arrow placed at zero, the sign of x alone gives the direction of the movement, and
    // y must stay exactly 0.
    Hud()->SetTutorialArrowPos(0.0f, 0.0f, 0.0f);
    Frames(6);
    EXPECT_GT(ArrowPosition().x, 0.0f) << "sideways along x";
    EXPECT_EQ(ArrowPosition().y, 0.0f);
}

TEST_F(TutorialOverlayTest, ProjectedStepsPointAtWorldObjectsFromBesideThem) {
    Open();
    Seconds(1.2);
    // The tip lands inside the object's tap area, on the side the arrow comes from: above the
    // middle for an arrow pointing down, below it for one pointing up.
    auto check = [this](const engine::GameObject* target, bool pointsUp) {
        // An ASSERT inside the lambda leaves only the lambda, so after a missing target the test
        // still goes on to the steps below.
        ASSERT_NE(target, nullptr);
        const auto* rect = target->GetComponent<engine::CanvasRect>();
        ASSERT_NE(rect, nullptr) << target->Name();
        const engine::Box2 box = rect->WorldBox();
        const Vec3 tip = ArrowPosition();
        // The box is in world units and the arrow in UI units, so both corners are projected
        // through the camera before they are compared with the tip.
        const Vec3 low = engine::Camera::WorldToUi(*mWorld, {box.min.x, box.min.y, 0.0f});
        const Vec3 high = engine::Camera::WorldToUi(*mWorld, {box.max.x, box.max.y, 0.0f});
        // The middle splits the target into the half for each arrow direction. With low.y = 100
        // and high.y = 180 it is 140: an arrow pointing down must have its tip between 140 and
        // 180, one pointing up between 100 and 140.
        const float middle = (low.y + high.y) * 0.5f;
        EXPECT_GT(tip.x, low.x) << target->Name();
        EXPECT_LT(tip.x, high.x) << target->Name();
        EXPECT_GT(tip.y, pointsUp ? low.y : middle) << target->Name();
        EXPECT_LT(tip.y, pointsUp ? middle : high.y) << target->Name();
    };
    Overlay()->GoToStep(S::TAP_BUILD_BTN);
    // Checked before any frame runs, so the bobbing has not yet shifted the tip.
    check(Path("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand"), false);
    Frames(3);
    Shot("tutorial_step_23");

    Overlay()->GoToStep(S::TAP_BALLON);
    ASSERT_NE(GameScene::Find()->GetBalloon(), nullptr) << "the step spawns the balloon first";
    check(GameScene::Find()->GetBalloon(), false);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    Shot("tutorial_step_31");

    Overlay()->GoToStep(S::TAP_STORE_TO_LOCATE);
    // The arrow points at the button of this one store, number 1 of the first region, so the test
    // has to look up the same store the step uses.
    Store* store = GameScene::Find()->GetStoreInfo(1, &GameDataManager::instance().regions()[0]);
    ASSERT_NE(store, nullptr);
    check(store->Owner().FindChild("BtnLocate"), true);
}

TEST_F(TutorialOverlayTest, ScrollHintTakesTheTopDepthAndMovesItsFingerWhileStopped) {
    // Opened with the tutorial finished, so the hint is tested without the tutorial overlay.
    Open(Finished);
    engine::GameObject* hint =
        ResourceManager::instance().LoadAndInstantiate("UI/Dialog_Tutorial_Scroll", DialogRoot());
    ASSERT_NE(hint, nullptr);
    // With game time at zero, the finger can only move if it is driven by real time, which the
    // comparison further down relies on.
    engine::Time::SetTimeScale(0.0f);
    Frames();
    EXPECT_EQ(Text("UI Root/RootDialog/Dialog_Tutorial_Scroll/TextBox/Txt"),
              StringTable::Get("str.msg.tutorial.scroll"));
    EXPECT_GT(hint->GetComponent<engine::Panel>()->Depth(), 40) << "above the dialog root";
    // The start is read after the first frame and compared only relatively, so the test does not
    // depend on where the finger begins.
    const float start = hint->FindChild("Finger")->LocalPosition().x;
    Frames(10);
    EXPECT_LT(hint->FindChild("Finger")->LocalPosition().x, start) << "left, on real time";
    Shot("dialog_tutorial_scroll");
}

// The steps a released touch moves on ignore a touch while a dialog shows; once it is gone the
// next touch moves them on (the last one finishes the tutorial).
TEST_F(TutorialOverlayTest, ATouchWhileADialogShowsLeavesTheTalkingStepsAlone) {
    Open();
    Seconds(1.2);
    struct Case {
        S step;
        std::optional<S> next;  // none: the tutorial finishes
    };
    // LAST_COMMENT has to stay the last row: its second touch removes the overlay, and a further
    // row would call GoToStep on null.
    const Case cases[] = {
        {S::FIRST_COMMENT, S::WAIT_FOR_GUEST},
        {S::GUEST_ENTERED, S::WAIT_FOR_BUBBLE},
        {S::EXPLAIN_SKILL_MENU, S::EXPLAIN_QUEST_MENU},
        {S::EXPLAIN_QUEST_MENU, S::TAP_BALLON},
        {S::LAST_COMMENT, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // Each row jumps to its own step, so it does not matter which step the row before it ended
        // on.
        Overlay()->GoToStep(c.step);
        Frames();
        engine::GameObject* notice =
            Utils::ShowDialog("UI/Dialog_Single", "t", "m", nullptr, nullptr, false, false);
        ASSERT_NE(notice, nullptr);
        Frames();
        // The first touch comes while the notice is up and must change nothing. The same touch is
        // repeated after the notice has closed, which shows that the dialog alone held the step
        // back.
        TouchAnywhere();
        Frames();
        ASSERT_NE(Overlay(), nullptr);
        EXPECT_EQ(Step(), c.step);
        notice->GetComponent<pallamore::Dialog>()->CloseDialog();
        // The closed dialog gets two frames to go away before the next touch, which would
        // otherwise risk being ignored like the first.
        Frames(2);
        TouchAnywhere();
        Frames();
        if (c.next) {
            // Asserted before Step() is read, so a tutorial that ended too early is reported as a
            // failure here.
            ASSERT_NE(Overlay(), nullptr);
            EXPECT_EQ(Step(), *c.next);
        } else {
            EXPECT_EQ(Overlay(), nullptr);
            EXPECT_FALSE(Hud()->mIsTutorialShowing);
        }
    }
}

// The hint shows once the tutorial is over; a menu button opens its panel over it, and the hint
// goes then, as it goes with a swipe.
TEST_F(TutorialOverlayTest, OpeningAPanelTakesTheSwipeHintAway) {
    Open(Finished);
    Frames();
    ASSERT_NE(Dialog("Dialog_Tutorial_Scroll"), nullptr) << "the player's first start after it";
    Shot("swipe_hint");
    // Each name completes two paths: "Store" gives the button BtnMenuStore and the panel
    // MenuPanel_Store.
    for (const char* menu : {"Store", "Food", "Chef", "Skill", "Quest", "Shop"}) {
        SCOPED_TRACE(menu);
        // The hint from the start of the game is gone after the first panel, so later rounds put
        // up a new one. Without it they would pass with nothing to take away.
        if (Dialog("Dialog_Tutorial_Scroll") == nullptr) {
            ASSERT_NE(ResourceManager::instance().LoadAndInstantiate("UI/Dialog_Tutorial_Scroll",
                                                                     DialogRoot()),
                      nullptr);
            Frames();
        }
        const std::string button = std::string("UI Root/BottomMenu/RootMenuBtn/BtnMenu") + menu;
        // The tap must get through to the button although the hint is showing.
        EXPECT_FALSE(Tap(button).blocked);
        Frames();
        EXPECT_TRUE(Active(std::string("UI Root/MenuPanel_") + menu));
        EXPECT_EQ(Dialog("Dialog_Tutorial_Scroll"), nullptr);
        // The string_view makes this a comparison of characters. Comparing the two const char*
        // values directly would compare addresses.
        if (std::string_view(menu) == "Store") {
            Shot("swipe_hint_gone_under_the_store_panel");
        }
        Tap(button);
        Frames();
    }
}

// A panel that first starts over the hint starts as it would with no dialog up: the hint goes
// at the tap, not at the end of the frame, so the chef panel's first opening shows the
// applicants waiting on its hire tab.
TEST_F(TutorialOverlayTest, TheChefPanelsFirstOpeningOverTheSwipeHintShowsTheApplicants) {
    Open(Finished);
    Frames();
    ASSERT_NE(Dialog("Dialog_Tutorial_Scroll"), nullptr);
    // The applicants are a precondition: with an empty list, the checks on the hire tab would have
    // nobody to show.
    ASSERT_FALSE(UserDataManager::instance().GetAppliedChefList().empty());
    ASSERT_FALSE(Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuChef").blocked);
    // Checked before the next frame on purpose. A hint that went only at the end of the frame
    // would still count as a showing dialog while the panel starts.
    EXPECT_FALSE(Hud()->IsDialogShowing()) << "the hint is gone at the tap";
    Frames();
    EXPECT_TRUE(Active("UI Root/MenuPanel_Chef/RootHire/RootSearchFinish"));
    EXPECT_EQ(Dialog("Dialog_Tutorial_Scroll"), nullptr);
    // Seeing the applicants is not enough: the tap on the first one must reach it and open the
    // info checked below.
    EXPECT_FALSE(
        Tap("UI Root/MenuPanel_Chef/RootHire/RootSearchFinish/RootChef/RootChef1/ChefImage")
            .blocked);
    Frames();
    EXPECT_TRUE(Active("UI Root/MenuPanel_Chef/RootHire/RootSelectedChefInfo/RootInfo"))
        << "an applicant can be chosen";
}

}  // namespace
}  // namespace pallamore
