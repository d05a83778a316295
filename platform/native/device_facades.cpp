/*
 * Forwards device features (local and remote push, permissions, game center) to the platform
 * underneath. The push and permission classes switch on the current platform: Android calls the
 * native bridge, desktop logs the call, and iPhone does nothing beyond closing the permission
 * dialog at once. The game center works instead through the SocialPlatform object installed with
 * SetSocialPlatform, and does without one by failing the sign-in and dropping scores.
 */
#include "platform/native/device_facades.hpp"

#include <mutex>

#include "engine/system/log.hpp"
#include "engine/system/platform_info.hpp"

namespace pallamore {

namespace {

using engine::Platform;

Platform Current() {
    return engine::CurrentPlatform();
}

NativeArg Text(const std::string& text) {
    return NativeText(text);
}

// Guards the pointer only, not calls on the platform object: those run after CurrentSocialPlatform
// has released the lock.
std::mutex gSocialMutex;
std::shared_ptr<SocialPlatform> gSocial;

}  // namespace

void KobalGameInitializer::Initialize() {
    if (Current() != Platform::Android) {
        return;
    }
    engine::LogInfo("Initializing Android VyGameLib..");
    // The bridge supplies the current activity itself; the call carries no other argument.
    CallNativeStatic(CLASS_NAME, "Initialize", {});
}

// The strings go to the native side unchanged and in this order; the date is neither parsed nor
// checked here. On iPhone the request is dropped without a log line.
void KobalGameLocalPush::AddLocalPush(const std::string& key, const std::string& date,
                                      const std::string& msg, std::int32_t badgeCnt,
                                      const std::string& picturePathForAndroid) {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(
                native_class::kLocalPush, "addLocalPush",
                {Text(key), Text(date), Text(msg), badgeCnt, Text(picturePathForAndroid)});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGameLocalPush.AddLocalPush(" + key + "," + date + "," + msg +
                            "," + std::to_string(badgeCnt) + "," + picturePathForAndroid);
            break;
    }
}

void KobalGameLocalPush::RemoveLocalPush(const std::string& key) {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(native_class::kLocalPush, "removeLocalPush", {Text(key)});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGameLocalPush.RemoveLocalPush(" + key + ")");
            break;
    }
}

// Takes no key, unlike RemoveLocalPush, which names a single push by the key given to
// AddLocalPush.
void KobalGameLocalPush::RemoveAllLocalPushes() {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(native_class::kLocalPush, "removeAllLocalPushes", {});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGameLocalPush.RemoveAllLocalPushes()");
            break;
    }
}

// The count is passed on as given, with no lower or upper limit applied here.
void KobalGamePush::SetBadgeCnt(std::int32_t badgeCnt) {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(native_class::kPush, "setBadgeCnt", {badgeCnt});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGamePush.SetBadgeCnt(" + std::to_string(badgeCnt) + ")");
            break;
    }
}

void KobalGamePush::RegisterPush() {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(native_class::kPush, "registerPush", {});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGamePush.RegisterPush()");
            break;
    }
}

void KobalGamePush::UnregisterPush() {
    switch (Current()) {
        case Platform::Android:
            CallNativeStatic(native_class::kPush, "unregisterPush", {});
            break;
        case Platform::IPhone:
            break;
        case Platform::Desktop:
            engine::LogInfo("KobalGamePush.UnregisterPush()");
            break;
    }
}

void KobalGamePermissions::OnCreate() {
    if (Current() == Platform::Android) {
        // Gives the native side this object's name as its listener, which is why this runs at
        // creation, before a dialog can be shown through this object.
        CallNativeInstance(native_class::kPermissions, "setEngineListener", {Text(ObjectName())});
    }
}

void KobalGamePermissions::ShowPermissionDialog(std::function<void()> callback) {
    // Stored before the switch because iPhone and desktop run the callback inside this very call,
    // while on Android it waits for the reply in OnNativeReply. A second call before that reply
    // replaces the first callback, which then never runs.
    _onClosePermissionDialog = std::move(callback);
    switch (Current()) {
        case Platform::Android:
            CallNativeInstance(native_class::kPermissions, "showPermissionDialog", {});
            break;
        case Platform::IPhone:
            OnClosePermissionDialog();
            break;
        case Platform::Desktop:
            engine::LogInfo("Show PermissionDialog");
            OnClosePermissionDialog();
            break;
    }
}

// An empty callback is allowed and does nothing. The stored one is kept after the call, until
// ShowPermissionDialog replaces it.
void KobalGamePermissions::OnClosePermissionDialog() {
    if (_onClosePermissionDialog) {
        // A copy: the callback may replace the stored one.
        auto callback = _onClosePermissionDialog;
        callback();
    }
}

// Replies are matched by the exact method name, so the text must stay the same as the one the
// native side sends. False tells the caller that the name is not handled here.
bool KobalGamePermissions::OnNativeReply(std::string_view method, const NativeText& /*argument*/) {
    if (method == "OnClosePermissionDialog") {
        OnClosePermissionDialog();
        return true;
    }
    return false;
}

// Returns a shared reference, so a caller can finish its work on the platform object even if
// SetSocialPlatform replaces it meanwhile.
std::shared_ptr<SocialPlatform> CurrentSocialPlatform() {
    std::lock_guard lock(gSocialMutex);
    return gSocial;
}

void SetSocialPlatform(std::shared_ptr<SocialPlatform> social) {
    std::lock_guard lock(gSocialMutex);
    gSocial = std::move(social);
}

void KobalGameCenter::Login() {
    std::shared_ptr<SocialPlatform> social = CurrentSocialPlatform();
    // The callback holds a handle rather than this, since the sign-in may finish after the
    // component is gone.
    auto handle = SelfHandle();
    auto done = [handle](bool isSucc) {
        KobalGameCenter* self = handle.Get();
        if (self == nullptr) {
            return;  // the game center went away before the sign-in completed
        }
        // Written before the callback runs, so a handler that reads the flag sees the new result;
        // a failed sign-in sets it back to false.
        self->mAuthenticationCompleted = isSucc;
        if (self->mOnLoginResult) {
            // Called through a copy because the handler may set another mOnLoginResult while it
            // runs.
            auto callback = self->mOnLoginResult;
            callback(isSucc);
        }
    };
    if (!social) {
        engine::LogInfo("KobalGameCenter.Login: no social platform; sign-in failed");
        // Without a platform the result is reported before Login returns, so the login callback
        // must be set before Login is called.
        done(false);
        return;
    }
    social->Authenticate(std::move(done));
}

// Asks the platform each time instead of reading mAuthenticationCompleted, so a sign-out or a
// replaced platform shows at once. No platform counts as not signed in.
bool KobalGameCenter::DidGameCenterAuthenticationComplete() const {
    std::shared_ptr<SocialPlatform> social = CurrentSocialPlatform();
    return social && social->IsAuthenticated();
}

void KobalGameCenter::SetLeaderboardScore(const std::string& leaderboardId, std::int64_t score) {
    std::shared_ptr<SocialPlatform> social = CurrentSocialPlatform();
    // A score that arrives while signed out is dropped, not queued, and the outcome of a sent one
    // is ignored.
    if (social && social->IsAuthenticated()) {
        social->ReportScore(leaderboardId, score, [](bool) {});
    }
}

void KobalGameCenter::ReportAchievementProgress(const std::string& /*achievementID*/,
                                                double /*progress*/) {
    if (Current() != Platform::Desktop) {
        (void)DidGameCenterAuthenticationComplete();
    }
}

}  // namespace pallamore
