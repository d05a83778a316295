// The platform's file-backed pieces: MD5 of content files, stored-name safety, the installation
// device id and the analytics JSON-lines file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/system/file_system.hpp"
#include "platform/native/device_id.hpp"
#include "platform/network/content_files.hpp"
#include "platform/properties/web_log_sink.hpp"
#include "tests/support/other_user.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;

// Every test works in a folder of its own, named after the seed and the test. It is emptied before
// the test as well as after, so files left by an aborted run do not count as stored state.
class PlatformFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() /
                  ("pallamore-platform-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }
    // Binary mode keeps line ends such as "\r\n" as given. The stream is a temporary, so the file
    // is flushed and closed before Write returns.
    void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    fs::path mFolder;
};

// A digest printed without padding would have 31 digits for "a" and would not equal a 32-digit
// reference.
TEST(ContentFiles, Md5IsLowerCaseHexWithLeadingZerosKept) {
    const std::string abc = "abc";
    EXPECT_EQ(Md5Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "900150983cd24fb0d6963f7d28e17f72");
    // MD5("a") starts with the byte 0x0c: the leading zero digit stays.
    const std::string a = "a";
    EXPECT_EQ(Md5Hex({reinterpret_cast<const std::uint8_t*>(a.data()), a.size()}),
              "0cc175b9c0f1b6a831c399e269772661");
}

TEST(ContentFiles, StoredNamesMustStayInsideTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Dots inside a name are fine, but a name that is only "." or ".." is refused, as are the
    // empty name, both kinds of slash and a line break. The backslash is refused even where the
    // file system would take it as an ordinary character.
    for (const Case c :
         {Case{"gamedata_v6.pb", true}, Case{"string.en.pb", true}, Case{"..", false},
          Case{".", false}, Case{"", false}, Case{"../x.pb", false}, Case{"a/b.pb", false},
          Case{"/etc/passwd", false}, Case{"a\\b.pb", false}, Case{"a\nb", false}}) {
        EXPECT_EQ(IsSafeStoredName(c.name), c.safe) << c.name;
    }
}

TEST_F(PlatformFiles, Md5OfFileIsEmptyForMissingOrEmptyPath) {
    Write(mFolder / "f.pb", "abc");
    EXPECT_EQ(Md5OfFile(mFolder / "f.pb"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5OfFile(mFolder / "missing.pb"), "");
    EXPECT_EQ(Md5OfFile(""), "");
    // The folder exists but has no content to hash; it is answered like a missing file, without an
    // exception.
    EXPECT_EQ(Md5OfFile(mFolder), "");
}

TEST_F(PlatformFiles, DeviceIdIsCreatedOnceAndKeptAcrossRuns) {
    const std::string id = InstallationDeviceIdIn(mFolder);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A second call reads the id back instead of creating another one.
    EXPECT_EQ(InstallationDeviceIdIn(mFolder), id);
    // What a later run reads: the kept file.
    EXPECT_EQ(engine::ReadAllText(mFolder / "device_id").value_or(""), id);

    const fs::path other = mFolder / "other";
    fs::create_directories(other);
    // The id belongs to the folder and is not derived from the machine: a second folder on the
    // same machine gets a different one.
    EXPECT_NE(InstallationDeviceIdIn(other), id);
}

TEST_F(PlatformFiles, DeviceIdOfAnotherInstallationIsReadBackAndABrokenOneKeptAside) {
    const fs::path good = mFolder / "good";
    const fs::path bad = mFolder / "bad";
    fs::create_directories(good);
    fs::create_directories(bad);
    Write(good / "device_id", "0123456789abcdef0123456789abcdef\n");
    Write(bad / "device_id", "not an id");
    // The line end after the id is not part of it.
    EXPECT_EQ(InstallationDeviceIdIn(good), "0123456789abcdef0123456789abcdef");
    const std::string fresh = InstallationDeviceIdIn(bad);
    EXPECT_EQ(fresh.size(), 32u);
    // The unusable content is moved aside under a new name before a fresh id takes its place, so
    // it can still be looked at.
    EXPECT_EQ(engine::ReadAllText(bad / "device_id.corrupt").value_or(""), "not an id");
}

// A start that finds the id file broken again does not destroy the one an earlier start kept
// aside.
TEST_F(PlatformFiles, ABrokenDeviceIdFileKeepsTheOneKeptAsideBefore) {
    Write(mFolder / "device_id.corrupt", "first broken");
    Write(mFolder / "device_id", "second broken");
    EXPECT_EQ(InstallationDeviceIdIn(mFolder).size(), 32u);
    // The newest broken file gets the plain ".corrupt" name, and the one kept earlier moves on to
    // ".corrupt.1".
    EXPECT_EQ(engine::ReadAllText(mFolder / "device_id.corrupt").value_or(""), "second broken");
    EXPECT_EQ(engine::ReadAllText(mFolder / "device_id.corrupt.1").value_or(""), "first broken");
}

TEST_F(PlatformFiles, DeviceIdIsTheSameWhateverSpaceSurroundsItAndTheCaseOfItsLetters) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    int n = 0;
    for (const std::string& text :
         std::vector<std::string>{id + "\n", id + " ", "  " + id + "\r\n", "\t" + id + "\n\n",
                                  std::string("0123456789ABCDEF0123456789abcDEF"),
                                  " 0123456789ABCDEF0123456789ABCDEF\n"}) {
        SCOPED_TRACE(text);
        // Each text gets its own numbered folder, so an id or a kept-aside file from one row
        // cannot affect the next.
        const fs::path folder = mFolder / std::to_string(++n);
        fs::create_directories(folder);
        Write(folder / "device_id", text);
        EXPECT_EQ(ReadInstallationDeviceIdIn(folder).id, id);
        // The file is read a second time, which also shows that the first reading left it usable.
        EXPECT_TRUE(ReadInstallationDeviceIdIn(folder).problem.empty());
        // Trimming and lower-casing apply to the returned id only; the bytes on disk stay the
        // same.
        EXPECT_EQ(engine::ReadAllText(folder / "device_id").value_or(""), text)
            << "the file is left as it is";
        EXPECT_FALSE(fs::exists(folder / "device_id.corrupt"));
    }
}

TEST_F(PlatformFiles, DeviceIdFileFarLargerThanAnIdIsKeptAsideUnread) {
    Write(mFolder / "device_id", "");
    // Growing the file this way writes no data, so it takes hardly any disk space. Reading it
    // whole would need 100 GiB of memory, so the test can pass only if the size is looked at
    // before the content.
    fs::resize_file(mFolder / "device_id", std::uintmax_t{100} << 30);  // sparse: 100 GiB
    const std::string fresh = InstallationDeviceIdIn(mFolder);
    EXPECT_EQ(fresh.size(), 32u);
    // The full size shows that the file was moved aside as it was, not cut short.
    EXPECT_EQ(fs::file_size(mFolder / "device_id.corrupt"), std::uintmax_t{100} << 30);
    EXPECT_EQ(engine::ReadAllText(mFolder / "device_id").value_or(""), fresh);
}

TEST_F(PlatformFiles, DeviceIdThisUserMayNotReadIsLeftAsItIsAndNamedWithItsRights) {
    Write(mFolder / "device_id", "0123456789abcdef0123456789abcdef");
    pallamore::testing::GiveToGameUser(mFolder);
    pallamore::testing::ForeignFile(mFolder / "device_id");
    EXPECT_TRUE(pallamore::testing::RunAsGameUser([&] {
        const DeviceIdReading reading = ReadInstallationDeviceIdIn(mFolder);
        EXPECT_EQ(reading.id.size(), 32u) << "this run still has an id";
        // The id that could not be read is not guessed at: this run gets a different one.
        EXPECT_NE(reading.id, "0123456789abcdef0123456789abcdef");
        EXPECT_NE(reading.problem.find("'" + (mFolder / "device_id").string() + "' cannot be read"),
                  std::string::npos)
            << reading.problem;
        EXPECT_NE(reading.problem.find("rights"), std::string::npos);
    }));
    // Access has to be restored before the test itself can read the file and compare its content.
    pallamore::testing::OwnFileAgain(mFolder / "device_id");
    EXPECT_EQ(engine::ReadAllText(mFolder / "device_id").value_or(""),
              "0123456789abcdef0123456789abcdef");
    // Only the original file is in the folder, so the substitute id was not stored and nothing was
    // kept aside. The old id is found again once the rights are put right.
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()), 1);
}

TEST_F(PlatformFiles, AnalyticsFileKeepsEventsInOrderAndRotatesOnce) {
    const fs::path path = mFolder / "analytics.jsonl";
    const WebLogEvent first{"levelup_restaurant", {{"uid", "7"}, {"lev", "2"}}};
    const WebLogEvent second{"tts", {{"stime", "4"}}};
    // The quote and the line break have to be escaped, or the event would not stay one valid JSON
    // line.
    const WebLogEvent third{"quote\"d", {{"k\n", "v\xff"}}};
    {
        // The bound of 1 MiB is far above two short lines, so nothing rotates here. The inner
        // scope ends the writer before the file is read back.
        JsonLinesWebLogFile file(path, 1 << 20);
        file.Write(first);
        file.Write(second);
    }
    EXPECT_EQ(JsonLinesWebLogFile::ReadAll(path), (std::vector<WebLogEvent>{first, second}));
    EXPECT_EQ(JsonLinesWebLogFile::FormatLine(first, "2026-12-25 10:00:00"),
              R"({"time":"2026-12-25 10:00:00","event":"levelup_restaurant",)"
              R"("args":{"uid":"7","lev":"2"}})");

    // A bound smaller than two lines: each write rotates the one before it away.
    JsonLinesWebLogFile small(mFolder / "small.jsonl", 120);
    small.Write(first);
    // In the format checked above the first line has 88 characters and this one 65. Together they
    // pass 120, so the first line is rotated away before this one is written.
    small.Write(second);
    small.Write(third);
    const auto kept = JsonLinesWebLogFile::ReadAll(mFolder / "small.jsonl");
    // One rotated file is kept beside the current one, and ReadAll returns the older one first.
    // After three writes the first event is gone.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], second);
    // Only the event id is compared: the argument holds the byte 0xff, which is not valid UTF-8 on
    // its own, and JSON text has to be UTF-8.
    EXPECT_EQ(kept[1].eventId, third.eventId);
    EXPECT_FALSE(fs::exists(mFolder / "small.jsonl.2"));
}

}  // namespace
}  // namespace pallamore
