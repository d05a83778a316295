// The restaurant world as the player sees it, drawn headless with the game's own layouts, data
// and generated art: a player with many floors in two regions, at the bottom of the building, at
// its top and after a swipe into the second region. The frames are written as PNG files next to
// the test binary for a look; the probes check what must show on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/game_components.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "core/world/world_components.hpp"
#include "engine/anim/animator.hpp"
#include "engine/input/gestures.hpp"
#include "engine/render/canvas.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/ui_helpers.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/ports/online_ports.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/interface/support/quiet_start.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr std::uint32_t kFloorsFirst = 8;
constexpr std::uint32_t kFloorsSecond = 3;

// Two regions owned, eight floors in the first and three in the second, the cuisines in turn,
// a chef on every other floor.
MsgUser RichPlayer() {
    const auto& data = GameDataManager::instance();
    MsgUser user;
    user.user_id = 1;
    user.tutorial_finished = true;
    user.gold = 123'456;
    user.is_muted = true;
    for (const MsgFood& food : data.foods()) {
        MsgUserFood owned;
        owned.uid = food.uid;
        owned.lev = 1;
        user.foods.push_back(owned);
    }
    const auto chefs = data.GetChefList(true);
    std::size_t cuisine = 0;
    std::size_t chef = 0;
    for (std::size_t r = 0; r < 2 && r < data.regions().size(); ++r) {
        const MsgRegion& region = data.regions()[r];
        MsgUserRegion owned;
        owned.uid = region.uid;
        user.regions.push_back(owned);
        const std::uint32_t floors = r == 0 ? kFloorsFirst : kFloorsSecond;
        for (std::uint32_t floor = 1; floor <= floors; ++floor) {
            const MsgStore& store = data.stores()[cuisine++ % data.stores().size()];
            MsgUserStore built;
            built.uid = store.uid;
            built.lev = std::min<std::uint32_t>(
                floor, static_cast<std::uint32_t>(store.upgrade_list.size()));
            built.floor = floor;
            built.region = region.uid;
            user.stores.push_back(built);
            user.stored_gold.push_back(100 * floor);
            if (floor % 2 == 1 && chef < chefs.size()) {
                MsgUserChef hired;
                hired.uid = chefs[chef++]->uid;
                hired.lev = 1;
                hired.star = 1;
                hired.floor = floor;
                hired.region = region.uid;
                user.chefs.push_back(hired);
            }
        }
    }
    return user;
}

class WorldLook : public ::testing::Test {
  protected:
    WorldLook()
        : mFolder(std::filesystem::temp_directory_path() / RandomName()),
          mPrefs(mFolder / "prefs.json") {}

    void SetUp() override {
        std::filesystem::create_directories(mFolder);
        // The skills' wall-clock check fails at once on a closed local port.
        DateTimeServiceSettings::Get().host = "127.0.0.1:9";
        DateTimeServiceSettings::Get().timeoutMs = 200;
        engine::Resources::Default().SetSearchRoots(
            {PALLAMORE_LOOK_RESOURCES_DIR, PALLAMORE_LOOK_ASSETS_DIR});
        engine::Resources::Default().ClearCache();
        RegisterGameComponents();
        mPreviousProvider = ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
        engine::SeedDefaultRandom(7);
        StringTable::ResetInstance();
        auto status = GameDataManager::instance().LoadGameData();
        ASSERT_TRUE(status) << status.Error();
        ASSERT_GE(GameDataManager::instance().regions().size(), 2u);
        auto& users = UserDataManager::instance();
        PlayerSettings services;
        services.dataFolder = mFolder;
        services.preferences = &mPrefs;
        // The HUD's start notices stay away: the social warning was ticked, the swipe hint
        // showed, and the cloud is signed in without a richer copy.
        KobalGameProperty::SetStoreForTesting(&mPrefs);
        testing::KeepStartNoticesAway(mPrefs);
        engine::Services().Install<PlayerPlatformPort>(
            std::make_shared<pallamore::testing::FakePlatformPort>("look-device"));
        users.Settings() = services;
        users.Init();
        users.AdoptUser(RichPlayer());
        mWorld = std::make_unique<engine::World>();
        ASSERT_TRUE(mWorld->LoadSceneNow("Game"));
        StepFor(2.0);
        ASSERT_NE(GameScene::Find(), nullptr);
    }
    void TearDown() override {
        OnlinePorts::ResetToDefaults();
        mWorld.reset();
        KobalGameProperty::SetStoreForTesting(nullptr);
        auto& users = UserDataManager::instance();
        users.WaitForPendingSaves();
        users.Settings() = {};
        pallamore::testing::ResetPlayerPorts();
        GameDataManager::instance().Reset();
        StringTable::ResetInstance();
        ResourceManager::instance().SetProvider(mPreviousProvider);
        engine::Resources::Default().SetSearchRoots({});
        DateTimeServiceSettings::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    void StepFor(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += kFrame)
            mWorld->Step(kFrame);
    }
    // Draws one frame and keeps it as `name`.png next to the test.
    const engine::Image& Shot(const std::string& name) {
        // Only the kept frames are drawn.
        mCanvas.Clear(engine::colors::kBlack);
        mWorld->SetFrameCanvas(&mCanvas);
        mWorld->Step(kFrame);
        mWorld->SetFrameCanvas(nullptr);
        const std::filesystem::path path =
            std::filesystem::path(PALLAMORE_LOOK_OUT_DIR) / ("world_look_" + name + ".png");
        std::string error;
        EXPECT_TRUE(mCanvas.Target().SavePng(path, &error)) << error;
        return mCanvas.Target();
    }
    // Where an object of the world canvas shows on screen.
    engine::RectF ScreenRectOf(engine::GameObject& object) {
        auto* rect = object.GetComponent<engine::CanvasRect>();
        EXPECT_NE(rect, nullptr) << object.Name();
        return rect != nullptr ? rect->ScreenRect(engine::Camera::WorldView(*mWorld))
                               : engine::RectF{};
    }
    // The floor picture of a restaurant: the whole floor.
    engine::RectF FloorRect(const MsgRegion* region, std::int32_t floor) {
        Store* store = GameScene::Find()->GetStoreInfo(floor, region);
        engine::GameObject* bg = store != nullptr ? store->Owner().FindChild("Bg") : nullptr;
        EXPECT_NE(bg, nullptr) << floor;
        return bg != nullptr ? ScreenRectOf(*bg) : engine::RectF{};
    }
    static std::string RandomName() {
        std::random_device rd;
        return "pallamore-world-look-" + std::to_string(rd());
    }

    std::filesystem::path mFolder;
    engine::PreferenceStore mPrefs;
    engine::Canvas mCanvas{720, 1280};
    std::shared_ptr<ResourceProvider> mPreviousProvider;
    std::unique_ptr<engine::World> mWorld;
};

// Pixels of `color` inside `rect` of the frame.
int CountColor(const engine::Image& image, const engine::RectF& rect, engine::Color color) {
    int count = 0;
    for (int y = std::max(0, static_cast<int>(rect.y));
         y < std::min(image.Height(), static_cast<int>(rect.y + rect.height)); ++y) {
        for (int x = std::max(0, static_cast<int>(rect.x));
             x < std::min(image.Width(), static_cast<int>(rect.x + rect.width)); ++x)
            count += image.GetPixel(x, y) == color ? 1 : 0;
    }
    return count;
}

bool OnScreen(const engine::RectF& rect) {
    return rect.x >= -1.0f && rect.x + rect.width <= 721.0f && rect.y + rect.height > 0.0f &&
           rect.y < 1280.0f;
}

TEST_F(WorldLook, FloorsStackUpTheBuildButtonTopsThemAndASwipeShowsTheNextRegion) {
    GameScene& scene = *GameScene::Find();
    ASSERT_EQ(scene.AllStores().size(), kFloorsFirst + kFloorsSecond);
    const MsgRegion* first = &GameDataManager::instance().regions()[0];
    const MsgRegion* second = &GameDataManager::instance().regions()[1];

    // At the bottom the first floors stand on each other from the ground up.
    scene.AdjstScrollContents(GameScene::POSITION::BOTTOM);
    StepFor(0.5);
    Shot("r1_bottom");
    for (std::int32_t floor = 1; floor < 3; ++floor) {
        const engine::RectF lower = FloorRect(first, floor);
        const engine::RectF upper = FloorRect(first, floor + 1);
        EXPECT_TRUE(OnScreen(lower)) << floor;
        EXPECT_NEAR(upper.y + upper.height, lower.y, 1.0f) << floor;
    }

    engine::Vec3 position = scene.Content()->LocalPosition();
    position.y = scene.InitialPosY() - 3.0f * GameScene::kFloorHeight;
    scene.ScrollRect()->SetContentPosition(position);
    StepFor(0.5);
    Shot("r1_middle");

    // At the top the build button shows in the sky above the top floor: the green of the button
    // and the sky's tint of the plain square around it.
    scene.AdjstScrollContents(GameScene::POSITION::TOP);
    StepFor(0.5);
    const engine::Image& top = Shot("r1_top");
    const engine::RectF button = ScreenRectOf(*scene.BtnExpand());
    const engine::RectF topFloor = FloorRect(first, kFloorsFirst);
    ASSERT_TRUE(OnScreen(button));
    EXPECT_LT(button.y + button.height, topFloor.y);
    EXPECT_GT(CountColor(top, button, {76, 175, 80, 255}), static_cast<int>(button.width));
    EXPECT_EQ(top.GetPixel(static_cast<int>(button.x) - 40,
                           static_cast<int>(button.y + button.height / 2)),
              (engine::Color{150, 212, 240, 255}));

    // A swipe to the left brings the second region's floors in and the first's out.
    engine::Gesture swipe;
    swipe.kind = engine::GestureKind::SwipeEnd;
    swipe.direction = engine::SwipeDirection::Left;
    swipe.swipeLength = 300.0f;
    scene.OnSwipeEnd(swipe);
    StepFor(0.6);
    Shot("r2_bottom");
    EXPECT_EQ(scene.CurrentRegion(), second);
    EXPECT_TRUE(OnScreen(FloorRect(second, 1)));
    EXPECT_FALSE(OnScreen(FloorRect(first, 1)));
}

}  // namespace
}  // namespace pallamore
