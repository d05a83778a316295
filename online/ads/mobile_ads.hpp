#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pallamore {

// The narrow face of the mobile-ads SDK that AdManager drives. An SDK may report any event or
// completion on a thread of its own; AdManager takes every one of them over to the main thread.

struct AdError {
    std::string message;
};

// What a rewarded ad granted, as the SDK names it.
struct AdReward {
    double amount = 0.0;
    std::string type;
};

// A paid event's value (micros of the currency).
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// The banner's events. Each may be empty.
struct BannerEvents {
    std::function<void(const std::string& responseInfo)> onLoaded;
    std::function<void(const AdError& error)> onLoadFailed;
    std::function<void(const AdValue& value)> onPaid;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void()> onFullScreenOpened;
    std::function<void()> onFullScreenClosed;
};

// A standard-size banner at the bottom of the screen.
class BannerView {
  public:
    virtual ~BannerView() = default;
    // Loads an ad (an empty request) and reports through `events`.
    virtual void Load(BannerEvents events) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

// The events of a loaded rewarded ad. Each may be empty.
struct RewardedEvents {
    std::function<void()> onFullScreenOpened;
    std::function<void()> onFullScreenClosed;
    std::function<void(const AdError& error)> onFullScreenFailed;
    std::function<void(const AdValue& value)> onPaid;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
};

// One loaded rewarded ad.
class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    virtual void SetEvents(RewardedEvents events) = 0;
    virtual bool CanShowAd() const = 0;
    // Shows the ad; `onEarned` runs when the player has earned the reward.
    virtual void Show(std::function<void(const AdReward& reward)> onEarned) = 0;
    virtual void Destroy() = 0;
};

class MobileAdsSdk {
  public:
    virtual ~MobileAdsSdk() = default;
    // Starts the SDK; the completion tells nothing the game needs.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    // A new banner view for the unit (standard size, bottom of the screen).
    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId) = 0;
    // Loads a rewarded ad (an empty request): the completion gives the ad, or none and an error.
    using RewardedLoaded =
        std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<AdError> error)>;
    virtual void LoadRewarded(const std::string& unitId, RewardedLoaded onLoaded) = 0;
};

// The desktop: there is no advertising network, so every load fails with kAdsUnavailable (the
// banner stays empty and no rewarded video ever becomes ready).
std::shared_ptr<MobileAdsSdk> MakeDesktopMobileAds();
inline constexpr const char* kAdsUnavailable = "Adverts are not available on this device.";

}  // namespace pallamore
