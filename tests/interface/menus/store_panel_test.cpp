// The store panel in the running game scene: demolitions (one at a time, each paying its own
// gems, a cancelled one leaving the panel and the world as they were), the till's colour at
// capacity and the region tabs.
#include <gtest/gtest.h>

#include <string>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/ui/widget.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "tests/interface/menus/screen_fixture.hpp"

namespace pallamore::testing {
namespace {

const std::string kPanel = "UI Root/MenuPanel_Store";
const std::string kQuestion = "UI Root/RootDialog/Dialog_Destory";

std::string Cell(int index, const std::string& child) {
    return kPanel + "/Panel/List/item index:" + std::to_string(index) + "/" + child;
}

// Four Korean restaurants on the floors of the first region.
class StoreScreen : public GameScreen {
  protected:
    void EditPlayer(MsgUser& user) override {
        for (std::uint32_t floor = 2; floor <= 4; ++floor) {
            MsgUserStore store = user.stores.front();
            store.floor = floor;
            user.stores.push_back(store);
            user.stored_gold.push_back(0);
        }
    }
    void OpenPanel() {
        Tap("UI Root/BottomMenu/RootMenuBtn/BtnMenuStore");
        Frames(2);
        ASSERT_TRUE(Shown(kPanel));
    }
    GameScene& Scene() { return *GameScene::Find(); }
    const MsgRegion& FirstRegion() { return GameDataManager::instance().regions().front(); }
    std::uint64_t Cost() { return static_cast<std::uint64_t>(SettingInt("cost_destroy")); }
    std::uint64_t Refund(std::uint32_t floor) {
        return Users().GetStoreRefundPrice(*Users().GetUserStore(floor, FirstRegion().uid)).price;
    }
    // Through the question: the panel's row, then its OK.
    void Demolish(int row) {
        ASSERT_TRUE(Enabled(Cell(row, "BtnDestroy")));
        const auto tap = Tap(Cell(row, "BtnDestroy"));
        ASSERT_FALSE(tap.blocked) << tap.hitPath;
        Frames();
        ASSERT_TRUE(Shown(kQuestion));
        Tap(kQuestion + "/BtnOK");
        Frames();
    }
    bool WorldDraggable() {
        const engine::CanvasScrollRect* scroll = Scene().ScrollRect();
        return scroll != nullptr && scroll->Enabled();
    }
};

TEST_F(StoreScreen, DemolitionsGoOneAtATimeAndEachTakesItsOwnGems) {
    const std::uint64_t gems = Wallet().Gem;
    const std::uint64_t gold = Wallet().Gold;
    // Both demolitions take a restaurant from floor 2 (the second one dropped there).
    const std::uint64_t refund = Refund(2);
    OpenPanel();
    Shot("store_panel_four_floors");
    Demolish(1);
    EXPECT_FALSE(Shown(kPanel)) << "confirming closes the panel at once";
    EXPECT_TRUE(Scene().IsDestroyingStore());

    // While floor 2 slides away the panel offers no second demolition.
    Frames(10);
    OpenPanel();
    Shot("store_panel_while_demolishing");
    EXPECT_FALSE(Enabled(Cell(1, "BtnDestroy")));
    Tap(Cell(1, "BtnDestroy"));
    Frames();
    EXPECT_FALSE(Shown(kQuestion));
    // Nor does the world take one (floor 3 here): refused, and its price is never asked for.
    bool asked = false;
    EXPECT_FALSE(Scene().DestroyStore(*Users().GetUserStore(3, FirstRegion().uid), [&asked] {
        asked = true;
        return true;
    }));
    Tap(kPanel + "/BtnClose");
    StepFor(2.0);  // the 1.5 s slide and the 0.3 s drop
    EXPECT_FALSE(asked);
    ASSERT_EQ(User().stores.size(), 3u);
    EXPECT_EQ(Wallet().Gem, gems - Cost()) << "the first demolition took its gems once";
    EXPECT_EQ(Wallet().Gold, gold + refund);
    EXPECT_FALSE(Scene().IsDestroyingStore());

    // Once the floors have settled the next demolition runs and takes its own gems.
    OpenPanel();
    EXPECT_TRUE(Enabled(Cell(1, "BtnDestroy")));
    Demolish(1);
    StepFor(2.0);
    ASSERT_EQ(User().stores.size(), 2u);
    EXPECT_EQ(Wallet().Gem, gems - 2 * Cost());
    EXPECT_EQ(Wallet().Gold, gold + 2 * refund);
    EXPECT_EQ(User().stores[1].floor, 2u) << "floor 4 dropped twice";
    const MsgUser saved = Saved();
    EXPECT_EQ(saved.stores.size(), 2u);
    EXPECT_EQ(saved.gem, gems - 2 * Cost()) << "both charges reached the save";
}

TEST_F(StoreScreen, ACancelledDemolitionLeavesThePanelOpenUnderTheQuestion) {
    const std::uint64_t gems = Wallet().Gem;
    OpenPanel();
    Tap(Cell(1, "BtnDestroy"));
    Frames();
    ASSERT_TRUE(Shown(kQuestion));
    EXPECT_TRUE(Shown(kPanel)) << "the question opens over the panel";
    EXPECT_EQ(Text(kQuestion + "/BtnOK/Txt"), StringTable::Get("str.btn.destroy"));
    EXPECT_EQ(Text(kQuestion + "/BtnCancel/Txt"), StringTable::Get("str.cancel"));
    Shot("store_demolish_question");
    EXPECT_TRUE(Tap(Cell(2, "BtnUpgrade")).blocked) << "the question takes the touches";
    Tap(kQuestion + "/BtnCancel");
    Frames();
    EXPECT_FALSE(Shown(kQuestion));
    EXPECT_TRUE(Shown(kPanel));
    EXPECT_EQ(User().stores.size(), 4u);
    EXPECT_EQ(Wallet().Gem, gems);
    EXPECT_FALSE(Scene().IsDestroyingStore());
    // The back key closes the panel again; the world can be dragged.
    EXPECT_FALSE(WorldDraggable());
    Back();
    Frames();
    EXPECT_FALSE(Shown(kPanel));
    EXPECT_TRUE(WorldDraggable());
}

TEST_F(StoreScreen, TheTillTurnsRedExactlyAtCapacity) {
    Store* store = Scene().GetStoreInfo(1, &FirstRegion());
    ASSERT_NE(store, nullptr);
    const std::uint64_t capacity = store->GoldCapacity();
    ASSERT_GT(capacity, 1u);
    // The game stands still: no sale changes the till while the panel is read.
    engine::Time::SetTimeScale(0.0f);
    struct Case {
        std::uint64_t till;
        bool red;
    };
    for (const Case& c : {Case{capacity - 1, false}, Case{capacity, true}}) {
        User().stored_gold[0] = c.till;
        store->SetStoreInfo(User().stores[0]);
        ASSERT_EQ(store->StoredGold(), c.till);
        OpenPanel();
        const auto colour = Probe(Cell(0, "RootGold/Amount")).color;
        ASSERT_TRUE(colour.has_value());
        EXPECT_EQ(*colour, c.red ? engine::Color(255, 0, 0, 255) : engine::Color(0, 0, 0, 255))
            << c.till << " of " << capacity;
        Tap(kPanel + "/BtnClose");
        Frames();
    }
}

// A chef's guests make the rate a float: it shows with its decimals.
TEST_F(StoreScreen, TheGuestRateShowsItsDecimals) {
    engine::Time::SetTimeScale(0.0f);
    const MsgChef* templ = GameDataManager::instance().GetChefList(false).front();
    MsgUserChef chef = Users().GenerateRandomChefStat(*templ, nullptr);
    chef.stat_guest = 3;
    chef.stat_type_bonus = 0.0f;
    chef.floor = 1;
    chef.region = FirstRegion().uid;
    User().chefs.push_back(chef);
    Store* store = Scene().GetStoreInfo(1, &FirstRegion());
    store->SetChef(&User().chefs[0]);
    OpenPanel();
    // The first level's 12 guests a minute, 3 % more.
    EXPECT_EQ(PlainText(Cell(0, "RootGuest/Amount")), "12.36 guests/min");
    EXPECT_EQ(PlainText(Cell(1, "RootGuest/Amount")), "12 guests/min");
}

// The region tabs: one per region, the owned ones enabled; the chosen one wide and yellow.
class StoreTabsScreen : public StoreScreen {
  protected:
    void EditPlayer(MsgUser& user) override {
        StoreScreen::EditPlayer(user);
        const MsgRegion& second = GameDataManager::instance().regions()[1];
        MsgUserRegion owned;
        owned.uid = second.uid;
        user.regions.push_back(owned);
        MsgUserStore store = user.stores.front();
        store.floor = 1;
        store.region = second.uid;
        user.stores.push_back(store);
        user.stored_gold.push_back(0);
    }
    std::string Tab(int n) { return kPanel + "/RootRegionBtn/Tab" + std::to_string(n); }
};

TEST_F(StoreTabsScreen, OwnedRegionsHaveTheirTabAndTheChosenOneStandsOut) {
    const auto& regions = GameDataManager::instance().regions();
    OpenPanel();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(PlainText(Tab(n) + "/Title"),
                  StringTable::Get(regions[static_cast<std::size_t>(n) - 1].title))
            << n;
        EXPECT_EQ(Enabled(Tab(n) + "/Bg"), n <= 2) << n;
    }
    EXPECT_TRUE(Shown(Cell(3, "Floor"))) << "four restaurants in the first region";
    const std::string second = Tab(2) + "/Bg";
    EXPECT_FALSE(Tap(second).blocked);
    Frames();
    EXPECT_EQ(PlainText(Cell(0, "Floor")), "1F");
    EXPECT_EQ(World().FindPath(kPanel + "/Panel/List/item index:1"), nullptr)
        << "one restaurant in the second region";
    // Chosen: 154 wide in yellow, the others 108 in blue-grey, laid out from x = -285.
    struct Look {
        int tab;
        float x;
        float width;
        engine::Color colour;
    };
    // (The tabs of regions not owned show the buttons' disabled grey.)
    const engine::Color yellow(245, 196, 25, 255), grey(171, 201, 206, 255),
        off(128, 128, 128, 255);
    for (const Look& look : {Look{1, -285.0f, 108.0f, grey}, Look{2, -175.5f, 154.0f, yellow},
                             Look{3, -20.0f, 108.0f, off}, Look{4, 89.5f, 108.0f, off}}) {
        EXPECT_FLOAT_EQ(Probe(Tab(look.tab)).localPosition.x, look.x) << look.tab;
        EXPECT_FLOAT_EQ(
            World().FindPath(Tab(look.tab) + "/Bg")->GetComponent<engine::Widget>()->Width(),
            look.width)
            << look.tab;
        EXPECT_EQ(Probe(Tab(look.tab) + "/Bg").color, look.colour) << look.tab;
    }
    Shot("store_panel_second_region");
    // A region the player does not own: its tab takes no tap.
    Tap(Tab(3) + "/Bg");
    Frames();
    EXPECT_EQ(PlainText(Cell(0, "Floor")), "1F");
    EXPECT_EQ(World().FindPath(kPanel + "/Panel/List/item index:1"), nullptr);
}

}  // namespace
}  // namespace pallamore::testing
