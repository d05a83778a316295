// One world frame for a player at the end of the built-in content: every region owned, every
// floor built with a restaurant at its top level, every dish at its top level, all of them
// selling. Reports the time of one frame and the simulated seconds per real second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/game_components.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/store.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr std::uint32_t kFloorsPerRegion = 20;

// Every region, `kFloorsPerRegion` floors each, the cuisines in turn, all at their top level.
MsgUser EndOfContentPlayer() {
    const auto& data = GameDataManager::instance();
    MsgUser user;
    user.user_id = 1;
    user.tutorial_finished = true;
    user.gold = 1'000'000;
    for (const MsgFood& food : data.foods()) {
        MsgUserFood owned;
        owned.uid = food.uid;
        owned.lev = static_cast<std::uint32_t>(std::max<std::size_t>(1, food.upgrade_list.size()));
        user.foods.push_back(owned);
    }
    std::size_t cuisine = 0;
    for (const MsgRegion& region : data.regions()) {
        MsgUserRegion owned;
        owned.uid = region.uid;
        user.regions.push_back(owned);
        for (std::uint32_t floor = 1; floor <= kFloorsPerRegion; ++floor) {
            const MsgStore& store = data.stores()[cuisine++ % data.stores().size()];
            MsgUserStore built;
            built.uid = store.uid;
            built.lev = static_cast<std::uint32_t>(store.upgrade_list.size());
            built.floor = floor;
            built.region = region.uid;
            user.stores.push_back(built);
            user.stored_gold.push_back(0);
        }
    }
    return user;
}

class WorldBench {
  public:
    WorldBench()
        : mFolder(std::filesystem::temp_directory_path() / RandomName()),
          mPrefs(mFolder / "prefs.json") {
        engine::SetMinLogLevel(engine::LogLevel::Error);
        std::filesystem::create_directories(mFolder);
        engine::Resources::Default().SetSearchRoots(
            {PALLAMORE_BENCH_RESOURCES_DIR, PALLAMORE_BENCH_ASSETS_DIR});
        RegisterGameComponents();
        ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
        engine::SeedDefaultRandom(42);
        if (auto status = GameDataManager::instance().LoadGameData(); !status)
            throw std::runtime_error("game data: " + status.Error());
        auto& users = UserDataManager::instance();
        PlayerSettings services;
        services.dataFolder = mFolder;
        services.preferences = &mPrefs;
        engine::Services().Install<PlayerPlatformPort>(
            std::make_shared<pallamore::testing::FakePlatformPort>("bench-device"));
        users.Settings() = services;
        users.Init();
        users.AdoptUser(EndOfContentPlayer());
        mWorld = std::make_unique<engine::World>();
        if (!mWorld->LoadSceneNow("Game"))
            throw std::runtime_error("no scene \"Game\"");
        // Past the first frames and the 10 s before the visible window applies.
        for (int i = 0; i < 400; ++i)
            mWorld->Step(kFrame);
    }
    ~WorldBench() {
        mWorld.reset();
        UserDataManager::instance().WaitForPendingSaves();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    engine::World& World() { return *mWorld; }
    std::size_t StoreCount() const {
        GameScene* scene = GameScene::Find();
        return scene != nullptr ? scene->AllStores().size() : 0;
    }

  private:
    static std::string RandomName() {
        std::random_device rd;
        return "pallamore-bench-world-" + std::to_string(rd());
    }
    std::filesystem::path mFolder;
    engine::PreferenceStore mPrefs;
    std::unique_ptr<engine::World> mWorld;
};

void BM_WorldFrame(benchmark::State& state) {
    WorldBench bench;
    if (bench.StoreCount() == 0) {
        state.SkipWithError("no restaurants were built");
        return;
    }
    std::int64_t frames = 0;
    for (auto _ : state) {
        bench.World().Step(kFrame);
        ++frames;
    }
    state.counters["stores"] = static_cast<double>(bench.StoreCount());
    // Simulated seconds per real second: the rate of frames x the frame's game time.
    state.counters["sim_s_per_real_s"] =
        benchmark::Counter(static_cast<double>(frames) * kFrame, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace pallamore

BENCHMARK_MAIN();
