#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/type_registry.hpp"
#include "online/ads/mobile_ads.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

// The advertising account's ids. The account values are configuration of a build (empty here);
// the test units are the placeholders a build's test set-up uses.
struct AdUnitSettings {
    std::string appId;
    std::string bannerUnit;
    std::string rewardedUnit;
    std::string testBannerUnit = "test-banner";
    std::string testInterstitialUnit = "test-interstitial";
    std::string testRewardedUnit = "test-rewarded";
    // The network's name in the analytics events of a video.
    std::string networkName = "mobile_ads";

    static AdUnitSettings& Get();
    static void Reset();
};

// The bottom banner and the rewarded videos. Holds the banner view and one loaded rewarded ad,
// shows the ad on request (loading one first when none is ready) and reports the reward and the
// closing through callbacks; after every showing it loads the next ad.
//
// Every SDK event is taken over to the main thread (the engine's main-thread queue) before it is
// handled, so the handlers and the game callbacks they call run on the main thread. The closed
// event only sets RewardedClose; the frame step after it does the follow-up. The state flags are
// atomic so that any thread may read them.
class AdManager : public ComponentSingleton<AdManager> {
  public:
    static constexpr std::string_view kTypeName = "AdManager";

    enum class AdUnitType {
        None = 0,
        Banner = 1,
        Interstitial = 2,
        Rewarded = 3,
        TestBanner = 4,
        TestInterstitial = 5,
        TestReward = 6,
    };
    // Bits of the state.
    enum AdState : int {
        None = 0,
        AdInit = 1,         // the SDK was initialized
        RequestShow = 2,    // show the rewarded ad as soon as one has loaded
        RewardedClose = 4,  // a rewarded ad was closed, not yet handled
        ErrorOccured = 16,
    };

    using RewardedCallback = std::function<void(AdUnitType unit, const std::string& rewardType)>;
    using ClosedCallback = std::function<void(AdUnitType unit, bool rewarded)>;
    using ErrorCallback = std::function<void(const std::string& error)>;

    // The SDK the next Init uses (the desktop one unless a test or a device build installs
    // another). nullptr restores the desktop one.
    static void InstallSdk(std::shared_ptr<MobileAdsSdk> sdk);

    // Initializes the SDK once per process.
    void Init() override;

    void ShowBanner(ErrorCallback onAdError);
    void ShowBanner(AdUnitType unitType, bool isTestDevice);
    void ShowBannerTest() { ShowBanner(AdUnitType::TestBanner, false); }
    void HideBanner();

    void CacheRewardVideo() { RequestRewardVideo(AdUnitType::Rewarded, false); }
    void RequestRewardVideo(AdUnitType unitType, bool isTestDevice);
    bool IsVideoAdReady() const;
    void ShowRewardVideo(RewardedCallback onRewarded, ClosedCallback onClosed,
                         ErrorCallback onError);
    bool IsAdShowing() const { return _isShowReward.load(); }

    bool IsStatusOn(int bits) const { return (_adStatus.load() & bits) != 0; }
    void AddAdStatus(int bits);
    void RemoveAdStatus(int bits);
    std::string GetAdUnitId(AdUnitType unitType) const;
    void ResetDelegate();

    // A banner view exists (created by the first ShowBanner).
    bool HasBanner() const { return _bannerView != nullptr; }

  protected:
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    // Runs `work` on the main thread if this manager still lives then.
    std::function<void()> OnMain(std::function<void()> work);
    template <typename Arg>
    std::function<void(const Arg&)> OnMainWith(std::function<void(const Arg&)> work);

    void OnRewardedLoaded(std::uint64_t request, AdUnitType unitType,
                          std::shared_ptr<RewardedAd> ad, std::optional<AdError> error);
    void SubscribeRewardedEvents(RewardedAd& ad, std::uint64_t serial);
    void OnRewardEarned(std::uint64_t serial, const AdReward& reward);
    void OnRewardedOpened(std::uint64_t serial);
    void OnRewardedClosed(std::uint64_t serial);
    void OnRewardedFailedToOpen(std::uint64_t serial, const AdError& error);
    // The showing has been reported: no ad on screen, no reward pending.
    void EndShowing();

    std::shared_ptr<MobileAdsSdk> mSdk;

    RewardedCallback _OnAdRewarded;
    ClosedCallback _OnAdClosed;
    ErrorCallback _OnAdError;
    ErrorCallback _OnBannerAdError;
    std::unique_ptr<BannerView> _bannerView;
    std::shared_ptr<RewardedAd> _rewardedAd;
    std::atomic<int> _adStatus{None};
    std::atomic<AdUnitType> _reqRewardType{AdUnitType::None};
    std::atomic<bool> _rewarded{false};
    std::atomic<bool> _isShowReward{false};

    // The latest rewarded load (earlier completions are stale), the serial of the held ad and
    // the serial of the ad being shown (0: none); events of other ads are ignored.
    std::uint64_t mLoadRequest = 0;
    std::uint64_t mAdSerial = 0;
    std::uint64_t mHeldSerial = 0;
    std::uint64_t mShowingSerial = 0;
};

std::string_view AdUnitTypeName(AdManager::AdUnitType type);

}  // namespace pallamore
