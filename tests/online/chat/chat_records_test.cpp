// Chat records, packed colours, the forbidden-word dictionary and the text rules.
#include "online/chat/chat_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/system/random.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/chat/chat_text.hpp"

namespace pallamore {
namespace {

// Encodes one code point as one to four UTF-8 bytes, choosing the length by range: 0xAC00 is below
// 0x10000, so it becomes the three bytes EA B0 80. Surrogates and values above 0x10FFFF are not
// rejected, so callers must pass only real code points.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST(ChatUserInfo, NewUserHasAPrefixedNameAndNothingElse) {
    // Seeded once, before the loop; seeding inside it would restart the default generator on every
    // pass.
    engine::SeedDefaultRandom(7);
    for (int i = 0; i < 50; ++i) {
        UserInfo user("User");
        EXPECT_EQ(user.userId(), 0);
        EXPECT_EQ(user.currChannel(), 0);
        EXPECT_EQ(user.userGrade(), 0);
        // rfind with position 0 can match only at the start, so this is a prefix test. It must
        // hold before substr(4) can cut off the four letters of "User" and leave the number.
        ASSERT_EQ(user.userName().rfind("User", 0), 0u);
        const std::string digits = user.userName().substr(4);
        // A fatal check, because front() on an empty string is undefined and std::stoi would
        // throw.
        ASSERT_FALSE(digits.empty());
        // The number is not zero-padded: "0" may stand alone, but "07" would fail.
        EXPECT_TRUE(digits == "0" || digits.front() != '0') << digits;
        const int n = std::stoi(digits);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 9998);
    }
}

TEST(ChatColorRef, ParsesDecimalTextsPerColourSpace) {
    using Space = ColorRef::ColorSpaceDef;
    struct Case {
        const char* text;
        Space space;
        bool ok;
        std::uint32_t value;  // expected packed value when ok
    };
    // Parts may be separated by '.', ',', '/' or a blank, and each keeps only its low eight bits:
    // 300 gives 300 - 256 = 44, and -1 gives 255. The colour space decides both the byte order,
    // with RGB putting the first part in the lowest byte and BGR the third, and how many parts are
    // needed: RGB takes three or four, RGBA refuses three.
    const Case cases[] = {
        {"255.255.255", Space::COLOR_RGB, true, 0x00FFFFFFu},
        {"90,226,43", Space::COLOR_RGB, true, 90u | (226u << 8) | (43u << 16)},
        {"300.0.0", Space::COLOR_RGB, true, 44u},
        {"-1/0 0", Space::COLOR_RGB, true, 255u},
        {"+5.6.7", Space::COLOR_RGB, true, 5u | (6u << 8) | (7u << 16)},
        {"1.2.3.4", Space::COLOR_RGB, true, 1u | (2u << 8) | (3u << 16)},  // fourth ignored
        {"1.2.3", Space::COLOR_BGR, true, 3u | (2u << 8) | (1u << 16)},
        {"1.2.3", Space::COLOR_RGBA, false, 0},
        {"1.2.3.4", Space::COLOR_RGBA, true, 1u | (2u << 8) | (3u << 16) | (4u << 24)},
        {"1.2.3.4", Space::COLOR_ABGR, true, 4u | (3u << 8) | (2u << 16) | (1u << 24)},
        {"255.255", Space::COLOR_RGB, false, 0},
        {"1.2.x", Space::COLOR_RGB, false, 0},
        {"1..3", Space::COLOR_RGB, false, 0},  // an empty part is a part, and not a number
        {"1.2.3.4.5", Space::COLOR_RGB, false, 0},
        {"", Space::COLOR_RGB, false, 0},
        {"99999999999.0.0", Space::COLOR_RGB, false, 0},
    };
    for (const Case& c : cases) {
        ColorRef color;
        // A recognisable old value, so that a refused text can be shown to leave the colour
        // untouched rather than cleared or half written.
        color.SetColor(0x12345678u);
        color.SetColorSpace(c.space);
        EXPECT_EQ(color.SetColorByDecimal(c.text), c.ok) << c.text;
        EXPECT_EQ(color.Color(), c.ok ? c.value : 0x12345678u) << c.text;
    }
}

TEST(ChatColorRef, HexTextAndFloatColour) {
    ColorRef color(255, 200, 31);
    EXPECT_EQ(color.ToHexString(), "FFC81F");
    color.SetColor(255, 200, 31, 16);
    // The space controls how many channels are printed: under RGBA the fourth byte, 16, is
    // appended as "10", while the RGB text above stops after three.
    color.SetColorSpace(ColorRef::ColorSpaceDef::COLOR_RGBA);
    EXPECT_EQ(color.ToHexString(), "FFC81F10");
    const ColorRef::Rgba rgba = ColorRef(255, 51, 0).ToRGBColor();
    EXPECT_FLOAT_EQ(rgba.r, 1.0f);
    // Channels are scaled by 255, so 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(rgba.g, 0.2f);
    EXPECT_FLOAT_EQ(rgba.b, 0.0f);
    EXPECT_FLOAT_EQ(rgba.a, 1.0f);  // alpha byte 0 still gives an opaque colour
    // Reset has to restore the space as well as the value, since RGBA is still set from the step
    // above.
    color.Reset();
    EXPECT_EQ(color.Color(), 0u);
    EXPECT_EQ(color.ColorSpace(), ColorRef::ColorSpaceDef::COLOR_RGB);
}

TEST(ChatTextFilter, WhiteListKeepsTheBasicPlaneUpToItsBoundaries) {
    struct Case {
        char32_t cp;
        bool kept;
    };
    // The values sit in pairs on either side of each edge: kept through 0xD7AF and dropped from
    // 0xD7B0, dropped at 0xF8FF and kept from 0xF900, kept through 0xFFEF and dropped from 0xFFF0.
    // Characters beyond the basic plane are dropped.
    const Case cases[] = {
        {0xD7AF, true},  {0xD7B0, false},  {0xE000, false},  {0xF8FF, false},
        {0xF900, true},  {0xFFEF, true},   {0xFFF0, false},  {0xFFFD, false},
        {0xFFFF, false}, {0xAC00, true},   {0xD7A3, true},   {0x4E2D, true},
        {0xFF21, true},  {0x1F600, false}, {0x10000, false}, {'a', true},
    };
    for (const Case& c : cases) {
        // The letters on both sides show that a dropped character takes neither neighbour with it
        // and leaves no replacement.
        const std::string text = "a" + Utf8(c.cp) + "b";
        std::string filtered;
        // The result tells whether anything was removed, not whether the call succeeded.
        const bool removed = FilterByWhiteList(text, filtered);
        EXPECT_EQ(removed, !c.kept) << std::hex << static_cast<unsigned>(c.cp);
        EXPECT_EQ(filtered, c.kept ? text : "ab") << std::hex << static_cast<unsigned>(c.cp);
    }
    // Old content shows that the output is replaced even when the input is empty.
    std::string filtered = "stale";
    EXPECT_FALSE(FilterByWhiteList("", filtered));
    EXPECT_EQ(filtered, "");
    // A malformed byte is not a character of the white list.
    EXPECT_TRUE(
        FilterByWhiteList("a\xFF"
                          "b",
                          filtered));
    // The literal is split after \xFF because a hex escape swallows every hex digit that follows,
    // and 'b' is one.
    EXPECT_EQ(filtered, "ab");
}

// Ties two filters together: whatever FilterProhibitChar returns must pass FilterByWhiteList
// unchanged, otherwise a nickname accepted at entry would look different in chat. Changing the
// ranges of one filter therefore means checking the other.
TEST(ChatTextFilter, ANameTheNicknameEntryKeepsIsOneTheChatKeeps) {
    const std::string typed[] = {"Chef" + Utf8(0x1F600), Utf8(0xAC00) + Utf8(0xE000) + "kim",
                                 "plain", Utf8(0x10000) + "x" + Utf8(0xFFFD)};
    for (const std::string& name : typed) {
        const std::string accepted = FilterProhibitChar(name);
        std::string kept;
        EXPECT_FALSE(FilterByWhiteList(accepted, kept)) << name;
        EXPECT_EQ(kept, accepted);
    }
}

TEST(ChatTextFilter, BlackListDropsHangulCompatibilityLetters) {
    std::string filtered;
    EXPECT_TRUE(FilterByBlackList("x" + Utf8(0x3131) + Utf8(0x318F) + "y", filtered));
    EXPECT_EQ(filtered, "xy");
    // 0x312F and 0x3190 lie just outside the dropped block, so both survive and the result reports
    // no removal.
    EXPECT_FALSE(FilterByBlackList("x" + Utf8(0x3130 - 1) + Utf8(0x3190), filtered));
    EXPECT_EQ(filtered, "x" + Utf8(0x312F) + Utf8(0x3190));
}

TEST(ChatTextOneLine, LineBreaksBecomeOneSpaceAndControlsGo) {
    struct Case {
        std::string in;
        std::string out;
    };
    // A run of breaks, which here includes tab, vertical tab, form feed, 0x85, 0x2028 and 0x2029,
    // collapses to one space, and to none at either end of the text. Other controls vanish without
    // a space: from an escape sequence only the ESC byte goes, so "[31m" stays as plain text.
    const Case cases[] = {
        {"plain", "plain"},
        {"a\nb", "a b"},
        {"a\r\n\r\nb", "a b"},
        {"a \n b", "a  b"},  // the spaces of the text stay; the break adds none beside them
        {"a\tb\vc\fd", "a b c d"},
        {"a" + Utf8(0x2028) + "b" + Utf8(0x2029) + "c" + Utf8(0x85) + "d", "a b c d"},
        {"\n\nlead", "lead"},
        {"trail\n", "trail"},
        {"bell\x07"
         "ed\x1b[31m red" +
             Utf8(0x7F) + Utf8(0x9B),
         "belled[31m red"},
        {"\x01\x02", ""},
        {Utf8(0xAC00) + "\n" + Utf8(0x4E2D), Utf8(0xAC00) + " " + Utf8(0x4E2D)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatOneLine(c.in), c.out) << c.in;
    }
}

TEST(ChatTextDecimal, ReadsAWholeNumberWithBlanksAndASign) {
    struct Case {
        const char* in;
        std::optional<std::int64_t> value;
    };
    // Blanks may surround the number and one sign may precede it, but the rest must be digits to
    // the end. Leading zeros do not switch to octal. A value one past INT64_MAX yields no value
    // instead of being clamped, while INT64_MIN, whose magnitude does not fit as a positive
    // number, must still be read.
    const Case cases[] = {
        {"7", 7},
        {"+7", 7},
        {" 7", 7},
        {"7 \t", 7},
        {"-3", -3},
        {"0007", 7},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"7a", std::nullopt},
        {"7 7", std::nullopt},
        {"++7", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseChatDecimal(c.in), c.value) << '"' << c.in << '"';
    }
}

TEST(ChatSlangs, SearchAndRanges) {
    SlangInfo slangs;
    std::vector<SlangInfo::Range> pos;
    // A sentinel: a search that finds nothing must leave the count as it was.
    int count = -1;
    EXPECT_FALSE(slangs.FindSlang("abc"));
    EXPECT_FALSE(slangs.FindSlang("abc", pos, count));
    EXPECT_EQ(count, -1);

    // The empty word must be ignored; if it were searched for, it would match in every text,
    // including "xxab" and "" below.
    slangs.LoadSlangs({{1, "abc"}, {2, ""}});
    EXPECT_TRUE(slangs.FindSlang("xxabc"));
    EXPECT_FALSE(slangs.FindSlang("xxab"));
    EXPECT_FALSE(slangs.FindSlang(""));
    ASSERT_TRUE(slangs.FindSlang("xxabc", pos, count));
    EXPECT_EQ(count, 1);
    // Ranges are half open: "abc" starts at 2 and ends before 5. The vector was empty until now,
    // so the search grows it when needed.
    EXPECT_EQ(pos[0], SlangInfo::Range(2, 5));

    // Two words of one first letter found at one position; the scan resumes after the longer.
    SlangInfo two;
    two.LoadSlangs({{1, "ab"}, {2, "abc"}, {3, "cd"}});
    // Filler entries make the vector longer than the result, which shows that only the first count
    // entries are valid and that size() says nothing about the matches.
    pos.assign(5, SlangInfo::Range(9, 9));
    ASSERT_TRUE(two.FindSlang("abcd", pos, count));
    // "ab" and "abc" both match at 0, and the scan goes on at 3. Resuming after the shorter word,
    // at 2, would also find "cd" and give 3.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pos[0], SlangInfo::Range(0, 2));
    EXPECT_EQ(pos[1], SlangInfo::Range(0, 3));
    EXPECT_EQ(pos.size(), 5u);  // entries are overwritten, not appended
}

TEST(ChatSlangs, LoadsAWordFile) {
    const auto path = std::filesystem::temp_directory_path() / "pallamore-chat-slangs.txt";
    {
        // Binary mode keeps the mixed line endings as written, and the enclosing block closes the
        // stream so the bytes are on disk before loading.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF"
               "foo, bar\r\nbaz,,qux\n";
    }
    SlangInfo slangs;
    EXPECT_TRUE(slangs.LoadSlangs(path.string()));
    for (const char* word : {"foo", "bar", "baz", "qux"}) {
        // The leading "x" makes the check strict: a byte order mark left on "foo", or the blank
        // left before "bar", would keep the word from matching.
        EXPECT_TRUE(slangs.FindSlang(std::string("x") + word)) << word;
    }
    // Holds pieces of words but no whole one, and would match if the empty field between the two
    // commas had been stored.
    EXPECT_FALSE(slangs.FindSlang("fo ba"));
    std::filesystem::remove(path);
    EXPECT_FALSE(slangs.LoadSlangs(path.string()));
}

TEST(ChatMasking, MasksMatchedUnitsPerWord) {
    SlangInfo slangs;
    std::vector<SlangInfo::Range> pos;
    struct Case {
        std::string in;
        std::string out;
    };
    // "ab" is a prefix of "abc", so their ranges overlap and the longer one must decide: "abcd"
    // becomes "***d". The third word is two syllables in six bytes and gives two stars, so masking
    // counts characters, not bytes.
    slangs.LoadSlangs({{1, "abc"}, {2, "ab"}, {3, Utf8(0xC528) + Utf8(0xBC1C)}});
    const Case cases[] = {
        {"xabcx abc", "x***x ***"},
        {"ab", "**"},
        {"abcd", "***d"},
        {"a  b", "a  b"},  // empty parts keep their spaces
        {" abc ", " *** "},
        {"x" + Utf8(0xC528) + Utf8(0xBC1C) + "y", "x**y"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The same pos serves every call, so entries left by an earlier text must not mask
        // anything in a later one.
        EXPECT_EQ(MaskSlangs(c.in, slangs, pos), c.out) << c.in;
    }
    SlangInfo empty;
    EXPECT_EQ(MaskSlangs("abc abc", empty, pos), "abc abc");
}

TEST(ChatInput, LinesAreCutAt200BytesBetweenCharacters) {
    std::string hangul;
    for (int i = 0; i < 67; ++i) {
        hangul += Utf8(0xAC00 + static_cast<char32_t>(i));
    }
    // 67 syllables of three bytes make 201, one byte over the limit. Cutting at exactly 200 would
    // split the last syllable, so the cut falls back to 66 * 3 = 198.
    ASSERT_EQ(hangul.size(), 201u);
    const std::string cut = LimitChatInput(hangul);
    EXPECT_EQ(cut.size(), 198u);  // 66 syllables
    EXPECT_EQ(cut, hangul.substr(0, 198));
    const std::string ascii(200, 'a');
    EXPECT_EQ(LimitChatInput(ascii), ascii);
    EXPECT_EQ(LimitChatInput(ascii + "b"), ascii);
    EXPECT_EQ(LimitChatInput(""), "");
}

TEST(ChatItems, KindsAndFields) {
    UserChatItem user("42", "[Bob]", "hi", 3);
    EXPECT_EQ(user.Type(), ChatItem::ChatItemType::UserChatItem);
    EXPECT_EQ(user.UserID(), "42");
    EXPECT_EQ(user.UserName(), "[Bob]");
    EXPECT_EQ(user.Nickname(), 3u);
    SystemChatItem sys("bought", 5);
    EXPECT_EQ(sys.Type(), ChatItem::ChatItemType::SystemChatItem);
    // This item is built without a user, and its name reads as empty.
    EXPECT_EQ(sys.UserName(), "");
    NoticeChatItem notice(ChatItem::ChatItemType::NoticeChatItem, "n");
    EXPECT_EQ(notice.Msg(), "n");
    JoinChatItem join(ChatItem::ChatItemType::JoinChatItem, "");
    ChatMember member;
    member.SetData("me", 1, "7");
    join.SetData("7", member, "Connected to channel 0007", "0007");
    // Attaching a member does not fill in the item's own user name; the name has to be read
    // through GetChatMember(). The room is kept as text, so its leading zeros survive.
    EXPECT_EQ(join.UserName(), "");
    EXPECT_EQ(join.GetChatMember().Name(), "me");
    EXPECT_EQ(join.Room(), "0007");
}

}  // namespace
}  // namespace pallamore
