// The purchase manager through the app-store doubles: set-up, prices, deliveries (new, repeated,
// left over from an earlier run, pending), failures, answers from the store's own thread, and the
// desktop's unavailable answers.
#include "online/purchase/iap_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/save_file.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "online/purchase/purchase_port.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/core/player/test_world.hpp"
#include "tests/online/purchase/fake_app_store.hpp"

namespace pallamore {
namespace {

using testing::FakeAppServices;
using testing::FakePurchasing;
using testing::FakeStoreController;
using ItemType = MsgShopItem::ShopItemType;

// An empty pid leaves product_id_playstore untouched instead of assigning an empty string to it.
MsgShopItem Item(std::uint32_t uid, ItemType type, PriceType priceType, std::string pid) {
    MsgShopItem item;
    item.uid = uid;
    item.type = type;
    MsgPrice price;
    price.type = priceType;
    price.price = 1;
    item.price = price;
    item.amount = 100;
    if (!pid.empty())
        item.product_id_playstore = NullableString(pid);
    return item;
}

// One call of onPurchaseComplete. An empty error means the product was delivered; the defaulted
// comparison lets whole vectors be checked at once, order included.
struct Outcome {
    std::string pid;
    std::string error;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

class IAPManagerTest : public testing::PlayerTest {
  protected:
    void SetUp() override {
        MsgGameData doc = testing::MakeGameData();
        // Each entry tests one side of the catalogue choice: items 1 and 3 are cash gem packs with
        // an id, item 2 is paid in gems, item 4 is not a currency pack, and item 5 is a cash gem
        // pack without an id.
        doc.shopItems = {
            Item(1, ItemType::BuyGem, PriceType::P_Cash, "gem.small"),
            Item(2, ItemType::BuyGold, PriceType::P_Gem, ""),
            Item(3, ItemType::BuyGem, PriceType::P_Cash, "gem.big"),
            Item(4, ItemType::AutoFire, PriceType::P_Cash, "auto.fire"),
            Item(5, ItemType::BuyGem, PriceType::P_Cash, ""),
        };
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(std::move(doc)));
        NewPlayer();
        // The doubles go in before Instance() is called, because the manager starts the app
        // services when it is created and would otherwise not reach mApp.
        IAPManager::InstallServices(mApp, mStore);
        mIap = &IAPManager::Instance();
        mIap->SetUserDataManager(mManager.get());
        mIap->onPurchaseComplete = [this](const std::string& pid, const std::string& error) {
            outcomes.push_back({pid, error});
            // Kept beside the outcome so that a test can check on which thread the callback ran.
            threads.push_back(std::this_thread::get_id());
        };
        mController->Add("gem.small", "$0.99");
        mController->Add("gem.big", "$4.99");
        // Known to the controller but not for sale, unlike "gem.none", which is never added and so
        // is not found at all.
        mController->Add("gem.gone", "$9.99", false);
    }
    void TearDown() override { IAPManager::InstallServices(nullptr, nullptr); }

    void Frame() { mScene.Step(1.0 / 30); }
    // The saves under way end, and the frame after them.
    void Saved() {
        // The wait comes first: a confirmation goes out in a frame that runs after the save has
        // ended, so stepping before the wait could miss it.
        mManager->WaitForPendingSaves();
        Frame();
    }
    // App services up, set-up run, the store started.
    void Started() {
        // The order matters. The manager holds back the store until the app services are up, and
        // mStore->listener is null until the store's Initialize has run in the frame. A failed
        // ASSERT here leaves only this helper, not the calling test.
        mApp->Finish();
        mIap->InitializePurchasing();
        Frame();
        ASSERT_EQ(mStore->initializeCount, 1);
        mStore->listener->OnInitialized(mController, std::make_shared<StoreExtensions>());
        Frame();
        ASSERT_TRUE(mIap->IsInitialized());
    }
    void Deliver(const std::string& pid, const std::string& transaction) {
        // The listener call only hands the delivery over; the frame after it lets the manager
        // process it.
        mStore->listener->OnPurchaseDelivered(mController->Delivery(pid, transaction));
        Frame();
    }

    engine::World mScene;
    std::shared_ptr<FakeAppServices> mApp = std::make_shared<FakeAppServices>();
    std::shared_ptr<FakePurchasing> mStore = std::make_shared<FakePurchasing>();
    std::shared_ptr<FakeStoreController> mController = std::make_shared<FakeStoreController>();
    IAPManager* mIap = nullptr;
    std::vector<Outcome> outcomes;
    std::vector<std::thread::id> threads;
};

TEST_F(IAPManagerTest, CatalogueHoldsOnlyTheGemPacksThatCanBeDelivered) {
    const auto& items = GameDataManager::instance().shopItems();
    std::vector<bool> deliverable;
    for (const MsgShopItem& item : items)
        deliverable.push_back(IAPManager::IsDeliverable(item));
    // Item 2 counts as deliverable although it is bought with gems, so this check alone does not
    // decide what the store is told about; the list below holds only items 1 and 3.
    EXPECT_EQ(deliverable, (std::vector<bool>{true, true, true, false, false}));

    Started();
    ASSERT_EQ(mStore->products.size(), 2u);
    EXPECT_EQ(mStore->products[0].id, "gem.small");
    EXPECT_EQ(mStore->products[1].id, "gem.big");
    EXPECT_EQ(mStore->products[0].type, ProductType::Consumable);
}

TEST_F(IAPManagerTest, StartsTheAppServicesAtCreationAndWaitsForThem) {
    EXPECT_EQ(mApp->environments, (std::vector<std::string>{"production"}));
    mIap->InitializePurchasing();
    Frame();
    EXPECT_EQ(mStore->initializeCount, 0);  // still starting
    // Two requests before the services are up must still lead to a single store start, hence the
    // count of 1 after two further frames.
    mIap->InitializePurchasing();           // a second call while the set-up waits
    mApp->Finish();
    Frame();
    Frame();
    EXPECT_EQ(mStore->initializeCount, 1);

    mStore->listener->OnInitialized(mController, std::make_shared<StoreExtensions>());
    Frame();
    // Capturing starts after the store is up, so the last record comes from the repeated call
    // below.
    engine::ScopedLogCapture log;
    mIap->InitializePurchasing();
    ASSERT_FALSE(log.Records().empty());
    EXPECT_EQ(log.Records().back().line, "IAP> Already Init");
    EXPECT_EQ(mStore->initializeCount, 1);
}

TEST_F(IAPManagerTest, GoesOnWithoutTheAppServicesAfterTenSecondsOfGameTime) {
    mIap->InitializePurchasing();
    // mApp never finishes here. 270 frames of 1/30 s make 9 s and the next 60 make 11 s, which
    // leaves a second on either side of the limit, so rounding in the summed steps cannot change
    // the result.
    for (int i = 0; i < 9 * 30; ++i)
        Frame();
    EXPECT_EQ(mStore->initializeCount, 0);
    for (int i = 0; i < 2 * 30; ++i)
        Frame();
    EXPECT_EQ(mStore->initializeCount, 1);
}

TEST(IAPManagerSetUp, AppServicesThatFailAtOnceLeavePurchasesOff) {
    engine::World world;
    auto app = std::make_shared<FakeAppServices>();
    // Set before the manager exists, since it starts the services at creation. The fixture is not
    // used because its SetUp would already have created a manager with working services.
    app->throwOnInitialize = true;
    auto store = std::make_shared<FakePurchasing>();
    IAPManager::InstallServices(app, store);
    IAPManager& iap = IAPManager::Instance();
    iap.InitializePurchasing();
    world.Step(1.0 / 30);
    EXPECT_EQ(store->initializeCount, 0);
    EXPECT_FALSE(iap.IsInitialized());
    EXPECT_TRUE(iap.IsUnavailable()) << "the shop shows its packs unavailable";
    IAPManager::InstallServices(nullptr, nullptr);
}

TEST_F(IAPManagerTest, PricesAndPurchasesBeforeTheStoreStartedAnswerAsUnavailable) {
    EXPECT_EQ(mIap->GetPriceText("gem.small"), "");
    mIap->PurchaseItem("gem.small");
    EXPECT_TRUE(outcomes.empty());  // the answer comes in a later frame
    Frame();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.small",
                                               "OnPurchaseFailed: FAIL. Product: 'gem.small', "
                                               "PurchaseFailureReason: PurchasingUnavailable"}}));
    EXPECT_TRUE(mController->started.empty());
}

TEST_F(IAPManagerTest, PricesAndRefusedPurchasesOfAStartedStore) {
    Started();
    EXPECT_EQ(mIap->GetPriceText("gem.small"), "$0.99");
    EXPECT_EQ(mIap->GetPriceText("gem.none"), "");
    EXPECT_TRUE(mIap->CanPurchase("gem.big"));
    EXPECT_FALSE(mIap->CanPurchase("gem.gone"));

    mIap->PurchaseItem("gem.none");
    mIap->PurchaseItem("gem.gone");
    Frame();
    ASSERT_EQ(outcomes.size(), 2u);
    // The unknown id and the unavailable one are both answered through the callback, in the order
    // asked, without reaching the controller or becoming the purchase in progress.
    EXPECT_NE(outcomes[0].error.find("ProductUnavailable"), std::string::npos);
    EXPECT_EQ(outcomes[1].pid, "gem.gone");
    EXPECT_TRUE(mController->started.empty());
    EXPECT_EQ(mIap->ProcId(), "");
}

TEST_F(IAPManagerTest, DeliveryFromTheStoreThreadIsReportedOnTheMainThreadAndConfirmed) {
    Started();
    mIap->PurchaseItem("gem.small");
    EXPECT_EQ(mController->started, (std::vector<std::string>{"gem.small"}));
    EXPECT_EQ(mIap->ProcId(), "gem.small");

    std::thread storeThread([this] {
        mStore->listener->OnPurchaseDelivered(mController->Delivery("gem.small", "t1"));
    });
    // Joining first means the delivery is already handed over and outcomes can be read without a
    // race. It is still empty, because the callback waits for the main thread's frame.
    storeThread.join();
    EXPECT_TRUE(outcomes.empty());
    Frame();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.small", ""}}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
    Saved();
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1"}));
}

TEST_F(IAPManagerTest, FailedPurchaseReportsTheStoreIdAndReason) {
    Started();
    mIap->PurchaseItem("gem.big");
    // The empty transaction stands for a purchase that never went through. The outcome carries the
    // definition id "gem.big", while the message names the store's own id.
    mStore->listener->OnPurchaseFailed(mController->Delivery("gem.big", ""),
                                       PurchaseFailureReason::UserCancelled);
    Frame();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.big",
                                               "OnPurchaseFailed: FAIL. Product: 'store.gem.big', "
                                               "PurchaseFailureReason: UserCancelled"}}));
    EXPECT_TRUE(mController->confirmed.empty());
}

TEST_F(IAPManagerTest, RedeliveriesAndOtherProductsAreGrantedOncePerTransaction) {
    Started();
    // Left open by an earlier run: delivered before any purchase of this run.
    Deliver("gem.big", "old");
    Saved();
    // The one in progress, then the store repeats it, then the same pack bought again.
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "t1");
    Saved();
    // t1 is already granted and confirmed, so this repeat adds no outcome but is confirmed to the
    // store again.
    Deliver("gem.small", "t1");
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "t2");
    Saved();
    // Four deliveries give three outcomes: "old" and the first t1 count, the repeated t1 does not,
    // and t2 does, because grants are told apart by transaction and not by product.
    EXPECT_EQ(outcomes,
              (std::vector<Outcome>{{"gem.big", ""}, {"gem.small", ""}, {"gem.small", ""}}));
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"old", "t1", "t1", "t2"}));
}

TEST_F(IAPManagerTest, PendingDeliveriesWaitForCompletePurchase) {
    Started();
    mIap->ToggleComplete();
    EXPECT_FALSE(mIap->ReadyIAP());
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "t1");
    Deliver("gem.big", "t2");
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(mController->confirmed.empty());
    mIap->CompletePurchase();  // the last delivered product only
    // No frame runs between the call and this check, so the callback is run inside
    // CompletePurchase itself. The earlier t1 is neither reported nor confirmed.
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.big", ""}}));
    Saved();
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t2"}));
    mIap->CompletePurchase();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(IAPManagerTest, DeliveryWithoutACallbackWaitsForOne) {
    Started();
    mIap->onPurchaseComplete = nullptr;
    Deliver("gem.small", "t1");
    mStore->listener->OnPurchaseFailed(mController->Delivery("gem.small", ""),
                                       PurchaseFailureReason::Unknown);
    Frame();
    // Only the delivery is kept. The failure is dropped when nobody listens, which is why the
    // callback set below receives one outcome and not two.
    EXPECT_EQ(mIap->WaitingDeliveries(), 1u);
    EXPECT_TRUE(mController->confirmed.empty());

    mIap->onPurchaseComplete = [this](const std::string& pid, const std::string& error) {
        outcomes.push_back({pid, error});
    };
    // Setting the callback does nothing by itself; the waiting delivery is handed to it in the
    // next frame.
    Frame();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.small", ""}}));
    Saved();
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(mIap->WaitingDeliveries(), 0u);
}

TEST_F(IAPManagerTest, AGrantIsConfirmedToTheStoreOnlyOnceASaveHoldingItIsOnDisk) {
    Started();
    // The owner grants and saves, as the world's handler does: that save is the one awaited.
    mIap->onPurchaseComplete = [this](const std::string&, const std::string&) {
        mManager->userEnc()->Gem += 100;
        mManager->SaveUser();
    };
    // The snapshot number rises by one with each save, so comparing it before and after shows how
    // many saves a delivery caused.
    const std::uint64_t before = mManager->LastSnapshot();
    const std::uint64_t gems = mManager->userEnc()->Gem;
    mManager->Settings().saveRetryPauses.clear();
    mManager->Settings().replaceHook = [](SaveReplaceStage) { return false; };  // every save fails
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "t1");
    EXPECT_EQ(mManager->LastSnapshot(), before + 1);  // no save of its own beside the owner's
    Saved();
    Frame();
    EXPECT_TRUE(mController->confirmed.empty());
    EXPECT_EQ(mIap->UnconfirmedDeliveries(), 1u);
    // The store repeats the delivery meanwhile: neither granted again nor confirmed.
    Deliver("gem.small", "t1");
    Saved();
    EXPECT_TRUE(mController->confirmed.empty());
    // The gems stay granted in memory although no save has succeeded; only the confirmation is
    // held back.
    EXPECT_EQ(mManager->userEnc()->Gem, gems + 100u);

    // The next save that reaches the disk holds the grant too.
    mManager->Settings().replaceHook = {};
    mManager->SaveUser();
    Saved();
    // t1 appears once although it was delivered twice: a repeat that arrives while the first is
    // still unconfirmed does not add a second confirmation.
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(mIap->UnconfirmedDeliveries(), 0u);
}

TEST_F(IAPManagerTest, AGrantWhoseOwnerDoesNotSaveIsSavedForIt) {
    Started();
    const std::uint64_t before = mManager->LastSnapshot();
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "t1");
    // The fixture's callback only records the outcome, so this one save is the manager's own. With
    // an owner that saves, the count is the same.
    EXPECT_EQ(mManager->LastSnapshot(), before + 1);
    Saved();
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1"}));
}

TEST_F(IAPManagerTest, NoReceiptOrTransactionReachesTheLog) {
    // Opened before Started so that the messages of the start are searched too.
    engine::ScopedLogCapture log;
    Started();
    mIap->PurchaseItem("gem.small");
    Deliver("gem.small", "txn-42");
    Deliver("gem.small", "txn-42");
    mStore->listener->OnPurchaseFailed(mController->Delivery("gem.big", "txn-43"),
                                       PurchaseFailureReason::PaymentDeclined);
    Frame();
    // Without any records the loop below would pass without checking anything.
    ASSERT_FALSE(log.Records().empty());
    for (const auto& record : log.Records()) {
        EXPECT_EQ(record.line.find("receipt-secret"), std::string::npos) << record.line;
        // The shared prefix covers both txn-42 and txn-43, and thus the delivery, its repeat and
        // the failure.
        EXPECT_EQ(record.line.find("txn-4"), std::string::npos) << record.line;
    }
}

TEST(IAPManagerDesktop, NoPriceAndEveryPurchaseFailsWithoutCharging) {
    testing::ScopedTestWorld data;
    engine::World world;
    IAPManager::InstallServices(nullptr, nullptr);
    IAPManager& iap = IAPManager::Instance();
    std::vector<std::string> errors;
    iap.onPurchaseComplete = [&](const std::string&, const std::string& e) { errors.push_back(e); };
    EXPECT_FALSE(iap.IsUnavailable()) << "not before the store had its chance to start";
    iap.InitializePurchasing();
    // A few frames give the start time to be tried and refused; IsUnavailable turns true only
    // after that.
    for (int i = 0; i < 3; ++i)
        world.Step(1.0 / 30);
    EXPECT_FALSE(iap.IsInitialized());
    EXPECT_TRUE(iap.IsUnavailable()) << "the desktop's store refuses to start";
    EXPECT_EQ(iap.GetPriceText("gem.small"), "");
    iap.PurchaseItem("gem.small");
    world.Step(1.0 / 30);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PurchasingUnavailable"), std::string::npos);
}

}  // namespace
}  // namespace pallamore

namespace pallamore {
namespace {

// The port answers a refusal through its return value alone, whereas the manager's own
// PurchaseItem reports it to the callback a frame later. A caller that gets false must not wait
// for a result.
TEST_F(IAPManagerTest, InterfacePortRefusesWhatCannotStartAndReportsDeliveries) {
    std::shared_ptr<PurchasePort> port = MakeIapPurchasePort();
    EXPECT_FALSE(port->PurchaseItem("gem.small"));  // not started: refused, no result follows
    Frame();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(port->IsUnavailable()) << "still starting";

    Started();
    EXPECT_FALSE(port->IsUnavailable());
    EXPECT_EQ(port->GetPriceText("gem.big"), "$4.99");
    EXPECT_FALSE(port->PurchaseItem("gem.gone"));
    EXPECT_TRUE(port->PurchaseItem("gem.big"));
    Deliver("gem.big", "t9");
    // The refused "gem.gone" left no outcome, so the delivered pack is the only entry.
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{"gem.big", ""}}));
}

}  // namespace
}  // namespace pallamore
