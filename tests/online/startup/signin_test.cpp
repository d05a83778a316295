// Sign-in and the cloud saved game through test doubles of the game-services SDK, the game
// center's social platform, the mobile backend and the credential storage: the chain's paths,
// the remembered server auth code, the one-time cloud read and the cloud slot's commits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "core/player/save_cipher.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "engine/system/preferences.hpp"
#include "online/cloud/cloud_record.hpp"
#include "online/cloud/credential_storage.hpp"
#include "online/cloud/game_services.hpp"
#include "online/cloud/google_play_data_manager.hpp"
#include "online/startup/login_manager.hpp"
#include "online/startup/sign_in_ports.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/online/startup/sign_in_doubles.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Status = SavedGameRequestStatus;

// Drives the sign-in chain from LoginGameCenter through the social platform, the server auth code
// and the backend to the cloud slot, with doubles in the place of the outside services. Backend
// answers come on worker threads, so a test joins them before it looks at results; game services
// answer inside the call unless deferAnswers holds the open and read answers. The SignIn fixture
// installs the doubles and counts completions, which show whether a chain ended and how often. The
// CloudRecord and Credentials tests work without that fixture on record decoding and the
// credential file.
constexpr const char* kSecretCode = "4/0Aserver-auth-code-secret";
constexpr const char* kPassword = "device-password";

std::vector<std::uint8_t> Encoded(const MsgUser& user) {
    // Takes the value outright, so pass only records that encode.
    return EncodeRecord(user).Value();
}

// The playtime is in seconds; the commit test relies on its fraction being cut.
MsgUser Player(const std::string& name, float playtime) {
    MsgUser user;
    user.name = name;
    user.playtime = playtime;
    return user;
}

// The game-services SDK on a phone: saved games by name, with scripted request statuses.
class FakeGameServices final : public GameServicesSdk {
  public:
    void InitializeAndActivate() override { ++initializations; }
    std::string GetServerAuthCode() override { return serverAuthCode; }
    void SignOut() override { ++signOuts; }
    void ShowAchievementsUI(std::function<void()> onClosed) override {
        ++achievementScreens;
        // Runs inside the call, as if the player had closed the screen at once.
        onClosed();
    }
    bool HasSavedGameClient() const override { return hasClient; }
    void OpenWithAutomaticConflictResolution(const std::string& filename,
                                             OpenHandler handler) override {
        // Noted when asked, before the outcome is known, so failed and still waiting opens count
        // too.
        opened.push_back(filename);
        // Copied now, so a held answer keeps the status that was set when the open was asked for,
        // even if the test changes openStatus before sending it.
        const Status status = openStatus;
        Answer([handler, status, filename] {
            if (status != Status::Success) {
                handler(status, std::nullopt);
                return;
            }
            handler(Status::Success, SavedGameMetadata{filename, 0, ""});
        });
    }
    void ReadBinaryData(const SavedGameMetadata& game, ReadHandler handler) override {
        ++reads;
        const Status status = readStatus;
        // The bytes are copied at the time of the request as well, so a later change of the slot
        // does not alter a held answer. An unknown name gets an empty slot and reads as a success
        // without bytes.
        std::vector<std::uint8_t> bytes =
            status == Status::Success ? slots[game.filename] : std::vector<std::uint8_t>{};
        Answer([handler, status, bytes] { handler(status, bytes); });
    }
    // With `deferAnswers`, the open and read answers wait until the test sends them (the SDK
    // answers later, on its own thread).
    void Answer(std::function<void()> answer) {
        // Without deferral the handler runs before the SDK call returns, so an open can lead to a
        // data read while the open call is still on the stack.
        if (!deferAnswers) {
            answer();
            return;
        }
        mHeld.Hold(std::move(answer));
    }
    // Sends the oldest waiting answer from a thread of its own; false when none waits.
    bool SendNextAnswer() {
        // The answer is taken out first and run without the lock on the held answers, so it can
        // hold a further answer without a deadlock.
        std::function<void()> answer = mHeld.TakeNext();
        if (!answer) {
            return false;
        }
        std::thread sdkThread(answer);
        // Joined at once, so the answer has run completely on return. If it was an open that asked
        // for a data read, that read is now held and the next call finds it.
        sdkThread.join();
        return true;
    }
    void CommitUpdate(const SavedGameMetadata& game, std::int64_t playedTimeSeconds,
                      const std::string& description, std::vector<std::uint8_t> bytes,
                      CommitHandler handler) override {
        // Recorded whatever the outcome, so a failed commit counts as an attempt; only a
        // successful one changes the slot. The commit answers at once even when deferAnswers is
        // set.
        commits.push_back({game.filename, playedTimeSeconds, description, bytes});
        if (commitStatus == Status::Success) {
            slots[game.filename] = bytes;
        }
        handler(commitStatus, game);
    }

    struct Commit {
        std::string filename;
        std::int64_t played;
        std::string description;
        std::vector<std::uint8_t> bytes;
    };
    // Empty means that the SDK has no code to give.
    std::string serverAuthCode;
    bool hasClient = true;
    Status openStatus = Status::Success;
    Status readStatus = Status::Success;
    Status commitStatus = Status::Success;
    std::map<std::string, std::vector<std::uint8_t>> slots;
    std::vector<std::string> opened;
    std::vector<Commit> commits;
    // Raised on the thread that asks for the data, which can be the backend's worker or the SDK's
    // thread, hence atomic.
    std::atomic<int> reads{0};
    int signOuts = 0;
    int achievementScreens = 0;
    int initializations = 0;
    // Looked at when a request is made; answers already held stay held after it is cleared.
    bool deferAnswers = false;

  private:
    test::HeldAnswers mHeld;
};

// A phone on which the whole chain succeeds, so a test changes only the part it is about. The
// members are public because the arrange functions of FailurePath reach the doubles through a
// SignIn reference.
class SignIn : public testing::Test {
  public:
    void SetUp() override {
        mRoot = fs::temp_directory_path() /
                ("pallamore-signin-" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        mData = std::make_unique<engine::ScopedDataFolder>(mRoot);
        // Done once the data folder points to the fresh root, so that keys of an earlier test,
        // such as did_gamecenter_login, do not decide how this chain runs.
        engine::ResetDefaultPreferences();
        SetGameServices(mServices);
        SetMobileBackend(mBackend);
        SetCredentialStorage(mCredentials);
        SetSocialPlatform(mSocial);
        mServices->serverAuthCode = kSecretCode;
        mServices->slots[CloudSaveSlot::kSlotName] = Encoded(Player("cloud player", 300.0f));
        mCloud = &GooglePlayDataManager::EnsureInstance();
        mLogin = &LoginManager::Instance();
        // The chain can end on the backend's worker, so this handler only raises an atomic
        // counter.
        mLogin->SetOnCheckCloudDataCompleted([this] { ++mCompletions; });
    }
    void TearDown() override {
        // Must come first: a worker still running an answer uses the doubles, the managers and the
        // counter that are taken down below.
        mBackend->Join();
        SetGameServices(nullptr);
        SetMobileBackend(nullptr);
        SetCredentialStorage(nullptr);
        SetSocialPlatform(nullptr);
        mWorld.reset();
        mData.reset();
        engine::ResetDefaultPreferences();
        // Last, when the world and the data folder override that could still use the folder are
        // gone.
        fs::remove_all(mRoot);
    }

    // Runs the chain and waits for the backend's worker.
    void Login() {
        mLogin->LoginGameCenter();
        // This is enough only while game services answer at once; with deferAnswers the chain is
        // still open after the join and the test has to send the held answers.
        mBackend->Join();
    }

    std::unique_ptr<engine::World> mWorld = std::make_unique<engine::World>();
    // Off the phone the chain ends without opening the cloud slot, so the fixture runs as Android;
    // the desktop test lays its own override over this one.
    engine::ScopedPlatformOverride mAndroid{engine::Platform::Android};
    std::shared_ptr<FakeGameServices> mServices = std::make_shared<FakeGameServices>();
    std::shared_ptr<test::FakeBackend> mBackend = std::make_shared<test::FakeBackend>();
    std::shared_ptr<test::MemoryCredentials> mCredentials =
        std::make_shared<test::MemoryCredentials>();
    std::shared_ptr<test::FakeSocial> mSocial = std::make_shared<test::FakeSocial>();
    fs::path mRoot;
    std::unique_ptr<engine::ScopedDataFolder> mData;
    // Not owned by the fixture; both pointers are set in SetUp.
    GooglePlayDataManager* mCloud = nullptr;
    LoginManager* mLogin = nullptr;
    std::atomic<int> mCompletions{0};
};

TEST_F(SignIn, ASuccessfulChainRemembersTheCodeSignsInToTheBackendAndReadsTheCloudOnce) {
    // Begun before the chain, so that the lines of all its steps are captured for the check on
    // private data.
    engine::ScopedLogCapture log;
    Login();
    EXPECT_TRUE(mLogin->CloudLoggedIn());
    EXPECT_EQ(mBackend->Codes(), std::vector<std::string>{kSecretCode});
    EXPECT_EQ(mCredentials->values[std::string(kServerAuthCodeKey)], kSecretCode);
    EXPECT_EQ(engine::DefaultPreferences().GetInt("did_gamecenter_login", 0), 1);
    ASSERT_TRUE(mLogin->UserCloudData());
    EXPECT_EQ(mLogin->UserCloudData()->name.Str(), "cloud player");
    EXPECT_EQ(mCompletions.load(), 1);
    EXPECT_EQ(mServices->signOuts, 0);
    EXPECT_TRUE(mLogin->HasFAuth());
    // Neither the credential nor the player's identity reaches the log.
    for (const auto& record : log.Records()) {
        EXPECT_EQ(record.line.find(kSecretCode), std::string::npos) << record.line;
        EXPECT_EQ(record.line.find("Jane Player"), std::string::npos) << record.line;
        EXPECT_EQ(record.line.find("user-1234"), std::string::npos) << record.line;
    }
    // Not in the plain preferences either.
    EXPECT_FALSE(engine::DefaultPreferences().HasKey(kServerAuthCodeKey));

    // A second chain in the same process (the world's sign-in button) reads no data again: it
    // ends in its own completion with the copy the first read gave.
    mServices->slots[CloudSaveSlot::kSlotName] = Encoded(Player("changed", 1.0f));
    // The slot now holds another player, so a second data read would show itself by the name
    // "changed".
    Login();
    EXPECT_EQ(mCompletions.load(), 2);
    EXPECT_EQ(mServices->reads.load(), 1);
    // One open for each chain: the second still opens the slot but stops short of the data read.
    EXPECT_EQ(mServices->opened.size(), 2u);
    EXPECT_EQ(mLogin->UserCloudData()->name.Str(), "cloud player");
}

// Begins a chain that ends in its own counter.
void LoginCounting(LoginManager& login, std::atomic<int>& completions) {
    login.SetOnCheckCloudDataCompleted([&completions] { ++completions; });
    login.LoginGameCenter();
    // Taken off while the chain may still be waiting for answers. A chain therefore has to keep
    // the handler it began with; looking it up at the end would find none.
    login.SetOnCheckCloudDataCompleted(nullptr);
}

TEST_F(SignIn, AChainStillReadingWhenTheNextBeginsEndsInNothingAndTheNextInItsOwnHandler) {
    mServices->deferAnswers = true;
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    LoginCounting(*mLogin, first);
    // Joined before the second chain starts, so that the first chain's open is the oldest held
    // answer.
    mBackend->Join();
    LoginCounting(*mLogin, second);
    mBackend->Join();
    // Both opens, then both data reads, answered from the SDK's thread in the order asked.
    while (mServices->SendNextAnswer()) {
    }
    // The rule of one read does not apply yet: both opens are answered before any data arrives, so
    // each chain asks for its own copy. Only the later chain may deliver, which the two counters
    // show as 0 and 1.
    EXPECT_EQ(mServices->reads.load(), 2);
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);
    ASSERT_TRUE(mLogin->UserCloudData());
    EXPECT_EQ(mLogin->UserCloudData()->name.Str(), "cloud player");
    EXPECT_TRUE(mLogin->CloudLoggedIn());
}

TEST_F(SignIn, AChainGivenUpEndsInNothingAndTheCloudStaysUnavailableForTheRun) {
    mServices->deferAnswers = true;
    std::atomic<int> late{0};
    LoginCounting(*mLogin, late);
    mBackend->Join();
    // True because a chain was under way: its open is held and unanswered at this point.
    EXPECT_TRUE(mLogin->GiveUpCloud());
    while (mServices->SendNextAnswer()) {
    }
    EXPECT_EQ(late.load(), 0);
    EXPECT_FALSE(mLogin->UserCloudData());
    EXPECT_FALSE(mLogin->CloudLoggedIn());

    // A later sign-in ends in its handler but reads nothing and reads as not signed in, so the
    // world never settles the cloud check over a copy nobody looked at.
    mServices->deferAnswers = false;
    std::atomic<int> later{0};
    LoginCounting(*mLogin, later);
    mBackend->Join();
    EXPECT_EQ(later.load(), 1);
    // The count covers both chains: the one read was asked for when the given-up chain's open was
    // answered, and the later chain added none.
    EXPECT_EQ(mServices->reads.load(), 1);
    EXPECT_FALSE(mLogin->UserCloudData());
    EXPECT_FALSE(mLogin->CloudLoggedIn());
    EXPECT_FALSE(mLogin->GiveUpCloud());  // nothing under way
}

TEST_F(SignIn, TheHudsPortsSignInAndHandOverTheCloudCopy) {
    InstallSignInPorts();
    EXPECT_FALSE(OnlinePorts::Cloud().CloudLoggedIn());
    // Before a sign-in the port gives a null pointer, not an empty record, so its users have to
    // test for null.
    EXPECT_EQ(OnlinePorts::Cloud().UserCloudData(), nullptr);
    std::atomic<int> finished{0};
    OnlinePorts::SignIn().LoginGameCenter([&] { ++finished; });
    // The handler refers to a local counter, so the worker must be done before the value is read
    // and before the test ends.
    mBackend->Join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_TRUE(OnlinePorts::Cloud().CloudLoggedIn());
    const MsgUser* cloud = OnlinePorts::Cloud().UserCloudData();
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->name.Str(), "cloud player");
    EXPECT_FLOAT_EQ(cloud->playtime, 300.0f);
    // The achievement screen opens only when signed in.
    int closed = 0;
    OnlinePorts::SignIn().ShowAchievementUI([&] { ++closed; });
    EXPECT_EQ(mServices->achievementScreens, 1);
    EXPECT_EQ(closed, 1);
    // Signs the player out behind the port's back. The screen count staying at 1 shows that the
    // port asks for the present state each time and does not remember the earlier sign-in.
    mSocial->authenticated = false;
    OnlinePorts::SignIn().ShowAchievementUI([&] { ++closed; });
    EXPECT_EQ(mServices->achievementScreens, 1);
    // The ports are reached through static calls, so without this later tests would still go
    // through the ones installed here.
    OnlinePorts::ResetToDefaults();
}

TEST_F(SignIn, TheRememberedCodeIsUsedWhenTheSdkGivesNoneAndALegacyPlainCopyIsErased) {
    mServices->serverAuthCode.clear();
    // The only code sits in the plain preferences. The chain has to send it to the backend, move
    // it to the credential storage and erase the plain copy.
    engine::DefaultPreferences().SetString(kServerAuthCodeKey, "legacy-code");
    Login();
    EXPECT_EQ(mBackend->Codes(), std::vector<std::string>{"legacy-code"});
    // A remembered code counts as having one, so the SDK is not signed out as it is when no code
    // exists at all.
    EXPECT_EQ(mServices->signOuts, 0);
    EXPECT_FALSE(engine::DefaultPreferences().HasKey(kServerAuthCodeKey));
    // Drops what is only in memory, so the check below passes only if the erasure was saved too.
    engine::DefaultPreferences().Reload();  // what the next run sees
    EXPECT_FALSE(engine::DefaultPreferences().HasKey(kServerAuthCodeKey));
    EXPECT_EQ(mCredentials->values[std::string(kServerAuthCodeKey)], "legacy-code");
}

struct FailurePath {
    // Also used as the name of the generated test, so it must be unique and made of letters and
    // digits.
    const char* name;
    // Changes the working fixture just before the chain starts.
    std::function<void(SignIn&)> arrange;
    // Whether the chain gets far enough to hand the backend a code.
    bool backendCalled;
};

class SignInFailure : public SignIn, public testing::WithParamInterface<FailurePath> {};

TEST_P(SignInFailure, StillCompletesWithoutACloudRecord) {
    GetParam().arrange(*this);
    Login();
    // Exactly one completion whatever went wrong; whoever waits for the end of the chain would
    // otherwise wait forever or continue twice.
    EXPECT_EQ(mCompletions.load(), 1);
    EXPECT_EQ(!mBackend->Codes().empty(), GetParam().backendCalled);
    EXPECT_FALSE(mLogin->UserCloudData());
    if (GetParam().backendCalled) {
        EXPECT_FALSE(mLogin->CloudLoggedIn() && mBackend->Codes().empty());
    }
}

// The first two paths end before the backend gets a code. The other six hand one over and stop
// later: at the backend's answer, at a cloud check already marked as done, at a missing client, at
// the open or at the data read.
INSTANTIATE_TEST_SUITE_P(
    Paths, SignInFailure,
    testing::Values(
        FailurePath{"GameServicesSignInFails", [](SignIn& s) { s.mSocial->succeeds = false; },
                    false},
        FailurePath{"NoCodeAtAll", [](SignIn& s) { s.mServices->serverAuthCode.clear(); }, false},
        FailurePath{"BackendFails",
                    [](SignIn& s) {
                        // Set before the login, because the backend double copies its result when
                        // the sign-in is asked for.
                        s.mBackend->result.faulted = true;
                        s.mBackend->result.error = "network";
                    },
                    true},
        FailurePath{"BackendCancelled", [](SignIn& s) { s.mBackend->result.canceled = true; },
                    true},
        FailurePath{"CloudCheckDoneBefore",
                    [](SignIn&) { engine::DefaultPreferences().SetInt("did_check_cloud_data", 1); },
                    true},
        FailurePath{"NoSavedGameClient", [](SignIn& s) { s.mServices->hasClient = false; }, true},
        FailurePath{"OpenFails", [](SignIn& s) { s.mServices->openStatus = Status::TimeoutError; },
                    true},
        FailurePath{"DataReadFails",
                    [](SignIn& s) { s.mServices->readStatus = Status::InternalError; }, true}),
    [](const testing::TestParamInfo<FailurePath>& param) { return std::string(param.param.name); });

TEST_F(SignIn, AFailedBackendSignInLeavesTheEarlierSignInFlag) {
    mBackend->result.faulted = true;
    Login();
    EXPECT_EQ(engine::DefaultPreferences().GetInt("did_gamecenter_login", 0), 0);
    // CloudLoggedIn does not follow the backend's answer: it holds although the backend reported a
    // fault, even though the failure paths show that no cloud record is kept then.
    EXPECT_TRUE(mLogin->CloudLoggedIn());
}

TEST_F(SignIn, WithoutAnyCodeTheSdkIsSignedOutFirst) {
    mServices->serverAuthCode.clear();
    Login();
    EXPECT_EQ(mServices->signOuts, 1);
    EXPECT_EQ(mCompletions.load(), 1);
    EXPECT_EQ(engine::DefaultPreferences().GetInt("did_gamecenter_login", 0), 0);
}

TEST_F(SignIn, OffThePhoneTheChainCompletesAsADeviceWithoutACloudCopy) {
    // Lies over the fixture's Android override until the test ends.
    engine::ScopedPlatformOverride desktop{engine::Platform::Desktop};
    mLogin->InitGPGs();
    EXPECT_EQ(mServices->initializations, 0);
    Login();
    EXPECT_EQ(mCompletions.load(), 1);
    EXPECT_FALSE(mLogin->UserCloudData());
    // The fixture's slot does hold a player, so the empty result comes from not opening it and not
    // from an empty cloud.
    EXPECT_TRUE(mServices->opened.empty());
}

TEST_F(SignIn, InitGPGsConfiguresTheSdkOnlyOnThePhoneAndOnlyBeforeTheBackendSignIn) {
    mLogin->InitGPGs();
    EXPECT_EQ(mServices->initializations, 1);
    Login();
    // The login in between signed in to the backend, so this second call must leave the count at
    // 1.
    mLogin->InitGPGs();
    EXPECT_EQ(mServices->initializations, 1);
}

TEST(CloudRecord, ThePlainRecordWinsOverTheDecryptedOneWhichComesNext) {
    const MsgUser plain = Player("plain", 1.0f);
    const MsgUser secret = Player("encrypted", 2.0f);
    const CloudDecrypt cipher = [](std::span<const std::uint8_t> bytes) {
        return SaveCipher::Decrypt(bytes, kPassword);
    };
    // Bytes that read both as they are and after the decryption give the plain record.
    const CloudDecrypt alsoDecrypts = [&secret](std::span<const std::uint8_t>) {
        return Encoded(secret);
    };
    auto both = ReadCloudRecord(Encoded(plain), alsoDecrypts);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->name.Str(), "plain");

    // Bytes of the save cipher that do not read as they are give the decrypted record.
    const auto cipherBytes = SaveCipher::Encrypt(Encoded(secret), kPassword);
    // Guards the next step: if the encrypted bytes happened to decode as they are, the decryption
    // would not be tried.
    ASSERT_FALSE(DecodeRecord<MsgUser>(cipherBytes));
    auto fromCipher = ReadCloudRecord(cipherBytes, cipher);
    ASSERT_TRUE(fromCipher);
    EXPECT_EQ(fromCipher->name.Str(), "encrypted");

    // Begun only here, so the message found below can come only from the failed read and not from
    // the reads above.
    engine::ScopedLogCapture log;
    const std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff};
    EXPECT_FALSE(ReadCloudRecord(garbage, cipher));
    EXPECT_TRUE(log.Contains("Read Game Binary failed (Encrypted)"));
    // No decryption is needed while the bytes read as they are, so a null function is accepted for
    // a plain record.
    EXPECT_TRUE(ReadCloudRecord(Encoded(plain), nullptr));
}

TEST(CloudRecord, TheOtherPlatformsCopyIsBase64AndReadTheSameWay) {
    engine::World world;
    engine::GameObject& object = engine::GameObject::Create("GameCenterDataManager");
    auto& manager = object.AddComponent<GameCenterDataManager>();
    EXPECT_EQ(GameCenterDataManager::instance(), &manager);
    std::vector<std::optional<MsgUser>> delivered;
    // Takes an optional so that a failed read is delivered too, as an empty value.
    manager.OnReadComplete = [&](std::optional<MsgUser> record) {
        delivered.push_back(std::move(record));
    };
    manager.OnReadGameComplete(Base64Encode(Encoded(Player("ios", 3.0f))));
    // The space and the exclamation mark are outside the base64 alphabet. The handler is still
    // called, so a caller waiting for the read gets its answer.
    manager.OnReadGameComplete("not base64!");
    ASSERT_EQ(delivered.size(), 2u);
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(delivered[0]->name.Str(), "ios");
    EXPECT_FALSE(delivered[1]);
}

TEST(CloudRecord, ThePlayedTimeIsTheWholeSeconds) {
    // The fraction is cut, not rounded: 125.9 gives 125. A negative time gives 0.
    EXPECT_EQ(CloudPlayedSeconds(125.9f), 125);
    EXPECT_EQ(CloudPlayedSeconds(0.0f), 0);
    EXPECT_EQ(CloudPlayedSeconds(-3.0f), 0);
}

TEST_F(SignIn, APeriodicSaveBeforeAnyOpenOpensTheSlotAndTheNextOneCommits) {
    const std::shared_ptr<CloudSaveSlot>& slot = mCloud->Slot();
    const auto bytes = Encoded(Player("saved", 125.9f));
    // No slot is open yet, so this call only opens one and its bytes are not committed; a save
    // reaches the cloud with the next call.
    slot->WriteSavedGame(bytes);
    EXPECT_TRUE(mServices->commits.empty());
    EXPECT_EQ(mServices->opened, std::vector<std::string>{"userinfo"});
    EXPECT_TRUE(slot->HasOpenSlot());

    slot->WriteSavedGame(bytes);
    ASSERT_EQ(mServices->commits.size(), 1u);
    // Taken from the playtime of 125.9 inside the encoded record, since the caller passes nothing
    // but the bytes.
    EXPECT_EQ(mServices->commits[0].played, 125);
    EXPECT_TRUE(mServices->commits[0].description.starts_with("Saved at: "));
    EXPECT_EQ(mServices->commits[0].bytes, bytes);  // the clear record a peer reads
    // After a commit the slot is opened again, without a data read.
    EXPECT_EQ(mServices->opened.size(), 2u);
    // The single read came with the first open.
    EXPECT_EQ(mServices->reads.load(), 1);

    mServices->commitStatus = Status::InternalError;
    slot->WriteSavedGame(bytes);
    // The double records the failed attempt as the second commit, while the number of opens stays
    // at 2 because only a successful commit opens the slot again.
    EXPECT_EQ(mServices->commits.size(), 2u);
    EXPECT_EQ(mServices->opened.size(), 2u);  // a failed commit is only logged
}

TEST(Credentials, TheDesktopFileIsTheOwnersAlone) {
    const fs::path folder = fs::temp_directory_path() / "pallamore-credentials-test";
    fs::remove_all(folder);
    // Neither folder exists yet, so the first read has to cope with that and the first write has
    // to create the path.
    FileCredentialStorage storage(folder / "credentials");
    EXPECT_FALSE(storage.Read("k"));
    ASSERT_TRUE(storage.Write("k", "secret"));
    EXPECT_EQ(storage.Read("k"), "secret");
    struct stat info {};
    ASSERT_EQ(::stat(storage.FilePath().c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries. 0600 lets only the owner read
    // and write, and 0700 below lets only the owner enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "credentials").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    storage.Erase("k");
    EXPECT_FALSE(storage.Read("k"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pallamore
