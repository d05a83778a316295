// The game executable run headless on the demo scene: screenshot, determinism, scripted input,
// and the message without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/image.hpp"
#include "tests/support/run_command.hpp"

namespace {

namespace fs = std::filesystem;

using RunResult = pallamore::testing::CommandRun;

// Builds a shell command. The environment text goes before the executable so that assignments or
// an env call apply to it, and 2>&1 joins the error stream to the output that the tests search.
// Arguments are not quoted here, so callers quote their own paths.
RunResult RunGame(const std::string& arguments, const std::string& environment = {}) {
    return pallamore::testing::RunCommand(environment + " '" + std::string(PALLAMORE_EXECUTABLE) +
                                          "' " + arguments + " 2>&1");
}

class HeadlessRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the directories of parallel runs apart.
        mDir = fs::temp_directory_path() /
               ("pallamore_headless_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
        // Tests run from the repository root; PALLAMORE_SOURCE_DIR names it as well.
        const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
        mSource = source != nullptr ? std::string(source) : fs::current_path().string();
        // A shell assignment that is put in front of the command, pointing the game at the
        // repository's resources.
        mEnv = "PALLAMORE_RESOURCES='" + mSource + "/resources'";
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Runs the game for 60 frames with a fixed seed and clock and loads the screenshot it wrote.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // failure the caller gets an empty image, and the test is already marked as failed.
    engine::Image Shot(const std::string& name, const std::string& extra = {}) {
        const fs::path file = mDir / name;
        const RunResult run = RunGame(
            "--headless --frames 60 --seed 7 --scene Demo --now \"2026-01-05 09:30:00\" "
            "--data-dir '" +
                (mDir / "data").string() + "' --screenshot '" + file.string() + "' " + extra,
            mEnv);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string error;
        auto image = engine::Image::LoadFile(file, &error);
        EXPECT_TRUE(image) << error;
        return image ? *image : engine::Image();
    }

    fs::path mDir;
    std::string mSource;
    std::string mEnv;
};

// Pixels of the demo scene: the button (a rounded rectangle) and the centre of the left image.
constexpr int kButtonX = 200;
constexpr int kButtonY = 1010;
constexpr engine::Color kButtonColor{0x3c, 0x8c, 0x5a, 255};
// The button's colour once it has been tapped.
constexpr engine::Color kButtonTapped{0xd4, 0xa0, 0x17, 255};

TEST_F(HeadlessRunTest, DrawsTheDemoSceneIntoAPortraitPng) {
    const engine::Image shot = Shot("demo.png");
    // Stops the test on a wrong size, before pixels are read at fixed positions.
    ASSERT_EQ(shot.Size(), (engine::SizeI{720, 1280}));
    EXPECT_EQ(shot.GetPixel(kButtonX, kButtonY), kButtonColor);
    EXPECT_EQ(shot.GetPixel(140, 390), (engine::Color{0xff, 0xd1, 0x66, 255}))
        << "the tile image from resources/Demo is drawn";
    int titlePixels = 0;  // the yellow title text
    for (int y = 50; y < 110; ++y) {
        for (int x = 200; x < 520; ++x) {
            const engine::Color c = shot.GetPixel(x, y);
            // Counts strongly yellow pixels in a 320 by 60 area. More than 500 of the 19200 must
            // match, so the check does not depend on exact glyph shapes.
            titlePixels += (c.r > 200 && c.g > 160 && c.b < 140) ? 1 : 0;
        }
    }
    EXPECT_GT(titlePixels, 500);
    // Both probes lie on row 815: x 360 must show the bar's colour, while x 60, outside the clip
    // box, must not.
    EXPECT_EQ(shot.GetPixel(360, 815), (engine::Color{0xef, 0x47, 0x6f, 255}))
        << "the bar inside the clip box";
    EXPECT_NE(shot.GetPixel(60, 815), (engine::Color{0xef, 0x47, 0x6f, 255}))
        << "the bar is cut at the clip box";
}

TEST_F(HeadlessRunTest, SameArgumentsGiveTheSameImage) {
    // Both runs differ only in the name of the screenshot file, and they share one data directory
    // within the test.
    EXPECT_EQ(Shot("a.png"), Shot("b.png"));
}

TEST_F(HeadlessRunTest, ScriptedTapReachesTheButton) {
    const engine::Image shot =
        Shot("tap.png", "--script '" + mSource + "/tests/engine/app/fixtures/tap_button.txt'");
    // The same pixel has kButtonColor in the run without a script, so the changed colour shows
    // that the tap arrived.
    EXPECT_EQ(shot.GetPixel(kButtonX, kButtonY), kButtonTapped);
}

TEST_F(HeadlessRunTest, FailuresExitNonZeroWithAClearMessage) {
    struct Case {
        const char* arguments;
        const char* environment;
        int exitCode;
        const char* message;
    };
    // Removes the display variables for one command. env also accepts the assignment in mEnv that
    // follows these options.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    // By this table, exit code 1 stands for a scene or screenshot failure, 2 for unusable
    // arguments, scripts or data directories, and 3 for a missing display. /dev/null exists but is
    // no directory, so neither it nor a path below it can serve as one.
    const Case cases[] = {
        {"", noDisplay.c_str(), 3, "--headless"},
        {"--headless --frames 2 --scene Nope", "", 1, "scene \"Nope\" was not found"},
        {"--headless --frames 2 --script /nonexistent.txt", "", 2, "cannot read the script"},
        {"--headless --frames 2 --screenshot /nonexistent-dir/x.png", "", 1, "cannot write"},
        {"--frames", "", 2, "--frames needs"},
        {"--headless --frames 2 --data-dir /dev/null", "", 2, "--data-dir '/dev/null' is not"},
        {"--headless --frames 2 --data-dir /dev/null/sub", "", 2, "cannot be made one"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunGame(c.arguments, std::string(c.environment) + " " + mEnv);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        // A substring is enough, so wording around the key phrase may change.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                 << run.output;
    }
    // Help needs neither --headless nor the resources variable.
    const RunResult help = RunGame("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--screenshot FILE"), std::string::npos);
}

}  // namespace
