#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pallamore {

// The narrow face of the platform's app services and app-store purchase service that IAPManager
// drives. A service may answer on a thread of its own; IAPManager takes every answer over to the
// main thread.

// The platform's app services, which the purchase service needs started first.
class AppServices {
  public:
    enum class State { Uninitialized = 0, Initializing = 1, Initialized = 2 };
    virtual ~AppServices() = default;
    virtual State GetState() const = 0;
    // Starts the services for the environment; `onFinished` runs when the start has finished,
    // whatever its outcome. May throw at once (std::exception) when the start cannot begin.
    virtual void Initialize(const std::string& environment, std::function<void()> onFinished) = 0;
};

enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
};

// A product of the store's catalogue, and of a delivery (with its transaction). The receipt is
// the store's proof of payment: it is never written to the log.
struct StoreProduct {
    std::string definitionId;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;
    bool availableToPurchase = false;
    std::string localizedPriceString;
    std::string localizedTitle;
    std::string transactionId;
    std::string receipt;
};

enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    DuplicateTransaction,
    Unknown,
};
std::string_view PurchaseFailureReasonName(PurchaseFailureReason reason);

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
std::string_view InitializationFailureReasonName(InitializationFailureReason reason);

// The started service: the catalogue, purchase start and the confirmation of a delivery.
class StoreController {
  public:
    virtual ~StoreController() = default;
    // The product with that definition id, or null.
    virtual const StoreProduct* WithId(const std::string& id) const = 0;
    virtual void InitiatePurchase(const std::string& id) = 0;
    // Finishes the delivery's transaction (a consumable is consumed).
    virtual void ConfirmPendingPurchase(const StoreProduct& product) = 0;
};

// The service's extensions, handed over with the controller.
class StoreExtensions {
  public:
    virtual ~StoreExtensions() = default;
};

// What the purchase service reports. Every delivery stays open until it is confirmed through
// the controller.
class StoreListener {
  public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized(std::shared_ptr<StoreController> controller,
                               std::shared_ptr<StoreExtensions> extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason,
                                    const std::string& message) = 0;
    // A delivery: a new purchase or one left open from an earlier run.
    virtual void OnPurchaseDelivered(const StoreProduct& product) = 0;
    virtual void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) = 0;
};

class PurchasingService {
  public:
    virtual ~PurchasingService() = default;
    // Starts the service with the products and the listener (kept until the service ends).
    virtual void Initialize(std::vector<ProductDefinition> products,
                            std::shared_ptr<StoreListener> listener) = 0;
};

// The desktop: the app services start, but there is no app store, so the purchase service never
// starts (kPurchasesUnavailable).
std::shared_ptr<AppServices> MakeDesktopAppServices();
std::shared_ptr<PurchasingService> MakeDesktopPurchasing();
inline constexpr const char* kPurchasesUnavailable = "Purchases are not available on this device.";

}  // namespace pallamore
