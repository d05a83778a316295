#include "tests/core/player/test_world.hpp"

#include <cmath>
#include <random>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "data/codec/serializer.hpp"
#include "engine/scene/service_slots.hpp"

namespace pallamore::testing {
namespace {

MsgPrice Price(PriceType type, std::uint64_t amount) {
    MsgPrice p;
    p.type = type;
    p.price = amount;
    return p;
}

void AddUid(MsgGameData& doc, std::uint32_t uid, const std::string& id) {
    MsgUid entry;
    entry.uid = uid;
    entry.str_uid = id;
    doc.uids.push_back(entry);
}

// Shared by the Setting helpers below. MakeGameData sets it back to 9001 first, so every document
// it builds gives the same setting the same uid.
std::uint32_t gNextSettingUid = 9001;

// The key goes only into the uid table; the setting record carries just the matching uid. The
// returned reference points into doc.settings and dies with the next push_back that reallocates,
// so callers fill in the value at once and don't keep it.
MsgSetting& AddSetting(MsgGameData& doc, const std::string& key) {
    const std::uint32_t u = gNextSettingUid++;
    AddUid(doc, u, key);
    MsgSetting s;
    s.uid = u;
    doc.settings.push_back(s);
    return doc.settings.back();
}

void SettingInt(MsgGameData& doc, const std::string& key, std::int32_t v) {
    auto& s = AddSetting(doc, key);
    s.type = MsgSetting::DataType::Int;
    s.v_int = v;
}
void SettingFloat(MsgGameData& doc, const std::string& key, float v) {
    auto& s = AddSetting(doc, key);
    s.type = MsgSetting::DataType::Float;
    s.v_float = v;
}
void SettingString(MsgGameData& doc, const std::string& key, const std::string& v) {
    auto& s = AddSetting(doc, key);
    s.type = MsgSetting::DataType::String;
    s.v_string = v;
}

// String uids 8001.. for the texts of the fixture.
const std::vector<std::pair<std::string, std::string>>& Texts() {
    // The position in this list is the uid: entry 0 gets 8001, and "str.region.1", entry 10, gets
    // 8011. The uid table, the records that name a text and the string table all count the same
    // way, so an entry put in the middle shifts them together. A test that spells out a number
    // would have to follow.
    static const std::vector<std::pair<std::string, std::string>> texts{
        {"str.unit.1", "K"},
        {"str.unit.2", "M"},
        {"str.unit.3", "B"},
        {"str.unit.4", "U"},
        {"str.msg.fb.share.region", "Unlocked {0}! Share for {1} gems"},
        {"str.fb.caption.region", "Region {0}"},
        {"str.msg.fb.share.skill", "Mastered {0}! Share for {1} gems"},
        {"str.fb.caption.skill", "Skill {0}"},
        {"str.msg.fb.share.chef", "Hired {0}! Share for {1} gems"},
        {"str.fb.caption.chef", "Chef {0}"},
        {"str.region.1", "Downtown"},
        {"str.region.2", "Harbour"},
        {"str.region.3", "Hills"},
        {"str.chef.5", "Master Kim"},
        {"str.skill.4", "Fast Hands"},
        {"str.notice", "Notice"},
        {"str.msg.save.failed", "Not saved: {0} (folder {1})"},
        // "str.only.in.uids" is in the uid table but has no text.
    };
    return texts;
}

// Returns 0 for a key that is not in Texts, the same value that marks a record without a name
// here. A misspelt key therefore gives a nameless record, not an error.
std::uint32_t TextUid(const std::string& key) {
    const auto& texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].first == key)
            return 8001 + static_cast<std::uint32_t>(i);
    }
    return 0;
}

// Prices grow linearly over three levels: level 2 sells for 20 and costs 200 to learn. Only the
// currency differs between foods, so a test can work out an amount from the level alone.
MsgFood Food(std::uint32_t u, FoodType type, const std::string& icon, PriceType costType,
             std::uint32_t requiredLevel) {
    MsgFood f;
    f.uid = u;
    f.type = type;
    f.icon_small = icon;
    f.required_level = requiredLevel;
    for (std::uint32_t lev = 1; lev <= 3; ++lev) {
        MsgFoodUpgrade up;
        up.lev = lev;
        up.sell_price = 10 * lev;
        up.learn_cost = Price(costType, 100 * lev);
        f.upgrade_list.push_back(up);
    }
    return f;
}

// Five levels costing 1000 to 5000 gold. Guest and food values stay the same at each level, so a
// change of level shows only in the cost.
MsgStore Store(std::uint32_t u, FoodType type, std::uint32_t foodSell, const std::string& tmpl) {
    MsgStore s;
    s.uid = u;
    s.type = type;
    for (std::uint32_t lev = 1; lev <= 5; ++lev) {
        MsgStoreUpgrade up;
        up.lev = lev;
        up.object_template = tmpl;
        up.cost = Price(PriceType::P_Gold, 1000 * lev);
        up.guest_visit = 6;
        up.food_sell = foodSell;
        s.upgrade_list.push_back(up);
    }
    return s;
}

// Level 2 costs 100 and has the value 0.2; the duration stays at 10. The name is a text uid, with
// 0 for none.
MsgSkill Skill(std::uint32_t u, bool active, PriceType costType, std::uint32_t name = 0) {
    MsgSkill s;
    s.uid = u;
    s.isActive = active;
    s.name = name;
    s.cooltime = 60;
    for (std::uint32_t lev = 1; lev <= 3; ++lev) {
        MsgSkillUpgrade up;
        up.lev = lev;
        up.cost = Price(costType, 50 * lev);
        up.value = 0.1f * static_cast<float>(lev);
        up.duration = 10.0f;
        s.upgrade_list.push_back(up);
    }
    return s;
}

}  // namespace

MsgGameData MakeGameData() {
    gNextSettingUid = 9001;
    MsgGameData doc;
    doc.version = 6;
    using namespace uid;
    AddUid(doc, kRegion1, "region.1");
    AddUid(doc, kRegion2, "region.2");
    AddUid(doc, kRegion3, "region.3");
    AddUid(doc, kFoodKorean1, "food.korean.1");
    AddUid(doc, kFoodKorean2, "food.korean.2");
    AddUid(doc, kFoodAmerican1, "food.american.1");
    AddUid(doc, kFoodHidden, "food.korean.hidden");
    AddUid(doc, kStoreKorean1, "store.korean.1");
    AddUid(doc, kStoreAmerican1, "store.american.1");
    for (std::uint32_t i = 2; i <= 8; ++i)
        AddUid(doc, 4000 + i, "skill." + std::to_string(i));
    for (std::uint32_t i = 1; i <= 7; ++i)
        AddUid(doc, 5000 + i, "chef." + std::to_string(i));
    AddUid(doc, kQuest1, "quest.1");
    AddUid(doc, kQuest2, "quest.2");
    for (std::uint32_t i = 1; i <= 3; ++i)
        AddUid(doc, 7000 + i, "resource." + std::to_string(i));
    const auto& texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        AddUid(doc, 8001 + static_cast<std::uint32_t>(i), texts[i].first);
    }
    // Added apart from Texts, so the key resolves to a uid while MakeEnglishStrings makes no text
    // for it. The number leaves a wide gap after the last text uid, 8017.
    AddUid(doc, 8900, "str.only.in.uids");

    SettingInt(doc, "amount_initial_dia", 10);
    SettingInt(doc, "amount_initial_gold", 5000);
    // These settings hold string ids from the uid table, not numbers. The three chefs are of
    // grades 1, 2 and 3 and all cook Korean food.
    SettingString(doc, "chef.tutorial.1", "chef.1");
    SettingString(doc, "chef.tutorial.2", "chef.3");
    SettingString(doc, "chef.tutorial.3", "chef.5");
    SettingInt(doc, "cost_destroy", 5);
    SettingFloat(doc, "refund_rate", 0.5f);
    SettingFloat(doc, "interval_search", 600.0f);
    SettingFloat(doc, "prob_fb_friend_appear", 1.0f);
    SettingInt(doc, "reward_facebook_share", 3);
    SettingInt(doc, "reward_video_ad", 4);
    SettingFloat(doc, "interval_video_ad", 300.0f);
    // 2.5 is exact in binary, so it can be compared for equality, and its fraction would be lost
    // in a conversion to an integer.
    SettingFloat(doc, "stored_as_float", 2.5f);

    doc.foods.push_back(Food(kFoodKorean1, FoodType::Korean, "k1", PriceType::P_Gold, 1));
    doc.foods.push_back(Food(kFoodKorean2, FoodType::Korean, "k2", PriceType::P_Gold, 3));
    doc.foods.push_back(Food(kFoodAmerican1, FoodType::American, "a1", PriceType::P_Gem, 1));
    {
        // Differs from food.korean.1 in uid, icon and the hidden flag but has the same type, price
        // and required level, so the flag is what sets it apart when foods are filtered.
        MsgFood hidden = Food(kFoodHidden, FoodType::Korean, "kh", PriceType::P_Gold, 1);
        hidden.isHidden = true;
        doc.foods.push_back(hidden);
    }
    doc.stores.push_back(Store(kStoreKorean1, FoodType::Korean, kFoodKorean1, "korean"));
    doc.stores.push_back(Store(kStoreAmerican1, FoodType::American, kFoodAmerican1, "american"));

    for (std::uint32_t f = 1; f <= 8; ++f) {
        MsgFloor floor;
        floor.uid = 1100 + f;
        floor.floor = f;
        // Floor 1 gets weight 0, floor 2 gets 0.5 and floor 8 gets 3.5.
        floor.weight_build_cost = 0.5f * static_cast<float>(f - 1);
        // Three entries that add up to 1, as many as there are chef grades below.
        floor.chef_grade_probs = {0.7f, 0.2f, 0.1f};
        doc.floors.push_back(floor);
    }

    doc.skills.push_back(Skill(kSkill2, true, PriceType::P_Gem));
    doc.skills.push_back(Skill(kSkill3, true, PriceType::P_Gem));
    doc.skills.push_back(Skill(kSkill4, false, PriceType::P_Gold, TextUid("str.skill.4")));
    doc.skills.push_back(Skill(kSkill5, false, PriceType::P_Gold));
    doc.skills.push_back(Skill(kSkill6, false, PriceType::P_Gem));
    doc.skills.push_back(Skill(kSkill7, false, PriceType::P_Gold));
    doc.skills.push_back(Skill(kSkill8, false, PriceType::P_Gold));

    {
        MsgChefStat stat;
        stat.uid = 5500;
        stat.prob_stat_price = 0.4f;
        stat.prob_stat_guest = 0.3f;
        stat.prob_stat_speed = 0.3f;
        doc.chefStats.push_back(stat);
    }
    const std::uint32_t initialStats[3] = {5, 8, 12};
    for (std::uint32_t g = 1; g <= 3; ++g) {
        MsgChefGrade grade;
        grade.uid = 5600 + g;
        grade.grade = g;
        grade.initial_stat = initialStats[g - 1];
        grade.stat_inc = 2;
        grade.max_lv = 5;
        doc.chefGrades.push_back(grade);
    }
    for (std::uint32_t i = 1; i <= 7; ++i) {
        MsgChef chef;
        chef.uid = 5000 + i;
        // Integer division pairs the chefs: 1 and 2 get grade uid 5601, 3 and 4 get 5602, 5 and 6
        // get 5603. Chef 7 would come out at 5604, which no grade record has, so it is sent back
        // to 5601.
        chef.grade = 5600 + (i == 7 ? 1 : (i + 1) / 2);
        chef.stat_type = 5500;
        chef.type = i % 2 == 1 ? FoodType::Korean : FoodType::American;
        chef.cost_min = 100 * i;
        chef.cost_max = 200 * i;
        chef.type_bonus = 0.25f;
        chef.object_template = "chef" + std::to_string(i);
        chef.name = i == 5 ? TextUid("str.chef.5") : 0;
        // The last chef is the hidden one, the counterpart of the hidden food. It still has a
        // grade, costs and a template like the others.
        chef.isHidden = i == 7;
        doc.chefs.push_back(chef);
    }
    for (std::uint32_t q = 1; q <= 2; ++q) {
        MsgQuest quest;
        quest.uid = 6000 + q;
        quest.icon = q == 1 ? "icon_quest_a" : "icon_quest_b";
        quest.target_value = 10;
        doc.quests.push_back(quest);
    }
    for (std::uint32_t r = 1; r <= 3; ++r) {
        MsgResource resource;
        resource.uid = 7000 + r;
        doc.resources.push_back(resource);
    }
    auto research = [&](std::uint32_t u, MsgResearch::BonusType type, float value) {
        MsgResearch r;
        r.uid = u;
        r.bonusType = type;
        r.bonusValue = value;
        doc.researches.push_back(r);
    };
    research(kResearchPrice1, MsgResearch::BonusType::Price, 0.1f);
    research(kResearchPrice2, MsgResearch::BonusType::Price, 0.2f);
    research(kResearchBuild1, MsgResearch::BonusType::Build_Cost, 0.1f);
    research(kResearchBuild2, MsgResearch::BonusType::Build_Cost, 0.2f);

    for (std::uint32_t r = 1; r <= 3; ++r) {
        MsgRegion region;
        region.uid = 1000 + r;
        region.title = TextUid("str.region." + std::to_string(r));
        region.cost = Price(PriceType::P_Gem, 50 * r);
        region.cost_quick = Price(PriceType::P_Gem, 100 * r);
        doc.regions.push_back(region);
    }
    {
        MsgAchievement a;
        a.uid = 6501;
        a.type = MsgAchievement::AchievementType::Build_Floor;
        a.targetAmount = 4;
        a.playstoreId = "ach_floor";
        doc.achievements.push_back(a);
        // The same record is changed and pushed again; the list holds copies, so earlier entries
        // stay as they were. Fields that are not set anew carry over: 6502 keeps the amount 4, and
        // 6503 keeps the store uid of 6502.
        a.uid = 6502;
        a.type = MsgAchievement::AchievementType::Build_Store;
        a.targetUid = kStoreAmerican1;
        a.playstoreId = "ach_american";
        doc.achievements.push_back(a);
        a.uid = 6503;
        a.type = MsgAchievement::AchievementType::Hire_Chef_Grade;
        a.targetAmount = 3;
        a.playstoreId = "ach_chef3";
        doc.achievements.push_back(a);
    }
    return doc;
}

// Numbers the texts by position just as MakeGameData does for the uid table; the two loops must
// keep the same base, 8001.
MsgGameString MakeEnglishStrings() {
    MsgGameString table;
    const auto& texts = Texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        MsgLocalizedString s;
        s.uid = 8001 + static_cast<std::uint32_t>(i);
        s.text = texts[i].second;
        table.strings.push_back(s);
    }
    return table;
}

std::shared_ptr<MemoryResourceProvider> MakeResources() {
    auto provider = std::make_shared<MemoryResourceProvider>();
    // The hidden food and, below, the hidden chef have their assets too, so a missing resource is
    // never the reason that they don't appear.
    for (const char* icon : {"k1", "k2", "a1", "kh"}) {
        provider->Add(std::string("Food/Src/") + icon, AssetKind::Sprite);
    }
    for (int i = 1; i <= 7; ++i) {
        provider->Add("Chef/chef" + std::to_string(i), AssetKind::ObjectTemplate);
    }
    provider->Add("Store/korean", AssetKind::ObjectTemplate);
    provider->Add("Store/american", AssetKind::ObjectTemplate);
    provider->Add("Guest/guest", AssetKind::ObjectTemplate);
    // Each quest icon is in one atlas only, so finding both takes a search through both atlases.
    provider->AddAtlas("UI/Atlas_UI", {"icon_quest_a"});
    provider->AddAtlas("UI/Atlas_UI2", {"icon_quest_b"});
    auto strings = EncodeRecord(MakeEnglishStrings());
    provider->AddText("CommonData/string.en", strings.Value());
    return provider;
}

// The provider is swapped before anything is loaded, and the string table is dropped so that no
// texts from an earlier provider remain. A document that fails to load throws here, which stops
// the test at its cause instead of at some later lookup.
ScopedTestWorld::ScopedTestWorld() {
    mPrevious = ResourceManager::instance().SetProvider(MakeResources());
    StringTable::ResetInstance();
    auto status = GameDataManager::instance().LoadGameDataFromDocument(MakeGameData());
    if (!status) {
        throw std::runtime_error("fixture game data does not load: " + status.Error());
    }
}

// The earlier provider returns last, after the data made with the fixture's are gone. Earlier game
// data are not loaded again, so hold one world at a time.
ScopedTestWorld::~ScopedTestWorld() {
    GameDataManager::instance().Reset();
    StringTable::ResetInstance();
    ResourceManager::instance().SetProvider(mPrevious);
}

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random numbers in the name keep tests that run at the same time out of each other's
    // folders.
    mPath = std::filesystem::temp_directory_path() /
            ("pallamore-core-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(mPath);
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports a failure instead of throwing; an exception leaving a
    // destructor would end the whole test run. A folder that can't be removed is left behind.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

// Hands out the queued words in order, then zeros without end, so a test scripts only the first
// draws it cares about.
std::uint32_t FixedBits::NextU32() {
    if (mWords.empty())
        return 0;
    const std::uint32_t w = mWords.front();
    mWords.pop_front();
    return w;
}

// Finds the smallest step k for which k / 16777215 is not below the value: 0.5 gives 8388607.5,
// rounded up to 8388608. The product is taken in double because float has too few digits for it.
// The value must lie between 0 and 1.
std::uint32_t DrawAtLeast(float value) {
    const auto k = static_cast<std::uint32_t>(std::ceil(static_cast<double>(value) * 16777215.0));
    return Draw24(k);
}

std::uint32_t DrawAtMost(float value) {
    auto k = static_cast<std::uint32_t>(std::floor(static_cast<double>(value) * 16777215.0));
    // The quotient is rounded to float and may land just above the value although k was rounded
    // down. Stepping back until it compares as not greater makes the bound hold in float
    // arithmetic too; 0.5 gives 8388607 and needs no step.
    while (k > 0 && static_cast<float>(k) / 16777215.0f > value)
        --k;
    return Draw24(k);
}

TestServices::TestServices(const std::filesystem::path& f, std::uint64_t seed)
    : folder(f), prefs(std::make_unique<engine::PreferenceStore>(f / "prefs.json")), random(seed) {}

// Clears a slot only while it still holds this object. If another TestServices has installed
// itself since, its registration stays. The casts give the address of the base part, which is what
// the slot stores.
TestServices::~TestServices() {
    engine::ServiceSlots& slots = engine::Services();
    if (slots.Find<PlayerPlatformPort>() == static_cast<PlayerPlatformPort*>(this)) {
        slots.Reset<PlayerPlatformPort>();
    }
    if (slots.Find<PlayerHudPort>() == static_cast<PlayerHudPort*>(this)) {
        slots.Reset<PlayerHudPort>();
    }
}

// The slots and the returned settings only point to this object, its preferences and its random
// source, so it must outlive every player made from them. Calling it again puts this object back
// into both slots.
PlayerSettings TestServices::Make() {
    engine::Services().InstallUnowned<PlayerPlatformPort>(*this);
    engine::Services().InstallUnowned<PlayerHudPort>(*this);
    PlayerSettings s;
    s.preferences = prefs.get();
    s.dataFolder = folder;
    s.random = &random;
    // A failed write is tried again, without the game's pauses.
    s.saveRetryPauses = {std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
    return s;
}

// Events are kept in the order of the calls, which Steps relies on to give the load steps in
// sequence.
void TestServices::LogEvent(const std::string& id, const EventPairs& pairs) {
    events->push_back(RecordedEvent{id, pairs});
}

void TestServices::ShowShareDialog(ShareType type, const std::string& msg,
                                   const std::string& caption) {
    // One string per dialog, with the type as its number: type 1, message M and caption C give
    // "1|M|C".
    shares->push_back(std::to_string(static_cast<int>(type)) + "|" + msg + "|" + caption);
}

// The food, store and chef uids start at 20000, 30000 and 50000, which MakeGameData doesn't
// define, so this record suits encoding and size tests rather than play against the fixture. The
// three counts set how large it gets.
MsgUser MakeEndGamePlayer(std::size_t stores, std::size_t chefs, std::size_t foods) {
    MsgUser user;
    user.user_id = 1;
    user.name = "end-game player";
    user.gem = 123456;
    user.gold = 9'876'543'210'123'456ULL;
    user.gold_upper = 4242;
    user.chef_capacity = static_cast<std::uint32_t>(chefs);
    user.tutorial_finished = true;
    user.playtime = 987654.5f;
    for (std::size_t i = 0; i < foods; ++i) {
        MsgUserFood f;
        f.uid = 20000 + static_cast<std::uint32_t>(i);
        f.lev = 30;
        user.foods.push_back(f);
    }
    for (std::size_t i = 0; i < stores; ++i) {
        MsgUserStore s;
        // Uids repeat after 40 stores, while floor and region give each store its own place, 20
        // floors to a region. Store 45 gets uid 30005, floor 6 and region 1003.
        s.uid = 30000 + static_cast<std::uint32_t>(i % 40);
        s.lev = 50;
        s.floor = static_cast<std::uint32_t>(i % 20 + 1);
        s.region = 1000 + static_cast<std::uint32_t>(i / 20 + 1);
        s.total_sales_count = 123456789;
        s.total_sales_revenue = 98765432109876ULL;
        user.stores.push_back(s);
        // stored_gold runs parallel to stores, one till for each at the same index. Adding i makes
        // every amount different, so a lost or swapped entry shows.
        user.stored_gold.push_back(1234567890123ULL + i);
    }
    for (std::size_t i = 0; i < chefs; ++i) {
        MsgUserChef c;
        c.uid = 50000 + static_cast<std::uint32_t>(i);
        c.lev = 20;
        // Same layout as the stores, so chef i stands on the floor of store i, as far as both
        // lists reach.
        c.floor = static_cast<std::uint32_t>(i % 20 + 1);
        c.region = 1000 + static_cast<std::uint32_t>(i / 20 + 1);
        c.sales_count = 55555;
        c.stat_price = 40;
        c.stat_guest = 30;
        c.stat_speed = 30;
        c.stat_type_bonus = 0.25f;
        c.facebook_uid = "fb_" + std::to_string(i);
        c.cost_min = 1234567;
        c.cost_max = 7654321;
        c.star = 3;
        user.chefs.push_back(c);
        user.hired_chefs.push_back(c.uid);
    }
    // Regions 1001 to 1009 cover up to 180 stores or chefs; number 181 would be placed in region
    // 1010, which the player doesn't have.
    for (std::uint32_t i = 0; i < 9; ++i) {
        MsgUserRegion r;
        r.uid = 1001 + i;
        user.regions.push_back(r);
    }
    for (std::uint32_t i = 0; i < 12; ++i) {
        MsgUserSkill s;
        s.uid = 4000 + i;
        s.lev = 10;
        user.skills.push_back(s);
        // Used times and remaining cooldowns are lists beside skills, matched by index, so each
        // skill adds one entry to all three.
        user.skill_used_times.push_back("2026-12-25 10:00:00");
        user.skill_cooltime_remains.push_back(12.5f);
    }
    for (std::uint32_t i = 0; i < 150; ++i) {
        MsgUserQuest q;
        q.uid = 6000 + i;
        // Runs from 0 for the first quest to 149000 for the last, so both an empty and a large
        // amount are in the record.
        q.complete_amount = i * 1000;
        user.quests.push_back(q);
        user.completed_quest.push_back(6000 + i);
    }
    for (std::uint32_t i = 0; i < 30; ++i) {
        user.resources.push_back(999);
        MsgUserResearch r;
        r.uid = 7100 + i;
        user.researches.push_back(r);
    }
    return user;
}

}  // namespace pallamore::testing
