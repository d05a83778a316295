// The economy of chefs: the search, the applicants, hiring, grading and levelling, placing, the
// chefs' bonuses.
#include "core/player/economy_internal.hpp"
#include "core/player/user_data_manager.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore {

using namespace economy_detail;

// ---- Chefs and applicants -------------------------------------------------------------------

bool UserDataManager::IsSearchingChefs() const {
    // The stamp text is the only sign of a search. It stays set after the end time has passed,
    // until GenerateAppliedChefList empties it, so true does not mean that time is left.
    return mUser && !mUser->chef_appear_time.empty();
}

bool UserDataManager::IsWaitingForNegotiate() const {
    return mUser && !mUser->applied_chefs.empty();
}

std::vector<MsgUserChef>& UserDataManager::GetAppliedChefList() {
    // A user must be loaded before this call. References to single applicants go stale when
    // StartSearching or GenerateAppliedChefList clears the list.
    return mUser->applied_chefs;
}

void UserDataManager::StartSearching() {
    if (!mUser)
        return;
    mUser->applied_chefs.clear();
    // The passive skill bonus is the fraction of the interval that is saved: an interval of 600
    // seconds with a bonus of 0.2 gives 480.
    const float t = SettingFloat("interval_search") * (1.0f - GetSearchTimeBonusByPassiveSkill());
    const auto& clock = engine::DefaultClock();
    const std::int64_t endMillis =
        clock.UtcUnixMillis() +
        static_cast<std::int64_t>(std::llround(static_cast<double>(t) * 1000.0));
    // Rounds down to whole seconds for times before 1970 too. Plain division rounds towards zero,
    // so -1 ms would become second 0; here (-1 - 999) / 1000 gives -1.
    const std::int64_t endSeconds = endMillis >= 0 ? endMillis / 1000 : (endMillis - 999) / 1000;
    // Stored as local time text, which GetRemainingTimeToSearch parses again. A non-empty text
    // also makes IsSearchingChefs true.
    mUser->chef_appear_time = engine::DefaultTimeZone().ToLocal(endSeconds).ToText();
    SaveUser();
}

// Counts up to zero: the result is negative while the search runs (-90 means 90 seconds are left)
// and zero or more once the end is reached.
float UserDataManager::GetRemainingTimeToSearch() const {
    if (!mUser)
        return 0.0f;
    auto end = ParseStamp(mUser->chef_appear_time, "chef search end");
    if (!end) {
        return 0.0f;  // no (readable) search: counts as ended
    }
    // A search never lasts longer than the full interval: an end further away than that means
    // the clock was set back since the search started.
    const double longest = static_cast<double>(SettingFloat("interval_search"));
    // With an interval of 600 seconds, an end 5000 seconds ahead gives -600 instead of -5000. The
    // limit is the interval without the skill bonus, so a shortened search always fits inside it.
    return static_cast<float>(std::max(-longest, SecondsSince(*end)));
}

void UserDataManager::SearchFinished() {
    // Also empties the end time, so the save that follows stores the new applicants and the end of
    // the search together.
    GenerateAppliedChefList();
    SaveUser();
}

// Turns all current applicants away and starts a new search at once. StartSearching does the
// saving.
void UserDataManager::SkipNegotiate() {
    if (!mUser)
        return;
    mUser->applied_chefs.clear();
    StartSearching();
}

// Without a userChef this builds a new level 1 chef with the star from the game data. With one it
// works on a copy that keeps level, star, floor and the rest, and only rolls the stats anew. The
// source is not changed; GradeUpChef assigns the result back itself.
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
    // With no stat entry both chances are 0, so every point falls through to speed. With no grade
    // entry there are no points and all three stats end at 0.
    const float pPrice = stat != nullptr ? stat->prob_stat_price : 0.0f;
    const float pGuest = stat != nullptr ? stat->prob_stat_guest : 0.0f;
    std::uint32_t price = 0, guest = 0, speed = 0;
    const std::uint32_t points = grade != nullptr ? grade->initial_stat : 0;
    auto& rng = Rng();
    for (std::uint32_t i = 0; i < points; ++i) {
        const float r = rng.Value01();
        // Each point goes to exactly one stat, so the three add up to initial_stat. With chances
        // of 0.3 for price and 0.5 for guest, a draw of 0.25 is price, 0.6 is guest and 0.9 is
        // speed.
        if (r < pPrice) {
            ++price;
        } else if (r < pPrice + pGuest) {
            ++guest;
        } else {
            ++speed;
        }
    }
    result.stat_price = price;
    result.stat_guest = guest;
    result.stat_speed = speed;
    result.stat_type_bonus = chef.type_bonus;
    return result;
}

// Gives the sales needed to reach the level after the current one. The two reductions are applied
// in turn, each rounded to a whole number.
std::uint64_t UserDataManager::GetChefRequiredSales(const MsgUserChef& userChef) const {
    auto& data = Data();
    float needed = static_cast<float>(data.GetRequiredSalesAmount(userChef.lev + 1));
    const MsgChef* chef = data.GetChef(userChef.uid);
    if (chef != nullptr && chef->skillType == MsgChef::ChefSkill::Exp) {
        // skill_value is the fraction taken off: 0.1 turns 1000 into 900.
        needed = std::nearbyint((1.0f - chef->skill_value) * needed);
    }
    // The research value is multiplied in directly, so it is the share that remains: 0.9 turns 900
    // into 810.
    needed = std::nearbyint(GetChefExpReduceByResearch() * needed);
    // Converting a negative float to an unsigned type is undefined, so a reduction of more than
    // the whole amount ends at 0 here.
    return needed > 0.0f ? static_cast<std::uint64_t>(needed) : 0;
}

void UserDataManager::SetChefSalary(MsgUserChef& userChef, std::uint32_t floor) const {
    auto& data = Data();
    const MsgChef* chef = data.GetChef(userChef.uid);
    if (chef == nullptr) {
        engine::LogError("SetChefSalary: the game data has no chef " +
                         std::to_string(userChef.uid));
        // The chef keeps whatever salary range it had.
        return;
    }
    const MsgFloor* info = data.GetFloorInfo(floor);
    if (info == nullptr) {
        engine::LogError("SetChefSalary: the game data has no floor " + std::to_string(floor));
    }
    const double m = FloorMultiplier(info);
    // An amount is held in two parts, price and price_upper. Both parts of each bound must be
    // written together, or the stored salary would mix two amounts.
    const MsgPrice low = Utils::GetPriceConverted(GoldPrice(chef->cost_min), m);
    const MsgPrice high = Utils::GetPriceConverted(GoldPrice(chef->cost_max), m);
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
    // Both fields are cleared before the game data is checked, so the search ends even if no
    // applicant can be made.
    mUser->applied_chefs.clear();
    mUser->chef_appear_time = "";
    if (data.regions().empty()) {
        engine::LogError("GenerateAppliedChefList: the game data has no region");
        return;
    }
    // The number of stores in the first region serves as the floor number. That floor sets both
    // the grade chances and the salaries of this batch.
    const auto n = static_cast<std::uint32_t>(GetStoreCountAtRegion(data.regions().front()));
    const MsgFloor* floor = data.GetFloorInfo(n);
    if (floor == nullptr) {
        engine::LogError("GenerateAppliedChefList: the game data has no floor " +
                         std::to_string(n));
        return;
    }
    std::vector<const MsgChef*> pools[3];
    for (const MsgChef* chef : data.GetChefList(false)) {
        // Chefs the player already employs are left out by uid, so none of them can apply a second
        // time.
        const bool employed = std::any_of(mUser->chefs.begin(), mUser->chefs.end(),
                                          [&](const MsgUserChef& c) { return c.uid == chef->uid; });
        const std::uint32_t grade = data.GetGrade(*chef);
        if (!employed && grade >= 1 && grade <= 3) {
            pools[grade - 1].push_back(chef);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const float r = rng.Value01();
        float sum = 0.0f;
        std::size_t grade = 0;
        // Walks the running sum of the chances. With 0.6, 0.3 and 0.1, a draw of 0.75 passes 0.6
        // and stops at 0.9, which is grade 2. Grade 0 means the chances added up to less than the
        // draw.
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
            // A draw that found no grade becomes 3, and a grade above 3 is lowered to 3, so the
            // pool index below stays in range.
            grade = std::clamp<std::size_t>(grade == 0 ? 3 : grade, 1, 3);
        }
        std::vector<const MsgChef*>* pool = &pools[grade - 1];
        if (pool->empty()) {
            std::vector<const MsgChef*>* lower = nullptr;
            std::vector<const MsgChef*>* higher = nullptr;
            // Sorts the two other grades into lower and higher: for grade 1 these are grades 2 and
            // 3, for grade 2 they are 1 and 3. Two always remain, so both pointers are set after
            // the loop.
            for (std::size_t g = 0; g < 3; ++g) {
                if (g == grade - 1)
                    continue;
                (lower == nullptr ? lower : higher) = &pools[g];
            }
            if (!lower->empty() && !higher->empty()) {
                // Both other pools have chefs, so each gets an even chance, whatever its size.
                pool = rng.Below(2) == 0 ? lower : higher;
            } else if (!lower->empty()) {
                pool = lower;
            } else if (!higher->empty()) {
                pool = higher;
            } else {
                engine::LogError("GenerateAppliedChefList: no chef left to apply");
                // All three pools are empty, so further rounds would fail as well. The list may
                // therefore hold fewer than three applicants.
                break;
            }
        }
        const auto pick =
            static_cast<std::size_t>(rng.Below(static_cast<std::int32_t>(pool->size())));
        const MsgChef* chef = (*pool)[pick];
        // Taking the chef out of its pool keeps it from applying twice in the same batch. The
        // pointer was copied out first, so it outlives the erase.
        pool->erase(pool->begin() + static_cast<std::ptrdiff_t>(pick));
        MsgUserChef applicant = GenerateRandomChefStat(*chef, nullptr);
        SetChefSalary(applicant, floor->floor);
        mUser->applied_chefs.push_back(std::move(applicant));
    }
    // At most one applicant per batch, of grade 1 or 2, is tied to a Facebook friend. The
    // candidate pointers stay valid because the list no longer grows from here on.
    if (mUser->facebook_friends_saved && !mUser->facebook_friends.empty()) {
        std::vector<MsgUserChef*> candidates;
        for (auto& applicant : mUser->applied_chefs) {
            const std::uint32_t grade = data.GetGrade(applicant);
            if (grade == 1 || grade == 2)
                candidates.push_back(&applicant);
        }
        const float r = rng.Value01();
        if (r <= SettingFloat("prob_fb_friend_appear") && !candidates.empty()) {
            // Null when every friend is already tied to an employed chef; the applicants then stay
            // as they are.
            if (const MsgFacebookFriend* fb = GetRandomFacebookFriend()) {
                const auto pick = static_cast<std::size_t>(
                    rng.Below(static_cast<std::int32_t>(candidates.size())));
                candidates[pick]->is_facebook_friend = true;
                candidates[pick]->facebook_uid = fb->uid.Str();
            }
        }
    }
}

// Picks evenly among the friends not tied to an employed chef. Firing such a chef makes the friend
// available again. The pointer leads into the user's friend list and must not be kept across
// changes to it.
const MsgFacebookFriend* UserDataManager::GetRandomFacebookFriend() {
    if (!mUser)
        return nullptr;
    std::vector<const MsgFacebookFriend*> candidates;
    for (const auto& fb : mUser->facebook_friends) {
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

// Also called for failed attempts: with succ false only the event is sent and the argument itself
// is returned. On success the result refers to the stored copy in the user's chefs, and later
// changes belong there, not on the applicant passed in. The applicant list is left alone.
MsgUserChef& UserDataManager::HireChef(MsgUserChef& userChef, bool succ, bool byGem) {
    auto& data = Data();
    const MsgChef* chef = data.GetChef(userChef.uid);
    const std::uint32_t grade = chef != nullptr ? data.GetGrade(*chef) : 0;
    if (chef == nullptr) {
        engine::LogError("HireChef: the game data has no chef " + std::to_string(userChef.uid));
    }
    MsgUserChef* result = &userChef;
    if (succ && mUser) {
        // Floor 0 means not placed, so a new chef starts without a store.
        userChef.floor = 0;
        mUser->chefs.push_back(userChef);
        // Taken after the push_back, which may move the whole vector. The next hire or firing can
        // make this reference stale in turn.
        result = &mUser->chefs.back();
        // hired_chefs holds each uid once and FireChef does not remove it, while chef_hire_count
        // grows with every hire, repeats included.
        if (std::find(mUser->hired_chefs.begin(), mUser->hired_chefs.end(), userChef.uid) ==
            mUser->hired_chefs.end()) {
            mUser->hired_chefs.push_back(userChef.uid);
        }
        mUser->chef_hire_count += 1;
        PlayerCloudPort& cloud = engine::Services().Get<PlayerCloudPort>();
        for (const auto& achievement : data.achievements()) {
            if (achievement.type == MsgAchievement::AchievementType::Hire_Chef_Grade &&
                achievement.targetAmount == grade) {
                cloud.ReportAchievement(achievement.playstoreId.Str(), 100.0);
            }
        }
        if (grade == 3 && chef != nullptr) {
            OfferShare(ShareType::CHEF, text_keys::kStrMsgFbShareChef, text_keys::kStrFbCaptionChef,
                       StringTable::GetText(chef->name));
        }
    }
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
    // Matches by address, not uid, so the caller must pass a reference to the element in the
    // user's chefs; a copy is refused.
    const auto it = std::find_if(chefs.begin(), chefs.end(),
                                 [&](const MsgUserChef& c) { return &c == &userChef; });
    if (it == chefs.end()) {
        engine::LogError("FireChef: the chef is not one of the player's");
        return;
    }
    // Sent before the erase because it reads the chef through the iterator. chef_count therefore
    // still includes the chef being fired.
    SendEvent("fire_chef", {{"uid", Data().GetStrByUid(it->uid)},
                            {"level", std::to_string(it->lev)},
                            {"slot", std::to_string(mUserEnc ? mUserEnc->ChefCap : 0)},
                            {"chef_count", std::to_string(chefs.size())},
                            {"max_floor", StoreCountText()},
                            {"playtime", PlaytimeText()}});
    // After this userChef, and any pointer to a chef stored behind it, is no longer valid.
    chefs.erase(it);
    SaveUser();
}

MsgUserChef& UserDataManager::GradeUpChef(MsgUserChef& userChef) {
    // The star must rise before the roll, since GenerateRandomChefStat picks the number of points
    // by the star it finds. The roll replaces all three stats, so points gained through
    // LevelupChef are gone and the level starts again at 1.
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
    // Sales beyond the required amount are not carried over. Whether the amount was reached is not
    // checked here; GetChefRequiredSales gives it.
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
    // Adds stat_inc points on top of the present stats, split by the same chances as in
    // GenerateRandomChefStat.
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
        // The floor test is needed because RemoveChefFromStore leaves the region set. The pointers
        // lead into the user's chefs, so hiring or firing can make them stale.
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
    return mUser && std::any_of(mUser->chefs.begin(), mUser->chefs.end(),
                                [&](const MsgUserChef& c) { return c.floor == floor; });
}

void UserDataManager::MoveChefToFloor(MsgUserChef& userChef, std::uint32_t floor,
                                      const MsgRegion& region) {
    if (!mUser)
        return;
    // Frees the floor before the new chef takes it. The loop stops at the first match, so it
    // relies on one chef per floor. If userChef already stands there, it is cleared and then set
    // again below.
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
    // Only the floor marks a chef as placed; the region keeps its old value.
    userChef.floor = 0;
}

float UserDataManager::GetSellBonusByChef(const MsgUserChef& userChef) const {
    // Each stat point is worth one percent: 25 points give a factor of 1.25. The speed and guest
    // factors use the same scale.
    return static_cast<float>(userChef.stat_price) / 100.0f + 1.0f;
}
float UserDataManager::GetCookSpeedBonusByChef(const MsgUserChef& userChef) const {
    return static_cast<float>(userChef.stat_speed) / 100.0f + 1.0f;
}
float UserDataManager::GetGuestVisitBonusByChef(const MsgUserChef& userChef,
                                                const MsgStore& store) const {
    float g = static_cast<float>(userChef.stat_guest) / 100.0f + 1.0f;
    const MsgChef* chef = Data().GetChef(userChef.uid);
    if (chef != nullptr && chef->type == store.type) {
        // The type bonus multiplies the guest factor and is not added to it: 20 points and a bonus
        // of 0.5 give 1.2 * 1.5 = 1.8. It counts only in a store of the chef's own type.
        g *= userChef.stat_type_bonus + 1.0f;
    }
    return g;
}

}  // namespace pallamore
