// The game executable run headless on a fresh data folder: what the player sees after half a
// minute, quitting through the back key's dialog, and repeatable runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/image.hpp"
#include "tests/support/headless_run.hpp"

namespace {

namespace fs = std::filesystem;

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
