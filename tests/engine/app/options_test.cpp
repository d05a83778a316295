// The command line of the game executable.
#include "engine/app/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ParseAppOptions;

TEST(AppOptionsTest, AcceptsEveryOption) {
    const auto parsed = ParseAppOptions(
        {"--headless", "--frames", "60", "--screenshot", "out.png", "--data-dir", "/tmp/d",
         "--seed", "42", "--now", "2026-01-05 09:30:00", "--script", "s.txt", "--scene", "Game"});
    // Stops here on failure, since the options are dereferenced next.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const engine::AppOptions& o = *parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 60);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.seed, 42u);
    ASSERT_TRUE(o.now);
    // Turning the parsed time back into text must give the argument again.
    EXPECT_EQ(o.now->ToText(), "2026-01-05 09:30:00");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.scene, "Game");
    EXPECT_TRUE(ParseAppOptions({}).options) << "no arguments: a windowed run";
    // --help is reported as a flag in valid options, not as an error.
    EXPECT_TRUE(ParseAppOptions({"--help"}).options->help);
}

TEST(AppOptionsTest, RejectsBadCommandLinesWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // --headless is refused without a frame count. Numbers must be used up completely, so 12x
    // fails, and so do 0 frames and a negative seed. A date needs its time, and 30 February is
    // rejected although its form is right.
    const Case cases[] = {
        {{"--headless"}, "--headless needs --frames"},
        {{"--headless", "--frames"}, "--frames needs"},
        {{"--headless", "--frames", "0"}, "--frames needs"},
        {{"--headless", "--frames", "12x"}, "--frames needs"},
        {{"--seed", "-1"}, "--seed needs"},
        {{"--now", "2026-01-05"}, "is not a date and time"},
        {{"--now", "2026-02-30 10:00:00"}, "is not a date and time"},
        {{"--screenshot"}, "--screenshot needs"},
        {{"--fullscreen"}, "unknown option \"--fullscreen\""},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseAppOptions(c.args);
        // A failed parse leaves options empty and puts the reason in error, which is searched for
        // a fragment.
        EXPECT_FALSE(parsed.options) << c.reason;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    }
}

}  // namespace
