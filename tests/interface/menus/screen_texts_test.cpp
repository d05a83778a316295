// The number and condition texts a player reads on the screens, with the game's own content:
// every price names its currency, every condition names something the player can reach.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "interface/menus/menu_panel_food.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

class ScreenTexts : public GameScreen {
  protected:
    // Raises the base player's gold and gems so that, in these tests, a disabled button points to
    // an unmet condition and not to an empty purse.
    void EditPlayer(MsgUser& user) override {
        user.gold = 1'000'000'000'000ULL;
        user.gem = 1000;
    }
    // The pause gives the panel time to open before it is checked. A failure here returns from
    // this helper only.
    void OpenPanel(const std::string& button, const std::string& panel) {
        Tap("UI Root/BottomMenu/RootMenuBtn/" + button);
        StepFor(0.3);
        ASSERT_TRUE(Shown("UI Root/" + panel));
    }
};

// The player owns just a Korean restaurant, so the first American dish has to name the restaurant
// it lacks.
TEST_F(ScreenTexts, TheFirstDishOfACuisineAsksForItsRestaurant) {
    OpenPanel("BtnMenuFood", "MenuPanel_Food");
    // Picks the cuisine by calling the panel's handler directly instead of tapping its tab; the
    // panel must be open for the lookup to succeed.
    World()
        .FindPath("UI Root/MenuPanel_Food")
        ->GetComponent<MenuPanel_Food>()
        ->OnBtnCategory(FoodType::American);
    StepFor(0.2);
    const std::string row = "UI Root/MenuPanel_Food/Panel/List/item index:0/RootInfo";
    EXPECT_TRUE(Shown(row + "/Condition")) << "no American restaurant yet";
    EXPECT_EQ(PlainText(row + "/Condition"), "Needs an American restaurant at Lv.1")
        << "a restaurant has at least level 1";
    EXPECT_FALSE(Enabled(row + "/Btn"));
    Shot("food_panel_first_dish");
}

TEST_F(ScreenTexts, TheBuildDialogCountsTheFloorsItNeeds) {
    Tap("Canvas/Panel/ScrollRect/RectTransform/RootExpand/BtnExpand");
    StepFor(0.3);
    // The second cuisine needs one floor built, which the player has.
    EXPECT_EQ(PlainText("UI Root/RootDialog/Dialog_Build/Panel/List/item index:1/RootCondition/"
                        "Cond0"),
              "Floors needed: 1");
}

// Covers both ways out of the offer: the quick purchase asks with the price in gems, the ordinary
// one does nothing while its conditions are unmet.
TEST_F(ScreenTexts, TheRegionPurchaseNamesTheCurrencyOfItsPrice) {
    // Drags the world 500 units to the left, past the owned region, which brings up the offer for
    // the next one.
    engine::UiTesting::Swipe(World(), {600, 650}, {100, 650}, 6);
    StepFor(2.0);
    const std::string offer = DialogPath("Dialog_BuyRegion");
    ASSERT_NE(offer, "<none>");
    Tap(offer + "/BtnQuick");
    StepFor(0.2);
    const std::string confirm = LastDialogPath();
    // A newest dialog other than the offer proves that the question really opened on top of it.
    ASSERT_NE(confirm, offer);
    EXPECT_EQ(PlainText(confirm + "/Msg"), "Buy Harbour for 800 gems?");
    Shot("buy_region_confirm");
    Tap(confirm + "/BtnCancel");
    StepFor(0.2);
    ASSERT_TRUE(Shown(offer)) << "back to the offer";
    Tap(offer + "/BtnBuy");  // the conditions are not met: nothing to confirm
    StepFor(0.2);
    // The offer is still the newest dialog, so no question was opened over it.
    EXPECT_EQ(LastDialogPath(), offer);
}

// An amount comes in two parts. In the third case the upper part supplies the 2 and the lower part
// the .5 of "2.5T". Stars are the one case here without a word after the number.
TEST_F(ScreenTexts, PricesNameTheirCurrency) {
    struct Case {
        PriceType type;
        std::uint64_t lower, upper;
        const char* text;
    };
    const Case cases[] = {
        {PriceType::P_Gem, 800, 0, "800 gems"},
        {PriceType::P_Gold, 100'000'000, 0, "100M gold"},
        {PriceType::P_Gold, 5'000'000'000'000'000, 2, "2.5T gold"},
        {PriceType::P_Star, 3, 0, "3"},
    };
    for (const Case& c : cases) {
        MsgPrice price;
        price.type = c.type;
        price.price = c.lower;
        price.price_upper = c.upper;
        EXPECT_EQ(Utils::ConvertPriceToStringWithCurrency(price, true), c.text);
    }
}

TEST_F(ScreenTexts, AStoreRowSaysWhatItsLevelUpWaitsFor) {
    OpenPanel("BtnMenuStore", "MenuPanel_Store");
    const std::string row = "UI Root/MenuPanel_Store/Panel/List/item index:0";
    // Rich, and still the level-up waits: for the sales, which its bar says.
    EXPECT_FALSE(Enabled(row + "/BtnUpgrade"));
    EXPECT_EQ(PlainText(row + "/RootSales/Title"), "Sales");
    // Nothing has been sold yet, so the bar stands at 0 of the 15 sales needed.
    EXPECT_EQ(PlainText(row + "/RootSales/Amount"), "0/15");
    EXPECT_EQ(PlainText(row + "/Require"), "Requires");
    EXPECT_TRUE(Shown(row + "/RootSales/Title"));
    Shot("store_panel_captions");
    // The tab of a region not owned yet is shown disabled and ignores a tap.
    const std::string tab = "UI Root/MenuPanel_Store/RootRegionBtn/Tab2";
    EXPECT_EQ(PlainText(tab + "/Title"), "Harbour");
    EXPECT_FALSE(Enabled(tab + "/Bg"));
    Tap(tab + "/Bg");
    StepFor(0.1);
    EXPECT_EQ(PlainText(row + "/Title"), "Korean Stall") << "still the owned region's list";
}

TEST_F(ScreenTexts, DemolishingNamesTheGoldItGivesBack) {
    // A copy, not a reference: the push_back below may move the stores in memory.
    MsgUserStore second = User().stores.front();
    second.floor = 2;
    User().stores.push_back(second);
    // Keeps the stored gold in step with the stores, one entry for each.
    User().stored_gold.push_back(0);
    // The scene is already running and built its stores from the old list, so the new one is added
    // to the world by hand. It gets the element in the player's list, not the local copy.
    GameScene::Find()->BuildStore(User().stores.back(), GameScene::Find()->CurrentRegion());
    OpenPanel("BtnMenuStore", "MenuPanel_Store");
    std::string row;
    // Finds the row by its floor label, so the test does not depend on the order in which the
    // panel lists the floors.
    for (int i = 0; i < 2; ++i) {
        const std::string path =
            "UI Root/MenuPanel_Store/Panel/List/item index:" + std::to_string(i);
        if (PlainText(path + "/Floor") == "2F") {
            row = path;
        }
    }
    ASSERT_FALSE(row.empty());
    Tap(row + "/BtnDestroy");
    StepFor(0.2);
    const std::string message = PlainText(LastDialogPath() + "/Msg");
    // The last six characters are compared, so the currency is checked and the amount is left
    // open. If the label is missing, the placeholder text ends differently and fails here.
    EXPECT_EQ(message.substr(message.size() - 6), " gold.") << message;
}

}  // namespace
}  // namespace pallamore::testing
