#include "online/purchase/purchase_port.hpp"

#include <string>
#include <utility>

#include "online/purchase/iap_manager.hpp"

namespace pallamore {

namespace {

class IapPurchasePort final : public PurchasePort {
  public:
    std::string GetPriceText(const std::string& productId) const override {
        return IAPManager::Instance().GetPriceText(productId);
    }
    bool IsUnavailable() const override { return IAPManager::Instance().IsUnavailable(); }
    // A purchase that cannot start is refused here, before the manager would report it, so the
    // shop hears of it once, at once.
    bool PurchaseItem(const std::string& productId) override {
        IAPManager& iap = IAPManager::Instance();
        if (!iap.CanPurchase(productId))
            return false;
        iap.PurchaseItem(productId);
        return true;
    }
};

}  // namespace

std::shared_ptr<PurchasePort> MakeIapPurchasePort() {
    return std::make_shared<IapPurchasePort>();
}

}  // namespace pallamore
