/*
 * Runs the player's economy rules against a real UserDataManager: restaurants, regions, chefs,
 * dishes, skills, resources, researches, income, chat identity and advert timing. Each test starts
 * from a new player with a fixed wallet and play time, edits the record directly, calls the
 * manager, and compares the record, the wallet and the recorded events and shares. Chance is
 * controlled by swapping the generator in the manager's settings, and time by moving the test
 * clock. Store and stored gold lists run in parallel, so helpers and rules have to change them
 * together.
 */
#include <gtest/gtest.h>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/revenue.hpp"
#include "tests/core/player/player_test_base.hpp"
#include "tests/support/player_ports.hpp"

namespace pallamore::testing {
namespace {

// The tables are shared by the whole process, so whatever a test loads here is what the manager
// reads too.
GameDataManager& Data() {
    return GameDataManager::instance();
}

class EconomyTest : public PlayerTest {
  protected:
    void SetUp() override {
        NewPlayer();
        // Events sent while the player was created are dropped, so index 0 is the first event a
        // test causes itself.
        mServices.events->clear();
        // Many events carry the play time. 12.5 is exact in binary, so it prints as "12.5" in each
        // of them.
        User().playtime = 12.5f;
        Wallet().Gold = 1'000'000;
        Wallet().Gem = 1000;
    }
    MsgUser& User() { return *mManager->user(); }
    UserEncData& Wallet() { return *mManager->userEnc(); }
    // Dereferences the lookup directly, so the uid must exist in the loaded game data.
    const MsgRegion& Region(std::uint32_t u) { return *Data().GetRegion(u); }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& e : Events())
            ids.push_back(e.id);
        return ids;
    }
    // Adds a matching stored_gold entry to keep both lists the same length. Its value, floor x 10,
    // shows later which entry was removed. The returned reference holds only until the store list
    // changes size.
    MsgUserStore& AddStore(std::uint32_t tmpl, std::uint32_t floor, std::uint32_t region,
                           std::uint32_t lev = 1) {
        MsgUserStore s;
        s.uid = tmpl;
        s.floor = floor;
        s.region = region;
        s.lev = lev;
        User().stores.push_back(s);
        User().stored_gold.push_back(floor * 10);
        return User().stores.back();
    }
    // Floor 0 means a chef who is employed but not placed in a restaurant. The returned reference
    // is lost when the next chef is added or one is removed.
    MsgUserChef& AddChef(std::uint32_t chefUid, std::uint32_t floor, std::uint32_t region) {
        MsgUserChef c;
        c.uid = chefUid;
        c.lev = 1;
        c.star = 1;
        c.floor = floor;
        c.region = region;
        User().chefs.push_back(c);
        return User().chefs.back();
    }
};

// ---- Restaurants and regions -----------------------------------------------------------------

TEST_F(EconomyTest, BuildNewStoreUsesTheNextFloorAndSendsItsEvent) {
    AddStore(uid::kStoreKorean1, 1, uid::kRegion2);  // another region: not counted for floors
    AddStore(uid::kStoreKorean1, 2, uid::kRegion1);
    const std::uint64_t before = Wallet().Gold;
    MsgUserStore* built =
        mManager->BuildNewStore(*Data().GetStore(uid::kStoreAmerican1), Region(uid::kRegion1));
    // Region 1 has floors 1 (the new player's own) and 2, so the next one is 3. The store in
    // region 2 would have made it 4 if it counted.
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->floor, 3u);
    EXPECT_EQ(built->lev, 1u);
    // Build cost 1000 on floor 3 (weight 1.0): 2000.
    EXPECT_EQ(before - Wallet().Gold, 2000u);
    EXPECT_EQ(User().stores.size(), User().stored_gold.size());
    // Building the first American restaurant also teaches its first dish, and the event below
    // already lists it.
    EXPECT_NE(mManager->GetUserFoodByUid(uid::kFoodAmerican1), nullptr);
    ASSERT_EQ(Events().size(), 1u);
    // The event's floor is 4 although the restaurant stands on floor 3. It matches the number of
    // restaurants over both regions: one from the start, two added and the new one.
    EXPECT_EQ(Events()[0], (RecordedEvent{"build_floor",
                                          {{"floor", "4"},
                                           {"region", "region.1"},
                                           {"type", "American"},
                                           {"food_korean", "food.korean.1"},
                                           {"food_american", "food.american.1"},
                                           {"food_japanese", "none"},
                                           {"food_italian", "none"},
                                           {"playtime", "12.5"}}}));
}

TEST_F(EconomyTest, BuildNewStoreWithResearchAndUnaffordable) {
    MsgUserResearch r1, r2;
    r1.uid = uid::kResearchBuild1;
    r2.uid = uid::kResearchBuild2;
    User().researches = {r1, r2};
    // Both researches are folded into one factor, which is applied to the base price before the
    // floor weight.
    EXPECT_FLOAT_EQ(mManager->GetBuildCostReduceByResearch(), 0.72f);
    const std::uint64_t before = Wallet().Gold;
    // Region 1 holds one store: the new one is on floor 2 (weight 0.5). The reduced cost is a
    // float product (1000 x 0.72 = 719.99994, truncated to 719), then x 1.5 = 1078.5 -> 1078.
    ASSERT_NE(mManager->BuildNewStore(*Data().GetStore(uid::kStoreKorean1), Region(uid::kRegion1)),
              nullptr);
    EXPECT_EQ(before - Wallet().Gold, 1078u);
    const std::size_t foods = User().foods.size();
    EXPECT_EQ(foods, 1u);  // the cuisine's first dish was already learned

    // Ten gold cannot pay. The refusal has to come before any change: no store is added, no event
    // is sent, and null is returned.
    Wallet().Gold = 10;
    mServices.events->clear();
    const std::size_t stores = User().stores.size();
    EXPECT_EQ(mManager->BuildNewStore(*Data().GetStore(uid::kStoreKorean1), Region(uid::kRegion1)),
              nullptr);
    EXPECT_EQ(User().stores.size(), stores);
    EXPECT_TRUE(Events().empty());
}

TEST_F(EconomyTest, DestroyStoreRenumbersFloorsRefundsAndSendsTwoEvents) {
    // The new player's own restaurant is removed from both lists, so that index 1 below is floor 2
    // of region 1.
    User().stores.clear();
    User().stored_gold.clear();
    for (std::uint32_t f = 1; f <= 4; ++f)
        AddStore(uid::kStoreKorean1, f, uid::kRegion1, 3);
    // Shares floor number 2 with the store to be destroyed but lies in region 2, so neither it nor
    // its chef may be touched.
    AddStore(uid::kStoreKorean1, 2, uid::kRegion2);
    AddChef(uid::kChef1, 2, uid::kRegion1);
    AddChef(uid::kChef2, 3, uid::kRegion1);
    AddChef(uid::kChef3, 4, uid::kRegion1);
    AddChef(uid::kChef4, 2, uid::kRegion2);
    // Starting from zero makes the wallet equal to the refund afterwards.
    Wallet().Gold = 0;
    // The argument is a reference into the list that the call shortens, so it no longer stands for
    // the destroyed store afterwards.
    mManager->DestroyStore(User().stores[1]);
    std::vector<std::uint32_t> floors;
    for (const auto& s : User().stores)
        floors.push_back(s.floor);
    EXPECT_EQ(floors, (std::vector<std::uint32_t>{1, 2, 3, 2}));
    // The entry of the destroyed store (20) is taken out by position and the others keep their
    // gold. Only the floor numbers above the gap move down.
    EXPECT_EQ(User().stored_gold, (std::vector<std::uint64_t>{10, 30, 40, 20}));
    // The chef of the destroyed floor stays employed but loses both floor and region, while chefs
    // above move down with their restaurants.
    EXPECT_EQ(User().chefs[0].floor, 0u);
    EXPECT_EQ(User().chefs[0].region, 0u);
    EXPECT_EQ(User().chefs[1].floor, 2u);
    EXPECT_EQ(User().chefs[2].floor, 3u);
    EXPECT_EQ(User().chefs[3].floor, 2u);  // other regions keep their floors
    // Refund of a level-3 store on floor 2 (weight 0.5), rate 0.5: (1000+2000+3000) x 0.75.
    EXPECT_EQ(Wallet().Gold, 4500u);
    // Destroying costs gems and pays gold: the 5 gems are reported first, then the removal, with
    // the level and floor the store had before it went.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"use_diamond", "remove_floor"}));
    EXPECT_EQ(Events()[0].pairs, (EventPairs{{"type", "destroy"}, {"amount", "5"}}));
    EXPECT_EQ(Events()[1].pairs, (EventPairs{{"uid", "store.korean.1"},
                                             {"level", "3"},
                                             {"floor", "2"},
                                             {"region", "region.1"},
                                             {"playtime", "12.5"}}));
}

TEST_F(EconomyTest, RefundCarriesIntoTheUpperWord) {
    // A level-2 restaurant on floor 5 (weight 2.0: factor 0.5 x 3 = 1.5) is refunded its two
    // converted costs.
    struct Case {
        const char* name;
        std::uint64_t cost;
        std::uint64_t wantUpper;
        double wantLower;
        // 9 x 10^15 still lies below 2^53 (about 9.007 x 10^15), where a double holds each whole
        // number, so the second case allows no error. 1.2 x 10^16 lies above it and needs some
        // room.
        double tolerance;
    };
    const Case cases[] = {
        // 1.2 x 10^16 a step: each converted price already has an upper word.
        {"converted prices carry", 8'000'000'000'000'000ULL, 2, 4e15, 16.0},
        // 9 x 10^15 a step: the second step's sum passes 10^16 and carries once.
        {"the sum carries", 6'000'000'000'000'000ULL, 1, 8e15, 0.0},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh fixture data, so the prices of the case before do not
        // remain.
        MsgGameData doc = MakeGameData();
        // A level-2 store is refunded entries 0 and 1, its building and its one level-up, so these
        // two prices are the whole sum.
        doc.stores[0].upgrade_list[0].cost->price = c.cost;
        doc.stores[0].upgrade_list[1].cost->price = c.cost;
        ASSERT_TRUE(Data().LoadGameDataFromDocument(doc));
        // A loose store outside the player's list is enough, since the refund is worked out from
        // uid, floor and level.
        MsgUserStore s;
        s.uid = uid::kStoreKorean1;
        s.floor = 5;
        s.lev = 2;
        const MsgPrice refund = mManager->GetStoreRefundPrice(s);
        // One unit of the upper word stands for 10^16. First case: 1.2 x 10^16 is 1 and 2 x 10^15,
        // and twice that is 2 and 4 x 10^15. Second case: 1.8 x 10^16 is 1 and 8 x 10^15.
        EXPECT_EQ(refund.price_upper, c.wantUpper) << c.name;
        // Above 10^16 the lower word keeps only the precision a double has left.
        EXPECT_NEAR(static_cast<double>(refund.price), c.wantLower, c.tolerance) << c.name;
    }
}

TEST_F(EconomyTest, LevelUpCostAndLevelUp) {
    MsgUserStore& s = User().stores[0];
    s.lev = 2;
    // The sales counters belong to the present level: they are given values here so that their
    // reset to zero on levelling up shows.
    s.total_sales_count = 9;
    s.total_sales_revenue = 99;
    // The cost of the next level sits at the index of the present one, because entry 0 is the
    // price of building level 1.
    const MsgPrice cost = mManager->GetStoreLevelUpCost(s);
    EXPECT_EQ(cost.price, 3000u);  // entry 2, floor 1 weight 0
    mManager->LevelupStore(s);
    EXPECT_EQ(s.lev, 3u);
    EXPECT_EQ(s.total_sales_count, 0u);
    EXPECT_EQ(s.total_sales_revenue, 0u);
    EXPECT_EQ(Events().at(0),
              (RecordedEvent{
                  "levelup_restaurant",
                  {{"type", "Korean"}, {"level", "3"}, {"floor", "1"}, {"playtime", "12.5"}}}));
    s.lev = 5;  // the top level: no price exists, so none can be paid
    // The wallet holds a million gold, so the refusal comes from the missing price and not from a
    // lack of money.
    EXPECT_FALSE(mManager->CanPay(mManager->GetStoreLevelUpCost(s)));
}

TEST_F(EconomyTest, BuyRegionPaysTheChosenPriceOnce) {
    // The second argument chooses the quick price: 1000 - 200 leaves 800 gems.
    EXPECT_TRUE(mManager->BuyRegion(Region(uid::kRegion2), true));
    EXPECT_EQ(Wallet().Gem, 800u);  // quick price 200
    // Here the purchase is reported before its gems, the reverse of destroying a restaurant.
    // region_count already includes the new region.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"buy_region", "use_diamond"}));
    EXPECT_EQ(
        Events()[0].pairs,
        (EventPairs{
            {"uid", "region.2"}, {"quick", "True"}, {"region_count", "2"}, {"playtime", "12.5"}}));
    EXPECT_EQ(Events()[1].pairs, (EventPairs{{"type", "buy_region"}, {"amount", "200"}}));
    ASSERT_EQ(mServices.shares->size(), 1u);
    EXPECT_EQ(mServices.shares->front(), "2|Unlocked Harbour! Share for 3 gems|Region Harbour");

    // Already owned: nothing is paid twice.
    EXPECT_FALSE(mManager->BuyRegion(Region(uid::kRegion2), false));
    EXPECT_EQ(Wallet().Gem, 800u);
    EXPECT_EQ(User().regions.size(), 2u);
    // With 10 gems the purchase fails, and the region list must stay as it was.
    Wallet().Gem = 10;
    EXPECT_FALSE(mManager->BuyRegion(Region(uid::kRegion3), false));
    EXPECT_EQ(User().regions.size(), 2u);
}

TEST_F(EconomyTest, CountsAndLists) {
    AddStore(uid::kStoreKorean1, 2, uid::kRegion1, 4);
    AddStore(uid::kStoreAmerican1, 1, uid::kRegion2, 2);
    // The player's first restaurant counts along with the one added on floor 2.
    EXPECT_EQ(mManager->GetStoreCountAtRegion(Region(uid::kRegion1)), 2);
    EXPECT_EQ(mManager->GetStoreListByRegion(Region(uid::kRegion2)).size(), 1u);
    // The highest level among restaurants of one kind, here 4 out of 1 and 4. A kind the player
    // does not own gives 0, so callers need no separate check.
    EXPECT_EQ(mManager->GetStoreMaxLevelByUid(uid::kStoreKorean1), 4u);
    EXPECT_EQ(mManager->GetStoreMaxLevelByUid(9999), 0u);
    // A floor number is unique only within its region, so the lookup needs both. Floor 2 exists in
    // region 1 but gives null for region 2.
    EXPECT_EQ(mManager->GetUserStore(2, uid::kRegion1)->lev, 4u);
    EXPECT_EQ(mManager->GetUserStore(1, uid::kRegion2)->uid, uid::kStoreAmerican1);
    EXPECT_EQ(mManager->GetUserStore(2, uid::kRegion2), nullptr);
    // With no dish of a cuisine learned the result is the word "none", which is also what the
    // events print.
    EXPECT_EQ(mManager->GetLastFooUid(FoodType::Italian), "none");
}

// ---- Chefs ------------------------------------------------------------------------------------

TEST_F(EconomyTest, GradeDrawTakesTheFirstRunningSumAtOrAboveTheDraw) {
    struct Case {
        float draw;
        std::uint32_t grade;
    };
    // Draws are compared with the running sum of the grade odds. 0.7 still falls in grade 1 while
    // 0.75 is already grade 2, and a draw of exactly 1.0 must still find the last grade.
    for (const auto c :
         {Case{0.0f, 1}, Case{0.7f, 1}, Case{0.75f, 2}, Case{0.95f, 3}, Case{1.0f, 3}}) {
        // Three grade draws with pool picks; no friends cached, so nothing else is drawn.
        engine::Random rng(std::make_unique<FixedBits>(std::deque<std::uint32_t>{DrawAtMost(c.draw),
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0,
                                                                                 0}));
        mManager->Settings().random = &rng;
        mManager->GenerateAppliedChefList();
        ASSERT_EQ(User().applied_chefs.size(), 3u);
        // Only the first applicant is checked, since the draw of the case decides that one's
        // grade. The zeros after it serve the remaining picks and stat rolls.
        EXPECT_EQ(Data().GetGrade(User().applied_chefs[0]), c.grade) << c.draw;
        // The settings hold the address of rng, which ends with this pass of the loop, so the
        // fixture's generator is put back first.
        mManager->Settings().random = &mServices.random;
    }
}

TEST_F(EconomyTest, ApplicantsAreDistinctUnemployedAndVisible) {
    AddChef(uid::kChef5, 0, 0);  // employed grade 3: its pool holds only chef 6
    // These applicants come from the fixture's ordinary generator, so one list proves little.
    // Repeating makes a duplicate or an employed chef likely to show.
    for (int round = 0; round < 30; ++round) {
        mManager->GenerateAppliedChefList();
        const auto& a = User().applied_chefs;
        ASSERT_EQ(a.size(), 3u);
        EXPECT_NE(a[0].uid, a[1].uid);
        EXPECT_NE(a[1].uid, a[2].uid);
        EXPECT_NE(a[0].uid, a[2].uid);
        for (const auto& chef : a) {
            EXPECT_NE(chef.uid, uid::kChef5);
            EXPECT_NE(chef.uid, uid::kChefHidden);
            // The three stats share a fixed number of points set by the grade. The split is
            // random, but no point may be lost or added.
            EXPECT_EQ(chef.stat_price + chef.stat_guest + chef.stat_speed,
                      Data().GetChefGradeByStar(chef.star)->initial_stat);
            EXPECT_FLOAT_EQ(chef.stat_type_bonus, 0.25f);
        }
        // Producing the list ends the search, so no appearance time may be left over.
        EXPECT_TRUE(User().chef_appear_time.empty());
    }
}

TEST_F(EconomyTest, EmptyGradePoolFallsBackByCoinFlip) {
    // Chefs 3 and 4 are the whole grade 2 pool, and employed chefs are not offered, so hiring both
    // empties it.
    AddChef(uid::kChef3, 0, 0);
    AddChef(uid::kChef4, 0, 0);  // grade 2 pool empty
    // Draw 0.75 -> grade 2; coin 0 -> the lower pool (grade 1), pick 0 -> chef 1.
    engine::Random rng(std::make_unique<FixedBits>(
        std::deque<std::uint32_t>{DrawAtLeast(0.75f), 0, 0, 0, 0, 0, 0, 0, DrawAtLeast(0.75f), 1}));
    // The fixed values are used in order: grade draw, coin, pick, five stat points of a grade 1
    // chef, then the second applicant's grade draw and coin. An additional draw anywhere in the
    // generation would shift all that follow.
    mManager->Settings().random = &rng;
    mManager->GenerateAppliedChefList();
    ASSERT_GE(User().applied_chefs.size(), 2u);
    EXPECT_EQ(User().applied_chefs[0].uid, uid::kChef1);
    EXPECT_EQ(Data().GetGrade(User().applied_chefs[1]), 3u);  // coin 1 -> the higher pool
}

TEST_F(EconomyTest, FriendDisguiseTakesOneGradeOneOrTwoApplicant) {
    // A single friend is known, so at most one applicant in a list can carry a friend's identity.
    MsgFacebookFriend fb;
    fb.uid = "fb_42";
    fb.name = "Friend";
    User().facebook_friends.push_back(fb);
    User().facebook_friends_saved = true;
    for (int round = 0; round < 10; ++round) {
        mManager->GenerateAppliedChefList();
        int friends = 0;
        for (const auto& a : User().applied_chefs) {
            if (a.is_facebook_friend) {
                ++friends;
                EXPECT_EQ(a.facebook_uid.Str(), "fb_42");
                EXPECT_LE(Data().GetGrade(a), 2u);
            }
        }
        // Only grades 1 and 2 can be disguised. If the draw gave three applicants above that, the
        // right number of friends is 0, so the expectation depends on the list.
        bool candidate = false;
        for (const auto& a : User().applied_chefs)
            candidate |= Data().GetGrade(a) <= 2;
        EXPECT_EQ(friends, candidate ? 1 : 0);
    }
    // A friend already hired as a chef is not offered again.
    MsgUserChef& hired = AddChef(uid::kChef1, 0, 0);
    // The hired chef is tied to the friend by facebook_uid, which takes the only friend out of the
    // random choice.
    hired.is_facebook_friend = true;
    hired.facebook_uid = "fb_42";
    EXPECT_EQ(mManager->GetRandomFacebookFriend(), nullptr);
    // A direct lookup still finds a friend who is already hired. It compares uids with case, so
    // "FB_42" finds nothing.
    EXPECT_NE(mManager->GetFacebookFriend("fb_42"), nullptr);
    EXPECT_EQ(mManager->GetFacebookFriend("FB_42"), nullptr);
}

TEST_F(EconomyTest, HireChefRecordsTheHireOnceAndAlwaysSendsTheEvent) {
    MsgUserChef applicant = mManager->GenerateRandomChefStat(*Data().GetChef(uid::kChef5), nullptr);
    std::vector<std::pair<std::string, double>> achievements;
    FakeCloudPort cloud;
    // Collects achievement reports. The port is installed just below and stays in place until the
    // test ends.
    cloud.onAchievement = [&](const std::string& id, double p) {
        achievements.emplace_back(id, p);
    };
    ScopedPort<PlayerCloudPort> installed(cloud);
    // The second argument tells whether the hire succeeded. With false no chef is added, but the
    // event is still sent with result False and a chef_count of 0.
    mManager->HireChef(applicant, false, false);
    EXPECT_TRUE(User().chefs.empty());
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].pairs, (EventPairs{{"uid", "chef.5"},
                                             {"facebook_friend", "False"},
                                             {"max_floor", "1"},
                                             {"playtime", "12.5"},
                                             {"chef_count", "0"},
                                             {"by_dia", "False"},
                                             {"result", "False"}}));
    MsgUserChef& hired = mManager->HireChef(applicant, true, true);
    // After a successful hire the result refers to the stored entry and not to the applicant
    // passed in, so later changes must go through it.
    EXPECT_EQ(&hired, &User().chefs.back());
    EXPECT_EQ(Events()[1].pairs.back(), (std::pair<std::string, std::string>{"result", "True"}));
    // Position 4 is chef_count. It is 1 because the chef is added before the event is built.
    EXPECT_EQ(Events()[1].pairs[4].second, "1");
    EXPECT_EQ(achievements, (std::vector<std::pair<std::string, double>>{{"ach_chef3", 100.0}}));
    ASSERT_EQ(mServices.shares->size(), 1u);
    EXPECT_EQ(mServices.shares->front(), "0|Hired Master Kim! Share for 3 gems|Chef Master Kim");

    mManager->FireChef(User().chefs[0]);
    mManager->WaitForPendingSaves();
    EXPECT_EQ(Events()[2].id, "fire_chef");
    // The count in the firing event still includes the chef being fired: one was employed, and the
    // event says 1.
    EXPECT_EQ(Events()[2].pairs[3], (std::pair<std::string, std::string>{"chef_count", "1"}));
    // Hiring the same chef again raises the hire count to 2 but adds no second entry to
    // hired_chefs. The failed attempt above counts in neither.
    mManager->HireChef(applicant, true, false);
    EXPECT_EQ(User().hired_chefs, std::vector<std::uint32_t>{uid::kChef5});
    EXPECT_EQ(User().chef_hire_count, 2u);
}

TEST_F(EconomyTest, GradeUpRerollsForTheNewGrade) {
    // A placed chef with some history, to separate what a promotion rerolls from what it keeps.
    MsgUserChef& chef = AddChef(uid::kChef1, 3, uid::kRegion1);
    chef.lev = 5;
    chef.sales_count = 77;
    // Far from the 0.25 expected below, so a bonus that was kept instead of rolled again would
    // show.
    chef.stat_type_bonus = 9.0f;
    mManager->GradeUpChef(chef);
    EXPECT_EQ(chef.lev, 1u);
    EXPECT_EQ(chef.star, 2u);
    // Eight points are the starting total of grade 2. The old stats are replaced by a new roll and
    // not added to.
    EXPECT_EQ(chef.stat_price + chef.stat_guest + chef.stat_speed, 8u);
    EXPECT_FLOAT_EQ(chef.stat_type_bonus, 0.25f);
    // Sales history and workplace survive the promotion; only level, star and stats start again.
    EXPECT_EQ(chef.sales_count, 77u);
    EXPECT_EQ(chef.floor, 3u);
}

TEST_F(EconomyTest, StatRollSplitsEveryPointByTheWeights) {
    // Weights 0.4 price, 0.3 guest: draws 0.1, 0.4, 0.69, 0.7, 1.0 -> price, guest, guest,
    // speed, speed.
    engine::Random rng(std::make_unique<FixedBits>(
        std::deque<std::uint32_t>{DrawAtLeast(0.1f), DrawAtLeast(0.4f), DrawAtLeast(0.69f),
                                  DrawAtLeast(0.7f), Draw24(16777215)}));
    // A draw below 0.4 goes to price, from 0.4 to below 0.7 to guest, and the rest to speed. The
    // values on the borders, 0.4 and 0.7, belong to the upper share.
    mManager->Settings().random = &rng;
    const MsgUserChef c = mManager->GenerateRandomChefStat(*Data().GetChef(uid::kChef1), nullptr);
    EXPECT_EQ(c.stat_price, 1u);
    EXPECT_EQ(c.stat_guest, 2u);
    EXPECT_EQ(c.stat_speed, 2u);
    EXPECT_EQ(c.lev, 1u);
    EXPECT_EQ(c.star, 1u);
}

TEST_F(EconomyTest, SearchTimerStoresTheEndAndCountsTowardsIt) {
    mManager->StartSearching();
    mManager->WaitForPendingSaves();
    EXPECT_TRUE(mManager->IsSearchingChefs());
    // The record keeps the end of the search and not its start: the clock stands at 10:00:00 and
    // the search lasts 600 seconds. The remaining time can therefore be worked out again after a
    // restart.
    EXPECT_EQ(User().chef_appear_time.Str(), "2026-12-25 10:10:00");
    // The sign runs upwards: negative while the search goes on, zero at its end and positive after
    // it. One second past the end gives +1.
    EXPECT_NEAR(mManager->GetRemainingTimeToSearch(), -600.0f, 0.01f);
    mClock->AdvanceMillis(601'000);
    EXPECT_NEAR(mManager->GetRemainingTimeToSearch(), 1.0f, 0.01f);
    // Passing the end time changes no state by itself. This call moves the player from searching
    // to waiting for a negotiation.
    mManager->SearchFinished();
    mManager->WaitForPendingSaves();
    EXPECT_FALSE(mManager->IsSearchingChefs());
    EXPECT_TRUE(mManager->IsWaitingForNegotiate());
    // A stamp that does not parse counts as an ended search instead of failing.
    User().chef_appear_time = "25/12/2026 10:10";
    EXPECT_EQ(mManager->GetRemainingTimeToSearch(), 0.0f);
}

TEST_F(EconomyTest, ChefPlacementLookups) {
    AddChef(uid::kChef1, 1, uid::kRegion1);
    // Region 1 is set but the floor is 0, so this chef is unplaced and missing from the region's
    // list, which holds one chef and not two.
    AddChef(uid::kChef2, 0, uid::kRegion1);
    AddChef(uid::kChef3, 1, uid::kRegion2);
    EXPECT_EQ(mManager->GetChefListByRegion(Region(uid::kRegion1)).size(), 1u);
    EXPECT_EQ(mManager->GetUserChefAtFloor(1, Region(uid::kRegion2))->uid, uid::kChef3);
    // Unlike the lookup above, this one takes no region, so a chef on that floor in either region
    // is enough.
    EXPECT_TRUE(mManager->ExistChefAtFloor(1));
    EXPECT_FALSE(mManager->ExistChefAtFloor(4));
}

// ---- Foods, skills, resources, researches ------------------------------------------------------

TEST_F(EconomyTest, UpgradeFoodPaysTheNextEntryAndSendsItsEvents) {
    // Learn the gem-priced American dish, then raise the Korean dish from 1 to 2.
    ASSERT_TRUE(mManager->UpgradeFood(*Data().GetFood(uid::kFoodAmerican1)));
    // A dish the player does not have yet is learned at level 1 with the same call, here for 100
    // of the 1000 gems.
    EXPECT_EQ(Wallet().Gem, 900u);
    ASSERT_TRUE(mManager->UpgradeFood(*Data().GetFood(uid::kFoodKorean1)));
    EXPECT_EQ(Wallet().Gold, 1'000'000u - 200u);
    EXPECT_EQ(mManager->GetUserFoodByUid(uid::kFoodKorean1)->lev, 2u);
    // A gem payment adds use_diamond after the upgrade event. The second upgrade is paid in gold
    // and sends only its own.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"levelup_food", "use_diamond", "levelup_food"}));
    EXPECT_EQ(Events()[0].pairs, (EventPairs{{"uid", "food.american.1"},
                                             {"level", "1"},
                                             {"food_korean", "food.korean.1"},
                                             {"food_american", "food.american.1"},
                                             {"food_japanese", "none"},
                                             {"food_italian", "none"},
                                             {"playtime", "12.5"}}));
    EXPECT_EQ(Events()[1].pairs, (EventPairs{{"type", "food"}, {"amount", "100"}}));
    // Without gold the upgrade is refused silently, so the number of events stays at three.
    Wallet().Gold = 0;
    EXPECT_FALSE(mManager->UpgradeFood(*Data().GetFood(uid::kFoodKorean1)));
    EXPECT_EQ(Events().size(), 3u);
    mManager->GetUserFoodByUid(uid::kFoodKorean1)->lev = 3;  // top level: refused, no crash
    // The wallet is filled again so that only the top level can be the reason for the refusal.
    Wallet().Gold = 1'000'000;
    EXPECT_FALSE(mManager->UpgradeFood(*Data().GetFood(uid::kFoodKorean1)));
}

TEST_F(EconomyTest, UpgradeSkillToTheTopOffersAShare) {
    const MsgSkill& skill = *Data().GetSkill(uid::kSkill4);
    // Three upgrades take the skill from unlearned to its top level, 3. Only the last one may
    // offer a share, hence the single entry checked below.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mManager->UpgradeSkill(skill));
    EXPECT_EQ(mManager->GetUserSkillByUid(uid::kSkill4)->lev, 3u);
    EXPECT_EQ(Ids(), (std::vector<std::string>(3, "upgrade_skill")));
    EXPECT_EQ(Events()[2].pairs,
              (EventPairs{{"uid", "skill.4"}, {"level", "3"}, {"playtime", "12.5"}}));
    ASSERT_EQ(mServices.shares->size(), 1u);
    EXPECT_EQ(mServices.shares->front(),
              "5|Mastered Fast Hands! Share for 3 gems|Skill Fast Hands");
    EXPECT_FLOAT_EQ(mManager->GetCookSpeedBonusByPassiveSkill(), 1.3f);

    mServices.events->clear();
    ASSERT_TRUE(mManager->UpgradeSkill(*Data().GetSkill(uid::kSkill6)));  // gem-priced
    EXPECT_EQ(Ids(), (std::vector<std::string>{"upgrade_skill", "use_diamond"}));
    // For skills the payment type carries the skill's uid, where dishes report just "food".
    EXPECT_EQ(Events()[1].pairs, (EventPairs{{"type", "upgrade_skill.6"}, {"amount", "50"}}));
}

TEST_F(EconomyTest, FoodUnlockNeedsARestaurantLevelInAnyRegion) {
    const MsgFood& dish = *Data().GetFood(uid::kFoodKorean2);  // required level 3
    // Level 2 is one short of the required 3. The second restaurant, in another region, reaches it
    // alone, so the best restaurant of the cuisine decides.
    User().stores[0].lev = 2;
    EXPECT_FALSE(mManager->IsFoodUnlocked(dish));
    AddStore(uid::kStoreKorean1, 1, uid::kRegion2, 3);
    EXPECT_TRUE(mManager->IsFoodUnlocked(dish));
}

TEST_F(EconomyTest, ResourcesStayWithinZeroAnd999) {
    // Counts in the player's record are stored by position in this table, so entry 1 here,
    // resources[1] and kResource2 all mean the same resource.
    const auto& table = Data().resources();
    struct Case {
        std::uint32_t start;
        bool gain;
        std::uint32_t want;
    };
    // Both limits are tested from one step away and from the limit itself. The counts are
    // unsigned, so using one at 0 would otherwise wrap to a huge number.
    for (const auto c :
         {Case{998, true, 999}, Case{999, true, 999}, Case{1, false, 0}, Case{0, false, 0}}) {
        User().resources[1] = c.start;
        if (c.gain) {
            mManager->GainResouce(table[1]);
        } else {
            mManager->UseResource(uid::kResource2);
        }
        EXPECT_EQ(User().resources[1], c.want) << c.start << (c.gain ? " gain" : " use");
    }
    MsgResource stranger = table[0];  // a copy is no element of the table
    // Gaining needs the table's own element, so the copy changes nothing. Reading a count accepts
    // the copy, as the 4 below shows.
    mManager->GainResouce(stranger);
    EXPECT_EQ(User().resources[0], 0u);
    EXPECT_EQ(mManager->GetResourceCount(stranger), 0);
    User().resources[0] = 4;
    EXPECT_EQ(mManager->GetResourceCount(stranger), 4);
    mManager->UseResource(12345u);  // unknown uid: nothing
}

TEST_F(EconomyTest, ResearchFactorsMultiplyOrAdd) {
    // Uid 9999 has no entry in the game data. It may be completed and recorded, but it must not
    // disturb the factors.
    for (auto u : {uid::kResearchPrice1, uid::kResearchPrice2, 9999u}) {
        MsgResearch r;
        r.uid = u;
        mManager->ResearchComplete(r);
    }
    EXPECT_NEAR(mManager->GetSellPriceBonusByResearch(), 1.32f, 1e-6);
    // Without a matching research or skill the result is the neutral value: 1 for bonuses that
    // multiply and 0 for those that are added.
    EXPECT_FLOAT_EQ(mManager->GetBuildCostReduceByResearch(), 1.0f);
    EXPECT_FLOAT_EQ(mManager->GetCriticalProbBonusByResearch(), 0.0f);
    EXPECT_FLOAT_EQ(mManager->GetSearchTimeBonusByPassiveSkill(), 0.0f);
}

TEST_F(EconomyTest, RevenueEstimate) {
    // Korean store level 1 sells dish korean.1 (level 1: 10 gold) to 6 guests a minute.
    EXPECT_EQ(Utils::CalcualteRevenuePerSec(User()), 1u);
    // Same floor number but the wrong region: a chef works for a restaurant only if both agree.
    AddChef(uid::kChef1, 1, uid::kRegion2);  // another region: not paired
    EXPECT_EQ(Utils::CalcualteRevenuePerSec(User()), 1u);
    MsgUserChef& chef = AddChef(uid::kChef1, 1, uid::kRegion1);
    chef.stat_price = 100;  // price x 2
    chef.stat_guest = 100;  // guests x 2, x 1.25 for the same cuisine
    chef.stat_type_bonus = 0.25f;
    // Price 10 x 2 = 20, guests 6 x 2 x 1.25 = 15, so 300 a minute or 5 a second.
    EXPECT_EQ(Utils::CalcualteRevenuePerSec(User()), 5u);
    // With no dish learned the restaurant has nothing to sell, and the estimate is 0.
    User().foods.clear();
    EXPECT_EQ(Utils::CalcualteRevenuePerSec(User()), 0u);
}

// ---- Chat identity, ignore list, advert timing -----------------------------------------------

TEST_F(EconomyTest, ChatIdentity) {
    ChatUserInfo info;
    FakeChatPort chat(info);
    ScopedPort<PlayerChatPort> installed(chat);
    // The word "name" in any mix of case counts as having no name chosen.
    for (const char* name : {"name", "NAME", "Name"}) {
        User().name = name;
        std::string got;
        // Starts at 5 so that the test sees the id being set to 0 even though the call returns
        // false.
        std::int32_t id = 5;
        EXPECT_FALSE(mManager->GetUserNameToChat(got, id));
        EXPECT_EQ(id, 0);
        mManager->UpdateChatUserInfo();
        EXPECT_EQ(info.userName, "");
        EXPECT_EQ(info.userGrade, 1);
    }
    User().name = "Chef Lee";
    mManager->UpdateChatUserInfo();
    EXPECT_EQ(info.userName, "Chef Lee");
    EXPECT_EQ(info.userId, UserDataManager::ChatNameHash("Chef Lee"));
    EXPECT_NE(info.userId, 0);
    // A single rename is recorded, so the three placeholder names before it were not passed on to
    // the chat.
    EXPECT_EQ(chat.renames, (std::vector<std::string>{"Chef Lee"}));  // the chat hears the name
    struct Case {
        std::size_t stores;
        std::int32_t grade;
    };
    // The grade goes up with every five restaurants, starting from 1: 5 give (5 - 1) / 5 + 1 = 1
    // and 6 give 2, likewise 25 give 5 and 26 give 6.
    for (const auto c : {Case{5, 1}, Case{6, 2}, Case{25, 5}, Case{26, 6}}) {
        User().stores.resize(c.stores);
        EXPECT_EQ(mManager->GetUserChatGrade(), c.grade) << c.stores;
    }
}

TEST_F(EconomyTest, IgnoreListKeepsTheProperty) {
    struct Step {
        bool add;
        const char* name;
        const char* property;
    };
    // The steps build on each other and must stay in order. Names are joined by commas in the
    // order they were added, and adding "kim" again changes nothing.
    const Step steps[] = {{true, "kim", "kim"},
                          {true, "lee", "kim,lee"},
                          {true, "kim", "kim,lee"},
                          {false, "kim", "lee"},
                          {false, "lee", ""}};
    for (const auto& s : steps) {
        s.add ? mManager->AddIgnoreList(s.name) : mManager->RemoveIgnoreList(s.name);
        EXPECT_EQ(mServices.prefs->GetString("ignore_list"), s.property) << s.name;
    }
    // Splitting the empty property gives one empty name and not an empty list, so the size of the
    // result does not tell whether anybody is ignored.
    EXPECT_EQ(mManager->IgnoreList(), std::vector<std::string>{""});
}

TEST_F(EconomyTest, VideoAdInterval) {
    // A new player has no advert time stored, which counts as ready at once.
    EXPECT_FALSE(mManager->IsWaitingForVideoAdInterval());
    EXPECT_EQ(mManager->GetRemainingSecondToVideoAdReady(), 0);
    User().last_video_ad_time = "2026-12-25 09:58:20";  // 100 s ago
    mClock->AdvanceMillis(700);
    EXPECT_TRUE(mManager->IsWaitingForVideoAdInterval());
    // The interval is 300 seconds. After 100.7 seconds 199.3 remain, and the fraction is cut off.
    EXPECT_EQ(mManager->GetRemainingSecondToVideoAdReady(), 199);
    User().last_video_ad_time = "2026-12-25 11:00:00";  // ahead: the clock was set back since
    EXPECT_TRUE(mManager->IsWaitingForVideoAdInterval());
    // A stamp in the future is limited to one full interval. Otherwise this hour's difference
    // would block adverts for 3600 seconds and more.
    EXPECT_EQ(mManager->GetRemainingSecondToVideoAdReady(), 300);
    User().last_video_ad_time = "not a date";
    // A stamp that cannot be read is treated like a missing one, so a damaged record cannot block
    // adverts for good.
    EXPECT_FALSE(mManager->IsWaitingForVideoAdInterval());
    EXPECT_EQ(mManager->GetRemainingSecondToVideoAdReady(), 0);
}

}  // namespace
}  // namespace pallamore::testing
