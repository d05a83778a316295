/*
 * Runs the message dialogs in a small world and checks how they stack, answer the back key, pause
 * the game and lock their buttons. A fixture test builds a UI root, with or without a HUD double,
 * then opens dialogs and runs frames, since depths, pausing and removal are read after a frame has
 * passed. Results arrive through OnDissMiss, while the HUD double and the fake port count side
 * effects such as button sounds. Time scale, resource cache and port slot are shared by the
 * process, so the fixture resets them around each test.
 */
#include "interface/dialogs/dialog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/records/user_records.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "tests/interface/dialogs/fake_dialog_port.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::UiTesting;

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

// A stand-in for the HUD on "UI Root": the real depth rule over its "RootDialog".
class TestHost : public engine::Component, public DialogHost {
  public:
    static constexpr std::string_view kTypeName = "Test.DialogHost";

    // The dialog asking for a depth is handed over so that the rule can leave it out; otherwise
    // its own depth would push it up again on a second call.
    int GetDialogDepth(GameObject& dialog) override {
        return DialogDepth::NextDepth(*Owner().FindChild("RootDialog"), &dialog);
    }
    int GetMaxDialogDepth() override {
        return DialogDepth::MaxDepth(*Owner().FindChild("RootDialog"));
    }
    void HideAllMenu() override { ++hideAllMenuCalls; }
    void CheckAllBadegeToShow() override { ++badgeChecks; }
    bool IsTutorialShowing() const override { return tutorial; }

    int hideAllMenuCalls = 0;
    int badgeChecks = 0;
    bool tutorial = false;
};

class Dialogs : public testing::Test {
  protected:
    void SetUp() override {
        RegisterDialogComponents();
        engine::Resources::Default().SetSearchRoots(
            {SourceDir() / "tests/interface/dialogs/fixtures", SourceDir() / "resources"});
        engine::Resources::Default().ClearCache();
        // The time scale outlives a test, and a pausing dialog from a failed one could have left
        // it at 0.
        engine::Time::SetTimeScale(1.0f);
        // The callback holds this fixture, so TearDown takes the port out of the slot before the
        // fixture is destroyed.
        FakeDialogPort::Install().playButtonFx = [this] { ++buttonSounds; };
    }
    void TearDown() override { engine::Services().Reset<DialogPort>(); }

    // "UI Root" with a UI camera, the host (optional) and "RootDialog" whose panel has depth 5.
    GameObject& MakeUiRoot(bool withHost) {
        GameObject* root = engine::Resources::Default().Instantiate("Test/UiRoot", nullptr);
        // Paths such as "UI Root/RootDialog" start with this name, so it is set here instead of
        // relying on the name the instance comes with.
        root->SetName("UI Root");
        if (withHost) {
            host = &root->AddComponent<TestHost>();
        }
        return *root;
    }
    // Null captions keep the texts of the layout, and the last argument leaves the touch lock off.
    GameObject* Open(std::string_view resource, const char* title = "T", const char* msg = "M") {
        return Utils::ShowDialog(resource, title, msg, nullptr, nullptr, false, false);
    }
    static int DepthOf(GameObject* dialog) {
        return dialog->GetComponent<engine::Panel>()->Depth();
    }
    void Frames(int n = 1) { UiTesting::RunFrames(world, n); }

    engine::World world;
    TestHost* host = nullptr;
    int buttonSounds = 0;
};

// The root's panel has depth 5, so the first dialog gets 5 + 1 = 6. The list at 9 inside it then
// beats that 6, and the next dialog gets 9 + 1 = 10.
TEST_F(Dialogs, DepthRuleOverTheDialogRoot) {
    MakeUiRoot(true);
    // With no dialog open the maximum is 0; the root's own depth of 5 does not count here.
    EXPECT_EQ(host->GetMaxDialogDepth(), 0);
    GameObject* first = Open("UI/Dialog");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent()->Name(), "RootDialog");
    Frames();
    EXPECT_EQ(DepthOf(first), 6) << "empty root: its own panel depth + 1";
    EXPECT_EQ(host->GetMaxDialogDepth(), 6);
    EXPECT_EQ(host->hideAllMenuCalls, 1);

    // An inner (inactive) list panel deeper than the dialog raises the next dialog above it.
    GameObject& list = world.CreateObject("List", first);
    list.AddComponent<engine::Panel>().SetDepth(9);
    // An inactive panel still counts, so the second dialog stays above it if the list is shown
    // later.
    list.SetActive(false);
    GameObject* second = Open("UI/Dialog_Single");
    Frames();
    EXPECT_EQ(DepthOf(second), 10);
    // The dialog itself is left out of its own rule.
    EXPECT_EQ(host->GetDialogDepth(*second), 10);
}

TEST_F(Dialogs, WithoutHudTheCounterGivesConsecutiveDepths) {
    MakeUiRoot(false);
    // Other tests in the same process may have moved the counter on, so the later depths are
    // compared with the first one and not with fixed numbers.
    std::vector<int> depths;
    for (int i = 0; i < 3; ++i) {
        GameObject* dialog = Open("UI/Dialog");
        Frames();
        depths.push_back(DepthOf(dialog));
    }
    // 11, 12, 13 in a fresh process; never lowered, so always consecutive and above 10.
    EXPECT_GE(depths[0], 11);
    EXPECT_EQ(depths[1], depths[0] + 1);
    EXPECT_EQ(depths[2], depths[0] + 2);
    // Without a HUD the back key is ignored.
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(world.FindPath("UI Root/RootDialog")->ChildCount(), 3u);
}

// Depth decides who answers: the lower dialog sits at 6 and the upper one at 7, so the first back
// key reaches the upper one alone and the second key, once it is gone, the lower.
TEST_F(Dialogs, OnlyTheTopmostDialogAnswersTheBackKey) {
    MakeUiRoot(true);
    std::vector<std::string> results;
    GameObject* lower = Open("UI/Dialog");
    lower->GetComponent<Dialog>()->OnDissMiss = [&](bool ok) {
        results.push_back(ok ? "lower ok" : "lower cancel");
    };
    Frames();
    GameObject* upper = Open("UI/Dialog_Single");
    upper->GetComponent<Dialog>()->OnDissMiss = [&](bool ok) {
        results.push_back(ok ? "upper ok" : "upper cancel");
    };
    Frames();
    UiTesting::Back(world);
    Frames();
    // The single-button dialog has no cancel: the back key confirms it.
    EXPECT_EQ(results, std::vector<std::string>{"upper ok"});
    UiTesting::Back(world);
    Frames();
    EXPECT_EQ(results, (std::vector<std::string>{"upper ok", "lower cancel"}));
    EXPECT_EQ(world.FindPath("UI Root/RootDialog")->ChildCount(), 0u);
    EXPECT_EQ(buttonSounds, 2);
    EXPECT_EQ(host->badgeChecks, 2);
}

// During the tutorial the plain dialog ignores the back key unless its flag allows it, the
// three-button one ignores it too, and the popup alert closes although its row has false.
TEST_F(Dialogs, BackKeyDuringTheTutorial) {
    struct Case {
        const char* resource;
        bool allowOnTutorial;
        bool closes;
    };
    MakeUiRoot(true);
    host->tutorial = true;
    GameObject* dialogRoot = world.FindPath("UI Root/RootDialog");
    for (const Case& c :
         {Case{"UI/Dialog", false, false}, Case{"UI/Dialog", true, true},
          Case{"UI/Dialog_Select3", false, false}, Case{"UI/Dialog_Popup_Alert", false, true}}) {
        SCOPED_TRACE(std::string(c.resource) + (c.allowOnTutorial ? " allowed" : ""));
        GameObject* dialog = engine::Resources::Default().Instantiate(c.resource, dialogRoot);
        ASSERT_NE(dialog, nullptr);
        if (auto* plain = dialog->GetComponent<Dialog>()) {
            plain->AllowBackBtnOnTutorial = c.allowOnTutorial;
        }
        Frames();
        UiTesting::Back(world);
        Frames();
        EXPECT_EQ(dialogRoot->ChildCount(), c.closes ? 0u : 1u);
        // A dialog that ignored the key is still there; it must go before the next row, which
        // counts the root's children exactly.
        Utils::DestroyAllChild(dialogRoot);
        Frames();
    }
}

TEST_F(Dialogs, PausingDialogGivesTheTimeScaleBackOnEveryPath) {
    MakeUiRoot(true);
    GameObject* dialogRoot = world.FindPath("UI Root/RootDialog");
    enum class Path { Ok, CloseDialog, ClearRoot };
    for (Path path : {Path::Ok, Path::CloseDialog, Path::ClearRoot}) {
        SCOPED_TRACE(static_cast<int>(path));
        GameObject* object = Open("UI/Dialog");
        auto* dialog = object->GetComponent<Dialog>();
        // Set between opening and the first frame, the flag takes effect in that frame: the scale
        // is 0 right after it.
        dialog->PauseOnShow = true;
        Frames();
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        // Another component sets 1 while it is open: it is held at 0 again.
        engine::Time::SetTimeScale(1.0f);
        Frames();
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        switch (path) {
            case Path::Ok:
                dialog->OnClick();
                break;
            case Path::CloseDialog:
                dialog->CloseDialog();
                break;
            case Path::ClearRoot:
                // This path skips the dialog's own closing methods, so the scale has to come back
                // from the removal itself.
                Utils::DestroyAllChild(dialogRoot);
                break;
        }
        Frames();
        EXPECT_EQ(dialogRoot->ChildCount(), 0u);
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    }
}

TEST_F(Dialogs, ThreeButtonDialogAnswersOnce) {
    MakeUiRoot(true);
    // The first flag pauses the game, as the time scale of 0 below shows.
    GameObject* object =
        Utils::ShowDialogThreeButton("title", "msg", "one", "two", "back", true, false);
    ASSERT_NE(object, nullptr);
    auto* dialog = object->GetComponent<DialogThreeButton>();
    std::vector<int> answers;
    dialog->OnDissMiss = [&](bool, int index) { answers.push_back(index); };
    Frames();
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(object->FindChild("Btn2/Txt")->GetComponent<engine::Label>()->Text(), "two");
    // Two taps (and the back key) before the object is gone at the end of the frame.
    dialog->OnBtn2Click();
    dialog->OnBtn1Click();
    dialog->OnCancel();
    // The buttons are numbered from 0, so Btn2 reports 1; the later tap and cancel find the dialog
    // already answered and add nothing.
    EXPECT_EQ(answers, std::vector<int>{1});
    Frames();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(world.FindPath("UI Root/RootDialog")->ChildCount(), 0u);
}

TEST_F(Dialogs, TappingButtonsReportsTheResult) {
    MakeUiRoot(true);
    std::vector<bool> results;
    GameObject* object = Open("UI/Dialog");
    object->GetComponent<Dialog>()->OnDissMiss = [&](bool ok) { results.push_back(ok); };
    Frames();
    const auto tap = UiTesting::Tap(world, "UI Root/RootDialog/Dialog/BtnCancel");
    // The dialog is gone after the tap, so only the hit path tells where the touch went.
    EXPECT_EQ(tap.hitPath, "UI Root/RootDialog/Dialog/BtnCancel");
    Frames();
    // The cancel button reports false; true is left for a confirmation.
    EXPECT_EQ(results, std::vector<bool>{false});
}

// The lock and the pause exclude each other: with pausing on, the OK button works from the start
// although the block flag was passed.
TEST_F(Dialogs, BlockTouchLocksButtonsForOneSecondUnlessPausing) {
    MakeUiRoot(true);
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause);
        GameObject* object =
            Utils::ShowDialog("UI/Dialog", "t", "m", nullptr, nullptr, false, true);
        auto* dialog = object->GetComponent<Dialog>();
        dialog->PauseOnShow = pause;
        Frames();
        auto* ok = object->FindChild("BtnOK")->GetComponent<engine::Button>();
        EXPECT_EQ(ok->Enabled(), pause);
        EXPECT_EQ(dialog->IsButtonLockRunning(), !pause);
        if (!pause) {
            UiTesting::Back(world);  // ignored while the lock runs
            EXPECT_FALSE(object->IsDestroyPending());
            // At 30 frames a second 32 frames last about 1.07 s, just past the lock.
            Frames(32);
            EXPECT_TRUE(ok->Enabled());
        }
        dialog->CloseDialog();
        Frames();
    }
}

TEST_F(Dialogs, CheckboxTogglesItsMark) {
    MakeUiRoot(true);
    GameObject* object = Open("UI/Dialog_Check_Single");
    auto* dialog = object->GetComponent<DialogCheckbox>();
    ASSERT_NE(dialog, nullptr);
    dialog->SetCheckboxMessage("do not show again");
    EXPECT_EQ(object->FindChild("CheckMessage/Txt")->GetComponent<engine::Label>()->Text(),
              "do not show again");
    // The stored flag and the visible mark have to change together, so both are checked before and
    // after the toggle.
    GameObject* mark = object->FindChild("CheckMessage/checkbox/check");
    EXPECT_FALSE(dialog->GetCheck());
    EXPECT_FALSE(mark->ActiveSelf());
    dialog->ToggleCheck();
    EXPECT_TRUE(dialog->GetCheck());
    EXPECT_TRUE(mark->ActiveSelf());
}

TEST_F(Dialogs, BuildersSetTheirTexts) {
    MakeUiRoot(true);
    auto text = [](GameObject* root, std::string_view path) {
        return root->FindChild(path)->GetComponent<engine::Label>()->Text();
    };
    // A null caption keeps the resource's text, an empty one empties it.
    GameObject* kept = Utils::ShowDialog("UI/Dialog", "Title", "Body", nullptr, "", false, false);
    const std::string resourceOk = text(kept, "BtnOK/Txt");
    EXPECT_FALSE(resourceOk.empty());
    EXPECT_EQ(text(kept, "Title"), "Title");
    EXPECT_EQ(text(kept, "Msg"), "Body");
    EXPECT_EQ(text(kept, "BtnCancel/Txt"), "");
    EXPECT_EQ(kept->LocalPosition().x, 0.0f);

    // A null second text switches the sub label off, whereas an empty one leaves it active with no
    // text.
    GameObject* noSub = Utils::ShowChatPopupAlert("hello", nullptr);
    EXPECT_FALSE(noSub->FindChild("wndTranslation/TxtSub")->ActiveSelf());
    EXPECT_EQ(text(noSub, "wndTranslation/TxtMsg"), "hello");
    GameObject* emptySub = Utils::ShowChatPopupAlert("hello", "");
    EXPECT_TRUE(emptySub->FindChild("wndTranslation/TxtSub")->ActiveSelf());
    EXPECT_EQ(text(emptySub, "wndTranslation/TxtSub"), "");

    EXPECT_EQ(Utils::ShowDialog("UI/NoSuchDialog", "t", "m", nullptr, nullptr, false, false),
              nullptr);
}

TEST(DialogUtils, ColorFromText) {
    struct Case {
        const char* text;
        // An empty r marks a row whose text gives no colour; g and b are then not read.
        std::optional<float> r, g, b;
    };
    // Commas, dots, blanks and slashes part the numbers, and each is divided by 255, so 128
    // becomes about 0.502. A part that is not a number counts as 0, while two parts are too few
    // for a colour.
    for (const Case& c : {Case{"255,128,0", 1.0f, 128.0f / 255.0f, 0.0f},
                          Case{"255.128.0", 1.0f, 128.0f / 255.0f, 0.0f},
                          Case{"255 128 0", 1.0f, 128.0f / 255.0f, 0.0f},
                          Case{"255/abc/0", 1.0f, 0.0f, 0.0f}, Case{"1,2", {}, {}, {}}}) {
        SCOPED_TRACE(c.text);
        auto color = Utils::GetColorFromString(c.text);
        ASSERT_EQ(color.has_value(), c.r.has_value());
        if (color) {
            EXPECT_FLOAT_EQ(color->r, *c.r);
            EXPECT_FLOAT_EQ(color->g, *c.g);
            EXPECT_FLOAT_EQ(color->b, *c.b);
            EXPECT_FLOAT_EQ(color->a, 1.0f);
        }
    }
}

TEST(DialogUtils, SmallHelpersAtTheirEdges) {
    EXPECT_EQ(Utils::GetFoodTypeString(9), "");
    EXPECT_EQ(Utils::GetFoodTypeString(-1), "");
    EXPECT_EQ(Utils::GetFoodTypeString(4), "str.type.cafe");

    // Three ways to have no photo: no path, a path without a file, and a file with no bytes; each
    // gives null.
    MsgFacebookFriend missing;
    EXPECT_EQ(Utils::GetFacebookPhoto(missing), nullptr);
    missing.photoPath = (fs::temp_directory_path() / "pallamore_no_such_photo.jpg").string();
    EXPECT_EQ(Utils::GetFacebookPhoto(missing), nullptr);
    const fs::path empty = fs::temp_directory_path() / "pallamore_empty_photo.jpg";
    std::ofstream(empty).close();
    MsgFacebookFriend emptyFile;
    emptyFile.photoPath = empty.string();
    EXPECT_EQ(Utils::GetFacebookPhoto(emptyFile), nullptr);
    fs::remove(empty);
}

}  // namespace
}  // namespace pallamore
