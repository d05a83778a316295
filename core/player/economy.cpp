// Every economy operation of the player manager: restaurants and regions, chefs and applicants,
// foods, skills, researches and resources, lookups, the chat identity, the ignore list and the
// advert timing.
#include <algorithm>
#include <cmath>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/money.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/util/number_format.hpp"
#include "data/records/text_keys.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/date_time.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"

namespace pallamore {
namespace {

// The amount of lower gold that equals one unit of the upper word. Amounts too large for one word
// are held as a pair, and the refund sum carries from one to the other at this bound.
constexpr std::uint64_t kUnit = Constants::GoldUnitConvertThreshold;

std::string FoodTypeName(FoodType type) {
    // A value with no named member is written as its number, so an event or log line still
    // identifies it.
    auto name = EnumTraits<FoodType>::kInfo.MemberName(static_cast<std::int32_t>(type));
    return name ? std::string(*name) : std::to_string(static_cast<std::int32_t>(type));
}

MsgPrice GoldPrice(std::uint64_t lower) {
    MsgPrice price;
    // Sets the lower word alone; UnpayablePrice fills the upper word itself.
    price.type = PriceType::P_Gold;
    price.price = lower;
    return price;
}

// A price nobody can pay: what a missing price in the content turns into.
MsgPrice UnpayablePrice() {
    MsgPrice price = GoldPrice(UINT64_MAX);
    price.price_upper = UINT64_MAX;
    return price;
}

double FloorMultiplier(const MsgFloor* floor) {
    // A missing floor record counts as weight 0 and gives a factor of 1, which lets callers pass a
    // lookup result without checking it. A weight of 0.5 gives 1.5.
    const float weight = floor != nullptr ? floor->weight_build_cost : 0.0f;
    return static_cast<double>(1.0f + weight);
}

// Date-time texts of the record: the fixed text form; a text that does not parse is absent.
std::optional<engine::LocalDateTime> ParseStamp(const NullableString& text, std::string_view what) {
    // An empty text is the normal state of a time that was never set, so it returns without a
    // warning; a text that is present but unreadable is logged.
    if (text.empty()) {
        return std::nullopt;
    }
    auto parsed = engine::LocalDateTime::Parse(text.View());
    if (!parsed) {
        engine::LogWarning(std::string(what) + ": the stored date-time \"" + text.Str() +
                           "\" does not parse; treated as absent");
    }
    return parsed;
}

// Seconds from a local date-time to now (with millisecond precision of now).
double SecondsSince(const engine::LocalDateTime& then) {
    const auto& clock = engine::DefaultClock();
    const auto zone = engine::DefaultTimeZone();
    const double nowSeconds = static_cast<double>(clock.UtcUnixMillis()) / 1000.0;
    // Positive when the moment has passed and negative when it lies ahead. Callers rely on the
    // sign. The stored time has whole seconds, so the fraction in the result comes from the
    // current time.
    return nowSeconds - static_cast<double>(zone.ToUnix(then));
}

// Raises the level of an owned dish or skill by one, or adds it at level 1 when it is new, and
// returns the new level.
template <class Owned>
std::uint32_t RaiseOrLearn(std::vector<Owned>& owned, Owned* entry, std::uint32_t uid) {
    // `entry` must be null or point into `owned`. Adding a new element may move the vector's
    // storage, so pointers into the list taken earlier must not be used after this call; the level
    // is returned so that callers need no second lookup.
    if (entry != nullptr) {
        entry->lev += 1;
        return entry->lev;
    }
    Owned learned;
    learned.uid = uid;
    learned.lev = 1;
    owned.push_back(learned);
    return 1;
}

}  // namespace

// ---- Restaurants and regions -----------------------------------------------------------------

std::int32_t UserDataManager::GetStoreCountAtRegion(const MsgRegion& region) const {
    if (!mUser)
        return 0;
    // BuildNewStore numbers floors from this count and DestroyStore closes gaps, so within a
    // region the count is also the number of the top floor.
    return static_cast<std::int32_t>(
        std::count_if(mUser->stores.begin(), mUser->stores.end(),
                      [&](const MsgUserStore& s) { return s.region == region.uid; }));
}

std::vector<MsgUserStore*> UserDataManager::GetStoreListByRegion(const MsgRegion& region) {
    std::vector<MsgUserStore*> list;
    if (!mUser)
        return list;
    // The pointers refer to elements of the player's list. Building or destroying a restaurant can
    // invalidate them, so they should not be kept across either.
    for (auto& store : mUser->stores) {
        if (store.region == region.uid)
            list.push_back(&store);
    }
    return list;
}

std::uint32_t UserDataManager::GetStoreMaxLevelByUid(std::uint32_t uid) const {
    // A player may own several restaurants with the same uid, hence the maximum. A result of 0
    // means that none is owned.
    std::uint32_t best = 0;
    if (!mUser)
        return best;
    for (const auto& store : mUser->stores) {
        if (store.uid == uid)
            best = std::max(best, store.lev);
    }
    return best;
}

std::string UserDataManager::GetLastFooUid(FoodType type) const {
    const MsgFood* last = nullptr;
    // Walks the dishes in the order of the game data and keeps overwriting the match, so the
    // result is the owned dish furthest along the list. "none" is returned when the player owns no
    // dish of the cuisine.
    for (const MsgFood* food : Data().GetFoodListByType(type, false)) {
        if (mUser && std::any_of(mUser->foods.begin(), mUser->foods.end(),
                                 [&](const MsgUserFood& f) { return f.uid == food->uid; })) {
            last = food;
        }
    }
    return last != nullptr ? Data().GetStrByUid(last->uid) : "none";
}

// Everything that can refuse the build, such as a missing floor record or build cost, is checked
// before Pay, so a failed call takes no gold. The returned pointer refers to the last element of
// the player's list and holds until that list changes.
MsgUserStore* UserDataManager::BuildNewStore(const MsgStore& store, const MsgRegion& region) {
    if (!mUser)
        return nullptr;
    auto& data = Data();
    // The new restaurant goes on top: with three in the region, the record of floor 4 sets the
    // price and 4 is stored as its floor.
    const auto n = static_cast<std::uint32_t>(GetStoreCountAtRegion(region));
    const MsgFloor* floor = data.GetFloorInfo(n + 1);
    if (floor == nullptr) {
        engine::LogError("BuildNewStore: the game data has no floor " + std::to_string(n + 1));
        return nullptr;
    }
    if (store.upgrade_list.empty() || !store.upgrade_list.front().cost) {
        engine::LogError("BuildNewStore: store " + std::to_string(store.uid) +
                         " has no build cost");
        return nullptr;
    }
    // The research factor is applied first and the result is rounded down to a whole amount; the
    // floor multiplier comes after. A cost of 1000 with one build-cost research of 0.5 becomes
    // 500, which is then converted with 1.5 on a floor of weight 0.5.
    const float reduced =
        GetBuildCostReduceByResearch() * static_cast<float>(store.upgrade_list.front().cost->price);
    const MsgPrice price = Utils::GetPriceConverted(
        GoldPrice(Utils::FloorToWord(static_cast<double>(reduced))), FloorMultiplier(floor));
    if (!Pay(price)) {
        return nullptr;
    }
    MsgUserStore built;
    built.uid = store.uid;
    built.floor = n + 1;
    built.lev = 1;
    built.region = region.uid;
    // `stores` and `stored_gold` are matched by position, so both must grow together. DestroyStore
    // removes the same index from both.
    mUser->stores.push_back(built);
    mUser->stored_gold.push_back(0);

    const auto dishes = data.GetFoodListByType(store.type, false);
    if (dishes.empty()) {
        engine::LogError("BuildNewStore: the cuisine " + FoodTypeName(store.type) + " has no dish");
    } else if (GetUserFoodByUid(dishes.front()->uid) == nullptr) {
        MsgUserFood food;
        food.uid = dishes.front()->uid;
        food.lev = 1;
        mUser->foods.push_back(food);
    }

    // Counts the restaurants of all regions, unlike the floor number above.
    const std::size_t total = mUser->stores.size();
    for (const auto& achievement : data.achievements()) {
        if (!mServices.reportAchievement)
            break;
        if (achievement.type == MsgAchievement::AchievementType::Build_Floor) {
            // A target of 0 would make the division below meaningless, so it is skipped. Three
            // restaurants against a target of 4 report 75 percent.
            if (achievement.targetAmount == 0)
                continue;
            const float progress =
                static_cast<float>(total) / static_cast<float>(achievement.targetAmount) * 100.0f;
            mServices.reportAchievement(achievement.playstoreId.Str(),
                                        static_cast<double>(progress));
        } else if (achievement.type == MsgAchievement::AchievementType::Build_Store &&
                   achievement.targetUid == store.uid) {
            mServices.reportAchievement(achievement.playstoreId.Str(), 100.0);
        }
    }
    // Sent after the free dish was added, so the food fields already include it. The "floor" field
    // carries the total across regions, not the floor that was just built.
    SendEvent("build_floor", {{"floor", std::to_string(total)},
                              {"region", data.GetStrByUid(region.uid)},
                              {"type", FoodTypeName(store.type)},
                              {"food_korean", GetLastFooUid(FoodType::Korean)},
                              {"food_american", GetLastFooUid(FoodType::American)},
                              {"food_japanese", GetLastFooUid(FoodType::Japanese)},
                              {"food_italian", GetLastFooUid(FoodType::Italian)},
                              {"playtime", PlaytimeText()}});
    SaveUser();
    return &mUser->stores.back();
}

MsgPrice UserDataManager::GetStoreRefundPrice(const MsgUserStore& userStore) const {
    MsgPrice refund = GoldPrice(0);
    auto& data = Data();
    const float rate = SettingFloat("refund_rate");
    const MsgFloor* floor = data.GetFloorInfo(userStore.floor);
    // Without a floor record the refund is still computed, with weight 0; without a restaurant
    // record there are no costs to add up and the result is zero gold.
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
    // With a refund rate of 0.5 and a floor weight of 1, the factor is 0.5 * 2 = 1.
    const double factor = static_cast<double>(rate * (weight + 1.0f));
    // Entry 0 is the build cost and entry i the cost of reaching level i + 1, so a level 3
    // restaurant sums entries 0 to 2. The second bound stops at the end of the table when the
    // stored level exceeds it.
    for (std::uint32_t i = 0; i < userStore.lev && i < store->upgrade_list.size(); ++i) {
        const auto& cost = store->upgrade_list[i].cost;
        if (!cost)
            continue;
        const MsgPrice c = Utils::GetPriceConverted(*cost, factor);
        refund.price_upper = Utils::SaturatingAdd(refund.price_upper, c.price_upper);
        refund.price += c.price;  // both below 10^16: cannot wrap
        // Both addends are below one unit, so the sum is below two and a single carry is enough.
        // Parts of 0.6 and 0.7 units leave 0.3 in the lower word and add 1 to the upper.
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
    // Compared by address, since several restaurants can share a uid. The argument must be a
    // reference into the player's own list; a copy with equal values is refused.
    const auto it = std::find_if(stores.begin(), stores.end(),
                                 [&](const MsgUserStore& s) { return &s == &userStore; });
    if (it == stores.end()) {
        engine::LogError("DestroyStore: the restaurant is not one of the player's");
        return;
    }
    // The argument refers to an element that is erased below, so the values needed for the refund
    // and the events are copied first.
    const MsgUserStore removed = *it;
    const auto k = static_cast<std::size_t>(it - stores.begin());
    const MsgPrice refund = GetStoreRefundPrice(removed);

    // Floors are renumbered so that no gap remains. When floor 2 of 4 goes, its chef becomes
    // unassigned and the chefs of floors 3 and 4 move to 2 and 3. A chef at floor 0 has no
    // workplace and is left alone, even if a region is still set.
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
    // The restaurants above move down in step with their chefs. BuildNewStore depends on this: it
    // takes the count plus one as the next floor, which would collide with an existing floor if a
    // gap were left.
    for (auto& store : stores) {
        if (store.region == removed.region && store.floor > removed.floor) {
            store.floor -= 1;
        }
    }
    // The refund is credited to the two gold words in `mUserEnc`, first the upper part, which
    // stops at its maximum instead of wrapping, then the lower part through AddGold.
    mUserEnc->GoldUpper = Utils::SaturatingAdd(mUserEnc->GoldUpper, refund.price_upper);
    Utils::AddGold(mUserEnc->Gold, mUserEnc->GoldUpper, refund.price, 0);
    CalculateUserGold();
    // The index is checked because the gold list may be shorter than the restaurant list.
    if (k < mUser->stored_gold.size()) {
        mUser->stored_gold.erase(mUser->stored_gold.begin() + static_cast<std::ptrdiff_t>(k));
    }
    stores.erase(stores.begin() + static_cast<std::ptrdiff_t>(k));

    auto& data = Data();
    // This reports the configured gem cost; the method itself takes no gems from the player.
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
    // The current level doubles as the index of the next one, because entry 0 is the build cost.
    // At level 3 of a five-entry list, entry 3 holds the cost of level 4; at level 5 no entry is
    // left.
    if (store == nullptr || userStore.lev >= store->upgrade_list.size() ||
        !store->upgrade_list[userStore.lev].cost) {
        engine::LogError("GetStoreLevelUpCost: restaurant " + std::to_string(userStore.uid) +
                         " has no level " + std::to_string(userStore.lev + 1));
        // The largest possible price is returned instead of zero, so a missing level cannot be had
        // for nothing.
        return UnpayablePrice();
    }
    // Follows the same steps as the build price, research first and then the floor, so both kinds
    // of cost scale alike. A missing floor record gives a multiplier of 1.
    const float reduced = GetBuildCostReduceByResearch() *
                          static_cast<float>(store->upgrade_list[userStore.lev].cost->price);
    return Utils::GetPriceConverted(GoldPrice(Utils::FloorToWord(static_cast<double>(reduced))),
                                    FloorMultiplier(data.GetFloorInfo(userStore.floor)));
}

MsgUserStore& UserDataManager::LevelupStore(MsgUserStore& userStore) {
    // The sales figures are counted per level and start again. This method neither takes payment,
    // checks for the last level nor saves; GetStoreLevelUpCost supplies the price separately.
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
    // Ownership and the presence of a price are both tested before Pay, so a refused purchase
    // costs nothing.
    if (GetUserRegionByUid(region.uid) != nullptr) {
        engine::LogWarning("BuyRegion: region " + std::to_string(region.uid) + " is already owned");
        return false;
    }
    // `quick` selects a separate price record, which may be absent even when the ordinary price
    // exists.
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
    if (mServices.showShareDialog) {
        const std::string title = StringTable::GetText(region.title);
        mServices.showShareDialog(
            ShareType::REGION,
            Utils::FormatText(StringTable::GetText(text_keys::kStrMsgFbShareRegion),
                              {title, std::to_string(SettingInt("reward_facebook_share"))}),
            Utils::FormatText(StringTable::GetText(text_keys::kStrFbCaptionRegion), {title}));
    }
    SaveUser();
    return true;
}

// ---- Chefs and applicants -------------------------------------------------------------------

bool UserDataManager::IsSearchingChefs() const {
    // A stored end time marks a running search, even after that time has passed;
    // GenerateAppliedChefList clears it. StartSearching in turn clears the applicants, so
    // searching and waiting for negotiation do not overlap.
    return mUser && !mUser->chef_appear_time.empty();
}

bool UserDataManager::IsWaitingForNegotiate() const {
    return mUser && !mUser->applied_chefs.empty();
}

std::vector<MsgUserChef>& UserDataManager::GetAppliedChefList() {
    // Returns a reference into the player record, so a record must be loaded before the call.
    return mUser->applied_chefs;
}

void UserDataManager::StartSearching() {
    if (!mUser)
        return;
    mUser->applied_chefs.clear();
    // The passive skill shortens the wait by a fraction: an interval of 600 seconds with a bonus
    // of 0.25 gives 450.
    const float t = SettingFloat("interval_search") * (1.0f - GetSearchTimeBonusByPassiveSkill());
    const auto& clock = engine::DefaultClock();
    const std::int64_t endMillis =
        clock.UtcUnixMillis() +
        static_cast<std::int64_t>(std::llround(static_cast<double>(t) * 1000.0));
    // The stored text has whole seconds, so the milliseconds are rounded down. Plain integer
    // division rounds toward zero; the second branch makes -1 ms become second -1 instead of 0.
    const std::int64_t endSeconds = endMillis >= 0 ? endMillis / 1000 : (endMillis - 999) / 1000;
    mUser->chef_appear_time = engine::DefaultTimeZone().ToLocal(endSeconds).ToText();
    SaveUser();
}

float UserDataManager::GetRemainingTimeToSearch() const {
    if (!mUser)
        return 0.0f;
    auto end = ParseStamp(mUser->chef_appear_time, "chef search end");
    if (!end) {
        return 0.0f;  // no (readable) search: counts as ended
    }
    // The value is negative while the search runs and reaches zero at its end: 30 seconds before
    // the end it is about -30. Callers must test the sign accordingly.
    return static_cast<float>(SecondsSince(*end));
}

// Does not look at the end time; the caller decides when the search is over. The save covers both
// the new applicants and the cleared end time.
void UserDataManager::SearchFinished() {
    GenerateAppliedChefList();
    SaveUser();
}

void UserDataManager::SkipNegotiate() {
    if (!mUser)
        return;
    mUser->applied_chefs.clear();
    // Passing over the current applicants starts a full new wait, and StartSearching does the
    // saving.
    StartSearching();
}

// Works in two modes. With a null `userChef` it creates an unassigned level 1 chef with the star
// count taken from the game data; otherwise it copies the given chef and replaces the stats. The
// input is copied before anything is written, so GradeUpChef can assign the result back to the
// same chef.
MsgUserChef UserDataManager::GenerateRandomChefStat(const MsgChef& chef,
                                                    const MsgUserChef* userChef) {
    auto& data = Data();
    MsgUserChef result;
    if (userChef == nullptr) {
        result.lev = 1;
        result.floor = 0;
        result.uid = chef.uid;
        result.star = data.GetGrade(chef);
    } else {
        result = *userChef;
    }
    const MsgChefStat* stat = data.GetChefStat(chef.stat_type);
    const MsgChefGrade* grade = data.GetChefGradeByStar(result.star);
    if (stat == nullptr) {
        engine::LogError("GenerateRandomChefStat: the game data has no chef stat " +
                         std::to_string(chef.stat_type));
    }
    if (grade == nullptr) {
        engine::LogError("GenerateRandomChefStat: the game data has no grade of " +
                         std::to_string(result.star) + " stars");
    }
    // Without a stat record both probabilities are 0 and each point falls to speed; without a
    // grade record there are no points to hand out.
    const float pPrice = stat != nullptr ? stat->prob_stat_price : 0.0f;
    const float pGuest = stat != nullptr ? stat->prob_stat_guest : 0.0f;
    std::uint32_t price = 0, guest = 0, speed = 0;
    const std::uint32_t points = grade != nullptr ? grade->initial_stat : 0;
    auto& rng = Rng();
    // Each point is drawn separately, and the three stats together equal `points`. With
    // probabilities of 0.3 for price and 0.5 for guest, a draw of 0.2 goes to price, 0.6 to guest
    // and 0.9 to speed.
    for (std::uint32_t i = 0; i < points; ++i) {
        const float r = rng.Value01();
        if (r < pPrice) {
            ++price;
        } else if (r < pPrice + pGuest) {
            ++guest;
        } else {
            ++speed;
        }
    }
    // The counts replace earlier stats instead of adding to them, so points gained through
    // LevelupChef are lost when an owned chef is rolled again.
    result.stat_price = price;
    result.stat_guest = guest;
    result.stat_speed = speed;
    result.stat_type_bonus = chef.type_bonus;
    return result;
}

// `floor` chooses the record that scales the salary; it does not assign the chef to that floor. An
// unknown chef keeps its present salary fields, and an unknown floor gives a multiplier of 1.
void UserDataManager::SetChefSalary(MsgUserChef& userChef, std::uint32_t floor) const {
    auto& data = Data();
    const MsgChef* chef = data.GetChef(userChef.uid);
    if (chef == nullptr) {
        engine::LogError("SetChefSalary: the game data has no chef " +
                         std::to_string(userChef.uid));
        return;
    }
    const MsgFloor* info = data.GetFloorInfo(floor);
    if (info == nullptr) {
        engine::LogError("SetChefSalary: the game data has no floor " + std::to_string(floor));
    }
    const double m = FloorMultiplier(info);
    const MsgPrice low = Utils::GetPriceConverted(GoldPrice(chef->cost_min), m);
    const MsgPrice high = Utils::GetPriceConverted(GoldPrice(chef->cost_max), m);
    // Each bound is stored as a lower and an upper word, and the two must be written together to
    // stay one amount.
    userChef.cost_min = low.price;
    userChef.cost_min_upper = low.price_upper;
    userChef.cost_max = high.price;
    userChef.cost_max_upper = high.price_upper;
}

void UserDataManager::GenerateAppliedChefList() {
    if (!mUser)
        return;
    auto& data = Data();
    auto& rng = Rng();
    // Both fields are cleared before the data checks, so an early return still ends the search,
    // with an empty applicant list.
    mUser->applied_chefs.clear();
    mUser->chef_appear_time = "";
    if (data.regions().empty()) {
        engine::LogError("GenerateAppliedChefList: the game data has no region");
        return;
    }
    // The restaurant count of the first region in the game data selects the floor record, which
    // sets both the grade chances and the salary scale for the applicants.
    const auto n = static_cast<std::uint32_t>(GetStoreCountAtRegion(data.regions().front()));
    const MsgFloor* floor = data.GetFloorInfo(n);
    if (floor == nullptr) {
        engine::LogError("GenerateAppliedChefList: the game data has no floor " +
                         std::to_string(n));
        return;
    }
    // One pool per grade from 1 to 3, leaving out chefs the player already employs and chefs of
    // other grades.
    std::vector<const MsgChef*> pools[3];
    for (const MsgChef* chef : data.GetChefList(false)) {
        const bool employed = std::any_of(mUser->chefs.begin(), mUser->chefs.end(),
                                          [&](const MsgUserChef& c) { return c.uid == chef->uid; });
        const std::uint32_t grade = data.GetGrade(*chef);
        if (!employed && grade >= 1 && grade <= 3) {
            pools[grade - 1].push_back(chef);
        }
    }
    // Up to three applicants are drawn. The chances are added up until the sum reaches the draw:
    // with 0.6, 0.3 and 0.1, a draw of 0.75 passes 0.6 and stops at the second entry, which is
    // grade 2.
    for (int i = 0; i < 3; ++i) {
        const float r = rng.Value01();
        float sum = 0.0f;
        std::size_t grade = 0;
        for (std::size_t g = 0; g < floor->chef_grade_probs.size(); ++g) {
            sum += floor->chef_grade_probs[g];
            if (r <= sum) {
                grade = g + 1;
                break;
            }
        }
        if (grade == 0 || grade > 3) {
            engine::LogError("GenerateAppliedChefList: the grade draw of floor " +
                             std::to_string(floor->floor) + " names no grade from 1 to 3");
            // No hit, as when the chances sum to less than the draw, becomes grade 3, and a grade
            // beyond 3 is also brought down to 3. The pool index below therefore stays within the
            // array.
            grade = std::clamp<std::size_t>(grade == 0 ? 3 : grade, 1, 3);
        }
        std::vector<const MsgChef*>* pool = &pools[grade - 1];
        if (pool->empty()) {
            std::vector<const MsgChef*>* lower = nullptr;
            std::vector<const MsgChef*>* higher = nullptr;
            // Collects the other two grades in ascending order. Exactly two remain, so neither
            // pointer is null after the loop. For an empty grade 1 pool, `lower` is grade 2 and
            // `higher` is grade 3.
            for (std::size_t g = 0; g < 3; ++g) {
                if (g == grade - 1)
                    continue;
                (lower == nullptr ? lower : higher) = &pools[g];
            }
            // If both remaining pools have chefs, each is chosen with equal chance, regardless of
            // how many chefs it holds.
            if (!lower->empty() && !higher->empty()) {
                pool = rng.Below(2) == 0 ? lower : higher;
            } else if (!lower->empty()) {
                pool = lower;
            } else if (!higher->empty()) {
                pool = higher;
            } else {
                engine::LogError("GenerateAppliedChefList: no chef left to apply");
                // All three pools are empty at this point, so further rounds could not succeed;
                // the applicants drawn so far are kept.
                break;
            }
        }
        const auto pick =
            static_cast<std::size_t>(rng.Below(static_cast<std::int32_t>(pool->size())));
        const MsgChef* chef = (*pool)[pick];
        // A drawn chef leaves its pool, so the same chef cannot apply twice in one round.
        pool->erase(pool->begin() + static_cast<std::ptrdiff_t>(pick));
        MsgUserChef applicant = GenerateRandomChefStat(*chef, nullptr);
        SetChefSalary(applicant, floor->floor);
        mUser->applied_chefs.push_back(std::move(applicant));
    }
    if (mUser->facebook_friends_saved && !mUser->facebook_friends.empty()) {
        // The list of applicants is complete by now, so pointers to its elements stay valid while
        // one is chosen. Grade 3 applicants are not given a friend's identity.
        std::vector<MsgUserChef*> candidates;
        for (auto& applicant : mUser->applied_chefs) {
            const std::uint32_t grade = data.GetGrade(applicant);
            if (grade == 1 || grade == 2)
                candidates.push_back(&applicant);
        }
        // The chance is drawn before the candidates are checked, so the random sequence advances
        // even when nobody qualifies.
        const float r = rng.Value01();
        if (r <= SettingFloat("prob_fb_friend_appear") && !candidates.empty()) {
            // Null when each saved friend is already linked to an employed chef; the applicants
            // then stay as they are.
            if (const MsgFacebookFriend* fb = GetRandomFacebookFriend()) {
                const auto pick = static_cast<std::size_t>(
                    rng.Below(static_cast<std::int32_t>(candidates.size())));
                candidates[pick]->is_facebook_friend = true;
                candidates[pick]->facebook_uid = fb->uid.Str();
            }
        }
    }
}

const MsgFacebookFriend* UserDataManager::GetRandomFacebookFriend() {
    if (!mUser)
        return nullptr;
    std::vector<const MsgFacebookFriend*> candidates;
    for (const auto& fb : mUser->facebook_friends) {
        // A friend counts as taken while an employed chef carries the friend's uid, and becomes
        // available again once that chef is fired.
        const bool hired =
            std::any_of(mUser->chefs.begin(), mUser->chefs.end(), [&](const MsgUserChef& c) {
                return c.is_facebook_friend && c.facebook_uid.Str() == fb.uid.Str();
            });
        if (!hired)
            candidates.push_back(&fb);
    }
    if (candidates.empty())
        return nullptr;
    return candidates[static_cast<std::size_t>(
        Rng().Below(static_cast<std::int32_t>(candidates.size())))];
}

const MsgFacebookFriend* UserDataManager::GetFacebookFriend(std::string_view fbId) const {
    if (!mUser)
        return nullptr;
    for (const auto& fb : mUser->facebook_friends) {
        if (fb.uid.View() == fbId)
            return &fb;
    }
    return nullptr;
}

// On success a copy joins the player's chefs and the returned reference is to that copy; on
// failure the argument itself is returned. The caller must go on with the result, since later
// changes to the applicant would not reach the hired chef. The applicant list is not changed, and
// nothing is charged or saved here.
MsgUserChef& UserDataManager::HireChef(MsgUserChef& userChef, bool succ, bool byGem) {
    auto& data = Data();
    const MsgChef* chef = data.GetChef(userChef.uid);
    const std::uint32_t grade = chef != nullptr ? data.GetGrade(*chef) : 0;
    if (chef == nullptr) {
        engine::LogError("HireChef: the game data has no chef " + std::to_string(userChef.uid));
    }
    MsgUserChef* result = &userChef;
    if (succ && mUser) {
        // Cleared before the copy is made, so the new chef starts without a workplace.
        userChef.floor = 0;
        mUser->chefs.push_back(userChef);
        result = &mUser->chefs.back();
        // `hired_chefs` holds a uid once however often that chef is hired, whereas
        // `chef_hire_count` grows with each hiring.
        if (std::find(mUser->hired_chefs.begin(), mUser->hired_chefs.end(), userChef.uid) ==
            mUser->hired_chefs.end()) {
            mUser->hired_chefs.push_back(userChef.uid);
        }
        mUser->chef_hire_count += 1;
        if (mServices.reportAchievement) {
            for (const auto& achievement : data.achievements()) {
                if (achievement.type == MsgAchievement::AchievementType::Hire_Chef_Grade &&
                    achievement.targetAmount == grade) {
                    mServices.reportAchievement(achievement.playstoreId.Str(), 100.0);
                }
            }
        }
        // Sharing is offered for chefs of grade 3 only.
        if (grade == 3 && chef != nullptr && mServices.showShareDialog) {
            const std::string name = StringTable::GetText(chef->name);
            mServices.showShareDialog(
                ShareType::CHEF,
                Utils::FormatText(StringTable::GetText(text_keys::kStrMsgFbShareChef),
                                  {name, std::to_string(SettingInt("reward_facebook_share"))}),
                Utils::FormatText(StringTable::GetText(text_keys::kStrFbCaptionChef), {name}));
        }
    }
    // Sent for failed attempts too, with "result" telling them apart. After a success the chef
    // count already includes the new chef.
    SendEvent("hire_chef", {{"uid", data.GetStrByUid(result->uid)},
                            {"facebook_friend", Utils::BoolText(result->is_facebook_friend)},
                            {"max_floor", StoreCountText()},
                            {"playtime", PlaytimeText()},
                            {"chef_count", std::to_string(mUser ? mUser->chefs.size() : 0)},
                            {"by_dia", Utils::BoolText(byGem)},
                            {"result", Utils::BoolText(succ)}});
    return *result;
}

void UserDataManager::FireChef(const MsgUserChef& userChef) {
    if (!mUser)
        return;
    auto& chefs = mUser->chefs;
    // Matched by address, so the argument must refer to an element of the player's list and not to
    // a copy.
    const auto it = std::find_if(chefs.begin(), chefs.end(),
                                 [&](const MsgUserChef& c) { return &c == &userChef; });
    if (it == chefs.end()) {
        engine::LogError("FireChef: the chef is not one of the player's");
        return;
    }
    // The event reads the chef, so it has to go out before the erase; its chef count still
    // includes the one being fired.
    SendEvent("fire_chef", {{"uid", Data().GetStrByUid(it->uid)},
                            {"level", std::to_string(it->lev)},
                            {"slot", std::to_string(mUserEnc ? mUserEnc->ChefCap : 0)},
                            {"chef_count", std::to_string(chefs.size())},
                            {"max_floor", StoreCountText()},
                            {"playtime", PlaytimeText()}});
    chefs.erase(it);
    SaveUser();
}

MsgUserChef& UserDataManager::GradeUpChef(MsgUserChef& userChef) {
    // The star is raised before the roll because GenerateRandomChefStat takes the number of points
    // from the grade record for the new star. The level returns to 1 and the old stats are
    // replaced.
    userChef.star += 1;
    userChef.lev = 1;
    const MsgChef* chef = Data().GetChef(userChef.uid);
    if (chef == nullptr) {
        engine::LogError("GradeUpChef: the game data has no chef " + std::to_string(userChef.uid));
        return userChef;
    }
    userChef = GenerateRandomChefStat(*chef, &userChef);
    return userChef;
}

MsgUserChef& UserDataManager::LevelupChef(MsgUserChef& userChef) {
    // Sales are counted per level, so the count starts again. Payment and saving are left to the
    // caller.
    userChef.sales_count = 0;
    userChef.lev += 1;
    auto& data = Data();
    const MsgChef* chef = data.GetChef(userChef.uid);
    const MsgChefGrade* grade = data.GetChefGradeByStar(userChef.star);
    const MsgChefStat* stat = chef != nullptr ? data.GetChefStat(chef->stat_type) : nullptr;
    if (grade == nullptr || stat == nullptr) {
        engine::LogError("LevelupChef: the game data lacks the grade or stat of chef " +
                         std::to_string(userChef.uid));
        return userChef;
    }
    auto& rng = Rng();
    // Adds `stat_inc` points on top of the present stats, using the same draw as
    // GenerateRandomChefStat. A chef with stats 4, 3 and 3 and an increase of 2 ends with 12
    // points in total.
    for (std::uint32_t i = 0; i < grade->stat_inc; ++i) {
        const float r = rng.Value01();
        if (r < stat->prob_stat_price) {
            ++userChef.stat_price;
        } else if (r < stat->prob_stat_price + stat->prob_stat_guest) {
            ++userChef.stat_guest;
        } else {
            ++userChef.stat_speed;
        }
    }
    return userChef;
}

std::vector<MsgUserChef*> UserDataManager::GetChefListByRegion(const MsgRegion& region) {
    std::vector<MsgUserChef*> list;
    if (!mUser)
        return list;
    for (auto& chef : mUser->chefs) {
        // Floor 0 marks an unassigned chef. RemoveChefFromStore resets the floor but not the
        // region, so the region alone would also list chefs who no longer work there.
        if (chef.region == region.uid && chef.floor != 0)
            list.push_back(&chef);
    }
    return list;
}

MsgUserChef* UserDataManager::GetUserChefAtFloor(std::uint32_t floor, const MsgRegion& region) {
    if (!mUser)
        return nullptr;
    for (auto& chef : mUser->chefs) {
        if (chef.floor == floor && chef.region == region.uid)
            return &chef;
    }
    return nullptr;
}

bool UserDataManager::ExistChefAtFloor(std::uint32_t floor) const {
    // Looks at the floor number in all regions; GetUserChefAtFloor is the lookup limited to one
    // region.
    return mUser && std::any_of(mUser->chefs.begin(), mUser->chefs.end(),
                                [&](const MsgUserChef& c) { return c.floor == floor; });
}

void UserDataManager::MoveChefToFloor(MsgUserChef& userChef, std::uint32_t floor,
                                      const MsgRegion& region) {
    if (!mUser)
        return;
    for (auto& chef : mUser->chefs) {
        if (chef.floor == floor) {
            chef.floor = 0;
            chef.region = 0;
            break;
        }
    }
    userChef.floor = floor;
    userChef.region = region.uid;
}

void UserDataManager::RemoveChefFromStore(MsgUserChef& userChef) {
    userChef.floor = 0;
}

// ---- Foods, skills, researches, resources -------------------------------------------------

bool UserDataManager::UpgradeFood(const MsgFood& food) {
    if (!mUser)
        return false;
    MsgUserFood* owned = GetUserFoodByUid(food.uid);
    // An owned dish at level 2 reads entry 2, the cost of level 3; an unknown dish reads entry 0,
    // the cost of learning it. Both the end of the list and a missing cost are refused before
    // payment.
    const std::size_t entry = owned != nullptr ? owned->lev : 0;
    if (entry >= food.upgrade_list.size() || !food.upgrade_list[entry].learn_cost) {
        engine::LogError("UpgradeFood: dish " + std::to_string(food.uid) + " has no level " +
                         std::to_string(entry + 1));
        return false;
    }
    const MsgPrice price = *food.upgrade_list[entry].learn_cost;
    if (!Pay(price)) {
        return false;
    }
    // Runs after payment succeeded. Learning a new dish may move the list, so `owned` is not used
    // from here on. The result is not saved here.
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

bool UserDataManager::UpgradeSkill(const MsgSkill& skill) {
    if (!mUser)
        return false;
    MsgUserSkill* owned = GetUserSkillByUid(skill.uid);
    // Levels are indexed as for dishes: the level already owned is the position of the next one,
    // and 0 stands for a skill not yet learned.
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
    // Sharing is offered at the moment the last level is reached, when the level equals the length
    // of the list.
    if (level == skill.upgrade_list.size() && mServices.showShareDialog) {
        const std::string name = StringTable::GetText(skill.name);
        mServices.showShareDialog(
            ShareType::SKILL,
            Utils::FormatText(StringTable::GetText(text_keys::kStrMsgFbShareSkill),
                              {name, std::to_string(SettingInt("reward_facebook_share"))}),
            Utils::FormatText(StringTable::GetText(text_keys::kStrFbCaptionSkill), {name}));
    }
    return true;
}

bool UserDataManager::IsFoodUnlocked(const MsgFood& food) const {
    if (!mUser)
        return false;
    auto& data = Data();
    // A single restaurant of the dish's cuisine must have the required level. Levels are not added
    // up: two restaurants at level 5 do not unlock a dish that needs level 10.
    return std::any_of(mUser->stores.begin(), mUser->stores.end(), [&](const MsgUserStore& s) {
        const MsgStore* store = data.GetStore(s.uid);
        return store != nullptr && store->type == food.type && s.lev >= food.required_level;
    });
}

bool UserDataManager::CanLearnFood(const MsgFood& food) const {
    if (!mUser)
        return false;
    // A dish without a prerequisite can be learned at once. Otherwise the required dish must be
    // owned at the required level, and not owning it gives false.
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
    // Compares addresses, so the argument must be a record of the table itself. The position found
    // is also the index of that resource's count in the player record.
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
    // The stored list can be shorter than the table and is filled with zeros up to the index. For
    // index 4 and two stored counts, three zeros are added before the last one is raised to 1.
    while (mUser->resources.size() <= *index)
        mUser->resources.push_back(0);
    auto& count = mUser->resources[*index];
    // A resource gained at the maximum is dropped without notice.
    if (count < Constants::MaxResourceCount)
        count += 1;
}

void UserDataManager::UseResource(std::uint32_t uid) {
    if (const MsgResource* resource = Data().GetResource(uid)) {
        UseResource(*resource);
    }
}

void UserDataManager::UseResource(const MsgResource& resource) {
    if (!mUser)
        return;
    auto index = ResourceIndex(Data(), resource);
    // A count that was never stored is the same as zero, so there is nothing to spend and the list
    // is not extended.
    if (!index || *index >= mUser->resources.size())
        return;
    auto& count = mUser->resources[*index];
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
    const auto& table = Data().resources();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Matches by uid, so a copy of a resource record works here, unlike in GainResouce and
        // UseResource.
        if (table[i].uid == resource.uid) {
            return i < mUser->resources.size() ? static_cast<std::int32_t>(mUser->resources[i]) : 0;
        }
    }
    return 0;
}

void UserDataManager::ResearchComplete(const MsgResearch& research) {
    if (!mUser)
        return;
    MsgUserResearch done;
    done.uid = research.uid;
    // FoldResearch applies the bonus once per entry in this list, so this should be called once
    // for each research. It does not save.
    mUser->researches.push_back(done);
}

// Returns the value of the owned level, or -1 when the skill is not learned or its level is
// outside the table. Callers treat any negative value as no bonus.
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
    if (skill == nullptr || owned->lev == 0 || owned->lev > skill->upgrade_list.size()) {
        engine::LogError("the game data has no level " + std::to_string(owned->lev) + " of " +
                         std::string(strId));
        return -1.0f;
    }
    // Levels start at 1 and the list at 0, so level 3 reads entry 2; the check above rules out
    // level 0, which would wrap.
    return skill->upgrade_list[owned->lev - 1].value;
}

namespace {
float OnePlus(float v) {
    // Turns a bonus into a multiplier: 0.25 becomes 1.25, and the -1 of an unlearned skill becomes
    // the neutral 1.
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
    const float v = mUser ? PassiveSkillValue("skill.8", *mUser) : -1.0f;
    // Unlike its neighbours this returns the fraction itself, with 0 as neutral, because
    // StartSearching subtracts it from 1.
    return v < 0.0f ? 0.0f : v;
}

float UserDataManager::GetSellBonusByChef(const MsgUserChef& userChef) const {
    // A stat point is worth one percent, so 25 points give a factor of 1.25.
    return static_cast<float>(userChef.stat_price) / 100.0f + 1.0f;
}
float UserDataManager::GetCookSpeedBonusByChef(const MsgUserChef& userChef) const {
    return static_cast<float>(userChef.stat_speed) / 100.0f + 1.0f;
}
float UserDataManager::GetGuestVisitBonusByChef(const MsgUserChef& userChef,
                                                const MsgStore& store) const {
    float g = static_cast<float>(userChef.stat_guest) / 100.0f + 1.0f;
    const MsgChef* chef = Data().GetChef(userChef.uid);
    // The cuisine bonus multiplies the guest factor and needs a chef of the restaurant's own
    // cuisine. With 20 guest points and a type bonus of 0.5, the result is 1.2 * 1.5 = 1.8,
    // against 1.2 elsewhere.
    if (chef != nullptr && chef->type == store.type) {
        g *= userChef.stat_type_bonus + 1.0f;
    }
    return g;
}

namespace {
template <class Fold>
float FoldResearch(const MsgUser* user, const GameDataManager& data, MsgResearch::BonusType type,
                   float start, Fold fold) {
    // `start` has to be the neutral value of the fold, since it is the result when there is no
    // player or no matching research. Completed entries without a research record are ignored.
    float acc = start;
    if (user == nullptr)
        return acc;
    for (const auto& done : user->researches) {
        const MsgResearch* research = data.GetResearch(done.uid);
        if (research != nullptr && research->bonusType == type)
            acc = fold(acc, research->bonusValue);
    }
    return acc;
}
}  // namespace

float UserDataManager::GetSellPriceBonusByResearch() const {
    // Price bonuses compound: 0.1 and 0.2 give 1.1 * 1.2 = 1.32, not 1.3.
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Price, 1.0f,
                        [](float a, float v) { return a * (1.0f + v); });
}
float UserDataManager::GetCriticalProbBonusByResearch() const {
    // Chances are summed from 0, so the result is an addition to a probability and not a
    // multiplier.
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Critical, 0.0f,
                        [](float a, float v) { return a + v; });
}
float UserDataManager::GetBuildCostReduceByResearch() const {
    // Returns the share of the cost still to be paid. Reductions compound, so two of 0.5 leave
    // 0.25 and do not bring the cost to zero.
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Build_Cost, 1.0f,
                        [](float a, float v) { return a * (1.0f - v); });
}
float UserDataManager::GetChefExpReduceByResearch() const {
    return FoldResearch(mUser.get(), Data(), MsgResearch::BonusType::Exp, 1.0f,
                        [](float a, float v) { return a * (1.0f - v); });
}

// ---- Lookups --------------------------------------------------------------------------------

namespace {
template <class T>
T* FindByUid(std::vector<T>& list, std::uint32_t uid) {
    // The first match wins. The pointer refers into the player's list and is valid until that list
    // is changed.
    for (auto& item : list) {
        if (item.uid == uid)
            return &item;
    }
    return nullptr;
}
}  // namespace

MsgUserFood* UserDataManager::GetUserFoodByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->foods, uid) : nullptr;
}
MsgUserFood* UserDataManager::GetUserFoodByUid(std::string_view uidStr) {
    return GetUserFoodByUid(Data().GetUidByString(uidStr));
}
MsgUserChef* UserDataManager::GetUserChefByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->chefs, uid) : nullptr;
}
MsgUserResearch* UserDataManager::GetUserResearchByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->researches, uid) : nullptr;
}
MsgUserStore* UserDataManager::GetUserStoreByUid(std::uint32_t uid) {
    // Several restaurants can share a uid, so this finds the earliest in the list. GetUserStore,
    // by floor and region, names one particular restaurant.
    return mUser ? FindByUid(mUser->stores, uid) : nullptr;
}
MsgUserStore* UserDataManager::GetUserStore(std::uint32_t floor, std::uint32_t region) {
    if (!mUser)
        return nullptr;
    for (auto& store : mUser->stores) {
        if (store.floor == floor && store.region == region)
            return &store;
    }
    return nullptr;
}
MsgUserSkill* UserDataManager::GetUserSkillByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->skills, uid) : nullptr;
}
const MsgUserSkill* UserDataManager::GetUserSkillByUid(std::uint32_t uid) const {
    return mUser ? FindByUid(mUser->skills, uid) : nullptr;
}
MsgUserRegion* UserDataManager::GetUserRegionByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->regions, uid) : nullptr;
}
MsgUserQuest* UserDataManager::GetUserQuestByUid(std::uint32_t uid) {
    return mUser ? FindByUid(mUser->quests, uid) : nullptr;
}
std::uint64_t UserDataManager::GetProgressAmount(const MsgQuest& quest) const {
    if (!mUser)
        return 0;
    for (const auto& q : mUser->quests) {
        // The stored amount is not limited to the quest's target. QuestManager does not advance it
        // for quests it judges by current state, such as revenue per second or total level.
        if (q.uid == quest.uid)
            return q.complete_amount;
    }
    return 0;
}
bool UserDataManager::HasNickName(std::uint32_t uid) const {
    return mUser && std::any_of(mUser->nicknames.begin(), mUser->nicknames.end(),
                                [&](const MsgUserNickName& n) { return n.uid == uid; });
}

// ---- Chat identity, ignore list, advert timing --------------------------------------------

std::int32_t UserDataManager::ChatNameHash(std::string_view name) {
    // This is the 32-bit FNV-1a hash: mix in a byte, then multiply, with unsigned overflow
    // wrapping as the algorithm expects. The result may be negative once converted.
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        // Going through unsigned char keeps bytes above 127 from being sign-extended, which would
        // change the hash for names outside ASCII.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

bool UserDataManager::GetUserNameToChat(std::string& userName, std::int32_t& userId) const {
    std::string lower = mUser ? mUser->name.Str() : std::string("name");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "name" in any letter case stands for a player who has not chosen one; the id is then 0 and
    // the result false.
    if (lower == "name") {
        userName = "name";
        userId = 0;
        return false;
    }
    userName = mUser->name.Str();
    // Hashed from the original spelling, not the lower-case copy, so names that differ in case get
    // different ids.
    userId = ChatNameHash(userName);
    return true;
}

std::int32_t UserDataManager::GetUserChatGrade() const {
    // Grades rise in bands of five restaurants over all regions: 5 give grade 1, 6 give grade 2,
    // and 26 or more give grade 6.
    const std::size_t n = mUser ? mUser->stores.size() : 0;
    if (n <= 5)
        return 1;
    if (n <= 10)
        return 2;
    if (n <= 15)
        return 3;
    if (n <= 20)
        return 4;
    if (n <= 25)
        return 5;
    return 6;
}

void UserDataManager::UpdateChatUserInfo() {
    ChatUserInfo* info = mServices.chatUserInfo ? mServices.chatUserInfo() : nullptr;
    if (info == nullptr)
        return;
    const std::int32_t grade = GetUserChatGrade();
    std::string name;
    std::int32_t id = 0;
    // A changed name shows up as a changed id, since the id is the hash of the name. If the name
    // is unset or unchanged, just the grade is refreshed.
    if (GetUserNameToChat(name, id) && info->userId != id) {
        *info = ChatUserInfo{id, name, grade};
        if (mServices.updateChatUserName) {
            mServices.updateChatUserName(name);
        } else {
            info->userName = name;
            info->userId = 0;
        }
        // An id of 0 means not yet computed. It is derived from the name now held in `info`, which
        // covers the branch without a name service.
        if (info->userId == 0) {
            info->userId = ChatNameHash(info->userName);
        }
    } else {
        info->userGrade = grade;
    }
}

void UserDataManager::AddIgnoreList(const std::string& name) {
    // A name already listed returns early, so the saved text does not gain a second copy.
    if (std::find(mIgnoreList.begin(), mIgnoreList.end(), name) != mIgnoreList.end())
        return;
    auto& prefs = Prefs();
    // The saved text is extended and then read back through LoadIgnoreList, so the list in memory
    // follows from what was stored.
    std::string text = prefs.GetString("ignore_list", "");
    if (!text.empty())
        text += ",";
    text += name;
    engine::LogDebug("ignore list: " + text);
    prefs.SetString("ignore_list", text);
    LoadIgnoreList();
}

void UserDataManager::RemoveIgnoreList(const std::string& name) {
    // Removes each occurrence, then rebuilds the whole text: "a,b,c" without "b" is saved as
    // "a,c", and removing the last name saves an empty text.
    std::erase(mIgnoreList, name);
    std::string text;
    for (std::size_t i = 0; i < mIgnoreList.size(); ++i) {
        if (i != 0)
            text += ",";
        text += mIgnoreList[i];
    }
    engine::LogDebug("ignore list: " + text);
    Prefs().SetString("ignore_list", text);
    LoadIgnoreList();
}

bool UserDataManager::IsWaitingForVideoAdInterval() const {
    if (!mUser)
        return false;
    auto last = ParseStamp(mUser->last_video_ad_time, "last video advert");
    if (!last)
        return false;
    // A player without a readable advert time is not waiting. A stored time that lies in the
    // future gives a negative age and so also counts as waiting.
    return SecondsSince(*last) < static_cast<double>(SettingFloat("interval_video_ad"));
}

std::int32_t UserDataManager::GetRemainingSecondToVideoAdReady() const {
    if (!mUser)
        return 0;
    auto last = ParseStamp(mUser->last_video_ad_time, "last video advert");
    if (!last)
        return 0;
    const double remaining =
        static_cast<double>(SettingFloat("interval_video_ad")) - SecondsSince(*last);
    // Written as a negation so that a NaN is also answered with 0.
    if (!(remaining > 0.0))
        return 0;
    // Values too large for the result are capped, because converting them would be undefined.
    // Fractions are dropped, so 0.4 seconds left returns 0 while IsWaitingForVideoAdInterval still
    // reports true.
    return remaining >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(remaining);
}

}  // namespace pallamore
