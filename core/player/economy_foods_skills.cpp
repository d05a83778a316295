// The economy of foods, skills and resources: upgrades, unlocks, the passive skill bonuses.
#include "core/player/economy_internal.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore {

using namespace economy_detail;

// ---- Foods, skills, resources --------------------------------------------------------------

bool UserDataManager::UpgradeFood(const MsgFood& food) {
    // Without a loaded user nothing can be bought. The method then looks up the next level, takes
    // the payment, raises the dish and reports it, in that order.
    if (!mUser)
        return false;
    MsgUserFood* owned = GetUserFoodByUid(food.uid);
    // A dish not yet learned reads as level 0. Entry n of upgrade_list holds the cost of going
    // from level n to n + 1, so a dish at level 3 pays entry 3 and a new one pays entry 0.
    const std::size_t entry = owned != nullptr ? owned->lev : 0;
    // The range test must come before the index. A dish at its last level has lev equal to the
    // list size and stops here, before any money moves.
    if (entry >= food.upgrade_list.size() || !food.upgrade_list[entry].learn_cost) {
        engine::LogError("UpgradeFood: dish " + std::to_string(food.uid) + " has no level " +
                         std::to_string(entry + 1));
        return false;
    }
    const MsgPrice price = *food.upgrade_list[entry].learn_cost;
    // Payment is the last step that can refuse. The level changes only after it succeeds, so a
    // refused payment leaves the dish as it was.
    if (!Pay(price)) {
        return false;
    }
    // Learning a new dish appends to mUser->foods, which may move its elements, so pointers taken
    // into that list earlier must not be used after this call.
    const std::uint32_t level = RaiseOrLearn(mUser->foods, owned, food.uid);
    SendEvent("levelup_food", {{"uid", Data().GetStrByUid(food.uid)},
                               {"level", std::to_string(level)},
                               {"food_korean", GetLastFooUid(FoodType::Korean)},
                               {"food_american", GetLastFooUid(FoodType::American)},
                               {"food_japanese", GetLastFooUid(FoodType::Japanese)},
                               {"food_italian", GetLastFooUid(FoodType::Italian)},
                               {"playtime", PlaytimeText()}});
    if (price.type == PriceType::P_Gem) {
        SendEvent("use_diamond", {{"type", "food"}, {"amount", std::to_string(price.price)}});
    }
    return true;
}

// Follows the same steps as UpgradeFood on the skills list: entry check, payment, raise, events. A
// skill has one more step, the share offer at its top level.
bool UserDataManager::UpgradeSkill(const MsgSkill& skill) {
    if (!mUser)
        return false;
    MsgUserSkill* owned = GetUserSkillByUid(skill.uid);
    const std::size_t entry = owned != nullptr ? owned->lev : 0;
    if (entry >= skill.upgrade_list.size() || !skill.upgrade_list[entry].cost) {
        engine::LogError("UpgradeSkill: skill " + std::to_string(skill.uid) + " has no level " +
                         std::to_string(entry + 1));
        return false;
    }
    const MsgPrice price = *skill.upgrade_list[entry].cost;
    if (!Pay(price)) {
        return false;
    }
    const std::uint32_t level = RaiseOrLearn(mUser->skills, owned, skill.uid);
    const std::string strId = Data().GetStrByUid(skill.uid);
    SendEvent("upgrade_skill",
              {{"uid", strId}, {"level", std::to_string(level)}, {"playtime", PlaytimeText()}});
    if (price.type == PriceType::P_Gem) {
        SendEvent("use_diamond",
                  {{"type", "upgrade_" + strId}, {"amount", std::to_string(price.price)}});
    }
    // The new level equals the number of entries only when the last one was just bought. With 10
    // entries the offer appears on reaching level 10, not before.
    if (level == skill.upgrade_list.size()) {
        OfferShare(ShareType::SKILL, text_keys::kStrMsgFbShareSkill, text_keys::kStrFbCaptionSkill,
                   StringTable::GetText(skill.name));
    }
    return true;
}

// One restaurant of the dish's cuisine must reach the required level by itself; levels are not
// added up. Two restaurants at level 3 do not unlock a dish that needs level 5. Restaurants whose
// uid the game data does not know are passed over.
bool UserDataManager::IsFoodUnlocked(const MsgFood& food) const {
    if (!mUser)
        return false;
    auto& data = Data();
    return std::any_of(mUser->stores.begin(), mUser->stores.end(), [&](const MsgUserStore& s) {
        const MsgStore* store = data.GetStore(s.uid);
        return store != nullptr && store->type == food.type && s.lev >= food.required_level;
    });
}

// Tests only the prerequisite dish, not the price or IsFoodUnlocked. A dish without a prerequisite
// passes; otherwise the required dish must be owned at the required level or above.
bool UserDataManager::CanLearnFood(const MsgFood& food) const {
    if (!mUser)
        return false;
    if (!food.required_food)
        return true;
    for (const auto& owned : mUser->foods) {
        if (owned.uid == food.required_food->uid)
            return owned.lev >= food.required_food->lev;
    }
    return false;
}

namespace {
// The index of a record of the resources table by identity, or nothing.
std::optional<std::size_t> ResourceIndex(const GameDataManager& data, const MsgResource& resource) {
    // Compares addresses, not uids, so the argument must refer to an element of the game data's
    // own table. A copy with the same uid gives no index.
    const auto& table = data.resources();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (&table[i] == &resource)
            return i;
    }
    return std::nullopt;
}
}  // namespace

void UserDataManager::GainResouce(const MsgResource& resource) {
    if (!mUser)
        return;
    auto index = ResourceIndex(Data(), resource);
    if (!index)
        return;
    // The user's counts line up with the resources table by position, and the list may be shorter
    // than the table. Zeros fill the gap first: with 2 counts and index 4 it grows to 5.
    while (mUser->resources.size() <= *index)
        mUser->resources.push_back(0);
    auto& count = mUser->resources[*index];
    // At the cap a further gain is dropped without a log entry.
    if (count < Constants::MaxResourceCount)
        count += 1;
}

void UserDataManager::UseResource(std::uint32_t uid) {
    // An unknown uid does nothing. The record is passed on by reference, which keeps the address
    // that ResourceIndex compares.
    if (const MsgResource* resource = Data().GetResource(uid)) {
        UseResource(*resource);
    }
}

void UserDataManager::UseResource(const MsgResource& resource) {
    if (!mUser)
        return;
    auto index = ResourceIndex(Data(), resource);
    // A position past the end of the list was never gained, so there is nothing to spend.
    if (!index || *index >= mUser->resources.size())
        return;
    auto& count = mUser->resources[*index];
    // Tested before the subtraction so that the count cannot drop below 0.
    if (count == 0) {
        engine::LogWarning("UseResource: resource " + std::to_string(resource.uid) +
                           " spent at a count of 0; the count stays 0");
        return;
    }
    count -= 1;
}

std::int32_t UserDataManager::GetResourceCount(const MsgResource& resource) const {
    if (!mUser)
        return 0;
    // Matches by uid rather than by address, so a copy of the record works here, unlike in
    // GainResouce and UseResource. A position the user's list does not reach counts as 0.
    const auto& table = Data().resources();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].uid == resource.uid) {
            return i < mUser->resources.size() ? static_cast<std::int32_t>(mUser->resources[i]) : 0;
        }
    }
    return 0;
}

// Returns the value of the learned level, or -1 when there is none. Callers must treat a negative
// result as no bonus and not calculate with it.
float UserDataManager::PassiveSkillValue(std::string_view strId, const MsgUser& user) const {
    auto& data = Data();
    const std::uint32_t uid = data.GetUidByString(strId);
    const MsgUserSkill* owned = nullptr;
    for (const auto& s : user.skills) {
        if (s.uid == uid) {
            owned = &s;
            break;
        }
    }
    if (owned == nullptr)
        return -1.0f;  // not learned
    const MsgSkill* skill = data.GetSkill(uid);
    // Level n is stored at entry n - 1, so level 0 and levels past the list have no entry and must
    // be caught before the index.
    if (skill == nullptr || owned->lev == 0 || owned->lev > skill->upgrade_list.size()) {
        engine::LogError("the game data has no level " + std::to_string(owned->lev) + " of " +
                         std::string(strId));
        return -1.0f;
    }
    return skill->upgrade_list[owned->lev - 1].value;
}

namespace {
// Turns a skill value into a multiplier: 0.2 becomes 1.2, and the negative "no value" result
// becomes a neutral 1.
float OnePlus(float v) {
    return v < 0.0f ? 1.0f : 1.0f + v;
}
}  // namespace

float UserDataManager::GetCookSpeedBonusByPassiveSkill() const {
    return mUser ? OnePlus(PassiveSkillValue("skill.4", *mUser)) : 1.0f;
}
float UserDataManager::GetGuestVisitBonusByPassiveSkill() const {
    return mUser ? OnePlus(PassiveSkillValue("skill.5", *mUser)) : 1.0f;
}
float UserDataManager::GetSellBonusByPassiveSkill() const {
    return mUser ? OnePlus(PassiveSkillValue("skill.6", *mUser)) : 1.0f;
}
float UserDataManager::GetHireProbBonusByPassiveSkill() const {
    return mUser ? OnePlus(PassiveSkillValue("skill.7", *mUser)) : 1.0f;
}
float UserDataManager::GetSearchTimeBonusByPassiveSkill() const {
    // Unlike the other passive bonuses this returns the value itself, not one plus it: 0.25 stays
    // 0.25, and no bonus is 0 instead of 1.
    const float v = mUser ? PassiveSkillValue("skill.8", *mUser) : -1.0f;
    return v < 0.0f ? 0.0f : v;
}

}  // namespace pallamore
