// The content host's documents: the file list, its checks, the download list answered to the
// patcher, the login manager's maps before any patch, and the writer of a host folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>

#include "core/gamedata/constants.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "online/content/content_host.hpp"
#include "online/content/file_list.hpp"
#include "online/startup/content_host_setting.hpp"
#include "online/startup/login_manager.hpp"
#include "platform/network/content_files.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Takes the content host's documents in both directions: JSON lists go through ParseFileList and
// CheckFileList to the download list, and host folders written by WriteContentHost are read back
// through the same parsers. Parsing and checking are separate steps, so a list with a missing name
// or url still parses and is refused only by the check. The folder tests share a fixture whose
// temporary folder is named after the running test, while the bounds test changes the shared
// PlatformSettings and has to reset them before it ends.
TEST(FileList, TheDownloadListKeepsEveryEntryInOrderWithTheNameAsLocalPath) {
    const std::string list = R"({"file": [
        {"md5": "0a1b", "name": "gamedata_v6.pb", "url": "http://h/a", "size": 3, "version": 2},
        {"name": "notes.txt", "url": "http://h/b"},
        {"md5": 5, "name": "x.pb"}]})";
    auto files = ParseFileList(list);
    ASSERT_TRUE(files) << files.Error();
    // A member that is absent or of the wrong type is carried as null instead of failing the
    // parse: the number 5 given as the md5 of x.pb comes out as a null checksum, and its missing
    // url as a null url.
    const json answer = json::parse(MakeDownloadList(*files));
    // Compared as parsed JSON, where the order of an object's keys plays no part; the checks on
    // the raw text below cover that order.
    const json expected = json::parse(R"([
        {"checksum": "0a1b", "url": "http://h/a", "localpath": "gamedata_v6.pb"},
        {"checksum": null, "url": "http://h/b", "localpath": "notes.txt"},
        {"checksum": null, "url": null, "localpath": "x.pb"}])");
    EXPECT_EQ(answer, expected);
    // Keys in the order checksum, url, localpath; no size or version.
    const std::string text = MakeDownloadList(*files);
    EXPECT_LT(text.find("checksum"), text.find("\"url\""));
    EXPECT_LT(text.find("\"url\""), text.find("localpath"));
    EXPECT_EQ(text.find("size"), std::string::npos);
    EXPECT_NE(text.find("\n  "), std::string::npos);  // indented
}

// One list with a fragment its refusal must contain; only a part of the message is matched, so the
// words around it may change.
struct CheckCase {
    const char* list;
    const char* error;  // "" when the list passes
};

void ExpectChecks(std::span<const CheckCase> cases) {
    for (const CheckCase& c : cases) {
        auto files = ParseFileList(c.list);
        // A list that does not parse ends this helper and skips its remaining cases, but the
        // calling test goes on.
        ASSERT_TRUE(files) << c.list;
        const Status status = CheckFileList(*files);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(status) << c.list << ": " << status.Error();
        } else {
            EXPECT_NE(status.Error().find(c.error), std::string::npos)
                << c.list << ": " << status.Error();
        }
    }
}

// The name must be a bare file name: a parent step, a backslash, a control character and an empty
// text share one refusal. In these raw strings the escapes reach the JSON parser, so the doubled
// backslash is a single one in the name. The upper-case extension of b.PB is accepted.
TEST(FileList, TheChecksRefuseWhatCouldNotBeUsedSafely) {
    const CheckCase cases[] = {
        {R"({"file": [{"name": "a.pb", "url": "u"}, {"name": "b.PB", "url": "v"}]})", ""},
        {R"({"file": []})", "empty"},
        {R"({"file": [{"url": "u"}]})", "no text \"name\""},
        {R"({"file": [{"name": "a.pb"}]})", "no text \"url\""},
        {R"({"file": [{"name": "../a.pb", "url": "u"}]})", "not a plain file name"},
        {R"({"file": [{"name": "a\\b.pb", "url": "u"}]})", "not a plain file name"},
        {R"({"file": [{"name": "a\u0007.pb", "url": "u"}]})", "not a plain file name"},
        {R"({"file": [{"name": "", "url": "u"}]})", "not a plain file name"},
        {R"({"file": [{"name": "a.pb", "url": "u"}, {"name": "a.pb", "url": "v"}]})",
         "repeats the name"},
    };
    ExpectChecks(cases);
    // Text that is not JSON and JSON of the wrong shape (an array on top, a number as "file", an
    // array as an entry) fail in the parser already, so CheckFileList is not asked about them.
    for (const char* malformed : {"", "[]", "{", R"({"file": 1})", R"({"file": [[]]})"}) {
        EXPECT_FALSE(ParseFileList(malformed)) << malformed;
    }
}

// Both bounds are inclusive: 2 files of 60 + 40 = 100 bytes pass, while 60 + 41 = 101 is refused.
// The size 18446744073709551615 is the largest unsigned 64-bit number and would become -1 if taken
// as signed, so it must not slip under the bound.
TEST(FileList, AListBeyondItsBoundsInFilesOrListedBytesIsRefused) {
    PlatformSettings::Get().contentMaxFiles = 2;
    PlatformSettings::Get().contentMaxBytes = 100;
    const CheckCase cases[] = {
        {R"({"file": [{"name": "a", "url": "u", "size": 60}, {"name": "b", "url": "v", "size": 40}]})",
         ""},
        {R"({"file": [{"name": "a", "url": "u"}, {"name": "b", "url": "v"}, {"name": "c", "url": "w"}]})",
         "names 3 files, more than 2"},
        {R"({"file": [{"name": "a", "url": "u", "size": 60}, {"name": "b", "url": "v", "size": 41}]})",
         "more than 100 bytes"},
        {R"({"file": [{"name": "a", "url": "u", "size": 18446744073709551615}]})",
         "more than 100 bytes"},
        // Sizes that are not a whole number of bytes count for nothing (the download is bounded).
        {R"({"file": [{"name": "a", "url": "u", "size": -1000}, {"name": "b", "url": "v", "size": "9e9"}]})",
         ""},
    };
    ExpectChecks(cases);
    // Without this the tiny bounds would reach later tests. A failed assertion in ExpectChecks
    // returns only from the helper, so the reset still runs.
    PlatformSettings::Reset();
}

TEST(FileList, TheFilterAnswersNothingToFetchForAListUnfitForUse) {
    engine::World world;
    LoginManager::ResetForTesting();
    LoginManager& login = LoginManager::Instance();
    // A list that parses but fails the check and a text that is no JSON get the same answer, an
    // empty JSON array, which the receiver can still parse.
    EXPECT_EQ(login.FilterFileList(R"({"file": [{"name": "../x", "url": "u"}]})"), "[]");
    EXPECT_EQ(login.FilterFileList("not json"), "[]");
    // Before any patch nothing is listed.
    EXPECT_EQ(login.GetFileFullPath("string.en.pb"), "");
    EXPECT_EQ(login.GetUrl("string.en.pb"), "");
    EXPECT_EQ(LoginManager::Md5Sum(""), "");
    EXPECT_EQ(LoginManager::Md5Sum("/nonexistent/file.pb"), "");
}

// Gives a test a folder path that is cleared before and after but not created: the writer has to
// make it, and the refusal test relies on it being absent.
class ContentHostFolder : public testing::Test {
  protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() /
                  ("pallamore-host-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }
    fs::path mFolder;
};

TEST_F(ContentHostFolder, WritesTheVersionDocumentTheListWithMd5sAndTheFiles) {
    const std::vector<HostFile> files = {{"gamedata_v6.pb", {1, 2, 3}}, {"string.en.pb", {4}}};
    // With an empty first setting the addresses stay relative, "list.json" and
    // "files/gamedata_v6.pb"; the second write below puts its prefix in front.
    ASSERT_TRUE(WriteContentHost(mFolder, files, {"", "game.id"}));

    const auto version = engine::ReadAllText(mFolder / "app/version/game.id_");
    ASSERT_TRUE(version);
    auto listUrl = ParseVersionDocument(*version);
    ASSERT_TRUE(listUrl);
    EXPECT_EQ(*listUrl, "list.json");

    auto listDocument = ParseListDocument(*engine::ReadAllText(mFolder / "list.json"));
    ASSERT_TRUE(listDocument);
    auto listed = ParseFileList(*listDocument);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_TRUE(CheckFileList(*listed));
    EXPECT_EQ(*(*listed)[0].url, "files/gamedata_v6.pb");
    EXPECT_EQ(*(*listed)[0].md5, Md5Hex(files[0].bytes));
    EXPECT_EQ(Md5OfFile(mFolder / "files/gamedata_v6.pb"), Md5Hex(files[0].bytes));

    ASSERT_TRUE(WriteContentHost(mFolder, files, {"https://fs.example.com/p/", "x_android"}));
    EXPECT_EQ(*ParseVersionDocument(*engine::ReadAllText(mFolder / "app/version/x_android_gals")),
              "https://fs.example.com/p/list.json");
    EXPECT_TRUE(engine::FileExists(mFolder / "app/version/x_android_galtab"));
}

TEST_F(ContentHostFolder, IsReadableByEveryoneWhateverTheUmask) {
    // A umask of 077 takes away all rights of group and others, so a folder asked for as 0755
    // would end as 0700. The writer therefore has to set the modes itself.
    const mode_t previous = ::umask(077);
    const Status written = WriteContentHost(mFolder / "host", {{"a.pb", {1}}}, {"", "id"});
    ::umask(previous);
    // Asserted only after the umask is back, since a failure here leaves the test and the umask
    // belongs to the whole process.
    ASSERT_TRUE(written) << written.Error();
    const auto mode = [](const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    for (const char* folder : {"host", "host/files", "host/app", "host/app/version"}) {
        EXPECT_EQ(mode(mFolder / folder), fs::perms(0755)) << folder;
    }
    for (const char* file : {"host/list.json", "host/files/a.pb", "host/app/version/id_"}) {
        EXPECT_EQ(mode(mFolder / file), fs::perms(0644)) << file;
    }
}

TEST_F(ContentHostFolder, RefusesUnsafeOrRepeatedNamesBeforeWritingAnything) {
    EXPECT_FALSE(WriteContentHost(mFolder, {{"../up.pb", {1}}}, {"", "id"}));
    EXPECT_FALSE(WriteContentHost(mFolder, {{"a.pb", {1}}, {"a.pb", {2}}}, {"", "id"}));
    for (const char* id : {"../../../escaped", "a/b", "id\n"}) {
        EXPECT_FALSE(WriteContentHost(mFolder, {{"a.pb", {1}}}, {"", id})) << id;
    }
    EXPECT_FALSE(fs::exists(mFolder));
    // The id becomes part of a file name in app/version, so its three parent steps would climb
    // past version, app and the host folder and leave "escaped_" beside it.
    EXPECT_FALSE(fs::exists(mFolder.parent_path() / "escaped_"));
}

TEST_F(ContentHostFolder, CollectsTheCompiledDataFilesUnderTheirListedNames) {
    fs::create_directories(mFolder);
    ASSERT_TRUE(engine::WriteAllText(mFolder / "gamedata.pb", "g"));
    ASSERT_TRUE(engine::WriteAllText(mFolder / "string.en.pb", "s"));
    ASSERT_TRUE(engine::WriteAllText(mFolder / "Atlas_UI.png", "p"));
    auto files = CollectDataFiles(mFolder);
    ASSERT_TRUE(files) << files.Error();
    // Of three files two are collected: gamedata.pb is listed under a new name, string.en.pb keeps
    // its own and the picture is left out. The checks go by index, so the order of the result must
    // be stable.
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].name, "gamedata_v6.pb");
    EXPECT_EQ((*files)[1].name, "string.en.pb");
    // A missing folder is an error, not an empty collection.
    EXPECT_FALSE(CollectDataFiles(mFolder / "missing"));
}

TEST(ContentHostSetting, FileUrlsAreAbsoluteAndPercentEncoded) {
    // The slash at the end is dropped and the space becomes %20. In the next case the percent sign
    // itself becomes %25, otherwise "%c" would look like the start of an escape.
    EXPECT_EQ(LocalFileUrl("/srv/my content/host/"), "file:///srv/my%20content/host");
    EXPECT_EQ(LocalFileUrl("/a/b%c"), "file:///a/b%25c");
    EXPECT_EQ(VersionDocumentNames(Constants::CmsID()).front(), Constants::CmsID() + "_");
}

}  // namespace
}  // namespace pallamore
