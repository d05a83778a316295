// The purchase service in the game scene: the world starts it through its online port and its
// handler grants the gems; a store that delivers a transaction twice grants it once, a
// delivery left over from an earlier run is granted, a failure shows the failure notice, and the
// loading overlay goes away after each answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player/save_file.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/service_slots.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/components/online_world_services.hpp"
#include "online/purchase/iap_manager.hpp"
#include "tests/core/world/scene_test_support.hpp"
#include "tests/online/purchase/fake_app_store.hpp"

namespace pallamore {
namespace {

class WorldPurchaseTest : public testing::SceneTest {
  protected:
    void SetUp() override {
        IAPManager::InstallServices(mApp, mStore);
        WorldPorts().showDialog = [this](WorldDialogRequest request) -> engine::GameObject* {
            titles.push_back(request.title);
            return nullptr;
        };
        InstallOnlineServices();
        Open([](MsgGameData& doc) {
            for (MsgShopItem& item : doc.shopItems) {
                MsgPrice cash;
                cash.type = PriceType::P_Cash;
                item.price = cash;
            }
        });
        mApp->Finish();
        StepFor(0.2);
        ASSERT_EQ(mStore->initializeCount, 1);
        ASSERT_EQ(mStore->products.size(), 1u);  // "gems.small" once; the item without an id not
        mController->Add("gems.small", "$1.99");
        mStore->listener->OnInitialized(mController, std::make_shared<StoreExtensions>());
        Step();
        mDark = Path("UI Root/DarkPanel");
        ASSERT_NE(mDark, nullptr);
    }
    void TearDown() override {
        IAPManager::InstallServices(nullptr, nullptr);
        OnlinePorts::ResetToDefaults();
    }
    void Deliver(const std::string& transaction) {
        mStore->listener->OnPurchaseDelivered(mController->Delivery("gems.small", transaction));
        Step();
    }
    // The saves under way end, and the frame after them.
    void Saved() {
        UserDataManager::instance().WaitForPendingSaves();
        Step();
    }
    std::uint64_t Gems() { return UserDataManager::instance().userEnc()->Gem; }

    std::shared_ptr<testing::FakeAppServices> mApp = std::make_shared<testing::FakeAppServices>();
    std::shared_ptr<testing::FakePurchasing> mStore = std::make_shared<testing::FakePurchasing>();
    std::shared_ptr<testing::FakeStoreController> mController =
        std::make_shared<testing::FakeStoreController>();
    engine::GameObject* mDark = nullptr;
    std::vector<std::string> titles;
};

TEST_F(WorldPurchaseTest, DeliveredTwiceIsGrantedOnce) {
    const std::uint64_t before = Gems();
    mDark->SetActive(true);
    ASSERT_TRUE(OnlinePorts::Purchases().PurchaseItem("gems.small"));
    Deliver("t1");
    EXPECT_EQ(Gems() - before, 100u);
    EXPECT_FALSE(mDark->ActiveSelf());
    Saved();
    Deliver("t1");
    EXPECT_EQ(Gems() - before, 100u);
    EXPECT_EQ(titles, (std::vector<std::string>{StringTable::Get("str.title.buy.gem.succ")}));
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1", "t1"}));
}

TEST_F(WorldPurchaseTest, LeftOverDeliveryIsGrantedAndFailureIsShown) {
    const std::uint64_t before = Gems();
    Deliver("from-an-earlier-run");
    EXPECT_EQ(Gems() - before, 100u);

    mDark->SetActive(true);
    ASSERT_TRUE(OnlinePorts::Purchases().PurchaseItem("gems.small"));
    mStore->listener->OnPurchaseFailed(mController->Delivery("gems.small", ""),
                                       PurchaseFailureReason::PaymentDeclined);
    Step();
    EXPECT_EQ(Gems() - before, 100u);
    EXPECT_FALSE(mDark->ActiveSelf());
    EXPECT_EQ(titles, (std::vector<std::string>{StringTable::Get("str.title.buy.gem.succ"),
                                                StringTable::Get("str.title.buy.gem.fail")}));
}

TEST_F(WorldPurchaseTest, TheStoreHearsOfAPurchaseOnlyOnceTheGrantedGemsAreSaved) {
    const std::uint64_t before = Gems();
    PlayerSettings& settings = UserDataManager::instance().Settings();
    settings.saveRetryPauses.clear();
    settings.replaceHook = [](SaveReplaceStage) { return false; };  // the disk takes nothing
    ASSERT_TRUE(OnlinePorts::Purchases().PurchaseItem("gems.small"));
    Deliver("t1");
    EXPECT_EQ(Gems() - before, 100u);
    Saved();
    Step();
    // A crash now would leave the transaction open with the store, which delivers it again.
    EXPECT_TRUE(mController->confirmed.empty());

    settings.replaceHook = {};
    UserDataManager::instance().SaveUser();  // the next save, the periodic one for example
    Saved();
    EXPECT_EQ(mController->confirmed, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(Gems() - before, 100u);
}

TEST_F(WorldPurchaseTest, ClearingTheHandlerNeverCreatesTheManager) {
    mWorld.reset();
    EXPECT_EQ(IAPManager::RegisteredInstance(), nullptr);
    engine::Services().Get<WorldOnlinePort>().SetPurchaseCompletion({});  // no world: no manager
    EXPECT_EQ(IAPManager::RegisteredInstance(), nullptr);
}

}  // namespace
}  // namespace pallamore
