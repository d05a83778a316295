#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "online/purchase/app_store.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {

struct MsgShopItem;
class UserDataManager;

// Gem packs as consumable products of the app store: starts the purchase service with the
// catalogue of the game data's cash items, gives the shop its price texts, starts purchases and
// reports each outcome to one callback, (product id, "") for a delivery and (product id, failure
// text) for a failure. The callback's owner grants the gems.
//
// Every answer of the services is taken over to the main thread. A delivery is granted once per
// transaction: the store may deliver a transaction again (a restart before it was confirmed),
// and that repeat is only confirmed. A delivery that arrives while no callback is set waits, open
// with the store, until one is set. A granted delivery is confirmed to the store only once a save
// holding what the callback granted is on disk: until then the store keeps the transaction open,
// so a crash in between delivers it again at the next start instead of losing what was paid for.
class IAPManager : public ComponentSingleton<IAPManager> {
  public:
    static constexpr std::string_view kTypeName = "IAPManager";
    static constexpr const char* k_Environment = "production";
    // Game time the purchase set-up waits for the app services.
    static constexpr double kAppServicesWaitSeconds = 10.0;

    using PurchaseComplete =
        std::function<void(const std::string& productId, const std::string& error)>;

    // The services the next instance uses (the desktop ones unless a test or a device build
    // installs others). nullptr restores the desktop one.
    static void InstallServices(std::shared_ptr<AppServices> appServices,
                                std::shared_ptr<PurchasingService> purchasing);

    // A shop item the purchase flow can deliver: every item that is not a cash item, and a cash
    // item only when it is a gem pack (BuyGem) with a product id. The shop offers no other.
    static bool IsDeliverable(const MsgShopItem& item);
    // The products of the catalogue, in the game data's order: one consumable for each
    // deliverable cash item.
    static std::vector<ProductDefinition> BuildCatalogue(const std::vector<MsgShopItem>& items);

    void InitializePurchasing();
    bool IsInitialized() const;
    // The purchase service will not start in this run: its start failed, or the app services it
    // needs did not start. Prices then stay "" and no purchase can start.
    bool IsUnavailable() const { return mUnavailable; }
    std::string GetPriceText(const std::string& productId) const;
    // Whether a purchase of the product can start now (service started, product available).
    bool CanPurchase(const std::string& productId) const;
    void PurchaseItem(const std::string& productId);
    void ToggleComplete() { readyIAP = !readyIAP; }
    void CompletePurchase();

    // The outcome callback; set by the world controller when the game scene starts.
    PurchaseComplete onPurchaseComplete;

    // The product id of the purchase started in this run ("" before the first).
    const std::string& ProcId() const { return proc_id; }
    bool ReadyIAP() const { return readyIAP; }
    // Deliveries waiting for a callback, and granted ones waiting for their save.
    std::size_t WaitingDeliveries() const { return mWaiting.size(); }
    std::size_t UnconfirmedDeliveries() const { return mUnsaved.size(); }

    // The player manager whose saves hold the grants (tests); null = UserDataManager::instance().
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }

    // The listener operations, on the main thread.
    void OnInitialized(std::shared_ptr<StoreController> controller,
                       std::shared_ptr<StoreExtensions> extensions);
    void OnInitializeFailed(InitializationFailureReason reason, const std::string& message);
    void ProcessPurchase(const StoreProduct& product);
    void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason);

    // "OnPurchaseFailed: FAIL. Product: '{0}', PurchaseFailureReason: {1}".
    static std::string FailureText(const std::string& storeSpecificId,
                                   PurchaseFailureReason reason);

  protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    class Listener;

    void Initialize(std::function<void()> onSuccess,
                    std::function<void(const std::string&)> onError);
    engine::Task InitializePurchasingTask();
    // Reports a purchase that could not start, in a later frame, as a failure of the product.
    void ReportNotStarted(const std::string& productId, PurchaseFailureReason reason);
    // Grants one delivery through the callback; it is confirmed once saved.
    void Deliver(const StoreProduct& product);
    // Confirms the granted deliveries whose save is on disk.
    void ConfirmSaved();
    bool AwaitsSave(const std::string& transactionId) const;
    UserDataManager& Users() const;

    static inline std::shared_ptr<StoreController> m_StoreController;
    static inline std::shared_ptr<StoreExtensions> m_StoreExtensionProvider;
    static inline std::optional<StoreProduct> proc_product;
    std::string proc_id;
    bool readyIAP = true;

    std::shared_ptr<AppServices> mAppServices;
    std::shared_ptr<PurchasingService> mPurchasing;
    std::shared_ptr<Listener> mListener;
    bool mSetUpRunning = false;
    bool mUnavailable = false;
    // Transactions granted in this run, and deliveries waiting for a callback.
    std::set<std::string> mGrantedTransactions;
    std::vector<StoreProduct> mWaiting;
    // Granted deliveries and the save snapshot that must be on disk before each is confirmed.
    struct Unsaved {
        StoreProduct product;
        std::uint64_t snapshot = 0;
    };
    std::vector<Unsaved> mUnsaved;
    UserDataManager* mUsers = nullptr;
};

}  // namespace pallamore
