// The economy the content sets up, measured on the built document: a new player can pay the
// tutorial and build at once, every level-up is a reachable next goal, and regions take hours.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"
#include "tests/tools/test_support.hpp"
#include "tools/pallamore-data/compile.hpp"

namespace pallamore::content {
namespace {

// The content is built once for the suite and then only read, so the tests do not depend on their
// order.
class ContentEconomy : public testing::Test {
  protected:
    // Goes through the encoded bytes and back instead of using the builder's own objects, so the
    // tests measure what a reader of the built document would get.
    static void SetUpTestSuite() {
        const BuildOutput output = BuildContent(LoadContent(test::RepoPath("content")), {});
        auto data = DecodeRecord<MsgGameData>(output.gameData);
        ASSERT_TRUE(data) << data.Error();
        sData = new MsgGameData(std::move(*data));
        for (const MsgUid& entry : sData->uids) {
            // Tables refer to records by number, while the tests name them by text; this map joins
            // the two.
            sUids[entry.str_uid.Str()] = entry.uid;
        }
    }
    static void TearDownTestSuite() { delete sData; }

    // Looks up the number for a text id, then searches the table for it. An id unknown to the
    // document throws from at(), and an id that belongs to another table throws below, so a wrong
    // name ends the test instead of giving a wrong record. The reference points into sData and
    // lasts until the suite is torn down.
    template <class R>
    static const R& Get(const std::vector<R>& table, const std::string& id) {
        const std::uint32_t uid = sUids.at(id);
        auto found =
            std::find_if(table.begin(), table.end(), [&](const R& r) { return r.uid == uid; });
        if (found == table.end()) {
            throw std::runtime_error("no record " + id);
        }
        return *found;
    }
    static const MsgSetting& Setting(const std::string& key) { return Get(sData->settings, key); }
    // The weight is a surcharge on top of the full price: a weight of 0.5 gives a factor of 1.5.
    static double FloorFactor(std::uint32_t floor) {
        for (const MsgFloor& f : sData->floors) {
            if (f.floor == floor) {
                return 1.0 + static_cast<double>(f.weight_build_cost);
            }
        }
        // Records the failure without stopping, and the neutral factor lets the caller finish its
        // sums.
        ADD_FAILURE() << "no floor " << floor;
        return 1.0;
    }

    // Static because the suite's set-up is static and each test gets a new fixture object.
    static MsgGameData* sData;
    static std::map<std::string, std::uint32_t> sUids;
};
MsgGameData* ContentEconomy::sData = nullptr;
std::map<std::string, std::uint32_t> ContentEconomy::sUids;

// Adds up each purchase of the tutorial at its floor's price, then asks that the starting gold
// also covers one more build on floor 3.
TEST_F(ContentEconomy, StartingGoldPaysTheTutorialAndTheNextRestaurant) {
    const MsgFood& first = Get(sData->foods, "food.korean.1");
    const MsgFood& second = Get(sData->foods, "food.korean.2");
    const MsgStore& store = Get(sData->stores, "store.korean.1");
    double cost = 0;
    // Entry i of an upgrade list holds the price of reaching level i + 1, so indices 1 to 9 pay
    // for levels 2 to 10.
    for (std::size_t level = 1; level < 10; ++level) {  // the first dish from level 1 to 10
        cost += static_cast<double>(first.upgrade_list[level].learn_cost->price);
    }
    cost +=
        static_cast<double>(store.upgrade_list[1].cost->price) * FloorFactor(1);  // store level 2
    cost += static_cast<double>(second.upgrade_list[0].learn_cost->price);  // learn the second dish
    double salary = 0;
    for (const char* key : {"chef.tutorial.1", "chef.tutorial.2", "chef.tutorial.3"}) {
        const MsgChef& chef = Get(sData->chefs, Setting(key).v_string.Str());
        // Takes the dearest of the three chefs, so the sum holds whichever of them is hired.
        salary = std::max(salary, static_cast<double>(chef.cost_max) * FloorFactor(1));
    }
    cost += salary;
    const double build = static_cast<double>(store.upgrade_list[0].cost->price) * FloorFactor(2);
    cost += build;  // the tutorial's build on floor 2
    const double gold = Setting("amount_initial_gold").v_int;
    // The build already contains the floor 2 factor, so it is divided out before floor 3's is
    // applied. With a price of 100 and factors of 1.5 and 2, the build is 150 and the next one 150
    // x 2 / 1.5 = 200.
    EXPECT_LE(cost + build * FloorFactor(3) / FloorFactor(2), gold)
        << "the tutorial costs " << cost << " and the next build " << build;
    // The tutorial's dish condition: the second dish needs the first at level 10 and a level-2
    // store.
    ASSERT_TRUE(second.required_food);
    EXPECT_EQ(second.required_food->uid, first.uid);
    // These limits match the levels paid for above; a stricter condition would need gold that the
    // sum does not count.
    EXPECT_LE(second.required_food->lev, 10u);
    EXPECT_LE(second.required_level, 2u);
}

// Compares the price of each store level with what the level before it earns.
TEST_F(ContentEconomy, EveryLevelUpIsANextGoalWithinReach) {
    // The pointers stay valid because the food table is not changed after loading.
    std::map<std::uint32_t, const MsgFood*> foods;
    for (const MsgFood& food : sData->foods) {
        foods[food.uid] = &food;
    }
    for (const MsgStore& store : sData->stores) {
        // Starts at 1 because the entry before supplies the income, and entry 0 has none before
        // it.
        for (std::size_t level = 1; level < store.upgrade_list.size(); ++level) {
            const MsgStoreUpgrade& now = store.upgrade_list[level - 1];
            const MsgFood& dish = *foods.at(now.food_sell);
            // Assumes the dish is at level 10, or at its last level if it has fewer.
            const std::size_t dishLevel = std::min<std::size_t>(dish.upgrade_list.size(), 10);
            // Guests are counted per minute, so 12 guests at a price of 10 bring 2 gold per
            // second. A level costing 1200 then takes 600 seconds, and a till of 600 fills in 5
            // minutes.
            const double perSecond =
                now.guest_visit / 60.0 *
                static_cast<double>(dish.upgrade_list[dishLevel - 1].sell_price);
            const double seconds =
                static_cast<double>(store.upgrade_list[level].cost->price) / perSecond;
            EXPECT_GE(seconds, 20.0) << "store " << store.uid << " level " << level;
            EXPECT_LE(seconds, 4 * 3600.0) << "store " << store.uid << " level " << level;
            // The till holds a few minutes of sales: the player comes back to collect.
            const double tillMinutes = static_cast<double>(now.gold_capacity) / perSecond / 60.0;
            EXPECT_GE(tillMinutes, 1.0);
            EXPECT_LE(tillMinutes, 30.0);
        }
    }
}

TEST_F(ContentEconomy, EachRegionTakesHoursAtTheRevenueItAsksFor) {
    // With three regions the comparison of revenues at the end of the loop runs at least once.
    ASSERT_GE(sData->regions.size(), 3u);
    for (std::size_t i = 1; i < sData->regions.size(); ++i) {
        const MsgRegion& region = sData->regions[i];
        ASSERT_TRUE(region.required_region && region.cost && region.cost_quick);
        // Regions must form a single chain in table order, each one opened by its predecessor.
        EXPECT_EQ(region.required_region->uid, sData->regions[i - 1].uid);
        // The required revenue is read as gold per second: a price of 3,600,000 at a revenue of
        // 500 takes 7200 seconds, or two hours.
        const double seconds =
            static_cast<double>(region.cost->price) / static_cast<double>(region.required_revenue);
        EXPECT_GE(seconds, 30 * 60.0) << "region " << i + 1;
        EXPECT_LE(seconds, 12 * 3600.0) << "region " << i + 1;
        EXPECT_EQ(region.cost_quick->type, PriceType::P_Gem);
        // The second region is left out, so nothing is asked of the first region's own required
        // revenue.
        if (i > 1) {
            EXPECT_GT(region.required_revenue, sData->regions[i - 1].required_revenue);
        }
    }
}

}  // namespace
}  // namespace pallamore::content
