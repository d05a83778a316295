/*
 * Runs one banner and one rewarded video through an ad SDK and hands their results to the game's
 * callbacks. SDK events are posted to the main thread and dropped if the manager has gone by then.
 * A rewarded ad is requested, held, shown and closed; the close only sets a status bit, and
 * OnUpdate then ends the showing, requests the next ad and calls back. Request numbers tell stale
 * load results from the current one, and ad serials tell events of the showing ad from those of
 * others. Init picks the SDK and runs on first use if nobody called it.
 */
#include "online/ads/ad_manager.hpp"

#include <utility>

#include "engine/scene/main_thread_queue.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

// Empty until InstallSdk fills it. Init reads it only while AdInit is off, so an SDK installed
// later has no effect on a manager that is already set up.
std::shared_ptr<MobileAdsSdk>& InstalledSdk() {
    static std::shared_ptr<MobileAdsSdk> sdk;
    return sdk;
}

void Log(std::string_view line) {
    engine::LogInfo(std::string("AdManager> ").append(line));
}

}  // namespace

AdUnitSettings& AdUnitSettings::Get() {
    static AdUnitSettings settings;
    return settings;
}

void AdUnitSettings::Reset() {
    Get() = AdUnitSettings{};
}

std::string_view AdUnitTypeName(AdManager::AdUnitType type) {
    switch (type) {
        case AdManager::AdUnitType::None:
            return "None";
        case AdManager::AdUnitType::Banner:
            return "Banner";
        case AdManager::AdUnitType::Interstitial:
            return "Interstitial";
        case AdManager::AdUnitType::Rewarded:
            return "Rewarded";
        case AdManager::AdUnitType::TestBanner:
            return "TestBanner";
        case AdManager::AdUnitType::TestInterstitial:
            return "TestInterstitial";
        case AdManager::AdUnitType::TestReward:
            return "TestReward";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn about an enumerator that was forgotten.
    return "Unknown";
}

void AdManager::InstallSdk(std::shared_ptr<MobileAdsSdk> sdk) {
    InstalledSdk() = std::move(sdk);
}

// Wraps work so that it can be called from whichever thread the SDK uses. The handle is tested
// when the work runs and not when it is posted, so a lambda that captured this is skipped once the
// manager is destroyed.
std::function<void()> AdManager::OnMain(std::function<void()> work) {
    engine::Handle<AdManager> self = SelfHandle();
    return [self, work = std::move(work)] {
        engine::PostToMainThread([self, work] {
            if (self.Get() != nullptr)
                work();
        });
    };
}

template <typename Arg>
std::function<void(const Arg&)> AdManager::OnMainWith(std::function<void(const Arg&)> work) {
    engine::Handle<AdManager> self = SelfHandle();
    return [self, work = std::move(work)](const Arg& arg) {
        // The argument is captured by copy, because the reference may end with the SDK's call,
        // before the main thread gets to the work.
        engine::PostToMainThread([self, work, arg] {
            if (self.Get() != nullptr)
                work(arg);
        });
    };
}

void AdManager::Init() {
    if (!IsStatusOn(AdInit)) {
        Log("init");
        mSdk = InstalledSdk();
        if (!mSdk) {
            mSdk = MakeDesktopMobileAds();
        }
        mSdk->Initialize([] {});
        // Wipes all status bits, which is why AdInit is added only after this block. A second Init
        // finds that bit and leaves the status and the SDK alone.
        _adStatus.store(None);
        _reqRewardType.store(AdUnitType::None);
    }
    AddAdStatus(AdInit);
}

void AdManager::AddAdStatus(int bits) {
    if (bits != 0)
        _adStatus.fetch_or(bits);
}

void AdManager::RemoveAdStatus(int bits) {
    if (bits != 0)
        _adStatus.fetch_and(~bits);
}

std::string AdManager::GetAdUnitId(AdUnitType unitType) const {
    const AdUnitSettings& units = AdUnitSettings::Get();
    switch (unitType) {
        case AdUnitType::Banner:
            return units.bannerUnit;
        case AdUnitType::Interstitial:
            return "";
        case AdUnitType::Rewarded:
            return units.rewardedUnit;
        case AdUnitType::TestBanner:
            return units.testBannerUnit;
        case AdUnitType::TestInterstitial:
            return units.testInterstitialUnit;
        case AdUnitType::TestReward:
            return units.testRewardedUnit;
        case AdUnitType::None:
            break;
    }
    // None and values outside the enumeration end here. The caller still gets a string, so the
    // request goes on with an id that shows up as wrong in the log.
    engine::LogError(
        std::string("####> ID error!! : unexpected_id / ").append(AdUnitTypeName(unitType)));
    return "unexpected_id";
}

// Forgets the callbacks of the rewarded video. The banner's error callback stays.
void AdManager::ResetDelegate() {
    _OnAdRewarded = nullptr;
    _OnAdClosed = nullptr;
    _OnAdError = nullptr;
}

// ---- Banner ------------------------------------------------------------------------------------

void AdManager::ShowBanner(ErrorCallback onAdError) {
    Log("ShowBanner");
    // Stored before the check for an existing view, so the newest caller's callback replaces the
    // old one even when the banner is only shown again.
    _OnBannerAdError = std::move(onAdError);
    if (_bannerView) {
        _bannerView->Show();
        return;
    }
    ShowBanner(AdUnitType::Banner, false);
}

void AdManager::ShowBanner(AdUnitType unitType, bool /*isTestDevice*/) {
    if (!mSdk)
        Init();
    // This overload starts over with a new view, so the old one is destroyed first. The overload
    // above avoids that for a view that already exists.
    if (_bannerView) {
        _bannerView->Destroy();
        _bannerView.reset();
    }
    _bannerView = mSdk->CreateBanner(GetAdUnitId(unitType));
    if (!_bannerView)
        return;
    BannerEvents events;
    events.onLoaded = OnMainWith<std::string>(
        [](const std::string& response) { Log("Banner view loaded: " + response); });
    // The callback is read when the failure arrives, so one given by a later ShowBanner gets the
    // message. It is called through a local copy, which stays valid if the call replaces the
    // member.
    events.onLoadFailed = OnMainWith<AdError>([this](const AdError& error) {
        Log("Banner view failed to load: " + error.message);
        // The caller's error callback hears of it (the HUD's does nothing).
        if (ErrorCallback callback = _OnBannerAdError)
            callback(error.message);
    });
    events.onPaid = OnMainWith<AdValue>([](const AdValue& value) {
        Log("Banner view paid " + std::to_string(value.valueMicros) + " " + value.currencyCode +
            ".");
    });
    events.onImpression = OnMain([] { Log("Banner view recorded an impression."); });
    events.onClicked = OnMain([] { Log("Banner view was clicked."); });
    events.onFullScreenOpened = OnMain([] { Log("Banner view full screen content opened."); });
    events.onFullScreenClosed = OnMain([] { Log("Banner view full screen content closed."); });
    _bannerView->Load(std::move(events));
}

void AdManager::HideBanner() {
    // The view is kept, so the next ShowBanner can show it without loading again.
    if (_bannerView)
        _bannerView->Hide();
}

// ---- Rewarded video ----------------------------------------------------------------------------

void AdManager::RequestRewardVideo(AdUnitType unitType, bool /*isTestDevice*/) {
    if (!mSdk)
        Init();
    // Only one ad is held. The old one is destroyed before its replacement is requested, so there
    // is none to show until the load has finished.
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
        mHeldSerial = 0;
    }
    // With requests 1 and 2 both on their way, mLoadRequest is 2 and the result of 1 is thrown
    // away, in whichever order they arrive.
    const std::uint64_t request = ++mLoadRequest;
    engine::Handle<AdManager> self = SelfHandle();
    mSdk->LoadRewarded(
        GetAdUnitId(unitType),
        [self, request, unitType](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
            // If the manager has gone by now, nobody else would take the loaded ad, so it is
            // destroyed here. The lambda is mutable because the ad and the error are moved out of
            // it.
            engine::PostToMainThread([self, request, unitType, ad = std::move(ad),
                                      error = std::move(error)]() mutable {
                if (AdManager* manager = self.Get())
                    manager->OnRewardedLoaded(request, unitType, std::move(ad), std::move(error));
                else if (ad)
                    ad->Destroy();
            });
        });
}

void AdManager::OnRewardedLoaded(std::uint64_t request, AdUnitType unitType,
                                 std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
    if (request != mLoadRequest) {
        // A newer request replaced this one.
        if (ad)
            ad->Destroy();
        return;
    }
    if (error || !ad) {
        Log("Rewarded ad failed to load an ad with error : " +
            (error ? error->message : std::string("no ad")));
        if (ad)
            ad->Destroy();
        // A showing waiting for this ad gets no ad now: it ends here (a later load must not
        // appear unasked), and the caller hears why.
        if (IsStatusOn(RequestShow)) {
            // The bit is cleared before the callback runs, so a callback that asks for another
            // showing does not lose its own request.
            RemoveAdStatus(RequestShow);
            if (ErrorCallback callback = _OnAdError)
                callback(error ? error->message : std::string("no ad"));
        }
        return;
    }
    Log("Rewarded ad loaded");
    _rewardedAd = std::move(ad);
    // Each loaded ad gets a new serial, starting above the 0 that stands for no ad. It is set
    // before the subscription, which ties the events to it.
    mHeldSerial = ++mAdSerial;
    _reqRewardType.store(unitType);
    SubscribeRewardedEvents(*_rewardedAd, mHeldSerial);
    if (IsStatusOn(RequestShow)) {
        // Cleared first, because ShowRewardVideo sets the bit again if this ad turns out not to be
        // showable. Clearing it afterwards would drop that wait.
        RemoveAdStatus(RequestShow);
        ShowRewardVideo(_OnAdRewarded, _OnAdClosed, _OnAdError);
    }
}

// The serial is captured by value, so a late event of a replaced ad still carries its old number
// and fails the comparison in the handlers.
void AdManager::SubscribeRewardedEvents(RewardedAd& ad, std::uint64_t serial) {
    RewardedEvents events;
    events.onFullScreenOpened = OnMain([this, serial] { OnRewardedOpened(serial); });
    events.onFullScreenClosed = OnMain([this, serial] { OnRewardedClosed(serial); });
    events.onFullScreenFailed = OnMainWith<AdError>(
        [this, serial](const AdError& error) { OnRewardedFailedToOpen(serial, error); });
    events.onPaid = OnMainWith<AdValue>([](const AdValue& value) {
        Log("####> Rewarded ad paid " + std::to_string(value.valueMicros) + " " +
            value.currencyCode + ".");
    });
    events.onImpression = OnMain([] { Log("Rewarded ad recorded an impression."); });
    events.onClicked = OnMain([] { Log("Rewarded ad was clicked."); });
    ad.SetEvents(std::move(events));
}

bool AdManager::IsVideoAdReady() const {
    // An ad that is on the screen does not count as ready, even if the SDK says it could be shown.
    return _rewardedAd != nullptr && mShowingSerial == 0 && _rewardedAd->CanShowAd();
}

void AdManager::ShowRewardVideo(RewardedCallback onRewarded, ClosedCallback onClosed,
                                ErrorCallback onError) {
    // Replaces the callbacks of an earlier call, so only the latest caller is told about the
    // outcome.
    _OnAdRewarded = std::move(onRewarded);
    _OnAdClosed = std::move(onClosed);
    _OnAdError = std::move(onError);
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        // A new showing starts without the reward of any earlier one.
        _rewarded.store(false);
        // From here on the handlers accept events of this ad. The serial is set before Show, so
        // even the first event finds it in place.
        mShowingSerial = mHeldSerial;
        const std::uint64_t serial = mShowingSerial;
        _rewardedAd->Show(OnMainWith<AdReward>(
            [this, serial](const AdReward& reward) { OnRewardEarned(serial, reward); }));
        return;
    }
    // Shown as soon as the ad has loaded.
    AddAdStatus(RequestShow);
    RequestRewardVideo(AdUnitType::Rewarded, false);
}

void AdManager::OnRewardEarned(std::uint64_t serial, const AdReward& reward) {
    if (serial != mShowingSerial) {
        Log("reward of an ad that is not showing ignored");
        return;
    }
    Log("Rewarded ad granted a reward: " + std::to_string(reward.amount) + " " + reward.type);
    // Remembered until the showing ends, because the closed callback also reports whether a reward
    // was earned.
    _rewarded.store(true);
    if (RewardedCallback callback = _OnAdRewarded)
        callback(_reqRewardType.load(), reward.type);
}

void AdManager::OnRewardedOpened(std::uint64_t serial) {
    if (serial != mShowingSerial)
        return;
    Log("Rewarded ad full screen content opened.");
    _isShowReward.store(true);
}

void AdManager::OnRewardedClosed(std::uint64_t serial) {
    if (serial != mShowingSerial)
        return;
    Log("Rewarded ad full screen content closed.");
    // The showing is not ended here, so mShowingSerial still matches and a reward that arrives
    // after the close but before the next OnUpdate is still counted.
    AddAdStatus(RewardedClose);
}

void AdManager::OnRewardedFailedToOpen(std::uint64_t serial, const AdError& error) {
    // A showing that has already closed is left to OnUpdate. Ending it here as well would call the
    // closed callback twice.
    if (serial != mShowingSerial || IsStatusOn(RewardedClose))
        return;
    Log("Rewarded ad failed to open full screen content with error : " + error.message);
    // Both values are read before EndShowing resets them. The failure is reported through the
    // closed callback, not through the error callback.
    const AdUnitType unit = _reqRewardType.load();
    const bool rewarded = _rewarded.load();
    EndShowing();
    RequestRewardVideo(AdUnitType::Rewarded, false);
    if (ClosedCallback callback = _OnAdClosed)
        callback(unit, rewarded);
}

void AdManager::EndShowing() {
    // With 0 here no ad's serial matches any more, so late events of the ended showing are
    // ignored.
    mShowingSerial = 0;
    _isShowReward.store(false);
    _rewarded.store(false);
    _reqRewardType.store(AdUnitType::None);
}

void AdManager::OnUpdate() {
    if (!IsStatusOn(RewardedClose))
        return;
    Log("####> reCache video");
    const AdUnitType unit = _reqRewardType.load();
    const bool rewarded = _rewarded.load();
    // The bit goes first so that one close is handled once. The callback comes last, when the
    // state is clean, so it may start another showing, whose request then replaces the one made
    // here.
    RemoveAdStatus(RewardedClose);
    EndShowing();
    RequestRewardVideo(AdUnitType::Rewarded, false);
    if (ClosedCallback callback = _OnAdClosed)
        callback(unit, rewarded);
}

// Frees the ads that are held. A load still on its way finds the handle empty and destroys its ad
// itself.
void AdManager::OnDestroy() {
    if (_bannerView) {
        _bannerView->Destroy();
        _bannerView.reset();
    }
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
}

}  // namespace pallamore
