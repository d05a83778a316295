/*
 * Sets up the world in which the store tests run and gives them control over chance, time and the
 * HUD. StoreTest::SetUp registers components, installs StoreTemplates as the resource provider,
 * loads the document from MakeStoreGameData, adopts the player from MakeUser and creates the
 * object pool. A test then edits records, calls Build for a bound Store and moves time with Run.
 * CountingBits feeds the random draws, and FakeHud notes what the store asked for. Much of this is
 * process-wide state, so TearDown has to put it back for the next test.
 */
#pragma once

// A small restaurant world for the store tests: one Korean restaurant kind whose dish sells for
// a price chosen by the dish level the player owns, one guest kind, chefs of every skill kind,
// the active skills and the researches, the store and chef layouts of resources/ and a HUD
// double that keeps the real arithmetic of the operations the store relies on.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/managers/date_time_service.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/store.hpp"
#include "engine/anim/animator.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/preferences.hpp"
#include "engine/system/random.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "tests/core/player/hud_double.hpp"

namespace pallamore::store_testing {

namespace uid {
constexpr std::uint32_t kFood = 2001, kStore = 3001, kGuest = 9101, kGuestB = 9102, kGuestC = 9103;
constexpr std::uint32_t kSkill1 = 4001, kSkill2 = 4002, kSkill3 = 4003, kSkill9 = 4009;
// MakeStoreGameData computes these as 5600 plus the grade number, so the constants and that sum
// have to change together.
constexpr std::uint32_t kGrade1 = 5601, kGrade2 = 5602, kGrade3 = 5603;
// Chefs: one per skill kind; all Korean except the American Marketing chef.
constexpr std::uint32_t kChefPrice = 5001, kChefMarketing = 5002, kChefCapacity = 5003,
                        kChefExp = 5004, kChefPlain = 5005, kChefAmerican = 5006, kChefSpeed = 5007;
constexpr std::uint32_t kResearchCritical0 = 7101, kResearchCritical1 = 7102, kResearchExp = 7103;
}  // namespace uid

// Dish levels and what they sell for.
constexpr std::uint64_t kPriceByLevel[] = {100, 10, 1000, 40};
// Store levels: 1 and 2 with a large till, 3 with a till of 1,000; guests come every 3 s.
constexpr std::uint64_t kCapacityByLevel[] = {1'000'000, 1'000'000, 1'000};

inline MsgUid Uid(std::uint32_t u, const std::string& id) {
    MsgUid entry;
    entry.uid = u;
    entry.str_uid = NullableString(id);
    return entry;
}

inline MsgChef ChefRecord(std::uint32_t u, MsgChef::ChefSkill skill, float value,
                          FoodType type = FoodType::Korean) {
    MsgChef chef;
    chef.uid = u;
    chef.grade = uid::kGrade1;
    chef.type = type;
    chef.skillType = skill;
    chef.skill_value = value;
    // Any type other than Korean gets the American model, so a further cuisine needs its own
    // branch here and an entry in StoreTemplates.
    chef.object_template = type == FoodType::Korean ? "chef_korean" : "chef_american";
    return chef;
}

inline MsgSkill SkillRecord(std::uint32_t u, SkillType type, bool active, float value) {
    MsgSkill skill;
    skill.uid = u;
    skill.type = type;
    skill.isActive = active;
    skill.cooltime = 10;
    MsgSkillUpgrade level;
    level.lev = 1;
    level.value = value;
    // Large, so that a started skill is still on when a test makes its checks.
    level.duration = 10000.0f;
    skill.upgrade_list.push_back(level);
    return skill;
}

// Builds a new document on each call and returns it by value, so a test can alter its copy and
// load it in place of the one from SetUp.
inline MsgGameData MakeStoreGameData() {
    MsgGameData doc;
    doc.version = 6;
    doc.uids = {Uid(uid::kSkill1, "skill.1"),     Uid(uid::kSkill2, "skill.2"),
                Uid(uid::kSkill3, "skill.3"),     Uid(uid::kSkill9, "skill.9"),
                Uid(uid::kFood, "food.korean.1"), Uid(uid::kStore, "store.korean.1")};

    MsgFood food;
    food.uid = uid::kFood;
    food.type = FoodType::Korean;
    food.icon_small = NullableString("f1");
    for (std::uint32_t i = 0; i < std::size(kPriceByLevel); ++i) {
        MsgFoodUpgrade level;
        // Levels count from 1 and the arrays from 0: dish level 3 is index 2 and sells for 1,000.
        level.lev = i + 1;
        level.sell_price = kPriceByLevel[i];
        food.upgrade_list.push_back(level);
    }
    doc.foods.push_back(food);

    MsgStore store;
    store.uid = uid::kStore;
    store.type = FoodType::Korean;
    for (std::uint32_t i = 0; i < std::size(kCapacityByLevel); ++i) {
        MsgStoreUpgrade level;
        level.lev = i + 1;
        level.object_template = NullableString("store_korean");
        level.guest_visit = 20;
        level.gold_capacity = kCapacityByLevel[i];
        level.required_sales = 10;
        level.food_sell = uid::kFood;
        MsgUidAndProb prob;
        prob.uid = uid::kGuest;
        // One kind with weight 1.0 is picked whatever the draw, since a draw is never above 1.0.
        prob.prob = 1.0f;
        level.guest_probs.push_back(prob);
        store.upgrade_list.push_back(level);
    }
    doc.stores.push_back(store);

    // Three guest kinds; the levels send only the first unless a test weighs them.
    for (const auto& [u, name] :
         {std::pair{uid::kGuest, "guest_a"}, std::pair{uid::kGuestB, "guest_b"},
          std::pair{uid::kGuestC, "guest_c"}}) {
        MsgGuest guest;
        guest.uid = u;
        guest.object_template = NullableString(name);
        doc.guests.push_back(guest);
    }

    for (std::uint32_t g = 1; g <= 3; ++g) {
        MsgChefGrade grade;
        grade.uid = 5600 + g;
        grade.grade = g;
        // All three grades share the cap of 5, so a level-5 chef is at the cap whatever its grade.
        grade.max_lv = 5;
        doc.chefGrades.push_back(grade);
    }
    // A row is keyed by the level to be reached: level 2 asks for 10 sales, level 3 for 20, up to
    // 40 for level 5. Level 1 has no row because chefs start there.
    for (std::uint32_t lev = 2; lev <= 5; ++lev) {
        MsgChefSales sales;
        sales.uid = 5700 + lev;
        sales.lev = lev;
        sales.amount = 10 * (lev - 1);
        doc.chefSales.push_back(sales);
    }
    using Skill = MsgChef::ChefSkill;
    // The Price value of 1.0 makes its chance certain, so no queued words are needed for it. The
    // Speed value of 0.4 is the one that tests compare against a chosen draw.
    doc.chefs = {ChefRecord(uid::kChefPrice, Skill::Price, 1.0f),
                 ChefRecord(uid::kChefMarketing, Skill::Marketing, 0.3f, FoodType::American),
                 ChefRecord(uid::kChefCapacity, Skill::Capacity, 0.5f),
                 ChefRecord(uid::kChefExp, Skill::Exp, 0.5f),
                 ChefRecord(uid::kChefPlain, Skill::NoSkill, 0.0f),
                 ChefRecord(uid::kChefAmerican, Skill::NoSkill, 0.0f, FoodType::American),
                 ChefRecord(uid::kChefSpeed, Skill::Speed, 0.4f)};

    // Auto_Collect is the one skill with the active flag off; it works by being owned, while the
    // other three have to be started.
    doc.skills = {SkillRecord(uid::kSkill1, SkillType::Instant_Sell, true, 1.0f),
                  SkillRecord(uid::kSkill2, SkillType::Guest_Up, true, 2.0f),
                  SkillRecord(uid::kSkill3, SkillType::Price_Up, true, 2.5f),
                  SkillRecord(uid::kSkill9, SkillType::Auto_Collect, false, 1.0f)};

    auto research = [&](std::uint32_t u, MsgResearch::BonusType type, float value) {
        MsgResearch r;
        r.uid = u;
        r.bonusType = type;
        r.bonusValue = value;
        doc.researches.push_back(r);
    };
    // Chances of exactly 0 and 1 fix the outcome without a queued word, which leaves the number of
    // draws as the thing to observe.
    research(uid::kResearchCritical0, MsgResearch::BonusType::Critical, 0.0f);
    research(uid::kResearchCritical1, MsgResearch::BonusType::Critical, 1.0f);
    research(uid::kResearchExp, MsgResearch::BonusType::Exp, 0.2f);
    return doc;
}

// Raw words given in advance (then all ones: draws of 1.0), counting the draws.
class CountingBits final : public engine::RandomBits {
  public:
    // Words come out in the order they were queued, and the count also rises for the fallback
    // word. The top 24 bits of all ones give 16777215 / 16777215 = 1.0, which misses any chance
    // below 1.
    std::uint32_t NextU32() override {
        ++draws;
        if (words.empty()) {
            return 0xffffffffu;
        }
        const std::uint32_t w = words.front();
        words.pop_front();
        return w;
    }
    std::deque<std::uint32_t> words;
    int draws = 0;
};

// The object templates of the fixture: the real store, chef and effect layouts of resources/,
// bare guests with their Guest component.
class StoreTemplates final : public ResourceProvider {
  public:
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override {
        // The transparent comparator lets count take the string_view directly, without building a
        // std::string for the lookup.
        static const std::set<std::string, std::less<>> kTemplates = {
            "Store/store_korean", "Chef/chef_korean",       "Chef/chef_american",
            "Guest/guest_a",      "Guest/guest_b",          "Guest/guest_c",
            "Effect/Fx_Skill1",   "Effect/Fx_Skill2",       "Effect/Fx_Skill3",
            "Effect/Coin",        "Effect/Fx_Coin_Balloon", "Effect/Fx_Twinkle"};
        auto asset = std::make_shared<Asset>();
        asset->path = std::string(path);
        if (kTemplates.count(path) != 0 &&
            (kind == AssetKind::Any || kind == AssetKind::ObjectTemplate)) {
            asset->kind = AssetKind::ObjectTemplate;
            return asset;
        }
        // The one sprite on offer is the small icon named f1 in the dish record. Any other path,
        // or a known path asked for under the wrong kind, ends in null.
        if (path == "Food/Src/f1" && (kind == AssetKind::Any || kind == AssetKind::Sprite)) {
            asset->kind = AssetKind::Sprite;
            return asset;
        }
        return nullptr;
    }
    // Guests are built by hand with just a Guest component. Other templates come from the real
    // layouts, and one that has no layout becomes an empty object named by its path, so the caller
    // still gets something to attach and count.
    engine::GameObject* Instantiate(const Asset& objectTemplate,
                                    engine::GameObject* parent) override {
        if (objectTemplate.path.rfind("Guest/", 0) == 0) {
            auto& object = engine::GameObject::Create(objectTemplate.path, parent);
            object.AddComponent<Guest>();
            return &object;
        }
        if (engine::GameObject* made =
                engine::Resources::Default().Instantiate(objectTemplate.path, parent)) {
            return made;
        }
        return &engine::GameObject::Create(objectTemplate.path, parent);
    }
};

// The HUD double: the wallet gain, the chef level-up and what was asked of the HUD.
class FakeHud final : public pallamore::testing::HudDouble {
  public:
    bool IsTutorialShowing() const override { return tutorial; }
    // The amount goes into the list and also into the player's gold, so a test can tell one gain
    // of 1,000 from several smaller ones.
    void GainMoney(std::uint64_t amount) override {
        gained.push_back(amount);
        UserDataManager::instance().userEnc()->Gold += amount;
    }
    void BlinkCollectBtn() override { ++blinks; }
    // Applies the result straight away instead of opening a dialog. The sales count has to return
    // to 0, or the next sale would start from the old total.
    void ShowChefLevelupDialog(MsgUserChef& chef) override {
        ++levelUps;
        chef.lev += 1;
        chef.sales_count = 0;
    }

    bool tutorial = false;
    std::vector<std::uint64_t> gained;
    int blinks = 0;
    int levelUps = 0;
};

// A world with the object pool, the player record and one restaurant on floor 1.
class StoreTest : public ::testing::Test {
  protected:
    // Component types are registered before anything is instantiated, and the provider is in place
    // before the game data is loaded. The player and pool follow, so that Build finds all of them
    // ready. Tests that loop over cases also call this by hand after TearDown.
    void SetUp() override {
        RegisterStoreComponents();
        engine::RegisterCanvasComponents();
        engine::RegisterAnimComponents();
        // Without the variable, the layouts are looked for under the current working directory.
        const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
        std::vector<std::filesystem::path> roots{
            std::filesystem::path(source != nullptr ? source : ".") / "resources"};
        if (const char* assets = std::getenv("PALLAMORE_ASSETS_DIR")) {
            roots.emplace_back(assets);
        }
        engine::Resources::Default().SetSearchRoots(roots);
        // Cleared because the resources object outlives a single test and could still hold what
        // was loaded under other search roots.
        engine::Resources::Default().ClearCache();
        engine::Time::SetTimeScale(1.0f);
        // The time service is pointed at this machine with a 200 ms limit, so a date request
        // neither leaves the host nor holds a test up for long.
        DateTimeServiceSettings::Get().host = "127.0.0.1:9";
        DateTimeServiceSettings::Get().timeoutMs = 200;
        KobalGameProperty::SetStoreForTesting(&mPrefs);

        mPreviousProvider =
            ResourceManager::instance().SetProvider(std::make_shared<StoreTemplates>());
        StringTable::ResetInstance();
        auto status = GameDataManager::instance().LoadGameDataFromDocument(MakeStoreGameData());
        ASSERT_TRUE(status) << status.Error();
        ASSERT_EQ(GameDataManager::instance().stores().size(), 1u);
        ASSERT_EQ(GameDataManager::instance().GetChefList(true).size(), 7u);

        auto& users = UserDataManager::instance();
        // A raw pointer into this fixture. TearDown sets it back to null before the fixture and
        // its generator are destroyed; the preference store above is handled the same way.
        users.Settings().random = &mRandom;
        // MakeUser is virtual, so a derived fixture can start with a different player while
        // keeping the rest of the setup.
        users.AdoptUser(MakeUser());

        auto& managers = engine::GameObject::Create("Managers");
        mPool = &managers.AddComponent<ObjectPoolManager>();
        mPool->Init();
        mRoot = &engine::GameObject::Create("RootStore");
    }
    void TearDown() override {
        // Objects go first, while the records, game data and provider they may use are still in
        // place.
        mWorld.DestroyAll();
        // StartSkill creates a manager only when this is null, so a stale pointer here would make
        // the next case use a destroyed object.
        mSkills = nullptr;
        mPool = nullptr;
        // The HUD is a member that lives through the whole test, so its tallies are cleared for
        // cases that call TearDown and SetUp in a loop. The draw count in mBits is not cleared
        // here; a test that checks it sets it to 0 itself.
        mHud.gained.clear();
        mHud.blinks = 0;
        mHud.levelUps = 0;
        mHud.tutorial = false;
        auto& users = UserDataManager::instance();
        users.Settings().random = nullptr;
        users.AdoptUser(MsgUser{});
        GameDataManager::instance().Reset();
        StringTable::ResetInstance();
        ResourceManager::instance().SetProvider(mPreviousProvider);
        KobalGameProperty::SetStoreForTesting(nullptr);
        DateTimeServiceSettings::Reset();
    }

    // Owns the dish at `foodLevel` (0: not at all); one store of level `storeLevel`.
    virtual MsgUser MakeUser() {
        MsgUser user;
        user.tutorial_finished = true;
        MsgUserStore store;
        store.uid = uid::kStore;
        store.lev = 1;
        store.floor = 1;
        store.region = 1001;
        user.stores.push_back(store);
        // One till amount per store, at the same index as the store.
        user.stored_gold.push_back(0);
        MsgUserFood food;
        food.uid = uid::kFood;
        food.lev = 1;
        user.foods.push_back(food);
        return user;
    }
    // Fetched on each call, because SetUp and TearDown adopt a new player and a stored reference
    // would go stale.
    MsgUser& User() { return *UserDataManager::instance().user(); }
    MsgUserStore& UserStore() { return User().stores.front(); }
    // Level 0 empties the list, and a later call with another level would then use front() on an
    // empty list, so 0 has to be the last level set. The levels that have a price are 1 to 4.
    void SetDishLevel(std::uint32_t lev) {
        if (lev == 0) {
            User().foods.clear();
        } else {
            User().foods.front().lev = lev;
        }
    }
    MsgUserChef& AddChef(std::uint32_t chefUid, std::uint32_t star = 1, std::uint32_t lev = 1) {
        MsgUserChef chef;
        chef.uid = chefUid;
        chef.star = star;
        chef.lev = lev;
        User().chefs.push_back(chef);
        // The reference holds only until the list grows again. Add all the chefs first if several
        // are needed at once.
        return User().chefs.back();
    }
    void Own(std::uint32_t skillUid) {
        MsgUserSkill skill;
        skill.uid = skillUid;
        skill.lev = 1;
        User().skills.push_back(skill);
    }
    void Research(std::uint32_t researchUid) {
        MsgUserResearch done;
        done.uid = researchUid;
        User().researches.push_back(done);
    }
    // The restaurant object from its layout, bound to the record, with a chef or none.
    Store& Build(MsgUserChef* chef = nullptr) {
        // Goes through ResourceManager, so the object comes from StoreTemplates and from there
        // from the real layout.
        engine::GameObject* object =
            ResourceManager::instance().LoadAndInstantiate("Store/store_korean", mRoot);
        EXPECT_NE(object, nullptr);
        Store* store = object != nullptr ? object->GetComponent<Store>() : nullptr;
        EXPECT_NE(store, nullptr);
        // The store record comes before the chef, because SetChef copies this store's floor and
        // region into the chef's record. Passing null still makes the call, which leaves the
        // restaurant without a chef.
        store->SetStoreInfo(UserStore());
        store->SetChef(chef);
        return *store;
    }
    // Starts the active skill (the skill manager counts it down on game time).
    void StartSkill(std::uint32_t skillUid) {
        // The skill has to be owned before it is used. Each call appends another record, even for
        // a skill the player already has.
        Own(skillUid);
        if (mSkills == nullptr) {
            auto& object = engine::GameObject::Create("Skills");
            mSkills = &object.AddComponent<ActiveSkillManager>();
            // The new manager gets one frame before its first use, and the zero step leaves the
            // game clock where it was.
            mWorld.Step(0.0);
        }
        mSkills->UseSkill(*GameDataManager::instance().GetSkill(skillUid), false);
    }
    void Run(double seconds, double frame = 0.1) {
        // Adding 0.5 rounds to the nearest whole frame. Without it a quotient such as 0.3 / 0.1,
        // which comes out just under 3, would lose a frame. With the default frame, 2.8 s is 28
        // steps.
        const int frames = static_cast<int>(seconds / frame + 0.5);
        for (int i = 0; i < frames; ++i) {
            mWorld.Step(frame);
        }
    }
    static engine::GameObject* Child(Store& store, std::string_view path) {
        return store.Owner().FindChild(path);
    }
    // False both for a hidden child and for a path that does not exist.
    static bool Shown(Store& store, std::string_view path) {
        engine::GameObject* child = Child(store, path);
        return child != nullptr && child->ActiveSelf();
    }

    engine::World mWorld;
    engine::PreferenceStore mPrefs{std::filesystem::temp_directory_path() /
                                   "pallamore-store-test-unsaved.json"};
    // The order of these three members matters. mBits takes the raw pointer while mOwnedBits still
    // owns the object; mRandom then moves the ownership out and keeps the bits alive. Declared
    // after mRandom, mBits would be null.
    std::unique_ptr<CountingBits> mOwnedBits = std::make_unique<CountingBits>();
    CountingBits* mBits = mOwnedBits.get();
    engine::Random mRandom{std::move(mOwnedBits)};
    FakeHud mHud;
    std::shared_ptr<ResourceProvider> mPreviousProvider;
    ObjectPoolManager* mPool = nullptr;
    ActiveSkillManager* mSkills = nullptr;
    engine::GameObject* mRoot = nullptr;
};

}  // namespace pallamore::store_testing
