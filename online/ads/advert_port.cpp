/*
 * Forwards the interface's advert calls to the AdManager singleton and turns its ad unit enum into
 * text before a callback reaches the interface. The port holds no state of its own, so two ports
 * made here drive the same manager and the same loaded ad. Callbacks travel the other way, through
 * small lambdas that own the caller's functions.
 */
#include "online/ads/advert_port.hpp"

#include <string>
#include <utility>

#include "online/ads/ad_manager.hpp"

namespace pallamore {

namespace {

class AdManagerAdvertPort final : public AdvertPort {
  public:
    void ShowBanner(std::function<void(const std::string& error)> onError) override {
        AdManager::Instance().ShowBanner(std::move(onError));
    }
    bool IsVideoAdReady() const override { return AdManager::Instance().IsVideoAdReady(); }
    void CacheRewardVideo() override { AdManager::Instance().CacheRewardVideo(); }
    void ShowRewardVideo(RewardVideoCallbacks callbacks) override {
        auto onRewarded = std::move(callbacks.onRewarded);
        auto onClosed = std::move(callbacks.onClosed);
        AdManager::Instance().ShowRewardVideo(
            [onRewarded](AdManager::AdUnitType unit, const std::string& rewardType) {
                // This wrapper is never empty itself, so the missing callback has to be caught
                // here: calling an empty std::function throws.
                if (onRewarded)
                    onRewarded(std::string(AdUnitTypeName(unit)), rewardType);
            },
            [onClosed](AdManager::AdUnitType unit, bool rewarded) {
                if (onClosed)
                    onClosed(std::string(AdUnitTypeName(unit)), rewarded);
            },
            std::move(callbacks.onError));
    }
    bool IsShowingRewardVideo() const override {
        const AdManager* ads = AdManager::RegisteredInstance();
        return ads != nullptr && ads->IsAdShowing();
    }
    std::string NetworkName() const override { return AdUnitSettings::Get().networkName; }
};

}  // namespace

std::shared_ptr<AdvertPort> MakeAdManagerAdvertPort() {
    return std::make_shared<AdManagerAdvertPort>();
}

}  // namespace pallamore
