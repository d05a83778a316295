/*
 * Replaces the process-wide services with test doubles and a temporary folder, then runs the real
 * scene on top of them. SetUp prepares those services and loads the player, Open creates the world
 * and loads the scene, and the frame and touch helpers drive it while the lookup helpers read its
 * object tree by path. Since the services are singletons shared by every test in the process,
 * TearDown has to put them back. Helpers that go through the world need a successful Open first.
 */
#pragma once

// The game scene "Game" in-process, as the executable opens it: the game's layouts, its built-in
// data and generated art, a fresh data folder (a new player: the tutorial runs) and a recording
// link opener. Frames are 1/30 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/world_components.hpp"
#include "engine/anim/animator.hpp"
#include "engine/render/canvas.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/hud_port.hpp"
#include "interface/menus/menu_components.hpp"
#include "interface/ports/online_ports.hpp"
#include "interface/prompts/prompts.hpp"
#include "interface/shop/shop_panel.hpp"
#include "interface/tutorial/tutorial.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {

// GoogleTest builds a new fixture object for each test, so the folder, clock, world and recorded
// links start afresh, while the singletons behind them live on between tests.
class GameFixture : public ::testing::Test {
  public:
    static constexpr double kFrame = 1.0 / 30.0;

    // The clock is manual and starts at ten o'clock in a zone with offset zero, so the machine's
    // own date and zone don't decide a test's outcome. The random folder suffix keeps test
    // processes running side by side out of each other's saves.
    GameFixture()
        : mZone(engine::TimeZone::Fixed(0)),
          mClock(engine::ManualClock::StartingAt(
              *engine::LocalDateTime::FromFields(2026, 12, 27, 10), engine::TimeZone::Fixed(0))),
          mScopedClock(mClock),
          mFolder(std::filesystem::temp_directory_path() /
                  ("pallamore_game_" + std::to_string(std::random_device{}()))),
          mPrefs(mFolder / "prefs.json") {}

    void SetUp() override {
        std::filesystem::create_directories(mFolder);
        // Keeps time lookups on the local machine, with a timeout of 200 ms.
        DateTimeServiceSettings::Get().host = "127.0.0.1:9";
        DateTimeServiceSettings::Get().timeoutMs = 200;
        engine::Resources::Default().SetSearchRoots(
            {PALLAMORE_GAME_RESOURCES_DIR, PALLAMORE_GAME_ASSETS_DIR});
        // Drops resources cached under earlier search roots, so that lookups go through the roots
        // just set.
        engine::Resources::Default().ClearCache();
        engine::RegisterUiComponents();
        engine::RegisterCanvasComponents();
        engine::RegisterAnimComponents();
        RegisterWorldComponents();
        RegisterDialogComponents();
        RegisterUiHelperComponents();
        RegisterHudComponents();
        RegisterMenuComponents();
        RegisterTutorialComponents();
        RegisterPromptComponents();
        RegisterShopComponents();
        // The old provider is kept before the first assertion below can fail: GoogleTest still
        // runs TearDown after a failed SetUp, and TearDown hands this value back.
        mPreviousProvider = ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
        // A fixed seed makes draws from the default generator repeat from run to run.
        engine::SeedDefaultRandom(7);
        StringTable::ResetInstance();
        KobalGameProperty::SetStoreForTesting(&mPrefs);
        // Resetting comes before the cloud double is installed; the other way round would discard
        // the double.
        OnlinePorts::ResetToDefaults();
        // The start's cloud check passes quietly unless a test asks for it: the social warning
        // was ticked away and the cloud answers without a richer copy.
        mPrefs.SetInt("HAS_CHECKED_SOCIALWARN", 1);
        OnlinePorts::InstallCloud(cloud);
        engine::Time::SetTimeScale(1.0f);
        auto status = GameDataManager::instance().LoadGameData();
        ASSERT_TRUE(status) << status.Error();
        engine::Services().Reset<DialogPort>();
        engine::Services().Install<HudPort>(mHud);
        auto& users = UserDataManager::instance();
        // The folder, preference store and platform port are all in place before Init, so the
        // player is loaded from this test's own data.
        PlayerSettings services;
        services.dataFolder = mFolder;
        services.preferences = &mPrefs;
        engine::Services().Install<PlayerPlatformPort>(mPlatform);
        users.Settings() = services;
        users.Init();
        users.WaitForPendingSaves();
    }
    void TearDown() override {
        // The world goes first, while the ports and game data its objects use are still installed.
        mWorld.reset();
        auto& users = UserDataManager::instance();
        // Pending saves must finish before the settings are cleared and the folder is deleted, or
        // a late write could land in a folder being removed.
        users.WaitForPendingSaves();
        users.SetCloudEnabled(false);
        users.Settings() = {};
        pallamore::testing::ResetPlayerPorts();
        engine::Services().Reset<HudPort>();
        engine::Services().Reset<DialogPort>();
        OnlinePorts::ResetToDefaults();
        // Detaches the property store from mPrefs, which is destroyed with the fixture.
        KobalGameProperty::SetStoreForTesting(nullptr);
        GameDataManager::instance().Reset();
        StringTable::ResetInstance();
        ResourceManager::instance().SetProvider(mPreviousProvider);
        engine::Resources::Default().SetSearchRoots({});
        DateTimeServiceSettings::Reset();
        engine::Time::SetTimeScale(1.0f);
        std::error_code ignored;
        // The error code overload reports a failed delete without throwing, so a leftover folder
        // doesn't fail the test.
        std::filesystem::remove_all(mFolder, ignored);
    }

    // A player who finished the tutorial (no overlay).
    static void Finished(MsgUser& user) { user.tutorial_finished = true; }

    // Opens the scene (after `edit` changed the player) and runs its first frames.
    void Open(const std::function<void(MsgUser&)>& edit = {}) {
        // The edit changes the player already loaded by SetUp, and does so before the scene
        // exists, so objects see the changed values from their first frame.
        if (edit) {
            edit(*UserDataManager::instance().user());
        }
        mWorld = std::make_unique<engine::World>();
        // A failed assertion here leaves only Open, not the calling test, which runs on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(mWorld->LoadSceneNow("Game"));
        Frames(2);
        ASSERT_NE(GameScene::Find(), nullptr);
        ASSERT_NE(Hud(), nullptr);
    }
    void Frames(int n = 1) { engine::UiTesting::RunFrames(*mWorld, n, static_cast<float>(kFrame)); }
    // Rounds to the nearest whole frame: 1.1 s gives 33 frames, and 0.01 s gives none.
    void Seconds(double s) { Frames(static_cast<int>(s * 30.0 + 0.5)); }
    engine::TapResult Tap(std::string_view path) { return engine::UiTesting::Tap(*mWorld, path); }
    // A touch released on an empty part of the world (above the bottom menu).
    void TouchAnywhere() { engine::UiTesting::TapPoint(*mWorld, {360.0f, 700.0f}); }
    void Back() { engine::UiTesting::Back(*mWorld); }

    engine::GameObject* Path(std::string_view path) const { return mWorld->FindPath(path); }
    GameUI* Hud() const {
        engine::GameObject* root = Path("UI Root");
        return root != nullptr ? root->GetComponent<GameUI>() : nullptr;
    }
    Tutorial* Overlay() const {
        engine::GameObject* root = Path("UI Root");
        if (root == nullptr) {
            return nullptr;
        }
        for (engine::GameObject* child : root->Children()) {
            if (auto* tutorial = child->GetComponent<Tutorial>()) {
                // A tutorial marked for destruction counts as gone, even though its object is
                // still among the children.
                return child->IsDestroyPending() ? nullptr : tutorial;
            }
        }
        return nullptr;
    }
    TUTORIAL_STEP Step() const {
        const Tutorial* overlay = Overlay();
        // Without an overlay this also answers FIRST_COMMENT, so a test that must tell a finished
        // tutorial from its first step has to check Overlay as well.
        return overlay != nullptr ? overlay->GetStep() : TUTORIAL_STEP::FIRST_COMMENT;
    }
    std::string Text(std::string_view path) const {
        engine::GameObject* object = Path(path);
        auto* label = object != nullptr ? object->GetComponent<engine::Label>() : nullptr;
        // The marker keeps a missing object or label apart from a label whose text is empty.
        return label != nullptr ? label->Text() : std::string("<none>");
    }
    bool Active(std::string_view path) const {
        engine::GameObject* object = Path(path);
        return object != nullptr && object->ActiveInHierarchy();
    }
    engine::GameObject* DialogRoot() const { return Path("UI Root/RootDialog"); }
    // The first open dialog whose object name contains `name`.
    engine::GameObject* Dialog(std::string_view name) const {
        for (engine::GameObject* child : DialogRoot()->Children()) {
            // Matches part of the name, in child order: "Dialog_Nego" also finds
            // "Dialog_Nego_Success" if that is the first match. Dialogs being destroyed are
            // skipped.
            if (!child->IsDestroyPending() && child->Name().find(name) != std::string::npos) {
                return child;
            }
        }
        return nullptr;
    }
    // Looked up on each call, so it follows the manager when a test runs Init again.
    MsgUser& User() { return *UserDataManager::instance().user(); }
    UserEncData& Wallet() { return *UserDataManager::instance().userEnc(); }

    // Draws the current frame to `name`.png next to the test binary.
    void Shot(const std::string& name) {
        const std::filesystem::path out =
            std::filesystem::path(PALLAMORE_GAME_OUT_DIR) / (name + ".png");
        std::string error;
        EXPECT_TRUE(engine::UiTesting::RenderToPng(*mWorld, out, &error)) << error;
    }

    // A cloud saved game that is signed in; `copy` is what it holds.
    class CloudDouble : public CloudPort {
      public:
        bool CloudLoggedIn() const override { return signedIn; }
        // Null means the cloud holds no save. Otherwise the pointer leads into `copy` and is valid
        // only until that is reset.
        const MsgUser* UserCloudData() const override { return copy ? &*copy : nullptr; }
        bool signedIn = true;
        std::optional<MsgUser> copy;
    };

    // The HUD's services with a recording link opener and quit.
    class RecordingHud : public HudPort {
      public:
        void OpenUrl(const std::string& url) override { opened.push_back(url); }
        void QuitApplication() override { ++quits; }
        std::vector<std::string> opened;
        int quits = 0;
    };

    std::shared_ptr<CloudDouble> cloud = std::make_shared<CloudDouble>();
    std::shared_ptr<RecordingHud> mHud = std::make_shared<RecordingHud>();
    // The platform's player port: the save password; tests read the analytics through onEvent.
    std::shared_ptr<FakePlatformPort> mPlatform =
        std::make_shared<FakePlatformPort>("tutorial-device");
    // These references are bound to the first mHud object, so mHud must be declared above them and
    // not be replaced later.
    const std::vector<std::string>& opened = mHud->opened;
    const int& quits = mHud->quits;

  protected:
    // Declaration order matters from here on: mScopedClock is built from mClock, and mPrefs from
    // mFolder.
    engine::ScopedTimeZone mZone;
    std::shared_ptr<engine::ManualClock> mClock;
    engine::ScopedClock mScopedClock;
    std::filesystem::path mFolder;
    engine::PreferenceStore mPrefs;
    std::shared_ptr<ResourceProvider> mPreviousProvider;
    std::unique_ptr<engine::World> mWorld;
};

}  // namespace pallamore::testing
