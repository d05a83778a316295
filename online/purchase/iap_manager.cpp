/*
 * Drives an app store's purchase service from start-up through delivery, grant and confirmation.
 * Service answers arrive through a listener that posts them to the main thread, so the manager's
 * state needs no lock. A delivery passes ProcessPurchase, is granted by Deliver through the
 * callback, then sits in mUnsaved until ConfirmSaved finds its save on disk; OnUpdate repeats that
 * check and drains deliveries that came before a callback was set. The controller, the extensions
 * and the last delivery are static, so they are shared across instances and OnDestroy has to clear
 * them.
 */
#include "online/purchase/iap_manager.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/scene_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/records/records.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

// The services OnCreate picks up; a null member stands for the desktop one.
struct InstalledServices {
    std::shared_ptr<AppServices> appServices;
    std::shared_ptr<PurchasingService> purchasing;
};

// A function-local static is built on first use, so installing services does not depend on the
// order in which globals are initialised.
InstalledServices& Installed() {
    static InstalledServices services;
    return services;
}

void Log(std::string_view line) {
    engine::LogInfo(std::string("IAP> ").append(line));
}

}  // namespace

// The name ends up in the failure text handed to the purchase callback. With no default label a
// compiler can warn about an enumerator that was added but not named here; Unknown and values
// outside the enum share the final return.
std::string_view PurchaseFailureReasonName(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid:
            return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined:
            return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction:
            return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "Unknown";
}

std::string_view InitializationFailureReasonName(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable:
            return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown:
            return "AppNotKnown";
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return "Unknown";
}

// Takes the service's answers over to the main thread and hands them to the manager, if it
// still lives then.
class IAPManager::Listener final : public StoreListener {
  public:
    // Holds a handle, not ownership: the service keeps the listener and may outlive the manager.
    explicit Listener(engine::Handle<IAPManager> manager) : mManager(manager) {}

    void OnInitialized(std::shared_ptr<StoreController> controller,
                       std::shared_ptr<StoreExtensions> extensions) override {
        // Arguments are captured by value here and in the methods below, because the work runs
        // after the service's call has returned and its references may be gone.
        Post([controller, extensions](IAPManager& m) { m.OnInitialized(controller, extensions); });
    }
    void OnInitializeFailed(InitializationFailureReason reason,
                            const std::string& message) override {
        Post([reason, message](IAPManager& m) { m.OnInitializeFailed(reason, message); });
    }
    void OnPurchaseDelivered(const StoreProduct& product) override {
        Post([product](IAPManager& m) { m.ProcessPurchase(product); });
    }
    void OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) override {
        Post([product, reason](IAPManager& m) { m.OnPurchaseFailed(product, reason); });
    }

  private:
    // The handle is resolved when the work runs on the main thread, not when it is posted, so an
    // answer that arrives after the manager is gone is dropped.
    void Post(std::function<void(IAPManager&)> work) {
        engine::PostToMainThread([manager = mManager, work = std::move(work)] {
            if (IAPManager* m = manager.Get())
                work(*m);
        });
    }
    engine::Handle<IAPManager> mManager;
};

void IAPManager::InstallServices(std::shared_ptr<AppServices> appServices,
                                 std::shared_ptr<PurchasingService> purchasing) {
    // Affects only managers created later: OnCreate copies the pointers, so a living instance
    // keeps the services it started with.
    Installed() = {std::move(appServices), std::move(purchasing)};
}

bool IAPManager::IsDeliverable(const MsgShopItem& item) {
    // An item without a price counts as a non-cash item and passes.
    if (!item.price || item.price->type != PriceType::P_Cash)
        return true;
    return item.type == MsgShopItem::ShopItemType::BuyGem &&
           !item.product_id_playstore.IsNullOrEmpty();
}

// Non-cash items are skipped first because IsDeliverable is true for them as well; without that
// test they would be registered with the store.
std::vector<ProductDefinition> IAPManager::BuildCatalogue(const std::vector<MsgShopItem>& items) {
    std::vector<ProductDefinition> products;
    for (const MsgShopItem& item : items) {
        if (!item.price || item.price->type != PriceType::P_Cash)
            continue;
        if (!IsDeliverable(item)) {
            // Nothing would grant what the player paid for.
            Log("cash item " + std::to_string(item.uid) + " is not a gem pack: not sold");
            continue;
        }
        const std::string id = item.product_id_playstore.Str();
        bool known = false;
        // Two gem packs that share one product id yield a single entry, placed where the first of
        // them stood.
        for (const ProductDefinition& product : products)
            known = known || product.id == id;
        if (!known)  // one product per id, however many items name it
            products.push_back({id, ProductType::Consumable});
    }
    return products;
}

// For product gems_100 and UserCancelled this gives: OnPurchaseFailed: FAIL. Product: 'gems_100',
// PurchaseFailureReason: UserCancelled.
std::string IAPManager::FailureText(const std::string& storeSpecificId,
                                    PurchaseFailureReason reason) {
    return Utils::FormatText("OnPurchaseFailed: FAIL. Product: '{0}', PurchaseFailureReason: {1}",
                             {storeSpecificId, std::string(PurchaseFailureReasonName(reason))});
}

void IAPManager::OnCreate() {
    ComponentSingleton<IAPManager>::OnCreate();
    mAppServices = Installed().appServices ? Installed().appServices : MakeDesktopAppServices();
    mPurchasing = Installed().purchasing ? Installed().purchasing : MakeDesktopPurchasing();
    // Services that are already starting or started are left alone, so a second manager in the
    // same run does not start them again.
    if (mAppServices->GetState() == AppServices::State::Uninitialized) {
        Initialize([] { Log("app services started"); },
                   [](const std::string& error) { Log("app services failed: " + error); });
    }
}

// The two callbacks differ in timing: onSuccess is posted to the main thread and dropped if the
// manager is gone, while onError runs inside this call, and only for an exception thrown at once.
void IAPManager::Initialize(std::function<void()> onSuccess,
                            std::function<void(const std::string&)> onError) {
    try {
        engine::Handle<IAPManager> self = SelfHandle();
        mAppServices->Initialize(k_Environment, [self, onSuccess = std::move(onSuccess)] {
            engine::PostToMainThread([self, onSuccess] {
                if (self.Get() != nullptr && onSuccess)
                    onSuccess();
            });
        });
    } catch (const std::exception& e) {
        if (onError)
            onError(e.what());
    }
}

void IAPManager::InitializePurchasing() {
    if (IsInitialized()) {
        Log("Already Init");
        return;
    }
    if (mSetUpRunning) {
        Log("set-up already running");
        return;
    }
    StartTask(InitializePurchasingTask());
}

engine::Task IAPManager::InitializePurchasingTask() {
    const AppServices::State start = mAppServices->GetState();
    // OnCreate has already asked for the start, so any other state here means there is nothing to
    // wait for.
    if (start != AppServices::State::Initializing && start != AppServices::State::Initialized) {
        engine::LogError("IAP> app services not started: purchases are not available in this run");
        mUnavailable = true;
        co_return;
    }
    // Set before the first suspension, so that InitializePurchasing calls made during the wait
    // turn back.
    mSetUpRunning = true;
    const double waitEnd = engine::Time::GameTimeSeconds() + kAppServicesWaitSeconds;
    // Polls once a frame. A wait begun at game time 42 ends at 52 at the latest, and set-up goes
    // on whichever condition ended it.
    while (mAppServices->GetState() != AppServices::State::Initialized &&
           engine::Time::GameTimeSeconds() < waitEnd) {
        co_await engine::NextFrame{};
    }
    std::vector<ProductDefinition> products;
    // With game data not loaded the list stays empty, and the service is still started so that it
    // gives an answer.
    if (GameDataManager::instance().IsLoaded())
        products = BuildCatalogue(GameDataManager::instance().shopItems());
    Log("starting the purchase service with " + std::to_string(products.size()) + " products");
    // Kept as a member too: OnDestroy takes a set listener as the sign that this instance started
    // the service.
    mListener = std::make_shared<Listener>(SelfHandle());
    mPurchasing->Initialize(std::move(products), mListener);
    mSetUpRunning = false;
}

bool IAPManager::IsInitialized() const {
    return m_StoreController != nullptr && m_StoreExtensionProvider != nullptr;
}

void IAPManager::OnInitialized(std::shared_ptr<StoreController> controller,
                               std::shared_ptr<StoreExtensions> extensions) {
    Log("OnInitialized: PASS");
    // A success that follows a failed start makes purchases available again.
    mUnavailable = false;
    m_StoreController = std::move(controller);
    m_StoreExtensionProvider = std::move(extensions);
}

void IAPManager::OnInitializeFailed(InitializationFailureReason reason,
                                    const std::string& message) {
    Log(std::string("OnInitializeFailed InitializationFailureReason:")
            .append(InitializationFailureReasonName(reason))
            .append(" ")
            .append(message));
    // A failure reported while a controller is already held does not mark purchases as
    // unavailable.
    mUnavailable = !IsInitialized();
}

// An empty text covers both a service that is not started and an id the store does not know.
std::string IAPManager::GetPriceText(const std::string& productId) const {
    if (!IsInitialized())
        return "";
    const StoreProduct* product = m_StoreController->WithId(productId);
    return product != nullptr ? product->localizedPriceString : "";
}

bool IAPManager::CanPurchase(const std::string& productId) const {
    if (!IsInitialized())
        return false;
    const StoreProduct* product = m_StoreController->WithId(productId);
    return product != nullptr && product->availableToPurchase;
}

void IAPManager::PurchaseItem(const std::string& productId) {
    // Checked here again although the purchase port asks CanPurchase first, since other callers
    // can reach this method directly.
    if (!IsInitialized()) {
        Log("BuyProductID FAIL. Not initialized.");
        ReportNotStarted(productId, PurchaseFailureReason::PurchasingUnavailable);
        return;
    }
    const StoreProduct* product = m_StoreController->WithId(productId);
    if (product == nullptr || !product->availableToPurchase) {
        Log("BuyProductID: FAIL. Not purchasing product, either is not found or is not available "
            "for purchase");
        ReportNotStarted(productId, PurchaseFailureReason::ProductUnavailable);
        return;
    }
    Log("Purchasing product asynchronously: '" + product->definitionId + "'");
    // Set before the purchase starts so that ProcessPurchase can tell its delivery from one left
    // over from an earlier run. The comparison only affects the log; both are granted.
    proc_id = product->definitionId;
    m_StoreController->InitiatePurchase(product->definitionId);
}

void IAPManager::ReportNotStarted(const std::string& productId, PurchaseFailureReason reason) {
    // The shop covers the screen while it waits for an answer: it gets one, a frame later.
    engine::Handle<IAPManager> self = SelfHandle();
    // The requested id stands in the text because there may be no store product to take a
    // store-specific id from.
    const std::string text = FailureText(productId, reason);
    engine::PostToMainThread([self, productId, text] {
        IAPManager* manager = self.Get();
        if (manager == nullptr)
            return;
        // The callback is read when the work runs, so one set since the request gets the answer
        // and a cleared one gets none. It is copied so that replacing the member during the call
        // does not destroy the running function.
        if (PurchaseComplete callback = manager->onPurchaseComplete)
            callback(productId, text);
    });
}

UserDataManager& IAPManager::Users() const {
    return RulesPlayer(mUsers);
}

// Callers ask only about transactions already granted; false then means that no save is
// outstanding and the store may be told.
bool IAPManager::AwaitsSave(const std::string& transactionId) const {
    return std::any_of(mUnsaved.begin(), mUnsaved.end(), [&](const Unsaved& unsaved) {
        return unsaved.product.transactionId == transactionId;
    });
}

void IAPManager::ProcessPurchase(const StoreProduct& product) {
    // Remembered for CompletePurchase. Only the latest delivery is held, so the next one
    // overwrites it.
    proc_product = product;
    // Tested before readyIAP, so a repeat is settled even while deliveries are held back. A
    // delivery without a transaction id cannot be recognised as a repeat and passes on as new.
    if (!product.transactionId.empty() && mGrantedTransactions.count(product.transactionId) > 0) {
        // Granted already in this run: the store only hears the confirmation again, once the
        // grant is saved.
        if (!AwaitsSave(product.transactionId)) {
            Log("ProcessPurchase: repeated delivery of '" + product.definitionId + "' confirmed");
            if (m_StoreController)
                m_StoreController->ConfirmPendingPurchase(product);
        }
        return;
    }
    // Nothing is queued here; CompletePurchase can still grant the delivery from proc_product.
    if (!readyIAP) {
        Log("ProcessPurchase: '" + product.definitionId + "' left pending");
        return;
    }
    if (product.definitionId != proc_id)
        Log("ProcessPurchase: delivery of '" + product.definitionId +
            "' that was not started in this run");
    if (!onPurchaseComplete) {
        // Nobody could grant it yet: it stays open with the store until a callback is set.
        Log("ProcessPurchase: '" + product.definitionId + "' waits for the purchase handler");
        mWaiting.push_back(product);
        return;
    }
    Deliver(product);
}

void IAPManager::Deliver(const StoreProduct& product) {
    Log("ProcessPurchase: PASS. Product: '" + product.definitionId + "'");
    // Recorded before the callback runs, so a further delivery of the transaction is treated as a
    // repeat.
    if (!product.transactionId.empty())
        mGrantedTransactions.insert(product.transactionId);
    UserDataManager& users = Users();
    // Comparing this number before and after the callback shows whether the callback itself took a
    // save.
    const std::uint64_t before = users.LastSnapshot();
    if (PurchaseComplete callback = onPurchaseComplete)
        callback(product.definitionId, "");
    if (users.LastSnapshot() == before)
        users.SaveUser();  // the callback did not save what it granted
    // A save taken from now on holds the grant; with none taken yet, the next one will.
    const std::uint64_t taken = users.LastSnapshot();
    // With before at 7, a save taken by the callback or by SaveUser makes taken 8, and 8 must
    // reach the disk. If none was taken, taken is still 7, a save that may lack the grant, so 7 +
    // 1 = 8 is awaited instead.
    mUnsaved.push_back({product, taken == before ? before + 1 : taken});
    // Confirms at once if the save is already on disk; otherwise OnUpdate tries again each frame.
    ConfirmSaved();
}

void IAPManager::ConfirmSaved() {
    const std::uint64_t saved = Users().SavedSnapshot();
    std::vector<Unsaved> waiting;
    for (Unsaved& unsaved : mUnsaved) {
        // With snapshot 8 on disk, entries that need 8 or less are confirmed and one that needs 9
        // is kept for a later call.
        if (unsaved.snapshot > saved) {
            waiting.push_back(std::move(unsaved));
            continue;
        }
        if (m_StoreController)
            m_StoreController->ConfirmPendingPurchase(unsaved.product);
    }
    mUnsaved = std::move(waiting);
}

void IAPManager::OnPurchaseFailed(const StoreProduct& product, PurchaseFailureReason reason) {
    const std::string text = FailureText(product.storeSpecificId, reason);
    Log(text);
    // The callback gets the definition id, by which the purchase was started, while the text names
    // the store-specific id.
    if (PurchaseComplete callback = onPurchaseComplete)
        callback(product.definitionId, text);
}

void IAPManager::CompletePurchase() {
    if (!proc_product)
        return;
    // Copied and cleared first, so a second call finds nothing and a new delivery can be stored
    // while this one is handled.
    const StoreProduct product = *proc_product;
    proc_product.reset();
    // The usual case, as ProcessPurchase grants at once when it can; granting here again would pay
    // out twice.
    if (!product.transactionId.empty() && mGrantedTransactions.count(product.transactionId) > 0) {
        if (m_StoreController && !AwaitsSave(product.transactionId))
            m_StoreController->ConfirmPendingPurchase(product);
        return;
    }
    if (!onPurchaseComplete) {
        mWaiting.push_back(product);
        return;
    }
    Deliver(product);
}

void IAPManager::OnUpdate() {
    if (!mUnsaved.empty())
        ConfirmSaved();
    if (mWaiting.empty() || !onPurchaseComplete)
        return;
    // Taken out before the loop, so deliveries queued while the callback runs land in the emptied
    // member and do not disturb the iteration.
    std::vector<StoreProduct> waiting = std::move(mWaiting);
    mWaiting.clear();
    for (const StoreProduct& product : waiting) {
        // The same transaction may have queued twice while no callback was set: the first copy is
        // granted, and the second finds its id here and is not granted again.
        if (!product.transactionId.empty() &&
            mGrantedTransactions.count(product.transactionId) > 0) {
            if (m_StoreController && !AwaitsSave(product.transactionId))
                m_StoreController->ConfirmPendingPurchase(product);
            continue;
        }
        Deliver(product);
    }
}

void IAPManager::OnDestroy() {
    // The service reported to this manager; a later one starts it again.
    if (mListener) {
        // Static members outlive the instance, and a controller left behind would make the next
        // manager's IsInitialized true before it had started anything.
        m_StoreController.reset();
        m_StoreExtensionProvider.reset();
        proc_product.reset();
    }
}

}  // namespace pallamore
