// The codec's fast paths against the plain rules: varints of every length read eight bytes at a
// time and written in one store, fields taken in declaration order before the table, list runs
// counted ahead to size their lists. Each case puts the value where a fast path and its fallback
// part ways: with many bytes after it, at the very end of the input, and at the end of a nested
// record with more bytes after that record.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

using test::Bytes;
using test::DecodeOrFail;
using test::Hex;

// The varint of `value`, byte by byte.
std::vector<std::uint8_t> Varint(std::uint64_t value) {
    std::vector<std::uint8_t> out;
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The values around every varint length, 1 to 10 bytes.
std::vector<std::uint64_t> VarintBoundaries() {
    std::vector<std::uint64_t> values = {0, 1, 0x7F};
    for (int bits = 7; bits < 64; bits += 7) {
        values.push_back((std::uint64_t{1} << bits) - 1);
        values.push_back(std::uint64_t{1} << bits);
        values.push_back((std::uint64_t{1} << bits) + 0x55);
    }
    values.push_back(std::uint64_t{1} << 63);
    values.push_back(std::numeric_limits<std::uint64_t>::max());
    return values;
}

// Four more fields (user_id = 1) after the value, so that eight bytes follow it.
const std::vector<std::uint8_t> kTail = Bytes("08 01 08 01 08 01 08 01");

TEST(CodecFastPaths, VarintsOfEveryLengthReadWhereverTheyStand) {
    for (const std::uint64_t value : VarintBoundaries()) {
        SCOPED_TRACE("value " + std::to_string(value));
        const std::vector<std::uint8_t> gem = Join({Bytes("28"), Varint(value)});

        // followed by more fields of the same message
        Expected<MsgUser> before = DecodeRecord<MsgUser>(Join({gem, kTail}));
        ASSERT_TRUE(before) << before.Error();
        EXPECT_EQ(before->gem, value);

        // the last bytes of the input
        Expected<MsgUser> last = DecodeRecord<MsgUser>(gem);
        ASSERT_TRUE(last) << last.Error();
        EXPECT_EQ(last->gem, value);

        // the last field of a nested record, with more of the enclosing record after it
        const std::vector<std::uint8_t> chef = Join({Bytes("20"), Varint(value)});
        const std::vector<std::uint8_t> nested =
            Join({Bytes("42"), Varint(chef.size()), chef, kTail});
        Expected<MsgUser> inner = DecodeRecord<MsgUser>(nested);
        ASSERT_TRUE(inner) << inner.Error();
        ASSERT_EQ(inner->chefs.size(), 1u);
        EXPECT_EQ(inner->chefs[0].sales_count, value);
        EXPECT_EQ(inner->user_id, 1u);
    }
}

TEST(CodecFastPaths, VarintsOfEveryLengthAreWrittenInMinimalForm) {
    for (const std::uint64_t value : VarintBoundaries()) {
        SCOPED_TRACE("value " + std::to_string(value));
        MsgUser user;
        user.gem = value;
        user.chefs.emplace_back().sales_count = value;
        user.chefs.back().cost_max = value;
        user.stored_gold = {value, value};
        const std::vector<std::uint8_t> chef =
            value == 0 ? std::vector<std::uint8_t>{}
                       : Join({Bytes("20"), Varint(value), Bytes("60"), Varint(value)});
        const std::vector<std::uint8_t> expected =
            Join({value == 0 ? std::vector<std::uint8_t>{} : Join({Bytes("28"), Varint(value)}),
                  Bytes("42"), Varint(chef.size()), chef, Bytes("A0 01"), Varint(value),
                  Bytes("A0 01"), Varint(value)});
        Expected<std::vector<std::uint8_t>> written = EncodeRecord(user);
        ASSERT_TRUE(written) << written.Error();
        EXPECT_EQ(Hex(*written), Hex(expected));
        Expected<MsgUser> again = DecodeRecord<MsgUser>(*written);
        ASSERT_TRUE(again) << again.Error();
        EXPECT_EQ(*again, user);
    }
}

TEST(CodecFastPaths, NegativeInt32IsWrittenAsTenBytes) {
    MsgSetting setting;
    setting.v_int = -2;
    EXPECT_EQ(test::EncodeHex(setting), "20 FE FF FF FF FF FF FF FF FF 01");
    EXPECT_EQ(DecodeOrFail<MsgSetting>("20 FE FF FF FF FF FF FF FF FF 01").v_int, -2);
}

// A varint may not be completed by the bytes that follow its message, even though they are there
// to be read.
TEST(CodecFastPaths, AVarintEndsWithinItsOwnMessage) {
    struct Case {
        const char* what;
        const char* input;
    };
    const Case cases[] = {
        {"a number's continuation at the end of a chef", "42 02 10 80  28 01 28 01 28 01 28 01"},
        {"a long number at the end of a chef", "42 04 20 FF FF FF  FF FF FF FF 01 28 01 28 01"},
        {"a string length at the end of a chef", "42 02 52 85  01 41 28 01 28 01 28 01"},
        {"a header at the end of a chef", "42 03 10 01 85  01 00 00 00 00 28 01 28 01"},
        {"a packed value at the end of its block", "A2 01 01 80  01 28 01 28 01 28 01 28 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Expected<MsgUser> read = DecodeRecord<MsgUser>(Bytes(c.input));
        ASSERT_FALSE(read);
        EXPECT_NE(read.Error().find("truncated input: a varint runs past the end of its message"),
                  std::string::npos)
            << read.Error();
    }
}

TEST(CodecFastPaths, FieldsOutOfDeclarationOrderReadTheSame) {
    // uid 7, lev 3, floor 2, sales_count 300, stat_type_bonus 1.5, facebook_uid "ab", region 9
    const char* inOrder =
        "0D 07 00 00 00 10 03 18 02 20 AC 02 45 00 00 C0 3F 52 02 61 62"
        " 85 01 09 00 00 00";
    const char* reversed =
        "85 01 09 00 00 00 52 02 61 62 45 00 00 C0 3F 20 AC 02 18 02 10 03"
        " 0D 07 00 00 00";
    // lev first given as 1 and again after later fields; an unknown field 40 between them; uid
    // as a varint and floor as fixed32, the lenient forms
    const char* mixed =
        "10 01 C0 02 05 08 07 85 01 09 00 00 00 1D 02 00 00 00 52 02 61 62"
        " 20 AC 02 45 00 00 C0 3F 10 03";
    const MsgUserChef expected = DecodeOrFail<MsgUserChef>(inOrder);
    EXPECT_EQ(expected.uid, 7u);
    EXPECT_EQ(expected.lev, 3u);
    EXPECT_EQ(expected.floor, 2u);
    EXPECT_EQ(expected.sales_count, 300u);
    EXPECT_EQ(expected.stat_type_bonus, 1.5f);
    EXPECT_EQ(expected.facebook_uid, "ab");
    EXPECT_EQ(expected.region, 9u);

    EXPECT_EQ(DecodeOrFail<MsgUserChef>(reversed), expected);
    MsgUserChef fromMixed = DecodeOrFail<MsgUserChef>(mixed);
    EXPECT_EQ(Hex(test::Unknown(fromMixed)), "C0 02 05");
    fromMixed.extensionObject.reset();
    EXPECT_EQ(fromMixed, expected);
}

TEST(CodecFastPaths, ListRunsAppendInInputOrder) {
    // chefs with lev 1, then gem 5, then two more chefs; hired_chefs unpacked, packed and
    // unpacked again; stored_gold as varints of one and two bytes; two runs of strings
    const MsgUser user = DecodeOrFail<MsgUser>(
        "42 02 10 01 28 05 42 02 10 02 42 02 10 03"
        " 65 01 00 00 00 65 02 00 00 00 62 04 03 00 00 00 65 04 00 00 00"
        " A0 01 05 A0 01 80 01 08 09 A0 01 06"
        " 6A 01 61 6A 00 28 06 6A 01 62");
    ASSERT_EQ(user.chefs.size(), 3u);
    EXPECT_EQ(user.chefs[0].lev, 1u);
    EXPECT_EQ(user.chefs[1].lev, 2u);
    EXPECT_EQ(user.chefs[2].lev, 3u);
    EXPECT_EQ(user.gem, 6u);
    EXPECT_EQ(user.hired_chefs, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(user.stored_gold, (std::vector<std::uint64_t>{5, 128, 6}));
    EXPECT_EQ(user.skill_used_times, (std::vector<std::string>{"a", "", "b"}));
}

// A run of list entries ends at the first header that is not the entry's header as the writer
// emits it; whatever comes next is read by the plain rules.
TEST(CodecFastPaths, AListRunEndsAtTheFirstOtherHeader) {
    struct Case {
        const char* what;
        const char* input;
        std::vector<std::uint32_t> chefLevels;
        std::vector<std::uint32_t> appliedChefLevels;
        std::vector<std::uint32_t> hiredChefs;
        std::vector<std::uint64_t> storedGold;
        bool refusedLocalPush;
        const char* unknown;
    };
    const Case cases[] = {
        {"records to the end of the input",
         "42 02 10 01 42 02 10 02",
         {1, 2},
         {},
         {},
         {},
         false,
         ""},
        {"records, then the same field as a group",
         "42 02 10 01 42 02 10 02 43 10 03 44",
         {1, 2, 3},
         {},
         {},
         {},
         false,
         ""},
        {"records, then the same header in two bytes",
         "42 02 10 01 C2 00 02 10 02",
         {1, 2},
         {},
         {},
         {},
         false,
         ""},
        {"fixed32 numbers, then the same header in two bytes",
         "65 01 00 00 00 E5 00 02 00 00 00",
         {},
         {},
         {1, 2},
         {},
         false,
         ""},
        {"varints, then a header that differs in its second byte",
         "A0 01 05 A0 01 06 A0 02 01",
         {},
         {},
         {},
         {5, 6},
         true,
         ""},
        {"records of a two-byte header, then an unknown field sharing its first byte",
         "92 01 02 10 01 92 01 00 92 03 00",
         {},
         {1, 0},
         {},
         {},
         false,
         "92 03 00"},
    };
    const auto levels = [](const std::vector<MsgUserChef>& chefs) {
        std::vector<std::uint32_t> out;
        for (const MsgUserChef& chef : chefs) {
            out.push_back(chef.lev);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MsgUser user = DecodeOrFail<MsgUser>(c.input);
        EXPECT_EQ(levels(user.chefs), c.chefLevels);
        EXPECT_EQ(levels(user.applied_chefs), c.appliedChefLevels);
        EXPECT_EQ(user.hired_chefs, c.hiredChefs);
        EXPECT_EQ(user.stored_gold, c.storedGold);
        EXPECT_EQ(user.refused_localpush, c.refusedLocalPush);
        EXPECT_EQ(Hex(test::Unknown(user)), c.unknown);
    }

    // runs inside nested records: upgrade levels 1 and 2 in the first store, 3 in the second
    const MsgGameData data =
        DecodeOrFail<MsgGameData>("3A 08 22 02 30 01 22 02 30 02 3A 04 22 02 30 03");
    ASSERT_EQ(data.stores.size(), 2u);
    EXPECT_EQ(data.stores[0].upgrade_list.size(), 2u);
    EXPECT_EQ(data.stores[1].upgrade_list.size(), 1u);
    std::vector<std::uint32_t> upgradeLevels;
    for (const MsgStore& store : data.stores) {
        for (const MsgStoreUpgrade& upgrade : store.upgrade_list) {
            upgradeLevels.push_back(upgrade.lev);
        }
    }
    EXPECT_EQ(upgradeLevels, (std::vector<std::uint32_t>{1, 2, 3}));
}

// `depth` groups, one inside the other, of the field whose group headers are `start` and `end`.
std::vector<std::uint8_t> Groups(int depth, const char* start, const char* end) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < depth; ++i) {
        out = Join({Bytes(start), out, Bytes(end)});
    }
    return out;
}

// Every entry of a run is one level below its list's record, and the run gives that level back:
// 100 levels are allowed, 101 are not, in the middle of a run as after it.
TEST(CodecFastPaths, AListRunNestsEachEntryOneLevelDown) {
    // three chefs, the second holding `depth` groups of field 20 (unknown to a chef)
    const auto chefs = [](int depth) {
        const std::vector<std::uint8_t> deep = Groups(depth, "A3 01", "A4 01");
        return Join({Bytes("42 02 10 01 42"), Varint(deep.size()), deep, Bytes("42 02 10 03")});
    };
    // the user is level 0, a chef level 1, its groups the levels below
    Expected<MsgUser> deepest = DecodeRecord<MsgUser>(chefs(99));
    ASSERT_TRUE(deepest) << deepest.Error();
    EXPECT_EQ(deepest->chefs.size(), 3u);
    Expected<MsgUser> tooDeep = DecodeRecord<MsgUser>(chefs(100));
    ASSERT_FALSE(tooDeep);
    EXPECT_NE(tooDeep.Error().find("deeper than 100"), std::string::npos) << tooDeep.Error();

    // after the run, groups of field 16 (unknown to the user) start from level 0 again
    const auto userGroups = [](int depth) { return Groups(depth, "83 01", "84 01"); };
    Expected<MsgUser> after = DecodeRecord<MsgUser>(Join({chefs(1), userGroups(100)}));
    EXPECT_TRUE(after) << after.Error();
    EXPECT_FALSE(DecodeRecord<MsgUser>(Join({chefs(1), userGroups(101)})));
}

TEST(CodecFastPaths, ABrokenEntryInAListRunFailsTheRead) {
    struct Case {
        const char* what;
        const char* input;
        const char* error;
    };
    const Case cases[] = {
        {"last record entry longer than the input", "42 02 10 01 42 02 10 02 42 05 10 01",
         "a length of 5 exceeds the 2 bytes"},
        {"record entry with a bad field", "42 02 10 01 42 02 00 01", "field number 0"},
        {"last fixed32 entry cut short", "65 01 00 00 00 65 02 00", "truncated input"},
        {"last varint entry cut short", "A0 01 05 A0 01 80", "truncated input: a varint"},
        {"last string entry longer than the input", "6A 01 61 6A 03 62", "exceeds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Expected<MsgUser> read = DecodeRecord<MsgUser>(Bytes(c.input));
        ASSERT_FALSE(read);
        EXPECT_NE(read.Error().find(c.error), std::string::npos) << read.Error();
    }
}

TEST(CodecFastPaths, LongSubMessagesAndStringsKeepTheirLengths) {
    // bodies of 127, 128 and 16384 bytes: one, two and three length bytes
    for (const std::size_t size : {std::size_t{125}, std::size_t{126}, std::size_t{16381}}) {
        SCOPED_TRACE("string of " + std::to_string(size));
        MsgUser user;
        user.chefs.emplace_back().facebook_uid = std::string(size, 'x');
        user.chefs.emplace_back().lev = 4;
        Expected<std::vector<std::uint8_t>> written = EncodeRecord(user);
        ASSERT_TRUE(written) << written.Error();
        Expected<MsgUser> again = DecodeRecord<MsgUser>(*written);
        ASSERT_TRUE(again) << again.Error();
        EXPECT_EQ(*again, user);
    }
}

TEST(CodecFastPaths, NullableStringFromText) {
    EXPECT_TRUE(NullableString(static_cast<const char*>(nullptr)).IsNull());
    const NullableString empty("");
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty, "");
    const NullableString text("seventeen letters");
    EXPECT_EQ(text, "seventeen letters");

    NullableString grown("ab");
    const std::string longer(40, 'y');
    grown.Assign(longer.data(), longer.size());
    EXPECT_EQ(grown, longer);
    grown.Assign("cd", 2);
    EXPECT_EQ(grown, "cd");
    grown.SetNull();
    grown.Assign("", 0);
    EXPECT_FALSE(grown.IsNull());
    EXPECT_EQ(grown, "");
}

}  // namespace
}  // namespace pallamore
