// What the last save of a run holds when the game ends while gold is still on its way: a collect
// just tapped (the wallet counts it up over about 25 frames) and a sale just made (its till counts
// it up the same way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/gamedata/game_data_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

class LastSave : public GameScreen {
  protected:
    void EditPlayer(MsgUser& user) override {
        user.gold = 1'000;
        user.stored_gold[0] = 1'000'000;
    }
    Store& FirstStore() {
        Store* store = GameScene::Find()->AllStores().front();
        EXPECT_NE(store, nullptr);
        return *store;
    }
};

TEST_F(LastSave, ACollectJustTappedIsInTheWalletOfTheLastSave) {
    Store& store = FirstStore();
    const std::uint64_t till = store.StoredGold();
    ASSERT_GT(till, 25u * 25u) << "enough for a gain of many frames";
    const std::uint64_t gold = Wallet().Gold;

    Tap("UI Root/BottomMenu/RootMoney/BtnCollect");
    Frames(2);
    ASSERT_LT(Wallet().Gold, gold + till) << "the gain is still counting";
    World().Quit();

    const MsgUser saved = Saved();
    EXPECT_EQ(saved.gold, gold + till);
    EXPECT_EQ(saved.gold_upper, 0u);
    EXPECT_EQ(saved.stored_gold[0], store.StoredGold());
    EXPECT_EQ(Wallet().Gold, gold + till) << "the wallet on screen agrees";
}

TEST_F(LastSave, ASaleJustMadeIsInTheTillOfTheLastSave) {
    Store& store = FirstStore();
    store.CollectMoney();
    Frames(30);  // the collect lands and the till starts from 0
    const std::uint64_t revenue = store.UserStore()->total_sales_revenue;
    const std::uint64_t till = store.StoredGold();

    store.FoodSold(nullptr);
    Frames(1);
    const std::uint64_t sold = store.UserStore()->total_sales_revenue - revenue;
    ASSERT_GT(sold, 2u) << "a sale of more steps than the frames run";
    ASSERT_LT(store.StoredGold(), till + sold) << "the till is still counting";
    World().Quit();

    EXPECT_EQ(Saved().stored_gold[0], std::min(store.GoldCapacity(), till + sold));
}

}  // namespace
}  // namespace pallamore::testing
