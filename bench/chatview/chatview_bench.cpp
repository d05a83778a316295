// The chat window open in a busy room: 1,000 received lines a second (33 or 34 a frame at 30
// frames a second) arrive as the websocket hands them over, as text frames into the chat
// transport, and go through its queue, the chat manager, the window and the ticker. The same
// window in a quiet room (the same history shown, no new line) is the reference. Every frame is
// stepped and drawn into the 720x1280 canvas as the headless game does. The run prints the busy
// frame over the quiet one next to the target of 1.2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game_components.hpp"
#include "app/game_services.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/render/canvas.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/chat/chat_manager.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/interface/support/quiet_start.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore {
namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr int kLinesPerSecond = 1000;
constexpr double kTargetRatio = 1.2;

// A player past the tutorial with one restaurant, a chat name and the chat switched on.
MsgUser ChattingPlayer() {
    const auto& data = GameDataManager::instance();
    MsgUser user;
    user.user_id = 1;
    user.name = "bencher";
    user.tutorial_finished = true;
    user.cleared_facebook_data = true;
    user.is_muted = true;
    user.refused_localpush = true;
    user.gold = 1'000'000;
    const MsgRegion& region = data.regions().front();
    MsgUserRegion owned;
    owned.uid = region.uid;
    user.regions.push_back(owned);
    MsgUserStore store;
    store.uid = data.stores().front().uid;
    store.lev = 1;
    store.floor = 1;
    store.region = region.uid;
    user.stores.push_back(store);
    user.stored_gold.push_back(0);
    user.resources.assign(data.resources().size(), 0);
    return user;
}

// Received lines as the server relays them: other players of every grade, some with their
// nickname icon, short lines and lines long enough to wrap.
std::vector<std::string> RoomFrames(std::size_t count) {
    const auto& nicknames = GameDataManager::instance().nicknames();
    std::vector<std::string> frames;
    frames.reserve(count);
    std::mt19937 random(5);
    for (std::size_t i = 0; i < count; ++i) {
        const int sender = static_cast<int>(random() % 60);
        std::string msg = "line " + std::to_string(i) + " from the busy room";
        if (i % 4 == 0) {
            msg +=
                ", and a long one that does not fit on one row of the chat window, so it "
                "wraps onto a second row";
        }
        ChatJson data = ChatJson::object();
        data["identifier"] = std::to_string(1000 + sender);
        data["name"] = "guest" + std::to_string(sender);
        data["msg"] = msg;
        const std::uint32_t nick =
            !nicknames.empty() && i % 3 == 0 ? nicknames[i % nicknames.size()].uid : 0;
        data["metadata"] = {{"userGrade", std::to_string(sender % 6 + 1)},
                            {"msgType", "user"},
                            {"msgId", std::to_string(i + 1)},
                            {"nickname", std::to_string(nick)}};
        frames.push_back(*EncodeChatEvent("chat", &data));
    }
    return frames;
}

class ChatWindowBench {
  public:
    ChatWindowBench()
        : mFolder(std::filesystem::temp_directory_path() / RandomName()),
          mPrefs(mFolder / "prefs.json"),
          mCanvas(720, 1280) {
        engine::SetMinLogLevel(engine::LogLevel::Error);
        std::filesystem::create_directories(mFolder);
        engine::Resources::Default().SetSearchRoots(
            {PALLAMORE_BENCH_RESOURCES_DIR, PALLAMORE_BENCH_ASSETS_DIR});
        RegisterGameComponents();
        InstallGameServices();
        engine::Services().Install<PlayerPlatformPort>(
            std::make_shared<pallamore::testing::FakePlatformPort>("bench-device"));
        ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
        engine::SeedDefaultRandom(42);
        if (auto status = GameDataManager::instance().LoadGameData(); !status) {
            throw std::runtime_error("game data: " + status.Error());
        }
        // A chat host that refuses connections: the transport exists and takes the lines the
        // way its websocket hands them over, and no line goes out of the machine.
        PlatformSettings::Get().chatHost = "127.0.0.1:9";
        auto& users = UserDataManager::instance();
        PlayerSettings services;
        services.dataFolder = mFolder;
        services.preferences = &mPrefs;
        users.Settings() = services;
        users.Init();
        users.AdoptUser(ChattingPlayer());
        mPrefs.SetInt("chat_activate", 1);
        KobalGameProperty::SetStoreForTesting(&mPrefs);
        testing::KeepStartNoticesAway(mPrefs);
        mWorld = std::make_unique<engine::World>();
        mWorld->SetScreenSize({720, 1280});
        mWorld->SetFrameCanvas(&mCanvas);
        if (!mWorld->LoadSceneNow("Game")) {
            throw std::runtime_error("no scene \"Game\"");
        }
        Frames(60);
        OnlinePorts::Chat().OpenWindow();
        // A full window of history in both rooms.
        for (const std::string& frame : RoomFrames(60)) {
            Transport().OnMessage(frame);
        }
        Frames(60);
        mFrames = RoomFrames(kLinesPerSecond * 4);
    }
    ~ChatWindowBench() {
        mWorld.reset();
        UserDataManager::instance().WaitForPendingSaves();
        KobalGameProperty::SetStoreForTesting(nullptr);
        OnlinePorts::ResetToDefaults();
        PlatformSettings::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    bool WindowOpen() const { return OnlinePorts::Chat().IsWindowActive(); }

    // One frame; in the busy room the lines of a 30th of a second arrive first.
    void Frame(bool busy) {
        if (busy) {
            mOwed += kLinesPerSecond * kFrame;
            for (; mOwed >= 1.0; mOwed -= 1.0) {
                Transport().OnMessage(mFrames[mNext++ % mFrames.size()]);
            }
        }
        mWorld->Step(kFrame);
    }

  private:
    static std::string RandomName() {
        std::random_device rd;
        return "pallamore-bench-chatview-" + std::to_string(rd());
    }
    static VyChatCompo& Transport() { return *ZuChatManager::Instance().ChatCompo(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            mWorld->Step(kFrame);
        }
    }

    std::filesystem::path mFolder;
    engine::PreferenceStore mPrefs;
    engine::Canvas mCanvas;
    std::unique_ptr<engine::World> mWorld;
    std::vector<std::string> mFrames;
    std::size_t mNext = 0;
    double mOwed = 0.0;
};

// Seconds of a busy room (1,000 lines) and of a quiet one (none) take turns, so that a machine
// busy for a moment slows both alike; each frame is timed on its own, and the medians of the
// two kinds are compared.
void BM_ChatWindowBusyAgainstQuiet(benchmark::State& state) {
    ChatWindowBench bench;
    if (!bench.WindowOpen() || ZuChatManager::Instance().ChatCompo() == nullptr) {
        state.SkipWithError("the chat window did not open");
        return;
    }
    for (int i = 0; i < 90; ++i) {  // three busy seconds first: the room is as busy as it gets
        bench.Frame(true);
    }
    std::vector<double> busy;
    std::vector<double> quiet;
    std::int64_t frame = 0;
    for (auto _ : state) {
        const bool busySecond = (frame++ / 30) % 2 == 0;
        const auto start = std::chrono::steady_clock::now();
        bench.Frame(busySecond);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        (busySecond ? busy : quiet).push_back(ms);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) {
            return 0.0;
        }
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double busyMs = median(busy);
    const double quietMs = median(quiet);
    const double ratio = quietMs > 0.0 ? busyMs / quietMs : 0.0;
    state.counters["busy_ms"] = busyMs;
    state.counters["quiet_ms"] = quietMs;
    state.counters["ratio"] = ratio;
    std::printf(
        "chat window frame: quiet room %.3f ms, 1,000 lines a second %.3f ms, "
        "busy / quiet %.2fx (target <= %.1fx)%s\n",
        quietMs, busyMs, ratio, kTargetRatio, ratio <= kTargetRatio ? "" : "  OVER THE TARGET");
}
// 20 seconds of frames, ten busy and ten quiet, in one run.
BENCHMARK(BM_ChatWindowBusyAgainstQuiet)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
}  // namespace pallamore

BENCHMARK_MAIN();
