// The chat window open in a busy room: 1,000 received lines a second (33 or 34 a frame at 30
// frames a second) arrive as the websocket hands them over, as text frames into the chat
// transport, and go through its queue, the chat manager, the window and the ticker. The same
// window in a quiet room (the same history shown, no new line) is the reference. Every frame is
// stepped and drawn into the 720x1280 canvas as the headless game does. The table at the end
// prints the busy frame over the quiet one next to the target of 1.2.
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

void BM_ChatWindowFrame(benchmark::State& state) {
    const bool busy = state.range(0) != 0;
    ChatWindowBench bench;
    if (!bench.WindowOpen() || ZuChatManager::Instance().ChatCompo() == nullptr) {
        state.SkipWithError("the chat window did not open");
        return;
    }
    for (int i = 0; i < 90; ++i) {  // three seconds in: the room is as busy as it gets
        bench.Frame(busy);
    }
    for (auto _ : state) {
        bench.Frame(busy);
    }
    state.counters["lines/s"] = busy ? kLinesPerSecond : 0;
}
BENCHMARK(BM_ChatWindowFrame)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Collects each case's time per frame (the median when repeated) for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // "BM_ChatWindowFrame/busy:1/min_time:2.000" -> "BM_ChatWindowFrame/busy:1"
            std::string name = run.run_name.str();
            if (const std::size_t at = name.find("/min_time:"); at != std::string::npos) {
                name.erase(at);
            }
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    mMedian[name] = run.GetAdjustedRealTime();
                }
            } else {
                mSingle[name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        if (auto it = mMedian.find(name); it != mMedian.end()) {
            return it->second;
        }
        if (auto it = mSingle.find(name); it != mSingle.end() && !it->second.empty()) {
            std::vector<double> v = it->second;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        }
        return -1.0;
    }

  private:
    std::map<std::string, double> mMedian;
    std::map<std::string, std::vector<double>> mSingle;
};

}  // namespace
}  // namespace pallamore

// Unless the command line says otherwise, each case runs five times, the runs shuffled among
// each other, and the table takes the medians.
int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=5",
                              "--benchmark_enable_random_interleaving=true"};
    for (std::string& d : defaults) {
        args.push_back(d.data());
    }
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    pallamore::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double quiet = reporter.Time("BM_ChatWindowFrame/busy:0");
    const double busy = reporter.Time("BM_ChatWindowFrame/busy:1");
    if (quiet > 0.0 && busy > 0.0) {
        const double ratio = busy / quiet;
        std::printf("\n%-44s %8.3f ms\n%-44s %8.3f ms\n%-44s %8.2fx (target <= %.1fx)%s\n",
                    "chat window, quiet room", quiet, "chat window, 1,000 lines a second", busy,
                    "busy / quiet", ratio, pallamore::kTargetRatio,
                    ratio <= pallamore::kTargetRatio ? "" : "  OVER THE TARGET");
    }
    benchmark::Shutdown();
    return 0;
}
