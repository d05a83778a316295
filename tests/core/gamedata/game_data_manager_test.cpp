/*
 * Checks how GameDataManager loads its tables from a document and answers lookups on them. Most
 * tests take the document from MakeGameData, change a few records and pass it to
 * LoadGameDataFromDocument, which drops records whose assets are missing and refuses duplicates.
 * The manager, the resource provider, the download flag and the missing-data dialog are global
 * state, so the order is to set them, load, check and then put back what was replaced.
 */
#include "core/gamedata/game_data_manager.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/player/user_data_manager.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/log.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {
namespace {

// Lookups can be tested without a load in the test itself, because the data is already there once
// mWorld has been constructed.
class GameDataTest : public ::testing::Test {
  protected:
    GameDataManager& Data() { return GameDataManager::instance(); }
    ScopedTestWorld mWorld;
};

TEST_F(GameDataTest, PrunesRecordsWhoseAssetsAreMissing) {
    auto provider = MakeResources();
    auto stripped = std::make_shared<MemoryResourceProvider>();
    // The same assets except the sprite of food.korean.2, the template of chef 2 and the
    // American store; quest 2's icon only in the second atlas.
    for (const char* icon : {"k1", "a1", "kh"})
        stripped->Add(std::string("Food/Src/") + icon, AssetKind::Sprite);
    // Chef 2 gets no template, which is what makes the load drop its record.
    for (int i = 1; i <= 7; ++i) {
        if (i != 2)
            stripped->Add("Chef/chef" + std::to_string(i), AssetKind::ObjectTemplate);
    }
    stripped->Add("Store/korean", AssetKind::ObjectTemplate);
    stripped->Add("Store/american", AssetKind::Sprite);  // a sprite is no object template
    stripped->AddAtlas("UI/Atlas_UI", {"icon_quest_a"});
    stripped->AddAtlas("UI/Atlas_UI2", {"icon_quest_b"});
    auto previous = ResourceManager::instance().SetProvider(stripped);
    // The stripped provider has to be in place before this call, since pruning asks for the assets
    // while the document loads.
    ASSERT_TRUE(Data().LoadGameDataFromDocument(MakeGameData()));
    EXPECT_EQ(Data().GetFood(uid::kFoodKorean2), nullptr);
    // Pruning takes the food record but not its entry in the uid table, so the uid still
    // translates to its string id.
    EXPECT_EQ(Data().GetStrByUid(uid::kFoodKorean2), "food.korean.2");
    EXPECT_EQ(Data().GetFoodListByType(FoodType::Korean, false).size(), 2u);  // hidden included
    EXPECT_EQ(Data().GetChef(uid::kChef2), nullptr);
    EXPECT_EQ(Data().GetStore(uid::kStoreAmerican1), nullptr);
    EXPECT_EQ(Data().stores().size(), 1u);
    // An icon may come from either atlas: quest 2 stays although UI/Atlas_UI does not hold its
    // icon.
    EXPECT_NE(Data().GetQuest(uid::kQuest2), nullptr);
    ResourceManager::instance().SetProvider(previous);
}

// Absent entries are reported by value and not by an exception: 0 for a uid or an amount, an empty
// string for a string id, nullptr for a record. Callers have to test for these before they use the
// result.
TEST_F(GameDataTest, LookupsOfAbsentEntriesGiveNothing) {
    EXPECT_EQ(Data().GetUidByString("no.such.id"), 0u);
    EXPECT_EQ(Data().GetStrByUid(424242), "");
    EXPECT_EQ(Data().GetChef("no.such.chef"), nullptr);
    EXPECT_EQ(Data().GetChef("chef.3")->uid, uid::kChef3);
    EXPECT_EQ(Data().GetRequiredSalesAmount(77), 0u);
    EXPECT_EQ(Data().GetFloorInfo(99), nullptr);
    EXPECT_EQ(Data().GetFloorInfo(3)->weight_build_cost, 1.0f);
    EXPECT_EQ(Data().GetChefList(false).size(), 6u);
    // With true the list is one chef longer, 7 against 6.
    EXPECT_EQ(Data().GetChefList(true).size(), 7u);
    EXPECT_EQ(Data().GetActiveSkills().size(), 2u);
    EXPECT_EQ(Data().GetStoreByType(FoodType::American)->uid, uid::kStoreAmerican1);
    EXPECT_EQ(Data().GetFoodTypeList(),
              (std::vector<FoodType>{FoodType::Korean, FoodType::American}));
}

TEST_F(GameDataTest, ChefGradeByStarTakesTheFirstRow) {
    MsgGameData doc = MakeGameData();
    MsgChefGrade twin = doc.chefGrades[1];
    // The copy needs a uid of its own, because a repeated uid would fail the whole load. Its star
    // count stays that of row 1, so two rows now match star 2, and the lookup must give the
    // earlier one, 5602, and not 5699.
    twin.uid = 5699;
    twin.initial_stat = 99;
    doc.chefGrades.push_back(twin);
    ASSERT_TRUE(Data().LoadGameDataFromDocument(doc));
    EXPECT_EQ(Data().GetChefGradeByStar(2)->uid, 5602u);
}

// A second record with the uid of one already in the table: a copy of the table's first record
// (so that it survives the pruning of records without assets), or two new ones.
template <class Record>
void AddDuplicate(std::vector<Record>& table) {
    // An empty table has no record to copy, so a default one with a uid is put in first and the
    // line below repeats it.
    if (table.empty()) {
        Record record;
        record.uid = 9'999;
        table.push_back(record);
    }
    // Passing an element of the vector to its own push_back is valid, even when the vector has to
    // grow.
    table.push_back(table.front());
}

// Each case spoils one table of a fresh document and expects the load to fail as a whole. A table
// added to MsgGameData with unique uids needs a row of its own here.
TEST_F(GameDataTest, ADuplicateInAnyTableFailsTheLoadAndLeavesItUnloaded) {
    struct Case {
        const char* table;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(MsgGameData&);
    };
    const Case cases[] = {
        {"uids", [](MsgGameData& d) { AddDuplicate(d.uids); }},
        {"uid string ids",
         [](MsgGameData& d) {
             // The uid is new and the string id is taken from the first entry, so this case fails
             // on the string id alone: both columns of the uid table must be unique.
             MsgUid dup;
             dup.uid = 987'654;
             dup.str_uid = d.uids.front().str_uid;
             d.uids.push_back(dup);
         }},
        {"settings", [](MsgGameData& d) { AddDuplicate(d.settings); }},
        {"foods", [](MsgGameData& d) { AddDuplicate(d.foods); }},
        {"chefs", [](MsgGameData& d) { AddDuplicate(d.chefs); }},
        {"chefStats", [](MsgGameData& d) { AddDuplicate(d.chefStats); }},
        {"chefGrades", [](MsgGameData& d) { AddDuplicate(d.chefGrades); }},
        {"chefSales", [](MsgGameData& d) { AddDuplicate(d.chefSales); }},
        {"stores", [](MsgGameData& d) { AddDuplicate(d.stores); }},
        {"guests",
         [](MsgGameData& d) {
             // If the table holds no guest yet, AddDuplicate copies this one. Its own default
             // record would name no template and could be pruned before the duplicate is noticed.
             MsgGuest guest;
             guest.uid = 9'999;
             guest.object_template = "guest";  // a template that exists, so it is kept
             d.guests.push_back(guest);
             AddDuplicate(d.guests);
         }},
        {"tips", [](MsgGameData& d) { AddDuplicate(d.tips); }},
        {"floors", [](MsgGameData& d) { AddDuplicate(d.floors); }},
        {"skills", [](MsgGameData& d) { AddDuplicate(d.skills); }},
        {"shopItems", [](MsgGameData& d) { AddDuplicate(d.shopItems); }},
        {"quests", [](MsgGameData& d) { AddDuplicate(d.quests); }},
        {"achievements", [](MsgGameData& d) { AddDuplicate(d.achievements); }},
        {"nicknames", [](MsgGameData& d) { AddDuplicate(d.nicknames); }},
        {"researches", [](MsgGameData& d) { AddDuplicate(d.researches); }},
        {"resources", [](MsgGameData& d) { AddDuplicate(d.resources); }},
        {"regions", [](MsgGameData& d) { AddDuplicate(d.regions); }},
    };
    for (const Case& c : cases) {
        // A good load comes first in each round, so that IsLoaded() being false afterwards shows
        // that the failed load cleared the state, and not that nothing had been loaded yet.
        ASSERT_TRUE(Data().LoadGameDataFromDocument(MakeGameData())) << c.table;
        ASSERT_TRUE(Data().IsLoaded());
        MsgGameData doc = MakeGameData();
        c.spoil(doc);
        EXPECT_FALSE(Data().LoadGameDataFromDocument(doc)) << c.table;
        EXPECT_FALSE(Data().IsLoaded()) << c.table;
    }
}

TEST_F(GameDataTest, ThePlayerIsNotBuiltOnGameDataThatFailedToLoad) {
    // The folder is declared before the services and the manager that use it. Locals are destroyed
    // in reverse order, so it is still there when they end.
    TempFolder folder;
    TestServices services(folder.Path());
    UserDataManager users(services.Make());  // its new player's save ends with it
    ASSERT_TRUE(Data().LoadGameDataFromDocument(MakeGameData()));
    ASSERT_TRUE(users.Init());
    ASSERT_NE(users.user(), nullptr);
    // A copy, not the pointer, since the comparison at the end needs the values from before the
    // failed load.
    const MsgUser before = *users.user();

    MsgGameData doc = MakeGameData();
    doc.regions.push_back(doc.regions.front());
    ASSERT_FALSE(Data().LoadGameDataFromDocument(doc));
    // Init has to refuse while the game data is unloaded, even though it succeeded earlier on this
    // same object.
    EXPECT_FALSE(users.Init());
    // Neither reloaded nor replaced: the record in memory is the one loaded before.
    ASSERT_NE(users.user(), nullptr);
    // Comparing the encoded bytes covers the whole encoded record without naming its fields.
    EXPECT_EQ(EncodeRecord(*users.user()).Value(), EncodeRecord(before).Value());
}

TEST_F(GameDataTest, RandomChefByGradeSkipsHiredChefsAndKeepsHiddenOnes) {
    ASSERT_TRUE(Data().LoadGameDataFromDocument(MakeGameData()));
    auto hire = [](std::initializer_list<std::uint32_t> uids) {
        std::vector<MsgUserChef> chefs;
        for (std::uint32_t u : uids) {
            MsgUserChef chef;
            chef.uid = u;
            chefs.push_back(chef);
        }
        return chefs;
    };
    // The fixed seed makes the draws the same in each run.
    engine::Random random(7);
    // Grade 1 is chefs 5001, 5002 and the hidden 5007; 5001 is hired.
    const std::vector<MsgUserChef> hired = hire({uid::kChef1});
    std::set<std::uint32_t> drawn;
    // Two chefs of the grade are still free. With 200 draws both should turn up, so the set
    // compared below shows who can be drawn as well as who cannot.
    for (int i = 0; i < 200; ++i) {
        const MsgChef* chef = Data().GetRandomChefByGrade(1, hired, random);
        ASSERT_NE(chef, nullptr);
        drawn.insert(chef->uid);
    }
    EXPECT_EQ(drawn, (std::set<std::uint32_t>{uid::kChef2, uid::kChefHidden}));
    // Every grade-3 chef hired, or a grade with no chefs: nothing qualifies.
    EXPECT_EQ(Data().GetRandomChefByGrade(3, hire({uid::kChef5, uid::kChef6}), random), nullptr);
    EXPECT_EQ(Data().GetRandomChefByGrade(9, {}, random), nullptr);
}

TEST_F(GameDataTest, MissingSettingLogsTwiceAndReadsAsZero) {
    struct Case {
        const char* key;
        const char* firstLine;
    };
    // Two ways for a setting to be missing: absent_key has no uid at all and resolves to 0, while
    // key_without_row resolves to 9999 but has no row in the settings table. The first log line
    // carries that number, the second the key.
    MsgGameData doc = MakeGameData();
    MsgUid onlyUid;
    onlyUid.uid = 9999;
    onlyUid.str_uid = "key_without_row";
    doc.uids.push_back(onlyUid);
    ASSERT_TRUE(Data().LoadGameDataFromDocument(doc));
    for (const auto c : {Case{"absent_key", "GetSetting. uid not exist(0)"},
                         Case{"key_without_row", "GetSetting. uid not exist(9999)"}}) {
        // A new capture for each case, so the count of two starts from nothing.
        engine::ScopedLogCapture log;
        EXPECT_EQ(GameDataManager::GetSetting(c.key), nullptr);
        // Taken before SettingInt below looks up the same key, so that lookup cannot change the
        // count.
        const auto records = log.Records();
        ASSERT_EQ(records.size(), 2u) << c.key;
        EXPECT_EQ(records[0].line, c.firstLine);
        EXPECT_EQ(records[1].line, std::string("GetSetting. uid not exist(") + c.key + ")");
        EXPECT_EQ(SettingInt(c.key), 0);
    }
    // Each reader reads its own field: a float setting read as int is 0.
    EXPECT_EQ(SettingInt("stored_as_float"), 0);
    EXPECT_FLOAT_EQ(SettingFloat("stored_as_float"), 2.5f);
}

TEST_F(GameDataTest, DownloadedModeWithoutThePatchListShowsTheNotice) {
    std::vector<std::string> shown;
    // The handler refers to the local list by reference, so it must be replaced before this test
    // returns.
    SetMissingDataDialog([&](const std::string& title, const std::string& msg) {
        shown.push_back(title + "|" + msg);
    });
    Constants::useDownloadData = true;
    // The notice is worded in the system language; fixing it to English lets the test compare the
    // exact text.
    engine::ScopedPlatformOverride english(std::nullopt, engine::SystemLanguage::English);
    EXPECT_FALSE(Data().LoadGameData());
    Constants::useDownloadData = false;
    SetMissingDataDialog({});
    // Exactly one notice is expected, with title and message joined by the bar that the handler
    // puts in.
    EXPECT_EQ(shown, std::vector<std::string>{
                         "Notice|Please check your network condition and try again."});
}

TEST_F(GameDataTest, BuiltInDocumentLoadsFromTheResources) {
    auto provider = MakeResources();
    // The built-in document is an encoded MsgGameData stored as a text asset. LoadGameData reads
    // it from the current provider as long as the download flag is off.
    provider->AddText("CommonData/gamedata", EncodeRecord(MakeGameData()).Value());
    auto previous = ResourceManager::instance().SetProvider(provider);
    EXPECT_TRUE(Data().LoadGameData());
    EXPECT_EQ(Data().regions().size(), 3u);
    provider->AddText("CommonData/gamedata", {0xff, 0xff});
    ResourceManager::instance().SetProvider(previous);
}

}  // namespace
}  // namespace pallamore::testing
