#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/ads/mobile_ads.hpp"

namespace pallamore::testing {

// A rewarded ad whose events the test fires, in any order and from any thread, as the SDK would.
class FakeRewardedAd final : public RewardedAd {
  public:
    void SetEvents(RewardedEvents events) override { mEvents = std::move(events); }
    bool CanShowAd() const override { return canShow && !destroyed; }
    void Show(std::function<void(const AdReward&)> onEarned) override {
        ++showCount;
        mOnEarned = std::move(onEarned);
    }
    void Destroy() override { destroyed = true; }

    void Opened() { mEvents.onFullScreenOpened(); }
    void Earned(std::string type = "coins") { mOnEarned(AdReward{10.0, std::move(type)}); }
    void Closed() { mEvents.onFullScreenClosed(); }
    void FailedToOpen(std::string message = "no fill") {
        mEvents.onFullScreenFailed(AdError{std::move(message)});
    }
    void Paid() { mEvents.onPaid(AdValue{1200, "EUR"}); }
    void Clicked() { mEvents.onClicked(); }

    bool canShow = true;
    bool destroyed = false;
    int showCount = 0;

  private:
    RewardedEvents mEvents;
    std::function<void(const AdReward&)> mOnEarned;
};

// What the test sees of one banner view; it outlives the view the manager owns.
struct FakeBannerState {
    BannerEvents events;
    int loads = 0;
    int shows = 0;
    int hides = 0;
    bool destroyed = false;
};

class FakeBanner final : public BannerView {
  public:
    explicit FakeBanner(std::shared_ptr<FakeBannerState> state) : mState(std::move(state)) {}
    void Load(BannerEvents loadEvents) override {
        ++mState->loads;
        mState->events = std::move(loadEvents);
    }
    void Show() override { ++mState->shows; }
    void Hide() override { ++mState->hides; }
    void Destroy() override { mState->destroyed = true; }

  private:
    std::shared_ptr<FakeBannerState> mState;
};

// The SDK double: records every banner and rewarded load; the test completes loads by hand.
class FakeMobileAds final : public MobileAdsSdk {
  public:
    void Initialize(std::function<void()> onComplete) override {
        ++initializeCount;
        if (onComplete)
            onComplete();
    }
    std::unique_ptr<BannerView> CreateBanner(const std::string& unitId) override {
        banners.push_back(std::make_shared<FakeBannerState>());
        bannerUnits.push_back(unitId);
        return std::make_unique<FakeBanner>(banners.back());
    }
    void LoadRewarded(const std::string& unitId, RewardedLoaded onLoaded) override {
        loads.push_back({unitId, std::move(onLoaded)});
    }

    // Completes load `index` (default: the latest) with a new ad, which it returns.
    std::shared_ptr<FakeRewardedAd> CompleteLoad(std::optional<std::size_t> index = std::nullopt) {
        auto ad = std::make_shared<FakeRewardedAd>();
        loads.at(index.value_or(loads.size() - 1)).onLoaded(ad, std::nullopt);
        return ad;
    }
    void FailLoad(std::string message = "no fill") {
        loads.back().onLoaded(nullptr, AdError{std::move(message)});
    }

    struct Load {
        std::string unitId;
        RewardedLoaded onLoaded;
    };
    int initializeCount = 0;
    std::vector<std::shared_ptr<FakeBannerState>> banners;
    std::vector<std::string> bannerUnits;
    std::vector<Load> loads;
};

}  // namespace pallamore::testing
