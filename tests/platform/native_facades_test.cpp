// The facades over the native plugin: every call form through a recording stand-in of the plugin
// on the phone, the off-device answers on the desktop, and the parsing of the plugin's replies.
#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/native/device_facades.hpp"
#include "platform/native/small_facades.hpp"
#include "platform/network/kobal_game_iservice_api.hpp"
#include "tests/platform/support/recording_native_bridge.hpp"

namespace pallamore {
namespace {

using engine::Platform;
using test::NullArg;
using test::RecordingNativeBridge;
using test::TextArg;
using Form = RecordingNativeBridge::Form;
using Args = std::vector<NativeArg>;

// Runs a test as if on the phone: the platform reads as Android and native calls land in a
// recorder. Members are built in declaration order and destroyed in reverse, so the override is in
// force for the whole life of the world.
class PhoneTest : public ::testing::Test {
  protected:
    // The bridge is installed for one test at a time, and TearDown removes it so that the
    // off-device tests find none.
    void SetUp() override { SetNativeBridge(mBridge); }
    void TearDown() override { SetNativeBridge(nullptr); }
    engine::ScopedPlatformOverride mAndroid{Platform::Android};
    // Shared with the bridge slot, so the test can script answers and read the recorded calls
    // through its own pointer.
    std::shared_ptr<RecordingNativeBridge> mBridge = std::make_shared<RecordingNativeBridge>();
    engine::World mWorld;
};

// Records every handler call as "<name>(<arguments>)".
class RecordingHandler : public KobalGameIServiceAPIHandler {
  public:
    // Holds the calls in order of arrival, so a comparison with a whole list also catches an
    // additional or repeated call.
    std::vector<std::string> calls;
    static std::string B(bool b) { return b ? "true" : "false"; }
    void OnPlayerRegisterToRealm(bool s, bool n) override { Add("Realm", B(s) + "," + B(n)); }
    void OnPlayerGetMetaByKey(bool s, const std::string& r) override {
        Add("GetMeta", B(s) + "," + r);
    }
    void OnPlayerSetMetaByKey(bool s) override { Add("SetMeta", B(s)); }
    void OnPlayerSetMetaExtensionByKey(bool s, const std::string& r,
                                       const std::string& t) override {
        Add("SetMetaExt", B(s) + "," + r + "," + t);
    }
    void OnPlayerClearMetaByKey(bool s, const std::string& t) override {
        Add("Clear", B(s) + "," + t);
    }
    void OnCounter(bool s, const std::string& k, std::int32_t c) override {
        Add("Counter", B(s) + "," + k + "," + std::to_string(c));
    }
    void OnPlayerRegisterToKakao(bool s, bool n) override { Add("Kakao", B(s) + "," + B(n)); }
    void OnPlayerGetMetaByKakaoId(bool s, const std::string& r, const std::string& t) override {
        Add("KakaoMeta", B(s) + "," + r + "," + t);
    }
    void OnSendPaymentToKakao(bool s) override { Add("Payment", B(s)); }
    void OnPlayerRegisterToFacebook(bool s, bool n) override { Add("Facebook", B(s) + "," + B(n)); }
    void OnPlayerGetMetaByFacebookId(bool s, const std::string& r, const std::string& t) override {
        Add("FacebookMeta", B(s) + "," + r + "," + t);
    }
    void OnEventList(bool s, const std::string& r) override { Add("EventList", B(s) + "," + r); }
    void OnEventApply(bool s, std::int32_t e, std::int32_t c) override {
        Add("EventApply", B(s) + "," + std::to_string(e) + "," + std::to_string(c));
    }

  private:
    // The names are short labels, not the method names: OnPlayerGetMetaByKey is recorded as
    // "GetMeta(true,m)". An empty argument leaves nothing between its commas, as in
    // "FacebookMeta(false,,t)".
    void Add(const char* name, const std::string& args) {
        calls.push_back(std::string(name) + "(" + args + ")");
    }
};

// ---- Game-service API ------------------------------------------------------------------------

TEST_F(PhoneTest, GameServiceRequestsCallThePluginsStaticMethods) {
    RecordingHandler handler;
    KobalGameIServiceAPI::SetHandler(&handler);
    KobalGameIServiceAPI& api = KobalGameIServiceAPI::Instance();
    // Answers must be scripted before the calls that return them. "kim" and false differ from the
    // off-device answers "test-player" and true, so a facade that took the desktop path by mistake
    // would fail here.
    mBridge->Answer("getPlayerName", std::string("kim"));
    mBridge->Answer("isLoggedIn", false);
    mBridge->Answer("playerGetLocalMetaByKey", std::string("v"));

    KobalGameIServiceAPI::SetPlayer("realm", "priv", "pub", "name");
    KobalGameIServiceAPI::PlayerRegisterToRealm("game_pallamore");
    KobalGameIServiceAPI::PlayerRegisterToFacebook("r", "u", "tok", "c");
    KobalGameIServiceAPI::PlayerRegisterToKakao("r", "u", "tok", "c", "1.0");
    KobalGameIServiceAPI::PlayerGetMetaByKey("k");
    KobalGameIServiceAPI::PlayerGetMetaByFacebookId("u", "c", "k", "t");
    KobalGameIServiceAPI::PlayerGetMetaByKakaoId("u", "c", "k", "t");
    KobalGameIServiceAPI::PlayerSetMetaByKey("k", "v");
    KobalGameIServiceAPI::PlayerSetMetaExtensionByKey("k", "v", "t", "g", "add");
    KobalGameIServiceAPI::PlayerClearMetaByKey("k", "t");
    EXPECT_EQ(KobalGameIServiceAPI::PlayerGetLocalMetaByKey("k"), "v");
    KobalGameIServiceAPI::ClearLocalMeta();
    KobalGameIServiceAPI::PlayerLogout();
    EXPECT_EQ(KobalGameIServiceAPI::GetPlayerName(), "kim");
    EXPECT_FALSE(KobalGameIServiceAPI::IsLoggedIn());
    KobalGameIServiceAPI::EventApply(9);
    KobalGameIServiceAPI::Counter("c", true);
    KobalGameIServiceAPI::EventList(false);
    KobalGameIServiceAPI::SendPaymentToKakao("u", "c", "p", "os", "1.99", "USD", "KR");

    struct Expected {
        Form form;
        const char* method;
        Args args;
    };
    // The plugin addresses its replies to a scene object by name, so the listener call has to
    // carry the name of this API's owner.
    const std::string listener = api.Owner().Name();
    // Entries follow the order of the calls above, because the two lists are compared index by
    // index. The listener registration comes first, since no reply could be routed before it, and
    // it is the only instance call among static ones.
    const std::vector<Expected> expected = {
        {Form::Instance, "setEngineListener", {NativeText(listener)}},
        {Form::Static,
         "setPlayer",
         {TextArg("realm"), TextArg("priv"), TextArg("pub"), TextArg("name")}},
        {Form::Static, "playerRegisterToRealm", {TextArg("game_pallamore")}},
        {Form::Static,
         "playerRegisterToFacebook",
         {TextArg("r"), TextArg("u"), TextArg("tok"), TextArg("c")}},
        {Form::Static,
         "playerRegisterToKakao",
         {TextArg("r"), TextArg("u"), TextArg("tok"), TextArg("c"), TextArg("1.0")}},
        {Form::Static, "playerGetMetaByKey", {TextArg("k")}},
        {Form::Static,
         "playerGetMetaByFacebookId",
         {TextArg("u"), TextArg("c"), TextArg("k"), TextArg("t")}},
        {Form::Static,
         "playerGetMetaByKakaoId",
         {TextArg("u"), TextArg("c"), TextArg("k"), TextArg("t")}},
        {Form::Static, "playerSetMetaByKey", {TextArg("k"), TextArg("v")}},
        {Form::Static,
         "playerSetMetaExtensionByKey",
         {TextArg("k"), TextArg("v"), TextArg("t"), TextArg("g"), TextArg("add")}},
        {Form::Static, "playerClearMetaByKey", {TextArg("k"), TextArg("t")}},
        {Form::Static, "playerGetLocalMetaByKey", {TextArg("k")}},
        {Form::Static, "clearLocalMeta", {}},
        {Form::Static, "playerLogout", {}},
        {Form::Static, "getPlayerName", {}},
        {Form::Static, "isLoggedIn", {}},
        {Form::Static, "eventApply", {std::int32_t{9}}},
        {Form::Static, "counter", {TextArg("c"), true}},
        {Form::Static, "eventList", {false}},
        {Form::Static,
         "sendPaymentToKakao",
         {TextArg("u"), TextArg("c"), TextArg("p"), TextArg("os"), TextArg("1.99"), TextArg("USD"),
          TextArg("KR")}},
    };
    const auto calls = mBridge->Calls();
    // Fatal on a mismatch, because the loop indexes both lists by the same counter.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].form, expected[i].form) << expected[i].method;
        // The class name is the same for the whole list, so it is checked here and not kept in the
        // table.
        EXPECT_EQ(calls[i].className, "KobalGameIServiceAPI") << expected[i].method;
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].args, expected[i].args) << expected[i].method;
    }
    // On the phone the registrations are answered only by the plugin's reply.
    EXPECT_TRUE(handler.calls.empty());
    KobalGameIServiceAPI::SetHandler(nullptr);
}

TEST_F(PhoneTest, GameServiceRepliesAreParsedOrRejectedWithADiagnostic) {
    RecordingHandler handler;
    KobalGameIServiceAPI::SetHandler(&handler);
    const std::string object = KobalGameIServiceAPI::Instance().Owner().Name();
    struct Case {
        // Name of the plugin message, which is also the text that the diagnostic for a rejected
        // reply must contain.
        const char* reply;
        const char* text;
        const char* handled;  // nullptr: rejected, handler not called
    };
    // Two reply formats occur. Most are JSON objects, where a missing field, a wrong type or a
    // non-object such as [1,2] rejects the reply. The set-meta and payment replies are bare words:
    // exactly "True" means success, while "true" or "1" still reaches the handler, as false. A
    // count must fit 32 bits: 99999999999 exceeds 2147483647, and 18446744073709551615 is too
    // large even for a signed 64-bit integer.
    const Case cases[] = {
        {"OnPlayerRegisterToRealm", R"({"isSucc":true,"isNew":false})", "Realm(true,false)"},
        {"OnPlayerRegisterToKakao", R"({"isSucc":false,"isNew":true})", "Kakao(false,true)"},
        {"OnPlayerRegisterToFacebook", R"({"isSucc":true,"isNew":true})", "Facebook(true,true)"},
        {"OnPlayerGetMetaByKey", R"({"isSucc":true,"meta":"m"})", "GetMeta(true,m)"},
        {"OnEventList", R"({"isSucc":true,"meta":"[]"})", "EventList(true,[])"},
        {"OnPlayerSetMetaExtensionByKey", R"({"isSucc":true,"meta":"m","tag":"t"})",
         "SetMetaExt(true,m,t)"},
        {"OnPlayerGetMetaByKakaoId", R"({"isSucc":true,"meta":"m","tag":"t"})",
         "KakaoMeta(true,m,t)"},
        {"OnPlayerGetMetaByFacebookId", R"({"isSucc":false,"meta":"","tag":"t"})",
         "FacebookMeta(false,,t)"},
        {"OnPlayerClearMetaByKey", R"({"isSucc":true,"tag":"t"})", "Clear(true,t)"},
        {"OnCounter", R"({"isSucc":true,"key":"k","count":3})", "Counter(true,k,3)"},
        {"OnEventApply", R"({"isSucc":true,"eventId":4,"count":2})", "EventApply(true,4,2)"},
        {"OnPlayerSetMetaByKey", "True", "SetMeta(true)"},
        {"OnPlayerSetMetaByKey", "true", "SetMeta(false)"},
        {"OnSendPaymentToKakao", "1", "Payment(false)"},
        // Malformed replies: a diagnostic, no handler call, no crash.
        {"OnPlayerRegisterToRealm", "not json", nullptr},
        {"OnPlayerRegisterToRealm", R"({"isSucc":true})", nullptr},
        {"OnPlayerGetMetaByKey", R"({"isSucc":"yes","meta":"m"})", nullptr},
        {"OnCounter", R"({"isSucc":true,"key":"k","count":99999999999})", nullptr},
        {"OnCounter", R"({"isSucc":true,"key":"k","count":18446744073709551615})", nullptr},
        {"OnEventApply", R"([1,2])", nullptr},
    };
    for (const Case& c : cases) {
        // One handler serves all cases, so the calls of the previous case must go before the next
        // reply is sent.
        handler.calls.clear();
        // A fresh capture for each case, so that an error logged for an earlier reply of the same
        // name cannot satisfy the check.
        engine::ScopedLogCapture log;
        RecordingNativeBridge::Reply(object, c.reply, std::string(c.text));
        // Reply only queues the message. The world delivers it during a step, so without this line
        // neither a handler call nor a diagnostic would appear.
        mWorld.Step(1.0 / 30);
        if (c.handled != nullptr) {
            EXPECT_EQ(handler.calls, std::vector<std::string>{c.handled})
                << c.reply << " " << c.text;
        } else {
            EXPECT_TRUE(handler.calls.empty()) << c.reply << " " << c.text;
            EXPECT_TRUE(log.Contains(c.reply, engine::LogLevel::Error)) << c.text;
        }
    }
    // Without a handler a reply is dropped unparsed.
    KobalGameIServiceAPI::SetHandler(nullptr);
    engine::ScopedLogCapture log;
    RecordingNativeBridge::Reply(object, "OnPlayerRegisterToRealm", std::string("not json"));
    mWorld.Step(1.0 / 30);
    // The same text produced an error in the table above while a handler was set, so the silence
    // here comes from the missing handler.
    EXPECT_FALSE(log.Contains("OnPlayerRegisterToRealm", engine::LogLevel::Error));
}

// Uses neither the platform override nor a bridge, so the facade takes its desktop path. The
// answers arrive inside the calls, which is why the world is never stepped.
TEST(GameServiceOffDevice, RegistrationsAnswerAtOnceAndOtherRequestsDoNothing) {
    engine::World world;
    RecordingHandler handler;
    KobalGameIServiceAPI::SetHandler(&handler);
    KobalGameIServiceAPI::PlayerRegisterToRealm("game_pallamore");
    KobalGameIServiceAPI::PlayerRegisterToFacebook("r", "u", "t", "c");
    KobalGameIServiceAPI::PlayerRegisterToKakao("r", "u", "t", "c", "v");
    KobalGameIServiceAPI::PlayerGetMetaByKey("k");
    KobalGameIServiceAPI::EventList(true);
    // Five requests were made and three are answered: the registrations report success for a
    // player who is not new, while the meta and event-list requests leave no call at all.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"Realm(true,false)", "Facebook(true,false)",
                                                       "Kakao(true,false)"}));
    EXPECT_EQ(KobalGameIServiceAPI::GetPlayerName(), "test-player");
    EXPECT_TRUE(KobalGameIServiceAPI::IsLoggedIn());
    EXPECT_EQ(KobalGameIServiceAPI::PlayerGetLocalMetaByKey("k"), "");
    // Off the device the player data is kept in the facade, and the two getters below read it
    // back.
    KobalGameIServiceAPI::SetPlayer("realm", "k1", "k2", "me");
    EXPECT_EQ(KobalGameIServiceAPI::TestRealm(), "realm");
    EXPECT_EQ(KobalGameIServiceAPI::TestName(), "me");
    // The handler is a local object registered by address, so it must be withdrawn before it goes
    // out of scope.
    KobalGameIServiceAPI::SetHandler(nullptr);
}

// ---- Device facades --------------------------------------------------------------------------

TEST_F(PhoneTest, DeviceFacadesCallThePlugin) {
    KobalGameInitializer::Initialize();
    KobalGameLocalPush::AddLocalPush("localpush_full", "20261225100000", "msg", 1, "");
    KobalGameLocalPush::RemoveLocalPush("localpush_full");
    KobalGameLocalPush::RemoveAllLocalPushes();
    KobalGamePush::SetBadgeCnt(3);
    KobalGamePush::RegisterPush();
    KobalGamePush::UnregisterPush();
    KobalGamePermissions& permissions = KobalGamePermissions::Instance();
    int closed = 0;
    permissions.ShowPermissionDialog([&] { ++closed; });
    EXPECT_EQ(closed, 0);  // the plugin's close reply runs it
    KobalGameMsgBox& box = KobalGameMsgBox::Instance();
    // The plugin gets the button list and, as a separate last argument, its length, here 2.
    box.Show(7, "title", "msg", {"OK", "Cancel"});
    KobalGameAppLaunch& launch = KobalGameAppLaunch::Instance();
    mBridge->Answer("isInstalled", true);
    // Every field gets a different value so that the recorded calls show which one goes where. The
    // installed check sends the second and third; the install call sends the first and fourth,
    // followed by the two campaign fields.
    AppLaunchInfo info("google", "com.example.app", "example://", "id1");
    info.utmMedium = "m";
    info.utmCampaign = "c";
    EXPECT_TRUE(launch.IsInstalled(info));
    launch.InstallApp(info);
    mBridge->Answer("getDeviceModelName", std::string("Pixel"));
    EXPECT_EQ(KobalGameUtils::GetDeviceModelName(), "Pixel");

    // Unlike the game-service table, this one needs the class name, because the facades call
    // different plugin classes.
    struct Expected {
        Form form;
        const char* className;
        const char* method;
        Args args;
    };
    // The push facades call plugin classes whose names start with "Vy", unlike the facades
    // themselves. Each listener registration stands just before the first call of its facade,
    // which shows that it happens on first use and not at start-up. The static facades and the
    // device-model query register none.
    const std::vector<Expected> expected = {
        {Form::Static, "KobalGameInitializer", "Initialize", {}},
        {Form::Static,
         "VyGameLocalPush",
         "addLocalPush",
         {TextArg("localpush_full"), TextArg("20261225100000"), TextArg("msg"), std::int32_t{1},
          TextArg("")}},
        {Form::Static, "VyGameLocalPush", "removeLocalPush", {TextArg("localpush_full")}},
        {Form::Static, "VyGameLocalPush", "removeAllLocalPushes", {}},
        {Form::Static, "VyGamePush", "setBadgeCnt", {std::int32_t{3}}},
        {Form::Static, "VyGamePush", "registerPush", {}},
        {Form::Static, "VyGamePush", "unregisterPush", {}},
        {Form::Instance,
         "KobalGamePermissions",
         "setEngineListener",
         {NativeText(permissions.Owner().Name())}},
        {Form::Instance, "KobalGamePermissions", "showPermissionDialog", {}},
        {Form::Instance, "KobalGameMsgBox", "setEngineListener", {NativeText(box.Owner().Name())}},
        {Form::Instance,
         "KobalGameMsgBox",
         "show",
         {std::int32_t{7}, TextArg("title"), TextArg("msg"),
          std::vector<std::string>{"OK", "Cancel"}, std::int32_t{2}}},
        {Form::Instance,
         "KobalGameAppLaunch",
         "setEngineListener",
         {NativeText(launch.Owner().Name())}},
        {Form::Instance,
         "KobalGameAppLaunch",
         "isInstalled",
         {TextArg("com.example.app"), TextArg("example://")}},
        {Form::Instance,
         "KobalGameAppLaunch",
         "installApp",
         {TextArg("google"), TextArg("id1"), TextArg("m"), TextArg("c")}},
        {Form::Instance, "KobalGameUtils", "getDeviceModelName", {}},
    };
    const auto calls = mBridge->Calls();
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].form, expected[i].form) << expected[i].method;
        EXPECT_EQ(calls[i].className, expected[i].className) << expected[i].method;
        EXPECT_EQ(calls[i].method, expected[i].method);
        EXPECT_EQ(calls[i].args, expected[i].args) << expected[i].method;
    }

    // The close reply arrives as a message between frames; a repeated reply runs it again.
    RecordingNativeBridge::Reply(permissions.Owner().Name(), "OnClosePermissionDialog");
    RecordingNativeBridge::Reply(permissions.Owner().Name(), "OnClosePermissionDialog");
    // Both queued replies are delivered in this one step, so the counter goes from 0 to 2. The
    // callback therefore has to stay stored after its first run.
    mWorld.Step(1.0 / 30);
    EXPECT_EQ(closed, 2);

    // Plugin errors propagate to the caller.
    mBridge->Fail("registerPush");
    // The exception passes through the facade unchanged in type, so a caller on the phone must be
    // ready for it.
    EXPECT_THROW(KobalGamePush::RegisterPush(), NativeCallError);
    // A result of the wrong kind is a clear error too.
    mBridge->Answer("isInstalled", std::string("yes"));
    // A text answer is not converted to a bool, not even "yes". This answer replaces the true
    // scripted for the same method earlier.
    EXPECT_THROW(launch.IsInstalled(info), NativeCallError);
}

TEST(DeviceFacadesOffDevice, LogLinesAndImmediateAnswers) {
    engine::World world;
    // The capture starts before the first facade call, because the whole list of lines is compared
    // below.
    engine::ScopedLogCapture log;
    KobalGameInitializer::Initialize();
    KobalGameLocalPush::AddLocalPush("localpush_full", "20261225100000", "Gold is full", 1, "");
    KobalGameLocalPush::RemoveLocalPush("localpush_1_1");
    KobalGamePush::RegisterPush();
    int closed = 0;
    // With no plugin to close the dialog, the callback runs inside the call itself, so code after
    // it may already see the effects.
    KobalGamePermissions::Instance().ShowPermissionDialog([&] { ++closed; });
    EXPECT_EQ(closed, 1);

    std::vector<std::string> lines;
    for (const auto& record : log.Records()) {
        lines.push_back(record.line);
    }
    // An exact match of the complete log: the initializer was called first and must leave no line,
    // and a stray line from another facade would fail the test.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "KobalGameLocalPush.AddLocalPush(localpush_full,20261225100000,Gold is full,1,",
                  "KobalGameLocalPush.RemoveLocalPush(localpush_1_1)",
                  "KobalGamePush.RegisterPush()",
                  "Show PermissionDialog",
              }));

    KobalGameAppLaunch& launch = KobalGameAppLaunch::Instance();
    EXPECT_FALSE(launch.IsInstalled(AppLaunchInfo()));
    // Nothing is checked beyond the return: off the device a box with an empty button list must
    // simply not throw.
    KobalGameMsgBox::Instance().Show(1, "t", "m", {});
    // The device queries differ off the device: the OS version has no substitute and throws, while
    // the OS name and the time zone below return fixed values.
    EXPECT_THROW(KobalGameUtils::GetOSVersion(), NativeCallError);
    EXPECT_EQ(KobalGameUtils::GetOS(), "android");
    EXPECT_EQ(KobalGameUtils::GetStrTimeZone(), "Asia/Seoul");
}

// Keeps the sign-in callback instead of running it, so the test decides when a sign-in ends and
// with what result. Scores are stored as "id=score", and their completion callback is never run.
class FakeSocial : public SocialPlatform {
  public:
    void Authenticate(std::function<void(bool)> done) override { pending = std::move(done); }
    bool IsAuthenticated() const override { return signedIn; }
    void ReportScore(const std::string& id, std::int64_t score,
                     std::function<void(bool)>) override {
        scores.push_back(id + "=" + std::to_string(score));
    }
    // Holds one callback only: a second sign-in replaces the first, so each one must be finished
    // before the next begins.
    std::function<void(bool)> pending;
    // Set by the test and not by the callback, so what the platform says and what the sign-in
    // reported can be made to differ.
    bool signedIn = false;
    std::vector<std::string> scores;
};

TEST(GameCenter, SignInResultsReachTheDelegate) {
    engine::World world;
    KobalGameCenter& center = KobalGameCenter::Instance();
    std::vector<bool> results;
    center.SetOnLoginResult([&](bool ok) { results.push_back(ok); });

    // Without a social platform the sign-in fails at once instead of never answering.
    center.Login();
    EXPECT_EQ(results, std::vector<bool>{false});

    auto social = std::make_shared<FakeSocial>();
    // The platform is shared by all of the game center's users, so the last line of the test takes
    // it out again.
    SetSocialPlatform(social);
    center.Login();
    // Set before the callback runs, so that the platform already agrees when the center handles
    // the success.
    social->signedIn = true;
    social->pending(true);
    EXPECT_TRUE(center.AuthenticationCompleted());
    EXPECT_TRUE(center.DidGameCenterAuthenticationComplete());
    center.SetLeaderboardScore("board", 42);
    center.Login();
    social->pending(false);
    // The fake still says it is signed in, so this false comes from the latest sign-in result and
    // not from the platform's own state.
    EXPECT_FALSE(center.AuthenticationCompleted());
    // The first false dates from the sign-in without a platform; the other two are the results
    // passed to the pending callbacks, in order.
    EXPECT_EQ(results, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(social->scores, std::vector<std::string>{"board=42"});
    center.ReportAchievementProgress("ach", 100.0);
    center.ReportAchievementProgress("ach", 50.0);
    // Neither the finished nor the partial achievement may turn up as a score, so the list still
    // holds just "board=42".
    EXPECT_EQ(social->scores.size(), 1u);
    SetSocialPlatform(nullptr);
}

// ---- Small facades ----------------------------------------------------------------------------

TEST(MessageBox, RepliesSplitAtUnderscoresAndMalformedOnesCallNothing) {
    engine::World world;
    KobalGameMsgBox& box = KobalGameMsgBox::Instance();
    std::vector<std::string> closed;
    // Both callbacks write to one list in different formats, so a reply sent to the wrong one
    // shows: "3,1" from this one against "3,1,Nick" from the input one.
    box.SetOnClosed([&](std::int32_t t, std::int32_t i) {
        closed.push_back(std::to_string(t) + "," + std::to_string(i));
    });
    box.SetOnInputClosed([&](std::int32_t t, std::int32_t i, const std::string& text) {
        closed.push_back(std::to_string(t) + "," + std::to_string(i) + "," + text);
    });
    struct Case {
        const char* reply;
        const char* text;
        // Empty means that the reply is malformed: no callback may run and an error must be
        // logged.
        std::vector<std::string> expected;
        const char* logged;  // the info line the reply leaves
    };
    // An input box reply is logged by its length only: the typed text may be a nickname.
    const Case cases[] = {
        {"OnMsgBoxResult", "3_1", {"3,1"}, "OnMsgBoxResult.3_1"},
        {"OnMsgBoxResult", "3_1_extra", {"3,1"}, "OnMsgBoxResult.3_1_extra"},
        {"OnMsgInputBoxResult", "3_1_Nick_b", {"3,1,Nick"}, "OnMsgInputBoxResult: reply of 10 "},
        {"OnMsgInputBoxResult", "3_1_", {"3,1,"}, "OnMsgInputBoxResult: reply of 4 "},
        {"OnMsgBoxResult", "x_1", {}, "OnMsgBoxResult.x_1"},
        {"OnMsgBoxResult", "3", {}, "OnMsgBoxResult.3"},
        {"OnMsgBoxResult", "", {}, "OnMsgBoxResult."},
        {"OnMsgBoxResult", "99999999999_1", {}, "OnMsgBoxResult.99999999999_1"},
        {"OnMsgInputBoxResult", "3_1", {}, "OnMsgInputBoxResult: reply of 3 "},
        {"OnMsgInputBoxResult", "3_b_Nick", {}, "OnMsgInputBoxResult: reply of 8 "},
    };
    // A plain box needs two numbers and ignores further parts. An input box needs a third part,
    // which ends at the next underscore: "3_1_Nick_b" gives "Nick", and "3_1_" gives an empty
    // text, but "3_1" is malformed. Numbers must fit 32 bits, which 99999999999 does not.
    for (const Case& c : cases) {
        closed.clear();
        engine::ScopedLogCapture log;
        // Calls the facade directly, so no world step is needed. The result is true for malformed
        // text as well, so it does not tell whether a callback ran.
        EXPECT_TRUE(box.OnNativeReply(c.reply, std::string(c.text)));
        EXPECT_EQ(closed, c.expected) << c.reply << " " << c.text;
        EXPECT_TRUE(log.Contains(c.logged)) << c.text;
        // Covers the malformed "3_b_Nick" too: the typed text must not slip into the log through
        // the error message either.
        EXPECT_FALSE(log.Contains("Nick")) << c.text;
        // Checked both ways, so a well-formed reply that logged this error would fail as well.
        EXPECT_EQ(log.Contains("malformed", engine::LogLevel::Error), c.expected.empty()) << c.text;
    }
}

TEST(TrackingHelper, AlwaysNotSupportedAndTheCallbackRunsAtOnce) {
    EXPECT_EQ(IosAdHelper::GetTrackingAuthStatus(), IosAdHelper::TrackingAuthStatus::NotSupported);
    std::vector<IosAdHelper::TrackingAuthStatus> seen;
    // The callback runs inside the call and stays registered afterwards, which the direct callback
    // calls below rely on.
    IosAdHelper::ShowTrackingPopup([&](IosAdHelper::TrackingAuthStatus s) { seen.push_back(s); });
    EXPECT_EQ(seen, std::vector<IosAdHelper::TrackingAuthStatus>{
                        IosAdHelper::TrackingAuthStatus::NotSupported});
    IosAdHelper::ShowTrackingPopupCallback(3);
    IosAdHelper::ShowTrackingPopupCallback(17);  // unknown: ignored
    // The popup gave the first entry and the value 3 the second; 17 added none.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], IosAdHelper::TrackingAuthStatus::Authorized);
    // No settings object exists here, so code that asks for one must be ready for a null pointer.
    EXPECT_EQ(KobalGameSettings::Instance(), nullptr);
}

}  // namespace
}  // namespace pallamore
