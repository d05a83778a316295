/*
 * Pins the exact text that gold amounts and plain numbers are shown as. The two parameterized
 * tests take their rows from tables, and each row names a layout from which the test body picks
 * the matching unit words. The remaining tests call single helpers directly: the one for upper
 * gold, the digit patterns the amounts are shown in, and the texts for booleans and floats. Many
 * expected texts hang on single precision and seven significant digits, so doing the same sums in
 * double would change them.
 */
#include "core/format/number_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pallamore {
namespace {

// Smallest unit first. K, M and B stand for 10^3, 10^6 and 10^9 in both tables, but U is 10^12 in
// the comma table, after four divisions by 1000, and 10^16 where an upper part is given.
const UnitWords kUnits{{"K", "M", "B", "U"}};
// Korean unit words stand for 10^4, 10^8, 10^12, 10^16.
const UnitWords kKoreanUnits{{"man", "eok", "jo", "gyeong"}};

struct CommaCase {
    std::uint64_t value;
    // The most digits shown before shortening starts: with 4, 1234 stays "1,234" and 12345 becomes
    // "12.3K".
    std::int32_t maxDigit;
    // When true, the shortened number loses its decimal and is not raised to the next whole one:
    // 12345 gives "12K", not "13K".
    bool roundUp;
    NumberLayout layout;
    std::string expected;
};

class ConvertToStringWithCommaTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(ConvertToStringWithCommaTest, FormatsAsExpected) {
    const auto& c = GetParam();
    // Words and layout are separate arguments, so they have to be chosen together: the layout sets
    // the step, 1000 for Western and 10,000 for Korean, and the words must name those same steps.
    const auto& units = c.layout == NumberLayout::Korean ? kKoreanUnits : kUnits;
    EXPECT_EQ(Utils::ConvertToStringWithComma(c.value, c.maxDigit, c.roundUp, units, c.layout),
              c.expected);
}

// Shortening goes on until the digits fit. With a limit of 6, 999,999,999 becomes 1,000,000 after
// one division in float, which is still seven digits, so a second one gives "1,000M".
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertToStringWithCommaTest,
    ::testing::Values(CommaCase{0, 4, false, NumberLayout::Western, "0"},
                      CommaCase{0, 0, true, NumberLayout::Korean, "0"},
                      CommaCase{1234, 4, false, NumberLayout::Western, "1,234"},
                      CommaCase{12345, 4, false, NumberLayout::Western, "12.3K"},
                      CommaCase{12345, 4, true, NumberLayout::Western, "12K"},
                      CommaCase{12000, 4, false, NumberLayout::Western, "12K"},
                      // Digits are counted with a float logarithm: 9,999,999 counts as 8
                      // and 999,999,999 as 10, so both are shortened. The float quotient
                      // 9999.999 shows with one decimal as 10,000.
                      CommaCase{9'999'999, 7, false, NumberLayout::Western, "10,000K"},
                      CommaCase{9'999'999, 8, false, NumberLayout::Western, "9,999,999"},
                      CommaCase{999'999'999, 9, false, NumberLayout::Western, "1,000,000K"},
                      CommaCase{999'999'999, 10, false, NumberLayout::Western, "999,999,999"},
                      CommaCase{1'000'000'000, 9, true, NumberLayout::Western, "1,000,000K"},
                      CommaCase{999'999'999, 6, false, NumberLayout::Western, "1,000M"},
                      // At most four divisions; the float 18446744 shows its 7 significant
                      // digits.
                      CommaCase{18'446'744'073'709'551'615ULL, 1, true, NumberLayout::Western,
                                "18,446,740U"},
                      CommaCase{123'456, 4, false, NumberLayout::Korean, "12.3man"},
                      CommaCase{123'456'789, 4, true, NumberLayout::Korean, "1eok"}));

struct GoldCase {
    // Counts whole units of 10^16 gold, and the gold field holds the rest: upper 2 with
    // 5,000,000,000,000,000 is 2.5 units.
    std::uint64_t upper;
    std::uint64_t gold;
    NumberLayout layout;
    std::string expected;
};

class ConvertUserGoldToStringTest : public ::testing::TestWithParam<GoldCase> {};

// Korean rows expect at most two groups, with the rest cut off: 123,456,789 gives "1eok2345man"
// and the last 6789 is not shown. A small group of zero is left out, so 10,000 is just "1man".
TEST_P(ConvertUserGoldToStringTest, FormatsAsExpected) {
    const auto& c = GetParam();
    const auto& units = c.layout == NumberLayout::Korean ? kKoreanUnits : kUnits;
    EXPECT_EQ(Utils::ConvertUserGoldToString(c.upper, c.gold, units, c.layout), c.expected);
}

// Without an upper part the amount is cut, not rounded: 999,999,999 stays "999,999K", where the
// comma table expects "1,000,000K". With one, a decimal is always shown, even for 7.0.
INSTANTIATE_TEST_SUITE_P(
    English, ConvertUserGoldToStringTest,
    ::testing::Values(GoldCase{0, 0, NumberLayout::Western, "0"},
                      GoldCase{0, 999'999, NumberLayout::Western, "999,999"},
                      GoldCase{0, 1'000'000, NumberLayout::Western, "1,000K"},
                      GoldCase{0, 999'999'999, NumberLayout::Western, "999,999K"},
                      GoldCase{0, 1'000'000'000, NumberLayout::Western, "1,000M"},
                      GoldCase{0, 1'000'000'000'000, NumberLayout::Western, "1,000B"},
                      GoldCase{2, 5'000'000'000'000'000, NumberLayout::Western, "2.5U"},
                      GoldCase{7, 0, NumberLayout::Western, "7.0U"},
                      // The float 1.05 (1.04999995) shows as 1.05 and rounds half away from
                      // zero.
                      GoldCase{1, 500'000'000'000'000, NumberLayout::Western, "1.1U"},
                      GoldCase{1, 250'000'000'000'000, NumberLayout::Western, "1.0U"}));

// Korean groups of four digits; the small group is zero-padded (never padded with "-").
INSTANTIATE_TEST_SUITE_P(
    Korean, ConvertUserGoldToStringTest,
    ::testing::Values(GoldCase{0, 0, NumberLayout::Korean, "0"},
                      GoldCase{0, 9'999, NumberLayout::Korean, "9,999"},
                      GoldCase{0, 10'000, NumberLayout::Korean, "1man"},
                      GoldCase{0, 12'345, NumberLayout::Korean, "1man2345"},
                      GoldCase{0, 10'005, NumberLayout::Korean, "1man0005"},
                      GoldCase{0, 123'456'789, NumberLayout::Korean, "1eok2345man"},
                      GoldCase{0, 100'000'000, NumberLayout::Korean, "1eok"},
                      GoldCase{0, 1'234'567'890'123, NumberLayout::Korean, "1jo2345eok"},
                      GoldCase{3, 0, NumberLayout::Korean, "3gyeong"},
                      GoldCase{3, 123'456'789, NumberLayout::Korean, "3gyeong1eok"},
                      GoldCase{12, 5'678, NumberLayout::Korean, "12gyeong5,678"}));

// The gold comes first here and the upper part second, the reverse of ConvertUserGoldToString.
// Zero still gets its unit, "0.0U", where that function gives "0".
TEST(ConvertToStringWithUpperGoldTest, ShowsUpperUnitsWithOneDecimal) {
    EXPECT_EQ(Utils::ConvertToStringWithUpperGold(5'000'000'000'000'000, 2, kUnits), "2.5U");
    EXPECT_EQ(Utils::ConvertToStringWithUpperGold(0, 0, kUnits), "0.0U");
    EXPECT_EQ(Utils::ConvertToStringWithUpperGold(500'000'000'000'000, 1, kUnits), "1.1U");
}

// Grouped patterns leave out zeros that carry nothing, so 0 is empty and 0.5 is ".5", while the
// fixed pattern keeps "0.0". A caller that wants "0" for a zero amount must handle it before using
// the grouped one.
TEST(FormatPatternTest, GroupedPatternsRoundHalfAwayFromZero) {
    EXPECT_EQ(Utils::FormatGrouped(std::uint64_t{0}), "");
    EXPECT_EQ(Utils::FormatGrouped(2.5), "3");
    EXPECT_EQ(Utils::FormatGrouped(1234567.0), "1,234,567");
    EXPECT_EQ(Utils::FormatGroupedOneDecimal(12.05), "12.1");
    EXPECT_EQ(Utils::FormatGroupedOneDecimal(12.0), "12");
    EXPECT_EQ(Utils::FormatGroupedOneDecimal(0.5), ".5");
    // 0.25 is an exact tie in binary, so it tells the rules apart: rounding half to even would
    // give "0.2".
    EXPECT_EQ(Utils::FormatFixedOneDecimal(0.25), "0.3");
    EXPECT_EQ(Utils::FormatFixedOneDecimal(0.0), "0.0");
    EXPECT_EQ(Utils::FormatFixedOneDecimal(9.96), "10.0");
}

// The f suffix matters: the value is first cut to seven significant digits and only then rounded
// for the pattern. 9999.999 keeps all seven, then rounds to "10,000".
TEST(FormatPatternTest, FloatsAreFormattedFromSevenSignificantDigits) {
    EXPECT_EQ(Utils::FormatFixedOneDecimal(1.05f), "1.1");  // stored as 1.04999995
    EXPECT_EQ(Utils::FormatGroupedOneDecimal(12.345f), "12.3");
    EXPECT_EQ(Utils::FormatGroupedOneDecimal(9999.999f), "10,000");
    EXPECT_EQ(Utils::FormatGrouped(18446744.0f), "18,446,740");
    // Rounds to zero, which the grouped pattern shows as no text at all.
    EXPECT_EQ(Utils::FormatGrouped(0.4f), "");
}

TEST(AnalyticsTextTest, BooleansAndFloats) {
    EXPECT_EQ(Utils::BoolText(true), "True");
    EXPECT_EQ(Utils::BoolText(false), "False");
    struct Case {
        float value;
        const char* text;
    };
    // The texts are plain decimals with no grouping commas, no padding zeros after the point and
    // no minus sign on a negative zero.
    const Case cases[] = {
        {12.5f, "12.5"},
        {0.1f, "0.1"},
        {0.15f * 100.0f, "15"},              // 15.0000006 in single precision
        {1234567.9f, "1234568"},             // seven digits, rounded
        {12345678.0f, "12345680"},           // no exponent
        {1.0e20f, "100000000000000000000"},  // none however large
        {0.0001234f, "0.0001234"},
        {1.5e-7f, "0.00000015"},
        {1.0f / 3.0f, "0.3333333"},
        {9999999.5f, "10000000"},  // the rounding carries
        {-2.25f, "-2.25"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {100.0f, "100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::FloatText(c.value), c.text) << c.value;
    }
}

}  // namespace
}  // namespace pallamore
