/*
 * Tests a typed key-value store kept in one JSON file. Changes stay in memory until Save replaces
 * the file atomically, and a new store or Reload sees just what was saved. A file that cannot be
 * understood is moved aside and the store starts empty, while a file that may not be read is left
 * in place and blocks saving. Several tests use the process-wide write fault hook, one of them in
 * a forked child, to interrupt a save.
 */
#include "engine/system/preferences.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "engine/system/log.hpp"
#include "tests/engine/system/temp_dir.hpp"
#include "tests/support/other_user.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder, since the test library builds a new fixture object per
// test. Stores opened on the same File() see each other's saved values.
class PreferencesTest : public ::testing::Test {
  protected:
    fs::path File() const { return mTemp / "preferences.json"; }
    TempDir mTemp;
};

TEST_F(PreferencesTest, TypedValuesWithDefaults) {
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 7), 7);
    EXPECT_EQ(store.GetString("a", "none"), "none");

    store.SetInt("a", -3);
    store.SetFloat("f", 0.1f);
    store.SetString("s", "text");
    EXPECT_EQ(store.GetInt("a"), -3);
    EXPECT_EQ(store.GetFloat("f"), 0.1f);
    EXPECT_EQ(store.GetString("s"), "text");

    // One kind per key: another kind's getter gives its default and leaves the value.
    EXPECT_EQ(store.GetFloat("a", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("a", "d"), "d");
    EXPECT_EQ(store.GetInt("s", 9), 9);
    // Setting a key with another kind replaces both value and kind, so the integer getter falls
    // back to its default afterwards.
    store.SetString("a", "now text");
    EXPECT_EQ(store.GetInt("a", 1), 1);
    EXPECT_EQ(store.GetString("a"), "now text");

    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    // Deleting an unknown key does nothing, and the other keys stay.
    store.DeleteKey("never there");
    EXPECT_TRUE(store.HasKey("s"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("s"));
    EXPECT_FALSE(store.HasKey("f"));
}

TEST_F(PreferencesTest, SavedValuesSurviveARestartExactly) {
    // The length is given because the text holds a NUL: three single bytes and the four letters of
    // "tail" make 7.
    const std::string binary("\xff\xfe\x00tail", 7);  // not UTF-8, with a NUL
    {
        PreferenceStore store(File());
        store.SetInt("min", std::numeric_limits<std::int32_t>::min());
        store.SetInt("max", std::numeric_limits<std::int32_t>::max());
        store.SetFloat("tenth", 0.1f);
        // The smallest positive float needs enough digits in the file to come back as itself and
        // not as zero.
        store.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        // JSON has no number for infinity or NaN, so the store has to write these in another form
        // and still read them back as floats.
        store.SetFloat("inf", -std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetString("korean", "요리사 \"chef\"\n\\");
        store.SetString("binary", binary);
        store.SetString("empty", "");
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.IsDirty());
    }
    PreferenceStore again(File());
    EXPECT_EQ(again.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(again.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(again.GetFloat("tenth"), 0.1f);
    EXPECT_EQ(again.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(again.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so it cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(again.GetFloat("nan")));
    EXPECT_EQ(again.GetString("korean"), "요리사 \"chef\"\n\\");
    EXPECT_EQ(again.GetString("binary"), binary);
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetInt("empty", 5), 5);  // still a text
}

TEST_F(PreferencesTest, UnsavedValuesAreLost) {
    PreferenceStore store(File());
    store.SetInt("saved", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("unsaved", 2);
    // A deletion is held in memory like a new value, so the reload below brings the key back.
    store.DeleteKey("saved");
    EXPECT_TRUE(store.IsDirty());
    store.Reload();  // what a crash and restart would see
    EXPECT_EQ(store.GetInt("saved"), 1);
    EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST_F(PreferencesTest, CorruptFileGivesEmptyStoreAndIsKeptAside) {
    const std::string good = R"({"format": 1, "values": {"k": {"int": 1}}})";
    // The contents go from broken JSON to valid JSON of the wrong shape. The integer 4294967296 is
    // 2^32 and does not fit 32 bits, 18446744073709551615 exceeds even a signed 64-bit value, and
    // 1e300 is beyond the float range. One bad value condemns the whole file, and so does an
    // unfamiliar format number.
    for (const std::string& content : {
             std::string(""),
             std::string("{"),
             std::string("[]"),
             std::string("\x00\x01\x02garbage", 10),
             good.substr(0, good.size() / 2),
             std::string(R"({"format": 2, "values": {}})"),
             std::string(R"({"format": 1})"),
             std::string(R"({"format": 1, "values": {"k": 5}})"),
             std::string(R"({"format": 1, "values": {"k": {"int": "5"}}})"),
             std::string(R"({"format": 1, "values": {"k": {"int": 4294967296}}})"),
             std::string(R"({"format": 1, "values": {"k": {"int": 18446744073709551615}}})"),
             std::string(R"({"format": 1, "values": {"k": {"float": 1e300}}})"),
             std::string(R"({"format": 1, "values": {"k": {"hex": "zz"}}})"),
             std::string(R"({"format": 1, "values": {"k": {"int": 1, "float": 2}}})"),
         }) {
        SCOPED_TRACE(content);
        // Each content gets its own folder, so that no earlier ".corrupt" file can satisfy the
        // check.
        TempDir temp;
        const fs::path file = temp / "preferences.json";
        ASSERT_TRUE(WriteAllText(file, content));
        // The capture is in place before the store opens the file, so that the warning about it is
        // recorded.
        ScopedLogCapture log;
        PreferenceStore store(file);
        EXPECT_FALSE(store.HasKey("k"));
        EXPECT_TRUE(log.Contains("preference", LogLevel::Warning));
        fs::path aside = file;
        // The += operator appends to the file name itself, where / would make a path inside it.
        aside += ".corrupt";
        EXPECT_EQ(ReadAllText(aside), content);
        // The store keeps working and writes a fresh file.
        store.SetInt("k", 3);
        ASSERT_TRUE(store.Save());
        // A second store reads the file from disk, which shows that the value was written and not
        // just remembered.
        EXPECT_EQ(PreferenceStore(file).GetInt("k"), 3);
    }
    // The well-formed version of the same file loads.
    ASSERT_TRUE(WriteAllText(File(), good));
    EXPECT_EQ(PreferenceStore(File()).GetInt("k"), 1);
}

// Each unreadable file is kept, also when a later one is unreadable too: the newest is
// "<file>.corrupt" and the earlier ones move on to ".corrupt.1" and so on, up to the bound.
TEST_F(PreferencesTest, EveryUnreadableFileIsKeptUpToTheBound) {
    // One file for ".corrupt", one for each numbered name and one too many, which has to drop out.
    // With a bound of 3 that makes 5 files: "broken 4" ends in ".corrupt", "broken 3" to "broken
    // 1" in ".corrupt.1" to ".corrupt.3", and "broken 0" is gone.
    const int files = PreferenceStore::kEarlierCorruptCopies + 2;
    for (int i = 0; i < files; ++i) {
        // Overwrites the good file that the previous round saved, so each round starts with an
        // unreadable one.
        ASSERT_TRUE(WriteAllText(File(), "broken " + std::to_string(i)));
        ScopedLogCapture log;
        PreferenceStore store(File());
        store.SetInt("k", i);
        ASSERT_TRUE(store.Save());  // the fresh file destroys none of them
    }
    const auto kept = [this](const std::string& suffix) {
        fs::path aside = File();
        aside += suffix;
        // A missing file reads as "(none)", which none of the written contents equals.
        return ReadAllText(aside).value_or("(none)");
    };
    EXPECT_EQ(kept(".corrupt"), "broken " + std::to_string(files - 1));
    for (int n = 1; n <= PreferenceStore::kEarlierCorruptCopies; ++n) {
        EXPECT_EQ(kept(".corrupt." + std::to_string(n)), "broken " + std::to_string(files - 1 - n));
    }
    // The oldest beyond the bound is gone, and nothing else was written beside them.
    EXPECT_EQ(kept(".corrupt." + std::to_string(PreferenceStore::kEarlierCorruptCopies + 1)),
              "(none)");
    // The current preferences file, ".corrupt" and the numbered copies up to the bound.
    EXPECT_EQ(std::distance(fs::directory_iterator(mTemp.Path()), fs::directory_iterator()),
              PreferenceStore::kEarlierCorruptCopies + 2);
}

TEST_F(PreferencesTest, AFileFarLargerThanAnyTheGameWritesIsKeptAsideUnread) {
    ASSERT_TRUE(WriteAllText(File(), ""));
    fs::resize_file(File(), std::uintmax_t{100} << 30);  // sparse: 100 GiB of nothing
    ScopedLogCapture log;
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("k"));
    // The size alone decides here. Reading the file first would mean taking in 100 GiB.
    EXPECT_TRUE(log.Contains("larger than", LogLevel::Warning));
    fs::path aside = File();
    aside += ".corrupt";
    // The file set aside still has its full length, so it was not cut down on the way.
    EXPECT_EQ(fs::file_size(aside), std::uintmax_t{100} << 30);
    store.SetInt("k", 1);
    EXPECT_TRUE(store.Save());
}

TEST_F(PreferencesTest, AFileThisUserMayNotReadIsNeverMovedNorWritten) {
    {
        PreferenceStore theirs(File());
        theirs.SetString("__userv2", "their only copy");
        ASSERT_TRUE(theirs.Save());
    }
    // Read while the file is still accessible, to compare with after the other user's attempt.
    const std::string before = ReadAllText(File()).value();
    pallamore::testing::GiveToGameUser(mTemp.Path());
    pallamore::testing::ForeignFile(File());
    EXPECT_TRUE(pallamore::testing::RunAsGameUser([&] {
        PreferenceStore store(File());
        // To the caller the key looks absent, as in an empty store. AccessProblem is what tells
        // the two apart.
        EXPECT_FALSE(store.HasKey("__userv2"));
        EXPECT_NE(store.AccessProblem().find("'" + File().string() + "' cannot be read"),
                  std::string::npos)
            << store.AccessProblem();
        EXPECT_NE(store.AccessProblem().find("rights"), std::string::npos);
        store.SetString("__userv2", "a new player's");
        // Replacing a file by rename needs write access to the folder, not to the file, so the
        // file's own rights would not prevent the loss. The store itself has to refuse the save.
        const pallamore::Status saved = store.Save();
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.Error().find("cannot be read"), std::string::npos) << saved.Error();
    }));
    EXPECT_EQ(ReadAllText(File()), before);
    // One entry means that there is no ".corrupt" copy and no leftover temporary beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(mTemp.Path()), fs::directory_iterator()), 1);

    // Its rights given back, the next start reads it.
    pallamore::testing::OwnFileAgain(File());
    EXPECT_TRUE(pallamore::testing::RunAsGameUser([&] {
        PreferenceStore store(File());
        EXPECT_EQ(store.GetString("__userv2"), "their only copy");
        EXPECT_TRUE(store.AccessProblem().empty());
    }));
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreWithoutWarning) {
    ScopedLogCapture log;
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("x"));
    // A first start has no file yet. That is normal and must not look like damage in the log.
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(PreferencesTest, InterruptedSaveLeavesTheOldFile) {
    PreferenceStore store(File());
    store.SetString("v", "old");
    ASSERT_TRUE(store.Save());
    // Long enough that half of it is plainly a partial file, and different from the old value in
    // every byte.
    store.SetString("v", std::string(10000, 'n'));
    SetAtomicWriteFaultHook(
        [](AtomicWriteStage stage) { return stage != AtomicWriteStage::HalfWritten; });
    {
        ScopedLogCapture log;
        EXPECT_FALSE(store.Save());
        // A failed save keeps the store marked as changed, so the new value is still known to be
        // unsaved.
        EXPECT_TRUE(store.IsDirty());
    }
    // Cleared before anything else is written, because the hook applies to every atomic write in
    // the process.
    SetAtomicWriteFaultHook(nullptr);
    ScopedLogCapture log;
    EXPECT_EQ(PreferenceStore(File()).GetString("v"), "old");
    EXPECT_FALSE(log.Contains("unreadable"));
}

// A writer process killed while saving: the file always loads as one of the saved versions,
// never as a torn mix. Even rounds kill the child exactly while a save is half written (it
// signals through a pipe and waits there); odd rounds kill it at a varying moment.
TEST_F(PreferencesTest, KilledWriterNeverLeavesATornFile) {
    // Each version repeats a single letter, so a file mixed from both, or cut short, equals
    // neither. The length makes a save take long enough for a kill to land inside it.
    const std::string versionA(200000, 'a');
    const std::string versionB(200000, 'b');
    for (int round = 0; round < 6; ++round) {
        {
            PreferenceStore store(File());
            // Removes the "i" that the child of an earlier round may have saved. The checks below
            // take that key as the sign that this round's child finished a save.
            store.DeleteAll();
            store.SetString("v", versionA);
            ASSERT_TRUE(store.Save());
        }
        const bool midWrite = round % 2 == 0;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // The child gets its own copy of memory, so the hook it sets does not affect saves in the
        // parent.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            if (midWrite) {
                // The descriptor is captured by value, as the hook runs later, from inside Save.
                SetAtomicWriteFaultHook([fd = pipeFds[1]](AtomicWriteStage stage) {
                    if (stage == AtomicWriteStage::HalfWritten) {
                        const char byte = 'x';
                        (void)!write(fd, &byte, 1);
                        // Holds the save at its half-written point. Returning would let it go on
                        // and finish before the kill arrives.
                        pause();  // until killed
                    }
                    return true;
                });
            }
            PreferenceStore store(File());
            // The loop has no end, so the child cannot run on into the parent's part of the test.
            // It starts with versionB, which differs from the versionA on disk, so a first save
            // that took effect would show.
            for (int i = 0;; ++i) {
                store.SetString("v", i % 2 == 0 ? versionB : versionA);
                store.SetInt("i", i);
                (void)store.Save();
            }
        }
        // With the parent's copy of the write end closed, a child that dies early closes the last
        // one. The poll then wakes and the read returns 0 instead of blocking.
        close(pipeFds[1]);
        if (midWrite) {
            // A generous guard so that a writer that never reaches the middle of a save fails
            // the test instead of hanging it.
            pollfd ready{pipeFds[0], POLLIN, 0};
            char byte = 0;
            const bool signalled = poll(&ready, 1, 30000) == 1 && read(pipeFds[0], &byte, 1) == 1;
            if (!signalled) {
                // FAIL leaves the function, so the child is killed and collected first and does
                // not keep writing after the test.
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                FAIL() << "the writer never reached the middle of a save";
            }
        } else {
            // Wait until the child has saved at least once, then kill it somewhere in its loop.
            for (int wait = 0; wait < 5000 && !PreferenceStore(File()).HasKey("i"); ++wait) {
                usleep(1000);
            }
            // Rounds 1, 3 and 5 wait a further 2, 6 and 10 ms, so that the kill falls at different
            // points of the loop.
            usleep(static_cast<useconds_t>(round * 2000));
        }
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up its save.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so nothing can change the file while it is
        // checked.
        waitpid(child, &status, 0);
        close(pipeFds[0]);

        ScopedLogCapture log;
        PreferenceStore loaded(File());
        const std::string value = loaded.GetString("v");
        EXPECT_TRUE(value == versionA || value == versionB) << "round " << round;
        EXPECT_FALSE(log.Contains("unreadable"));
        if (midWrite) {
            EXPECT_EQ(value, versionA);  // the interrupted first save never shows
            EXPECT_FALSE(loaded.HasKey("i"));
        } else {
            EXPECT_TRUE(loaded.HasKey("i"));
        }
    }
}

TEST(DefaultPreferencesStore, LivesInTheDataFolder) {
    TempDir temp;
    ScopedDataFolder folder(temp.Path());
    // The default store is shared by the whole process. Dropping it after the folder was
    // redirected makes the next use open its file in the new folder.
    ResetDefaultPreferences();
    DefaultPreferences().SetInt("did_check_cloud_data", 1);
    ASSERT_TRUE(DefaultPreferences().Save());
    EXPECT_TRUE(FileExists(temp / "preferences.json"));
    // Drops the values held in memory, so the one checked below has to come from the file.
    ResetDefaultPreferences();
    EXPECT_EQ(DefaultPreferences().GetInt("did_check_cloud_data"), 1);
    // Leaves no store behind that still points into the temporary folder, which goes away when the
    // test ends.
    ResetDefaultPreferences();
}

}  // namespace
}  // namespace engine
