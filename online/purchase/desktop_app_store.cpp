// The desktop has no app store: the app services start, the purchase service reports that
// purchasing is unavailable, so no price is shown and no purchase starts.
#include <utility>

#include "engine/system/log.hpp"
#include "online/purchase/app_store.hpp"

namespace pallamore {

namespace {

class DesktopAppServices final : public AppServices {
  public:
    State GetState() const override { return mState; }
    void Initialize(const std::string& /*environment*/, std::function<void()> onFinished) override {
        mState = State::Initialized;
        if (onFinished)
            onFinished();
    }

  private:
    State mState = State::Uninitialized;
};

class DesktopPurchasing final : public PurchasingService {
  public:
    void Initialize(std::vector<ProductDefinition> /*products*/,
                    std::shared_ptr<StoreListener> listener) override {
        engine::LogInfo("Purchases: no app store on the desktop");
        if (listener)
            listener->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable,
                                         kPurchasesUnavailable);
    }
};

}  // namespace

std::shared_ptr<AppServices> MakeDesktopAppServices() {
    return std::make_shared<DesktopAppServices>();
}

std::shared_ptr<PurchasingService> MakeDesktopPurchasing() {
    return std::make_shared<DesktopPurchasing>();
}

}  // namespace pallamore
