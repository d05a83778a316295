#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native/native_bridge.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// Receives the answers of the game-service plugin.
class KobalGameIServiceAPIHandler {
  public:
    virtual ~KobalGameIServiceAPIHandler() = default;
    virtual void OnPlayerRegisterToRealm(bool isSucc, bool isNew) = 0;
    virtual void OnPlayerGetMetaByKey(bool isSucc, const std::string& res) = 0;
    virtual void OnPlayerSetMetaByKey(bool isSucc) = 0;
    virtual void OnPlayerSetMetaExtensionByKey(bool isSucc, const std::string& res,
                                               const std::string& tag) = 0;
    virtual void OnPlayerClearMetaByKey(bool isSucc, const std::string& tag) = 0;
    virtual void OnCounter(bool isSucc, const std::string& key, std::int32_t count) = 0;
    virtual void OnPlayerRegisterToKakao(bool isSucc, bool isNew) = 0;
    virtual void OnPlayerGetMetaByKakaoId(bool isSucc, const std::string& res,
                                          const std::string& tag) = 0;
    virtual void OnSendPaymentToKakao(bool isSucc) = 0;
    virtual void OnPlayerRegisterToFacebook(bool isSucc, bool isNew) = 0;
    virtual void OnPlayerGetMetaByFacebookId(bool isSucc, const std::string& res,
                                             const std::string& tag) = 0;
    virtual void OnEventList(bool isSucc, const std::string& res) = 0;
    virtual void OnEventApply(bool isSucc, std::int32_t eventId, std::int32_t count) = 0;
};

// The facade over the game-service plugin: realm and social registration, player meta values,
// counters, events and a partner payment report. On Android every request goes to the plugin's
// static method of the same name and the answer comes back as a reply; elsewhere most requests do
// nothing and the three registrations answer the handler at once with (true, false).
class KobalGameIServiceAPI : public KobalSingleton<KobalGameIServiceAPI>,
                             public NativeReplyReceiver {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameIServiceAPI";
    static constexpr std::string_view CLASS_NAME = native_class::kServiceApi;

    KobalGameIServiceAPI();

    // The handler is not owned; it must outlive its registration (clear it with nullptr).
    static void SetHandler(KobalGameIServiceAPIHandler* handler);
    static KobalGameIServiceAPIHandler* Handler() { return mHandler; }

    static void SetPlayer(const std::string& realm, const std::string& privateKey,
                          const std::string& publicKey, const std::string& name);
    static void PlayerRegisterToRealm(const std::string& realm);
    static void PlayerRegisterToFacebook(const std::string& realm, const std::string& userId,
                                         const std::string& accToken, const std::string& clientId);
    static void PlayerRegisterToKakao(const std::string& realm, const std::string& userId,
                                      const std::string& accToken, const std::string& clientId,
                                      const std::string& sdkVer);
    static void PlayerGetMetaByKey(const std::string& key);
    static void PlayerGetMetaByFacebookId(const std::string& userId, const std::string& clientId,
                                          const std::string& key, const std::string& tag);
    static void PlayerGetMetaByKakaoId(const std::string& userId, const std::string& clientId,
                                       const std::string& key, const std::string& tag);
    static void PlayerSetMetaByKey(const std::string& key, const std::string& val);
    static void PlayerSetMetaExtensionByKey(const std::string& key, const std::string& val,
                                            const std::string& tag, const std::string& getKey,
                                            const std::string& oper);
    static void PlayerClearMetaByKey(const std::string& key, const std::string& tag);
    static std::string PlayerGetLocalMetaByKey(const std::string& key);
    static void ClearLocalMeta();
    static void PlayerLogout();
    static std::string GetPlayerName();
    static bool IsLoggedIn();
    static void EventApply(std::int32_t eventId);
    static void Counter(const std::string& key, bool update);
    static void EventList(bool showAll);
    static void SendPaymentToKakao(const std::string& userId, const std::string& clientId,
                                   const std::string& platform, const std::string& os,
                                   const std::string& price, const std::string& currency,
                                   const std::string& contryIso);

    // Replies of the plugin (one text each). Without a handler a reply is dropped unparsed; a
    // malformed text (not a JSON object, a member missing or of the wrong kind) is reported in the
    // engine log and the handler is not called.
    void OnPlayerRegisterToRealm(const std::string& text);
    void OnPlayerRegisterToKakao(const std::string& text);
    void OnPlayerRegisterToFacebook(const std::string& text);
    void OnPlayerGetMetaByKey(const std::string& text);
    void OnEventList(const std::string& text);
    void OnPlayerSetMetaExtensionByKey(const std::string& text);
    void OnPlayerGetMetaByKakaoId(const std::string& text);
    void OnPlayerGetMetaByFacebookId(const std::string& text);
    void OnPlayerClearMetaByKey(const std::string& text);
    void OnCounter(const std::string& text);
    void OnEventApply(const std::string& text);
    void OnPlayerSetMetaByKey(const std::string& text);
    void OnSendPaymentToKakao(const std::string& text);

    bool OnNativeReply(std::string_view method, const NativeText& argument) override;

    void OnCreate() override;

    // The off-device test player (written by SetPlayer off Android; read by nothing).
    static const std::string& TestRealm() { return mTestRealm; }
    static const std::string& TestName() { return mTestName; }

  private:
    static inline KobalGameIServiceAPIHandler* mHandler = nullptr;
    static inline std::string mTestPrivateKey;
    static inline std::string mTestPublicKey;
    static inline std::string mTestRealm;
    static inline std::string mTestName = "testuser";
};

}  // namespace pallamore
