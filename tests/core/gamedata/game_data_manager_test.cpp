#include "core/gamedata/game_data_manager.hpp"

#include <gtest/gtest.h>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/string_table.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/log.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {
namespace {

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
    for (int i = 1; i <= 7; ++i) {
        if (i != 2)
            stripped->Add("Chef/chef" + std::to_string(i), AssetKind::ObjectTemplate);
    }
    stripped->Add("Store/korean", AssetKind::ObjectTemplate);
    stripped->Add("Store/american", AssetKind::Sprite);  // a sprite is no object template
    stripped->AddAtlas("UI/Atlas_UI", {"icon_quest_a"});
    stripped->AddAtlas("UI/Atlas_UI2", {"icon_quest_b"});
    auto previous = ResourceManager::instance().SetProvider(stripped);
    ASSERT_TRUE(Data().LoadGameDataFromDocument(MakeGameData()));
    EXPECT_EQ(Data().GetFood(uid::kFoodKorean2), nullptr);
    EXPECT_EQ(Data().GetStrByUid(uid::kFoodKorean2), "food.korean.2");
    EXPECT_EQ(Data().GetFoodListByType(FoodType::Korean, false).size(), 2u);  // hidden included
    EXPECT_EQ(Data().GetChef(uid::kChef2), nullptr);
    EXPECT_EQ(Data().GetStore(uid::kStoreAmerican1), nullptr);
    EXPECT_EQ(Data().stores().size(), 1u);
    EXPECT_NE(Data().GetQuest(uid::kQuest2), nullptr);
    ResourceManager::instance().SetProvider(previous);
}

TEST_F(GameDataTest, LookupsOfAbsentEntriesGiveNothing) {
    EXPECT_EQ(Data().GetUidByString("no.such.id"), 0u);
    EXPECT_EQ(Data().GetStrByUid(424242), "");
    EXPECT_EQ(Data().GetChef("no.such.chef"), nullptr);
    EXPECT_EQ(Data().GetChef("chef.3")->uid, uid::kChef3);
    EXPECT_EQ(Data().GetRequiredSalesAmount(77), 0u);
    EXPECT_EQ(Data().GetFloorInfo(99), nullptr);
    EXPECT_EQ(Data().GetFloorInfo(3)->weight_build_cost, 1.0f);
    EXPECT_EQ(Data().GetChefList(false).size(), 6u);
    EXPECT_EQ(Data().GetChefList(true).size(), 7u);
    EXPECT_EQ(Data().GetActiveSkills().size(), 2u);
    EXPECT_EQ(Data().GetStoreByType(FoodType::American)->uid, uid::kStoreAmerican1);
    EXPECT_EQ(Data().GetFoodTypeList(),
              (std::vector<FoodType>{FoodType::Korean, FoodType::American}));
}

TEST_F(GameDataTest, ChefGradeByStarTakesTheFirstRow) {
    MsgGameData doc = MakeGameData();
    MsgChefGrade twin = doc.chefGrades[1];
    twin.uid = 5699;
    twin.initial_stat = 99;
    doc.chefGrades.push_back(twin);
    ASSERT_TRUE(Data().LoadGameDataFromDocument(doc));
    EXPECT_EQ(Data().GetChefGradeByStar(2)->uid, 5602u);
}

TEST_F(GameDataTest, DuplicatesFailTheLoad) {
    MsgGameData doc = MakeGameData();
    doc.foods.push_back(doc.foods.front());
    EXPECT_FALSE(Data().LoadGameDataFromDocument(doc));
    doc = MakeGameData();
    MsgUid dup;
    dup.uid = 1;
    dup.str_uid = "region.1";
    doc.uids.push_back(dup);
    EXPECT_FALSE(Data().LoadGameDataFromDocument(doc));
}

TEST_F(GameDataTest, MissingSettingLogsTwiceAndReadsAsZero) {
    struct Case {
        const char* key;
        const char* firstLine;
    };
    MsgGameData doc = MakeGameData();
    MsgUid onlyUid;
    onlyUid.uid = 9999;
    onlyUid.str_uid = "key_without_row";
    doc.uids.push_back(onlyUid);
    ASSERT_TRUE(Data().LoadGameDataFromDocument(doc));
    for (const auto c : {Case{"absent_key", "GetSetting. uid not exist(0)"},
                         Case{"key_without_row", "GetSetting. uid not exist(9999)"}}) {
        engine::ScopedLogCapture log;
        EXPECT_EQ(GameDataManager::GetSetting(c.key), nullptr);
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
    SetMissingDataDialog([&](const std::string& title, const std::string& msg) {
        shown.push_back(title + "|" + msg);
    });
    Constants::useDownloadData = true;
    engine::ScopedPlatformOverride english(std::nullopt, engine::SystemLanguage::English);
    EXPECT_FALSE(Data().LoadGameData());
    Constants::useDownloadData = false;
    SetMissingDataDialog({});
    EXPECT_EQ(shown, std::vector<std::string>{
                         "Notice|Please check your network condition and try again."});
}

TEST_F(GameDataTest, BuiltInDocumentLoadsFromTheResources) {
    auto provider = MakeResources();
    provider->AddText("CommonData/gamedata", EncodeRecord(MakeGameData()).Value());
    auto previous = ResourceManager::instance().SetProvider(provider);
    EXPECT_TRUE(Data().LoadGameData());
    EXPECT_EQ(Data().regions().size(), 3u);
    provider->AddText("CommonData/gamedata", {0xff, 0xff});
    ResourceManager::instance().SetProvider(previous);
}

}  // namespace
}  // namespace pallamore::testing
