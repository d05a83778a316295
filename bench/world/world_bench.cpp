// One world frame for a player at the end of the built-in content with 80, 400 and 800
// restaurants: every region owned, its floors built with restaurants at their top level, every
// dish and skill at its top level (auto-collect among them, so every till keeps filling and
// emptying), all of them selling: four floors on screen with guests, the rest off screen,
// headless. After the runs a table gives the frame's time, the time per restaurant and the time
// per restaurant over that of the smallest world, next to the targets.
//
// Run pinned to one core, e.g. `taskset -c 3 bench_world`; it repeats and interleaves the cases
// by itself (see main). PALLAMORE_BENCH_QUICK=1 runs each case once, over fewer frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game_components.hpp"
#include "bench/repeated_runs.hpp"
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
// Frames run before the measured ones: past the first frames, the 10 s before the visible window
// applies and the first sales (the pools and the tills have settled).
constexpr int kWarmUpFrames = 400;
constexpr int kStoreCounts[] = {80, 400, 800};
// Targets: the frame of the largest world, and its time per restaurant over the smallest's.
constexpr double kLargestFrameTargetMs = 1.0;
constexpr double kPerStoreGrowthTarget = 1.5;

// `stores` restaurants spread evenly over the regions, the cuisines in turn, all at their top
// level.
MsgUser EndOfContentPlayer(std::size_t stores) {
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
    // Every skill at its top level, auto-collect among them: full tills are emptied, so every
    // restaurant keeps selling however long the benchmark runs.
    for (const MsgSkill& skill : data.skills()) {
        MsgUserSkill owned;
        owned.uid = skill.uid;
        owned.lev = static_cast<std::uint32_t>(std::max<std::size_t>(1, skill.upgrade_list.size()));
        user.skills.push_back(owned);
    }
    const std::size_t floorsPerRegion = stores / std::max<std::size_t>(1, data.regions().size());
    std::size_t cuisine = 0;
    for (const MsgRegion& region : data.regions()) {
        MsgUserRegion owned;
        owned.uid = region.uid;
        user.regions.push_back(owned);
        for (std::uint32_t floor = 1; floor <= floorsPerRegion; ++floor) {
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
    explicit WorldBench(std::size_t stores)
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
        users.AdoptUser(EndOfContentPlayer(stores));
        mWorld = std::make_unique<engine::World>();
        if (!mWorld->LoadSceneNow("Game"))
            throw std::runtime_error("no scene \"Game\"");
        for (int i = 0; i < kWarmUpFrames; ++i)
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

// Each run builds its world and measures a fixed number of frames after the warm-up, so every
// run covers the same span of game time.
void BM_WorldFrame(benchmark::State& state) {
    WorldBench bench(static_cast<std::size_t>(state.range(0)));
    if (bench.StoreCount() == 0) {
        state.SkipWithError("no restaurants were built");
        return;
    }
    for (auto _ : state) {
        bench.World().Step(kFrame);
    }
    state.counters["stores"] = static_cast<double>(bench.StoreCount());
    // Simulated seconds per real second: the rate of frames x the frame's game time.
    state.counters["sim_s_per_real_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}

// Collects the median time per frame of each world for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const auto stores = static_cast<std::size_t>(
                run.counters.count("stores") != 0 ? run.counters.at("stores").value : 0.0);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    mMedian[stores] = run.GetAdjustedRealTime();
                }
            } else {
                mSingle[stores].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const {
        std::printf("\n%8s %12s %14s %18s\n", "stores", "frame", "per store", "per store / first");
        double first = 0.0;
        double largestMs = 0.0;
        double growth = 0.0;
        for (const std::size_t stores : Stores()) {
            const double ms = Time(stores);
            const double perStoreUs = 1000.0 * ms / static_cast<double>(stores);
            if (first == 0.0) {
                first = perStoreUs;
            }
            largestMs = ms;
            growth = perStoreUs / first;
            std::printf("%8zu %9.3f ms %11.3f us %17.2fx\n", stores, ms, perStoreUs, growth);
        }
        if (first == 0.0) {
            return;
        }
        std::printf("\nlargest world's frame %.3f ms (target at most %.1f ms: %s)\n", largestMs,
                    kLargestFrameTargetMs, largestMs <= kLargestFrameTargetMs ? "met" : "MISSED");
        std::printf(
            "time per store, largest over smallest world %.2fx (target at most %.1fx: %s)\n",
            growth, kPerStoreGrowthTarget, growth <= kPerStoreGrowthTarget ? "met" : "MISSED");
    }

  private:
    std::vector<std::size_t> Stores() const {
        std::vector<std::size_t> all;
        for (const auto& [stores, ms] : mMedian) {
            all.push_back(stores);
        }
        for (const auto& [stores, times] : mSingle) {
            if (mMedian.count(stores) == 0) {
                all.push_back(stores);
            }
        }
        std::sort(all.begin(), all.end());
        return all;
    }
    double Time(std::size_t stores) const {
        if (auto it = mMedian.find(stores); it != mMedian.end()) {
            return it->second;
        }
        std::vector<double> v = mSingle.at(stores);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::map<std::size_t, double> mMedian;
    std::map<std::size_t, std::vector<double>> mSingle;
};

}  // namespace
}  // namespace pallamore

// Repeated, interleaved runs (see bench/repeated_runs.hpp); the quick form also runs fewer frames.
int main(int argc, char** argv) {
    const bool quick = pallamore::bench::QuickRun();
    for (const int stores : pallamore::kStoreCounts) {
        benchmark::RegisterBenchmark("World/Frame", pallamore::BM_WorldFrame)
            ->Arg(stores)
            ->ArgName("stores")
            ->Iterations(quick ? 150 : 900)
            ->Unit(benchmark::kMillisecond);
    }
    if (!pallamore::bench::InitializeRepeatedRuns(argc, argv)) {
        return 1;
    }
    pallamore::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
