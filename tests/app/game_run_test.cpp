// The game executable run headless on a fresh data folder: what the player sees after half a
// minute, quitting through the back key's dialog, every way out of a run saving what was played
// (signals included), and repeatable runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/player/save_cipher.hpp"
#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"
#include "engine/render/image.hpp"
#include "engine/system/file_system.hpp"
#include "tests/support/headless_run.hpp"

namespace {

namespace fs = std::filesystem;
using pallamore::DecodeRecord;
using pallamore::EncodeRecord;
using pallamore::MsgUser;

struct Outcome : pallamore::testing::CommandRun {
    engine::Image shot;
};

// Pixels within a small distance of `color` inside the rows [top, bottom).
int CountNear(const engine::Image& image, engine::Color color, int top, int bottom) {
    auto near = [](int a, int b) { return a - b <= 12 && b - a <= 12; };
    int count = 0;
    for (int y = top; y < bottom && y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const engine::Color c = image.GetPixel(x, y);
            count += near(c.r, color.r) && near(c.g, color.g) && near(c.b, color.b) ? 1 : 0;
        }
    }
    return count;
}

int CountDifferent(const engine::Image& a, const engine::Image& b) {
    int count = 0;
    for (int y = 0; y < a.Height() && y < b.Height(); ++y) {
        for (int x = 0; x < a.Width() && x < b.Width(); ++x) {
            count += a.GetPixel(x, y) == b.GetPixel(x, y) ? 0 : 1;
        }
    }
    return count;
}

class GameRun : public ::testing::Test {
  protected:
    void SetUp() override {
        mDir = fs::temp_directory_path() /
               ("pallamore_game_run_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
        mSource = source != nullptr ? fs::path(source) : fs::current_path();
    }
    void TearDown() override { fs::remove_all(mDir); }

    fs::path DataDir(const std::string& name) const { return mDir / ("data_" + name); }

    // A run on its own fresh data folder `name` with the fixed clock and seed 7.
    Outcome Play(const std::string& name, int frames, const std::string& script = {}) {
        const fs::path shot = mDir / (name + ".png");
        pallamore::testing::HeadlessRun game{
            .binary = PALLAMORE_EXECUTABLE,
            .frames = frames,
            .dataDir = DataDir(name).string(),
            .script = script.empty() ? "" : (mSource / "tests/app/fixtures" / script).string(),
            .screenshot = shot.string(),
            .extraArgs = {"--seed", "7", "--now", "2026-01-05 09:30:00"},
            .env = {{"PALLAMORE_RESOURCES",
                     (mSource / "resources").string() + ":" + PALLAMORE_ASSETS_DIR}},
        };
        Outcome run{game.Run(), {}};
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string error;
        auto image = engine::Image::LoadFile(shot, &error);
        EXPECT_TRUE(image) << error << "\n" << run.output;
        if (image) {
            run.shot = std::move(*image);
        }
        return run;
    }

    fs::path mDir;
    fs::path mSource;
};

// Colours of the HUD and the world the probes look for.
constexpr engine::Color kCollectGreen{76, 175, 80, 255};
constexpr engine::Color kRestaurantWall{243, 230, 207, 255};

TEST_F(GameRun, AfterHalfAMinuteTheRestaurantIsRunning) {
    // A new player: past the start's notices the tutorial's guest is on its way.
    const Outcome early = Play("early", 30, "new_player_start.txt");
    const Outcome late = Play("late", 900, "new_player_start.txt");
    ASSERT_EQ(late.shot.Size(), (engine::SizeI{720, 1280}));
    // The collect button in the lower part of the screen, the first restaurant's wall above it.
    EXPECT_GT(CountNear(late.shot, kCollectGreen, 853, 1280), 4000) << "collect button";
    EXPECT_GT(CountNear(late.shot, kRestaurantWall, 427, 1280), 20000) << "floor 1";
    // The tutorial moved on meanwhile (its text, its guest at the till).
    EXPECT_GT(CountDifferent(early.shot, late.shot), 50);
    EXPECT_EQ(late.output.find("quit the game"), std::string::npos) << late.output;
    // Nothing about sound: no device is looked for and every clip is there.
    EXPECT_EQ(late.output.find("audio"), std::string::npos) << late.output;
    EXPECT_EQ(late.output.find("ALSA"), std::string::npos) << late.output;
}

TEST_F(GameRun, BackKeyThenOkQuitsEarlyAndLeavesASave) {
    const Outcome run = Play("quit", 900, "quit_by_back_key.txt");
    const std::string marker = "the player quit the game at frame ";
    const std::size_t at = run.output.find(marker);
    ASSERT_NE(at, std::string::npos) << run.output;
    const int frame = std::atoi(run.output.c_str() + at + marker.size());
    EXPECT_GE(frame, 70) << "not before the OK tap";
    EXPECT_LT(frame, 90) << "soon after it";
    const fs::path save = DataDir("quit") / ".userv2.dat";
    ASSERT_TRUE(fs::exists(save));
    EXPECT_GT(fs::file_size(save), 0u);
}

TEST_F(GameRun, ABoxTickedDuringTheTutorialIsStillTickedAtTheNextStart) {
    Play("ticked", 120, "tick_social_warning.txt");
    // What the next start reads: the preference file as the run left it.
    const auto prefs = engine::ReadAllText(DataDir("ticked") / "preferences.json");
    ASSERT_TRUE(prefs);
    const std::size_t key = prefs->find("\"HAS_CHECKED_SOCIALWARN\"");
    ASSERT_NE(key, std::string::npos) << *prefs;
    const std::string value = prefs->substr(key, prefs->find('}', key) - key);
    EXPECT_NE(value.find("\"int\": 1"), std::string::npos) << *prefs;
}

// ---- Every way out saves what was played
// ---------------------------------------------------------

constexpr float kPlayedBefore = 100.0f;

// The player's save in `folder` as the game reads it (none when it does not open).
std::optional<MsgUser> ReadPlayer(const fs::path& folder) {
    const auto id = engine::ReadAllText(folder / "device_id");
    const auto bytes = engine::ReadAllBytes(folder / ".userv2.dat");
    if (!id || !bytes) {
        return std::nullopt;
    }
    auto decoded = DecodeRecord<MsgUser>(pallamore::SaveCipher::Decrypt(*bytes, *id));
    return decoded ? std::optional<MsgUser>(std::move(decoded).Value()) : std::nullopt;
}

class WaysOut : public GameRun {
  public:
    // A data folder as the game leaves it for a player past the tutorial with 100 s played: the
    // game's own first start, then its save changed and written back under the folder's id.
    fs::path FinishedPlayer(const std::string& name) {
        const fs::path folder = DataDir(name);
        const pallamore::testing::CommandRun first = Game(folder, 5).Run();
        EXPECT_EQ(first.exitCode, 0) << first.output;
        std::optional<MsgUser> player = ReadPlayer(folder);
        EXPECT_TRUE(player.has_value()) << first.output;
        if (player) {
            player->tutorial_finished = true;
            player->playtime = kPlayedBefore;
            const auto id = engine::ReadAllText(folder / "device_id").value_or("");
            EXPECT_TRUE(engine::WriteFileDurably(
                folder / ".userv2.dat",
                pallamore::SaveCipher::Encrypt(EncodeRecord(*player).Value(), id)));
        }
        return folder;
    }
    pallamore::testing::HeadlessRun Game(const fs::path& folder, int frames,
                                         const std::string& script = {}) const {
        return {
            .binary = PALLAMORE_EXECUTABLE,
            .frames = frames,
            .dataDir = folder.string(),
            .script = script.empty() ? "" : (mSource / "tests/app/fixtures" / script).string(),
            .extraArgs = {"--scene", "Game", "--seed", "7", "--now", "2026-01-05 09:30:00"},
            .env = {{"PALLAMORE_RESOURCES",
                     (mSource / "resources").string() + ":" + PALLAMORE_ASSETS_DIR}},
            .timeoutSeconds = 300,
        };
    }
    // The command of the game in its window (on the display driver of the tests), with no end
    // of its own.
    std::string Windowed(const fs::path& folder) const {
        auto game = Game(folder, 0);
        game.timeoutSeconds = 0;
        std::string command = game.Command();
        const std::string headless = " '--headless' '--frames' '0'";
        command.erase(command.find(headless), headless.size());
        return command;
    }
    // Starts `command` (it must exec the game itself, as `env` does), waits until the game
    // world runs (the HUD has scheduled its week of notifications), then sends `signals` in one
    // go while the game is stopped, so that they all reach it before it acts on the first.
    pallamore::testing::CommandRun Signalled(const std::string& command,
                                             const std::string& signals) const {
        const std::string log = pallamore::testing::ShellQuote((mDir / "signalled.log").string());
        // The log is emptied before the game starts: what the wait below finds is this run's.
        const std::string script =
            ": > " + log + "\n" + command + " >> " + log + " 2>&1 &\n" +
            "pid=$!\n"
            // A game that does not end is stopped after 300 s; the watchdog ends with the game.
            "(w=0; while kill -0 $pid && [ $w -lt 3000 ]; do sleep 0.1; w=$((w+1)); done;"
            " [ $w -lt 3000 ] || kill -KILL $pid) >/dev/null 2>&1 &\n"
            "n=0\n"
            "until grep -q 'localpush_7_2' " +
            log +
            " || ! kill -0 $pid 2>/dev/null || [ $n -ge 3000 ]; do sleep 0.1; n=$((n+1)); done\n"
            "kill -STOP $pid\n"
            "for s in " +
            signals +
            "; do kill -$s $pid; done\n"
            "kill -CONT $pid\n"
            "wait $pid; code=$?\n"
            "wait\n"
            "cat " +
            log +
            "\n"
            "echo \"exit $code\"\n";
        return pallamore::testing::RunCommand("sh -c " + pallamore::testing::ShellQuote(script));
    }
    static int ExitOf(const pallamore::testing::CommandRun& run) {
        const std::size_t at = run.output.rfind("exit ");
        return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + 5);
    }
    // The last frame the run played, as its way out reports it (-1: none).
    static int LastFrame(const pallamore::testing::CommandRun& run) {
        const std::string marker = "the run ends after frame ";
        const std::size_t at = run.output.rfind(marker);
        return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + marker.size());
    }
};

TEST_F(WaysOut, EveryWayOutOfARunSavesTheTimePlayedFirst) {
    struct Case {
        const char* name;
        int frames;          // 0: in its window, in real time
        const char* script;  // "" none
        const char* signal;  // sent once the world runs; null none
    };
    const Case cases[] = {
        {"the script's quit", 100000, "quit_at_frame_90.txt", nullptr},
        {"the end of its frames", 90, "", nullptr},
        {"SIGTERM", 100000000, "", "TERM"},
        {"SIGINT (Ctrl-C)", 100000000, "", "INT"},
        {"SIGTERM to a game in its window", 0, "", "TERM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = FinishedPlayer(c.name);
        pallamore::testing::CommandRun run;
        if (c.signal == nullptr) {
            run = Game(folder, c.frames, c.script).Run();
        } else {
            auto game = Game(folder, c.frames);
            game.timeoutSeconds = 0;  // the script below has its own watchdog
            run = Signalled(c.frames == 0 ? Windowed(folder) : game.Command(), c.signal);
            run.exitCode = ExitOf(run);
        }
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::optional<MsgUser> player = ReadPlayer(folder);
        ASSERT_TRUE(player.has_value()) << run.output;
        EXPECT_TRUE(player->tutorial_finished);
        const int frames = LastFrame(run);
        ASSERT_GT(frames, 0) << run.output;
        if (c.frames > 0) {
            // Headless, every frame plays 1/30 s: the time of every frame up to the last, not
            // that of an earlier periodic save.
            EXPECT_NEAR(player->playtime, kPlayedBefore + static_cast<float>(frames) / 30.0f,
                        2.0f / 30.0f)
                << run.output;
        } else {
            EXPECT_GT(player->playtime, kPlayedBefore) << run.output;
        }
    }
}

TEST_F(WaysOut, ASecondSignalWhileTheGameEndsEndsItAtOnce) {
    const fs::path folder = FinishedPlayer("twice");
    // In its window the game plays in real time: no periodic save comes before the signals.
    const pallamore::testing::CommandRun run = Signalled(Windowed(folder), "INT TERM");
    const int code = ExitOf(run);
    EXPECT_TRUE(code == 128 + 2 || code == 128 + 15) << run.output;
    // Nothing was saved on the way: the save is the one from before the run.
    const std::optional<MsgUser> player = ReadPlayer(folder);
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(player->playtime, kPlayedBefore);
}

TEST_F(GameRun, SameSeedAndScriptGiveTheSameImage) {
    const Outcome first = Play("first", 200, "collect_till.txt");
    const Outcome second = Play("second", 200, "collect_till.txt");
    ASSERT_EQ(first.shot.Size(), (engine::SizeI{720, 1280}));
    EXPECT_EQ(first.shot, second.shot);
}

// The builder's command hands every word and variable to the program as given, quotes and
// spaces included.
TEST(HeadlessRunCommand, WordsAndVariablesReachTheProgramUnchanged) {
    const fs::path dir =
        fs::temp_directory_path() / ("pallamore_headless_command_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path echo = dir / "echo args";
    {
        std::ofstream out(echo);
        out << "#!/bin/sh\nprintf '[%s]' \"$@\"; printf '{%s}{%s}' \"$PALLAMORE_RESOURCES\" "
               "\"${SDL_AUDIODRIVER-unset}\"\n";
    }
    fs::permissions(echo, fs::perms::owner_all);
    const pallamore::testing::HeadlessRun run{
        .binary = echo.string(),
        .frames = 3,
        .script = "it's a file",
        .extraArgs = {"--now", "2026-01-05 09:30:00"},
        .env = {{"PALLAMORE_RESOURCES", "a b:'c'"}},
        .timeoutSeconds = 60,
    };
    const pallamore::testing::CommandRun result = run.Run();
    fs::remove_all(dir);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output,
              "[--headless][--frames][3][--script][it's a file][--now][2026-01-05 09:30:00]"
              "{a b:'c'}{unset}");
}

}  // namespace
