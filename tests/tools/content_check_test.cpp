// Checking and building the content: the shipped content is sound and compiles into documents
// the codec reads; each kind of bad content is refused with its location.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"
#include "tests/tools/test_support.hpp"
#include "tools/pallamore-data/catalogue.hpp"
#include "tools/pallamore-data/compile.hpp"
#include "tools/pallamore-data/content.hpp"

namespace pallamore::content {
namespace {

using test::RepoPath;

// Puts all problems in one text, each closed by a line break, so that a test can search it with
// one find and print it whole on failure. An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(ShippedContent, PassesTheCheckWithItsArtAndTemplates) {
    const Content content = LoadContent(RepoPath("content"));
    CheckOptions options;
    options.assets = PALLAMORE_TEST_ASSETS_DIR;
    options.templates = RepoPath("resources");
    // Problems come back as a list instead of an exception at the first one, so a failure here
    // shows all of them at once.
    const auto problems = CheckContent(content, options);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// Loads and builds the shipped content once for the whole suite. The tests share the raw output
// and the decoded game data, so they must only read them: a change made in one would reach the
// next.
class BuiltContent : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const Content content = LoadContent(RepoPath("content"));
        sOutput = new BuildOutput(BuildContent(content, {}));
        auto data = DecodeRecord<MsgGameData>(sOutput->gameData);
        // A failure here leaves sData null; deleting a null pointer in the teardown does nothing.
        ASSERT_TRUE(data) << data.Error();
        sData = new MsgGameData(std::move(*data));
    }
    static void TearDownTestSuite() {
        delete sData;
        delete sOutput;
    }
    // Turns a text id into its number by walking the uid table. 0 stands for an id that is not
    // there, so a caller that needs the record tests for 0 first.
    static std::uint32_t Uid(const std::string& id) {
        for (const MsgUid& entry : sData->uids) {
            if (entry.str_uid == id) {
                return entry.uid;
            }
        }
        return 0;
    }
    static BuildOutput* sOutput;
    static MsgGameData* sData;
};
BuildOutput* BuiltContent::sOutput = nullptr;
MsgGameData* BuiltContent::sData = nullptr;

// Tables compared with GE may grow with the content, while the EQ counts must be met exactly; a
// new skill, for one, means a change here too.
TEST_F(BuiltContent, HoldsEveryTableSizedForTheGame) {
    EXPECT_GE(sData->regions.size(), 3u);
    EXPECT_GE(sData->floors.size(), 30u);
    EXPECT_EQ(sData->skills.size(), 9u);
    EXPECT_GE(sData->guests.size(), 3u);
    // A set drops repeats, so nine different cuisines must occur; nine stores of fewer kinds would
    // not do.
    std::set<FoodType> cuisines;
    for (const MsgStore& store : sData->stores) {
        cuisines.insert(store.type);
        EXPECT_GE(store.upgrade_list.size(), 30u);
    }
    EXPECT_EQ(cuisines.size(), 9u);
    std::set<MsgQuest::QuestType> questTypes;
    for (const MsgQuest& quest : sData->quests) {
        questTypes.insert(quest.type);
    }
    // Counts kinds again, not quests: each of sixteen types needs at least one quest.
    EXPECT_EQ(questTypes.size(), 16u);
    // Equal sizes mean that a setting added to the content must also enter the required list, and
    // the other way round.
    EXPECT_EQ(sData->settings.size(), RequiredSettings().size());
}

TEST_F(BuiltContent, UidTableIsUniqueAndEveryReferenceLandsOnARecord) {
    std::set<std::uint32_t> uids;
    std::set<std::string> ids;
    for (const MsgUid& entry : sData->uids) {
        // insert reports false for a value already there, so a number used twice fails here, and
        // an id used twice on the next line.
        EXPECT_TRUE(uids.insert(entry.uid).second) << entry.str_uid.Str();
        EXPECT_TRUE(ids.insert(entry.str_uid.Str()).second) << entry.str_uid.Str();
    }
    // Uids are gathered per table, because being in the uid table is not enough: a food_sell that
    // holds a guest's uid must fail.
    std::set<std::uint32_t> foods;
    for (const MsgFood& food : sData->foods) {
        foods.insert(food.uid);
    }
    std::set<std::uint32_t> guests;
    for (const MsgGuest& guest : sData->guests) {
        guests.insert(guest.uid);
    }
    for (const MsgStore& store : sData->stores) {
        for (const MsgStoreUpgrade& level : store.upgrade_list) {
            EXPECT_TRUE(foods.contains(level.food_sell));
            for (const MsgUidAndProb& guest : level.guest_probs) {
                EXPECT_TRUE(guests.contains(guest.uid));
            }
        }
    }
    // The settings are found through the uid table by their keys.
    const std::uint32_t destroy = Uid("cost_destroy");
    ASSERT_NE(destroy, 0u);
    // A setting record is matched by its number, so the key goes through Uid first.
    auto setting = std::find_if(sData->settings.begin(), sData->settings.end(),
                                [&](const MsgSetting& s) { return s.uid == destroy; });
    // Fatal, since the next line reads through the iterator.
    ASSERT_NE(setting, sData->settings.end());
    EXPECT_GT(setting->v_int, 0);
}

TEST_F(BuiltContent, StringTableHoldsTheTextsOfTheGameAndOfTheRecords) {
    ASSERT_TRUE(sOutput->strings.contains("en"));
    auto strings = DecodeRecord<MsgGameString>(sOutput->strings.at("en"));
    ASSERT_TRUE(strings) << strings.Error();
    std::map<std::uint32_t, std::string> texts;
    for (const MsgLocalizedString& entry : strings->strings) {
        // emplace does not overwrite, so a second text for the same uid shows up as false.
        EXPECT_TRUE(texts.emplace(entry.uid, entry.text.Str()).second);
    }
    for (const std::string& id : RequiredStrings()) {
        EXPECT_TRUE(texts.contains(Uid(id))) << id;
    }
    // The placeholders must come through the build unchanged.
    EXPECT_EQ(texts[Uid("str.msg.region.condition1")], "{0}: {1} restaurants");
    for (const MsgFood& food : sData->foods) {
        // operator[] adds an empty text for an unknown uid, so this catches a food name without an
        // entry as well as an empty one.
        EXPECT_FALSE(texts[food.name].empty());
    }
    auto forbidden = DecodeRecord<MsgGameForbiddenString>(sOutput->forbidden);
    ASSERT_TRUE(forbidden) << forbidden.Error();
    EXPECT_FALSE(forbidden->strings.empty());
}

// Loads from disk again and builds a second time, so anything that varies between runs, such as a
// time stamp or an unstable order, shows up as a difference.
TEST_F(BuiltContent, BuildIsDeterministic) {
    const BuildOutput again = BuildContent(LoadContent(RepoPath("content")), {});
    EXPECT_EQ(again.gameData, sOutput->gameData);
    EXPECT_EQ(again.strings, sOutput->strings);
}

// Each fixture is a small content folder with one fault; the check (or the load) must name it.
struct BadContentCase {
    // The folder name also serves as the test's name, so it may hold only letters, digits and
    // underscores.
    const char* fixture;
    // A part of the report is enough; it is searched for, not compared whole.
    const char* message;
};

class BadContent : public testing::TestWithParam<BadContentCase> {};

TEST_P(BadContent, IsRefusedWithItsLocation) {
    const BadContentCase& c = GetParam();
    const auto dir = RepoPath(std::string("tests/tools/fixtures/") + c.fixture);
    // Fixtures come in two layouts: the folder is the content itself, or it holds a content folder
    // with the assets beside it.
    const bool split = std::filesystem::exists(dir / "content");
    std::string report;
    // Some faults stop the load with a ContentError, others come back from the check as a list.
    // Both end up in `report`, so one search at the end serves either kind.
    try {
        const Content content = LoadContent(split ? dir / "content" : dir);
        CheckOptions options;
        if (split) {
            options.assets = dir / "assets";
        }
        // Templates are named only for a fixture that brings a resources folder.
        if (std::filesystem::exists(dir / "resources")) {
            options.templates = dir / "resources";
        }
        if (split && std::filesystem::exists(dir / "content/art")) {
            options.art = dir / "content/art";
        }
        const auto problems = CheckContent(content, options);
        ASSERT_FALSE(problems.empty());
        report = Joined(problems);
        // Building must refuse what the check refuses. EXPECT_THROW catches the exception itself,
        // so it does not reach the handler below and replace the report.
        EXPECT_THROW(BuildContent(content, options), ContentError);
    } catch (const ContentError& error) {
        report = error.what();
    }
    EXPECT_NE(report.find(c.message), std::string::npos)
        << "expected: " << c.message << "\nfound:\n"
        << report;
}

// One line for each fixture folder, with the fragment its report must hold. Some fragments stop
// early on purpose: the one for missing_drawing ends in "in " because a folder path that depends
// on the machine follows, and the one for malformed_json stops before the column number.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadContent,
    testing::Values(
        BadContentCase{"malformed_json", "game.json: malformed JSON at line 2, column"},
        BadContentCase{"unknown_section", "game.json: unknown section \"recipes\""},
        BadContentCase{"duplicate_key", "game.json: the key \"object_template\" appears twice"},
        BadContentCase{"duplicate_id",
                       "b.json: tips[guest.1]: duplicate id \"guest.1\" (first in a.json: guests)"},
        BadContentCase{"no_id", "game.json: guests[0]: the record has no \"id\""},
        BadContentCase{"float_sum_short",
                       "floors[floor.1].chef_grade_probs: the probabilities sum to 0.999989986 in "
                       "single precision, below 1"},
        BadContentCase{
            "small_roster",
            "settings[max_chef_slot].value: 2 visible chefs cannot fill three applicants"},
        BadContentCase{"unknown_field",
                       "game.json: guests[guest.1].colour: unknown field of MsgGuest"},
        BadContentCase{"wrong_type",
                       "game.json: tips[tip.1]: MsgTip.amount: expected an unsigned integer"},
        BadContentCase{
            "bad_enum",
            "game.json: chefs[chef.1]: MsgChef.type: \"Martian\" is no member of FoodType"},
        BadContentCase{"unresolved_reference",
                       "game.json: chefs[chef.1].grade: \"chefgrade.9\" names no record (expected "
                       "one of chefGrades)"},
        BadContentCase{"wrong_table_reference",
                       "regions[region.2].required_region.uid: \"guest.1\" is a record of "
                       "guests, expected one of regions"},
        BadContentCase{
            "missing_text",
            "nicknames[nickname.1].title: the string id \"str.nickname.1\" has no English text"},
        BadContentCase{"probability_sum",
                       "floors[floor.1].chef_grade_probs: the probabilities sum to 0.8, not 1"},
        BadContentCase{
            "wrong_setting_type",
            "settings[cost_destroy].type: the game reads this key as Int, found \"Float\""},
        BadContentCase{"tutorial_chef",
                       "settings[chef.tutorial.1].value: \"chef.nobody\" names no chef"},
        BadContentCase{"shrinking_level",
                       "foods[food.korean.1].upgrade_list[1].sell_price: 8 is below"},
        BadContentCase{
            "weak_boost",
            "skills[skill.2].upgrade_list[1].value: a boost skill's value must be at least 1"},
        BadContentCase{"quest_reward",
                       "quests[quest.1].reward_uid: a Chef reward must name what it gives"},
        BadContentCase{"skill_order",
                       "the first two active skills must be \"skill.2\" and \"skill.3\""},
        BadContentCase{
            "missing_asset",
            "foods[food.korean.1].icon_small: the asset \"Food/Src/food_missing\" does not exist"},
        BadContentCase{"missing_drawing",
                       "foods[food.korean.1].icon: the picture \"icn_food_undrawn\" has no drawing "
                       "icn_food_undrawn.svg in "},
        BadContentCase{"missing_template",
                       "guests[guest.2].object_template: the object template \"Guest/guest_gone\" "
                       "does not exist"}),
    [](const testing::TestParamInfo<BadContentCase>& param) {
        // Names each case after its folder, so that a failure reads .../bad_enum instead of a bare
        // index. googletest requires these names to be unique.
        return std::string(param.param.fixture);
    });

// Uses the unknown_field fixture again, for all that it lacks. Several problems have to stand in
// one report, so the check must go on after the first. This is also why BadContent looks for its
// own message and does not demand that it be the sole one.
TEST(IncompleteContent, ListsWhatTheGameNeeds) {
    const auto problems =
        CheckContent(LoadContent(RepoPath("tests/tools/fixtures/unknown_field")), {});
    const std::string report = Joined(problems);
    for (const char* expected :
         {"the settings key \"interval_search\" is missing",
          "the text id \"str.msg.quit.app\" that the game shows has no English text",
          "the record \"skill.9\" that the game names is missing",
          "quests: no quest of type Facebook", "there is no record for floor 1"}) {
        EXPECT_NE(report.find(expected), std::string::npos) << expected;
    }
}

}  // namespace
}  // namespace pallamore::content

namespace pallamore::content {
namespace {

// Uses the weak_boost fixture a second time: its chefs can reach level 3, and the sales table has
// no row for that level.
TEST(ChefLevels, EveryLevelAGradeReachesNeedsItsSalesRow) {
    const auto problems =
        CheckContent(LoadContent(RepoPath("tests/tools/fixtures/weak_boost")), {});
    EXPECT_NE(Joined(problems).find("chefSales: no row for level 3 (chefs reach level 3"),
              std::string::npos)
        << Joined(problems);
}

}  // namespace
}  // namespace pallamore::content
