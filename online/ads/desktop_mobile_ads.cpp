// The desktop has no advertising network: the banner never fills and no rewarded ad loads.
#include <utility>

#include "engine/system/log.hpp"
#include "online/ads/mobile_ads.hpp"

namespace pallamore {

namespace {

class DesktopBanner final : public BannerView {
  public:
    void Load(BannerEvents events) override {
        // Reports the failure before Load returns, on the caller's own thread, so a caller must
        // have its state ready before it loads.
        if (events.onLoadFailed)
            events.onLoadFailed(AdError{kAdsUnavailable});
    }
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
};

class DesktopMobileAds final : public MobileAdsSdk {
  public:
    void Initialize(std::function<void()> onComplete) override {
        engine::LogInfo("Adverts: no advertising network on the desktop");
        // The completion also runs inside the call, so code placed after Initialize runs later
        // than the completion.
        if (onComplete)
            onComplete();
    }
    std::unique_ptr<BannerView> CreateBanner(const std::string& /*unitId*/) override {
        return std::make_unique<DesktopBanner>();
    }
    void LoadRewarded(const std::string& /*unitId*/, RewardedLoaded onLoaded) override {
        // The null ad always comes with an error here, so a receiver has to test the ad before
        // using it.
        if (onLoaded)
            onLoaded(nullptr, AdError{kAdsUnavailable});
    }
};

}  // namespace

std::shared_ptr<MobileAdsSdk> MakeDesktopMobileAds() {
    return std::make_shared<DesktopMobileAds>();
}

}  // namespace pallamore
