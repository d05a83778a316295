/*
 * Drives a restaurant through time and checks its guests, sales, till, chef experience and binding
 * to the player's records. Time moves only when a test steps the world, and SpawnGuest or FoodSold
 * can be called directly to skip the waiting. Chance is controlled by queueing raw random words in
 * mBits before the call that draws them. Tests built on case tables often run TearDown and SetUp
 * per case, so that sales, skills and till contents do not carry over. Results are read both from
 * the store and from the player's records, since a till that is filling runs ahead of its record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/core/world_store/store_test_support.hpp"

namespace pallamore::store_testing {
namespace {

using SimulationTest = StoreTest;

TEST_F(SimulationTest, GuestsComeAfterThreeSecondsOnScreenThenEveryInterval) {
    Store& store = Build();
    // A level's guest_visit of 20 is a rate per minute: 60 / 20 = 3 s.
    ASSERT_FLOAT_EQ(store.GuestInterval(), 3.0f);
    const struct {
        double until;
        std::size_t inside;
    } kSchedule[] = {{2.8, 0}, {3.2, 1}, {5.8, 1}, {6.2, 2}};
    double now = 0.0;
    for (const auto& step : kSchedule) {
        // The table holds absolute times, so each run covers only the difference: 2.8, 0.4, 2.6
        // and 0.4 s. The checks sit two frames of 0.1 s on either side of 3 s and 6 s, which
        // leaves room for rounding in the summed frame times.
        Run(step.until - now);
        now = step.until;
        EXPECT_EQ(store.GuestCountInside(), step.inside) << "at " << step.until << " s";
    }
}

TEST_F(SimulationTest, EleventhGuestWaitsOutsideAndWalksInWhenOneLeaves) {
    Store& store = Build();
    // Ten guests fit inside, so the eleventh is the first one that has to queue.
    for (int i = 0; i < 11; ++i) {
        store.SpawnGuest();
    }
    ASSERT_EQ(store.GuestCountInside(), 10u);
    ASSERT_EQ(store.GuestCountOutside(), 1u);

    engine::GameObject* leaving = store.RootGuest()->Child(0);
    // One call does both halves of the change: it detaches and deactivates the leaver, then lets
    // the queued guest in, so the inside count reads 10 before and after.
    store.OnGuestMoveOut(*leaving);
    EXPECT_EQ(leaving->Parent(), nullptr);
    EXPECT_FALSE(leaving->ActiveSelf());
    EXPECT_EQ(store.GuestCountInside(), 10u);
    EXPECT_EQ(store.GuestCountOutside(), 0u);
    // With the leaver detached, index 9 is the tenth and last child, the place of the guest that
    // has just walked in.
    engine::GameObject* last = store.RootGuest()->Child(9);
    EXPECT_TRUE(last->ActiveSelf());
    EXPECT_EQ(last->GetComponent<Guest>()->Floor(), 1u);
}

// The raw word whose draw (a 24-bit fraction) is the largest at or below `value`.
std::uint32_t DrawAtMost(float value) {
    // Truncation gives a first guess and the loop corrects it with the same float division as the
    // draw. For 0.5 the product is 8388607.5, so k starts at 8388607; its fraction rounds to just
    // under 0.5 and is kept. The guard on k stops the unsigned value from wrapping below 0.
    auto k = static_cast<std::uint32_t>(static_cast<double>(value) * 16777215.0);
    while (k > 0 && static_cast<float>(k) / 16777215.0f > value) {
        --k;
    }
    // The draw uses the top 24 bits of the word, so k moves up by 8 and the low byte stays 0.
    return k << 8;
}
// The raw word whose draw is the smallest above `value`.
std::uint32_t DrawAbove(float value) {
    // Works like DrawAtMost but steps upward. For 0.5 it starts at 8388607, which is not above the
    // value, and stops at 8388608. The argument must be below 1.0: at 1.0, k would reach 16777216
    // and the shift would push its only set bit out of the word, giving 0.
    auto k = static_cast<std::uint32_t>(static_cast<double>(value) * 16777215.0);
    while (static_cast<float>(k) / 16777215.0f <= value) {
        ++k;
    }
    return k << 8;
}

TEST_F(SimulationTest, WaitingTimeIsFiveSecondsOverTheCookSpeed) {
    struct Case {
        const char* name;
        std::uint32_t chef;    // 0: none
        std::uint32_t speed;   // the chef's speed stat, in per cent
        std::uint32_t chefDraw;
        bool instantSell;
        float want;
    };
    // The wait is 5 s / (1 + speed / 100), so 25 per cent gives 5 / 1.25 = 4 s. The instant sale
    // comes last because all cases share one world and the started skill stays on in it.
    const Case cases[] = {
        {"no chef", 0, 0, 0, false, 5.0f},
        {"a chef 25 % faster", uid::kChefPlain, 25, 0, false, 4.0f},
        // A Speed chef (0.4) cooks at once when its draw is at most its value.
        {"speed chef, draw at its value", uid::kChefSpeed, 0, DrawAtMost(0.4f), false, 0.0f},
        {"speed chef, draw above it", uid::kChefSpeed, 25, DrawAbove(0.4f), false, 4.0f},
        {"instant sale", uid::kChefPlain, 25, 0, true, 0.0f},
    };
    engine::GameObject* previous = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The former restaurant goes before its chef record is cleared below, so no live store is
        // left bound to a record that is gone. The zero step gives the destruction a frame to take
        // effect.
        if (previous != nullptr) {
            previous->Destroy();
            mWorld.Step(0.0);
        }
        User().chefs.clear();
        MsgUserChef* chef = nullptr;
        if (c.chef != 0) {
            chef = &AddChef(c.chef);
            // The stat is set before Build, so the store already sees it when the chef is bound.
            chef->stat_speed = c.speed;
        }
        Store& store = Build(chef);
        if (c.instantSell) {
            StartSkill(uid::kSkill1);
        }
        // The guest kind's draw first (1.0: the only kind), then the Speed chef's.
        mBits->words = {DrawAtMost(1.0f), c.chefDraw};
        // The queue was filled just above, after Build, so that the first word is still there for
        // the guest kind when this call draws.
        store.SpawnGuest();
        ASSERT_EQ(store.GuestCountInside(), 1u);
        EXPECT_FLOAT_EQ(store.RootGuest()->Child(0)->GetComponent<Guest>()->WaitingTime(), c.want);
        previous = &store.Owner();
    }
}

TEST_F(SimulationTest, GuestKindIsTheFirstWhoseRunningWeightReachesTheDraw) {
    // The weights are changed on a private copy of the document, for all the store levels, and
    // that copy is loaded before Build so the new store works from it. 0.5 and 0.25 are exact in
    // binary, so the running sums carry no rounding error.
    MsgGameData doc = MakeStoreGameData();
    for (MsgStoreUpgrade& level : doc.stores[0].upgrade_list) {
        level.guest_probs.clear();
        for (const auto& [u, weight] : {std::pair{uid::kGuest, 0.5f}, std::pair{uid::kGuestB, 0.25f},
                                        std::pair{uid::kGuestC, 0.25f}}) {
            MsgUidAndProb prob;
            prob.uid = u;
            prob.prob = weight;
            level.guest_probs.push_back(prob);
        }
    }
    ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));
    Store& store = Build();
    // Running sums 0.5, 0.75, 1.0: a draw equal to a sum still picks that kind.
    const struct {
        std::uint32_t draw;
        std::uint32_t kind;
    } cases[] = {{DrawAtMost(0.0f), uid::kGuest},  {DrawAtMost(0.5f), uid::kGuest},
                 {DrawAbove(0.5f), uid::kGuestB},  {DrawAtMost(0.75f), uid::kGuestB},
                 {DrawAbove(0.75f), uid::kGuestC}, {DrawAtMost(1.0f), uid::kGuestC}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // One word decides one guest. Six guests stay under the limit of ten inside, so each spawn
        // adds a child and index i is the guest of case i.
        mBits->words = {cases[i].draw};
        store.SpawnGuest();
        ASSERT_EQ(store.GuestCountInside(), i + 1);
        const Guest* guest = store.RootGuest()->Child(i)->GetComponent<Guest>();
        ASSERT_NE(guest->GuestInfo(), nullptr);
        EXPECT_EQ(guest->GuestInfo()->uid, cases[i].kind) << "case " << i;
    }
}

TEST_F(SimulationTest, NoGuestWhileTheTutorialShows) {
    Store& store = Build();
    mHud.tutorial = true;
    // Both ways in are covered: a direct spawn, and a run of 4 s that would pass the 3 s interval.
    store.SpawnGuest();
    Run(4.0);
    EXPECT_EQ(store.GuestCountInside(), 0u);
}

TEST_F(SimulationTest, FullTillStopsGuestsAndOffScreenSalesButInsideGuestsStillSell) {
    UserStore().lev = 3;  // till of 1,000
    Store& store = Build();
    store.SetStoredGoldToFull();
    // Filling the till by this call writes the player's record at once, unlike a sale, whose gold
    // reaches the record only when the fill has ended.
    EXPECT_EQ(User().stored_gold[0], 1000u);
    Run(4.0);
    EXPECT_EQ(store.GuestCountInside(), 0u);

    // Off screen, 10 s would hold three sales at the 3 s interval. The full till stops them all.
    store.SetVisible(false, false);
    Run(10.0);
    EXPECT_EQ(UserStore().total_sales_count, 0u);

    // A guest that was already inside completes: the sale counts, its gold is lost.
    store.FoodSold(nullptr);
    Run(1.0);
    EXPECT_EQ(UserStore().total_sales_count, 1u);
    EXPECT_EQ(store.StoredGold(), 1000u);
    EXPECT_EQ(User().stored_gold[0], 1000u);
}

TEST_F(SimulationTest, SaleFillsTheTillOverFollowingFrames) {
    // The three cases agree with a step of price / 25 rounded down, but at least 1: 1,000 gives
    // 40, while 40 gives 1 and 10 gives 1. The last case ends after ten steps because only 10 gold
    // fits.
    const struct {
        const char* name;
        std::uint32_t dishLevel;
        std::uint32_t storeLevel;
        std::uint64_t startTill;
        std::vector<std::uint64_t> steps;  // till increase at the sale, then per frame
        std::uint64_t finalTill;
    } kCases[] = {
        {"ten gold in steps of 1", 2, 1, 0, std::vector<std::uint64_t>(10, 1), 10},
        {"1,000 gold in 25 steps of 40", 3, 1, 0, std::vector<std::uint64_t>(25, 40), 1000},
        {"40 into 990 of 1,000 stops at the cap", 4, 3, 990, std::vector<std::uint64_t>(10, 1),
         1000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetDishLevel(c.dishLevel);
        UserStore().lev = c.storeLevel;
        User().stored_gold[0] = c.startTill;
        Store& store = Build();

        std::vector<std::uint64_t> steps;
        // Read before the sale, because FoodSold makes the first step itself and that increase
        // belongs in the list.
        std::uint64_t last = store.StoredGold();
        store.FoodSold(nullptr);
        // Sixty frames of 1/30 s are 2 s, well past the longest fill of 25 steps. Frame 5 falls
        // inside even the shortest fill of ten steps, which is why the unchanged record is checked
        // there.
        for (int frame = 0; frame < 60; ++frame) {
            if (store.StoredGold() != last) {
                steps.push_back(store.StoredGold() - last);
                last = store.StoredGold();
            }
            if (frame == 5) {
                // While the run fills the till the record keeps the last write.
                EXPECT_EQ(User().stored_gold[0], c.startTill);
            }
            mWorld.Step(1.0 / 30.0);
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(store.StoredGold(), c.finalTill);
        EXPECT_EQ(User().stored_gold[0], c.finalTill);
        // Revenue counts the full price even when the till cannot hold it: the capped case books
        // 40 though only 10 went in.
        EXPECT_EQ(UserStore().total_sales_revenue, kPriceByLevel[c.dishLevel - 1]);
    }
}

TEST_F(SimulationTest, FullTillIsCollectedWithTheAutoCollectSkillElseTheButtonBlinks) {
    for (const bool autoCollect : {true, false}) {
        SCOPED_TRACE(autoCollect ? "auto-collect" : "no auto-collect");
        TearDown();
        SetUp();
        if (autoCollect) {
            // Auto-collect is a passive skill here: owning it is enough, and StartSkill is not
            // needed.
            Own(uid::kSkill9);
        }
        SetDishLevel(4);  // 40
        UserStore().lev = 3;
        User().stored_gold[0] = 990;
        Store& store = Build();
        store.FoodSold(nullptr);
        Run(2.0, 1.0 / 30.0);
        if (autoCollect) {
            EXPECT_EQ(store.StoredGold(), 0u);
            EXPECT_EQ(User().stored_gold[0], 0u);
            // One gain of 1,000 means that collection waits until the till is full and then takes
            // all of it, not one gain per step. The 30 gold that did not fit is lost.
            EXPECT_EQ(mHud.gained, std::vector<std::uint64_t>{1000});
            EXPECT_EQ(mHud.blinks, 0);
        } else {
            EXPECT_EQ(store.StoredGold(), 1000u);
            EXPECT_TRUE(mHud.gained.empty());
            // The button blinks once when the fill ends at the cap, not on each later frame that
            // the till stays full.
            EXPECT_EQ(mHud.blinks, 1);
        }
    }
}

TEST_F(SimulationTest, CollectMoneyEmptiesTheTillIntoTheWallet) {
    User().stored_gold[0] = 700;
    Store& store = Build();
    store.CollectMoney();
    store.CollectMoney();  // empty: nothing more
    EXPECT_EQ(mHud.gained, std::vector<std::uint64_t>{700});
    EXPECT_EQ(store.StoredGold(), 0u);
    EXPECT_EQ(User().stored_gold[0], 0u);
}

TEST_F(SimulationTest, SellPriceWithChefResearchAndPriceUp) {
    // The draws column is the number of random words a real sale uses up. A critical probability
    // of 0 and a dish that is not owned both skip the draw, so a change here would shift the words
    // that later draws receive.
    const struct {
        const char* name;
        std::uint32_t chef;  // 0: none
        std::uint32_t research;
        bool priceUp;
        std::uint32_t dishLevel;
        std::uint64_t price;
        int draws;
    } kCases[] = {
        {"plain", 0, 0, false, 1, 100, 0},
        {"Price chef with skill value 1 always doubles", uid::kChefPrice, 0, false, 1, 200, 1},
        {"critical probability 0 never draws", 0, uid::kResearchCritical0, false, 1, 100, 0},
        {"critical probability 1 doubles", 0, uid::kResearchCritical1, false, 1, 200, 1},
        {"Price chef and critical both double", uid::kChefPrice, uid::kResearchCritical1, false, 1,
         400, 2},
        {"price-up value 2.5 doubles", 0, 0, true, 1, 200, 0},
        {"Marketing chef adds nothing to price-up", uid::kChefMarketing, 0, true, 1, 200, 0},
        {"dish not owned sells for nothing", uid::kChefPrice, uid::kResearchCritical1, true, 0, 0,
         0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetDishLevel(c.dishLevel);
        if (c.research != 0) {
            Research(c.research);
        }
        MsgUserChef* chef = c.chef != 0 ? &AddChef(c.chef) : nullptr;
        Store& store = Build(chef);
        if (c.priceUp) {
            // The price-up value of 2.5 counts as 2: the price becomes 200, not 250.
            StartSkill(uid::kSkill3);
            ASSERT_TRUE(ActiveSkillManager::instance->IsPriceUpActive());
        }
        // Cleared after the setup, so that only draws made by the price call are counted. With no
        // words queued each draw is 1.0, which still succeeds against a chance of exactly 1.
        mBits->draws = 0;
        EXPECT_EQ(store.GetFoodSellPrice(true), c.price);
        EXPECT_EQ(mBits->draws, c.draws);
        mBits->draws = 0;
        // The estimate includes price-up but leaves out the chances of the Price chef and of
        // critical research, so it is 100 or 200 even where the real sale reaches 400.
        EXPECT_EQ(store.GetFoodSellPrice(false), c.price == 0 ? 0 : (c.priceUp ? 200u : 100u));
        EXPECT_EQ(mBits->draws, 0) << "the estimate never draws";
    }
}

TEST_F(SimulationTest, NotOwnedDishSellsNothingAndEarnsNothingPerSecond) {
    Store& owned = Build();
    EXPECT_EQ(owned.GetRevenuePerSecond(), 33u);  // 100 gold every 3 s

    // The dish is removed under a store that is already bound. Its revenue falls to 0 with no new
    // SetStoreInfo, so the dish level is looked up at the time of the call.
    SetDishLevel(0);
    EXPECT_EQ(owned.GetRevenuePerSecond(), 0u);
    owned.FoodSold(nullptr);
    Run(1.0);
    EXPECT_EQ(UserStore().total_sales_count, 0u);
    EXPECT_EQ(owned.StoredGold(), 0u);
}

TEST_F(SimulationTest, MarketingChefRaisesTheGuestRateOnlyDuringGuestUp) {
    // Guest-up multiplies the 20 guests a minute by 2, and the Marketing chef raises that by 30
    // per cent: 20 * 2.6 = 52 a minute, or about 1.154 s. Without guest-up the chef's skill value
    // is not used.
    const struct {
        const char* name;
        std::uint32_t chef;
        bool guestUp;
        float interval;
    } kCases[] = {
        {"no chef", 0, false, 3.0f},
        {"no chef, guest-up x2", 0, true, 1.5f},
        {"Marketing chef without guest-up", uid::kChefMarketing, false, 3.0f},
        {"Marketing chef during guest-up: +30 %", uid::kChefMarketing, true, 60.0f / (20 * 2.6f)},
        {"other chef during guest-up", uid::kChefPlain, true, 1.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MsgUserChef* chef = c.chef != 0 ? &AddChef(c.chef) : nullptr;
        Store& store = Build(chef);
        if (c.guestUp) {
            StartSkill(uid::kSkill2);
            // Called by hand because the test does not step the world after the skill starts.
            store.UpdateGuestInterval();
        }
        EXPECT_NEAR(store.GuestInterval(), c.interval, 1e-4f);
    }
}

TEST_F(SimulationTest, ChefLevelsUpAtTheSalesThresholdUnlessAtTheGradeCap) {
    // Level 2 asks for 10 sales. The reductions multiply: an Exp chef gives 10 * 0.5 = 5, research
    // 10 * 0.8 = 8, and both together 10 * 0.5 * 0.8 = 4; adding them would give 3.
    const struct {
        const char* name;
        std::uint32_t chef;
        std::uint32_t lev;
        bool expResearch;
        int threshold;  // sales to the level-up; 0: never
    } kCases[] = {
        {"plain chef needs 10", uid::kChefPlain, 1, false, 10},
        {"Exp chef 0.5 needs 5", uid::kChefExp, 1, false, 5},
        {"research 0.2 needs 8", uid::kChefPlain, 1, true, 8},
        {"Exp chef and research need 4", uid::kChefExp, 1, true, 4},
        {"chef at the grade cap counts nothing", uid::kChefPlain, 5, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.expResearch) {
            Research(uid::kResearchExp);
        }
        MsgUserChef& chef = AddChef(c.chef, 1, c.lev);
        Store& store = Build(&chef);
        // Sales stop one short of the threshold so that the next one must trigger the level-up.
        // The capped chef gets 12, more than the 10 that would raise a plain chef.
        const int sales = c.threshold == 0 ? 12 : c.threshold - 1;
        for (int i = 0; i < sales; ++i) {
            store.FoodSold(nullptr);
        }
        EXPECT_EQ(mHud.levelUps, 0);
        EXPECT_EQ(chef.sales_count, c.threshold == 0 ? 0u : static_cast<std::uint64_t>(sales));
        if (c.threshold != 0) {
            // The store only asks the HUD for the level-up; the fixture's HUD raises lev and
            // clears sales_count, which is what the checks below read.
            store.FoodSold(nullptr);
            EXPECT_EQ(mHud.levelUps, 1);
            EXPECT_EQ(chef.lev, c.lev + 1);
            EXPECT_EQ(chef.sales_count, 0u);
        }
    }
}

TEST_F(SimulationTest, OffScreenSalesRunOnTheIntervalAndTheGuestSchedulePauses) {
    Store& store = Build();
    Run(2.0);
    store.SetVisible(false, false);
    // Off-screen sales keep their own clock. Had the 2 s already spent on screen counted, the
    // first sale would have come after 1 s; instead it comes between 2.8 and 3.2 s.
    Run(2.8);
    EXPECT_EQ(UserStore().total_sales_count, 0u);
    Run(0.4);
    EXPECT_EQ(UserStore().total_sales_count, 1u);
    Run(3.0);
    EXPECT_EQ(UserStore().total_sales_count, 2u);
    EXPECT_EQ(store.GuestCountInside(), 0u) << "no guest objects off screen";

    // Back on screen the guest schedule resumes where it stopped (2 s of 3 s).
    store.SetVisible(true, false);
    // The guest clock stood at 2 s, so it reaches 2.8 s here with nobody inside and passes 3 s in
    // the next run.
    Run(0.8);
    EXPECT_EQ(store.GuestCountInside(), 0u);
    Run(0.4);
    EXPECT_EQ(store.GuestCountInside(), 1u);
}

TEST_F(SimulationTest, VisibilityPausesGuestsAndHidesSkillEffects) {
    Store& store = Build();
    store.SpawnGuest();
    store.SpawnGuest();
    // This effect appears in a restaurant without a chef, unlike the cooking effect of skill 1,
    // which needs one.
    store.ShowSkillEffect(*GameDataManager::instance().GetSkill(uid::kSkill3), true);
    ASSERT_NE(store.SkillEffect(3), nullptr);

    // Hiding keeps the guests and the effect alive: guests are paused in place and the effect is
    // only deactivated, so showing the store again restores both.
    store.SetVisible(false, false);
    EXPECT_FALSE(store.IsVisible());
    for (engine::GameObject* guest : store.RootGuest()->Children()) {
        EXPECT_TRUE(guest->GetComponent<Guest>()->IsPaused());
    }
    EXPECT_FALSE(store.SkillEffect(3)->ActiveSelf());

    store.SetVisible(true, false);
    for (engine::GameObject* guest : store.RootGuest()->Children()) {
        EXPECT_FALSE(guest->GetComponent<Guest>()->IsPaused());
    }
    EXPECT_TRUE(store.SkillEffect(3)->ActiveSelf());

    // In placement mode only a forced change applies.
    store.SetChefLocateMode(true, nullptr);
    store.SetVisible(false, false);
    EXPECT_TRUE(store.IsVisible());
    // The second argument is the force flag. The same request without it has just been ignored.
    store.SetVisible(false, true);
    EXPECT_FALSE(store.IsVisible());
}

TEST_F(SimulationTest, RemoveAllGuestsReturnsInsideAndQueuedGuestsToThePool) {
    Store& store = Build();
    // Twelve guests give ten inside and two queued, so both groups are there to be removed.
    for (int i = 0; i < 12; ++i) {
        store.SpawnGuest();
    }
    // The guests are collected before the removal so that each can still be inspected after it has
    // left the restaurant.
    std::vector<engine::Handle<engine::GameObject>> all;
    for (engine::GameObject* guest : store.RootGuest()->Children()) {
        all.emplace_back(guest);
    }
    store.RemoveAllGuests();
    EXPECT_EQ(store.GuestCountInside(), 0u);
    EXPECT_EQ(store.GuestCountOutside(), 0u);
    for (const auto& guest : all) {
        // A returned guest is inactive and has floor 0; a guest in use carries the floor of its
        // restaurant.
        EXPECT_EQ(guest->GetComponent<Guest>()->Floor(), 0u);
        EXPECT_FALSE(guest->ActiveSelf());
    }
    // Every pooled guest is free again: twelve new guests need no new copies beyond the first.
    const std::size_t pooled = mPool->GuestPoolSize(0);
    for (int i = 0; i < 12; ++i) {
        store.SpawnGuest();
    }
    EXPECT_EQ(mPool->GuestPoolSize(0), pooled);
}

TEST_F(SimulationTest, RecordListThatMovesKeepsTheStoreAndChefBound) {
    MsgUserChef& chef = AddChef(uid::kChefPlain);
    Store& store = Build(&chef);
    // Hiring and building grow the lists; their records move in memory.
    for (int i = 0; i < 64; ++i) {
        AddChef(uid::kChefAmerican);
        MsgUserStore other = UserStore();
        // The copies get floors 2 to 65, so floor 1 still belongs to the bound restaurant alone.
        other.floor = static_cast<std::uint32_t>(i + 2);
        User().stores.push_back(other);
        User().stored_gold.push_back(0);
    }
    store.FoodSold(nullptr);
    EXPECT_EQ(User().stores.front().total_sales_count, 1u);
    EXPECT_EQ(User().chefs.front().sales_count, 1u);
    EXPECT_EQ(store.UserStore(), &User().stores.front());
    EXPECT_EQ(store.WorkingChef(), &User().chefs.front());
}

TEST_F(SimulationTest, RecordInsertedAheadKeepsTheStoreAndChefOnTheirOwnRecords) {
    // Room in the lists: records put in ahead shift the bound ones up a place without the lists
    // moving in memory, so the old addresses now hold the new records.
    User().stores.reserve(8);
    // The till amounts lie in a list parallel to the stores, one entry per store at the same
    // index. Any insertion into one has to be matched in the other, or a store would use its
    // neighbour's gold.
    User().stored_gold.reserve(8);
    User().chefs.reserve(8);
    MsgUserChef& chef = AddChef(uid::kChefPlain);
    Store& store = Build(&chef);
    MsgUserStore other = UserStore();
    // The copy shares its uid with the bound restaurant and differs by floor, so the uid alone
    // could not tell the two records apart.
    other.floor = 9;
    other.total_sales_count = 0;
    User().stores.insert(User().stores.begin(), other);
    User().stored_gold.insert(User().stored_gold.begin(), 0);
    MsgUserChef otherChef;
    otherChef.uid = uid::kChefAmerican;
    otherChef.floor = 9;
    User().chefs.insert(User().chefs.begin(), otherChef);

    // The sale has to land on index 1 in both lists. A store that kept its old addresses or index
    // 0 would credit the newcomers, which the zero counts below rule out.
    store.FoodSold(nullptr);
    EXPECT_EQ(store.UserStore(), &User().stores[1]);
    EXPECT_EQ(store.WorkingChef(), &User().chefs[1]);
    EXPECT_EQ(User().stores[1].total_sales_count, 1u);
    EXPECT_EQ(User().stores[0].total_sales_count, 0u);
    EXPECT_EQ(User().chefs[1].sales_count, 1u);
    EXPECT_EQ(User().chefs[0].sales_count, 0u);
}

}  // namespace
}  // namespace pallamore::store_testing
