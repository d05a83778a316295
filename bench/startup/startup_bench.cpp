// Launch to the first frame of the restaurant world through the intro, headless, with the game's
// own installed content read through the patcher (file://): the patch run, the data-file check,
// the loads of the game data and the new player, the scene change and the first world frame.
// Each run starts from an empty data folder, as a first launch does. The counter "md5_share" is
// the part of a launch spent on the MD5 of the listed files (the data-file check).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/game_components.hpp"
#include "app/game_services.hpp"
#include "core/gamedata/constants.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "online/startup/intro_scene.hpp"
#include "online/startup/login_manager.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 30.0;

void RegisterGame() {
    RegisterGameComponents();
    InstallGameServices();
    ResourceManager::instance().SetProvider(
        std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
}

void BM_LaunchToFirstGameFrame(benchmark::State& state) {
    engine::SetMinLogLevel(engine::LogLevel::Error);
    engine::Resources::Default().SetSearchRoots(
        {PALLAMORE_BENCH_RESOURCES_DIR, PALLAMORE_BENCH_ASSETS_DIR});
    RegisterGame();
    std::random_device random;
    const fs::path root =
        fs::temp_directory_path() / ("pallamore-bench-startup-" + std::to_string(random()));
    double launchSeconds = 0.0;
    double md5Seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(root);
        fs::create_directories(root);
        auto data = std::make_unique<engine::ScopedDataFolder>(root);
        engine::ResetDefaultPreferences();
        PlatformSettings::Reset();
        LoginManager::ResetForTesting();
        GameDataManager::instance().Reset();
        Constants::useDownloadData = false;
        state.ResumeTiming();

        const auto start = Clock::now();
        auto world = std::make_unique<engine::World>();
        if (!world->LoadSceneNow("Intro")) {
            state.SkipWithError("no scene \"Intro\"");
            return;
        }
        for (int i = 0; i < 100000 && world->ActiveSceneName() != "Game"; ++i) {
            world->Step(kFrame);
            ++frames;
        }
        if (world->ActiveSceneName() != "Game") {
            state.SkipWithError("the game scene did not load");
            return;
        }
        world->Step(kFrame);  // the first frame of the game scene
        launchSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        state.PauseTiming();
        // The share of the data-file check: the MD5 of every listed ".pb" file, as it ran.
        const auto md5Start = Clock::now();
        for (const std::string& name : LoginManager::ListedNames()) {
            if (name.ends_with(".pb")) {
                benchmark::DoNotOptimize(
                    LoginManager::Md5Sum(LoginManager::Instance().GetFileFullPath(name)));
            }
        }
        md5Seconds += std::chrono::duration<double>(Clock::now() - md5Start).count();
        UserDataManager::instance().WaitForPendingSaves();
        world.reset();
        data.reset();
        state.ResumeTiming();
    }
    fs::remove_all(root);
    state.counters["md5_share"] = launchSeconds > 0.0 ? md5Seconds / launchSeconds : 0.0;
    state.counters["md5_ms"] =
        1000.0 * md5Seconds / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    state.counters["frames"] = static_cast<double>(frames) /
                               static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}
BENCHMARK(BM_LaunchToFirstGameFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pallamore

BENCHMARK_MAIN();
