// The content patcher: the off-device fallback end to end against a local server (version
// document, list document, files), its failures, and the phone path through the plugin.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/network/content_files.hpp"
#include "platform/network/kobal_game_patcher.hpp"
#include "platform/properties/platform_settings.hpp"
#include "tests/platform/support/local_http_server.hpp"
#include "tests/platform/support/recording_native_bridge.hpp"
#include "tests/platform/support/test_pki.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::LocalHttpServer;

std::string Md5Of(const std::string& text) {
    return Md5Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The login manager's list filter: every entry becomes {checksum, url, localpath = name}.
std::string Filter(const std::string& list) {
    json answer = json::array();
    const json document = json::parse(list);
    for (const auto& entry : document["file"]) {
        json item;
        item["checksum"] = entry.contains("md5") ? entry["md5"] : json(nullptr);
        item["url"] = entry.contains("url") ? entry["url"] : json(nullptr);
        item["localpath"] = entry.contains("name") ? entry["name"] : json(nullptr);
        answer.push_back(item);
    }
    return answer.dump(2);
}

class PatcherTest : public ::testing::Test {
  public:
    void SetUp() override {
        mFolder = fs::temp_directory_path() /
                  ("pallamore-patcher-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        mData = std::make_unique<engine::ScopedDataFolder>(mFolder);

        const std::string port = std::to_string(mServer.Port());
        PlatformSettings::Reset();
        PlatformSettings::Get().contentScheme = "http";
        PlatformSettings::Get().contentDomain = "content.test:" + port;
        HttpTransport::Options options;
        options.resolve = {"fs.content.test:" + port + ":127.0.0.1"};
        HttpTransport::SetShared(std::make_shared<HttpTransport>(options));

        engine::GameObject& login = engine::GameObject::Create("LoginManager(Singleton)");
        mPatcher = &login.AddComponent<KobalGamePatcher>();
        mFallback = &login.AddComponent<KobalGamePatcherDummyImpl>();
        mPatcher->SetOnCheckToBeUpdatedFileEngine(Filter);
        mPatcher->SetOnDownloadStatus([this](float p) { mStatuses.push_back(p); });
        mPatcher->SetOnPatchComplete([this] { ++mCompleted; });
        mPatcher->SetOnPatchFailed([this](const PatchFailure& failure) {
            mFailure = failure.reason;
            mStorageFailure = failure.storage;
        });

        ServeFiles({{"gamedata_v6.pb", "game data"},
                    {"string.en.pb", "strings"},
                    {"notes.txt", "readme"}});
    }
    void TearDown() override {
        HttpTransport::SetShared(nullptr);
        PlatformSettings::Reset();
        mData.reset();
        fs::remove_all(mFolder);
    }

    // Version document -> list document -> the files, all on the local server (or `server`).
    void ServeFiles(const std::vector<std::pair<std::string, std::string>>& files) {
        ServeFiles(files, mServer);
    }
    void ServeFiles(const std::vector<std::pair<std::string, std::string>>& files,
                    LocalHttpServer& server) {
        json list;
        list["file"] = json::array();
        for (const auto& [name, content] : files) {
            server.Serve("/files/" + name, content);
            list["file"].push_back({{"md5", Md5Of(content)},
                                    {"name", name},
                                    {"url", server.Url("/files/" + name)},
                                    {"size", content.size()},
                                    {"version", 1}});
        }
        mList = list;
        ServeList(server);
        server.Serve("/app/version/pallamore_android_gals",
                     json{{"listdata", {{"url", server.Url("/list")}}}}.dump());
    }
    // The list document of mList (after a test changed it).
    void ServeList() { ServeList(mServer); }
    void ServeList(LocalHttpServer& server) { server.Serve("/list", json{{"data", mList}}.dump()); }

    // One run, until it completes or fails (at most 20 s of real time).
    void Run() {
        mStatuses.clear();
        mCompleted = 0;
        mFailure.reset();
        mStorageFailure = false;
        mPatcher->InitPatcher("pallamore_android", "app", std::string("fs"));
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (mCompleted == 0 && !mFailure && std::chrono::steady_clock::now() < end) {
            mWorld.Step(1.0 / 30);
            std::this_thread::sleep_for(1ms);
        }
        for (int i = 0; i < 5; ++i) {
            mWorld.Step(1.0 / 30);
        }
    }
    std::set<std::string> PatchFolderNames() const {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(mFolder / "patch", ec)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    engine::World mWorld;
    LocalHttpServer mServer;
    fs::path mFolder;
    std::unique_ptr<engine::ScopedDataFolder> mData;
    KobalGamePatcher* mPatcher = nullptr;
    KobalGamePatcherDummyImpl* mFallback = nullptr;
    json mList;
    std::vector<float> mStatuses;
    int mCompleted = 0;
    std::optional<std::string> mFailure;
    bool mStorageFailure = false;
};

TEST_F(PatcherTest, FallbackFetchesStoresAndAnswersPathsAndChecksums) {
    Run();
    ASSERT_FALSE(mFailure) << *mFailure;
    EXPECT_EQ(mCompleted, 1);
    EXPECT_EQ(mStatuses, (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f, 100.0f}));
    EXPECT_EQ(mServer.CountFor("/app/version/pallamore_android_gals"), 1u);
    EXPECT_EQ(json::parse(mPatcher->GetListConfig()), mList);

    for (const auto& entry : mList["file"]) {
        const std::string url = entry["url"];
        const std::string path = mPatcher->GetPatchFilePath(url);
        EXPECT_EQ(fs::path(path), mFolder / "patch" / entry["name"].get<std::string>());
        EXPECT_TRUE(mPatcher->IsPatchFileExist(url));
        EXPECT_EQ(mPatcher->CalcMD5(path), entry["md5"].get<std::string>());
    }
    EXPECT_EQ(mPatcher->GetPatchFilePath("http://127.0.0.1/unlisted.pb"), "");
    EXPECT_FALSE(mPatcher->IsPatchFileExist("http://127.0.0.1/unlisted.pb"));
    EXPECT_EQ(mPatcher->CalcMD5((mFolder / "none").string()), "");
}

// A host reached over https is trusted for what its documents name only when that is reached
// over https too: a list or a file named at a plain http URL fails the patch before it is asked
// for (anyone on the way could answer it, and the list carries the checksums).
TEST_F(PatcherTest, ASecureHostsDocumentsNameOnlySecureUrls) {
    const test::TestPki& pki = test::TestPki::Get();
    LocalHttpServer secure(LocalHttpServer::TlsIdentity{pki.serverCert, pki.serverKey});
    PlatformSettings::Get().contentBaseUrl = secure.BaseUrl();
    HttpTransport::Options options;
    options.caFile = pki.caCert.string();
    HttpTransport::SetShared(std::make_shared<HttpTransport>(options));
    const std::vector<std::pair<std::string, std::string>> files = {{"gamedata_v6.pb", "game data"},
                                                                    {"string.en.pb", "strings"}};
    struct Case {
        const char* name;
        std::function<void(PatcherTest&)> downgrade;
        const char* plainPath;  // what must not be asked for in the clear
    };
    const Case cases[] = {
        {"everything over https", [](PatcherTest&) {}, nullptr},
        {"the list at a plain URL",
         [&secure](PatcherTest& t) {
             t.ServeList();
             secure.Serve("/app/version/pallamore_android_gals",
                          json{{"listdata", {{"url", t.mServer.Url("/list")}}}}.dump());
         },
         "/list"},
        {"a file at a plain URL",
         [&secure](PatcherTest& t) {
             t.mList["file"][1]["url"] = t.mServer.Url("/files/string.en.pb");
             t.ServeList(secure);
         },
         "/files/string.en.pb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeFiles(files, secure);
        c.downgrade(*this);
        engine::ScopedLogCapture quiet;
        Run();
        if (c.plainPath == nullptr) {
            EXPECT_FALSE(mFailure) << *mFailure;
            EXPECT_EQ(mCompleted, 1);
            continue;
        }
        ASSERT_TRUE(mFailure);
        EXPECT_NE(mFailure->find("not an https URL"), std::string::npos) << *mFailure;
        EXPECT_EQ(mCompleted, 0);
        EXPECT_EQ(mServer.CountFor(c.plainPath), 0u);
    }
}

TEST_F(PatcherTest, AnEmptyListReportsZeroAndHundred) {
    ServeFiles({});
    Run();
    EXPECT_EQ(mCompleted, 1);
    EXPECT_EQ(mStatuses, (std::vector<float>{0.0f, 100.0f}));
}

TEST_F(PatcherTest, FailuresAreReportedAsFailuresNotAsCompletedRuns) {
    struct Case {
        const char* name;
        std::function<void(PatcherTest&)> breakIt;
        std::vector<float> statuses;
        bool listKnown;
    };
    const Case cases[] = {
        {"version missing",
         [](PatcherTest& t) { t.mServer.Serve("/app/version/pallamore_android_gals", "", 404); },
         {0.0f},
         false},
        {"version without list url",
         [](PatcherTest& t) { t.mServer.Serve("/app/version/pallamore_android_gals", "{}"); },
         {0.0f},
         false},
        {"list not an object",
         [](PatcherTest& t) { t.mServer.Serve("/list", "[1]"); },
         {0.0f},
         false},
        {"file missing",
         [](PatcherTest& t) { t.mServer.Serve("/files/string.en.pb", "gone", 404); },
         {0.0f, 25.0f},
         true},
        {"wrong checksum",
         [](PatcherTest& t) { t.mServer.Serve("/files/string.en.pb", "tampered"); },
         {0.0f, 25.0f},
         true},
        {"name escaping the folder",
         [](PatcherTest& t) {
             t.ServeFiles({{"gamedata_v6.pb", "game data"}, {"../evil.pb", "x"}});
         },
         {0.0f, 1.0f / 3.0f * 100.0f},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeFiles({{"gamedata_v6.pb", "game data"},
                    {"string.en.pb", "strings"},
                    {"notes.txt", "readme"}});
        fs::remove_all(mFolder / "patch");
        c.breakIt(*this);
        Run();
        EXPECT_TRUE(mFailure.has_value());
        EXPECT_EQ(mCompleted, 0);
        EXPECT_EQ(mStatuses, c.statuses);
        EXPECT_EQ(mPatcher->GetListConfig().empty(), !c.listKnown);
        EXPECT_FALSE(mFallback->IsRunning());
        EXPECT_FALSE(fs::exists(mFolder / "patch" / "string.en.pb"));
        EXPECT_FALSE(fs::exists(mFolder / "evil.pb"));
    }
}

TEST_F(PatcherTest, TheContentIsBoundedInFilesAndBytesWhateverTheListSays) {
    // More files than the bound: refused before any is fetched.
    PlatformSettings::Get().contentMaxFiles = 2;
    Run();
    ASSERT_TRUE(mFailure);
    EXPECT_NE(mFailure->find("more than 2"), std::string::npos) << *mFailure;
    EXPECT_EQ(mServer.CountFor("/files/gamedata_v6.pb"), 0u);

    // Bodies beyond the byte bound (9 + 7 + 6 bytes served for 20, whatever sizes are listed):
    // the download stops where the bound is reached.
    PlatformSettings::Get().contentMaxFiles = 256;
    PlatformSettings::Get().contentMaxBytes = 20;
    for (auto& entry : mList["file"]) {
        entry["size"] = 1;
    }
    ServeList();
    Run();
    ASSERT_TRUE(mFailure);
    EXPECT_FALSE(mStorageFailure);
    EXPECT_NE(mFailure->find("larger than 4 bytes"), std::string::npos) << *mFailure;
    EXPECT_EQ(PatchFolderNames(), (std::set<std::string>{"gamedata_v6.pb", "string.en.pb"}));
}

TEST_F(PatcherTest, ContentThatCannotFitInTheDataFolderFailsAsStorageBeforeAnyDownload) {
    PlatformSettings::Get().contentMaxBytes = UINT64_MAX;
    mList["file"][0]["size"] = std::uint64_t{1} << 60;  // an exbibyte
    ServeList();
    Run();
    ASSERT_TRUE(mFailure);
    EXPECT_TRUE(mStorageFailure);
    EXPECT_NE(mFailure->find("not enough free space"), std::string::npos) << *mFailure;
    EXPECT_EQ(mServer.CountFor("/files/gamedata_v6.pb"), 0u);
    EXPECT_EQ(mCompleted, 0);
}

TEST_F(PatcherTest, ASlowLinkStillFetchesTheContentAndAStalledOneFails) {
    // The old bound on a whole transfer was this; a transfer now fails only when it stalls.
    PlatformSettings::Get().httpTimeoutMs = 300;
    PlatformSettings::Get().contentStallTimeoutMs = 1000;
    const std::string big(1200, 'g');
    ServeFiles({{"gamedata_v6.pb", big}});
    mServer.Script("/files/gamedata_v6.pb",
                   {{.status = 200, .body = big, .pieceBytes = 100, .piecePause = 100ms}});
    Run();
    ASSERT_FALSE(mFailure) << *mFailure;
    EXPECT_EQ(mCompleted, 1);
    EXPECT_EQ(Md5OfFile(mFolder / "patch" / "gamedata_v6.pb"), Md5Of(big));

    mServer.Script("/files/gamedata_v6.pb",
                   {{.status = 200, .body = big, .stallAfter = 500, .stall = 10s}});
    Run();
    ASSERT_TRUE(mFailure);
    EXPECT_NE(mFailure->find("no data for 1000 ms"), std::string::npos) << *mFailure;
    EXPECT_EQ(mCompleted, 0);
}

TEST_F(PatcherTest, ALocalHostReadsNothingOutsideItsFolder) {
    const fs::path host = mFolder / "host";
    const fs::path secret = mFolder / "secret.pb";
    const std::string secretText = "a file that is not the host's";
    ASSERT_TRUE(engine::WriteAllText(secret, secretText));
    fs::create_directories(host / "files");
    fs::create_directories(host / "app" / "version");
    ASSERT_TRUE(engine::WriteAllText(host / "files" / "a.pb", "host data"));
    fs::create_symlink(secret, host / "files" / "link.pb");
    ASSERT_TRUE(engine::WriteAllText(host / "app/version/pallamore_android_gals",
                                     json{{"listdata", {{"url", "list.json"}}}}.dump()));
    PlatformSettings::Get().contentBaseUrl = LocalFileUrl(host);

    const auto runWith = [&](const std::string& url, const std::string& content) {
        json list = {
            {"file", json::array({{{"md5", Md5Of(content)}, {"name", "a.pb"}, {"url", url}}})}};
        ASSERT_TRUE(engine::WriteAllText(host / "list.json", json{{"data", list}}.dump()));
        fs::remove_all(mFolder / "patch");
        Run();
    };
    for (const std::string& url :
         {LocalFileUrl(secret), std::string("../secret.pb"),
          std::string("files/..%2F..%2Fsecret.pb"), std::string("files/link.pb"),
          std::string("file://elsewhere") + secret.string()}) {
        SCOPED_TRACE(url);
        runWith(url, secretText);
        ASSERT_TRUE(mFailure);
        EXPECT_NE(mFailure->find("inside the content host's folder"), std::string::npos)
            << *mFailure;
        EXPECT_FALSE(fs::exists(mFolder / "patch" / "a.pb"));
    }
    // A path that wanders but ends inside the folder is the host's own.
    runWith("files/../files/a.pb", "host data");
    ASSERT_FALSE(mFailure) << *mFailure;
    EXPECT_EQ(engine::ReadAllText(mFolder / "patch" / "a.pb"), "host data");
}

TEST_F(PatcherTest, WhatAHostNamesReachesTheLogWithItsControlCharactersEscaped) {
    mServer.Serve("/app/version/pallamore_android_gals",
                  json{{"listdata", {{"url", "missing\n[ERROR] forged line"}}}}.dump());
    engine::ScopedLogCapture log;
    Run();
    ASSERT_TRUE(mFailure);
    bool quoted = false;
    for (const auto& record : log.Records()) {
        EXPECT_EQ(record.line.find('\n'), std::string::npos) << record.line;
        quoted = quoted || record.line.find("missing\\n[ERROR] forged line") != std::string::npos;
    }
    EXPECT_TRUE(quoted);
}

TEST_F(PatcherTest, AHostUrlWithAPasswordReachesTheLogWithoutIt) {
    PlatformSettings::Get().contentBaseUrl =
        "http://deploy:s3cret@fs.content.test:" + std::to_string(mServer.Port()) + "/nowhere";
    engine::ScopedLogCapture log;
    Run();
    ASSERT_TRUE(mFailure);
    bool named = false;
    for (const auto& record : log.Records()) {
        EXPECT_EQ(record.line.find("s3cret"), std::string::npos) << record.line;
        named = named || record.line.find("http://***@fs.content.test:") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the failed URL is still named";
}

TEST_F(PatcherTest, KeepingOnlyTheListedFilesRemovesEveryOtherDownloadedFile) {
    Run();
    ASSERT_EQ(mCompleted, 1);
    ASSERT_TRUE(engine::WriteAllText(mFolder / "patch" / "left-over.bin", "junk"));
    ASSERT_TRUE(engine::WriteAllText(mFolder / "patch" / "gamedata_v6.pb.tmp", "half"));
    fs::create_directories(mFolder / "patch" / "sub");
    mPatcher->KeepOnlyPatchFiles({"gamedata_v6.pb", "string.en.pb", "notes.txt"});
    EXPECT_EQ(PatchFolderNames(),
              (std::set<std::string>{"gamedata_v6.pb", "string.en.pb", "notes.txt", "sub"}));
}

TEST_F(PatcherTest, VersionUrlWordsAndAStartWithoutPrefix) {
    mPatcher->InitPatcher("cms_android", "app-7", std::nullopt);
    EXPECT_EQ(KobalGamePatcher::CmsId(), "cms_android");
    EXPECT_EQ(KobalGamePatcher::AppId(), "app-7");
    EXPECT_FALSE(mFallback->IsRunning());
    EXPECT_EQ(mFallback->VersionUrl(), "");

    struct Case {
        const char* cmsId;
        bool phone;
        const char* url;
    };
    const std::string base =
        "http://fs.content.test:" + std::to_string(mServer.Port()) + "/app/version/";
    for (const Case c :
         {Case{"x_android", true, "x_android_gals"}, Case{"x_android", false, "x_android_galtab"},
          Case{"x_ios", true, "x_ios_iphone"}, Case{"x_ios", false, "x_ios_ipad"},
          Case{"x_web", true, "x_web_"}}) {
        mFallback->setUsePhoneConfiguration(c.phone);
        mPatcher->InitPatcher(c.cmsId, "app", std::string("fs"));
        EXPECT_EQ(mFallback->VersionUrl(), base + c.url) << c.cmsId;
    }
}

TEST_F(PatcherTest, RepliesForwardToTheDelegates) {
    std::vector<bool> popups;
    mPatcher->SetOnEventPopupClosed([&](bool b) { popups.push_back(b); });
    for (const char* text : {"1", "0", "true", ""}) {
        mPatcher->onVyPatcherEventPopupClosed(text);
    }
    EXPECT_EQ(popups, (std::vector<bool>{true, false, false, false}));

    mPatcher->onVyPatcherDownloadStatus("42.5");
    mPatcher->onVyPatcherDownloadStatus("not a number");
    EXPECT_EQ(mStatuses, (std::vector<float>{42.5f}));
}

TEST(ContentFiles, FileUrlsNameOnlyLocalAbsolutePaths) {
    const struct {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///srv/host/list.json", "/srv/host/list.json"},
        {"FILE://localhost/srv/a%20b/c", "/srv/a b/c"},
        {"file:///srv/%2e%2e/etc/passwd?x#y", "/srv/../etc/passwd"},
        {"file://elsewhere/srv/x", std::nullopt},
        {"file:relative/x", std::nullopt},
        {"file:///srv/a%00b", std::nullopt},
        {"file:///srv/a%4", std::nullopt},
        {"https://h/x", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = LocalPathOfFileUrl(c.url);
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path)
            << c.url;
    }
    EXPECT_EQ(LocalPathOfFileUrl(LocalFileUrl("/srv/my content/%x")),
              fs::path("/srv/my content/%x"));
}

TEST(ContentFiles, LogTextKeepsEveryCharacterButControlOnesOnOneLine) {
    EXPECT_EQ(EscapeForLog("a\nb\r\tc\x01\x7f d/é"), "a\\nb\\r\\tc\\x01\\x7f d/é");
    EXPECT_EQ(EscapeForLog("\\n stays as typed"), "\\n stays as typed");
    const std::pair<const char*, const char*> urls[] = {
        {"https://user:pw@fs.example.com/p?q=a@b", "https://***@fs.example.com/p?q=a@b"},
        {"https://:pw@h", "https://***@h"},
        {"https://fs.example.com/a@b/list.json", "https://fs.example.com/a@b/list.json"},
        {"file:///srv/host/list.json", "file:///srv/host/list.json"},
        {"list.json\n", "list.json\\n"},
    };
    for (const auto& [url, logged] : urls) {
        EXPECT_EQ(UrlForLog(url), logged) << url;
    }
}

TEST(PatcherOnThePhone, CallsThePluginAndTakesItsRepliesByMessage) {
    engine::ScopedPlatformOverride android(engine::Platform::Android);
    auto bridge = std::make_shared<test::RecordingNativeBridge>();
    SetNativeBridge(bridge);
    engine::World world;
    engine::GameObject& login = engine::GameObject::Create("LoginManager(Singleton)");
    KobalGamePatcher& patcher = login.AddComponent<KobalGamePatcher>();
    login.AddComponent<KobalGamePatcherDummyImpl>();
    patcher.SetOnCheckToBeUpdatedFileEngine(Filter);
    int completed = 0;
    patcher.SetOnPatchComplete([&] { ++completed; });

    patcher.InitPatcher("c_android", "a", std::string("fs"));
    patcher.SetEngineMode(true);
    bridge->Answer("getPatchFilePath", std::string("/sdcard/x.pb"));
    EXPECT_EQ(patcher.GetPatchFilePath("http://h/x.pb"), "/sdcard/x.pb");

    const std::string list = R"({"file":[{"md5":"aa","name":"a.pb","url":"http://h/a.pb"}]})";
    test::RecordingNativeBridge::Reply("LoginManager(Singleton)",
                                       "onVyPatcherCheckToBeUpdatedFileEngine", list);
    test::RecordingNativeBridge::Reply("LoginManager(Singleton)", "onVyPatcherPatchComplete");
    EXPECT_EQ(completed, 0);  // replies arrive between frames, on the main thread
    world.Step(1.0 / 30);
    EXPECT_EQ(completed, 1);

    using test::TextArg;
    const auto calls = bridge->Calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, "setEngineListener");
    EXPECT_EQ(calls[0].args, (std::vector<NativeArg>{TextArg("LoginManager(Singleton)")}));
    EXPECT_EQ(calls[1].method, "initPatcher");
    EXPECT_EQ(
        calls[1].args,
        (std::vector<NativeArg>{TextArg(R"({"cmsId":"c_android","appId":"a","dnsPrefix":"fs"})")}));
    EXPECT_EQ(calls[2].method, "setEngineMode");
    EXPECT_EQ(calls[2].args, (std::vector<NativeArg>{true}));
    EXPECT_EQ(calls[3].method, "getPatchFilePath");
    EXPECT_EQ(calls[4].method, "resumeCheckToBeUpdatedFile");
    EXPECT_EQ(calls[4].args, (std::vector<NativeArg>{NativeText(Filter(list))}));
    for (const auto& call : calls) {
        EXPECT_EQ(call.form, test::RecordingNativeBridge::Form::Instance) << call.method;
        EXPECT_EQ(call.className, "KobalGamePatcher") << call.method;
    }
    SetNativeBridge(nullptr);
}

}  // namespace
}  // namespace pallamore
