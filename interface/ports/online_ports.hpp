#pragma once

// The online services as the HUD, the shop panel and the dialogs see them: adverts, purchases,
// the social network, the game-center sign-in, the cloud saved game and the chat. Each port is a
// small abstract class with "unavailable" defaults (what the desktop answers: nothing signed in,
// nothing ready, every request failing at once); the online layer derives from them and
// installs its implementations once at start (OnlinePorts::Install...). Tests install doubles
// and put the defaults back with OnlinePorts::ResetToDefaults().
//
// Every call is made on the main thread. Callbacks come back on the main thread unless the
// method says otherwise; a callback may come during the call itself (the defaults answer at
// once). A port keeps at most one pending callback set per kind of request: a new request
// replaces the previous one's callbacks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pallamore {

struct MsgUser;

// ---- Adverts ---------------------------------------------------------------------------------

// The bottom banner and the rewarded video.
class AdvertPort {
  public:
    virtual ~AdvertPort() = default;

    // The rewarded video's three outcomes. `unitType`/`rewardType` are the network's own texts.
    struct RewardVideoCallbacks {
        // The network reports the reward (may come before `onClosed`).
        std::function<void(const std::string& unitType, const std::string& rewardType)> onRewarded;
        // The video went away; `rewarded` when it was watched to the reward.
        std::function<void(const std::string& unitType, bool rewarded)> onClosed;
        // It could not be shown.
        std::function<void(const std::string& error)> onError;
    };

    // Shows the bottom banner; `onError` with a reason when it cannot.
    virtual void ShowBanner(std::function<void(const std::string& error)> onError) {
        if (onError) {
            onError("adverts unavailable");
        }
    }
    // A rewarded video has loaded and can be shown now.
    virtual bool IsVideoAdReady() const { return false; }
    // Starts loading a rewarded video for later.
    virtual void CacheRewardVideo() {}
    // Shows a rewarded video (loading one first when none is ready).
    virtual void ShowRewardVideo(RewardVideoCallbacks callbacks) {
        if (callbacks.onError) {
            callbacks.onError("adverts unavailable");
        }
    }
    // A rewarded video is on screen (the back key is ignored meanwhile).
    virtual bool IsShowingRewardVideo() const { return false; }
    // The advertising network's name, sent as "platform" with "click_video_ad".
    virtual std::string NetworkName() const { return "none"; }
};

// ---- Purchases -------------------------------------------------------------------------------

// The app-store purchase of the shop's cash items. Starting the service and the completion
// (product id, error text; "" = delivered) belong to the world, which grants the gems and hides
// the "Loading..." overlay (the world's online port): an implementation serves both ports from
// one purchase service.
class PurchasePort {
  public:
    virtual ~PurchasePort() = default;

    // The store's localized price of the product; "" while the store has not given one (or does
    // not sell it).
    virtual std::string GetPriceText(const std::string& productId) const {
        (void)productId;
        return {};
    }
    // The store will not sell anything in this run (it could not start); false while it is
    // starting or running. The shop then shows its packs as unavailable.
    virtual bool IsUnavailable() const { return true; }
    // Starts buying the product. True when a purchase is under way (its result then reaches the
    // world's completion handler); false when none could be started (service not running,
    // unknown product, another purchase in progress): no result will come.
    virtual bool PurchaseItem(const std::string& productId) {
        (void)productId;
        return false;
    }
};

// ---- Social network --------------------------------------------------------------------------

class SocialPort {
  public:
    virtual ~SocialPort() = default;

    // The player is signed in to the social network.
    virtual bool IsLoggedIn() const { return false; }
    // Signs in. `onLoginResult(false)` on failure; on success `onLoginResult(true)`, then the
    // friends are read into the player record (MsgUser::facebook_friends) with their pictures
    // stored, and `onPhotosLoaded` follows once all of them are stored.
    virtual void Login(std::function<void(bool success)> onLoginResult,
                       std::function<void()> onPhotosLoaded) {
        (void)onPhotosLoaded;
        if (onLoginResult) {
            onLoginResult(false);
        }
    }
    // Posts a link with a caption; `onResult(true)` when the post went through. The game is
    // paused while the network's share screen is up.
    virtual void Feed(const std::string& title, const std::string& caption, const std::string& link,
                      const std::string& picture, std::function<void(bool success)> onResult) {
        (void)title;
        (void)caption;
        (void)link;
        (void)picture;
        if (onResult) {
            onResult(false);
        }
    }
};

// ---- Game-center sign-in and achievements ----------------------------------------------------

// Whether the game center is signed in is the platform's KobalGameCenter; this port is the
// login manager's sign-in (game services, then the backend, then the cloud read) and the
// achievement screen.
class SignInPort {
  public:
    virtual ~SignInPort() = default;

    // Signs in and reads the cloud saved game. `onFinished` runs once when it is over, whatever
    // the outcome; it MAY come on a worker thread (keep it to setting a flag).
    virtual void LoginGameCenter(std::function<void()> onFinished) {
        if (onFinished) {
            onFinished();
        }
    }
    // Opens the game services' achievement screen; `onClosed` when it goes away. Not signed in:
    // nothing happens.
    virtual void ShowAchievementUI(std::function<void()> onClosed) { (void)onClosed; }
};

// ---- Cloud saved game ------------------------------------------------------------------------

// What the start-up sign-in found in the cloud.
class CloudPort {
  public:
    virtual ~CloudPort() = default;

    // Signed in to the cloud saved game.
    virtual bool CloudLoggedIn() const { return false; }
    // The cloud copy of the player read at sign-in; null when there is none (or not signed in).
    virtual const MsgUser* UserCloudData() const { return nullptr; }
};

// ---- Chat ------------------------------------------------------------------------------------

// The chat settings the HUD hands over from the game data before the window opens.
struct ChatSettings {
    std::string appName = "pallamore";
    // "china", "others", or empty to keep the chat's own default (Korean systems).
    std::string domainName;
    int maxUserInChannel = 100;
    int maxChannel = 9999;
    // Seconds a system message stays in the ticker; negative: keep the ticker's own.
    float systemMessageDuration = -1.0f;
    // "r,g,b" texts; empty: keep the chat's default colour. Grades 1 to 6.
    std::string systemColor;
    std::string normalColor;
    std::string gradeColors[6];
};

// The chat as the HUD and the nickname entry use it (system messages to the room go through the
// world's online port).
class ChatPort {
  public:
    virtual ~ChatPort() = default;

    // The chat switch (ZuChatManager.IsChatOn); the HUD stores it in the property
    // "chat_activate".
    virtual bool IsChatOn() const { return false; }
    // Turns the chat on or off: off closes an open window; the ticker follows.
    virtual void EnableChat(bool on) { (void)on; }
    // The chat window ("TopBar/Dialog_Chat"): open, opening and closing it. `onDismiss` runs when
    // the window closes itself.
    virtual bool IsWindowActive() const { return false; }
    virtual void OpenWindow() {}
    virtual void CloseWindow() {}
    virtual void SetOnWindowDismiss(std::function<void()> onDismiss) { (void)onDismiss; }
    // The chat's user id (0: no chat account yet) and a new user name (which clears the id).
    virtual std::int32_t UserId() const { return 0; }
    virtual void ResetUserName(const std::string& name) { (void)name; }
    virtual void ApplySettings(const ChatSettings& settings) { (void)settings; }
    // A system line for every chat user (a hidden research found) and the player's chat name.
    virtual void SendSystemMessage(const std::string& message) { (void)message; }
    virtual std::string UserName() const { return {}; }
    // The forbidden-word list: loaded, and whether `text` holds a forbidden word.
    virtual bool HasSlangList() const { return false; }
    virtual bool FindSlang(std::string_view text) const {
        (void)text;
        return false;
    }
};

// The chat's character rule (shared by the chat and the nickname entry): `utf8` without the
// characters U+D7B0..U+F8FF and U+FFF0..U+FFFF and without every character outside the basic
// plane (the chat judges UTF-16 units, and surrogate halves fall in the removed range); invalid
// bytes are dropped too.
std::string FilterProhibitChar(std::string_view utf8);
// The length of a UTF-8 text in UTF-16 units (the unit of the chat's name limits).
std::size_t Utf16Length(std::string_view utf8);

// ---- The installed ports ---------------------------------------------------------------------

class OnlinePorts {
  public:
    static AdvertPort& Adverts();
    static PurchasePort& Purchases();
    static SocialPort& Social();
    static SignInPort& SignIn();
    static CloudPort& Cloud();
    static ChatPort& Chat();

    // Null puts the default back.
    static void InstallAdverts(std::shared_ptr<AdvertPort> port);
    static void InstallPurchases(std::shared_ptr<PurchasePort> port);
    static void InstallSocial(std::shared_ptr<SocialPort> port);
    static void InstallSignIn(std::shared_ptr<SignInPort> port);
    static void InstallCloud(std::shared_ptr<CloudPort> port);
    static void InstallChat(std::shared_ptr<ChatPort> port);
    static void ResetToDefaults();
};

}  // namespace pallamore
