/*
 * Tests the data folder and the file helpers on real files in temporary folders. A
 * ScopedDataFolder redirects DataFolder for its lifetime, creates the folder and narrows rights to
 * the owner. The helpers report failure through a return value, in several cases with a text that
 * names the path. Atomic replacement writes a temporary file and renames it over the target, and a
 * process-wide fault hook can stop it at a chosen stage to imitate a crash.
 */
#include "engine/system/file_system.hpp"

#include <gtest/gtest.h>

#include "tests/engine/system/temp_dir.hpp"
#include "tests/support/other_user.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderDefault, FollowsTheBaseDirectoryRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG folder wins. An empty or relative one is ignored, and the default below the
    // home folder is used instead.
    for (const Case& c : {
             Case{"/data/xdg", "/home/cook", "/data/xdg/pallamore"},
             Case{"", "/home/cook", "/home/cook/.local/share/pallamore"},
             Case{"relative/xdg", "/home/cook", "/home/cook/.local/share/pallamore"},
         }) {
        SCOPED_TRACE(c.xdg);
        EXPECT_EQ(DefaultDataFolderFor(c.xdg, c.home), fs::path(c.expected));
    }
    // No home at all still gives a usable absolute folder.
    EXPECT_TRUE(DefaultDataFolderFor("", "").is_absolute());
}

// The mask keeps the set-id and sticky bits as well as the nine ordinary ones, so a leftover
// special bit also makes the comparisons fail.
fs::perms RightsOf(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

constexpr fs::perms kOwnerFile = fs::perms::owner_read | fs::perms::owner_write;

TEST(DataFolderRights, TheFolderAndItsFilesAreTheOwnersOnly) {
    TempDir temp;
    // A folder and files left by an older build with rights for everybody.
    const fs::path data = temp / "data";
    fs::create_directories(data / "patch");
    ASSERT_TRUE(WriteAllText(data / "device_id", "secret"));
    ASSERT_TRUE(WriteAllText(data / "preferences.json", "{}"));
    ASSERT_TRUE(WriteAllText(data / "patch/list.json", "{}"));
    // Rights are set explicitly after creation because the process umask may have taken bits away
    // when the files were made.
    fs::permissions(data, fs::perms::all);
    fs::permissions(data / "device_id",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(data / "preferences.json", fs::perms::all);
    fs::permissions(data / "patch/list.json", fs::perms::all);

    ScopedDataFolder scoped(data);
    ASSERT_EQ(DataFolder(), data);
    EXPECT_EQ(RightsOf(data), fs::perms::owner_all);
    EXPECT_EQ(RightsOf(data / "device_id"), kOwnerFile);
    EXPECT_EQ(RightsOf(data / "preferences.json"), kOwnerFile);
    // Only the folder's own files are narrowed; a sub-folder's are left alone.
    EXPECT_EQ(RightsOf(data / "patch/list.json"), fs::perms::all);

    // New and rewritten files are the owner's only, whatever they were before.
    ASSERT_TRUE(AtomicReplaceFile(data / "fresh.bin", std::string_view("x")));
    EXPECT_EQ(RightsOf(data / "fresh.bin"), kOwnerFile);
    fs::permissions(data / "fresh.bin", fs::perms::all);
    ASSERT_TRUE(WriteAllText(data / "fresh.bin", "y"));
    EXPECT_EQ(RightsOf(data / "fresh.bin"), kOwnerFile);
}

TEST(DataFolderRights, ANewFolderIsCreatedForTheOwnerOnly) {
    TempDir temp;
    ScopedDataFolder scoped(temp / "new/data");
    ASSERT_EQ(DataFolder(), temp / "new/data");
    EXPECT_EQ(RightsOf(temp / "new/data"), fs::perms::owner_all);
}

TEST(DataFolderOverride, IsCreatedAndRestored) {
    TempDir temp;
    // Taken before the override, to compare with once the scope has ended.
    const fs::path before = DataFolder();
    {
        ScopedDataFolder scoped(temp / "nested/data");
        EXPECT_EQ(DataFolder(), temp / "nested/data");
        EXPECT_TRUE(fs::is_directory(temp / "nested/data"));
    }
    EXPECT_EQ(DataFolder(), before);
}

TEST(DataFolderOverride, RelativePathIsMadeAbsolute) {
    TempDir temp;
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. It is switched just long enough for the
    // relative name to be resolved against the temporary folder.
    fs::current_path(temp.Path());
    {
        ScopedDataFolder scoped("rel");
        fs::current_path(cwd);  // a later change of directory does not move the folder
        EXPECT_EQ(DataFolder(), temp / "rel");
        EXPECT_TRUE(fs::is_directory(temp / "rel"));
    }
}

TEST(FileOperations, WriteReadDeleteMove) {
    TempDir temp;
    const fs::path a = temp / "a.bin";
    const fs::path b = temp / "b.bin";
    // The zero bytes and 0xFF show that the data passes through as binary, with no stop at a NUL
    // and no text conversion.
    const Bytes payload = {0x00, 0xFF, 0x10, 0x00, 0x7F};

    ASSERT_TRUE(WriteAllBytes(a, payload));
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(ReadAllBytes(a), payload);
    ASSERT_TRUE(WriteAllText(b, "old"));
    ASSERT_TRUE(MoveFile(a, b));  // replaces b
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadAllBytes(b), payload);
    EXPECT_TRUE(DeleteFile(b));
    EXPECT_FALSE(FileExists(b));
    EXPECT_TRUE(DeleteFile(b));  // deleting what is gone succeeds

    ASSERT_TRUE(WriteAllText(a, ""));
    // An empty file gives an empty string, which differs from the empty optional of a failed read.
    EXPECT_EQ(ReadAllText(a), std::string());
}

TEST(FileOperations, DurableWriteAndMoveKeepTheBytesOwnerOnly) {
    TempDir temp;
    const fs::path a = temp / "a.new";
    const fs::path b = temp / "a.dat";
    const Bytes payload = {0x01, 0x02, 0x03};
    ASSERT_TRUE(WriteAllText(b, "old"));
    ASSERT_TRUE(WriteFileDurably(a, payload));
    // The new file has its narrow rights before the move. A rename keeps the rights of the file it
    // moves, so the target ends up with them too.
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(MoveFileDurably(a, b));  // replaces b
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(ReadAllBytes(b), payload);

    const pallamore::Status missing = MoveFileDurably(temp / "missing", b);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.Error().find("missing"), std::string::npos);
    EXPECT_EQ(ReadAllBytes(b), payload) << "a failed move leaves the target alone";
    // The parent folders are not created by the write, so a missing one makes it fail.
    EXPECT_FALSE(WriteFileDurably(temp / "no/such/folder/file", payload));
}

TEST(FileOperations, FailuresAreReportedNotThrown) {
    TempDir temp;
    std::string error;
    // The error text is optional: other calls leave the pointer out and see the failure from the
    // empty result alone.
    EXPECT_FALSE(ReadAllBytes(temp / "missing", &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(ReadAllText(temp.Path(), &error));  // a folder is not a file
    EXPECT_FALSE(FileExists(temp.Path()));
    const pallamore::Status move = MoveFile(temp / "missing", temp / "other");
    EXPECT_FALSE(move);
    EXPECT_NE(move.Error().find("missing"), std::string::npos);
    EXPECT_FALSE(WriteAllText(temp / "no/such/folder/file", "x"));
    EXPECT_FALSE(AtomicReplaceFile(temp / "no/such/folder/file", "x"));
}

TEST(FileOperations, ReadsAreBoundedAndSayWhyTheyFailed) {
    TempDir temp;
    const fs::path small = temp / "small";
    const fs::path huge = temp / "huge";
    const fs::path foreign = temp / "foreign";
    ASSERT_TRUE(WriteAllText(small, "0123456789"));
    ASSERT_TRUE(WriteAllText(huge, ""));
    // The size is real to the file system but takes almost no disk space. A read that took the
    // whole file into memory before checking the limit would need 100 GiB.
    fs::resize_file(huge, std::uintmax_t{100} << 30);  // sparse: 100 GiB of nothing
    ASSERT_TRUE(WriteAllText(foreign, "theirs"));
    pallamore::testing::GiveToGameUser(temp.Path());
    pallamore::testing::ForeignFile(foreign);
    struct Case {
        fs::path path;
        std::size_t limit;
        ReadFailure failure;
        const char* words;
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. Each other row
    // reaches a different failure kind, so callers can tell a missing file from one they may not
    // read.
    const Case cases[] = {
        {small, 10, ReadFailure::None, ""},
        {small, 9, ReadFailure::TooLarge, "larger than 9 bytes"},
        {huge, kDefaultReadLimit, ReadFailure::TooLarge, "larger than"},
        {temp / "missing", kDefaultReadLimit, ReadFailure::Missing, "missing"},
        {temp.Path(), kDefaultReadLimit, ReadFailure::Other, "Is a directory"},
        {foreign, kDefaultReadLimit, ReadFailure::NoAccess, "Permission denied"},
    };
    // As root, the file belongs to root with rights for its owner alone and is read as another
    // user. Otherwise the file has no rights at all, so that even its owner is refused.
    const std::string rights = pallamore::testing::RunningAsRoot()
                                   ? "owner root (uid 0), rights rw-------"
                                   : "rights ---------";
    // The reads run as the game user because root could open the foreign file regardless of its
    // rights.
    EXPECT_TRUE(pallamore::testing::RunAsGameUser([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path.string() + " " + std::to_string(c.limit));
            const ReadResult read = ReadFile(c.path, c.limit);
            EXPECT_EQ(read.failure, c.failure);
            EXPECT_EQ(read.bytes.has_value(), c.failure == ReadFailure::None);
            // The success row has empty words, and searching for an empty text finds it at
            // position 0, so the same check serves every row.
            EXPECT_NE(read.error.find(c.words), std::string::npos) << read.error;
        }
        EXPECT_NE(DescribeOwnerAndRights(foreign).find(rights), std::string::npos)
            << DescribeOwnerAndRights(foreign);
    }));
}

TEST(AtomicReplace, ReplacesWholeFileAndLeavesNoTemporary) {
    TempDir temp;
    const fs::path file = temp / "save.dat";
    ASSERT_TRUE(AtomicReplaceFile(file, "first"));
    ASSERT_TRUE(AtomicReplaceFile(file, "second, longer"));
    EXPECT_EQ(ReadAllText(file), "second, longer");
    ASSERT_TRUE(AtomicReplaceFile(file, "3"));
    EXPECT_EQ(ReadAllText(file), "3");
    // The folder holds one entry, the file itself, so the temporary of each replacement is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST(AtomicReplace, InterruptionLeavesOldOrNewContent) {
    struct Case {
        AtomicWriteStage stage;
        const char* expected;
    };
    // The rename is the turning point: a stop at an earlier stage leaves the old content, a stop
    // after it the new one. The call returns false in both cases, so false does not prove that the
    // old file is still there.
    for (const Case& c : {Case{AtomicWriteStage::TempOpened, "old content"},
                          Case{AtomicWriteStage::HalfWritten, "old content"},
                          Case{AtomicWriteStage::TempSynced, "old content"},
                          Case{AtomicWriteStage::Renamed, "the new content"}}) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        TempDir temp;
        const fs::path file = temp / "prefs.json";
        ASSERT_TRUE(AtomicReplaceFile(file, "old content"));
        // Returning false stops the write at that stage. The hook stays set for the whole process,
        // so until it is cleared the test uses EXPECT, which does not leave the function on
        // failure.
        SetAtomicWriteFaultHook([&](AtomicWriteStage stage) { return stage != c.stage; });
        EXPECT_FALSE(AtomicReplaceFile(file, "the new content"));
        SetAtomicWriteFaultHook(nullptr);
        EXPECT_EQ(ReadAllText(file), c.expected);
        // The next write after the "crash" goes through and overwrites a stale temporary.
        ASSERT_TRUE(AtomicReplaceFile(file, "after"));
        EXPECT_EQ(ReadAllText(file), "after");
    }
}

}  // namespace
}  // namespace engine
