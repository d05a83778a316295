#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/system/platform_info.hpp"
#include "online/social/social_network.hpp"

namespace engine {
class GameObject;
class Label;
}  // namespace engine

namespace pallamore {

class UserDataManager;

// The game's link to the social network: the login with the read permission "user_friends", the
// friends who play and the invitable friends with their pictures (kept in the player record and
// as "{data folder}/fb_{n}.jpg"), and the link post to the player's feed.
//
// Every SDK answer is taken over to the main thread; a fetch runs as resumable tasks, one picture
// after the other, each downloaded with the platform's HTTP client, taken only as a PNG or JPEG
// of a bounded size, re-encoded as JPEG and written with the crash-safe file replacement. A
// picture that cannot be had (no URL, a failed download, anything but such a picture) leaves its
// friend without one and counts as done, so the fetch goes on. An answer that does not come
// within the answer time-out ends its step as a failure, so the loading overlay never stays up.
//
// Scene manager with a static instance: the first one is kept across scene loads, later ones
// destroy their own object.
class FacebookManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FacebookManager";
    static void Describe(engine::TypeBuilder<FacebookManager>& type);
    static FacebookManager* instance;

    // Real seconds an SDK answer (login, graph query, share) may take.
    static constexpr double kDefaultAnswerTimeoutSeconds = 60.0;

    using FBFeedDelegate = std::function<void(bool succ)>;
    using FBLoginDelegate = std::function<void(bool succ)>;
    using FBLoadFriendsPhotoDelegate = std::function<void()>;

    FBFeedDelegate OnFeedResult;
    FBLoginDelegate OnLoginResult;
    FBLoadFriendsPhotoDelegate OnLoadPhotoFinished;
    // A fetch that ended early (a query answer that was an error, not a JSON object or did not
    // come); the stored friends added so far are saved.
    FBLoadFriendsPhotoDelegate OnLoadPhotoFailed;

    // The SDK the next manager uses (the desktop one unless a test or a device build installs
    // another). nullptr restores the desktop one.
    static void InstallSdk(std::shared_ptr<SocialNetworkSdk> sdk);
    // What UploadScreenShot reads the screen with (none: nothing is uploaded).
    using ScreenReader = std::function<std::optional<engine::Image>()>;
    static void SetScreenReader(ScreenReader reader);

    // The player manager to work on (tests); null = UserDataManager::instance().
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }
    void SetAnswerTimeout(double realSeconds) { mAnswerTimeout = realSeconds; }

    bool IsLoggedIn() const;
    void Login();
    void Feed(const std::string& title, const std::string& caption, const std::string& url,
              const std::string& imgUrl);
    void GetInstalledFriendsList();
    void GetNotInstalledFriendsList();
    engine::Task LoadFriendPhoto(std::size_t friendIndex, std::string picUrl);
    engine::Task LoadInvatableFriendPhoto(std::size_t friendIndex, std::string picUrl);
    void UploadScreenShot();
    bool CheckFriendPhotoValid();

    // A login, a query or a picture fetch is under way.
    bool IsBusy() const { return mBusy; }
    int PhotoSavedCount() const { return mPhotoSavedCount; }

    // "zh_CN", "ja_JP", "ko_KR", or "en_US" for any other language.
    static std::string Locale(engine::SystemLanguage language);
    static std::string FriendsQuery(std::string_view locale);
    static std::string InvitableFriendsQuery(std::string_view locale);
    // Whether a share answer tells that the post went through.
    static bool IsPosted(const SocialShareResult& result);
    // The picture file of a friend's local id.
    static std::filesystem::path PhotoPathFor(std::string_view friendUid);

    // One entry of a friends answer.
    struct FriendEntry {
        std::string name;
        std::string pictureUrl;
        friend bool operator==(const FriendEntry&, const FriendEntry&) = default;
    };
    // The entries of a friends answer's "data" array (none there: empty); none when the answer
    // is not a JSON object.
    static std::optional<std::vector<FriendEntry>> ParseFriends(const std::string& raw);

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    enum class Step { Installed, Invitable };

    UserDataManager& Users() const;
    void SetInit() { mInitialized = true; }
    void FindOverlay();
    void ShowOverlay(const std::optional<std::string>& text);
    void HideOverlay();
    void SetLoadingText(const std::string& text);

    // Starts waiting for one SDK answer; returns its ticket. An answer whose ticket is not the
    // current one (it came after the time-out or after a newer request) is dropped.
    std::uint64_t ExpectAnswer(std::function<void()> onTimeout);
    bool TakeAnswer(std::uint64_t ticket);
    engine::Task AnswerWatch(std::uint64_t ticket, std::function<void()> onTimeout);

    void AuthCallback(const SocialLoginResult& result);
    void AfterLogin();
    void QueryFriends(Step step);
    void FriendsCallBack(Step step, const SocialGraphResult& result);
    engine::Task LoadAllFriendPhoto(Step step, std::vector<FriendEntry> entries);
    engine::Task LoadPhoto(std::size_t friendIndex, std::string picUrl);
    void FetchFailed(std::string_view why);
    void FeedCallback(const SocialShareResult& result);
    engine::Task UploadScreenShotTask();

    UserDataManager* mUsers = nullptr;
    std::shared_ptr<SocialNetworkSdk> mSdk;
    bool mInitialized = false;
    double mAnswerTimeout = kDefaultAnswerTimeoutSeconds;
    std::uint64_t mTicket = 0;
    bool mAwaiting = false;
    bool mBusy = false;

    engine::Handle<engine::GameObject> mDarkPanel;
    engine::Handle<engine::Label> mLoadingText;
    int mPhotoSavedCount = 0;
    int mInvitableFriendsCount = 0;
    int mFriendsCount = 0;
};

}  // namespace pallamore
