#include "online/purchase/world_purchases.hpp"

#include <utility>

#include "online/purchase/iap_manager.hpp"

namespace pallamore {

void InitializeWorldPurchasing() {
    IAPManager::Instance().InitializePurchasing();
}

void SetWorldPurchaseCompletion(
    std::function<void(const std::string& pid, const std::string& err)> completion) {
    if (!completion) {
        // Clearing never creates the manager (the world clears it while it goes away).
        if (IAPManager* iap = IAPManager::RegisteredInstance())
            iap->onPurchaseComplete = nullptr;
        return;
    }
    IAPManager::Instance().onPurchaseComplete = std::move(completion);
}

}  // namespace pallamore
