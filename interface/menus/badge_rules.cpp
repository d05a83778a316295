/*
 * Decides for each menu whether the player can act there now, stopping at the first entry that
 * qualifies. The rules walk the game data or the player's own list, rule entries out by level and
 * condition, and ask the wallet last. Levels count from 1 and upgrade lists from 0, so
 * upgrade_list[lev] is the next level and upgrade_list[lev - 1] the present one.
 */
#include "interface/menus/badge_rules.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"

namespace pallamore::BadgeRules {

namespace {

bool Covers(const UserDataManager& users, const std::optional<MsgPrice>& price) {
    // An entry without a price is put to the wallet as a default MsgPrice.
    return users.CanPay(price.value_or(MsgPrice{}));
}

// The player has learned the dish at `level` or above.
bool HasDish(UserDataManager& users, std::uint32_t uid, std::uint32_t level) {
    const MsgUserFood* food = users.GetUserFoodByUid(uid);
    return food != nullptr && food->lev >= level;
}

}  // namespace

bool FoodBadge(UserDataManager& users, const GameDataManager& data) {
    const MsgUser* user = users.user();
    if (user == nullptr) {
        return false;
    }
    for (const MsgFood& food : data.foods()) {
        if (food.upgrade_list.empty()) {
            continue;
        }
        if (const MsgUserFood* learned = users.GetUserFoodByUid(food.uid)) {
            // With three entries, a dish at level 1 is priced from entry 1; at level 3 no entry is
            // left and the bound stops the read.
            if (learned->lev >= 1 && learned->lev < food.upgrade_list.size() &&
                Covers(users, food.upgrade_list[learned->lev].learn_cost)) {
                return true;
            }
            // A learned dish ends here, so it is never priced again as one still to be learned.
            continue;
        }
        if (food.required_food &&
            !HasDish(users, food.required_food->uid, food.required_food->lev)) {
            continue;
        }
        bool restaurant = false;
        for (const MsgUserStore& owned : user->stores) {
            const MsgStore* store = data.GetStore(owned.uid);
            // Cuisine and level must be met by the same restaurant; a high level in another
            // cuisine doesn't count.
            restaurant = restaurant || (store != nullptr && store->type == food.type &&
                                        owned.lev >= food.required_level);
        }
        if (restaurant && Covers(users, food.upgrade_list[0].learn_cost)) {
            return true;
        }
    }
    return false;
}

bool ChefLevelupBadge(UserDataManager& users, const GameDataManager& data) {
    const MsgUser* user = users.user();
    if (user == nullptr) {
        return false;
    }
    for (const MsgUserChef& chef : user->chefs) {
        if (chef.star >= 3) {
            continue;
        }
        const MsgChefGrade* grade = data.GetChefGradeByStar(chef.star);
        // Only a chef exactly at the grade's top level counts, and a star count without a grade
        // record gives no badge.
        if (grade != nullptr && chef.lev == grade->max_lv && Covers(users, grade->cost_gradeUp)) {
            return true;
        }
    }
    return false;
}

bool StoreBadge(UserDataManager& users, const GameDataManager& data) {
    const MsgUser* user = users.user();
    if (user == nullptr) {
        return false;
    }
    for (const MsgUserStore& owned : user->stores) {
        const MsgStore* store = data.GetStore(owned.uid);
        if (store == nullptr || owned.lev < 1 || owned.lev >= store->upgrade_list.size()) {
            continue;  // the last level has nothing to buy
        }
        // The sales needed to leave a level stand in that level's own entry, while the dish
        // condition below is read from the next one.
        if (owned.total_sales_count < store->upgrade_list[owned.lev - 1].required_sales) {
            continue;
        }
        const auto& condition = store->upgrade_list[owned.lev].levelup_condition;
        if (condition && !HasDish(users, condition->uid, condition->lev)) {
            continue;
        }
        // The cost comes from the user data manager, not straight from the upgrade list.
        if (users.CanPay(users.GetStoreLevelUpCost(owned))) {
            return true;
        }
    }
    return false;
}

bool SkillBadge(UserDataManager& users, const GameDataManager& data) {
    for (const MsgSkill& skill : data.skills()) {
        if (skill.upgrade_list.empty()) {
            continue;
        }
        // The player's record is reached only through this lookup; a skill without one is judged
        // by the cost of its first level.
        if (const MsgUserSkill* learned = users.GetUserSkillByUid(skill.uid)) {
            if (learned->lev >= 1 && learned->lev < skill.upgrade_list.size() &&
                Covers(users, skill.upgrade_list[learned->lev].cost)) {
                return true;
            }
        } else if (Covers(users, skill.upgrade_list[0].cost)) {
            return true;
        }
    }
    return false;
}

}  // namespace pallamore::BadgeRules
