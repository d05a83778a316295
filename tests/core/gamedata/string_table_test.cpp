/*
 * Checks how texts are found by id, which language's strings are loaded, and how the string
 * helpers trim, cut and format. StringTable is a singleton built on first need. A test that
 * changes the provider, the language or the file paths must therefore call ResetInstance after the
 * change, or it would go on reading the table that is already built. The helper tests at the end
 * work on their arguments, apart from the one that takes unit words from the table.
 */
#include "core/gamedata/string_table.hpp"

#include <gtest/gtest.h>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/data_files.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "data/codec/serializer.hpp"
#include "engine/system/file_system.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore::testing {
namespace {

class StringTableTest : public ::testing::Test {
  protected:
    // Declared before mWorld because members are constructed in order: the language is already
    // English when the world is set up, and is given back after the world has gone.
    engine::ScopedPlatformOverride mLanguage{std::nullopt, engine::SystemLanguage::English};
    ScopedTestWorld mWorld;
};

// The id is trimmed before the lookup. An id without a uid comes back as its own trimmed text, and
// one with a uid but no string as "uid_" and the number, so "str.only.in.uids" reads "uid_8900".
TEST_F(StringTableTest, LookupFallbacks) {
    EXPECT_EQ(StringTable::Get("str.notice"), "Notice");
    EXPECT_EQ(StringTable::Get("  str.notice \n"), "Notice");
    EXPECT_EQ(StringTable::Get(" not.a.key "), "not.a.key");
    EXPECT_EQ(StringTable::Get("str.only.in.uids"), "uid_8900");
    EXPECT_EQ(StringTable::Get(std::uint32_t{123}), "uid_123");
    // A uid is enough for ExistString; there need be no text behind it.
    EXPECT_TRUE(StringTable::ExistString("str.only.in.uids"));
    EXPECT_FALSE(StringTable::ExistString("not.a.key"));
}

TEST_F(StringTableTest, UnknownIdDoesNotBuildTheTable) {
    auto previous =
        ResourceManager::instance().SetProvider(std::make_shared<MemoryResourceProvider>());
    StringTable::ResetInstance();
    // An id that has no uid is answered without the table, so the empty provider does no harm
    // here.
    EXPECT_EQ(StringTable::Get("not.a.key"), "not.a.key");
    // A known id needs the table, which cannot load without files: it fails and keeps nothing.
    EXPECT_THROW(StringTable::Get("str.notice"), StringTableError);
    ResourceManager::instance().SetProvider(previous);
    EXPECT_EQ(StringTable::Get("str.notice"), "Notice");  // the next use loads again
}

TEST_F(StringTableTest, LanguageCodes) {
    using L = engine::SystemLanguage;
    struct Case {
        L language;
        const char* code;
    };
    // Languages without a code of their own give "en". That includes the simplified and
    // traditional forms of Chinese: "ch" belongs to the plain Chinese value.
    for (const auto c : {Case{L::Chinese, "ch"}, Case{L::ChineseSimplified, "en"},
                         Case{L::ChineseTraditional, "en"}, Case{L::Korean, "ko"},
                         Case{L::German, "de"}, Case{L::Spanish, "en"}, Case{L::Unknown, "en"}}) {
        EXPECT_EQ(StringTable::LanguageCodeFor(c.language), c.code);
    }
}

TEST_F(StringTableTest, DownloadedGermanFallsBackToEnglish) {
    TempFolder folder;
    const auto en = folder.Path() / "string.en.pb";
    ASSERT_TRUE(engine::WriteAllBytes(en, EncodeRecord(MakeEnglishStrings()).Value()).Ok());
    // The resolver gives a path for the German file although it was not written, so the fallback
    // is driven by the missing file. Other names get an empty path.
    SetDataFilePathResolver([&](std::string_view name) -> std::string {
        if (name == "string.en.pb")
            return en.string();
        if (name == "string.de.pb")
            return (folder.Path() / "string.de.pb").string();  // not there
        return "";
    });
    Constants::useDownloadData = true;
    // Lies over the fixture's English override until the test ends.
    engine::ScopedPlatformOverride german(std::nullopt, engine::SystemLanguage::German);
    StringTable::ResetInstance();
    EXPECT_EQ(StringTable::Get("str.notice"), "Notice");
    // The code stays that of the system language although the texts came from the English file.
    EXPECT_EQ(StringTable::instance().LanguageCode(), "de");
    EXPECT_TRUE(StringTable::instance().ForbiddenStringTable().empty());
    Constants::useDownloadData = false;
    SetDataFilePathResolver({});
    StringTable::ResetInstance();
}

TEST_F(StringTableTest, DuplicateUidFailsTheLoad) {
    MsgGameString strings = MakeEnglishStrings();
    strings.strings.push_back(strings.strings.front());
    auto provider = MakeResources();
    provider = std::make_shared<MemoryResourceProvider>();
    provider->AddText("CommonData/string.en", EncodeRecord(strings).Value());
    auto previous = ResourceManager::instance().SetProvider(provider);
    // Follows the provider change, so that the next use has to load the strings with the repeated
    // uid.
    StringTable::ResetInstance();
    EXPECT_THROW(StringTable::instance(), StringTableError);
    ResourceManager::instance().SetProvider(previous);
}

TEST(StringHelperTest, TrimAndWhiteSpace) {
    // Spaces, line feeds and carriage returns go from the whole string, not just its ends; the tab
    // stays. In the same way a tab does not count for IsAllWhiteSpace, and an empty string does.
    EXPECT_EQ(StringHelper::TrimString(" a \n b\r\tc "), "ab\tc");
    EXPECT_TRUE(StringHelper::IsAllWhiteSpace(""));
    EXPECT_TRUE(StringHelper::IsAllWhiteSpace(" \r\n "));
    EXPECT_FALSE(StringHelper::IsAllWhiteSpace(" \t "));
    // The bracket characters are removed but what they enclose is kept.
    EXPECT_EQ(StringHelper::RemoveBracketFromString("[ff0000]kim[-]"), "ff0000kim-");
    EXPECT_EQ(StringHelper::GetColoredString("ff0000", "hi"), "[ff0000]hi[-]");
    EXPECT_EQ(StringHelper::GetColorByArenaGrade(3), "[dd4447]");
    EXPECT_EQ(StringHelper::GetColorByArenaGrade(7), "[000000]");
}

TEST(StringHelperTest, TruncationNeverSplitsACharacter) {
    std::string korean;
    for (int i = 0; i < 80; ++i)
        korean += "\xea\xb0\x80";  // U+AC00, three bytes
    // 200 bytes hold 66 whole characters of three bytes, 198 in all; the two bytes left over would
    // split the next one.
    EXPECT_EQ(StringHelper::TruncStringByByte(korean, 200).size(), 66u * 3);
    EXPECT_EQ(StringHelper::TruncStringByByte("abc", 200), "abc");
    EXPECT_EQ(StringHelper::TruncStringByLength("abcdefghijkl", 10), "abcdefghij");
    EXPECT_EQ(StringHelper::TruncStringByLength("short", 10), "short");
    // A character beyond the basic plane counts two units and is kept whole or left out.
    const std::string emoji = "ab\xf0\x9f\x98\x80";
    EXPECT_EQ(StringHelper::TruncStringByLength(emoji, 3), "ab");
    EXPECT_EQ(StringHelper::TruncStringByLength(emoji, 4), emoji);
    // Counts bytes, 80 x 3 = 240, unlike TruncStringByLength with its units.
    EXPECT_EQ(StringHelper::GetStringLength(korean), 240u);
}

TEST_F(StringTableTest, TextHelpersUseTheUnitWords) {
    EXPECT_EQ(Utils::ConvertToStringWithComma(12345, 4, false), "12.3K");
    // The second number is the part below one whole unit of the first: 5'000'000'000'000'000 adds
    // half a unit to 2.
    EXPECT_EQ(Utils::ConvertUserGoldToString(2, 5'000'000'000'000'000ULL), "2.5U");
    // There is no argument with index 2, so the number stays in the text and one brace on each
    // side is dropped.
    EXPECT_EQ(Utils::FormatText("{0} and {1}, {{{2}}}", {"a", "b"}), "a and b, {{2}}");
}

}  // namespace
}  // namespace pallamore::testing
