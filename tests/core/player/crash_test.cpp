// A save interrupted at any moment: a child process saves in a loop and is killed with SIGKILL
// at a random moment; the load chain must then give back the newest confirmed snapshot or the
// one after it, never a new player and never a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {
namespace {

class SaveCrashTest : public PlayerTest {};

[[noreturn]] void ChildSaveLoop(const std::filesystem::path& folder, std::uint64_t first, int out) {
    TestServices services(folder);
    UserDataManager manager(services.Make());
    manager.Init();
    manager.user()->name = "crash-test";
    for (std::uint64_t gem = first;; ++gem) {
        manager.userEnc()->Gem = gem;
        manager.SaveUser();
        manager.WaitForPendingSaves();
        manager.CheckUserPrefSave();
        // Confirmed: this snapshot is completely on disk.
        if (write(out, &gem, sizeof gem) != static_cast<ssize_t>(sizeof gem))
            _exit(3);
    }
}

TEST_F(SaveCrashTest, KilledSaverLeavesTheNewestOrThePreviousSnapshot) {
    const auto folder = mTemp.Path();
    {
        // One complete save to start from.
        TestServices services(folder);
        UserDataManager manager(services.Make());
        manager.Init();
        manager.user()->name = "crash-test";
        manager.userEnc()->Gem = 1;
        manager.SaveUser();
        manager.WaitForPendingSaves();
        manager.CheckUserPrefSave();
        ASSERT_TRUE(services.prefs->Save().Ok());
    }
    std::uint64_t confirmed = 1;
    std::mt19937 rng(20261225);
    std::uniform_int_distribution<int> delayMs(0, 40);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            ChildSaveLoop(folder, confirmed + 1, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::uint64_t value = 0;
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            confirmed = value;
        }
        close(fds[0]);

        TestServices services(folder);
        UserDataManager manager(services.Make());
        manager.Init();
        ASSERT_NE(manager.user(), nullptr);
        EXPECT_EQ(manager.user()->name.Str(), "crash-test");
        const std::uint64_t loaded = manager.user()->gem;
        EXPECT_TRUE(loaded == confirmed || loaded == confirmed + 1)
            << "loaded " << loaded << ", confirmed " << confirmed;
        for (const auto& e : *services.events) {
            ADD_FAILURE() << "unexpected event " << e.id;
        }
        manager.WaitForPendingSaves();
        confirmed = loaded;
    }
}

}  // namespace
}  // namespace pallamore::testing
