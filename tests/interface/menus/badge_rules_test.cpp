/*
 * Runs the badge rules over tables of small player states and compares each answer with the
 * expected light. The fixture loads adjusted game data and starts one player per test; Check then
 * empties the stores, dishes, chefs, skills and wallet before each row, so a row spells out
 * everything its answer depends on. Many rows stand in pairs on either side of a limit, such as
 * 200 and 199 gold for a dish level that costs 200.
 */
#include "interface/menus/badge_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {
namespace {

MsgPrice Gold(std::uint64_t amount) {
    MsgPrice price;
    price.type = PriceType::P_Gold;
    price.price = amount;
    return price;
}

// The fixture's data with a grade-up price for one-star chefs, a dish that needs the second
// Korean dish at level 2, and a store level that needs the first Korean dish at level 2.
class BadgeRulesTest : public PlayerTest {
  public:
    // The game data is edited before it is loaded and the player starts after that, so both rest
    // on the edited prices. The wallet is emptied last, so nothing the player starts with can
    // light a badge.
    void SetUp() override {
        MsgGameData doc = MakeGameData();
        for (MsgChefGrade& grade : doc.chefGrades) {
            if (grade.grade == 1) {
                grade.cost_gradeUp = Gold(500);
            }
        }
        for (MsgFood& food : doc.foods) {
            if (food.uid == uid::kFoodHidden) {
                MsgUidAndLevel needs;
                needs.uid = uid::kFoodKorean2;
                needs.lev = 2;
                food.required_food = needs;
            }
        }
        for (MsgStore& store : doc.stores) {
            // The list is indexed by level minus one. The sales sit on the level being left (entry
            // 0, level 1), the dish condition below on the level being entered (entry 2, level 3).
            store.upgrade_list[0].required_sales = 10;
            if (store.uid == uid::kStoreKorean1) {
                MsgUidAndLevel needs;
                needs.uid = uid::kFoodKorean1;
                needs.lev = 2;
                store.upgrade_list[2].levelup_condition = needs;
            }
        }
        // A failed load leaves SetUp at once, and the test body does not run on half-prepared
        // data.
        ASSERT_TRUE(GameDataManager::instance().LoadGameDataFromDocument(doc));
        MsgUser user;
        user.tutorial_finished = true;
        StartWith(user);
        Wallet().Gold = 0;
        Wallet().Gem = 0;
    }
    // Both accessors hand out references into the manager's own player, so what a row writes is
    // what the rule reads. They may be used only after StartWith.
    UserEncData& Wallet() { return *mManager->userEnc(); }
    MsgUser& User() { return *mManager->user(); }
    // The floor follows from the number of restaurants already owned: the first gets 0 + 1 = 1,
    // which the level costs in StoreBadge count on. The restaurant is always the Korean one, so
    // dishes of other kinds stay closed.
    void Store(std::uint32_t lev, std::uint64_t sales = 0) {
        MsgUserStore store;
        store.uid = uid::kStoreKorean1;
        store.lev = lev;
        store.floor = static_cast<std::uint32_t>(User().stores.size()) + 1;
        store.region = uid::kRegion1;
        store.total_sales_count = sales;
        User().stores.push_back(store);
    }
    void Dish(std::uint32_t u, std::uint32_t lev) {
        MsgUserFood food;
        food.uid = u;
        food.lev = lev;
        User().foods.push_back(food);
    }
    // Every chef comes from the same template, so a row with two chefs holds two records that
    // differ only in stars and level.
    void Chef(std::uint32_t star, std::uint32_t lev) {
        MsgUserChef chef;
        chef.uid = uid::kChef1;
        chef.star = star;
        chef.lev = lev;
        User().chefs.push_back(chef);
    }
    // Every skill learned at its last level: the skill badge has nothing left.
    void AllSkillsAtTop() {
        // Levels count from 1, so the length of the upgrade list is the last level. The skills are
        // added in the order of the game data, which lets a row pick skills[0] afterwards and
        // lower it.
        for (const MsgSkill& skill : GameDataManager::instance().skills()) {
            MsgUserSkill owned;
            owned.uid = skill.uid;
            owned.lev = static_cast<std::uint32_t>(skill.upgrade_list.size());
            User().skills.push_back(owned);
        }
    }

    struct Case {
        std::string name;
        // Rows reach the fixture through a BadgeRulesTest reference from inside the class TEST_F
        // derives, which protected members would not allow; that is why the helpers are public.
        std::function<void(BadgeRulesTest&)> arrange;
        bool lit;
    };
    // Only the fields cleared here are independent between rows. A helper that fills another part
    // of the player needs its own reset in this loop, or one row leaks into the next.
    void Check(const std::vector<Case>& cases,
               bool (*rule)(UserDataManager&, const GameDataManager&)) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            User().stores.clear();
            User().foods.clear();
            User().chefs.clear();
            User().skills.clear();
            Wallet().Gold = 0;
            Wallet().Gem = 0;
            c.arrange(*this);
            EXPECT_EQ(rule(*mManager, GameDataManager::instance()), c.lit);
        }
    }
};

// Each row silences the dishes it is not about, by putting them at their last level 3, keeping
// them closed or leaving their price uncovered. Gold then decides about a single dish.
TEST_F(BadgeRulesTest, FoodBadge) {
    // Korean dishes: 1 (required level 1), 2 (required level 3), hidden (needs dish 2 at
    // level 2); levels cost 100, 200, 300 gold; the American dish costs gems.
    Check(
        {
            {"nothing learned, no restaurant", [](auto& t) { t.Wallet().Gold = 10'000; }, false},
            {"learned below its last level, next level covered",
             [](auto& t) {
                 // Dishes 2 and hidden are at their last level, so only the step of dish 1 from
                 // level 1 to 2 is left, and it costs exactly the 200 gold given.
                 t.Store(1);
                 t.Dish(uid::kFoodKorean1, 1);
                 t.Dish(uid::kFoodKorean2, 3);
                 t.Dish(uid::kFoodHidden, 3);
                 t.Wallet().Gold = 200;
             },
             true},
            {"next level one gold short",
             [](auto& t) {
                 t.Store(1);
                 t.Dish(uid::kFoodKorean1, 1);
                 t.Dish(uid::kFoodKorean2, 3);
                 t.Dish(uid::kFoodHidden, 3);
                 t.Wallet().Gold = 199;
             },
             false},
            {"not learned, restaurant at the required level, first level covered",
             [](auto& t) {
                 // Only dish 2 is left to learn: the restaurant has the level 3 it requires, and
                 // its first level costs the 100 gold given.
                 t.Store(3);
                 t.Dish(uid::kFoodKorean1, 3);
                 t.Dish(uid::kFoodHidden, 3);
                 t.Wallet().Gold = 100;
             },
             true},
            {"not learned, restaurant one level low",
             [](auto& t) {
                 t.Store(2);
                 t.Dish(uid::kFoodKorean1, 3);
                 t.Dish(uid::kFoodHidden, 3);
                 t.Wallet().Gold = 100;
             },
             false},
            // With a restaurant at level 2 only the hidden dish can be open (the second dish
            // needs level 3, the American one an American restaurant).
            {"required dish not learned",
             [](auto& t) {
                 t.Store(2);
                 t.Dish(uid::kFoodKorean1, 3);
                 t.Wallet().Gold = 100;
             },
             false},
            {"required dish one level low",
             [](auto& t) {
                 t.Store(2);
                 t.Dish(uid::kFoodKorean1, 3);
                 t.Dish(uid::kFoodKorean2, 1);  // its own next level (200) is not covered
                 t.Wallet().Gold = 100;
             },
             false},
            {"required dish met",
             [](auto& t) {
                 // Dish 2 at level 2 opens the hidden dish, whose first level costs 100. One level
                 // lower, in the row above, the same gold lights nothing.
                 t.Store(2);
                 t.Dish(uid::kFoodKorean1, 3);
                 t.Dish(uid::kFoodKorean2, 2);  // its own next level (300) is not covered
                 t.Wallet().Gold = 100;
             },
             true},
        },
        &BadgeRules::FoodBadge);
}

TEST_F(BadgeRulesTest, ChefLevelupBadge) {
    Check(
        {
            {"one star at the top level, grade-up covered",
             [](auto& t) {
                 t.Chef(1, 5);
                 t.Wallet().Gold = 500;
             },
             true},
            {"grade-up not covered",
             [](auto& t) {
                 t.Chef(1, 5);
                 t.Wallet().Gold = 499;
             },
             false},
            {"below the top level",
             [](auto& t) {
                 t.Chef(1, 4);
                 t.Wallet().Gold = 500;
             },
             false},
            {"three stars never",
             [](auto& t) {
                 // The gold is far beyond the 500 of the grade-up, so a dark badge can only come
                 // from the stars.
                 t.Chef(3, 5);
                 t.Wallet().Gold = 1'000'000;
             },
             false},
            {"the second chef qualifies",
             [](auto& t) {
                 // The chef that cannot be graded up comes first, so a rule that looked at the
                 // first chef alone would fail here.
                 t.Chef(3, 5);
                 t.Chef(1, 5);
                 t.Wallet().Gold = 500;
             },
             true},
        },
        &BadgeRules::ChefLevelupBadge);
}

TEST_F(BadgeRulesTest, StoreBadge) {
    // Level 2 costs 2,000 gold on the first floor; level 1 needs 10 sales; level 3 needs the
    // first Korean dish at level 2.
    Check(
        {
            {"sales reached, cost covered",
             [](auto& t) {
                 t.Store(1, 10);
                 t.Wallet().Gold = 2000;
             },
             true},
            {"one sale short",
             [](auto& t) {
                 t.Store(1, 9);
                 t.Wallet().Gold = 2000;
             },
             false},
            {"cost not covered",
             [](auto& t) {
                 t.Store(1, 10);
                 t.Wallet().Gold = 1999;
             },
             false},
            {"next level needs a dish level the player lacks",
             [](auto& t) {
                 // Gold is plentiful in this row and the next, so the dish level alone, 1 against
                 // 2, decides between dark and lit.
                 t.Store(2, 10);
                 t.Dish(uid::kFoodKorean1, 1);
                 t.Wallet().Gold = 1'000'000;
             },
             false},
            {"the dish condition met",
             [](auto& t) {
                 t.Store(2, 10);
                 t.Dish(uid::kFoodKorean1, 2);
                 t.Wallet().Gold = 1'000'000;
             },
             true},
            {"the last level never",
             [](auto& t) {
                 // Sales and gold are both far above any limit used here; only the missing next
                 // level keeps the badge dark.
                 t.Store(5, 1000);
                 t.Wallet().Gold = 1'000'000;
             },
             false},
        },
        &BadgeRules::StoreBadge);
}

TEST_F(BadgeRulesTest, SkillBadge) {
    // Active skills cost 50, 100, 150 gems; the passive ones mostly gold.
    Check(
        {
            {"nothing covered", [](auto&) {}, false},
            {"a first level covered", [](auto& t) { t.Wallet().Gem = 50; }, true},
            {"every skill at its top level",
             [](auto& t) {
                 // With a million of both currencies, any skill that still had a level to buy
                 // would light the badge.
                 t.AllSkillsAtTop();
                 t.Wallet().Gold = 1'000'000;
                 t.Wallet().Gem = 1'000'000;
             },
             false},
            {"a learned skill's next level covered",
             [](auto& t) {
                 t.AllSkillsAtTop();
                 // One skill goes back to level 1 while the rest stay at the top, so its second
                 // level at 100 gems is the only thing to buy. The wallet holds no gold, and the
                 // next row fails with 99 gems.
                 t.User().skills[0].lev = 1;
                 t.Wallet().Gem = 100;
             },
             true},
            {"a learned skill's next level one gem short",
             [](auto& t) {
                 t.AllSkillsAtTop();
                 t.User().skills[0].lev = 1;
                 t.Wallet().Gem = 99;
             },
             false},
        },
        &BadgeRules::SkillBadge);
}

}  // namespace
}  // namespace pallamore::testing
