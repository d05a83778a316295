/*
 * Carries the second ads SDK's listener calls to the main thread, where failures are logged and a
 * finished showing restores the time scale and hands its result to the game. The listener methods
 * that do work go through Post, which drops the work if the component is gone by then. The
 * installed SDK is held apart from the component, so it can be set before a manager exists and
 * outlives one.
 */
#include "online/ads/video_ad_manager.hpp"

#include <utility>

#include "core/managers/scene_manager.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

std::shared_ptr<SecondAdsSdk>& InstalledSecondSdk() {
    static std::shared_ptr<SecondAdsSdk> sdk;
    return sdk;
}

}  // namespace

VideoAdManager* VideoAdManager::instance = nullptr;

void VideoAdManager::InstallSdk(std::shared_ptr<SecondAdsSdk> sdk) {
    InstalledSecondSdk() = std::move(sdk);
}

void VideoAdManager::OnCreate() {
    ClaimInstance(instance, *this);
}

void VideoAdManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

bool VideoAdManager::IsAdvertisementShowing() const {
    const std::shared_ptr<SecondAdsSdk>& sdk = InstalledSecondSdk();
    return sdk != nullptr && sdk->IsShowing();
}

void VideoAdManager::Post(std::function<void(VideoAdManager&)> work) {
    engine::Handle<VideoAdManager> self(this);
    // Captures a handle, not the raw pointer, because the component may be destroyed between the
    // posting and the run.
    engine::PostToMainThread([self, work = std::move(work)] {
        if (VideoAdManager* manager = self.Get())
            work(*manager);
    });
}

void VideoAdManager::OnAdLoaded(const std::string& /*unitId*/) {}

void VideoAdManager::OnAdFailedToLoad(const std::string& unitId, const SecondAdsError& error) {
    // The strings are copied into the closure, since the SDK's references need not outlive this
    // call.
    Post([unitId, error](VideoAdManager&) {
        engine::LogWarning("Error loading Ad Unit: " + unitId + " - " + error.name + " - " +
                           error.message);
    });
}

void VideoAdManager::OnShowFailure(const std::string& unitId, const SecondAdsError& error) {
    Post([unitId, error](VideoAdManager&) {
        engine::LogWarning("Error showing Ad Unit " + unitId + ": " + error.name + " - " +
                           error.message);
    });
}

void VideoAdManager::OnShowStart(const std::string& /*unitId*/) {}

void VideoAdManager::OnShowClick(const std::string& /*unitId*/) {}

void VideoAdManager::OnShowComplete(const std::string& /*unitId*/, bool completed) {
    Post([completed](VideoAdManager& manager) {
        // Restored before the callback, so a time scale the callback sets is not overwritten.
        engine::Time::SetTimeScale(1.0f);
        // Calls a copy, so the callback may replace or clear OnVideoResult while it runs.
        if (VideoAdDelegate callback = manager.OnVideoResult)
            callback(completed);
    });
}

}  // namespace pallamore
