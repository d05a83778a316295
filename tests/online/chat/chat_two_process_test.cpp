// Two game processes chat: two headless `pallamore` runs, each on its own data folder with a
// finished-tutorial player and the chat switched on, join pallamore-chat-server on loopback (one
// server, then two servers sharing their rooms through redis). Each run's input script opens the
// chat window with the HUD's chat button, taps the chat input, types its line on the keyboard
// and submits it with Return. Anna closes the window afterwards, so her ticker shows Bruno's
// line; Bruno keeps it open, so his window shows Anna's. Screenshots are left next to the binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/player/platform_player_port.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/render/image.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/preferences.hpp"
#include "tests/interface/menus/screen_fixture.hpp"
#include "tests/online/chat/chat_test_support.hpp"
#include "tests/online/chat/chat_views_fixture.hpp"
#include "tests/support/headless_run.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {
namespace {

namespace fs = std::filesystem;

// The screens' finished-tutorial player, without opening their scene.
struct Players : GameScreen {
    static MsgUser Finished() { return BasePlayer(); }
};

// Headless frames run as fast as they can while the chat talks in real time: the scripts leave
// the connection many frames to come up, and the runs go on long after the last line.
constexpr int kFrames = 1200;
constexpr int kOpen = 150;  // the HUD's chat button
constexpr int kAnnaSays = 300;
constexpr int kAnnaCloses = 360;
constexpr int kBrunoSays = 600;

const char* const kAnnaLine = "Ciao Bruno, come va?";
const char* const kBrunoLine = "Benissimo, Anna!";

using GameRun = CommandRun;

class TwoProcessChat : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device device;
        mDir = fs::temp_directory_path() /
               ("pallamore_two_process_" + std::to_string(device()) + std::to_string(device()));
        fs::create_directories(mDir);
        LoadGameData();
    }
    void TearDown() override {
        GameDataManager::instance().Reset();
        ResourceManager::instance().SetProvider(mPreviousProvider);
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    void LoadGameData() {
        // The game data's records keep only what the resources hold, as in the game.
        engine::Resources::Default().SetSearchRoots(
            {PALLAMORE_SCREENS_RESOURCES_DIR, PALLAMORE_SCREENS_ASSETS_DIR});
        engine::Resources::Default().ClearCache();
        mPreviousProvider = ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));
        auto bytes =
            engine::ReadAllBytes(fs::path(PALLAMORE_SCREENS_ASSETS_DIR) / "CommonData/gamedata.pb");
        ASSERT_TRUE(bytes.has_value());
        auto decoded = DecodeRecord<MsgGameData>(*bytes);
        ASSERT_TRUE(decoded);
        ASSERT_TRUE(
            GameDataManager::instance().LoadGameDataFromDocument(std::move(decoded).Value()));
    }

    // A data folder as the game leaves it for a player past the tutorial: the save written by the
    // game's own player code with the folder's device id, the chat switched on in the properties
    // and the start notices already seen.
    fs::path PreparePlayer(const std::string& name, std::uint64_t id) {
        const fs::path folder = mDir / ("data_" + name);
        fs::create_directories(folder);
        engine::ScopedDataFolder scoped(folder);
        engine::ResetDefaultPreferences();
        engine::PreferenceStore& prefs = engine::DefaultPreferences();
        auto& users = UserDataManager::instance();
        // The game's own platform port: the save password is the folder's device id.
        PlatformPlayerPort platform;
        ScopedPort<PlayerPlatformPort> installed(platform);
        users.Settings().dataFolder = folder;
        users.Settings().preferences = &prefs;
        users.Init();
        MsgUser user = Players::Finished();
        user.user_id = id;
        user.name = name;
        users.AdoptUser(user);
        users.SaveUser();
        users.WaitForPendingSaves();
        users.Settings() = PlayerSettings{};
        prefs.SetInt("chat_activate", 1);
        // The first run on a device switches the chat off; this player has been here before.
        prefs.SetInt("has_checked_socialwarn", 1);
        prefs.SetInt("HAS_CHECKED_SOCIALWARN", 1);
        prefs.SetInt("did_show_scroll_tutorial", 1);
        EXPECT_TRUE(prefs.Save());
        engine::ResetDefaultPreferences();
        return folder;
    }

    fs::path WriteScript(const std::string& name, int says, const std::string& line, int closes) {
        const fs::path file = mDir / (name + ".txt");
        std::ofstream out(file);
        // The start's notice (no cloud sign-in on the desktop) is dismissed first.
        out << "45 tap-path \"UI Root/RootDialog/Dialog_Single/BtnOK\"\n"
            << kOpen << " tap-path \"" << kTicker << "/BtnChat\"\n"
            << says << " tap-path \"" << kChatInput << "\"\n"
            << says + 2 << " type \"" << line << "\"\n"
            << says + 4 << " key return\n";
        if (closes > 0) {
            out << closes << " tap-path \"" << kWindow << "/wndTranslation/TopBar/BtnClose\"\n";
        }
        return file;
    }

    // One headless game run against the chat server `host`, bounded in time (generously: the
    // thread-sanitized game runs only a few frames a second).
    static GameRun Play(const fs::path& data, const fs::path& script, const fs::path& shot,
                        const std::string& host) {
        const HeadlessRun game{
            .binary = PALLAMORE_EXECUTABLE,
            .frames = kFrames,
            .dataDir = data.string(),
            .script = script.string(),
            .screenshot = shot.string(),
            .env = {{"PALLAMORE_RESOURCES", std::string(PALLAMORE_SCREENS_RESOURCES_DIR) + ":" +
                                                PALLAMORE_SCREENS_ASSETS_DIR},
                    {"PALLAMORE_CHAT_HOST", host},
                    {"PALLAMORE_CHAT_CA", chattest::TestPki::Get().caCert.string()}},
            .timeoutSeconds = 500,
        };
        return game.Run();
    }

    void Chat(const std::string& hostA, const std::string& hostB, const std::string& shots) {
        const fs::path anna = PreparePlayer("Anna", 101);
        const fs::path bruno = PreparePlayer("Bruno", 202);
        const fs::path annaScript = WriteScript("anna", kAnnaSays, kAnnaLine, kAnnaCloses);
        const fs::path brunoScript = WriteScript("bruno", kBrunoSays, kBrunoLine, 0);
        const fs::path out(PALLAMORE_SCREENS_OUT_DIR);
        const fs::path annaShot = out / (shots + "_anna_ticker.png");
        const fs::path brunoShot = out / (shots + "_bruno_window.png");
        fs::remove(annaShot);
        fs::remove(brunoShot);

        GameRun annaRun;
        GameRun brunoRun;
        std::thread a([&] { annaRun = Play(anna, annaScript, annaShot, hostA); });
        std::thread b([&] { brunoRun = Play(bruno, brunoScript, brunoShot, hostB); });
        a.join();
        b.join();
        ASSERT_EQ(annaRun.exitCode, 0) << annaRun.output;
        ASSERT_EQ(brunoRun.exitCode, 0) << brunoRun.output;
        std::string error;
        const auto annaImage = engine::Image::LoadFile(annaShot, &error);
        ASSERT_TRUE(annaImage) << error;
        const auto brunoImage = engine::Image::LoadFile(brunoShot, &error);
        ASSERT_TRUE(brunoImage) << error;
        ASSERT_EQ(brunoImage->Size(), (engine::SizeI{720, 1280}));
        // Bruno's open window lists two players' lines under the channel notice: Anna's first,
        // then his own (his alone would fill one row).
        EXPECT_GT(BlueText(*brunoImage, 270, 305), 300) << "Anna's line in Bruno's window";
        EXPECT_GT(BlueText(*brunoImage, 306, 340), 300) << "Bruno's own line";
        // Anna's closed window leaves the ticker showing the newest line.
        EXPECT_GT(BlueText(*annaImage, 190, 235), 300) << "a line in Anna's ticker";
    }

    // Pixels of the chat lines' blue text in the rows [top, bottom).
    static int BlueText(const engine::Image& image, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom && y < image.Height(); ++y) {
            for (int x = 20; x < 640 && x < image.Width(); ++x) {
                const engine::Color c = image.GetPixel(x, y);
                count += c.b > c.r + 80 && c.b > c.g + 30 ? 1 : 0;
            }
        }
        return count;
    }

    fs::path mDir;
    std::shared_ptr<ResourceProvider> mPreviousProvider;
};

TEST_F(TwoProcessChat, TwoGamesChatThroughOneServer) {
    chattest::ChatServerProcess server;
    ASSERT_TRUE(server.Ok());
    Chat(server.Host(), server.Host(), "chat_two_process_one_server");
}

TEST_F(TwoProcessChat, TwoGamesOnTwoServersSharingRoomsChat) {
    chattest::RedisProcess redis;
    ASSERT_TRUE(redis.Ok());
    chattest::ChatServerProcess one({"--redis", redis.Url()});
    chattest::ChatServerProcess two({"--redis", redis.Url()});
    ASSERT_TRUE(one.Ok() && two.Ok());
    Chat(one.Host(), two.Host(), "chat_two_process_two_servers");
}

}  // namespace
}  // namespace pallamore::testing
