#pragma once

// The HUD layout (resources/UI/UIRoot.json with its menu panels) over the small fixture world:
// a player with restaurants on the first floors of the first region, the world controller with
// one restaurant object per floor, the quest and active-skill managers. Screens are driven
// through engine::UiTesting taps on scene paths, so every tap goes through the real hit test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "core/world/world_components.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/preferences.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/components/interface_components.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/hud_port.hpp"
#include "interface/menus/menu_components.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/core/player/test_world.hpp"
#include "tests/interface/support/quiet_start.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {

// The texts the screens format (the fixture's string table has none of them); other ids come
// back as themselves.
inline std::string PanelText(std::string_view key) {
    static const std::vector<std::pair<std::string_view, std::string_view>> kTexts{
        {"str.msg.destroy.store.region",
         "Demolish {3} on floor {2} of {1} for {0} gems? Back: {4}"},
        {"str.format.guest.per.min", "{0} guests/min"},
        {"str.msg.min.floor", "Needs {0} floors"},
        {"str.msg.region.condition1", "{0}: {1} restaurants"},
        {"str.msg.region.condition2", "Revenue {0} per second"},
        {"str.msg.confirm.build.region", "Build {2} on floor {1} of {0}?"},
        {"str.msg.confirm.buy.region", "Buy {1} for {0}?"},
        {"str.msg.not.enough.level.korean", "Needs a Korean restaurant at Lv.{0}"},
        {"str.notice", "Notice"},
    };
    for (const auto& [id, text] : kTexts) {
        if (id == key) {
            return std::string(text);
        }
    }
    return std::string(key);
}

// The fixture's assets, with the dialogs of the layout folder ("UI/Dialog...") from the
// engine's resources.
class LayoutDialogsProvider final : public ResourceProvider {
  public:
    LayoutDialogsProvider() : mEngine(engine::Resources::Default()) {}
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override {
        return FromLayouts(path) ? mEngine.Find(path, kind) : mFixture->Find(path, kind);
    }
    engine::GameObject* Instantiate(const Asset& asset, engine::GameObject* parent) override {
        return FromLayouts(asset.path) ? mEngine.Instantiate(asset, parent)
                                       : mFixture->Instantiate(asset, parent);
    }

  private:
    static bool FromLayouts(std::string_view path) {
        return path.rfind("UI/Dialog", 0) == 0 || path == "UI/Tutorial";
    }
    std::shared_ptr<MemoryResourceProvider> mFixture = MakeResources();
    EngineResourceProvider mEngine;
};

class PanelTexts final : public DialogPort {
  public:
    std::string Text(std::string_view key) override { return PanelText(key); }
};

class PanelTest : public ::testing::Test {
  public:
    static std::filesystem::path SourceDir() {
        const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
        return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::current_path();
    }

    // Changes to the fixture's game data before it is loaded.
    virtual void Tune(MsgGameData& doc) { (void)doc; }
    // The player's restaurants: `floors` Korean restaurants in the first region.
    virtual std::uint32_t Floors() const { return 1; }

    void SetUp() override {
        RegisterInterfaceComponents();
        // The fixtures first: their stand-in tutorial overlay replaces the game's.
        std::vector<std::filesystem::path> roots{SourceDir() / "tests/interface/menus/fixtures",
                                                 SourceDir() / "resources"};
        if (const char* assets = std::getenv("PALLAMORE_ASSETS_DIR")) {
            roots.emplace_back(assets);
        }
        engine::Resources::Default().SetSearchRoots(roots);
        engine::Resources::Default().ClearCache();
        engine::Time::SetTimeScale(1.0f);
        engine::Services().Install<DialogPort>(std::make_shared<PanelTexts>());
        engine::Services().Reset<HudPort>();
        // The wall-clock service is not reachable: the skills fall back to the device's clock.
        DateTimeServiceSettings::Get().host = "127.0.0.1:1";
        DateTimeServiceSettings::Get().timeoutMs = 200;

        MsgGameData doc = MakeGameData();
        for (MsgStore& record : doc.stores) {
            for (MsgStoreUpgrade& level : record.upgrade_list) {
                level.gold_capacity = 1000;
            }
        }
        Tune(doc);
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));
        ResourceManager::instance().SetProvider(std::make_shared<LayoutDialogsProvider>());

        auto& users = UserDataManager::instance();
        mSaves = std::filesystem::temp_directory_path() /
                 ("pallamore_panels_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(mSaves);
        std::filesystem::create_directories(mSaves);
        users.Settings().dataFolder = mSaves;
        engine::Services().Install<PlayerPlatformPort>(
            std::make_shared<pallamore::testing::FakePlatformPort>("panel-test-device"));
        MsgUser user;
        user.tutorial_finished = true;
        user.cleared_facebook_data = true;
        user.gold = 0;
        for (std::uint32_t floor = 1; floor <= Floors(); ++floor) {
            MsgUserStore owned;
            owned.uid = uid::kStoreKorean1;
            owned.lev = 1;
            owned.floor = floor;
            owned.region = uid::kRegion1;
            user.stores.push_back(owned);
            user.stored_gold.push_back(0);
        }
        MsgUserFood dish;
        dish.uid = uid::kFoodKorean1;
        dish.lev = 1;
        user.foods.push_back(dish);
        MsgUserRegion region;
        region.uid = uid::kRegion1;
        user.regions.push_back(region);
        users.AdoptUser(user);
        Wallet().Gold = 0;
        Wallet().Gem = 0;

        auto& canvas = world.CreateObject("Canvas", nullptr);
        auto& panel = world.CreateObject("Panel", &canvas);
        auto& scroll = world.CreateObject("ScrollRect", &panel);
        auto& content = world.CreateObject("RectTransform", &scroll);
        world.CreateObject("RootRegion", &content);
        auto& main = world.CreateObject("MainSceneObject", nullptr);
        scene = &main.AddComponent<GameScene>();
        main.AddComponent<QuestManager>();
        main.AddComponent<ActiveSkillManager>();

        KobalGameProperty::SetStoreForTesting(&mProperties);
        testing::KeepStartNoticesAway(mProperties);
        root = engine::Resources::Default().Instantiate("UI/UIRoot", nullptr);
        ASSERT_NE(root, nullptr);
        root->SetName("UI Root");
        ui = root->GetComponent<GameUI>();
        ASSERT_NE(ui, nullptr);
        Frames(2);
        BindStoreObjects();
        Frames();
    }

    // The property store of the test (never saved).
    engine::PreferenceStore mProperties{std::filesystem::temp_directory_path() /
                                        "pallamore-panels-unsaved.json"};

    void TearDown() override {
        UserDataManager::instance().WaitForPendingSaves();
        engine::Services().Reset<DialogPort>();
        pallamore::testing::ResetPlayerPorts();
        OnlinePorts::ResetToDefaults();
        KobalGameProperty::SetStoreForTesting(nullptr);
        DateTimeServiceSettings::Reset();
        std::filesystem::remove_all(mSaves);
    }

    // One restaurant object per record of the first region (the fixture's templates carry none).
    void BindStoreObjects() {
        engine::GameObject* storeRoot =
            world.FindPath("Canvas/Panel/ScrollRect/RectTransform/RootRegion");
        ASSERT_NE(storeRoot, nullptr);
        ASSERT_GT(storeRoot->ChildCount(), 0u);
        engine::GameObject* regionStores = storeRoot->Child(0)->FindChild("RootStore");
        ASSERT_NE(regionStores, nullptr);
        for (engine::GameObject* child : regionStores->Children()) {
            child->SetParent(nullptr);
            child->Destroy();
        }
        MsgUser& user = *UserDataManager::instance().user();
        for (MsgUserStore& record : user.stores) {
            if (record.region != uid::kRegion1) {
                continue;
            }
            auto& object = world.CreateObject("Store" + std::to_string(record.floor), regionStores);
            object.SetLocalPosition({0.0f, 2.0f * static_cast<float>(record.floor - 1), 0.0f});
            object.AddComponent<Store>().SetStoreInfo(record);
        }
    }

    void Frames(int n = 1) { engine::UiTesting::RunFrames(world, n); }
    engine::GameObject* Find(std::string_view path) const { return root->FindChild(path); }
    std::string Text(std::string_view path) const {
        const engine::GameObject* object = Find(path);
        const auto* label = object != nullptr ? object->GetComponent<engine::Label>() : nullptr;
        return label != nullptr ? label->Text() : "<no label at " + std::string(path) + ">";
    }
    bool Enabled(std::string_view path) const {
        const engine::GameObject* object = Find(path);
        const auto* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
        return button != nullptr && button->Interactable();
    }
    bool Shown(std::string_view path) const {
        const engine::GameObject* object = Find(path);
        return object != nullptr && object->ActiveInHierarchy();
    }
    // A tap on the object at the path below "UI Root", through the hit test; fails the test when
    // something else takes the touch.
    void Tap(std::string_view path) {
        const std::string full = "UI Root/" + std::string(path);
        const engine::TapResult result = engine::UiTesting::Tap(world, full);
        ASSERT_TRUE(result.found) << path;
        // The touch went to the object, a child of it, or the widget it sits in (the tapped
        // object may be gone by now: a dialog closes on its own button).
        const auto inside = [](const std::string& a, const std::string& b) {
            return a == b ||
                   (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
        };
        EXPECT_TRUE(!result.hitPath.empty() &&
                    (inside(result.hitPath, full) || inside(full, result.hitPath)))
            << path << " was covered by " << result.hitPath;
    }
    // The share offer that follows builds and quests, turned down.
    void DismissShareOffer() {
        ASSERT_NE(Find("RootDialog/Dialog_Share"), nullptr);
        Tap("RootDialog/Dialog_Share/BtnCancel");
        Frames();
    }
    std::size_t DialogCount() const { return Find("RootDialog")->ChildCount(); }
    engine::GameObject* TopDialog() const {
        engine::GameObject* dialogs = Find("RootDialog");
        return dialogs->ChildCount() > 0 ? dialogs->Child(dialogs->ChildCount() - 1) : nullptr;
    }
    UserEncData& Wallet() { return *UserDataManager::instance().userEnc(); }
    MsgUser& User() { return *UserDataManager::instance().user(); }
    bool SaveWritten() {
        UserDataManager::instance().WaitForPendingSaves();
        return std::filesystem::exists(UserDataManager::instance().UserDataFullPath());
    }
    void ForgetSave() {
        UserDataManager::instance().WaitForPendingSaves();
        std::filesystem::remove(UserDataManager::instance().UserDataFullPath());
    }
    // Renders the screen to `name`.png in the test output folder given by
    // PALLAMORE_SCREENSHOT_DIR (nothing without it).
    void Screenshot(const std::string& name) {
        if (const char* dir = std::getenv("PALLAMORE_SCREENSHOT_DIR")) {
            std::string error;
            EXPECT_TRUE(engine::UiTesting::RenderToPng(
                world, std::filesystem::path(dir) / (name + ".png"), &error))
                << error;
        }
    }

    ScopedTestWorld data;
    engine::World world;
    engine::GameObject* root = nullptr;
    GameUI* ui = nullptr;
    GameScene* scene = nullptr;
    std::filesystem::path mSaves;
};

}  // namespace pallamore::testing
