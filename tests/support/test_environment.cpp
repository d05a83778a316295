// Linked into every test executable: before any test runs, SDL gets its dummy video and audio
// drivers (tests never open a real window or sound device), PALLAMORE_SOURCE_DIR names the
// repository root and PALLAMORE_ASSETS_DIR the build's generated assets (pictures, atlases, sounds
// and the built-in data), unless the caller already set them. The game's data folder is a fresh
// one of the test process (XDG_DATA_HOME), never the data of whoever runs the tests. After every
// test, no background work it started (a player save, say) may still be counted: a test owns
// its workers and waits for them before it ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/system/background_work.hpp"

#ifndef PALLAMORE_SOURCE_DIR_VALUE
#error "PALLAMORE_SOURCE_DIR_VALUE must be defined by the build"
#endif
#ifndef PALLAMORE_ASSETS_DIR_VALUE
#error "PALLAMORE_ASSETS_DIR_VALUE must be defined by the build"
#endif

namespace {

class NoWorkLeftBehind final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const std::vector<std::string> names = engine::BackgroundWork::Names();
        if (names.empty()) {
            return;
        }
        std::string list;
        for (const std::string& name : names) {
            list += (list.empty() ? "" : ", ") + name;
        }
        ADD_FAILURE() << info.test_suite_name() << "." << info.name()
                      << " ended with background work it did not wait for: " << list;
    }
};

struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("PALLAMORE_SOURCE_DIR", PALLAMORE_SOURCE_DIR_VALUE, 0);
        setenv("PALLAMORE_ASSETS_DIR", PALLAMORE_ASSETS_DIR_VALUE, 0);
        std::string home =
            (std::filesystem::temp_directory_path() / "pallamore-test-home-XXXXXX").string();
        if (mkdtemp(home.data()) != nullptr) {
            dataHome = home;
            setenv("XDG_DATA_HOME", home.c_str(), 1);
        }
        // Appended after the result printer, so it runs before the printer reports the test's
        // end (the end of a test goes to the listeners in reverse order).
        ::testing::UnitTest::GetInstance()->listeners().Append(new NoWorkLeftBehind);
    }
    ~TestEnvironment() {
        if (!dataHome.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dataHome, ignored);
        }
    }
    std::string dataHome;
};

const TestEnvironment gTestEnvironment;

}  // namespace
