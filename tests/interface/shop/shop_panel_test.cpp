// The shop panel over the game scene: its rows, the rewarded video and the gem-pack purchase
// through the purchase port's double (delivered, failed, pending, not started).
#include "interface/shop/shop_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/gamedata/text_format.hpp"
#include "core/ports/world_ports.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "tests/interface/tutorial/game_fixture.hpp"

namespace pallamore {
namespace {

// The store: prices it knows, the purchases it was asked for, and whether it starts them.
class StoreDouble : public PurchasePort {
  public:
    // One product has a price; an empty string stands for a price not known yet, which a row shows
    // as "Loading" as long as the store is not unavailable.
    std::string GetPriceText(const std::string& productId) const override {
        return productId == "pallamore.gem.100" ? "$0.99" : "";
    }
    // The request is recorded even when the start is refused. The result only says whether the
    // purchase began; its outcome comes later through the completion handler.
    bool PurchaseItem(const std::string& productId) override {
        asked.push_back(productId);
        return starts;
    }
    bool IsUnavailable() const override { return unavailable; }
    std::vector<std::string> asked;
    bool starts = true;
    bool unavailable = false;
};

// Plays nothing: it keeps the callbacks, so a test decides whether the video pays and how it
// closes, and it can take away the ready video while the shop is open.
class AdvertDouble : public AdvertPort {
  public:
    bool IsVideoAdReady() const override { return ready; }
    void ShowRewardVideo(RewardVideoCallbacks callbacks) override {
        pending = std::move(callbacks);
    }
    std::string NetworkName() const override { return "test-network"; }
    bool ready = true;
    RewardVideoCallbacks pending;
};

// The world's purchase side: it hands over its completion handler.
class WorldOnlineDouble : public WorldOnlinePort {
  public:
    // Passes the handler on to the test's own function. The target must be set before the world
    // registers, which the fixture does when it builds this double.
    void SetPurchaseCompletion(PurchaseCompletion completion) override {
        *target = std::move(completion);
    }
    std::function<void(const std::string&, const std::string&)>* target = nullptr;
};

class ShopTest : public testing::GameFixture {
  protected:
    // The order matters: the doubles have to be installed before the scene opens, because the
    // world hands over its purchase completion during that step. The check after Open stops the
    // test early if it did not, since calling an empty function would throw instead of answering a
    // purchase.
    void SetUp() override {
        GameFixture::SetUp();
        RegisterShopComponents();
        OnlinePorts::InstallPurchases(store);
        OnlinePorts::InstallAdverts(adverts);
        engine::Services().Install<WorldOnlinePort>(world);
        mPlatform->onEvent = [this](const std::string& id, const EventPairs& pairs) {
            events.emplace_back(id, pairs);
        };
        Open(Finished);
        ASSERT_TRUE(complete) << "the world took the purchase completion";
        Hud()->OnBtnShop();
        Frames(2);
        ASSERT_TRUE(Active("UI Root/MenuPanel_Shop"));
    }
    // The world double holds a raw pointer to a member of this test, so it is taken out of the
    // services before the test object goes away.
    void TearDown() override {
        engine::Services().Reset<WorldOnlinePort>();
        GameFixture::TearDown();
    }
    // The row showing item `index` of the game's shop list.
    engine::GameObject* Row(int index) {
        auto* view = Path("UI Root/MenuPanel_Shop/Panel/List")->GetComponent<UIInfiniteTableView>();
        // Cells are recycled, so an item has one only while it lies in the window of rows;
        // otherwise the result is null.
        UIInfiniteTableCellItem* cell = view->CellForIndex(index);
        return cell != nullptr ? cell->TargetObject() : nullptr;
    }
    // Only for an item that has a cell now, and a child that carries a label; neither is checked
    // here.
    std::string RowText(int index, std::string_view child) {
        auto* label = Row(index)->FindChild(child)->GetComponent<engine::Label>();
        return label->Text();
    }
    // Finds the pack by its product id, so a changed shop order does not break the tests. Gives -1
    // when the pack is not in the list, which a caller must not use as a row.
    int GemRow() {
        const auto& items = GameDataManager::instance().shopItems();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].product_id_playstore.Str() == "pallamore.gem.100") {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Clicks the button object itself, so the row's place on the screen does not matter, and then
    // runs frames for the panel to react.
    void TapRowButton(int index) {
        Row(index)->FindChild("Btn")->GetComponent<engine::Button>()->Click();
        Frames();
    }
    bool Loading() { return Active("UI Root/DarkPanel"); }

    std::shared_ptr<StoreDouble> store = std::make_shared<StoreDouble>();
    std::shared_ptr<AdvertDouble> adverts = std::make_shared<AdvertDouble>();
    std::function<void(const std::string&, const std::string&)> complete;
    // Members are built in the order they are declared, so the function whose address is taken
    // here, declared just above, already exists. Keep that order when adding members.
    std::shared_ptr<WorldOnlineDouble> world = [this] {
        auto port = std::make_shared<WorldOnlineDouble>();
        port->target = &complete;
        return port;
    }();
    std::vector<std::pair<std::string, EventPairs>> events;
};

TEST_F(ShopTest, RowsShowEveryItemWithPricesAndAlternatingColours) {
    const auto& items = GameDataManager::instance().shopItems();
    ASSERT_GE(items.size(), 3u);
    const int gem = GemRow();
    ASSERT_GE(gem, 0);
    EXPECT_EQ(RowText(gem, "Btn/Price"), "$0.99");
    // The item after the 100-gem pack is one the double has no price for.
    EXPECT_EQ(RowText(gem + 1, "Btn/Price"), "Loading") << "no price from the store yet";
    // The background follows the row number: row 0 and row 1 must have different colours.
    EXPECT_EQ(Row(0)->FindChild("Bg")->GetComponent<engine::Sprite>()->GetColor(),
              (engine::Color{170, 201, 207, 255}));
    EXPECT_EQ(Row(1)->FindChild("Bg")->GetComponent<engine::Sprite>()->GetColor(),
              (engine::Color{244, 218, 174, 255}));
    Shot("shop_panel");
}

TEST_F(ShopTest, AStoreThatCannotStartShowsItsPacksUnavailable) {
    const int gem = GemRow();
    const int unpriced = gem + 1;
    // Looks the row up again on each call, so the answer belongs to the cell that shows the item
    // at that moment.
    auto buyEnabled = [this](int index) {
        return Row(index)->FindChild("Btn")->GetComponent<engine::Button>()->Interactable();
    };
    ASSERT_EQ(RowText(unpriced, "Btn/Price"), "Loading") << "the store is still starting";
    // A missing price alone does not block buying; only a store that has given up does, as the
    // next steps show.
    EXPECT_TRUE(buyEnabled(unpriced));

    // The store gives up while the shop is open: the rows follow at once.
    store->unavailable = true;
    Frames();
    EXPECT_EQ(RowText(unpriced, "Btn/Price"), "") << "no endless Loading";
    EXPECT_FALSE(buyEnabled(unpriced));
    EXPECT_EQ(RowText(gem, "Btn/Price"), "$0.99") << "a price the store gave still shows";
    Shot("shop_unavailable");
    // A tap on the disabled pack starts nothing and covers nothing.
    const std::string button = Row(unpriced)->Path() + "/Btn";
    // Goes through the screen position like a player's touch, unlike the row helper, which clicks
    // the button object directly. The path is asked from the row because its cell is chosen by the
    // table.
    Tap(button);
    Frames();
    EXPECT_TRUE(store->asked.empty());
    EXPECT_FALSE(Loading());
    EXPECT_EQ(Dialog("Dialog_Single"), nullptr);

    // Reopened, the shop shows the same.
    Hud()->OnBtnShop();
    Frames();
    // The HUD button toggles the shop: the first press closed it, this one opens it again.
    Hud()->OnBtnShop();
    Frames(2);
    EXPECT_EQ(RowText(unpriced, "Btn/Price"), "");
    EXPECT_FALSE(buyEnabled(unpriced));
}

TEST_F(ShopTest, DeliveredPurchaseGrantsTheGemsAndEndsTheOverlay) {
    const std::uint64_t gems = Wallet().Gem;
    TapRowButton(GemRow());
    EXPECT_EQ(store->asked, (std::vector<std::string>{"pallamore.gem.100"}));
    EXPECT_TRUE(Loading());
    EXPECT_EQ(Text("UI Root/DarkPanel/Bg/Txt"), "Loading...");
    Shot("shop_loading");
    // An empty second argument means the pack was delivered. The gems come with this call and not
    // with the tap, which only asked the store and covered the screen.
    complete("pallamore.gem.100", "");
    Frames();
    EXPECT_FALSE(Loading());
    EXPECT_EQ(Wallet().Gem, gems + 100);
    EXPECT_NE(Dialog("Dialog_Single"), nullptr);
}

TEST_F(ShopTest, FailedPurchaseGrantsNothing) {
    const std::uint64_t gems = Wallet().Gem;
    TapRowButton(GemRow());
    // A text in the second argument means failure. The overlay ends as it does for a delivery, but
    // the wallet stays as it was and the notice has the failure title.
    complete("pallamore.gem.100",
             "OnPurchaseFailed: FAIL. Product: 'pallamore.gem.100', "
             "PurchaseFailureReason: UserCancelled");
    Frames();
    EXPECT_FALSE(Loading());
    EXPECT_EQ(Wallet().Gem, gems);
    engine::GameObject* notice = Dialog("Dialog_Single");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->FindChild("Title")->GetComponent<engine::Label>()->Text(),
              StringTable::Get("str.title.buy.gem.fail"));
}

TEST_F(ShopTest, PendingPurchaseKeepsTheOverlayUntilItsAnswerTimeRunsOut) {
    TapRowButton(GemRow());
    Seconds(30.0);
    EXPECT_TRUE(Loading()) << "a slow store still has time";
    // The 30 seconds above count too, so the full limit on top of them is surely past it. The
    // first check needs a limit longer than 30 seconds.
    Seconds(MenuPanel_Shop::kPurchaseAnswerSeconds);
    EXPECT_FALSE(Loading()) << "no answer: the overlay does not stay for ever";
    EXPECT_NE(Dialog("Dialog_Single"), nullptr);
}

// Answers that come when the shop no longer waits for them: a pending purchase the store
// delivers after the overlay gave up, and a purchase restored at start that nobody began.
TEST_F(ShopTest, ALateOrRestoredDeliveryStillGrantsItsGemsOnce) {
    const std::uint64_t gems = Wallet().Gem;
    TapRowButton(GemRow());
    // Runs 31 seconds past the limit with no answer, so the shop has stopped waiting before the
    // delivery arrives.
    Seconds(MenuPanel_Shop::kPurchaseAnswerSeconds + 31.0);
    ASSERT_FALSE(Loading());
    // Clears the notice of the timeout, so the one found after the delivery must be new. The
    // frames let the destroyed object leave the scene before the next lookup.
    while (engine::GameObject* notice = Dialog("Dialog_Single")) {
        notice->Destroy();
        Frames();
    }
    complete("pallamore.gem.100", "");
    Frames();
    EXPECT_FALSE(Loading());
    EXPECT_EQ(Wallet().Gem, gems + 100);
    EXPECT_NE(Dialog("Dialog_Single"), nullptr);
    Dialog("Dialog_Single")->Destroy();
    Frames();
    // Restored: the store delivers a pack bought in an earlier run, with no purchase started.
    complete("pallamore.gem.100", "");
    Frames();
    EXPECT_FALSE(Loading());
    // Both deliveries count against the wallet at the start: 100 for the late one and 100 for the
    // restored one, each paid once.
    EXPECT_EQ(Wallet().Gem, gems + 200);
    // The shop still sells: a new purchase covers the screen and ends with its answer.
    TapRowButton(GemRow());
    EXPECT_TRUE(Loading());
    complete("pallamore.gem.100",
             "OnPurchaseFailed: FAIL. Product: 'pallamore.gem.100', "
             "PurchaseFailureReason: UserCancelled");
    Frames();
    EXPECT_FALSE(Loading());
    // The failed purchase adds nothing, so the sum is still 200.
    EXPECT_EQ(Wallet().Gem, gems + 200);
}

// The first hundred gems bought meet the gem-buying quest: the purchase's notice and the
// quest's come up together and both close by the back key.
TEST_F(ShopTest, APackThatMeetsTheGemQuestShowsBothNoticesAndGrantsBoth) {
    const auto& data = GameDataManager::instance();
    const MsgQuest* quest = data.GetQuest(data.GetUidByString("quest.buygem.1"));
    ASSERT_NE(quest, nullptr);
    // The target equals the size of the pack, so a single purchase is enough to meet the quest.
    ASSERT_EQ(quest->target_value, 100u);
    TapRowButton(GemRow());
    complete("pallamore.gem.100", "");
    Frames(2);
    const auto& done = User().completed_quest;
    EXPECT_NE(std::find(done.begin(), done.end(), quest->uid), done.end());
    EXPECT_TRUE(UserDataManager::instance().HasNickName(quest->reward_uid));
    EXPECT_NE(Dialog("Dialog_Single"), nullptr);
    EXPECT_NE(Dialog("Dialog_Quest_Complete"), nullptr);
    // The cap of 8 turns a dialog that ignores the back key into a failed check below instead of
    // an endless loop. The 0.3 seconds give each dialog time to close before the next press.
    for (int guard = 0; guard < 8 && Path("UI Root/RootDialog")->ChildCount() > 0; ++guard) {
        Back();
        Seconds(0.3);
    }
    EXPECT_EQ(Path("UI Root/RootDialog")->ChildCount(), 0u);
    EXPECT_FALSE(Loading());
}

TEST_F(ShopTest, PurchaseThatCannotStartEndsAtOnce) {
    // The store refuses at once and its completion is never called, so the shop itself has to take
    // the overlay away and show a notice.
    store->starts = false;
    TapRowButton(GemRow());
    EXPECT_FALSE(Loading());
    EXPECT_NE(Dialog("Dialog_Single"), nullptr);
}

TEST_F(ShopTest, OnlyGemPacksSoldForCashArePurchased) {
    // Built by hand with a cash price and a product id, so its type is the only thing that rules
    // it out.
    MsgShopItem gold;
    gold.type = MsgShopItem::ShopItemType::BuyGold;
    // The price is optional and has to be filled before its type can be set through the arrow.
    gold.price = MsgPrice();
    gold.price->type = PriceType::P_Cash;
    gold.product_id_playstore = "pallamore.gold";
    EXPECT_FALSE(IsPurchasable(gold)) << "the store would charge and nothing would be granted";
    // Called on the panel directly, past any row button, so the panel's own handling must turn the
    // item down.
    Path("UI Root/MenuPanel_Shop")->GetComponent<MenuPanel_Shop>()->OnTouchItem(gold);
    EXPECT_TRUE(store->asked.empty());
    EXPECT_FALSE(Loading());
    const auto& items = GameDataManager::instance().shopItems();
    EXPECT_TRUE(IsPurchasable(items[static_cast<std::size_t>(GemRow())]));
}

TEST_F(ShopTest, VideoDescriptionByLanguage) {
    using L = engine::SystemLanguage;
    // In English "Watch a Video" gains the word "advertisement" and the amount is added in
    // brackets. Korean keeps the phrase and uses its own counter, written as UTF-8 bytes. A text
    // without the phrase, such as "Free gems", only gets the amount.
    EXPECT_EQ(VideoDescription("Watch a Video for gems", 5, L::English),
              "Watch a advertisement Video for gems (5EA)");
    EXPECT_EQ(VideoDescription("Watch a Video", 5, L::Korean), "Watch a Video (5\xea\xb0\x9c)");
    EXPECT_EQ(VideoDescription("Free gems", 5, L::English), "Free gems (5EA)");
}

TEST_F(ShopTest, RewardedVideoPaysAndStartsTheInterval) {
    const int video = 0;
    ASSERT_EQ(GameDataManager::instance().shopItems()[0].type, MsgShopItem::ShopItemType::Video_Ad);
    Frames();
    EXPECT_TRUE(Row(video)->FindChild("Icon/AdIcon")->ActiveSelf());
    const std::uint64_t gems = Wallet().Gem;
    TapRowButton(video);
    ASSERT_TRUE(adverts->pending.onClosed);
    // The reward is reported first and then the close with true; the wallet is read only after
    // both and a few frames.
    adverts->pending.onRewarded("unit", "gem");
    adverts->pending.onClosed("unit", true);
    Frames();
    EXPECT_EQ(Wallet().Gem, gems + static_cast<std::uint64_t>(SettingInt("reward_video_ad")));
    EXPECT_EQ(User().video_ad_click_count, 1u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "click_video_ad");
    EXPECT_EQ(events.back().second[0],
              (std::pair<std::string, std::string>{"platform", "test-network"}));
    // The stored time is what the countdown runs from; it is empty until a video has paid.
    EXPECT_FALSE(User().last_video_ad_time.IsNullOrEmpty());
    ASSERT_NE(Dialog("Dialog_Single"), nullptr);
    // The notice closed the menus; open again, the row counts down and its button waits.
    Tap("UI Root/RootDialog/Dialog_Single/BtnOK");
    Frames(2);
    Hud()->OnBtnShop();
    Frames(2);
    ASSERT_TRUE(Active("UI Root/MenuPanel_Shop"));
    // The clock stands still in the fixture: all of "interval_video_ad" (300 s) is left.
    EXPECT_EQ(RowText(video, "Desc"), "Next video in 300 s");
    // Moves the game's clock by hand: 300 - 61 = 239 seconds are left.
    mClock->AdvanceSeconds(61);
    Frames();
    EXPECT_EQ(RowText(video, "Desc"), "Next video in 239 s") << "whole seconds, counting down";
    EXPECT_FALSE(Row(video)->FindChild("Btn")->GetComponent<engine::Button>()->Interactable());
}

TEST_F(ShopTest, VideoClosedEarlyPaysNothingAndKeepsTheRowReady) {
    const std::uint64_t gems = Wallet().Gem;
    TapRowButton(0);
    // Closed with false and no reward call before it: nothing is paid and no time is stored, so no
    // interval starts and the button stays usable.
    adverts->pending.onClosed("unit", false);
    Frames();
    EXPECT_EQ(Wallet().Gem, gems);
    EXPECT_TRUE(User().last_video_ad_time.IsNullOrEmpty());
    EXPECT_TRUE(Row(0)->FindChild("Btn")->GetComponent<engine::Button>()->Interactable());
    // Taken away while the shop is open: the row has to follow within the next frames, without
    // being reopened.
    adverts->ready = false;
    Frames();
    EXPECT_EQ(RowText(0, "Desc"), StringTable::Get("str.desc.vide.no.more"));
    EXPECT_FALSE(Row(0)->FindChild("Btn")->GetComponent<engine::Button>()->Interactable())
        << "without a video Watch is shown disabled";
}

}  // namespace
}  // namespace pallamore
