// The build dialog's floor line and the buy-region dialog's conditions and prices, in the
// running game scene.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/revenue.hpp"
#include "core/ports/game_ui_port.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/ui/label.hpp"
#include "interface/dialogs/dialog_buy_region.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

const std::string kBuild = "UI Root/RootDialog/Dialog_Build";

// The American restaurant needs three floors in the region and nothing else.
class BuildScreen : public GameScreen {
  protected:
    // Clearing the other build conditions leaves the floor count as the only thing that can lock
    // the row, and Cond1 without a use.
    void EditGameData(MsgGameData& data) override {
        for (MsgStore& store : data.stores) {
            if (store.type == FoodType::American) {
                store.min_floor = 3;
                store.build_condition.clear();
            }
        }
    }
    // The American restaurant is expected as the second row of the list, index 1. The test
    // compares the row's name with the game data, so a changed order shows up there first.
    std::string AmericanRow(const std::string& child) {
        return kBuild + "/Panel/List/item index:1/" + child;
    }
    void OpenBuild() {
        ASSERT_NE(FindGameUI(), nullptr);
        FindGameUI()->ShowBuildDialog();
        Frames(3);
        ASSERT_TRUE(Shown(kBuild));
    }
    void CloseBuild() {
        Tap(kBuild + "/BtnClose");
        Frames(2);
    }
    // Only adds restaurants and never removes any, so the cases must run with rising floor counts.
    // Each new one copies the first, keeping its region, and takes the next floor: from one
    // restaurant, a call with 2 adds floor 2 and a later call with 3 adds floor 3. The stored gold
    // grows in step, one entry per restaurant.
    void GiveFloors(std::uint32_t floors) {
        while (User().stores.size() < floors) {
            MsgUserStore store = User().stores.front();
            store.floor = static_cast<std::uint32_t>(User().stores.size()) + 1;
            User().stores.push_back(store);
            User().stored_gold.push_back(0);
        }
    }
};

TEST_F(BuildScreen, TheFloorLineLocksTheRowUntilTheRegionHasItsFloors) {
    const std::string floorText =
        Utils::FormatText(StringTable::Get("str.msg.min.floor"), {std::to_string(3)});
    struct Case {
        std::uint32_t floors;
        bool met;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.floors);
        GiveFloors(c.floors);
        OpenBuild();
        EXPECT_EQ(PlainText(AmericanRow("Name")),
                  StringTable::Get(GameDataManager::instance()
                                       .GetStoreByType(FoodType::American)
                                       ->upgrade_list.front()
                                       .name));
        // The first condition line is the floor's, then nothing (no other condition).
        EXPECT_EQ(PlainText(AmericanRow("RootCondition/Cond0")), floorText);
        // The line keeps its text and only changes colour, red while floors are missing and white
        // once they are there. It is filled in even when its parent is hidden.
        EXPECT_EQ(Probe(AmericanRow("RootCondition/Cond0")).color,
                  c.met ? engine::Color(255, 255, 255, 255) : engine::Color(255, 0, 0, 255));
        // The line's own flag is read here, because its parent RootCondition is hidden once the
        // condition is met and would hide an active line as well.
        EXPECT_FALSE(Probe(AmericanRow("RootCondition/Cond1")).activeSelf);
        EXPECT_EQ(Shown(AmericanRow("Dim")), !c.met);
        EXPECT_EQ(Shown(AmericanRow("RootCondition")), !c.met);
        EXPECT_EQ(Enabled(AmericanRow("Btn")), c.met);
        Shot("build_dialog_floors_" + std::to_string(c.floors));
        CloseBuild();
    }
}

// The second region asks for the first with two restaurants and a revenue of the first's.
class RegionScreen : public GameScreen {
  protected:
    // The price of 12345 has five digits, so a thousands separator would show in the button's
    // text. The quick price is far lower, which leaves a range of gems that pays for the quick way
    // only.
    void EditGameData(MsgGameData& data) override {
        MsgRegion& second = data.regions[1];
        MsgUidAndAmount needs;
        needs.uid = data.regions[0].uid;
        needs.amount = 2;
        second.required_region = needs;
        MsgPrice cost;
        cost.type = PriceType::P_Gem;
        cost.price = 12345;
        second.cost = cost;
        MsgPrice quick;
        quick.type = PriceType::P_Gem;
        quick.price = 500;
        second.cost_quick = quick;
    }
    // A second restaurant on floor 2 brings the player to exactly the two the region condition
    // asks for, so that condition is met in every case.
    void EditPlayer(MsgUser& user) override {
        MsgUserStore store = user.stores.front();
        store.floor = 2;
        user.stores.push_back(store);
        user.stored_gold.push_back(0);
    }
    // The offer for the second region asking for `requiredRevenue`, opened as the world opens
    // it.
    std::string Offer(std::uint64_t requiredRevenue) {
        // The region is copied and only the copy gets the requirement, so the loaded game data
        // stays the same for the next case. Each call overwrites the member, so the previous offer
        // must be closed first.
        mRegion = GameDataManager::instance().regions()[1];
        mRegion.required_revenue = requiredRevenue;
        engine::GameObject* object = engine::Resources::Default().Instantiate(
            "UI/Dialog_BuyRegion", World().FindPath("UI Root/RootDialog"));
        EXPECT_NE(object, nullptr);
        object->GetComponent<Dialog_BuyRegion>()->SetRegion(mRegion);
        Frames(2);
        return DialogPath("Dialog_BuyRegion");
    }
    void Close(const std::string& offer) {
        World().FindPath(offer)->Destroy();
        Frames();
    }
    MsgRegion mRegion;  // outlives the offer that shows it
};

TEST_F(RegionScreen, ConditionsAtTheirEdgesAndPricesInPlainDecimal) {
    // The requirement is taken from the player's actual revenue, so the cases sit exactly on the
    // edge whatever the game data yields. A revenue of zero would make the condition empty, hence
    // the check below.
    const std::uint64_t revenue = Utils::CalcualteRevenuePerSec(User());
    ASSERT_GT(revenue, 0u);
    struct Case {
        std::uint64_t required;
        std::uint64_t gems;
        // Buying needs both the revenue and the 12345 gems, while the quick way needs only its 500
        // gems: with the revenue one short, buy is off and quick stays on.
        bool revenueMet, buy, quick;
        const char* what;
    };
    const Case cases[] = {
        {revenue, 12345, true, true, true, "the revenue equal to the requirement, gems exact"},
        {revenue + 1, 12345, false, false, true, "one gold per second short"},
        {revenue, 12344, true, false, true, "one gem short of the price"},
        {revenue, 499, true, false, false, "short of the quick price too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Wallet().Gem = c.gems;
        const std::string offer = Offer(c.required);
        EXPECT_EQ(PlainText(offer + "/BtnBuy/Cost"), "12345") << "no separators";
        EXPECT_EQ(PlainText(offer + "/BtnQuick/Cost"), "500");
        const std::string msg = Text(offer + "/Msg");
        // The message holds the region condition on its first line and the revenue on its second.
        // A line that is not met starts with the red colour tag, so searching at position 0 only
        // works as a test of how it begins.
        const std::string second = msg.substr(msg.find('\n') + 1);
        EXPECT_EQ(msg.rfind("[ff0000]", 0), std::string::npos) << "two restaurants: met";
        EXPECT_EQ(second.rfind("[ff0000]", 0) == 0, !c.revenueMet) << second;
        EXPECT_EQ(Enabled(offer + "/BtnBuy"), c.buy);
        EXPECT_EQ(Enabled(offer + "/BtnQuick"), c.quick);
        if (c.required == revenue && c.gems == 12345) {
            Shot("dialog_buy_region_all_met");
        }
        Close(offer);
    }
}

}  // namespace
}  // namespace pallamore::testing
