/*
 * Estimates a player's income per second by walking the restaurants in the record and looking up
 * each one's template, dish and level entries in the game data. Research and skill factors are
 * worked out once and shared by every restaurant, while chef factors apply to the chef's own floor
 * and region. A restaurant whose level or dish cannot be resolved is skipped, and the rest are
 * summed with saturation.
 */
#include "core/player/revenue.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/money.hpp"

namespace pallamore::Utils {
namespace {

// Gives 1 plus the bonus of the owned level, or a neutral 1 when the skill is not owned, has no
// content or has a level outside its list. Levels count from 1, so level 1 reads entry 0.
float SkillFactor(const MsgUser& user, const GameDataManager& data, std::string_view strId) {
    const std::uint32_t uid = data.GetUidByString(strId);
    const MsgSkill* skill = data.GetSkill(uid);
    for (const auto& owned : user.skills) {
        if (owned.uid == uid) {
            if (skill != nullptr && owned.lev >= 1 && owned.lev <= skill->upgrade_list.size()) {
                return 1.0f + skill->upgrade_list[owned.lev - 1].value;
            }
            return 1.0f;
        }
    }
    return 1.0f;
}

}  // namespace

std::uint64_t CalcualteRevenuePerSec(const MsgUser& userData) {
    const auto& data = GameDataManager::instance();
    float c = 1.0f;
    for (const auto& done : userData.researches) {
        const MsgResearch* research = data.GetResearch(done.uid);
        if (research != nullptr && research->bonusType == MsgResearch::BonusType::Price) {
            // Research bonuses compound: 0.1 and 0.2 give 1.1 * 1.2 = 1.32, not 1.3.
            c *= 1.0f + research->bonusValue;
        }
    }
    const float fs = SkillFactor(userData, data, "skill.6");
    const float fg = SkillFactor(userData, data, "skill.5");
    std::uint64_t sum = 0;
    for (const auto& store : userData.stores) {
        const MsgStore* tmpl = data.GetStore(store.uid);
        if (tmpl == nullptr || store.lev == 0 || store.lev > tmpl->upgrade_list.size()) {
            continue;  // a restaurant the content cannot describe earns nothing
        }
        const MsgStoreUpgrade& entry = tmpl->upgrade_list[store.lev - 1];
        const MsgFood* dish = data.GetFood(entry.food_sell);
        if (dish == nullptr)
            continue;
        const MsgUserFood* learned = nullptr;
        for (const auto& food : userData.foods) {
            if (food.uid == dish->uid) {
                learned = &food;
                break;
            }
        }
        if (learned == nullptr || learned->lev == 0 || learned->lev > dish->upgrade_list.size()) {
            continue;
        }
        // Unlike a missing dish, a missing chef does not stop the restaurant from earning; it only
        // leaves out the chef factors.
        const MsgUserChef* chef = nullptr;
        for (const auto& hired : userData.chefs) {
            if (hired.floor == store.floor && hired.region == store.region) {
                chef = &hired;
                break;
            }
        }
        const auto price = static_cast<float>(dish->upgrade_list[learned->lev - 1].sell_price);
        // The price is floored here and again after the chef factor, so the order matters: 15 at
        // 1.1 becomes 16, and a 10 percent chef makes that 17, not 18.
        std::uint64_t p = FloorToWord(static_cast<double>(c * (fs * price)));
        float g = fg * static_cast<float>(entry.guest_visit);
        if (chef != nullptr) {
            p = FloorToWord(static_cast<double>(
                (static_cast<float>(chef->stat_price) / 100.0f + 1.0f) * static_cast<float>(p)));
            float factor = static_cast<float>(chef->stat_guest) / 100.0f + 1.0f;
            const MsgChef* chefTemplate = data.GetChef(chef->uid);
            if (chefTemplate != nullptr && chefTemplate->type == tmpl->type) {
                factor *= chef->stat_type_bonus + 1.0f;
            }
            g *= factor;
        }
        // 60 / g is the seconds between guests: a price of 100 with 30 guests a minute gives 100 /
        // 2 = 50. With no guests the division gives infinity and the share is 0. Each share is
        // floored before it is added.
        sum = SaturatingAdd(sum,
                            FloorToWord(static_cast<double>(static_cast<float>(p) / (60.0f / g))));
    }
    return sum;
}

}  // namespace pallamore::Utils
