/*
 * Builds two repeatable protobuf messages to measure and check the record codecs with: a full
 * game-data document, and the record of a player who owns nearly everything in it. A Maker holds
 * the seeded random generator and the uid counter, and the Add functions share one while they fill
 * the tables of the same message. Later tables look up uids in earlier ones by index, so the calls
 * must keep their order. The player record takes its uids from the finished game data and uses a
 * Maker of its own for numbers alone. A draw added or removed changes the random values after it.
 */
#include "bench/codec/sample_content.hpp"

#include <random>
#include <string>

namespace pallamore::bench {
namespace {

// The cuisine number, 0 to 8, is both the index into kCuisineNames and the value cast to FoodType.
// A larger count without new names would leave null pointers at the end of that array, and the
// string ids cannot be built from those.
constexpr int kCuisines = 9;
constexpr int kStoresPerCuisine = 3;
// Nine cuisines of five make 45 foods. AddGuestsAndTips draws food indexes 0 to 44 and AddStores
// spreads the store levels over 5 foods, both as plain numbers, so they have to follow a change
// here.
constexpr int kFoodsPerCuisine = 5;
constexpr int kRegions = 3;
// The player record puts ten stores in each region, so this may be at most ten times kRegions.
// With 31 floors, floor index 30 would ask for region index 3, one past the last.
constexpr int kFloors = 30;
constexpr int kChefs = 50;
constexpr int kQuests = 150;
constexpr int kResearches = 60;
constexpr int kResources = 10;
constexpr int kSkills = 9;
// Skills 1 to 3 are the active ones, and the player record holds one used time and one cooltime
// for each.
constexpr int kActiveSkills = 3;

const char* const kCuisineNames[kCuisines] = {
    "korean", "american", "japanese", "italian", "dessert", "chinese", "thai", "french", "mexican"};

// Field values as the content tool would write them: every value set is not its default, so that
// both codecs write the same bytes for the same record.
class Maker {
  public:
    // The same seed gives the same content with the same standard library. The sequence of
    // std::mt19937 is fixed by the standard, but the way the distributions turn it into numbers is
    // left to the library.
    explicit Maker(std::uint32_t seed) : mRandom(seed) {}

    // Both ends are included, and low must not be above high. Callers that fill a single field
    // pass a low end of at least 1, because 0 would be a default; a low end of 0 is used for
    // indexes.
    std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(mRandom);
    }
    std::uint64_t Between64(std::uint64_t low, std::uint64_t high) {
        return std::uniform_int_distribution<std::uint64_t>(low, high)(mRandom);
    }
    // The low end of 0.01 keeps a weight from ever being 0. Weights are drawn one by one, so those
    // of a list do not add up to 1.
    float Weight() { return std::uniform_real_distribution<float>(0.01f, 1.0f)(mRandom); }
    // Named is the only caller, so the uid table ascends without gaps: its entry 0 has uid
    // 1,000,001 and entry 79, the last setting, 1,000,080. An entity added in the middle shifts
    // the uids of all that follow.
    std::uint32_t NextUid() { return mNextUid++; }

    // A string id in the uid table for a new entity; returns the entity's uid.
    std::uint32_t Named(Protocol::MsgGameData& data, const std::string& stringId) {
        // Callers hold a pointer to the entity they are filling while this adds to the uid table.
        // That is a different repeated field, so their pointer stays valid.
        const std::uint32_t uid = NextUid();
        auto* entry = data.add_uids();
        entry->set_uid(uid);
        entry->set_str_uid(stringId);
        return uid;
    }
    // A localized text's uid (the uid table also names the texts).
    std::uint32_t Text(Protocol::MsgGameData& data, const std::string& key) {
        // The text key "food.korean.1.name" is entered as "str.food.korean.1.name", which keeps it
        // apart from the entity "food.korean.1".
        return Named(data, "str." + key);
    }

    void Gold(Protocol::MsgPrice* price, std::uint64_t amount) {
        // The default currency is gold: type is not set.
        const std::uint64_t unit = 10'000'000'000'000'000ull;
        // An amount is split at 10^16 into a lower and an upper part: 25,000,000,000,000,000 gives
        // price 5,000,000,000,000,000 and price_upper 2. Below 10^16 the upper part would be 0,
        // its default, and is left out.
        price->set_price(amount % unit);
        if (amount >= unit) {
            price->set_price_upper(amount / unit);
        }
    }
    // Gem amounts are not split. The largest one asked for here is 5,000, for the quick purchase
    // of a region.
    void Gems(Protocol::MsgPrice* price, std::uint64_t amount) {
        price->set_type(Protocol::P_Gem);
        price->set_price(amount);
    }

  private:
    std::mt19937 mRandom;
    // Every Maker starts from here again, so two of them naming entities in one message would hand
    // out the same uids.
    std::uint32_t mNextUid = 1'000'001;
};

// The 80 settings go through six kinds in turn, each with its value in the field that belongs to
// its type. Kind 0, the integer, is the default type and so sets none.
void AddSettings(Maker& maker, Protocol::MsgGameData& data) {
    for (int i = 0; i < 80; ++i) {
        auto* setting = data.add_settings();
        setting->set_uid(maker.Named(data, "setting_key_" + std::to_string(i)));
        switch (i % 6) {
            case 0:
                setting->set_v_int(static_cast<std::int32_t>(maker.Between(1, 100000)));
                break;
            case 1:
                setting->set_type(Protocol::MsgSetting::String);
                setting->set_v_string("255,128," + std::to_string(i));
                break;
            case 2:
                setting->set_type(Protocol::MsgSetting::Float);
                setting->set_v_float(maker.Weight());
                break;
            case 3:
                setting->set_type(Protocol::MsgSetting::Uid);
                // These are the first 1,000 uids. Most are not handed out yet at this point, but
                // the stores alone add more than 2,700 entries, so each of them names something in
                // the finished document.
                setting->set_v_uid(maker.Between(1'000'001, 1'001'000));
                break;
            case 4:
                setting->set_type(Protocol::MsgSetting::Price);
                maker.Gems(setting->mutable_v_price(), maker.Between(1, 500));
                break;
            default:
                setting->set_type(Protocol::MsgSetting::Bool);
                setting->set_v_bool(true);
                break;
        }
    }
}

void AddFoods(Maker& maker, Protocol::MsgGameData& data) {
    for (int cuisine = 0; cuisine < kCuisines; ++cuisine) {
        // Starting again at 0 for each cuisine keeps the chain of required foods inside that
        // cuisine; its first food requires nothing.
        std::uint32_t previous = 0;
        for (int n = 1; n <= kFoodsPerCuisine; ++n) {
            const std::string id =
                std::string("food.") + kCuisineNames[cuisine] + "." + std::to_string(n);
            auto* food = data.add_foods();
            food->set_uid(maker.Named(data, id));
            if (previous != 0) {
                auto* required = food->mutable_required_food();
                required->set_uid(previous);
                // At most level 20 is asked for, and a food has at least 20 levels, so the
                // requirement can be met.
                required->set_lev(maker.Between(5, 20));
            }
            // Cuisine 0 is the default food type and is left unset. The other functions treat a
            // remainder of 0 in the same way.
            if (cuisine != 0) {
                food->set_type(static_cast<Protocol::FoodType>(cuisine));
            }
            food->set_required_level(static_cast<std::uint32_t>(n * 10));
            food->set_icon("icn_" + id);
            food->set_name(maker.Text(data, id + ".name"));
            food->set_desc(maker.Text(data, id + ".desc"));
            food->set_icon_small(id);
            const std::uint32_t levels = maker.Between(20, 30);
            std::uint64_t price = maker.Between(5, 50);
            for (std::uint32_t lev = 1; lev <= levels; ++lev) {
                auto* upgrade = food->add_upgrade_list();
                upgrade->set_lev(lev);
                upgrade->set_sell_price(price);
                maker.Gold(upgrade->mutable_learn_cost(), price * 40);
                // Integer growth of about 30 percent a level: a first price of 5 goes to 7, 10 and
                // 14, with learn costs of 200, 280, 400 and 560. Even from 50 over 30 levels the
                // costs stay far below the split in Gold.
                price = price * 13 / 10 + 1;
            }
            previous = food->uid();
        }
    }
}

void AddGuestsAndTips(Maker& maker, Protocol::MsgGameData& data) {
    for (int i = 1; i <= 12; ++i) {
        auto* guest = data.add_guests();
        guest->set_uid(maker.Named(data, "guest." + std::to_string(i)));
        guest->set_object_template("Guest_" + std::to_string(i));
        for (int j = 0; j < 3; ++j) {
            auto* prob = guest->add_food_probs();
            // Needs the 45 foods to be there already. The three draws are independent, so a guest
            // can list the same food twice.
            prob->set_uid(data.foods(static_cast<int>(maker.Between(0, 44))).uid());
            prob->set_prob(maker.Weight());
        }
    }
    for (int i = 1; i <= 5; ++i) {
        auto* tip = data.add_tips();
        tip->set_uid(maker.Named(data, "tip." + std::to_string(i)));
        tip->set_object_template("Tip_" + std::to_string(i));
        tip->set_amount(maker.Between(10, 10000));
    }
}

// The stats and grades come first because each chef takes the uids of one of both.
void AddChefTables(Maker& maker, Protocol::MsgGameData& data) {
    for (int i = 1; i <= 5; ++i) {
        auto* stat = data.add_chefstats();
        stat->set_uid(maker.Named(data, "chefstat." + std::to_string(i)));
        stat->set_prob_stat_price(0.4f);
        stat->set_prob_stat_guest(0.35f);
        stat->set_prob_stat_speed(0.25f);
    }
    for (std::uint32_t grade = 1; grade <= 4; ++grade) {
        auto* record = data.add_chefgrades();
        record->set_uid(maker.Named(data, "chefgrade." + std::to_string(grade)));
        record->set_grade(grade);
        record->set_initial_stat(grade * 10);
        record->set_stat_inc(grade * 2);
        record->set_type_bonus_inc(0.01f * static_cast<float>(grade));
        record->set_weight_cost(1.5f);
        maker.Gems(record->mutable_cost_gradeup(), grade * 100);
        record->set_max_lv(grade * 10);
    }
    for (std::uint32_t lev = 2; lev <= 31; ++lev) {
        auto* sales = data.add_chefsales();
        sales->set_uid(maker.Named(data, "chefsales." + std::to_string(lev)));
        sales->set_lev(lev);
        // Widened before the multiplication so that it is done in 64 bits; the amounts run from
        // 400 at level 2 to 96,100 at level 31.
        sales->set_amount(std::uint64_t{lev} * lev * 100);
    }
    for (int i = 1; i <= kChefs; ++i) {
        const std::string id = "chef." + std::to_string(i);
        auto* chef = data.add_chefs();
        chef->set_uid(maker.Named(data, id));
        chef->set_name(maker.Text(data, id + ".name"));
        chef->set_desc(maker.Text(data, id + ".desc"));
        chef->set_icon("icn_" + id);
        chef->set_object_template("Chef_" + std::to_string(i));
        // Index 0 holds grade 1, so chef 1 gets grade 2, chef 3 grade 4 and chef 4 grade 1.
        chef->set_grade(data.chefgrades(i % 4).uid());
        if (i % kCuisines != 0) {
            chef->set_type(static_cast<Protocol::FoodType>(i % kCuisines));
        }
        chef->set_stat_type(data.chefstats(i % 5).uid());
        chef->set_cost_min(maker.Between64(1000, 100000));
        chef->set_cost_max(chef->cost_min() * 3);
        chef->set_cost_inc(1.1f);
        // Gives the skill values 2 to 8. Every eighth chef has no skill type set, and value 1 is
        // not given to any.
        if (i % 8 != 0) {
            chef->set_skilltype(static_cast<Protocol::MsgChef::ChefSkill>(1 + i % 8));
        }
        chef->set_skill_value(maker.Weight());
        chef->set_dialog_appear(maker.Text(data, id + ".appear"));
        chef->set_dialog_success(maker.Text(data, id + ".success"));
        chef->set_dialog_fail(maker.Text(data, id + ".fail"));
        chef->set_cost_dia(maker.Between(50, 900));
        chef->set_skill_desc(maker.Text(data, id + ".skill"));
        chef->set_type_bonus(maker.Weight());
        chef->set_prefix("prefix_" + std::to_string(i));
        chef->set_idle_sprite("idle_" + std::to_string(i));
        if (i % 10 == 0) {
            chef->set_ishidden(true);
        }
    }
}

void AddStores(Maker& maker, Protocol::MsgGameData& data) {
    for (int cuisine = 0; cuisine < kCuisines; ++cuisine) {
        for (int n = 1; n <= kStoresPerCuisine; ++n) {
            const std::string id =
                std::string("store.") + kCuisineNames[cuisine] + "." + std::to_string(n);
            auto* store = data.add_stores();
            store->set_uid(maker.Named(data, id));
            if (cuisine != 0) {
                store->set_type(static_cast<Protocol::FoodType>(cuisine));
            }
            // At least 50 levels, so that the level 30 asked of the previous store below can be
            // reached.
            const std::uint32_t levels = maker.Between(50, 100);
            std::uint64_t cost = maker.Between(100, 1000);
            for (std::uint32_t lev = 1; lev <= levels; ++lev) {
                auto* upgrade = store->add_upgrade_list();
                upgrade->set_name(maker.Text(data, id + ".lv" + std::to_string(lev)));
                upgrade->set_desc(maker.Text(data, id + ".lv" + std::to_string(lev) + ".desc"));
                upgrade->set_object_template("Store_" + id + "_" + std::to_string(1 + lev / 10));
                upgrade->set_icon("icn_" + id);
                upgrade->set_grade(1 + lev / 25);
                upgrade->set_lev(lev);
                maker.Gold(upgrade->mutable_cost(), cost);
                upgrade->set_required_sales(std::uint64_t{lev} * 50);
                upgrade->set_guest_visit(10 + lev);
                upgrade->set_gold_capacity(cost * 5);
                for (int g = 0; g < 3; ++g) {
                    auto* prob = upgrade->add_guest_probs();
                    prob->set_uid(data.guests(static_cast<int>(maker.Between(0, 11))).uid());
                    prob->set_prob(maker.Weight());
                }
                // Spreads the levels over the five foods of the cuisine. The divisor is levels +
                // 1, so that the top level stays at offset 4: with 50 levels, level 10 gives 50 /
                // 51 = 0, level 11 gives 55 / 51 = 1 and level 50 gives 250 / 51 = 4. Dividing by
                // levels would give 5 at the top, a food of the next cuisine or one past the end.
                const auto& food = data.foods(cuisine * kFoodsPerCuisine +
                                              static_cast<int>(lev * 5 / (levels + 1)));
                upgrade->set_food_sell(food.uid());
                // Every tenth level asks for a food level of a fifth of its own number. Level 100
                // asks for 20, which every food has.
                if (lev % 10 == 0) {
                    auto* condition = upgrade->mutable_levelup_condition();
                    condition->set_uid(food.uid());
                    condition->set_lev(lev / 5);
                }
                // Grows by about 15 percent a level: 100 goes to 122 and then 147. The highest
                // start, 1,000, over 100 levels ends near 1.07 billion, so neither this product
                // nor the capacity of five times the cost comes near the 64-bit limit.
                cost = cost * 23 / 20 + 7;
            }
            if (n > 1) {
                auto* condition = store->add_build_condition();
                // The store being filled is already the last in the list, so the one before it is
                // at size - 2. As n is above 1, that one is of the same cuisine.
                condition->set_uid(data.stores(data.stores_size() - 2).uid());
                condition->set_lev(30);
            }
            store->set_min_floor(static_cast<std::uint32_t>(n * 3));
        }
    }
}

void AddFloorsAndRegions(Maker& maker, Protocol::MsgGameData& data) {
    for (std::uint32_t number = 1; number <= kFloors; ++number) {
        auto* floor = data.add_floors();
        floor->set_uid(maker.Named(data, "floor." + std::to_string(number)));
        floor->set_floor(number);
        floor->set_weight_price(1.0f + 0.1f * static_cast<float>(number));
        for (int t = 0; t < 2; ++t) {
            auto* prob = floor->add_tip_probs();
            // Uses the first two of the five tips, which must have been added before.
            prob->set_uid(data.tips(t).uid());
            prob->set_prob(maker.Weight());
        }
        floor->add_chef_grade_probs(0.7f);
        floor->add_chef_grade_probs(0.25f);
        floor->add_chef_grade_probs(0.05f);
        floor->set_weight_build_cost(0.05f * static_cast<float>(number));
        floor->set_tip_drop_prob(0.01f);
    }
    for (int n = 1; n <= kRegions; ++n) {
        const std::string id = "region." + std::to_string(n);
        auto* region = data.add_regions();
        region->set_uid(maker.Named(data, id));
        // The first region has no condition and no price. Each later one requires the region
        // before it, at index n - 2 because the new one is already at n - 1.
        if (n > 1) {
            auto* required = region->mutable_required_region();
            required->set_uid(data.regions(n - 2).uid());
            required->set_amount(10);
            region->set_required_revenue(maker.Between64(1'000'000, 1'000'000'000'000));
            // The range goes up to 10^18, so this is the price that makes Gold fill price_upper,
            // with at most 100.
            maker.Gold(region->mutable_cost(),
                       maker.Between64(1'000'000, 1'000'000'000'000'000'000));
            maker.Gems(region->mutable_cost_quick(), maker.Between(500, 5000));
        }
        region->set_title(maker.Text(data, id + ".title"));
        region->set_bgcolor("120,200," + std::to_string(40 * n));
        region->set_bgsprite("bg_" + std::to_string(n));
        region->set_groundsprite("ground_" + std::to_string(n));
    }
}

void AddSkillsAndShop(Maker& maker, Protocol::MsgGameData& data) {
    for (int n = 1; n <= kSkills; ++n) {
        const std::string id = "skill." + std::to_string(n);
        auto* skill = data.add_skills();
        skill->set_uid(maker.Named(data, id));
        skill->set_name(maker.Text(data, id + ".name"));
        skill->set_desc(maker.Text(data, id + ".desc"));
        if (n <= kActiveSkills) {
            skill->set_isactive(true);
            skill->set_cooltime(600);
        }
        if (n % 7 != 0) {
            skill->set_type(static_cast<Protocol::SkillType>(n % 7));
        }
        // Costs, values and durations rise evenly with the level; the player record later takes
        // the length of this list as the top level.
        const std::uint32_t levels = maker.Between(10, 20);
        for (std::uint32_t lev = 1; lev <= levels; ++lev) {
            auto* upgrade = skill->add_upgrade_list();
            upgrade->set_lev(lev);
            maker.Gems(upgrade->mutable_cost(), 10 * lev);
            upgrade->set_value(1.0f + 0.1f * static_cast<float>(lev));
            upgrade->set_duration(30.0f + static_cast<float>(lev));
        }
        skill->set_icon("icn_" + id);
    }
    for (int n = 1; n <= 12; ++n) {
        auto* item = data.add_shopitems();
        item->set_uid(maker.Named(data, "shop." + std::to_string(n)));
        item->set_title(maker.Text(data, "shop." + std::to_string(n) + ".title"));
        item->set_desc(maker.Text(data, "shop." + std::to_string(n) + ".desc"));
        item->set_type(static_cast<Protocol::MsgShopItem::ShopItemType>(1 + n % 7));
        auto* price = item->mutable_price();
        price->set_type(Protocol::P_Cash);
        price->set_price(static_cast<std::uint64_t>(n) * 1000);
        item->set_icon("icn_shop_" + std::to_string(n));
        item->set_amount(static_cast<std::uint32_t>(n) * 100);
        item->set_product_id_appstore("com.example.gem" + std::to_string(n));
        item->set_product_id_playstore("gem_pack_" + std::to_string(n));
        item->set_button_text(maker.Text(data, "shop." + std::to_string(n) + ".button"));
    }
}

// Needs the foods, chefs and stores from earlier calls. The nicknames come first because quests
// give them as rewards.
void AddGoals(Maker& maker, Protocol::MsgGameData& data) {
    for (int n = 1; n <= 30; ++n) {
        auto* nickname = data.add_nicknames();
        nickname->set_uid(maker.Named(data, "nickname." + std::to_string(n)));
        nickname->set_title(maker.Text(data, "nickname." + std::to_string(n)));
        nickname->set_spritename("badge_" + std::to_string(n));
    }
    for (int n = 1; n <= kQuests; ++n) {
        const std::string id = "quest." + std::to_string(n);
        auto* quest = data.add_quests();
        quest->set_uid(maker.Named(data, id));
        quest->set_title(maker.Text(data, id + ".title"));
        quest->set_desc(maker.Text(data, id + ".desc"));
        if (n % 16 != 0) {
            quest->set_type(static_cast<Protocol::MsgQuest::QuestType>(n % 16));
        }
        if (n % kCuisines != 0) {
            quest->set_target_food_type(static_cast<Protocol::FoodType>(n % kCuisines));
            quest->set_target_type(static_cast<Protocol::FoodType>(n % kCuisines));
        }
        quest->set_target_uid(data.foods(n % data.foods_size()).uid());
        quest->set_target_value(maker.Between64(1, 1'000'000'000));
        // The rewards take turns: quest 3 gives a nickname, quest 4 a chef and quest 5 diamonds.
        // Nickname is the default reward type and is not set. Since n is a multiple of 3 there, n
        // % 30 reaches just ten of the 30 nicknames.
        switch (n % 3) {
            case 0:
                quest->set_reward_uid(data.nicknames(n % data.nicknames_size()).uid());
                break;
            case 1:
                quest->set_reward_type(Protocol::MsgQuest::Chef);
                quest->set_reward_uid(data.chefs(n % data.chefs_size()).uid());
                break;
            default:
                quest->set_reward_type(Protocol::MsgQuest::Diamond);
                quest->set_reward_amount(maker.Between(5, 100));
                break;
        }
        quest->set_icon("icn_quest_" + std::to_string(n % 20));
    }
    for (int n = 1; n <= 20; ++n) {
        auto* achievement = data.add_achievements();
        achievement->set_uid(maker.Named(data, "achievement." + std::to_string(n)));
        achievement->set_type(static_cast<Protocol::MsgAchievement::AchievementType>(1 + n % 3));
        achievement->set_targetamount(static_cast<std::uint32_t>(n));
        achievement->set_targetuid(data.stores(n % data.stores_size()).uid());
        achievement->set_appstoreid("ach_ios_" + std::to_string(n));
        achievement->set_playstoreid("CgkI" + std::to_string(n * 7919) + "EAIQAQ");
    }
}

void AddResearch(Maker& maker, Protocol::MsgGameData& data) {
    for (int n = 1; n <= kResources; ++n) {
        auto* resource = data.add_resources();
        resource->set_uid(maker.Named(data, "resource." + std::to_string(n)));
        resource->set_icon("icn_resource_" + std::to_string(n));
        resource->set_prob(0.01f * static_cast<float>(n));
        resource->set_object_template("Resource_" + std::to_string(n));
    }
    for (int n = 1; n <= kResearches; ++n) {
        const std::string id = "research." + std::to_string(n);
        auto* research = data.add_researches();
        research->set_uid(maker.Named(data, id));
        research->set_title(maker.Text(data, id + ".title"));
        research->set_desc(maker.Text(data, id + ".desc"));
        research->set_icon("icn_" + id);
        const std::uint32_t slots = maker.Between(3, 5);
        for (std::uint32_t s = 0; s < slots; ++s) {
            // Each slot is drawn on its own, so a research can require the same resource more than
            // once.
            research->add_required_resources(
                data.resources(static_cast<int>(maker.Between(0, kResources - 1))).uid());
        }
        if (n % 4 != 0) {
            research->set_bonustype(static_cast<Protocol::MsgResearch::BonusType>(1 + n % 4));
        }
        research->set_bonusvalue(0.01f * static_cast<float>(1 + n % 5));
        if (n % kCuisines != 0) {
            research->set_type(static_cast<Protocol::FoodType>(n % kCuisines));
        }
        if (n % 12 == 0) {
            research->set_ishidden(true);
        }
    }
}

// The texts that the code names by key have entries in the uid table too.
void AddTextKeys(Maker& maker, Protocol::MsgGameData& data) {
    for (int n = 0; n < 400; ++n) {
        maker.Text(data, "msg.text." + std::to_string(n));
    }
}

}  // namespace

// The tables reach back by index: guests to foods, stores to foods and guests, floors to tips,
// quests to foods, chefs and nicknames, achievements to stores. A call moved ahead of one it
// depends on would read past the end of an empty list.
Protocol::MsgGameData MakeSampleGameData(std::uint32_t seed) {
    Maker maker(seed);
    Protocol::MsgGameData data;
    data.set_version(6);
    AddSettings(maker, data);
    AddFoods(maker, data);
    AddGuestsAndTips(maker, data);
    AddChefTables(maker, data);
    AddStores(maker, data);
    AddFloorsAndRegions(maker, data);
    AddSkillsAndShop(maker, data);
    AddGoals(maker, data);
    AddResearch(maker, data);
    AddTextKeys(maker, data);
    return data;
}

// Expects data shaped as MakeSampleGameData makes it: at least three regions and three chefs, 25
// nicknames and one store. The indexes below are not checked against the sizes.
Protocol::MsgUser MakeEndOfContentUser(const Protocol::MsgGameData& data, std::uint32_t seed) {
    Maker maker(seed);
    Protocol::MsgUser user;
    user.set_user_id(1);
    user.set_name("Chef Master");
    user.set_gem(maker.Between64(1000, 100000));
    user.set_gold(maker.Between64(1, 9'999'999'999'999'999));
    user.set_gold_upper(maker.Between64(1, 100000));
    for (const auto& food : data.foods()) {
        auto* owned = user.add_foods();
        owned->set_uid(food.uid());
        // Levels count up from 1 without gaps, so the length of the upgrade list is the top level.
        // Stores and skills are raised to theirs in the same way.
        owned->set_lev(static_cast<std::uint32_t>(food.upgrade_list_size()));
    }
    for (int i = 0; i < data.chefs_size(); ++i) {
        const auto& chef = data.chefs(i);
        auto* hired = user.add_chefs();
        hired->set_uid(chef.uid());
        hired->set_lev(maker.Between(1, 40));
        hired->set_floor(static_cast<std::uint32_t>(i % kFloors + 1));
        hired->set_sales_count(maker.Between64(1, 1'000'000));
        hired->set_stat_price(maker.Between(1, 200));
        hired->set_stat_guest(maker.Between(1, 200));
        hired->set_stat_speed(maker.Between(1, 200));
        hired->set_stat_type_bonus(maker.Weight());
        if (i % 10 == 0) {
            hired->set_is_facebook_friend(true);
            // Chefs 0, 10, 20, 30 and 40 become "fb_1" to "fb_5", which are uids of the first five
            // of the 20 friends added below.
            hired->set_facebook_uid("fb_" + std::to_string(i / 10 + 1));
        }
        hired->set_cost_min(chef.cost_min());
        hired->set_cost_max(chef.cost_max());
        hired->set_star(maker.Between(1, 4));
        hired->set_region(data.regions(i % kRegions).uid());
        user.add_hired_chefs(chef.uid());
    }
    for (int floor = 0; floor < kFloors; ++floor) {
        // There are 30 places for 27 stores, so the last three hold stores 0 to 2 a second time,
        // now in the third region.
        const auto& store = data.stores(floor % data.stores_size());
        auto* built = user.add_stores();
        built->set_uid(store.uid());
        built->set_lev(static_cast<std::uint32_t>(store.upgrade_list_size()));
        built->set_floor(static_cast<std::uint32_t>(floor % 10 + 1));
        built->set_total_sales_count(maker.Between64(1, 10'000'000));
        built->set_total_sales_revenue(maker.Between64(1, 1'000'000'000'000));
        built->set_region(data.regions(floor / 10).uid());
        // One amount for each store, in the same order as the stores.
        user.add_stored_gold(maker.Between64(1, 1'000'000'000));
    }
    for (const auto& skill : data.skills()) {
        auto* owned = user.add_skills();
        owned->set_uid(skill.uid());
        owned->set_lev(static_cast<std::uint32_t>(skill.upgrade_list_size()));
    }
    for (int i = 0; i < data.quests_size(); ++i) {
        auto* progress = user.add_quests();
        progress->set_uid(data.quests(i).uid());
        progress->set_complete_amount(maker.Between64(1, 1'000'000'000));
        // Leaves out every fifth quest, so 120 of the 150 are completed while all of them have
        // progress.
        if (i % 5 != 0) {
            user.add_completed_quest(data.quests(i).uid());
        }
    }
    // Both lists get an entry for each active skill, so that one index means the same skill in
    // both. Protobuf writes the elements of a repeated field even when they are 0, so the rule
    // against default values does not apply here.
    for (int i = 0; i < kActiveSkills; ++i) {
        user.add_skill_used_times(i == 0 ? "12/25/2026 11:45:16 PM" : "");
        user.add_skill_cooltime_remains(i == 0 ? 312.5f : 0.0f);
    }
    for (int i = 0; i < 3; ++i) {
        auto* applicant = user.add_applied_chefs();
        applicant->set_uid(data.chefs(i).uid());
        applicant->set_lev(1);
        applicant->set_stat_price(maker.Between(1, 30));
        applicant->set_stat_guest(maker.Between(1, 30));
        applicant->set_stat_speed(maker.Between(1, 30));
        applicant->set_stat_type_bonus(maker.Weight());
        // The two ranges meet at 100,000, so the minimum cannot exceed the maximum.
        applicant->set_cost_min(maker.Between64(1000, 100000));
        applicant->set_cost_max(maker.Between64(100000, 1000000));
        applicant->set_star(1);
    }
    // Leaves room for the 50 hired chefs and the three applicants.
    user.set_chef_capacity(60);
    user.set_tutorial_finished(true);
    user.set_chef_hire_count(static_cast<std::uint32_t>(data.chefs_size()));
    user.set_last_video_ad_time("12/25/2026 10:02:11 PM");
    user.set_recieved_facebook_reward(true);
    for (int i = 1; i <= 20; ++i) {
        auto* friendRecord = user.add_facebook_friends();
        friendRecord->set_name("Friend Number " + std::to_string(i));
        friendRecord->set_photopath("/home/player/.local/share/pallamore/fb_" + std::to_string(i) +
                                    ".jpg");
        friendRecord->set_uid("fb_" + std::to_string(i));
    }
    user.set_facebook_friends_saved(true);
    user.set_playtime(1'234'567.5f);
    user.set_video_ad_click_count(maker.Between(1, 500));
    user.set_banner_ad_click_count(maker.Between(1, 500));
    user.set_cleared_facebook_data(true);
    for (int i = 0; i < 25; ++i) {
        user.add_nicknames()->set_uid(data.nicknames(i).uid());
    }
    // Index 3 is among the 25 nicknames added just above, so the player owns the selected one.
    user.set_selected_nickname(data.nicknames(3).uid());
    for (int i = 0; i < data.resources_size(); ++i) {
        // One amount for each resource, in the order of the game data; the entries carry no uid,
        // so the position alone tells which resource is meant.
        user.add_resources(maker.Between(1, 999));
    }
    for (const auto& research : data.researches()) {
        user.add_researches()->set_uid(research.uid());
    }
    for (const auto& region : data.regions()) {
        user.add_regions()->set_uid(region.uid());
    }
    return user;
}

}  // namespace pallamore::bench
