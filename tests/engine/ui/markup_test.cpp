/*
 * Checks how label markup becomes lines of coloured runs, and how tags are stripped to plain text.
 * The table cases go through Markup::Parse, are flattened into a single list of text and colour
 * pieces, and are compared piece by piece. Separate tests cover literal mode, links and stripping.
 * The last test holds the label parser and the text renderer to the same reading of tags, so a
 * change to the tag rules in one of them has to be made in the other as well.
 */
#include "engine/ui/markup.hpp"

#include "engine/render/text_markup.hpp"
#include "engine/system/utf8.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace engine {
namespace {

// Differs from each colour the tags below set, so a run that wrongly fell back to the base colour
// cannot pass for a tagged one.
constexpr Color kBase{10, 20, 30, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};

struct Piece {
    std::string text;
    Color color;
};

// Puts a "\n" piece between lines so that line breaks can be compared in the same list. Its kBase
// colour is a fixed marker, not something the parser returned. An empty line has no runs and shows
// up as two breaks in a row: "a\n\nb" gives a, break, break, b.
std::vector<Piece> Flatten(const std::vector<MarkupLine>& lines) {
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            pieces.push_back({"\n", kBase});
        }
        for (const auto& run : lines[i].runs) {
            pieces.push_back({run.text, run.color});
        }
    }
    return pieces;
}

struct ParseCase {
    const char* name;
    const char* text;
    std::vector<Piece> expected;
};

class MarkupParse : public testing::TestWithParam<ParseCase> {};

// GoogleTest accepts only letters, digits and underscores in parameter names, so "extra restore
// ignored" becomes "extra_restore_ignored". Names must stay unique after this replacement. The
// cast matters because isalnum is undefined for negative char values.
std::string CaseName(const testing::TestParamInfo<ParseCase>& param) {
    std::string name = param.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

TEST_P(MarkupParse, RunsCarryTheActiveColour) {
    const auto& param = GetParam();
    const auto pieces = Flatten(Markup::Parse(param.text, kBase));
    // Must stop the test on a mismatch, because the loop indexes both vectors with the same i.
    ASSERT_EQ(pieces.size(), param.expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].text, param.expected[i].text) << "piece " << i;
        EXPECT_EQ(pieces[i].color, param.expected[i].color) << "piece " << i;
    }
}

// Six hex digits in either case set an opaque colour, and eight add alpha, where 80 is 128.
// [12345] is one digit short and gg is not hex, so both stay text.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupParse,
    testing::Values(ParseCase{"plain", "abc", {{"abc", kBase}}},
                    ParseCase{
                        "single", "a[ff0000]b[-]c", {{"a", kBase}, {"b", kRed}, {"c", kBase}}},
                    // "[-]" goes back to the colour before the last switch, not to the base colour.
                    ParseCase{"nested",
                              "[ff0000]a[00ff00]b[-]c[-]d",
                              {{"a", kRed}, {"b", kGreen}, {"c", kRed}, {"d", kBase}}},
                    ParseCase{"extra restore ignored", "[-]a[-]", {{"a", kBase}}},
                    ParseCase{"unclosed colour runs to the end", "[FF0000]ab", {{"ab", kRed}}},
                    ParseCase{"alpha digits", "[ff000080]a", {{"a", Color{255, 0, 0, 128}}}},
                    ParseCase{"colour continues across lines",
                              "[ff0000]a\nb[-]c",
                              {{"a", kRed}, {"\n", kBase}, {"b", kRed}, {"c", kBase}}},
                    ParseCase{"not a tag stays text",
                              "[ok] [12345] [gg0000] [",
                              {{"[ok] [12345] [gg0000] [", kBase}}},
                    ParseCase{"empty lines kept",
                              "a\n\nb",
                              {{"a", kBase}, {"\n", kBase}, {"\n", kBase}, {"b", kBase}}}),
    CaseName);

TEST(Markup, DisabledMarkupIsLiteral) {
    const auto lines = Markup::Parse("[ff0000]a[-]", kBase, false);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 1u);
    EXPECT_EQ(lines[0].runs[0].text, "[ff0000]a[-]");
    EXPECT_EQ(lines[0].runs[0].color, kBase);
}

// The link opens inside the red span, so its run carries both colour and address. The tags yield
// no runs of their own, which leaves three.
TEST(Markup, LinksMarkTheirRunsAndKeepTheColour) {
    const auto lines =
        Markup::Parse("see [ff0000][url=https://example.test/a]here[/url][-] now", kBase);
    ASSERT_EQ(lines.size(), 1u);
    const auto& runs = lines[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "see ");
    EXPECT_EQ(runs[0].link, "");
    EXPECT_EQ(runs[1].text, "here");
    EXPECT_EQ(runs[1].link, "https://example.test/a");
    EXPECT_EQ(runs[1].color, kRed);
    EXPECT_EQ(runs[2].text, " now");
    EXPECT_EQ(runs[2].link, "");
}

// Braces are not tags, so the {0} placeholder survives, as does the line break, while [b] is
// removed although it sets no colour.
TEST(Markup, StripRemovesOnlyRecognisedTags) {
    EXPECT_EQ(Markup::Strip("[ff0000]{0}[-] gold [b]\n[url=x]y[/url]"), "{0} gold [b]\ny");
}

// The text renderer (world labels) reads the same tags as the label markup, links included.
TEST(Markup, TextRendererReadsTheSameTags) {
    // Only agreement is checked, not the stripped text itself. Malformed tags are included because
    // two parsers differ most easily there. The renderer's function takes decoded text, so both
    // sides are decoded before comparing.
    for (std::string_view text : {"[url=shop]buy[/url] now", "[ff0000]a[00ff00]b[-]c[-]",
                                  "[ok] [-x] [url=a[b]c", "[FF00FF80]x"}) {
        EXPECT_EQ(StripMarkup(DecodeUtf8(text)), DecodeUtf8(Markup::Strip(text))) << text;
    }
}

}  // namespace
}  // namespace engine
