// Start-up end to end: the intro scene against a local HTTP content host (version document, list
// document, data files), the data-file check, the network notice with retry and quit, the
// progress texts and the back key.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/engine_resource_provider.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/ui_testing.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/cloud/credential_storage.hpp"
#include "online/cloud/game_services.hpp"
#include "online/content/content_host.hpp"
#include "online/startup/intro_scene.hpp"
#include "online/startup/login_manager.hpp"
#include "online/startup/sign_in_ports.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/native/native_bridge.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/http_transport.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/online/startup/sign_in_doubles.hpp"
#include "tests/platform/support/local_http_server.hpp"
#include "tests/platform/support/recording_native_bridge.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::UiTesting;
using nlohmann::json;
using test::LocalHttpServer;

// Falls back to the working directory, so without the variable a run has to start at the root of
// the source tree; otherwise the fixtures and resources that SetUp looks up below this folder are
// not found.
fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

std::string Md5Of(const std::vector<std::uint8_t>& bytes) {
    return Md5Hex(bytes);
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A small extra data file whose MD5 starts with "0" (its first byte is below 16).
std::vector<std::uint8_t> LeadingZeroFile() {
    // Has no upper bound: about one MD5 in sixteen starts with the hex digit 0, so a match turns
    // up after a few tries. The text depends on the counter alone, which makes the result the same
    // file in each run.
    for (int i = 0;; ++i) {
        std::vector<std::uint8_t> bytes = Bytes("extra data " + std::to_string(i));
        if (Md5Of(bytes).starts_with("0")) {
            return bytes;
        }
    }
}

// One entry of the published list together with what the host really serves for it. The two can be
// made to disagree: `md5` overrides the listed checksum, while `bytes` stays what is sent. The
// fixture fills in name and bytes by position, so those two fields have to stay first.
struct HostEntry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> md5 = std::nullopt;  // none: the right one
    // When false the entry is still listed, but Publish registers no file under its URL, so the
    // download has nothing to fetch.
    bool served = true;
    bool md5Listed = true;  // false: the entry has no "md5" (nothing verifies it on the way)
};

// Runs the real intro scene against an HTTP server inside the test process. A test first sets its
// preconditions (preferences, platform ports, settings), then calls Publish and then Launch,
// because the intro starts working as soon as its frames run. Most of the state involved is
// process-wide, so SetUp and TearDown both reset it; a global that a new test changes needs
// restoring there or in the test itself.
class Startup : public testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so different tests do not share one. A parameterized
        // name contains a slash, as in "Shows.../WrongMd5", which makes the root one level deeper;
        // create_directories below copes with that.
        mRoot = fs::temp_directory_path() /
                ("pallamore-startup-" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // An aborted run skips TearDown, and its leftover patch folder would otherwise count as
        // already downloaded or stray files here.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "data");
        // Redirects the data folder before the preferences are reset and before anything is
        // loaded, so that what the run writes lands below the temporary root, where
        // WrittenOutsideData can tell it apart.
        mData = std::make_unique<engine::ScopedDataFolder>(mRoot / "data");
        engine::ResetDefaultPreferences();

        PlatformSettings::Reset();
        // The default for a test is its own server. Tests that need a dead, local or installed
        // host overwrite this value before Launch.
        PlatformSettings::Get().contentBaseUrl = mServer.BaseUrl();
        HttpTransport::SetShared(std::make_shared<HttpTransport>());

        // The managers are singletons that outlive a test. Without these resets a later test could
        // find the game data already loaded or the patch already complete, and its assertions
        // would say nothing about its own launch.
        LoginManager::ResetForTesting();
        GameDataManager::instance().Reset();
        Constants::useDownloadData = false;
        engine::RegisterUiComponents();
        RegisterDialogComponents();
        RegisterStartupComponents();
        engine::Resources::Default().SetSearchRoots({SourceDir() / "tests/online/startup/fixtures",
                                                     SourceDir() / "resources",
                                                     PALLAMORE_TEST_ASSETS_DIR});
        // The cache may hold resources an earlier test loaded, so it is emptied once the new
        // search roots are in place.
        engine::Resources::Default().ClearCache();
        // The game data's records keep only what the resources hold, as in the game.
        mPreviousProvider = ResourceManager::instance().SetProvider(
            std::make_shared<EngineResourceProvider>(engine::Resources::Default()));

        const fs::path common = fs::path(PALLAMORE_TEST_ASSETS_DIR) / "CommonData";
        // Tests refer to these by position, so the order is part of the fixture: 0 is the game
        // data, 1 the string table, 2 the forbidden words, 3 the file whose MD5 begins with 0, and
        // 4 a file that does not end in .pb. Append new files at the end.
        mFiles = {{"gamedata_v6.pb", *engine::ReadAllBytes(common / "gamedata.pb")},
                  {"string.en.pb", *engine::ReadAllBytes(common / "string.en.pb")},
                  {"string_forbidden.pb", *engine::ReadAllBytes(common / "string_forbidden.pb")},
                  {"extra.pb", LeadingZeroFile()},
                  {"notes.txt", Bytes("not verified")}};
    }
    void TearDown() override {
        // The new player's first save runs on a worker; nothing may change under it.
        UserDataManager::instance().WaitForPendingSaves();
        // Saves are waited for on both sides of this line: before it so that no worker is still
        // saving while the scene goes away, and after it so that a save begun during destruction
        // has ended before the managers are reset.
        mWorld.reset();
        UserDataManager::instance().WaitForPendingSaves();
        // The backend's worker threads are joined while the ports and the login manager are still
        // in place, so no answer arrives halfway through the resets below.
        if (mBackend) {
            mBackend->Join();
        }
        HttpTransport::SetShared(nullptr);
        SetSocialPlatform(nullptr);
        SetMobileBackend(nullptr);
        SetCredentialStorage(nullptr);
        OnlinePorts::ResetToDefaults();
        PlatformSettings::Reset();
        LoginManager::ResetForTesting();
        GameDataManager::instance().Reset();
        // Puts back the provider that SetUp replaced; the installed one refers to the resource
        // roots of this fixture.
        ResourceManager::instance().SetProvider(mPreviousProvider);
        Constants::useDownloadData = false;
        SetDataFilePathResolver({});
        // The open permission dialog sets the time scale to zero, and a test can end in that
        // state. At zero, game time would stand still for the next test and its timeouts would not
        // run out.
        engine::Time::SetTimeScale(1.0f);
        // The redirection ends before its folder is deleted with the root.
        mData.reset();
        engine::ResetDefaultPreferences();
        fs::remove_all(mRoot);
    }

    // The host's three documents; `list` replaces the file list (e.g. a malformed one).
    void Publish(const std::vector<HostEntry>& files, std::optional<std::string> list = {}) {
        // The documents form a chain: the version document names the list, the list names the
        // files, and the URLs in both are relative to the host's base. Calling this again replaces
        // what was served before, which is how the retry tests repair the host between two
        // attempts.
        json entries = json::array();
        for (const HostEntry& file : files) {
            if (file.served) {
                mServer.Serve("/files/" + file.name,
                              std::string(file.bytes.begin(), file.bytes.end()));
            }
            json entry = {{"name", file.name},
                          {"url", "files/" + file.name},
                          {"size", file.bytes.size()},
                          {"version", 1}};
            if (file.md5Listed) {
                // Uses the checksum of the served bytes unless the entry brings its own, so a test
                // has to state only the deviation it is about.
                entry["md5"] = file.md5.value_or(Md5Of(file.bytes));
            }
            entries.push_back(std::move(entry));
        }
        // A replacement list goes in as a JSON string, the built one as a JSON object. That keeps
        // the outer document well formed even when the replacement is broken text such as {"file":
        // [, so the failure comes from the list itself.
        mServer.Serve("/list.json", list ? json{{"data", *list}}.dump()
                                         : json{{"data", {{"file", entries}}}}.dump());
        mServer.Serve("/app/version/" + Constants::CmsID() + "_",
                      json{{"listdata", {{"url", "list.json"}}}}.dump());
    }

    // Opens the intro and runs frames until the game scene loads or the notice shows.
    void Launch() {
        // A fatal assertion in a helper returns from the helper alone, not from the calling test.
        // Callers therefore check SceneIsGame or NoticeShown themselves after this call.
        mWorld = std::make_unique<engine::World>();
        ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
        RunUntilSettled();
    }
    void RunUntilSettled() {
        // Gives up after 2000 frames of 1/30 s, about 67 s of game time, which is beyond the
        // start-up's own limits of 10 and 20 seconds. The short sleep gives the server and worker
        // threads real time to answer; without it the frames would use up the game time before a
        // reply could arrive.
        for (int i = 0; i < 2000 && !SceneIsGame() && !NoticeShown(); ++i) {
            mWorld->Step(1.0 / 30);
            std::this_thread::sleep_for(1ms);
        }
        UiTesting::RunFrames(*mWorld, 3);
    }
    bool SceneIsGame() const { return mWorld->ActiveSceneName() == "Game"; }
    // Tells only that some dialog is open below the dialog root. Which notice it is has to be read
    // from its Msg label.
    bool NoticeShown() const { return mWorld->FindPath("UI Root/RootDialog/Dialog") != nullptr; }
    // Returns null once another scene has replaced the intro, so callers check the result before
    // using it.
    IntroScene* Intro() const {
        engine::GameObject* object = mWorld->FindPath("IntroScene");
        return object != nullptr ? object->GetComponent<IntroScene>() : nullptr;
    }

    // Everything below the temporary root except the data folder.
    std::set<std::string> WrittenOutsideData() const {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot)) {
            const fs::path relative = fs::relative(entry.path(), mRoot);
            // Compares the first path component: data/patch/extra.pb begins with "data" and is
            // skipped, while a file placed directly in the root is reported.
            if (*relative.begin() != "data") {
                found.insert(relative.string());
            }
        }
        return found;
    }

    // A phone's sign-in services (each answer on a worker thread) and a player who signed in on
    // an earlier run.
    void SignedInBefore() {
        // Has to run before Launch. The preference tells the intro that there is a sign-in to
        // repeat, and the stored code is what the backend is then expected to receive, so tests
        // compare its Codes() with "remembered-code".
        mBackend = std::make_shared<test::FakeBackend>();
        SetMobileBackend(mBackend);
        SetSocialPlatform(mSocial);
        auto credentials = std::make_shared<test::MemoryCredentials>();
        credentials->values[std::string(kServerAuthCodeKey)] = "remembered-code";
        SetCredentialStorage(credentials);
        engine::DefaultPreferences().SetInt("did_gamecenter_login", 1);
    }
    // Frames until `done` (bounded).
    void StepUntil(const std::function<bool()>& done) {
        // At most 3000 frames, or 100 s of game time. Running out is not reported here, so the
        // caller asserts the condition afterwards. The frames spent here advance game time and
        // count towards any timeout already running.
        for (int i = 0; i < 3000 && !done(); ++i) {
            mWorld->Step(1.0 / 30);
            std::this_thread::sleep_for(1ms);
        }
    }

    std::vector<HostEntry> mFiles;
    std::shared_ptr<test::FakeBackend> mBackend;
    // Created with the fixture but not installed: it takes part only after SignedInBefore or the
    // test itself passes it to SetSocialPlatform. Until then a test can still set its holdAnswers
    // flag.
    std::shared_ptr<test::FakeSocial> mSocial = std::make_shared<test::FakeSocial>();
    LocalHttpServer mServer;
    fs::path mRoot;
    std::unique_ptr<engine::ScopedDataFolder> mData;
    std::unique_ptr<engine::World> mWorld;
    std::shared_ptr<ResourceProvider> mPreviousProvider;
};

// The chat's switch as the intro reaches it.
class RecordingChat final : public ChatPort {
  public:
    // Keeps the calls in order, so a test can tell a single switch-off from no call at all as well
    // as from repeated ones.
    void EnableChat(bool on) override { switches.push_back(on); }
    std::vector<bool> switches;
};

TEST_F(Startup, AllFilesMatchingLoadTheGameDataThePlayerAndThenTheGameScene) {
    auto chat = std::make_shared<RecordingChat>();
    OnlinePorts::InstallChat(chat);
    Publish(mFiles);
    Launch();
    ASSERT_TRUE(SceneIsGame());
    EXPECT_TRUE(GameDataManager::instance().IsLoaded());
    EXPECT_NE(UserDataManager::instance().user(), nullptr);
    EXPECT_TRUE(LoginManager::IsPatched());
    // The loaders read the patched copies in the data folder.
    const std::string path = LoginManager::Instance().GetFileFullPath("gamedata_v6.pb");
    // The copies are expected directly in data/patch, without subfolders; the tests for leftover
    // files and local hosts look in the same place.
    EXPECT_EQ(fs::path(path).parent_path(), mRoot / "data" / "patch");
    EXPECT_EQ(GetDataFileFullPath("extra.pb"), (mRoot / "data" / "patch" / "extra.pb").string());
    EXPECT_TRUE(WrittenOutsideData().empty());
    // The first run switched chat off and remembered that it did.
    EXPECT_EQ(chat->switches, std::vector<bool>{false});
    // The fallback of 7 is a value the intro would not store. Reading 0 therefore proves that the
    // key was written, which a fallback of 0 could not show.
    EXPECT_EQ(engine::DefaultPreferences().GetInt("chat_activate", 7), 0);
    EXPECT_EQ(engine::DefaultPreferences().GetInt("has_checked_socialwarn", 0), 1);
}

TEST_F(Startup, ALaterLaunchKeepsTheChatSwitchAndASignedInPlayerStillReachesTheGameOffThePhone) {
    auto chat = std::make_shared<RecordingChat>();
    OnlinePorts::InstallChat(chat);
    // These two values stand for a player who has been through the first run and later turned chat
    // on again. The intro may act on the first but has to leave the second alone.
    engine::DefaultPreferences().SetInt("has_checked_socialwarn", 1);
    engine::DefaultPreferences().SetInt("chat_activate", 1);
    // Signed in on an earlier run: the sign-in runs again; off the phone it fails at once and
    // the cloud check completes as on a device without a cloud copy.
    engine::DefaultPreferences().SetInt("did_gamecenter_login", 1);
    Publish(mFiles);
    Launch();
    ASSERT_TRUE(SceneIsGame());
    // Neither the chat is reached (so not created) nor its switch changed.
    EXPECT_TRUE(chat->switches.empty());
    EXPECT_EQ(engine::DefaultPreferences().GetInt("chat_activate", 0), 1);
    EXPECT_FALSE(LoginManager::Instance().CloudLoggedIn());
    EXPECT_FALSE(LoginManager::Instance().UserCloudData());
    // The game scene's own call reports completion at once.
    int completions = 0;
    // Counts successful completions only. No frame is stepped between the call and the check, so
    // the count of 1 also shows that the callback ran before StartWorldPatch returned.
    StartWorldPatch([&](bool ok) { completions += ok ? 1 : 0; });
    EXPECT_EQ(completions, 1);
}

TEST_F(Startup, OnlyNamesEndingInLowerCaseDotPbAreVerified) {
    Publish(mFiles);
    // Listed without a checksum, so neither the patcher nor the data-file check verifies them.
    json list = {{"file", json::array()}};
    for (const HostEntry& file : mFiles) {
        list["file"].push_back(
            {{"md5", Md5Of(file.bytes)}, {"name", file.name}, {"url", "files/" + file.name}});
    }
    // The content is arbitrary text with no listed checksum. If the ending were compared without
    // regard to case, this entry would need an MD5 and the launch would end in the notice.
    mServer.Serve("/files/upper.PB", "anything");
    list["file"].push_back({{"name", "upper.PB"}, {"url", "files/upper.PB"}});
    // The saved name and the URL are independent: this one is fetched from notes.txt and stored as
    // other.txt.
    list["file"].push_back({{"name", "other.txt"}, {"url", "files/notes.txt"}});
    mServer.Serve("/list.json", json{{"data", list}}.dump());
    Launch();
    EXPECT_TRUE(SceneIsGame());
    // Unverified files still count as listed: the five of the fixture plus the two added here make
    // seven.
    EXPECT_EQ(LoginManager::ListedNames().size(), mFiles.size() + 2);
}

TEST_F(Startup, ATamperedStringTableIsNeverReadAndARetryThatPassesShowsTheGoodTexts) {
    const MsgGameString good = DecodeRecord<MsgGameString>(mFiles[1].bytes).Value();
    // Guards the comparison loop at the end, which would pass without checking anything if the
    // table had no strings.
    ASSERT_FALSE(good.strings.empty());
    MsgGameString changed = good;
    for (MsgLocalizedString& entry : changed.strings) {
        entry.text = std::string("TAMPERED");
    }
    // Listed without "md5", so the patcher takes the changed table unverified.
    std::vector<HostEntry> tampered = mFiles;
    // The changed table is encoded again, so it is a valid record with wrong texts. Parsing would
    // accept it, which leaves the missing checksum as the reason for refusing it.
    tampered[1].bytes = EncodeRecord(changed).Value();
    tampered[1].md5Listed = false;
    Publish(tampered);
    Launch();
    ASSERT_TRUE(NoticeShown());
    // Whatever reads the texts meanwhile (the chat's word list tries again every few seconds)
    // finds none: no name of the refused list is readable.
    EXPECT_EQ(LoginManager::Instance().GetFileFullPath("string.en.pb"), "");
    // Asking for the table must throw and must not leave a broken instance behind, because the
    // same process reads the good texts from it after the retry.
    EXPECT_THROW(StringTable::instance(), StringTableError);

    Publish(mFiles);
    // The hit path shows that the tap landed on the retry button itself and not on something drawn
    // above it.
    ASSERT_EQ(UiTesting::Tap(*mWorld, "UI Root/RootDialog/Dialog/BtnOK").hitPath,
              "UI Root/RootDialog/Dialog/BtnOK");
    RunUntilSettled();
    ASSERT_TRUE(SceneIsGame());
    for (const MsgLocalizedString& entry : good.strings) {
        EXPECT_EQ(StringTable::GetText(entry.uid), entry.text.Str()) << entry.uid;
    }
}

TEST_F(Startup, APatchLeavesOnlyTheListedFilesInThePatchFolder) {
    // What an earlier (hostile) host left: files its list named, and a half-written one.
    fs::create_directories(mRoot / "data" / "patch");
    // Covers a name that was never in the current list, one with a verified ending, and a
    // temporary file derived from a listed name. None of the three is in mFiles.
    for (const char* left : {"junk-0001.bin", "old.pb", "gamedata_v6.pb.tmp"}) {
        ASSERT_TRUE(engine::WriteAllText(mRoot / "data" / "patch" / left, std::string(1000, 'j')));
    }
    Publish(mFiles);
    Launch();
    ASSERT_TRUE(SceneIsGame());
    std::set<std::string> kept;
    for (const auto& entry : fs::directory_iterator(mRoot / "data" / "patch")) {
        kept.insert(entry.path().filename().string());
    }
    std::set<std::string> listed;
    for (const HostEntry& file : mFiles) {
        listed.insert(file.name);
    }
    // Comparing whole sets catches both directions: a leftover that stayed and a listed file that
    // went missing. The unverified notes.txt belongs to the expected set too.
    EXPECT_EQ(kept, listed);
}

TEST_F(Startup, AListOfTenThousandFilesIsRefusedBeforeAnyFileIsFetched) {
    Publish(mFiles);
    json entries = json::array();
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        // Each entry is acceptable by itself: the shared URL is really served, and 12 is the true
        // length of its text "not verified". What remains to refuse is the number of entries.
        entries.push_back({{"name", name}, {"url", "files/notes.txt"}, {"size", 12}});
    }
    mServer.Serve("/list.json", json{{"data", {{"file", entries}}}}.dump());
    Launch();
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(mServer.Requests().size(), 2u);  // the version and the list documents only
    EXPECT_FALSE(fs::exists(mRoot / "data" / "patch" / "f0.txt"));
    EXPECT_FALSE(GameDataManager::instance().IsLoaded());
}

TEST_F(Startup, ContentThatCannotFitInTheDataFolderShowsTheStorageNotice) {
    // Lifts the configured size limit out of the way, so that the free space of the data folder
    // decides and not the limit.
    PlatformSettings::Get().contentMaxBytes = UINT64_MAX;
    std::vector<HostEntry> files = mFiles;
    Publish(files);
    json list = {{"file", json::array()}};
    for (const HostEntry& file : files) {
        // Five files of 2^60 bytes add up to about 5.8e18, more than a disk can hold but still
        // below the 64-bit maximum of about 1.8e19, so the sum does not wrap round to a small
        // number.
        list["file"].push_back({{"md5", Md5Of(file.bytes)},
                                {"name", file.name},
                                {"url", "files/" + file.name},
                                {"size", std::uint64_t{1} << 60}});
    }
    mServer.Serve("/list.json", json{{"data", list}}.dump());
    Launch();
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(UiTesting::Probe(*mWorld, "UI Root/RootDialog/Dialog/Msg").plainText,
              StorageNotice().message);
    // The listed sizes have to be enough for the refusal; no download may start first and fill the
    // disk.
    EXPECT_EQ(mServer.CountFor("/files/gamedata_v6.pb"), 0u);
}

TEST_F(Startup, ALocalHostCannotMakeTheGameCopyAFileOutsideItsFolder) {
    const fs::path host = mRoot / "host";
    std::vector<HostFile> files;
    for (const HostEntry& file : mFiles) {
        files.push_back({file.name, file.bytes});
    }
    ASSERT_TRUE(WriteContentHost(host, files, {"", Constants::CmsID()}));
    const fs::path secret = mRoot / "secret.txt";
    ASSERT_TRUE(engine::WriteAllText(secret, "not for the game"));
    PlatformSettings::Get().contentBaseUrl = LocalFileUrl(host);
    const json goodList = json::parse(*engine::ReadAllText(host / "list.json"));
    // Two ways of naming the same file outside the host: an absolute file URL, and a relative path
    // that climbs. Going up beyond the root folder stays at the root, so seven steps suffice for
    // any host folder up to seven levels deep, after which the absolute path leads down to the
    // file.
    for (const std::string& url :
         {LocalFileUrl(secret), std::string("../../../../../../..") + secret.string()}) {
        SCOPED_TRACE(url);
        // Starts again from the good list, so each round has exactly one additional entry. That
        // entry has no checksum and does not end in .pb, so neither verification could be what
        // keeps it out.
        json list = goodList;
        list["data"]["file"].push_back({{"name", "copied.txt"}, {"url", url}});
        ASSERT_TRUE(engine::WriteAllText(host / "list.json", list.dump()));
        // The scene goes before the login manager is reset, so that no running intro still uses
        // the instance being replaced.
        mWorld.reset();
        LoginManager::ResetForTesting();
        Launch();
        EXPECT_TRUE(NoticeShown());
        EXPECT_FALSE(fs::exists(mRoot / "data" / "patch" / "copied.txt"));
    }
}

TEST_F(Startup, TheInstalledContentHostIsReadableByEveryone) {
    const fs::path host = fs::path(PALLAMORE_TEST_ASSETS_DIR) / "ContentHost";
    ASSERT_TRUE(fs::exists(host / "list.json"));
    const auto mode = [](const fs::path& path) {
        // The mask keeps the owner, group and other bits and drops special ones such as the sticky
        // bit, which would upset the exact comparison.
        return fs::status(path).permissions() & fs::perms::all;
    };
    for (const fs::path& folder : {host / "files", host / "app", host / "app" / "version"}) {
        // Folders need the execute bit as well, since without it other users could not open the
        // files inside; files need read permission only.
        EXPECT_EQ(mode(folder), fs::perms(0755)) << folder;
    }
    for (const auto& entry : fs::recursive_directory_iterator(host)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(mode(entry.path()), fs::perms(0644)) << entry.path();
        }
    }
}

TEST_F(Startup, AKoreanDeviceShowsTheKoreanLogoAndNotice) {
    engine::ScopedPlatformOverride korean(engine::Platform::Desktop,
                                          engine::SystemLanguage::Korean);
    // Nothing listens on that port, so the connection is refused at once and the launch stops at
    // the notice, with the intro and its logo still on the screen.
    PlatformSettings::Get().contentBaseUrl = "http://127.0.0.1:1";
    Launch();
    auto* logo = mWorld->FindPath("UI Root/Logo")->GetComponent<engine::Texture>();
    EXPECT_EQ(logo->GetImage(), engine::Resources::Default().LoadImage("BG/Src/logo_kr"));
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(UiTesting::Probe(*mWorld, "UI Root/RootDialog/Dialog/Msg").plainText,
              NetworkNotice().message);
    EXPECT_EQ(UiTesting::Probe(*mWorld, "UI Root/RootDialog/Dialog/BtnCancel/Txt").plainText,
              "종료");
}

TEST_F(Startup, TheBackendAndTheSignInAnsweringOnWorkerThreadsLeadToTheGame) {
    SignedInBefore();
    Publish(mFiles);
    Launch();
    ASSERT_TRUE(SceneIsGame());
    // After the join the workers have finished, so the values below are read without racing a late
    // answer.
    mBackend->Join();
    LoginManager& login = LoginManager::Instance();
    EXPECT_EQ(login.FBApp(), mBackend->app);
    EXPECT_TRUE(login.CloudLoggedIn());
    // Exactly one code, the remembered one: the sign-in was repeated once and no new code was
    // requested from the player.
    EXPECT_EQ(mBackend->Codes(), std::vector<std::string>{"remembered-code"});
}

TEST_F(Startup, TheDependencyCheckIsAwaitedTenSecondsOfGameTimeAndALateAnswerStillLands) {
    SignedInBefore();
    // The backend keeps its answer to the dependency check until SendNextAnswer releases it, which
    // lets the test choose the moment on either side of the ten-second limit.
    mBackend->holdDependencyCheck = true;
    Publish(mFiles);
    // The host answers slowly, so the intro is still up when the late answer comes.
    mServer.Script("/app/version/" + Constants::CmsID() + "_",
                   {{.status = 200,
                     .body = json{{"listdata", {{"url", "list.json"}}}}.dump(),
                     .headers = {},
                     .delay = 2000ms}});
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
    // 290 frames of 1/30 s. The server has seen nothing by then, which shows that the version
    // request waits for the dependency check or its limit.
    UiTesting::RunFrames(*mWorld, 30 * 9 + 20);  // 9.7 s
    EXPECT_TRUE(mServer.Requests().empty());
    UiTesting::RunFrames(*mWorld, 20);  // past 10 s: the start-up goes on without the answer
    // The wait is in real time because the request travels over a real connection; the frames have
    // already passed the limit at about 10.3 s.
    ASSERT_TRUE(mServer.WaitForRequests(1, 5s));
    IntroScene* intro = Intro();
    ASSERT_NE(intro, nullptr);
    // Holding the flags by shared pointer keeps them readable after the intro has been destroyed
    // by the scene change; the check of bInitFB at the end relies on that.
    const std::shared_ptr<const IntroScene::Flags> flags = intro->State();
    ASSERT_NE(flags, nullptr);
    EXPECT_FALSE(flags->bInitFB);
    EXPECT_EQ(LoginManager::Instance().FBApp(), nullptr);

    // The answer comes on its worker thread while the frames go on (the game scene loads
    // meanwhile): nothing waits for it any longer, and it touches nothing the frames change.
    ASSERT_TRUE(mBackend->SendNextAnswer());
    RunUntilSettled();
    mBackend->Join();
    EXPECT_TRUE(SceneIsGame());
    EXPECT_TRUE(flags->bInitFB);
    EXPECT_EQ(LoginManager::Instance().FBApp(), mBackend->app);
}

TEST_F(Startup, ASignInThatNeverAnswersEndsAfterTwentySecondsOfGameTime) {
    mSocial->holdAnswers = true;
    SetSocialPlatform(mSocial);
    engine::DefaultPreferences().SetInt("did_gamecenter_login", 1);
    Publish(mFiles);
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
    // Waits for the sign-in request first, so that the 19 and 21 seconds below are counted from
    // the moment the sign-in starts and not from the launch.
    StepUntil([&] { return !mSocial->pending.empty(); });
    ASSERT_EQ(mSocial->pending.size(), 1u);
    UiTesting::RunFrames(*mWorld, 30 * 19);
    EXPECT_FALSE(SceneIsGame());
    // Together with the 19 seconds above this makes 21, past the limit of 20. The two extra frames
    // after it leave room for the scene change.
    UiTesting::RunFrames(*mWorld, 30 * 2);
    UiTesting::RunFrames(*mWorld, 2);
    EXPECT_TRUE(SceneIsGame());
}

TEST_F(Startup, AfterTheTwentySecondLimitTheCloudIsUnavailableAndLateAnswersEndNoLaterChain) {
    SignedInBefore();
    // The social sign-in succeeds while the backend's answer is held, so the chain is stuck in its
    // second half when the limit strikes.
    mBackend->holdSignIns = true;
    // The checks below go through OnlinePorts, as the world does, so the ports have to be
    // connected to the login manager first. TearDown puts the defaults back.
    InstallSignInPorts();
    Publish(mFiles);
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
    StepUntil([&] { return !mBackend->Codes().empty(); });
    ASSERT_EQ(mBackend->Codes().size(), 1u);  // the intro's chain waits for the backend
    UiTesting::RunFrames(*mWorld, 30 * 19);
    EXPECT_FALSE(SceneIsGame());
    UiTesting::RunFrames(*mWorld, 30 * 2 + 2);
    ASSERT_TRUE(SceneIsGame());
    // The sign-in had succeeded, yet the world must not take the missing record for "no cloud
    // copy": the cloud reads as not signed in for the rest of the run.
    EXPECT_FALSE(OnlinePorts::Cloud().CloudLoggedIn());

    // The world's sign-in button starts another chain; the intro's late answer ends nothing of it.
    std::atomic<int> finished{0};
    // The counter is atomic because the callback can run on one of the backend's worker threads.
    OnlinePorts::SignIn().LoginGameCenter([&] { ++finished; });
    ASSERT_EQ(mBackend->Codes().size(), 2u);
    // Held answers are released oldest first, so this one belongs to the chain that timed out. The
    // join makes sure it has been handled before the count is read; otherwise zero could just mean
    // that it had not arrived yet.
    ASSERT_TRUE(mBackend->SendNextAnswer());  // the intro's chain
    mBackend->Join();
    EXPECT_EQ(finished.load(), 0);
    ASSERT_TRUE(mBackend->SendNextAnswer());  // the world's chain
    mBackend->Join();
    EXPECT_EQ(finished.load(), 1);
    // The second chain ended normally and still does not bring the cloud back: once the limit has
    // struck, the state lasts for the rest of the run.
    EXPECT_FALSE(OnlinePorts::Cloud().CloudLoggedIn());
    EXPECT_EQ(OnlinePorts::Cloud().UserCloudData(), nullptr);
}

// One way for the host to be wrong. `change` edits a copy of the fixture's files and `list`
// replaces the list document; a case normally sets one of them and leaves the other empty. The
// name becomes part of the test's name, so it has to be unique and consist of letters and digits.
struct FailureCase {
    const char* name;
    std::function<void(std::vector<HostEntry>&)> change;
    std::optional<std::string> list = std::nullopt;  // a file list replacing the good one
};

class StartupFailure : public Startup, public testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsTheNoticeLoadsNothingAndWritesOnlyInTheDataFolder) {
    std::vector<HostEntry> files = mFiles;
    // Cases that replace the whole list leave this function empty, and calling an empty
    // std::function throws.
    if (GetParam().change) {
        GetParam().change(files);
    }
    Publish(files, GetParam().list);
    Launch();
    EXPECT_FALSE(SceneIsGame());
    ASSERT_TRUE(NoticeShown());
    // The text is spelled out here, unlike in the Korean test, so a change to the English wording
    // itself is noticed.
    EXPECT_EQ(UiTesting::Probe(*mWorld, "UI Root/RootDialog/Dialog/Msg").plainText,
              "Please check your network condition and try again.");
    EXPECT_FALSE(GameDataManager::instance().IsLoaded());
    EXPECT_FALSE(LoginManager::IsPatched());
    EXPECT_EQ(WrittenOutsideData(), std::set<std::string>());
    // It stays so: no completion arrives later.
    UiTesting::RunFrames(*mWorld, 30);
    EXPECT_FALSE(SceneIsGame());
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // can have.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The cases index the fixture's files by position. UpperCaseMd5 and LeadingZeroDropped pin down
// that checksums are compared as exact text: the right digits in capitals fail, and so does file
// 3's checksum with its leading 0 cut off, 31 digits where 32 are expected. The name cases cover
// path parts, control characters and duplicates; the rest cover lists that are empty or of the
// wrong shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    testing::Values(
        FailureCase{"WrongMd5",
                    [](auto& files) {
                        std::string md5 = Md5Hex(files[0].bytes);
                        // Replaces one digit by a different one whatever it was: an a becomes b,
                        // anything else becomes a. The result is still 32 lower-case hex digits,
                        // so the mismatch is in the value and not in the form.
                        md5[5] = md5[5] == 'a' ? 'b' : 'a';
                        files[0].md5 = md5;
                    }},
        FailureCase{"UpperCaseMd5",
                    [](auto& files) { files[1].md5 = Upper(Md5Hex(files[1].bytes)); }},
        FailureCase{"LeadingZeroDropped",
                    [](auto& files) { files[3].md5 = Md5Hex(files[3].bytes).substr(1); }},
        FailureCase{"MissingFile", [](auto& files) { files[2].served = false; }},
        FailureCase{"ParentFolderName", [](auto& files) { files[0].name = "../gamedata_v6.pb"; }},
        FailureCase{"NameWithSeparator", [](auto& files) { files[0].name = "sub/gamedata_v6.pb"; }},
        FailureCase{"NameWithControlCharacter", [](auto& files) { files[3].name = "extra\n.pb"; }},
        FailureCase{"DotDotName", [](auto& files) { files[4].name = ".."; }},
        FailureCase{"RepeatedName", [](auto& files) { files[4].name = "string.en.pb"; }},
        FailureCase{"EmptyList", [](auto& files) { files.clear(); }},
        FailureCase{"FileListNotJson", {}, std::string("{\"file\": [")},
        FailureCase{"FileListWithoutArray", {}, std::string("{\"file\": {}}")},
        FailureCase{"EntryNotAnObject", {}, std::string("{\"file\": [1]}")},
        // Fetched unverified (no checksum for the patcher), then refused by the data-file check.
        FailureCase{
            "NoMd5Listed",
            {},
            std::string(
                R"({"file": [{"name": "gamedata_v6.pb", "url": "files/gamedata_v6.pb"}]})")}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

TEST_F(Startup, AMalformedVersionDocumentShowsTheNotice) {
    Publish(mFiles);
    // Valid JSON, but with a number where the object holding the list's URL belongs. Serving it
    // after Publish replaces the good version document.
    mServer.Serve("/app/version/" + Constants::CmsID() + "_", "{\"listdata\": 3}");
    Launch();
    EXPECT_TRUE(NoticeShown());
    EXPECT_FALSE(GameDataManager::instance().IsLoaded());
}

TEST_F(Startup, RetryAfterTheHostIsBackLoadsTheGameAndQuitEndsTheApplication) {
    // The host is down: every document answers 503.
    mServer.Serve("/app/version/" + Constants::CmsID() + "_", "down", 503);
    Launch();
    ASSERT_TRUE(NoticeShown());
    EXPECT_FALSE(GameDataManager::instance().IsLoaded());

    // Still down: retry shows the notice again.
    ASSERT_EQ(UiTesting::Tap(*mWorld, "UI Root/RootDialog/Dialog/BtnOK").hitPath,
              "UI Root/RootDialog/Dialog/BtnOK");
    RunUntilSettled();
    ASSERT_TRUE(NoticeShown());
    EXPECT_FALSE(mWorld->QuitRequested());

    // Back again: retry goes all the way.
    Publish(mFiles);
    // The host was repaired without restarting anything, so this tap shows that a retry asks for
    // the version document again and does not reuse the earlier 503.
    ASSERT_EQ(UiTesting::Tap(*mWorld, "UI Root/RootDialog/Dialog/BtnOK").hitPath,
              "UI Root/RootDialog/Dialog/BtnOK");
    RunUntilSettled();
    EXPECT_TRUE(SceneIsGame());
    EXPECT_TRUE(GameDataManager::instance().IsLoaded());
    EXPECT_FALSE(mWorld->QuitRequested());
}

TEST_F(Startup, QuitOnTheNoticeEndsTheApplication) {
    PlatformSettings::Get().contentBaseUrl = "http://127.0.0.1:1";  // nothing listens there
    Launch();
    ASSERT_TRUE(NoticeShown());
    ASSERT_EQ(UiTesting::Tap(*mWorld, "UI Root/RootDialog/Dialog/BtnCancel").hitPath,
              "UI Root/RootDialog/Dialog/BtnCancel");
    // No frame is stepped after the tap: the button requests the end of the application directly.
    EXPECT_TRUE(mWorld->QuitRequested());
}

TEST_F(Startup, TheInstalledContentIsReadThroughTheSamePatcherPathAsAFileUrl) {
    // With no host configured the intro chooses the installed content and writes its file URL back
    // into the settings, which the check below reads.
    PlatformSettings::Get().contentBaseUrl.clear();
    Launch();
    ASSERT_TRUE(SceneIsGame());
    EXPECT_TRUE(PlatformSettings::Get().contentBaseUrl.starts_with("file:///"));
    EXPECT_EQ(mServer.Requests().size(), 0u);
    // Even local content is copied into the patch folder, so the loaders read from the same place
    // whatever the host was.
    EXPECT_TRUE(engine::FileExists(mRoot / "data" / "patch" / "gamedata_v6.pb"));
}

TEST_F(Startup, AWebHostCannotMakeThePatcherReadALocalFile) {
    std::vector<HostEntry> files = mFiles;
    Publish(files);
    // A listed URL pointing at a local file of the right MD5 is refused by the transport.
    const fs::path local = mRoot / "secret.pb";
    // The local file has the very bytes and MD5 the list announces, so a checksum test would let
    // it through and only the kind of URL is left to refuse it.
    ASSERT_TRUE(engine::WriteAllBytes(local, files[0].bytes));
    json entries = json::array();
    entries.push_back({{"md5", Md5Of(files[0].bytes)},
                       {"name", "gamedata_v6.pb"},
                       {"url", "file://" + local.string()}});
    mServer.Serve("/list.json", json{{"data", {{"file", entries}}}}.dump());
    Launch();
    EXPECT_TRUE(NoticeShown());
    EXPECT_FALSE(engine::FileExists(mRoot / "data" / "patch" / "gamedata_v6.pb"));
}

TEST_F(Startup, ProgressShowsTheRoundedUpPercentAndTheFill) {
    Publish(mFiles);
    // The delay keeps the intro on its progress screen while the statuses are fed in by hand
    // below; an immediate answer could replace them with real progress.
    mServer.Script("/app/version/" + Constants::CmsID() + "_",
                   {{.status = 200,
                     .body = json{{"listdata", {{"url", "list.json"}}}}.dump(),
                     .headers = {},
                     .delay = 300ms}});
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
    UiTesting::RunFrames(*mWorld, 3);
    const struct {
        const char* reported;
        const char* text;
        float fill;
    } cases[] = {{"12.3", "13 %", 0.123f}, {"0", "0 %", 0.0f}, {"100", "100 %", 1.0f}};
    for (const auto& c : cases) {
        // Progress arrives as text. "12.3" is rounded up to 13 for the label, while the bar keeps
        // the unrounded 12.3 / 100 = 0.123.
        KobalGamePatcher::Instance().onVyPatcherDownloadStatus(c.reported);
        EXPECT_EQ(UiTesting::Probe(*mWorld, "UI Root/RootProg/Txt").plainText, c.text);
        EXPECT_NEAR(*UiTesting::Probe(*mWorld, "UI Root/RootProg/Prog").fillAmount, c.fill, 1e-6);
    }
    EXPECT_EQ(PatchProgressText(12.3f), "13 %");
    EXPECT_EQ(PatchProgressText(0.0f), "0 %");
}

// The data-file check behind the phone's own patcher, which keeps the files where it likes and
// answers their paths: whatever it verified or not, only the check's exact comparison decides.
struct PlatformCheckCase {
    const char* name;
    std::function<std::string(const std::string& md5)> listedMd5;
    // What happens to the downloaded file before the check reads it.
    std::function<void(const fs::path& file)> change;
    bool passes;
};

// Stands apart from the Startup fixture because there is no server and no intro scene: the native
// bridge plays the patcher, and the test drives the login manager directly.
class PlatformPatchCheck : public testing::TestWithParam<PlatformCheckCase> {
  protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() /
                  ("pallamore-platform-check-" +
                   std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::string(GetParam().name));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        SetNativeBridge(mBridge);
        // Answers a file's URL with a path in the test folder by taking what follows the last
        // slash: .../files/gamedata_v6.pb becomes gamedata_v6.pb in mFolder. The handler captures
        // the fixture, so TearDown removes the bridge before the fixture ends.
        mBridge->Handle("getPatchFilePath", [this](const std::vector<NativeArg>& args) {
            const std::string url = std::get<NativeText>(args.at(0)).value_or("");
            return NativeResult(
                (mFolder / fs::path(url.substr(url.find_last_of('/') + 1))).string());
        });
        LoginManager::ResetForTesting();
        Constants::useDownloadData = false;  // the check alone: nothing is loaded
        RegisterStartupComponents();
    }
    void TearDown() override {
        mWorld.reset();
        SetNativeBridge(nullptr);
        LoginManager::ResetForTesting();
        fs::remove_all(mFolder);
    }

    // As a member it is in force from before SetUp until after TearDown, so the login manager sees
    // Android during its resets as well.
    engine::ScopedPlatformOverride mAndroid{engine::Platform::Android};
    std::shared_ptr<test::RecordingNativeBridge> mBridge =
        std::make_shared<test::RecordingNativeBridge>();
    std::unique_ptr<engine::World> mWorld = std::make_unique<engine::World>();
    fs::path mFolder;
};

TEST_P(PlatformPatchCheck, OnlyFilesThatMatchTheirListedMd5ExactlyAreMapped) {
    const std::vector<std::uint8_t> bytes = Bytes("the game data as the host served it");
    // Both files are put in place beforehand, as the phone's patcher would have left them; no
    // download takes place.
    ASSERT_TRUE(engine::WriteAllBytes(mFolder / "gamedata_v6.pb", bytes));
    ASSERT_TRUE(engine::WriteAllText(mFolder / "string.en.pb", "texts"));
    const json list = {{"file",
                        {{{"md5", GetParam().listedMd5(Md5Hex(bytes))},
                          {"name", "gamedata_v6.pb"},
                          {"url", "https://fs.example.invalid/files/gamedata_v6.pb"}},
                         {{"md5", Md5Of(Bytes("texts"))},
                          {"name", "string.en.pb"},
                          {"url", "https://fs.example.invalid/files/string.en.pb"}}}}};
    mBridge->Answer("getListConfig", list.dump());
    LoginManager& login = LoginManager::Instance();
    std::vector<bool> completions;
    std::vector<std::string> failures;
    login.SetOnPatchCompleted([&](bool ok) { completions.push_back(ok); });
    login.SetOnPatchFailed([&](const PatchFailure& f) { failures.push_back(f.reason); });
    login.StartPatch();
    // Falls between the start and the completion message, so the check has to read the file as it
    // is at the end and cannot rely on an earlier reading.
    if (GetParam().change) {
        GetParam().change(mFolder / "gamedata_v6.pb");
    }
    // Plays the phone's message that the patch is complete, addressed by object and method name.
    // The frame after it gives the message a chance to be handled.
    test::RecordingNativeBridge::Reply("LoginManager(Singleton)", "onVyPatcherPatchComplete");
    mWorld->Step(1.0 / 30);

    EXPECT_EQ(LoginManager::IsPatched(), GetParam().passes);
    // A refusal is not reported as a completion with false: the completion callback stays silent
    // and the failure callback is called once instead.
    EXPECT_EQ(completions, GetParam().passes ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(failures.size(), GetParam().passes ? 0u : 1u);
    EXPECT_EQ(login.GetFileFullPath("gamedata_v6.pb").empty(), !GetParam().passes);
    // One bad file withdraws the whole list: string.en.pb matches its checksum and still has no
    // path when gamedata_v6.pb was refused.
    EXPECT_EQ(login.GetFileFullPath("string.en.pb").empty(), !GetParam().passes);
}

// Matching is the control that shows the set-up itself passes. The remaining cases each spoil one
// thing: the spelling of the checksum, the content on disk, or the file's existence.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformPatchCheck,
    testing::Values(
        PlatformCheckCase{"Matching", [](const std::string& md5) { return md5; }, {}, true},
        PlatformCheckCase{
            "UpperCaseMd5", [](const std::string& md5) { return Upper(md5); }, {}, false},
        PlatformCheckCase{"ChangedOnDiskAfterTheDownload",
                          [](const std::string& md5) { return md5; },
                          [](const fs::path& file) {
                              ASSERT_TRUE(engine::WriteAllText(file, "changed afterwards"));
                          },
                          false},
        PlatformCheckCase{"GoneAfterTheDownload", [](const std::string& md5) { return md5; },
                          [](const fs::path& file) { fs::remove(file); }, false}),
    [](const testing::TestParamInfo<PlatformCheckCase>& param) {
        return std::string(param.param.name);
    });

TEST(BackKeyQuitRule, ASecondPressWithinTwoSecondsQuitsALaterOneStartsAgain) {
    BackKeyQuitRule exactly;
    EXPECT_FALSE(exactly.Press(1.0));
    // The limit is inclusive: exactly 2.0 s still counts as a double press.
    EXPECT_TRUE(exactly.Press(3.0));  // 2.0 s later

    BackKeyQuitRule later;
    EXPECT_FALSE(later.Press(1.0));
    EXPECT_FALSE(later.Press(3.1));  // 2.1 s later: the new first press
    EXPECT_DOUBLE_EQ(later.LastPressTime(), 3.1);
    // 0.9 s after the press at 3.1. Measured from the first press at 1.0 it would be 3.0 s and
    // would not quit, so this shows that the late press took over as the first one.
    EXPECT_TRUE(later.Press(4.0));
}

TEST_F(Startup, TheBackKeyTwiceWithinTwoSecondsOfGameTimeQuitsTheIntro) {
    // The host answers late, so the intro is still on its progress screen.
    mServer.Script("/app/version/" + Constants::CmsID() + "_",
                   {{.status = 503, .body = "late", .headers = {}, .delay = 3000ms}});
    // Both gaps lie on either side of the limit: 2.0 s still quits, 2.1 s does not. Each round
    // needs a new world because the quit request and the time of the last press belong to the
    // running one.
    for (const auto& [gap, quits] : {std::pair{2.0, true}, std::pair{2.1, false}}) {
        mWorld.reset();
        mWorld = std::make_unique<engine::World>();
        ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
        mWorld->Step(0.5);
        UiTesting::Back(*mWorld, 0.5f);
        // Frames of 0.1 s: the second press lands `gap` seconds after the first.
        const int frames = static_cast<int>(std::lround(gap / 0.1)) - 1;
        for (int i = 0; i < frames; ++i) {
            mWorld->Step(0.1);
        }
        UiTesting::Back(*mWorld, 0.1f);
        EXPECT_EQ(mWorld->QuitRequested(), quits) << "gap " << gap;
    }
}

TEST_F(Startup, WhileThePermissionDialogIsOpenTwoBackPressesQuitHoweverFarApart) {
    // On the phone the plugin's dialog answers when the player closes it: here, never.
    engine::ScopedPlatformOverride android(engine::Platform::Android);
    auto bridge = std::make_shared<test::RecordingNativeBridge>();
    SetNativeBridge(bridge);
    mWorld = std::make_unique<engine::World>();
    ASSERT_TRUE(mWorld->LoadSceneNow("Intro"));
    StepUntil([&] { return !bridge->CallsOf("showPermissionDialog").empty(); });
    ASSERT_EQ(bridge->CallsOf("showPermissionDialog").size(), 1u);
    // The dialog stops game time, so the two presses below have the same time stamp however many
    // frames lie between them, and their distance of zero is within the two seconds.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    UiTesting::Back(*mWorld, 0.1f);
    for (int i = 0; i < 30 * 5; ++i) {  // five seconds of frames
        mWorld->Step(1.0 / 30);
    }
    EXPECT_FALSE(mWorld->QuitRequested());
    UiTesting::Back(*mWorld, 0.1f);
    EXPECT_TRUE(mWorld->QuitRequested());
    // The world is destroyed here and not in TearDown because the Android override is local to
    // this test: the scene should end while the platform and the bridge it started with are still
    // in force.
    mWorld.reset();
    SetNativeBridge(nullptr);
}

}  // namespace
}  // namespace pallamore
