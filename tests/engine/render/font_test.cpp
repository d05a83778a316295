/*
 * Checks how text becomes measured lines and glyphs: UTF-8 bytes are decoded, colour tags
 * stripped, lines measured and wrapped, and characters the main face lacks taken from fallback
 * fonts. Expected widths come from the font's own measurements rather than fixed pixel counts, so
 * the layout checks don't depend on exact glyph metrics. Tests that need an installed font skip
 * themselves when it is absent. The font cache and the fallback path list are shared by the whole
 * process, so the last test, which changes them, has to put them back.
 */
#include "engine/render/font.hpp"

#include <gtest/gtest.h>

#include "engine/render/text_markup.hpp"
#include "engine/system/log.hpp"

namespace engine {
namespace {

TEST(Utf8Decoding, MalformedBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    // In the malformed cases each bad byte yields its own U+FFFD: the two bytes of a cut-off
    // sequence give two, the three of a surrogate give three. Decoding resumes at the next good
    // byte, so the z after 0xFF survives.
    for (const Case& c : {
             Case{"abc", U"abc"},
             Case{"\xea\xb8\x88", U"\uAE08"},              // 금
             Case{"\xf0\x9f\x8d\xb3", U"\U0001F373"},      // 🍳
             Case{"\xea\xb8", U"\uFFFD\uFFFD"},            // cut short
             Case{"\xc0\xaf", U"\uFFFD\uFFFD"},            // over-long
             Case{"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
             Case{"a\xffz", U"a\uFFFDz"},
         }) {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
    }
}

TEST(ColourMarkup, TagsAreRecognisedOnlyWhenWellFormed) {
    // A colour tag needs six or eight hex digits and a closing bracket. Three digits, a non-hex
    // digit or an unclosed bracket leave the text as it was, and placeholders such as {0} are
    // never touched.
    EXPECT_EQ(StripMarkup(U"[ff0000]{0}[-] gold"), U"{0} gold");
    EXPECT_EQ(StripMarkup(U"[ff000080]a[-]"), U"a");
    EXPECT_EQ(StripMarkup(U"[fff]x[zz0000]y[-"), U"[fff]x[zz0000]y[-");
    const MarkupTag tag = ReadMarkupTag(U"[00ff00]", 0);
    // The length counts the brackets too: six digits plus two.
    EXPECT_EQ(tag.length, 8u);
    EXPECT_EQ(tag.color, colors::kGreen);
    EXPECT_TRUE(ReadMarkupTag(U"[-]", 0).pop);
}

class FontTest : public ::testing::Test {
  protected:
    // A skip here also keeps the test body from running, so the tests can use mFont without a null
    // check.
    void SetUp() override {
        mFont = Font::Default(20);
        if (!mFont) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    }
    std::shared_ptr<Font> mFont;
};

TEST_F(FontTest, LoadIsCachedAndFailsClearly) {
    EXPECT_EQ(Font::Default(20), mFont);
    EXPECT_NE(Font::Default(20, true), mFont);
    std::string error;
    EXPECT_FALSE(Font::Load("/no/such/font.ttf", 20, &error));
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
    EXPECT_FALSE(Font::Load(kDefaultFontPath, 0, &error));
}

TEST_F(FontTest, MeasuresLinesAndBlocks) {
    EXPECT_EQ(mFont->Measure(""), (SizeI{0, 0}));
    EXPECT_GT(mFont->MeasureLine("ab"), mFont->MeasureLine("a"));
    const SizeI block = mFont->Measure("wide line\nx");
    EXPECT_EQ(block.width, mFont->MeasureLine("wide line"));
    EXPECT_EQ(block.height, 2 * mFont->LineHeight());
    // A trailing newline opens a second, empty line that still takes up height.
    EXPECT_EQ(mFont->Measure("a\n").height, 2 * mFont->LineHeight());
    // MeasureLine stops at the first newline, so the longer second line adds nothing.
    EXPECT_EQ(mFont->MeasureLine("ab\ncdef"), mFont->MeasureLine("ab"));
}

TEST_F(FontTest, WrapsAtSpacesAndSplitsLongWords) {
    const int word = mFont->MeasureLine("chef");
    const int twoWords = mFont->MeasureLine("chef chef");
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    // Width 0 turns wrapping off, and a line exactly as wide as the box still fits. The space at a
    // break is dropped, while blank lines are kept, and empty text gives one empty line.
    for (const Case& c : {
             Case{"chef chef", 0, {"chef chef"}},
             Case{"chef chef", twoWords, {"chef chef"}},
             Case{"chef chef chef", twoWords, {"chef chef", "chef"}},
             Case{"chef chef", word, {"chef", "chef"}},
             Case{"a\n\nb", 1000, {"a", "", "b"}},
             Case{"", 100, {""}},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mFont->WrapLines(c.text, c.width), c.lines);
    }
    // A word wider than the box is cut, and every piece fits.
    const std::vector<std::string> pieces = mFont->WrapLines("restaurant", word);
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(mFont->MeasureLine(piece), word);
        joined += piece;
    }
    // Cutting inside a word neither loses a character nor adds a hyphen.
    EXPECT_EQ(joined, "restaurant");
    // Even one character wider than the box gives one character per line, never an endless loop.
    EXPECT_EQ(mFont->WrapLines("WW", 1), (std::vector<std::string>{"W", "W"}));
}

TEST_F(FontTest, KoreanComesFromAFallbackFont) {
    if (!mFont->HasGlyph(U'한')) {
        GTEST_SKIP() << "no installed font has Hangul (install fonts-nanum)";
    }
    const Glyph& glyph = mFont->GetGlyph(U'한');
    EXPECT_FALSE(glyph.placeholder);
    EXPECT_GT(glyph.advance, 0);
    EXPECT_GT(mFont->MeasureLine("한글"), mFont->MeasureLine("한"));
}

// The rounded display face draws the Latin text of titles and numbers; the symbols it lacks come
// from DejaVu Sans and Hangul from the Korean face, each glyph on its own.
TEST(DisplayFace, LacksNothingThatTheTextFacesHave) {
    std::shared_ptr<Font> display = Font::Display(24);
    ASSERT_NE(display, nullptr);
    // Display can return a font from another path, which would say nothing about this face.
    if (display->Path() != std::filesystem::path(kDisplayFontPath)) {
        GTEST_SKIP() << "the display face is not installed (fonts-comfortaa)";
    }
    EXPECT_NE(display, Font::Default(24, true));
    for (char32_t c :
         {U'7', U'K', U'%', U'\u2699', U'\u2192'}) {  // digits, letters, the gear, an arrow
        EXPECT_TRUE(display->HasGlyph(c)) << static_cast<std::uint32_t>(c);
        EXPECT_FALSE(display->GetGlyph(c).placeholder) << static_cast<std::uint32_t>(c);
    }
    if (Font::Default(24)->HasGlyph(U'한')) {
        EXPECT_FALSE(display->GetGlyph(U'한').placeholder);
    }
}

TEST(FontFallback, MissingCharactersBecomeBoxesWhenNoFallbackHasThem) {
    // Saved first because every way out of the test, the skip included, must restore the list for
    // later tests.
    const std::vector<std::filesystem::path> saved = Font::FallbackFontPaths();
    Font::SetFallbackFontPaths({});
    // Fonts are cached, so one loaded earlier could otherwise be returned here with its fallbacks.
    Font::ClearCache();
    {
        ScopedLogCapture log;
        std::shared_ptr<Font> font = Font::Default(17);
        if (!font) {
            Font::SetFallbackFontPaths(saved);
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
        EXPECT_FALSE(font->HasGlyph(U'한'));
        const Glyph& box = font->GetGlyph(U'한');
        EXPECT_TRUE(box.placeholder);
        EXPECT_GT(box.advance, 0);
        EXPECT_GT(box.width, 0);
        // Coverage holds one value per pixel of the box.
        EXPECT_EQ(box.coverage.size(), static_cast<std::size_t>(box.width * box.height));
    }
    Font::SetFallbackFontPaths(saved);
    Font::ClearCache();
}

}  // namespace
}  // namespace engine
