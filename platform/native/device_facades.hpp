#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/native/native_bridge.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// Hands the current activity to the native plugin once before the first scene loads (Android
// only; elsewhere nothing).
class KobalGameInitializer {
  public:
    static constexpr std::string_view CLASS_NAME = native_class::kInitializer;
    static void Initialize();
};

// Local notifications. Android: the plugin schedules them; iPhone: nothing; desktop: one engine
// log line naming the call.
class KobalGameLocalPush {
  public:
    // `date` is the local fire time as 14 digits "yyyyMMddHHmmss".
    static void AddLocalPush(const std::string& key, const std::string& date,
                             const std::string& msg, std::int32_t badgeCnt,
                             const std::string& picturePathForAndroid);
    static void RemoveLocalPush(const std::string& key);
    static void RemoveAllLocalPushes();
};

// Remote push registration, same platform rule as the local notifications.
class KobalGamePush {
  public:
    static void SetBadgeCnt(std::int32_t badgeCnt);
    static void RegisterPush();
    static void UnregisterPush();
};

// The permission dialog shown at start-up. Android: the plugin shows it and its close reply runs
// the callback; iPhone: the callback runs at once; desktop: one log line, then the callback runs
// at once (the start-up sequence waits for it).
class KobalGamePermissions : public KobalSingleton<KobalGamePermissions>,
                             public NativeReplyReceiver {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGamePermissions";

    void ShowPermissionDialog(std::function<void()> callback);
    // Reply: runs the stored callback (it stays stored, so a repeated reply runs it again).
    void OnClosePermissionDialog();

    bool OnNativeReply(std::string_view method, const NativeText& argument) override;
    void OnCreate() override;

  private:
    std::function<void()> _onClosePermissionDialog;
};

// The platform's social interface behind the game center: sign-in of the local user and
// leaderboards. The start-up login manager installs one backed by the game-services provider;
// without one, sign-in completes at once as failed and nobody is signed in.
class SocialPlatform {
  public:
    virtual ~SocialPlatform() = default;
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void ReportScore(const std::string& leaderboardId, std::int64_t score,
                             std::function<void(bool)> done) = 0;
};
std::shared_ptr<SocialPlatform> CurrentSocialPlatform();
void SetSocialPlatform(std::shared_ptr<SocialPlatform> social);

// The game center: sign-in and achievements through the social interface.
class KobalGameCenter : public KobalSingleton<KobalGameCenter> {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.KobalGameCenter";
    using deleOnLoginResult = std::function<void(bool isSucc)>;

    static inline bool EnableSavedGame = true;

    void SetOnLoginResult(deleOnLoginResult callback) { mOnLoginResult = std::move(callback); }
    void Login();
    void Logout() {}
    bool DidGameCenterAuthenticationComplete() const;
    void SetLeaderboardScore(const std::string& leaderboardId, std::int64_t score);
    // Achievement progress is not reported anywhere.
    void ReportAchievementProgress(const std::string& achievementID, double progress);
    bool AuthenticationCompleted() const { return mAuthenticationCompleted; }

    void OnCreate() override {}

  private:
    deleOnLoginResult mOnLoginResult;
    bool mAuthenticationCompleted = false;
};

}  // namespace pallamore
