#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/component.hpp"

namespace pallamore {

// The second ads SDK: only its listener and its showing state reach the game; nothing is shown
// through it.
class SecondAdsSdk {
  public:
    virtual ~SecondAdsSdk() = default;
    virtual bool IsShowing() const = 0;
};

struct SecondAdsError {
    std::string name;
    std::string message;
};

// The listener of the second ads SDK. The SDK may call it from any thread; every call is taken
// over to the main thread. Scene manager with a static instance: the first one is kept across
// scene loads, later ones destroy their own object.
class VideoAdManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "VideoAdManager";
    static VideoAdManager* instance;

    using VideoAdDelegate = std::function<void(bool completed)>;
    VideoAdDelegate OnVideoResult;
    bool HasAdvertisementShown = false;

    // The SDK whose showing state IsAdvertisementShowing reports (none on the desktop).
    static void InstallSdk(std::shared_ptr<SecondAdsSdk> sdk);

    bool IsVideoAdReady() const { return false; }
    void ShowVideoAd() {}
    bool IsAdvertisementShowing() const;

    // Listener, in the SDK's order; callable from any thread.
    void OnAdLoaded(const std::string& unitId);
    void OnAdFailedToLoad(const std::string& unitId, const SecondAdsError& error);
    void OnShowFailure(const std::string& unitId, const SecondAdsError& error);
    void OnShowStart(const std::string& unitId);
    void OnShowClick(const std::string& unitId);
    void OnShowComplete(const std::string& unitId, bool completed);

  protected:
    void OnCreate() override;
    void OnDestroy() override;

  private:
    void Post(std::function<void(VideoAdManager&)> work);
};

}  // namespace pallamore
