/*
 * Runs one store: its guests, its sales and its till. SetStoreInfo ties the object to a store in
 * the player's record and must come first, since OnUpdate does nothing without that tie. While
 * visible, OnUpdate spawns guests at mGuestInterval; while hidden, it sells food directly at the
 * same pace. FoodSold works out the price and lets _GainMoney fill mStoredMoney over several
 * frames, after which CheckAutoCollect copies the till to the player's record and may empty it.
 * Player data is looked up again through BoundStore and BoundChef instead of being held by
 * pointer.
 */
#include "core/world/store.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/money.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/guest.hpp"
#include "core/world/guest_support.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/store_support.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "platform/properties/kobal_game_property.hpp"

namespace pallamore {

namespace {

// The largest possible index, so it fails every check against a list size and makes BoundStore
// search.
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
// Divided by the cook speed: at speed 2 a guest waits 2.5. The tutorial guest gets it undivided.
constexpr float kBaseWaitingTime = 5.0f;

bool TutorialShowing() {
    const GameUiPort* ui = FindGameUI();
    return ui != nullptr && ui->IsTutorialShowing();
}

// The chef's game data when its skill is `skill`, otherwise null.
const MsgChef* WithSkill(const MsgChef* chef, MsgChef::ChefSkill skill) {
    return chef != nullptr && chef->skillType == skill ? chef : nullptr;
}

}  // namespace

// ---- Helpers shared by the store's sources ------------------------------------------------------

namespace store_detail {

UserDataManager& Users() {
    return UserDataManager::instance();
}

GameDataManager& Data() {
    return GameDataManager::instance();
}

// Whole numbers above 16,777,216 do not all fit a float, so a large amount may already be rounded
// when it arrives here.
std::uint64_t TruncToU64(float value) {
    return Utils::FloorToWord(static_cast<double>(value));
}

float SkillLevelValue(std::uint32_t skillUid) {
    const MsgSkill* skill = Data().GetSkill(skillUid);
    const MsgUserSkill* owned = Users().GetUserSkillByUid(skillUid);
    // Levels count from 1, so level 3 reads entry 2. A missing skill or a level outside the table
    // gives 1, which leaves the callers' products unchanged.
    if (skill == nullptr || owned == nullptr || owned->lev == 0 ||
        owned->lev > skill->upgrade_list.size()) {
        return 1.0f;
    }
    return skill->upgrade_list[owned->lev - 1].value;
}

}  // namespace store_detail

using store_detail::Data;
using store_detail::TruncToU64;
using store_detail::Users;

// ---- Binding ---------------------------------------------------------------------------------

std::size_t Store::GuestCountInside() const {
    const engine::GameObject* root = mRootGuest.Get();
    return root != nullptr ? root->ChildCount() : 0;
}

std::size_t Store::StoreIndex() const {
    // BoundStore has to run first because it may correct mUserStoreIndex.
    return BoundStore() != nullptr ? mUserStoreIndex : kNoIndex;
}

MsgUserStore* Store::BoundStore() const {
    // The result points into the player's list and is valid only until that list changes, so
    // callers ask again instead of keeping it.
    MsgUser* user = mHasUserStore ? Users().user() : nullptr;
    if (user == nullptr) {
        return nullptr;
    }
    auto& stores = user->stores;
    // The record stays at its index unless the list changed; its region may be changed in
    // place (a store of a region the game data lacks moves to the current one).
    if (mUserStoreIndex < stores.size() && stores[mUserStoreIndex].uid == mUserStoreUid &&
        stores[mUserStoreIndex].floor == mFloor) {
        mUserStoreRegion = stores[mUserStoreIndex].region;
        return &stores[mUserStoreIndex];
    }
    // The list has shifted: search by uid, region and floor, and remember the new place so that
    // the next call is quick again.
    for (std::size_t i = 0; i < stores.size(); ++i) {
        if (stores[i].uid == mUserStoreUid && stores[i].region == mUserStoreRegion &&
            stores[i].floor == mFloor) {
            mUserStoreIndex = i;
            return &stores[i];
        }
    }
    return nullptr;
}

MsgUserChef* Store::BoundChef() const {
    MsgUser* user = mHasWorkingChef ? Users().user() : nullptr;
    if (user == nullptr) {
        return nullptr;
    }
    auto& chefs = user->chefs;
    // At the remembered place the uid is enough. The search below also needs the floor and the
    // region of the bound store, so it finds nothing when the store itself is gone.
    if (mWorkingChefIndex < chefs.size() && chefs[mWorkingChefIndex].uid == mWorkingChefUid) {
        return &chefs[mWorkingChefIndex];
    }
    const MsgUserStore* store = BoundStore();
    for (std::size_t i = 0; i < chefs.size(); ++i) {
        if (chefs[i].uid == mWorkingChefUid && chefs[i].floor == mFloor && store != nullptr &&
            chefs[i].region == store->region) {
            mWorkingChefIndex = i;
            return &chefs[i];
        }
    }
    return nullptr;
}

const MsgChef* Store::ChefInfo() const {
    // mChefInfo can outlast the chef in the player's record, so it counts only while that chef is
    // still found.
    return BoundChef() != nullptr ? mChefInfo : nullptr;
}

const MsgStoreUpgrade* Store::LevelData() const {
    if (mStore == nullptr || BoundStore() == nullptr || BoundStore()->lev == 0 ||
        BoundStore()->lev > mStore->upgrade_list.size()) {
        return nullptr;
    }
    // Levels count from 1: level 1 is entry 0. Level 0 and levels past the table have returned
    // null above, which callers must expect.
    return &mStore->upgrade_list[BoundStore()->lev - 1];
}

const MsgFood* Store::StoreFood() const {
    const MsgStoreUpgrade* level = LevelData();
    return level != nullptr ? Data().GetFood(level->food_sell) : nullptr;
}

std::uint64_t Store::GoldCapacityAt(const MsgStoreUpgrade& level) const {
    if (const MsgChef* chef = WithSkill(ChefInfo(), MsgChef::ChefSkill::Capacity)) {
        // The skill value is an added share: 0.5 turns a capacity of 1000 into 1500.
        return TruncToU64((chef->skill_value + 1.0f) * static_cast<float>(level.gold_capacity));
    }
    return level.gold_capacity;
}

void Store::WriteStoredGold(std::uint64_t value) {
    MsgUser* user = Users().user();
    const std::size_t index = StoreIndex();
    if (user == nullptr || index == kNoIndex) {
        return;
    }
    // The till list runs parallel to the stores; a short list is grown instead of failing.
    if (user->stored_gold.size() <= index) {
        user->stored_gold.resize(index + 1, 0);
    }
    user->stored_gold[index] = value;
}

void Store::SetStoreInfo(MsgUserStore& userStore) {
    // The tie is set before anything else because LevelData and StoreIndex below work through
    // BoundStore, which compares these fields.
    mHasUserStore = true;
    mUserStoreUid = userStore.uid;
    mUserStoreRegion = userStore.region;
    mFloor = userStore.floor;
    mUserStoreIndex = kNoIndex;
    if (const MsgUser* user = Users().user(); user != nullptr) {
        const auto& stores = user->stores;
        // The index can be taken from the address only if the record lies inside the player's own
        // list. For a copy from elsewhere the index stays unset and BoundStore searches by uid,
        // region and floor.
        if (!stores.empty() && &userStore >= stores.data() &&
            &userStore < stores.data() + stores.size()) {
            mUserStoreIndex = static_cast<std::size_t>(&userStore - stores.data());
        }
    }
    mStore = Data().GetStore(userStore.uid);
    if (mStore == nullptr) {
        engine::LogError("Store.SetStoreInfo: no store record " + std::to_string(userStore.uid));
    }
    // Without level data the capacity and guest rate keep their former values.
    if (const MsgStoreUpgrade* level = LevelData()) {
        mGoldCapacity = GoldCapacityAt(*level);
        mDefaultGuestRate = static_cast<float>(level->guest_visit);
    } else {
        engine::LogError("Store.SetStoreInfo: store " + std::to_string(userStore.uid) +
                         " has no level " + std::to_string(userStore.lev));
    }
    mStoredMoney = 0;
    if (const MsgUser* user = Users().user()) {
        const std::size_t index = StoreIndex();
        if (index != kNoIndex && index < user->stored_gold.size()) {
            mStoredMoney = user->stored_gold[index];
        }
    }
    if (auto* text = Owner().FindChildComponent<engine::CanvasText>("RootInfo/Floor")) {
        text->SetText(std::to_string(mFloor) + "F");
    }
    UpdateGuestInterval();
    UpdateStoredGoldLabel();
    UpdateStoreLevelLabel();
    UpdateStoreExpBar();
}

void Store::RefreshStoreInfo() {
    if (BoundStore() != nullptr) {
    }
    if (BoundStore() != nullptr) {
        SetStoreInfo(*BoundStore());
    }
}

// ---- Guest rate
// ----------------------------------------------------------------------------------

void Store::UpdateGuestInterval() {
    // The rate is in guests per minute and all bonuses multiply. A level rate of 6 with a passive
    // bonus of 1.5 and a boost of 2 gives 18, so a guest comes about every 3.3 seconds. Call this
    // again after any of the factors changes, since OnUpdate uses only the stored interval.
    auto& users = Users();
    float rate = mDefaultGuestRate * users.GetGuestVisitBonusByPassiveSkill() * mGuestBoostValue;
    if (BoundChef() != nullptr && mStore != nullptr) {
        rate *= users.GetGuestVisitBonusByChef(*BoundChef(), *mStore);
    }
    const ActiveSkillManager* skills = ActiveSkillManager::instance;
    if (skills != nullptr && skills->IsGuestUpActive()) {
        rate *= store_detail::SkillLevelValue(Constants::GuestUpActiveSkillUid());
        if (const MsgChef* chef = WithSkill(ChefInfo(), MsgChef::ChefSkill::Marketing)) {
            // Counts only while the guest skill is active: a skill value of 0.5 multiplies the
            // rate by 1.5.
            rate *= 1.0f + chef->skill_value;
        }
    }
    // Written as a negation so that a rate that is not a number is caught too.
    if (!(rate > 0.0f)) {
        // A rate of 0 (no guests at this level) would make the interval infinite: keep a
        // finite interval far beyond any session instead.
        engine::LogError("Store.UpdateGuestInterval: guest rate is not positive");
        mGuestInterval = std::numeric_limits<float>::max();
        return;
    }
    mGuestInterval = 60.0f / rate;
}

void Store::IncreaseGuestRate(float val) {
    // Replaces the former boost instead of adding to it: two calls with 2 still double the rate
    // once, and 1 ends the boost.
    mGuestBoostValue = val;
    UpdateGuestInterval();
}

// ---- Per-frame step ----------------------------------------------------------------------------

void Store::OnUpdate() {
    if (mIsChefLocateMode || BoundStore() == nullptr) {
        return;
    }
    if (BoundStore() == nullptr) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (mIsVisible) {
        mElapsedTime += dt;
        if (mElapsedTime >= mNextGuestRespawnTime) {
            SpawnGuest();
            // Added to the due time, not to the current time, so lateness does not build up: due
            // at 10 and reached at 10.2, the next guest is due at 15 with an interval of 5. The
            // time also moves on when SpawnGuest brings nobody, so such a visit is not made up
            // for.
            mNextGuestRespawnTime += mGuestInterval;
        }
    } else if (mStoredMoney < mGoldCapacity) {
        // A hidden store has no walking guests; each full interval counts as one sale. The clock
        // stands still while the till is full.
        mElapsedTimeNotVisible += dt;
        if (mElapsedTimeNotVisible >= mGuestInterval) {
            FoodSold(StoreFood());
            mElapsedTimeNotVisible = 0.0f;
        }
    }
}

// ---- Guests ------------------------------------------------------------------------------------

void Store::SpawnGuest() {
    if (TutorialShowing() || mStoredMoney >= mGoldCapacity) {
        return;
    }
    const MsgStoreUpgrade* level = LevelData();
    if (level == nullptr) {
        return;
    }
    auto& data = Data();
    // Picks a kind by adding up the weights until they reach the draw. With weights 0.5, 0.3 and
    // 0.2 a draw of 0.6 passes 0.5 and stops at 0.8, the second kind. The weights should add up to
    // 1, or a high draw finds no kind.
    const float draw = guest_detail::WorldRandom().Value01();
    float sum = 0.0f;
    const MsgGuest* guestInfo = nullptr;
    for (const MsgUidAndProb& entry : level->guest_probs) {
        sum += entry.prob;
        if (draw <= sum) {
            guestInfo = data.GetGuest(entry.uid);
            break;
        }
    }
    if (guestInfo == nullptr) {
        engine::LogError("Store.SpawnGuest: the level's guest weights give no guest kind");
        return;
    }
    const auto& guests = data.guests();
    // The pool counts kinds by their place in the guest list. The subtraction is valid only
    // because GetGuest returns an element of that same list.
    const auto kind = static_cast<std::size_t>(guestInfo - guests.data());
    ObjectPoolManager* pool = ObjectPoolManager::instance;
    engine::GameObject* object = pool != nullptr ? pool->GetGuestObject(kind) : nullptr;
    if (object == nullptr) {
        return;
    }
    Guest* guest = object->GetComponent<Guest>();
    if (guest == nullptr) {
        // Deactivating is how an object is given back to the pool.
        object->SetActive(false);
        return;
    }

    auto& users = Users();
    float base = kBaseWaitingTime;
    float speed = users.GetCookSpeedBonusByPassiveSkill();
    if (BoundChef() != nullptr) {
        speed *= users.GetCookSpeedBonusByChef(*BoundChef());
        if (const MsgChef* chef = WithSkill(ChefInfo(), MsgChef::ChefSkill::Speed)) {
            // The skill value is the chance that this guest does not wait at all: 0.2 means about
            // one guest in five.
            if (guest_detail::WorldRandom().Value01() <= chef->skill_value) {
                base = 0.0f;
            }
        }
    }
    const ActiveSkillManager* skills = ActiveSkillManager::instance;
    const bool instant = skills != nullptr && skills->IsInstantSellActive();
    // The bonuses multiply into one speed: 1.25 from skills and 2 from the chef give 5 / 2.5 = 2.
    guest->SetWaitingTime(instant ? 0.0f : base / speed);
    guest->SetGuestInfo(guestInfo);
    guest->SetFloor(mFloor);
    guest->SetFood(StoreFood());

    if (GuestCountInside() < static_cast<std::size_t>(mGuestCapacity)) {
        BringInNextGuest(*object);
    } else {
        // No place inside: the guest queues, fully prepared but inactive, until OnGuestMoveOut
        // lets it in.
        object->SetActive(false);
        mGuestsOutside.emplace_back(object);
    }
}

engine::GameObject* Store::SpawnGuestForTutorial() {
    // Always the first guest kind with the first food, brought in without looking at the guest
    // capacity or the till. The caller gets the object, or null when the pool gives none.
    ObjectPoolManager* pool = ObjectPoolManager::instance;
    engine::GameObject* object = pool != nullptr ? pool->GetGuestObject(0) : nullptr;
    if (object == nullptr) {
        return nullptr;
    }
    Guest* guest = object->GetComponent<Guest>();
    if (guest == nullptr) {
        object->SetActive(false);
        return nullptr;
    }
    guest->SetWaitingTime(kBaseWaitingTime);
    guest->SetFloor(mFloor);
    const auto& foods = Data().foods();
    guest->SetFood(foods.empty() ? nullptr : &foods.front());
    guest->IsTutorial = true;
    BringInNextGuest(*object);
    return object;
}

void Store::BringInNextGuest(engine::GameObject& guestObject) {
    // The parent comes first because the position and scale set next are relative to it.
    guestObject.SetParent(mRootGuest.Get(), false);
    guestObject.SetLocalPosition(engine::Vec3{});
    guestObject.SetLocalScale(engine::Vec3::One());
    guestObject.SetActive(!mIsChefLocateMode);
    Guest* guest = guestObject.GetComponent<Guest>();
    if (guest == nullptr) {
        return;
    }
    guest->SetStore(this);
    guest->Reset();
    // The doubled speed is also given to guests who enter while this effect object exists.
    if (mFxSkill2) {
        guest->SetAnimSpeed(2.0f);
        guest->IncreaseAnimationSpeed(2.0f);
    }
}

void Store::OnGuestMoveOut(engine::GameObject& guest) {
    // Detached first, so the guest no longer counts as inside when the next one comes in.
    guest.SetParent(nullptr, false);
    guest.SetActive(false);
    CheckGuestOutside();
}

void Store::CheckGuestOutside() {
    // Lets in the first queued guest that still exists and drops dead handles on the way. It does
    // not check the capacity, so the caller must have freed a place.
    while (!mGuestsOutside.empty()) {
        engine::Handle<engine::GameObject> next = mGuestsOutside.front();
        mGuestsOutside.erase(mGuestsOutside.begin());
        if (engine::GameObject* object = next.Get()) {
            BringInNextGuest(*object);
            return;
        }
    }
}

void Store::RemoveAllGuests() {
    auto release = [](engine::GameObject& object) {
        if (Guest* guest = object.GetComponent<Guest>()) {
            guest->RemoveFromParent();
        }
        object.SetParent(nullptr, false);
        object.SetActive(false);
    };
    if (engine::GameObject* root = mRootGuest.Get()) {
        // A copy, because releasing a guest takes it out of the root's child list during the loop.
        const std::vector<engine::GameObject*> inside = root->Children();
        for (engine::GameObject* object : inside) {
            release(*object);
        }
    }
    // Queued guests are marked as taken too; they go back to the pool with the others.
    for (const auto& handle : mGuestsOutside) {
        if (engine::GameObject* object = handle.Get()) {
            release(*object);
        }
    }
    mGuestsOutside.clear();
}

void Store::SetAllGuestWaitingTimeToZero() {
    // Reaches only the guests inside; those in the queue keep the waiting time they were given.
    if (engine::GameObject* root = mRootGuest.Get()) {
        for (engine::GameObject* object : root->Children()) {
            if (Guest* guest = object->GetComponent<Guest>()) {
                guest->SetWaitingTime(0.0f);
            }
        }
    }
}

void Store::SetGuestsPaused(bool pause) {
    if (engine::GameObject* root = mRootGuest.Get()) {
        const std::vector<engine::GameObject*> inside = root->Children();
        for (engine::GameObject* object : inside) {
            if (Guest* guest = object->GetComponent<Guest>()) {
                guest->SetPause(pause);
            }
        }
    }
}

void Store::SetVisible(bool visible, bool force) {
    // Force skips both conditions, so the state is applied again even if it is unchanged or a chef
    // is being placed.
    if (!force && (mIsChefLocateMode || visible == mIsVisible)) {
        return;
    }
    SetGuestsPaused(!visible);
    for (const auto* fx : {&mFxSkill1, &mFxSkill2, &mFxSkill3}) {
        if (engine::GameObject* object = fx->Get()) {
            object->SetActive(visible);
        }
    }
    // Also switches OnUpdate between spawning guests and selling directly.
    mIsVisible = visible;
}

// ---- Sales ---------------------------------------------------------------------------------

void Store::FoodSold(const MsgFood* /*food*/) {
    bool anyWaiting = false;
    if (engine::GameObject* root = mRootGuest.Get()) {
        for (engine::GameObject* object : root->Children()) {
            const Guest* guest = object->GetComponent<Guest>();
            if (guest != nullptr && guest->IsWaiting()) {
                anyWaiting = true;
                break;
            }
        }
    }
    // The cook rests once nobody inside is waiting, unless the first skill effect is present.
    if (!anyWaiting && !mFxSkill1) {
        PauseCook();
    }

    auto& users = Users();
    // What is sold follows from the store's current level, not from the argument. Nothing is sold
    // when the player does not own that food.
    const MsgFood* food = StoreFood();
    if (food == nullptr || BoundStore() == nullptr ||
        users.GetUserFoodByUid(food->uid) == nullptr) {
        return;
    }
    // Asked once and kept: the price contains random draws, so a second call could give another
    // amount for the same sale.
    const std::uint64_t price = GetFoodSellPrice(true);
    BoundStore()->total_sales_count += 1;
    // The counter holds the gold the store's sales were worth (what the till was offered).
    BoundStore()->total_sales_revenue += price;
    UpdateStoreExpBar();
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->FoodSold(*food);
    }
    if (Owner().ActiveInHierarchy() && !Owner().IsDestroyPending()) {
        StartTask(_GainMoney(price));
    } else {
        // An inactive store object cannot run tasks: the gold lands at once.
        const std::uint64_t room = mGoldCapacity > mStoredMoney ? mGoldCapacity - mStoredMoney : 0;
        // What does not fit is lost: with 950 of 1000 in the till, a price of 80 adds 50. The
        // sales counter above still holds the full 80.
        mStoredMoney += std::min(room, price);
        UpdateStoredGoldLabel();
        CheckAutoCollect();
    }

    if (BoundChef() == nullptr) {
        return;
    }
    MsgUserChef& chef = *BoundChef();
    auto& data = Data();
    GameUiPort* ui = FindGameUI();
    const MsgChefGrade* grade = data.GetChefGradeByStar(chef.star);
    // Sales stop counting at the top level of the chef's grade. Below it, once enough are reached,
    // the dialog is asked for at every further sale until the level or the count changes.
    if (grade != nullptr && chef.lev < grade->max_lv) {
        chef.sales_count += 1;
        if (chef.sales_count >= users.GetChefRequiredSales(chef) && ui != nullptr) {
            ui->ShowChefLevelupDialog(chef);
        }
    }
    const MsgChef* info = ChefInfo();
    // A chef whose type differs from the store's counts for a separate quest.
    if (info != nullptr && mStore != nullptr && info->type != mStore->type &&
        QuestManager::instance != nullptr) {
        QuestManager::instance->FoodSoldNotMatching(*food);
    }
    if (ui != nullptr) {
        ui->RefreshChefList();
    }
}

std::uint64_t Store::GetFoodSellPrice(bool skillEffective) {
    auto& users = Users();
    const MsgFood* food = StoreFood();
    if (food == nullptr || food->upgrade_list.empty()) {
        return 0;
    }
    const MsgUserFood* owned = users.GetUserFoodByUid(food->uid);
    if (owned == nullptr) {
        return 0;
    }
    // A level outside the dish's table is read as the nearest level it has.
    const std::size_t lev = std::clamp<std::size_t>(owned->lev, 1, food->upgrade_list.size());
    const std::uint64_t base = food->upgrade_list[lev - 1].sell_price;

    // Rounded after each stage, so the order matters: a base of 100 with a passive bonus of 1.5
    // gives 150, and a chef bonus of 1.25 makes it 187.5, kept as 187.
    std::uint64_t p = TruncToU64(users.GetSellBonusByPassiveSkill() * static_cast<float>(base) *
                                 users.GetSellPriceBonusByResearch());
    if (BoundChef() != nullptr) {
        p = TruncToU64(users.GetSellBonusByChef(*BoundChef()) * static_cast<float>(p));
    }
    // The two draws are independent and may both succeed, which makes the price four times as
    // high. Callers that need a steady figure pass false.
    if (skillEffective) {
        if (const MsgChef* chef = WithSkill(ChefInfo(), MsgChef::ChefSkill::Price)) {
            if (guest_detail::WorldRandom().Value01() <= chef->skill_value) {
                p *= 2;
            }
        }
        const float critical = users.GetCriticalProbBonusByResearch();
        // The test for a chance above 0 matters because a draw of exactly 0 would otherwise
        // succeed without any bonus.
        if (critical > 0.0f && guest_detail::WorldRandom().Value01() <= critical) {
            p *= 2;
        }
    }
    const ActiveSkillManager* skills = ActiveSkillManager::instance;
    if (skills != nullptr && skills->IsPriceUpActive()) {
        // A whole factor (2.5 doubles); the HUD divides the revenue by the same factor. A
        // Marketing chef brings guests, not a higher price.
        const std::uint64_t factor = std::max<std::uint64_t>(
            1, TruncToU64(store_detail::SkillLevelValue(Constants::PriceUpActiveSkillUid())));
        // The lower limit of 1 keeps a skill value such as 0.5, cut to 0, from making the price
        // zero.
        p *= factor;
    }
    return p;
}

engine::Task Store::_GainMoney(std::uint64_t amount) {
    const std::uint64_t n = TruncToU64(static_cast<float>(amount));
    // About 25 portions, one per frame: 100 goes in as 25 times 4. The division drops the
    // remainder, so 60 takes 30 steps of 2, and amounts under 25 go in one by one.
    std::uint64_t step = TruncToU64(std::max(1.0f, static_cast<float>(n / 25)));
    std::uint64_t sum = 0;
    const std::uint64_t generation = mTillGainGeneration;
    mTillInFlight += n;
    // LandTillInFlight raises the generation when it books the rest itself; a task from before
    // then ends here without adding its gold again.
    while (generation == mTillGainGeneration) {
        if (sum >= n) {
            CheckAutoCollect();
            co_return;
        }
        if (sum + step >= n) {
            // The last portion is cut to what is left: for 110 in steps of 4, the final step is 2.
            step = n - sum;
        }
        const std::uint64_t room = mGoldCapacity > mStoredMoney ? mGoldCapacity - mStoredMoney : 0;
        if (room > 0) {
            mStoredMoney += std::min(room, step);
        }
        sum += step;
        // Goes down by the whole step even if the till had no room for it, so the count reaches
        // zero when all portions are through.
        mTillInFlight -= step;
        UpdateStoredGoldLabel();
        co_await engine::EndOfFrame{};
    }
}

void Store::LandTillInFlight() {
    if (mTillInFlight == 0) {
        return;
    }
    const std::uint64_t room = mGoldCapacity > mStoredMoney ? mGoldCapacity - mStoredMoney : 0;
    // Books the rest of all running gains at once, up to the capacity. If 40 of 100 have arrived,
    // the remaining 60 are added here.
    mStoredMoney += std::min(room, mTillInFlight);
    mTillInFlight = 0;
    ++mTillGainGeneration;
    WriteStoredGold(mStoredMoney);
    UpdateStoredGoldLabel();
}

void Store::CheckAutoCollect() {
    // The record is brought up to date before the UI refreshes its list, whether or not the till
    // is full.
    WriteStoredGold(mStoredMoney);
    GameUiPort* ui = FindGameUI();
    if (ui != nullptr) {
        ui->RefreshStoreList();
    }
    if (mStoredMoney < mGoldCapacity) {
        return;
    }
    // The lookup gives 0 when the skill is not in the game data. A player who owns it has the full
    // till collected at once; otherwise the collect button blinks.
    const std::uint32_t autoCollect = Data().GetUidByString("skill.9");
    if (autoCollect != 0 && Users().GetUserSkillByUid(autoCollect) != nullptr) {
        CollectMoney();
        if (ui != nullptr && KobalGameProperty::Instance().GetBool("show_coin_fx", true)) {
            StartTask(ui->ShowCoinEffect());
        }
    } else if (ui != nullptr) {
        ui->BlinkCollectBtn();
    }
}

void Store::CollectMoney() {
    if (mStoredMoney == 0) {
        return;
    }
    const std::uint64_t amount = mStoredMoney;
    // Emptied before the UI is told, so anything that GainMoney sets off finds an empty till and
    // cannot collect the same gold twice.
    mStoredMoney = 0;
    WriteStoredGold(0);
    UpdateStoredGoldLabel();
    if (GameUiPort* ui = FindGameUI()) {
        ui->GainMoney(amount);
    }
}

void Store::SetStoredGoldToFull() {
    // Only fills and records the till; automatic collecting is not started from here.
    mStoredMoney = mGoldCapacity;
    WriteStoredGold(mStoredMoney);
    UpdateStoredGoldLabel();
}

std::uint64_t Store::GetRevenuePerSecond() {
    if (!(mGuestInterval > 0.0f)) {
        return 0;
    }
    // Uses the price without random doubling: an interval of 5 and a price of 187 give 37.4, kept
    // as 37. The huge interval of a store without guests comes out as 0.
    return TruncToU64((1.0f / mGuestInterval) * static_cast<float>(GetFoodSellPrice(false)));
}

}  // namespace pallamore
