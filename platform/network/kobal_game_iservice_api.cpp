/*
 * Turns static requests into calls on the game-service plugin and turns the plugin's text answers
 * into typed calls on one registered handler. On Android a request wraps its arguments and goes
 * out by method name. An answer enters later through OnNativeReply, which picks a member from a
 * name table; most of those members decode the text with Reply before they call the handler. Off
 * Android the registrations call the handler from inside the request, so it has to be set first.
 * The handler pointer and the test player are static and are read and written here without a lock.
 */
#include "platform/network/kobal_game_iservice_api.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace {

bool OnAndroid() {
    return engine::CurrentPlatform() == engine::Platform::Android;
}

// Drops whatever the native call returns, so it suits requests that are answered by a later reply
// or not at all. Methods that need the value at once call CallNativeStatic themselves.
void CallPlugin(std::string_view method, std::vector<NativeArg> args) {
    CallNativeStatic(KobalGameIServiceAPI::CLASS_NAME, method, std::move(args));
}

// Makes the string conversion explicit in the braced argument lists; booleans and integers are put
// in as they are (see Counter and EventApply).
NativeArg Text(const std::string& text) {
    return NativeText(text);
}

// The members of one reply, read with their kinds checked.
class Reply {
  public:
    // `name` is kept as a view, not copied, so it must outlive the Reply; the callers here pass
    // string literals.
    Reply(std::string_view name, const std::string& text) : mName(name) {
        // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
        // That value is not an object, so the next check catches broken text as well as valid JSON
        // of another kind, such as "[]" or "5".
        mJson = nlohmann::json::parse(text, nullptr, false);
        if (!mJson.is_object()) {
            Fail("is not a JSON object");
        }
    }
    // Turns false at the first failed read and stays so. Callers can therefore read every member
    // first and check once before using any of the values.
    bool Ok() const { return mOk; }
    // Accepts JSON true or false only; 1 or "true" counts as a failure. The false returned then is
    // a placeholder that looks like a real answer until Ok() is checked.
    bool Bool(const char* key) {
        const nlohmann::json* v = Member(key);
        if (v != nullptr && v->is_boolean()) {
            return v->get<bool>();
        }
        Fail(std::string("lacks the boolean \"") + key + "\"");
        return false;
    }
    // An empty string in the reply is valid and leaves Ok() true, so only Ok() tells it from the
    // "" returned on failure.
    std::string String(const char* key) {
        const nlohmann::json* v = Member(key);
        if (v != nullptr && v->is_string()) {
            return v->get<std::string>();
        }
        Fail(std::string("lacks the text \"") + key + "\"");
        return "";
    }
    // Takes whole numbers within the 32-bit range. 7 and -7 pass; 2147483648 is stored unsigned
    // and stops at the first test; -3000000000 passes that test but fails the range check below;
    // 7.0 is a floating-point value and is refused.
    std::int32_t Int(const char* key) {
        const nlohmann::json* v = Member(key);
        // (A number beyond the signed 64-bit range is unsigned: read as signed, it would wrap.)
        if (v != nullptr && v->is_number_integer() &&
            (!v->is_number_unsigned() || v->get<std::uint64_t>() <= std::uint64_t{INT32_MAX})) {
            // Cannot wrap: an unsigned value that gets here is at most INT32_MAX.
            const auto n = v->get<std::int64_t>();
            if (n >= INT32_MIN && n <= INT32_MAX) {
                return static_cast<std::int32_t>(n);
            }
        }
        Fail(std::string("lacks the 32-bit integer \"") + key + "\"");
        return 0;
    }

  private:
    // Gives null for a missing key, and for any key once the reply has failed. The pointer leads
    // into mJson, so it is good only while this Reply lives.
    const nlohmann::json* Member(const char* key) const {
        if (!mOk) {
            return nullptr;
        }
        auto it = mJson.find(key);
        return it == mJson.end() ? nullptr : &*it;
    }
    // Logs the first failure only. For "[]" sent to OnCounter, the constructor logs one line and
    // the three reads that follow fail silently.
    void Fail(const std::string& why) {
        if (mOk) {
            engine::LogError("KobalGameIServiceAPI." + std::string(mName) + ": reply " + why +
                             "; ignored");
        }
        mOk = false;
    }
    std::string_view mName;
    nlohmann::json mJson;
    // Set before the constructor body runs, so a parse failure there is still logged.
    bool mOk = true;
};

}  // namespace

// The keys are static, so creating the object replaces any that SetPlayer stored earlier; the
// realm and the name are left alone.
KobalGameIServiceAPI::KobalGameIServiceAPI() {
    mTestPrivateKey = PlatformSettings::Get().gameServiceTestPrivateKey;
    mTestPublicKey = PlatformSettings::Get().gameServiceTestPublicKey;
}

// Gives the plugin this object's name through an instance call, where the requests below use
// static ones.
void KobalGameIServiceAPI::OnCreate() {
    if (OnAndroid()) {
        CallNativeInstance(CLASS_NAME, "setEngineListener", {Text(ObjectName())});
    }
}

// There is one slot, so a new handler replaces the old one. Replies read the slot when they
// arrive, so an answer to an earlier request goes to the handler set by then.
void KobalGameIServiceAPI::SetHandler(KobalGameIServiceAPIHandler* handler) {
    mHandler = handler;
}

void KobalGameIServiceAPI::SetPlayer(const std::string& realm, const std::string& privateKey,
                                     const std::string& publicKey, const std::string& name) {
    if (OnAndroid()) {
        CallPlugin("setPlayer", {Text(realm), Text(privateKey), Text(publicKey), Text(name)});
        // Nothing is kept on this side on Android, so TestRealm() and TestName() do not change
        // there.
        return;
    }
    mTestRealm = realm;
    mTestPrivateKey = privateKey;
    mTestPublicKey = publicKey;
    mTestName = name;
}

void KobalGameIServiceAPI::PlayerRegisterToRealm(const std::string& realm) {
    if (OnAndroid()) {
        CallPlugin("playerRegisterToRealm", {Text(realm)});
    } else if (mHandler != nullptr) {
        // Runs before this request returns, unlike the Android answer, so the caller's own state
        // must be ready before it registers.
        mHandler->OnPlayerRegisterToRealm(true, false);
    } else {
        engine::LogWarning("KobalGameIServiceAPI.PlayerRegisterToRealm: no handler set");
    }
}

void KobalGameIServiceAPI::PlayerRegisterToFacebook(const std::string& realm,
                                                    const std::string& userId,
                                                    const std::string& accToken,
                                                    const std::string& clientId) {
    if (OnAndroid()) {
        // Arguments travel by position, without names, so their order here is part of the contract
        // with the plugin.
        CallPlugin("playerRegisterToFacebook",
                   {Text(realm), Text(userId), Text(accToken), Text(clientId)});
    } else if (mHandler != nullptr) {
        mHandler->OnPlayerRegisterToFacebook(true, false);
    } else {
        engine::LogWarning("KobalGameIServiceAPI.PlayerRegisterToFacebook: no handler set");
    }
}

void KobalGameIServiceAPI::PlayerRegisterToKakao(const std::string& realm,
                                                 const std::string& userId,
                                                 const std::string& accToken,
                                                 const std::string& clientId,
                                                 const std::string& sdkVer) {
    if (OnAndroid()) {
        CallPlugin("playerRegisterToKakao",
                   {Text(realm), Text(userId), Text(accToken), Text(clientId), Text(sdkVer)});
    } else if (mHandler != nullptr) {
        mHandler->OnPlayerRegisterToKakao(true, false);
    } else {
        engine::LogWarning("KobalGameIServiceAPI.PlayerRegisterToKakao: no handler set");
    }
}

// Off Android no answer ever comes, so a caller must not wait for OnPlayerGetMetaByKey there. The
// same holds for the other meta requests below.
void KobalGameIServiceAPI::PlayerGetMetaByKey(const std::string& key) {
    if (OnAndroid()) {
        CallPlugin("playerGetMetaByKey", {Text(key)});
    }
}

void KobalGameIServiceAPI::PlayerGetMetaByFacebookId(const std::string& userId,
                                                     const std::string& clientId,
                                                     const std::string& key,
                                                     const std::string& tag) {
    if (OnAndroid()) {
        CallPlugin("playerGetMetaByFacebookId",
                   {Text(userId), Text(clientId), Text(key), Text(tag)});
    }
}

void KobalGameIServiceAPI::PlayerGetMetaByKakaoId(const std::string& userId,
                                                  const std::string& clientId,
                                                  const std::string& key, const std::string& tag) {
    if (OnAndroid()) {
        CallPlugin("playerGetMetaByKakaoId", {Text(userId), Text(clientId), Text(key), Text(tag)});
    }
}

// The answer to this one is a bare word, not JSON; see OnPlayerSetMetaByKey.
void KobalGameIServiceAPI::PlayerSetMetaByKey(const std::string& key, const std::string& val) {
    if (OnAndroid()) {
        CallPlugin("playerSetMetaByKey", {Text(key), Text(val)});
    }
}

void KobalGameIServiceAPI::PlayerSetMetaExtensionByKey(const std::string& key,
                                                       const std::string& val,
                                                       const std::string& tag,
                                                       const std::string& getKey,
                                                       const std::string& oper) {
    if (OnAndroid()) {
        CallPlugin("playerSetMetaExtensionByKey",
                   {Text(key), Text(val), Text(tag), Text(getKey), Text(oper)});
    }
}

void KobalGameIServiceAPI::PlayerClearMetaByKey(const std::string& key, const std::string& tag) {
    if (OnAndroid()) {
        CallPlugin("playerClearMetaByKey", {Text(key), Text(tag)});
    }
}

// Answers in the return value, not through the handler. Off Android the result is "" for every
// key.
std::string KobalGameIServiceAPI::PlayerGetLocalMetaByKey(const std::string& key) {
    if (OnAndroid()) {
        return NativeResultText(
            CallNativeStatic(CLASS_NAME, "playerGetLocalMetaByKey", {Text(key)}),
            "playerGetLocalMetaByKey");
    }
    return "";
}

// Neither this nor PlayerLogout has an entry in the reply table, so the handler hears nothing of
// their outcome.
void KobalGameIServiceAPI::ClearLocalMeta() {
    if (OnAndroid()) {
        CallPlugin("clearLocalMeta", {});
    }
}

void KobalGameIServiceAPI::PlayerLogout() {
    if (OnAndroid()) {
        CallPlugin("playerLogout", {});
    }
}

std::string KobalGameIServiceAPI::GetPlayerName() {
    if (OnAndroid()) {
        return NativeResultText(CallNativeStatic(CLASS_NAME, "getPlayerName", {}), "getPlayerName");
    }
    // A fixed name: the one given to SetPlayer does not show up here.
    return "test-player";
}

// Off Android the answer is true even before any registration and after PlayerLogout, so code that
// depends on a login runs there too.
bool KobalGameIServiceAPI::IsLoggedIn() {
    if (OnAndroid()) {
        return NativeResultBool(CallNativeStatic(CLASS_NAME, "isLoggedIn", {}), "isLoggedIn");
    }
    return true;
}

void KobalGameIServiceAPI::EventApply(std::int32_t eventId) {
    if (OnAndroid()) {
        CallPlugin("eventApply", {eventId});
    }
}

void KobalGameIServiceAPI::Counter(const std::string& key, bool update) {
    if (OnAndroid()) {
        CallPlugin("counter", {Text(key), update});
    }
}

void KobalGameIServiceAPI::EventList(bool showAll) {
    if (OnAndroid()) {
        CallPlugin("eventList", {showAll});
    }
}

// The price is passed on as text, with no parsing or check of its form here.
void KobalGameIServiceAPI::SendPaymentToKakao(const std::string& userId,
                                              const std::string& clientId,
                                              const std::string& platform, const std::string& os,
                                              const std::string& price, const std::string& currency,
                                              const std::string& contryIso) {
    if (OnAndroid()) {
        CallPlugin("sendPaymentToKakao", {Text(userId), Text(clientId), Text(platform), Text(os),
                                          Text(price), Text(currency), Text(contryIso)});
    }
}

// ---- Replies ------------------------------------------------------------------------------------

void KobalGameIServiceAPI::OnPlayerRegisterToRealm(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerRegisterToRealm", text);
    const bool isSucc = r.Bool("isSucc");
    const bool isNew = r.Bool("isNew");
    // Checks the form of the reply, not its outcome: a well-formed isSucc of false still reaches
    // the handler. Both members are required even then, so {"isSucc":false} without isNew is
    // logged and dropped.
    if (r.Ok()) {
        mHandler->OnPlayerRegisterToRealm(isSucc, isNew);
    }
}

void KobalGameIServiceAPI::OnPlayerRegisterToKakao(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerRegisterToKakao", text);
    const bool isSucc = r.Bool("isSucc");
    const bool isNew = r.Bool("isNew");
    if (r.Ok()) {
        mHandler->OnPlayerRegisterToKakao(isSucc, isNew);
    }
}

void KobalGameIServiceAPI::OnPlayerRegisterToFacebook(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerRegisterToFacebook", text);
    const bool isSucc = r.Bool("isSucc");
    const bool isNew = r.Bool("isNew");
    if (r.Ok()) {
        mHandler->OnPlayerRegisterToFacebook(isSucc, isNew);
    }
}

void KobalGameIServiceAPI::OnPlayerGetMetaByKey(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerGetMetaByKey", text);
    const bool isSucc = r.Bool("isSucc");
    // Must be a JSON string; null or a nested object makes the whole reply fail, also when isSucc
    // is false.
    const std::string meta = r.String("meta");
    if (r.Ok()) {
        mHandler->OnPlayerGetMetaByKey(isSucc, meta);
    }
}

void KobalGameIServiceAPI::OnEventList(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnEventList", text);
    const bool isSucc = r.Bool("isSucc");
    // The list is handed on as undecoded text; taking it apart is left to the handler.
    const std::string meta = r.String("meta");
    if (r.Ok()) {
        mHandler->OnEventList(isSucc, meta);
    }
}

void KobalGameIServiceAPI::OnPlayerSetMetaExtensionByKey(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerSetMetaExtensionByKey", text);
    const bool isSucc = r.Bool("isSucc");
    const std::string meta = r.String("meta");
    // Required like the other members: a reply without a tag is dropped, while an empty tag is
    // passed on.
    const std::string tag = r.String("tag");
    if (r.Ok()) {
        mHandler->OnPlayerSetMetaExtensionByKey(isSucc, meta, tag);
    }
}

void KobalGameIServiceAPI::OnPlayerGetMetaByKakaoId(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerGetMetaByKakaoId", text);
    const bool isSucc = r.Bool("isSucc");
    const std::string meta = r.String("meta");
    const std::string tag = r.String("tag");
    if (r.Ok()) {
        mHandler->OnPlayerGetMetaByKakaoId(isSucc, meta, tag);
    }
}

void KobalGameIServiceAPI::OnPlayerGetMetaByFacebookId(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerGetMetaByFacebookId", text);
    const bool isSucc = r.Bool("isSucc");
    const std::string meta = r.String("meta");
    const std::string tag = r.String("tag");
    if (r.Ok()) {
        mHandler->OnPlayerGetMetaByFacebookId(isSucc, meta, tag);
    }
}

void KobalGameIServiceAPI::OnPlayerClearMetaByKey(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnPlayerClearMetaByKey", text);
    const bool isSucc = r.Bool("isSucc");
    const std::string tag = r.String("tag");
    if (r.Ok()) {
        mHandler->OnPlayerClearMetaByKey(isSucc, tag);
    }
}

void KobalGameIServiceAPI::OnCounter(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnCounter", text);
    const bool isSucc = r.Bool("isSucc");
    const std::string key = r.String("key");
    // A count outside the 32-bit range drops the reply instead of being clipped: with 3000000000
    // the handler is not called.
    const std::int32_t count = r.Int("count");
    if (r.Ok()) {
        mHandler->OnCounter(isSucc, key, count);
    }
}

void KobalGameIServiceAPI::OnEventApply(const std::string& text) {
    if (mHandler == nullptr) {
        return;
    }
    Reply r("OnEventApply", text);
    const bool isSucc = r.Bool("isSucc");
    const std::int32_t eventId = r.Int("eventId");
    const std::int32_t count = r.Int("count");
    if (r.Ok()) {
        mHandler->OnEventApply(isSucc, eventId, count);
    }
}

// Compares the whole text, case included: "True" is success, while "true", "1" or an empty text is
// reported to the handler as failure, with no log line.
void KobalGameIServiceAPI::OnPlayerSetMetaByKey(const std::string& text) {
    if (mHandler != nullptr) {
        mHandler->OnPlayerSetMetaByKey(text == "True");
    }
}

void KobalGameIServiceAPI::OnSendPaymentToKakao(const std::string& text) {
    if (mHandler != nullptr) {
        mHandler->OnSendPaymentToKakao(text == "True");
    }
}

// True means that the name is known, not that the handler was called: a malformed text, or a reply
// with no handler set, still gives true.
bool KobalGameIServiceAPI::OnNativeReply(std::string_view method, const NativeText& argument) {
    using ReplyMethod = void (KobalGameIServiceAPI::*)(const std::string&);
    struct Entry {
        std::string_view name;
        ReplyMethod handler;
    };
    // Names are matched exactly, so a new reply needs an entry here besides its member function;
    // without one its name gives false.
    static constexpr Entry kReplies[] = {
        {"OnPlayerRegisterToRealm", &KobalGameIServiceAPI::OnPlayerRegisterToRealm},
        {"OnPlayerRegisterToKakao", &KobalGameIServiceAPI::OnPlayerRegisterToKakao},
        {"OnPlayerRegisterToFacebook", &KobalGameIServiceAPI::OnPlayerRegisterToFacebook},
        {"OnPlayerGetMetaByKey", &KobalGameIServiceAPI::OnPlayerGetMetaByKey},
        {"OnEventList", &KobalGameIServiceAPI::OnEventList},
        {"OnPlayerSetMetaExtensionByKey", &KobalGameIServiceAPI::OnPlayerSetMetaExtensionByKey},
        {"OnPlayerGetMetaByKakaoId", &KobalGameIServiceAPI::OnPlayerGetMetaByKakaoId},
        {"OnPlayerGetMetaByFacebookId", &KobalGameIServiceAPI::OnPlayerGetMetaByFacebookId},
        {"OnPlayerClearMetaByKey", &KobalGameIServiceAPI::OnPlayerClearMetaByKey},
        {"OnCounter", &KobalGameIServiceAPI::OnCounter},
        {"OnEventApply", &KobalGameIServiceAPI::OnEventApply},
        {"OnPlayerSetMetaByKey", &KobalGameIServiceAPI::OnPlayerSetMetaByKey},
        {"OnSendPaymentToKakao", &KobalGameIServiceAPI::OnSendPaymentToKakao},
    };
    for (const Entry& entry : kReplies) {
        if (entry.name == method) {
            (this->*entry.handler)(argument.value_or(""));
            return true;
        }
    }
    return false;
}

}  // namespace pallamore
