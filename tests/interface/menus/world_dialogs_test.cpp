// The dialogs the world opens over itself (the build dialog and the region offer), closed every
// way a player closes them, and the world tapped afterwards through the real hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "engine/render/geometry.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_build.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

const std::string kBuild = "Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand";
const std::string kBuildDialog = "UI Root/RootDialog/Dialog_Build";
const std::string kRows = kBuildDialog + "/Panel/List";

class WorldDialogs : public GameScreen {
  protected:
    void EditPlayer(MsgUser& user) override { user.gold = 1'000'000'000'000ULL; }

    // Every build row left anywhere in the scene.
    std::size_t BuildRows() {
        std::size_t rows = 0;
        for (engine::GameObject* root : World().Roots()) {
            rows += root->GetComponentsInChildren<Dialog_Build_ListItem>(true).size();
        }
        return rows;
    }
    void OpenBuildDialog() {
        // The button belongs to the world: no widget of the interface may take its touch.
        const engine::TapResult tap = Tap(kBuild);
        ASSERT_TRUE(tap.found);
        ASSERT_EQ(tap.hitPath, "") << "the BUILD button is under " << tap.hitPath;
        StepFor(0.5);
        ASSERT_NE(DialogNamed("Dialog_Build"), nullptr);
    }
    // Drags the list up by most of its height and lets it settle.
    void ScrollRows() {
        engine::UiTesting::Swipe(World(), {360, 900}, {360, 380}, 8);
        StepFor(1.0);
    }
    void CloseShareOffer() {
        if (DialogNamed("Dialog_Share") != nullptr) {
            Tap(DialogPath("Dialog_Share") + "/BtnCancel");
            StepFor(0.3);
        }
    }
};

TEST_F(WorldDialogs, AClosedBuildDialogLeavesNothingOverTheWorld) {
    enum class Way { CloseButton, BackKey, ConfirmedBuild, CancelledThenClosed };
    const std::size_t storesBefore = User().stores.size();
    for (Way way :
         {Way::CloseButton, Way::BackKey, Way::CancelledThenClosed, Way::ConfirmedBuild}) {
        SCOPED_TRACE(static_cast<int>(way));
        OpenBuildDialog();
        ASSERT_GT(BuildRows(), 0u);
        ScrollRows();
        if (way == Way::CloseButton) {
            Shot("build_dialog_scrolled");
        }
        switch (way) {
            case Way::CloseButton:
                Tap(kBuildDialog + "/BtnClose");
                break;
            case Way::BackKey:
                Back();
                break;
            case Way::CancelledThenClosed:
            case Way::ConfirmedBuild: {
                // The first row is the one the player can afford: back to the top first.
                engine::UiTesting::Swipe(World(), {360, 380}, {360, 1000}, 8);
                StepFor(1.0);
                Tap(kRows + "/item index:0/Btn");
                StepFor(0.3);
                ASSERT_EQ(DialogCount(), 2u) << "the build asks first";
                EXPECT_FALSE(Shown(kBuildDialog)) << "the list waits behind the question";
                if (way == Way::ConfirmedBuild) {
                    Tap(LastDialogPath() + "/BtnOK");
                } else {
                    Tap(LastDialogPath() + "/BtnCancel");
                    StepFor(0.3);
                    ASSERT_TRUE(Shown(kBuildDialog)) << "the list comes back";
                    Tap(kBuildDialog + "/BtnClose");
                }
                break;
            }
        }
        StepFor(0.5);
        CloseShareOffer();
        EXPECT_EQ(DialogNamed("Dialog_Build"), nullptr);
        EXPECT_EQ(BuildRows(), 0u) << "no row of the closed dialog stays in the scene";
        if (way == Way::CloseButton) {
            Shot("build_dialog_closed");
        }
        // The world takes taps again where the rows were drawn.
        for (const engine::Vec2 point :
             {engine::Vec2{360, 300}, engine::Vec2{360, 700}, engine::Vec2{200, 900}}) {
            EXPECT_EQ(engine::UiTesting::HitPathAt(World(), point), "")
                << point.x << "," << point.y;
        }
    }
    EXPECT_EQ(User().stores.size(), storesBefore + 1) << "one build, from the confirmed row";
    // And the world's own button still opens the dialog.
    OpenBuildDialog();
}

TEST_F(WorldDialogs, DialogsOverOneAnotherDarkenTheScreenOnce) {
    auto open = [] {
        return Utils::ShowDialog("UI/Dialog", "Notice", "message", nullptr, nullptr, false, false);
    };
    engine::GameObject* lower = open();
    Frames(2);
    engine::GameObject* upper = open();
    Frames(2);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_FALSE(lower->FindChild("Bg")->ActiveSelf()) << "the lower dim gives way";
    EXPECT_TRUE(upper->FindChild("Bg")->ActiveSelf());
    Shot("dialogs_stacked");
    // Touches still end at the top dialog.
    EXPECT_EQ(engine::UiTesting::HitPathAt(World(), {360, 1100}), upper->Path() + "/Bg");
    Tap(upper->Path() + "/BtnOK");
    StepFor(0.2);
    EXPECT_TRUE(lower->FindChild("Bg")->ActiveSelf()) << "and comes back when the upper closes";
    Tap(lower->Path() + "/BtnOK");
    StepFor(0.2);
    EXPECT_EQ(DialogCount(), 0u);
}

// Every button of a message dialog sits inside its window, clear of the window's edge: the
// quit dialog as the back key opens it, and the other message dialogs of the game's layouts.
TEST_F(WorldDialogs, MessageDialogButtonsSitInsideTheirWindows) {
    auto checkButtons = [](engine::GameObject& dialog) {
        const engine::GameObject* window = dialog.FindChild("Window");
        ASSERT_NE(window, nullptr);
        const engine::RectF frame = window->GetComponent<engine::Widget>()->ScreenRect();
        constexpr float kMargin = 8.0f;
        for (const engine::Button* button : dialog.GetComponentsInChildren<engine::Button>(false)) {
            const engine::RectF r = button->GetComponent<engine::Widget>()->ScreenRect();
            SCOPED_TRACE(button->Owner().Path());
            EXPECT_GE(r.x - frame.x, kMargin);
            EXPECT_GE(r.y - frame.y, kMargin);
            EXPECT_GE(frame.Right() - r.Right(), kMargin);
            EXPECT_GE(frame.y + frame.height - (r.y + r.height), kMargin);
        }
    };
    Back();
    Frames(2);
    engine::GameObject* quit = DialogNamed("Dialog_Select3");
    ASSERT_NE(quit, nullptr);
    checkButtons(*quit);
    Shot("quit_dialog");
    Back();
    Frames(2);
    ASSERT_EQ(DialogCount(), 0u);
    for (const char* name :
         {"Dialog", "Dialog_Single", "Dialog_TxtButton", "Dialog_Destory", "Dialog_Check_Single",
          "Dialog_Share", "Dialog_Quest_Complete", "Dialog_Research_Complete",
          "Dialog_Research_Fail", "Dialog_Nego_Fail", "Dialog_Nego_Success",
          "Dialog_LevelUp_Success", "Dialog_SelectData"}) {
        SCOPED_TRACE(name);
        engine::GameObject* dialog = engine::Resources::Default().Instantiate(
            std::string("UI/") + name, World().FindPath("UI Root/RootDialog"));
        ASSERT_NE(dialog, nullptr);
        Frames(2);
        checkButtons(*dialog);
        dialog->Destroy();
        Frames();
    }
}

TEST_F(WorldDialogs, TheRegionOfferClosesByItsButtonAndTheBackKey) {
    const auto& regions = GameDataManager::instance().regions();
    ASSERT_GE(regions.size(), 2u);
    auto swipe = [this](float from, float to) {
        engine::UiTesting::Swipe(World(), {from, 650}, {to, 650}, 6);
        StepFor(2.0);
    };
    enum class Way { CloseButton, BackKey };
    for (Way way : {Way::CloseButton, Way::BackKey}) {
        SCOPED_TRACE(static_cast<int>(way));
        swipe(600, 100);
        ASSERT_EQ(GameScene::Find()->CurrentRegion(), &regions[1]);
        ASSERT_NE(DialogNamed("Dialog_BuyRegion"), nullptr) << "the unowned region is offered";
        const std::string offer = DialogPath("Dialog_BuyRegion");
        if (way == Way::CloseButton) {
            Shot("buy_region_offer");
            // The button takes the touch (and is gone after it).
            EXPECT_EQ(Tap(offer + "/BtnClose").hitPath, offer + "/BtnClose");
        } else {
            Back();
        }
        StepFor(0.3);
        EXPECT_EQ(DialogCount(), 0u) << "closed, and no quit dialog in its place";
        EXPECT_EQ(GameScene::Find()->CurrentRegion(), &regions[1]) << "the world stays put";
        EXPECT_EQ(engine::UiTesting::HitPathAt(World(), {360, 650}), "");
        if (way == Way::CloseButton) {
            Shot("buy_region_closed");
        }
        // The way back is a swipe, as before.
        swipe(100, 600);
        EXPECT_EQ(GameScene::Find()->CurrentRegion(), &regions[0]);
        EXPECT_EQ(DialogCount(), 0u);
    }
    // With nothing open the back key asks to quit, as everywhere.
    Back();
    StepFor(0.3);
    EXPECT_NE(DialogNamed("Dialog_Select3"), nullptr);
}

}  // namespace
}  // namespace pallamore::testing
