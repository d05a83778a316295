// A save interrupted at any moment: a child process saves in bursts (one to three saves one
// after the other, as one action of the player can start) and is killed with SIGKILL at a random
// moment; the load chain must then give back the newest confirmed snapshot or one written after
// it, whole (no field of another snapshot), never a new player and never a failure. Some trials
// then damage the save file as a failing disk would (emptied, cut short, a flipped bit): the load
// must still give a whole snapshot, at worst the one before the newest confirmed.
//
// PALLAMORE_SAVE_CRASH_TRIALS (default 40) and PALLAMORE_SAVE_CRASH_SEED (default fixed) let a
// long run explore many more moments: the cases are drawn from the seed, so a failing seed can be
// run again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/system/file_system.hpp"
#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "crash-test";
constexpr std::uint64_t kMaxBurst = 3;

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Every field a snapshot sets follows from its number, so a record made of two snapshots shows.
void Stamp(UserDataManager& manager, std::uint64_t n) {
    manager.userEnc()->Gem = n;
    manager.userEnc()->Gold = n * 3;
    manager.user()->playtime = static_cast<float>(n % 1000);
}

[[noreturn]] void ChildSaveLoop(const fs::path& folder, std::uint64_t first, std::uint64_t seed,
                                int out) {
    TestServices services(folder);
    UserDataManager manager(services.Make());
    manager.Init();
    manager.user()->name = kName;
    // Started: the parent's random moment counts from here, however long the start took.
    constexpr std::uint64_t kStarted = 0;
    if (write(out, &kStarted, sizeof kStarted) != static_cast<ssize_t>(sizeof kStarted)) {
        _exit(3);
    }
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::uint64_t> burst(1, kMaxBurst);
    for (std::uint64_t n = first;;) {
        const std::uint64_t saves = burst(rng);
        for (std::uint64_t i = 0; i < saves; ++i, ++n) {
            Stamp(manager, n);
            manager.SaveUser();
        }
        manager.WaitForPendingSaves();
        manager.CheckUserPrefSave();
        // Confirmed: the burst's last snapshot is completely on disk.
        const std::uint64_t confirmed = n - 1;
        if (write(out, &confirmed, sizeof confirmed) != static_cast<ssize_t>(sizeof confirmed))
            _exit(3);
    }
}

enum class Damage { None, Emptied, CutShort, BitFlipped };

void Apply(Damage damage, const fs::path& file, std::mt19937_64& rng) {
    std::optional<engine::Bytes> bytes = engine::ReadAllBytes(file);
    if (!bytes || bytes->empty()) {
        return;
    }
    switch (damage) {
        case Damage::None:
            return;
        case Damage::Emptied:
            bytes->clear();
            break;
        case Damage::CutShort:
            bytes->resize(std::uniform_int_distribution<std::size_t>(0, bytes->size() - 1)(rng));
            break;
        case Damage::BitFlipped: {
            // In the first block or the last two: the record's start, its end and the padding.
            const std::size_t size = bytes->size();
            std::size_t at = std::uniform_int_distribution<std::size_t>(0, 47)(rng);
            at = at < 16 || size < 48 ? at % size : size - 48 + at;
            (*bytes)[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        }
    }
    ASSERT_TRUE(engine::WriteAllBytes(file, *bytes));
}

class SaveCrashTest : public PlayerTest {};

struct Loaded {
    std::uint64_t value = 0;
    std::vector<RecordedEvent> events;
};

// A start of the game on `folder`: the snapshot it loads, checked to be whole.
Loaded Load(const fs::path& folder) {
    TestServices services(folder);
    UserDataManager manager(services.Make());
    Loaded loaded;
    EXPECT_TRUE(manager.Init());
    if (manager.user() == nullptr) {
        ADD_FAILURE() << "no player";
        return loaded;
    }
    EXPECT_EQ(manager.user()->name.Str(), kName) << "a new player";
    loaded.value = manager.user()->gem;
    EXPECT_EQ(manager.user()->gold, loaded.value * 3) << "fields of two snapshots";
    EXPECT_EQ(manager.user()->playtime, static_cast<float>(loaded.value % 1000));
    manager.WaitForPendingSaves();
    loaded.events = *services.events;
    return loaded;
}

TEST_F(SaveCrashTest, KilledSaverLeavesTheNewestOrALaterWholeSnapshot) {
    const fs::path folder = mTemp.Path() / "game";
    const fs::path damaged = mTemp.Path() / "damaged";
    fs::create_directories(folder);
    {
        // One complete save to start from.
        TestServices services(folder);
        UserDataManager manager(services.Make());
        manager.Init();
        manager.user()->name = kName;
        Stamp(manager, 1);
        manager.SaveUser();
        manager.WaitForPendingSaves();
        manager.CheckUserPrefSave();
        ASSERT_TRUE(services.prefs->Save().Ok());
    }
    const std::uint64_t trials = FromEnvironment("PALLAMORE_SAVE_CRASH_TRIALS", 40);
    const std::uint64_t seed = FromEnvironment("PALLAMORE_SAVE_CRASH_SEED", 20261225);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 40'000);
    std::uniform_int_distribution<int> damageOf(0, 5);  // one trial in two also damaged
    // The newest snapshot the game may start from (the last confirmed one, or what the last
    // start loaded, which is newer); the newest confirmed one and the one confirmed before it.
    std::uint64_t newest = 1;
    std::uint64_t confirmed = 1;
    std::uint64_t confirmedBefore = 1;
    for (std::uint64_t trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::uint64_t childSeed = rng();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            ChildSaveLoop(folder, newest + 1, childSeed, fds[1]);
        }
        close(fds[1]);
        std::uint64_t started = 1;
        ASSERT_EQ(read(fds[0], &started, sizeof started), static_cast<ssize_t>(sizeof started));
        ASSERT_EQ(started, 0u);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::uint64_t value = 0;
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
            confirmedBefore = confirmed;
            confirmed = value;
            newest = value;
        }
        close(fds[0]);

        // The newest confirmed snapshot or one of the burst after it, and nothing to report.
        const Loaded loaded = Load(folder);
        EXPECT_GE(loaded.value, newest);
        EXPECT_LE(loaded.value, newest + kMaxBurst);
        for (const auto& e : loaded.events) {
            ADD_FAILURE() << "unexpected event " << e.id;
        }

        // The same folder with its save file damaged: a complete ".new" left by a cut rotation,
        // or at worst the snapshot written before the file (the backup), which is never older
        // than the one confirmed before the newest.
        // Only a folder that holds a backup can lose its save file: with the first save alone,
        // the damaged file is the only copy.
        const int roll = damageOf(rng);
        if (roll >= 3 && fs::exists(folder / ".userv2.dat.bak")) {
            const auto damage = static_cast<Damage>(roll - 2);
            SCOPED_TRACE("damage " + std::to_string(roll - 2));
            fs::remove_all(damaged);
            fs::copy(folder, damaged, fs::copy_options::recursive);
            Apply(damage, damaged / ".userv2.dat", rng);
            const Loaded fallback = Load(damaged);
            EXPECT_GE(fallback.value, confirmedBefore);
            EXPECT_LE(fallback.value, newest + kMaxBurst);
        }
        newest = std::max(newest, loaded.value);
    }
    // How far the runs got (a kill that always came before the first save would prove little).
    RecordProperty("snapshots", std::to_string(newest));
    EXPECT_GT(newest, trials) << "the saver was killed before it saved";
}

}  // namespace
}  // namespace pallamore::testing
