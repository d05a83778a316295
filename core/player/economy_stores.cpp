// The economy of restaurants and regions: building, levelling, destroying, buying regions.
#include "core/player/economy_internal.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore {

using namespace economy_detail;

// ---- Restaurants and regions -----------------------------------------------------------------

std::int32_t UserDataManager::GetStoreCountAtRegion(const MsgRegion& region) const {
    // BuildNewStore takes this count as the highest floor in use in the region.
    if (!mUser)
        return 0;
    return static_cast<std::int32_t>(
        std::count_if(mUser->stores.begin(), mUser->stores.end(),
                      [&](const MsgUserStore& s) { return s.region == region.uid; }));
}

// The pointers lead into mUser->stores, so building or destroying a restaurant can invalidate the
// whole list.
std::vector<MsgUserStore*> UserDataManager::GetStoreListByRegion(const MsgRegion& region) {
    std::vector<MsgUserStore*> list;
    if (!mUser)
        return list;
    for (auto& store : mUser->stores) {
        if (store.region == region.uid)
            list.push_back(&store);
    }
    return list;
}

// Restaurants with the same uid may stand at different levels, so the highest is taken. 0 means
// the player has none.
std::uint32_t UserDataManager::GetStoreMaxLevelByUid(std::uint32_t uid) const {
    std::uint32_t best = 0;
    if (!mUser)
        return best;
    for (const auto& store : mUser->stores) {
        if (store.uid == uid)
            best = std::max(best, store.lev);
    }
    return best;
}

// "Last" is the position in the game data's list for the cuisine, not the time of learning. The
// loop runs to the end and keeps the latest owned dish it met; "none" means no dish of that
// cuisine is owned.
std::string UserDataManager::GetLastFooUid(FoodType type) const {
    const MsgFood* last = nullptr;
    for (const MsgFood* food : Data().GetFoodListByType(type, false)) {
        if (mUser && std::any_of(mUser->foods.begin(), mUser->foods.end(),
                                 [&](const MsgUserFood& f) { return f.uid == food->uid; })) {
            last = food;
        }
    }
    return last != nullptr ? Data().GetStrByUid(last->uid) : "none";
}

MsgUserStore* UserDataManager::BuildNewStore(const MsgStore& store, const MsgRegion& region) {
    if (!mUser)
        return nullptr;
    auto& data = Data();
    // Floors in a region run from 1 without gaps, so the next one is the count plus 1: with 3
    // restaurants the new one gets floor 4. DestroyStore keeps this true by moving higher floors
    // down.
    const auto n = static_cast<std::uint32_t>(GetStoreCountAtRegion(region));
    const MsgFloor* floor = data.GetFloorInfo(n + 1);
    if (floor == nullptr) {
        engine::LogError("BuildNewStore: the game data has no floor " + std::to_string(n + 1));
        return nullptr;
    }
    // The first upgrade entry is the build cost. It is checked before Pay so that no money is
    // taken for a restaurant that cannot be built.
    if (store.upgrade_list.empty() || !store.upgrade_list.front().cost) {
        engine::LogError("BuildNewStore: store " + std::to_string(store.uid) +
                         " has no build cost");
        return nullptr;
    }
    // The price the build dialog shows.
    const MsgPrice price = Utils::GetBuildCost(
        *store.upgrade_list.front().cost, GetBuildCostReduceByResearch(), floor->weight_build_cost);
    // Nothing in the record has changed up to here, so a refused payment needs no undoing.
    if (!Pay(price)) {
        return nullptr;
    }
    MsgUserStore built;
    built.uid = store.uid;
    built.floor = n + 1;
    built.lev = 1;
    built.region = region.uid;
    mUser->stores.push_back(built);
    // stored_gold runs parallel to the restaurants by index. Each append or erase on one list
    // needs the same on the other, or gold ends up with the wrong restaurant.
    mUser->stored_gold.push_back(0);

    const auto dishes = data.GetFoodListByType(store.type, false);
    // A new restaurant brings the first dish of its cuisine at level 1 without charge, unless the
    // player already has it. A cuisine without dishes is only logged, because the restaurant is
    // already paid for and added.
    if (dishes.empty()) {
        engine::LogError("BuildNewStore: the cuisine " + FoodTypeName(store.type) + " has no dish");
    } else if (GetUserFoodByUid(dishes.front()->uid) == nullptr) {
        MsgUserFood food;
        food.uid = dishes.front()->uid;
        food.lev = 1;
        mUser->foods.push_back(food);
    }

    // Counts restaurants in all regions, unlike `n` above, which covers this region alone.
    const std::size_t total = mUser->stores.size();
    PlayerCloudPort& cloud = engine::Services().Get<PlayerCloudPort>();
    for (const auto& achievement : data.achievements()) {
        if (achievement.type == MsgAchievement::AchievementType::Build_Floor) {
            // A target of 0 would divide by zero below. Otherwise progress is a percentage: 3
            // restaurants of a target of 10 report 30.
            if (achievement.targetAmount == 0)
                continue;
            const float progress =
                static_cast<float>(total) / static_cast<float>(achievement.targetAmount) * 100.0f;
            cloud.ReportAchievement(achievement.playstoreId.Str(), static_cast<double>(progress));
        } else if (achievement.type == MsgAchievement::AchievementType::Build_Store &&
                   achievement.targetUid == store.uid) {
            cloud.ReportAchievement(achievement.playstoreId.Str(), 100.0);
        }
    }
    SendEvent("build_floor", {{"floor", std::to_string(total)},
                              {"region", data.GetStrByUid(region.uid)},
                              {"type", FoodTypeName(store.type)},
                              {"food_korean", GetLastFooUid(FoodType::Korean)},
                              {"food_american", GetLastFooUid(FoodType::American)},
                              {"food_japanese", GetLastFooUid(FoodType::Japanese)},
                              {"food_italian", GetLastFooUid(FoodType::Italian)},
                              {"playtime", PlaytimeText()}});
    SaveUser();
    // The pointer stays valid only until the restaurant list next changes.
    return &mUser->stores.back();
}

// Adds up what the levels reached so far cost, scaled by the refund rate and the floor's weight.
// It changes nothing, so it can also be used to show the amount in advance.
MsgPrice UserDataManager::GetStoreRefundPrice(const MsgUserStore& userStore) const {
    MsgPrice refund = GoldPrice(0);
    auto& data = Data();
    const float rate = SettingFloat("refund_rate");
    const MsgFloor* floor = data.GetFloorInfo(userStore.floor);
    // An unknown floor counts as weight 0 and the refund goes on, while an unknown restaurant
    // gives a refund of 0, as there are no costs to add.
    const float weight = floor != nullptr ? floor->weight_build_cost : 0.0f;
    if (floor == nullptr) {
        engine::LogError("GetStoreRefundPrice: the game data has no floor " +
                         std::to_string(userStore.floor));
    }
    const MsgStore* store = data.GetStore(userStore.uid);
    if (store == nullptr) {
        engine::LogError("GetStoreRefundPrice: the game data has no store " +
                         std::to_string(userStore.uid));
        return refund;
    }
    // With a rate of 0.5 and a weight of 0.2 the factor is 0.5 * 1.2 = 0.6.
    const double factor = static_cast<double>(rate * (weight + 1.0f));
    // A restaurant at level 3 adds entries 0, 1 and 2, where entry 0 is the build cost. The second
    // test stops the loop when the stored level is higher than the list is long.
    for (std::uint32_t i = 0; i < userStore.lev && i < store->upgrade_list.size(); ++i) {
        const auto& cost = store->upgrade_list[i].cost;
        if (!cost)
            continue;
        const MsgPrice c = Utils::GetPriceConverted(*cost, factor);
        refund.price_upper = Utils::SaturatingAdd(refund.price_upper, c.price_upper);
        refund.price += c.price;  // both below 10^16: cannot wrap
        // price is the lower part of the amount and price_upper counts whole kUnit steps. Two
        // lower parts below kUnit add up to less than twice kUnit, so one carry is enough: kUnit -
        // 1 twice becomes one unit and kUnit - 2.
        if (refund.price >= kUnit) {
            refund.price_upper = Utils::SaturatingAdd(refund.price_upper, 1);
            refund.price -= kUnit;
        }
    }
    return refund;
}

void UserDataManager::DestroyStore(const MsgUserStore& userStore) {
    if (!mUser)
        return;
    auto& stores = mUser->stores;
    // Found by address, so the caller must pass a reference into the player's list, such as one
    // from GetUserStore. A copy is rejected with a log entry and nothing changes.
    const auto it = std::find_if(stores.begin(), stores.end(),
                                 [&](const MsgUserStore& s) { return &s == &userStore; });
    if (it == stores.end()) {
        engine::LogError("DestroyStore: the restaurant is not one of the player's");
        return;
    }
    // A copy is needed because userStore refers into the list: after the erase that place holds
    // another restaurant or none, while the events below still need the old values.
    const MsgUserStore removed = *it;
    const auto k = static_cast<std::size_t>(it - stores.begin());
    const MsgPrice refund = GetStoreRefundPrice(removed);

    // Floor 0 means a chef without a post. Chefs of the removed floor lose theirs and those above
    // move down with their restaurants: when floor 2 goes, chefs on 3 and 4 move to 2 and 3. Other
    // regions are untouched.
    for (auto& chef : mUser->chefs) {
        if (chef.region != removed.region || chef.floor == 0)
            continue;
        if (chef.floor == removed.floor) {
            chef.floor = 0;
            chef.region = 0;
        } else if (chef.floor > removed.floor) {
            chef.floor -= 1;
        }
    }
    // Moves the restaurants down in step with their chefs and closes the gap, so that count plus 1
    // is again the next free floor.
    for (auto& store : stores) {
        if (store.region == removed.region && store.floor > removed.floor) {
            store.floor -= 1;
        }
    }
    // The upper part is credited first with a saturating add, then the lower part through AddGold.
    // CalculateUserGold follows once both are in.
    mUserEnc->GoldUpper = Utils::SaturatingAdd(mUserEnc->GoldUpper, refund.price_upper);
    Utils::AddGold(mUserEnc->Gold, mUserEnc->GoldUpper, refund.price, 0);
    CalculateUserGold();
    // Uses the index taken before any erase, and the check allows for a shorter list. Gold still
    // waiting in the restaurant is dropped with its entry and is not part of the refund.
    if (k < mUser->stored_gold.size()) {
        mUser->stored_gold.erase(mUser->stored_gold.begin() + static_cast<std::ptrdiff_t>(k));
    }
    stores.erase(stores.begin() + static_cast<std::ptrdiff_t>(k));

    auto& data = Data();
    // Only reports the amount; this method takes no payment for the destruction itself.
    SendEvent("use_diamond",
              {{"type", "destroy"}, {"amount", std::to_string(SettingInt("cost_destroy"))}});
    SendEvent("remove_floor", {{"uid", data.GetStrByUid(removed.uid)},
                               {"level", std::to_string(removed.lev)},
                               {"floor", std::to_string(removed.floor)},
                               {"region", data.GetStrByUid(removed.region)},
                               {"playtime", PlaytimeText()}});
    SaveUser();
}

MsgPrice UserDataManager::GetStoreLevelUpCost(const MsgUserStore& userStore) const {
    auto& data = Data();
    const MsgStore* store = data.GetStore(userStore.uid);
    // The current level is also the index of the next level's cost, so a restaurant at the last
    // level has no entry. It gets an unpayable price, so that a missing cost cannot pass for a
    // free upgrade.
    if (store == nullptr || userStore.lev >= store->upgrade_list.size() ||
        !store->upgrade_list[userStore.lev].cost) {
        engine::LogError("GetStoreLevelUpCost: restaurant " + std::to_string(userStore.uid) +
                         " has no level " + std::to_string(userStore.lev + 1));
        return UnpayablePrice();
    }
    // The research factor is applied first and the result rounded down to a whole number, then the
    // floor multiplier follows. A price of 1000 with factor 0.75 gives 750, which goes on with a
    // multiplier of 1.5 for a weight of 0.5.
    const float reduced = GetBuildCostReduceByResearch() *
                          static_cast<float>(store->upgrade_list[userStore.lev].cost->price);
    return Utils::GetPriceConverted(GoldPrice(Utils::FloorToWord(static_cast<double>(reduced))),
                                    FloorMultiplier(data.GetFloorInfo(userStore.floor)));
}

// Neither charges nor saves. The cost must be read from GetStoreLevelUpCost before this call,
// because raising lev makes that method price the level after.
MsgUserStore& UserDataManager::LevelupStore(MsgUserStore& userStore) {
    // The sales figures cover the current level only, so they start again from 0.
    userStore.total_sales_count = 0;
    userStore.total_sales_revenue = 0;
    userStore.lev += 1;
    const MsgStore* store = Data().GetStore(userStore.uid);
    SendEvent("levelup_restaurant",
              {{"type", store != nullptr ? FoodTypeName(store->type) : std::string()},
               {"level", std::to_string(userStore.lev)},
               {"floor", std::to_string(userStore.floor)},
               {"playtime", PlaytimeText()}});
    return userStore;
}

bool UserDataManager::BuyRegion(const MsgRegion& region, bool quick) {
    if (!mUser)
        return false;
    // Comes before the payment so that a region cannot be bought twice.
    if (GetUserRegionByUid(region.uid) != nullptr) {
        engine::LogWarning("BuyRegion: region " + std::to_string(region.uid) + " is already owned");
        return false;
    }
    // A quick purchase has a price of its own. Either price may be absent, and an absent one
    // refuses the purchase instead of making it free.
    const auto& price = quick ? region.cost_quick : region.cost;
    if (!price) {
        engine::LogError("BuyRegion: region " + std::to_string(region.uid) + " has no price");
        return false;
    }
    if (!Pay(*price)) {
        return false;
    }
    MsgUserRegion owned;
    owned.uid = region.uid;
    mUser->regions.push_back(owned);
    auto& data = Data();
    SendEvent("buy_region", {{"uid", data.GetStrByUid(region.uid)},
                             {"quick", Utils::BoolText(quick)},
                             {"region_count", std::to_string(mUser->regions.size())},
                             {"playtime", PlaytimeText()}});
    SendEvent("use_diamond", {{"type", "buy_region"}, {"amount", std::to_string(price->price)}});
    OfferShare(ShareType::REGION, text_keys::kStrMsgFbShareRegion, text_keys::kStrFbCaptionRegion,
               StringTable::GetText(region.title));
    // The save comes after the region is in the list, so the stored record includes it.
    SaveUser();
    return true;
}

}  // namespace pallamore
