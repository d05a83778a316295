// Linked into every test executable: before any test runs, SDL gets its dummy video and audio
// drivers (tests never open a real window or sound device), PALLAMORE_SOURCE_DIR names the
// repository root and PALLAMORE_ASSETS_DIR the build's generated assets (pictures, atlases, sounds
// and the built-in data), unless the caller already set them. The game's data folder is a fresh
// one of the test process (XDG_DATA_HOME), never the data of whoever runs the tests, and its
// temporary files go to a folder of its own (TMPDIR). After every test, no background work it
// started (a player save, say) may still be counted: a test owns its workers and waits for them
// before it ends. Under ThreadSanitizer it also names the races it does not report (at the end).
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
        // Temporary files of this process only (TMPDIR), so that test programs running at the
        // same time (two build trees, or two checkouts on one machine) never share the fixed
        // names some tests give their scratch folders. Others may pass through it (a test runs
        // code as another user on a folder it prepared inside), not write in it.
        std::string temp =
            (std::filesystem::temp_directory_path() / "pallamore-test-XXXXXX").string();
        if (mkdtemp(temp.data()) != nullptr) {
            ownTemp = temp;
            std::error_code ignored;
            std::filesystem::permissions(
                temp,
                std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec,
                ignored);
            setenv("TMPDIR", temp.c_str(), 1);
        }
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
        std::error_code ignored;
        if (!dataHome.empty()) {
            std::filesystem::remove_all(dataHome, ignored);
        }
        if (!ownTemp.empty()) {
            std::filesystem::remove_all(ownTemp, ignored);
        }
    }
    std::string ownTemp;
    std::string dataHome;
};

const TestEnvironment gTestEnvironment;

}  // namespace

// OpenSSL is not built with ThreadSanitizer: its reference counts and locks are atomics that the
// sanitizer cannot see. So the last release of a TLS object shared between threads (a client
// context that the chat's socket thread frees after a test's own server let go of the same
// shared object on the main thread) shows as a race inside libcrypto. Races whose stacks lie in
// OpenSSL are not reported; races in our code still are.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "race:libcrypto.so\n"
           "race:libssl.so\n";
}
#endif
