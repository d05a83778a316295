/*
 * Checks that bad data is refused with the right message, both when records are read and when they
 * are written, and that a refused write leaves its destination as it was. Most read cases are rows
 * of hex text, turned into bytes and passed with a record's name to one helper, which looks the
 * type up at run time and reduces the outcome to a string: empty for success, otherwise the error
 * text. Write cases are callbacks that fill a buffer supplied by the test. The tables are local to
 * their tests, so a row can be added without touching another test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

using test::Bytes;
using test::Hex;

// The wire form of an enum value, low seven bits first. A negative value is widened to its 64-bit
// two's complement, so -1 takes ten bytes, nine FF and a final 01, while 100004 gives A4 8D 06.
std::string VarintHex(std::int64_t value) {
    std::vector<std::uint8_t> bytes;
    auto raw = static_cast<std::uint64_t>(value);
    // Stops while one byte's worth is left, and that byte is pushed after the loop. So 0 still
    // yields 00, 127 yields 7F, and 128 is the first value to need two bytes, 80 01.
    while (raw >= 0x80) {
        // The cast keeps the low eight bits and the OR sets the top one, which tells a reader that
        // more bytes follow. For 187 this pushes BB; the shift then leaves 1, which ends the
        // varint as 01.
        bytes.push_back(static_cast<std::uint8_t>(raw | 0x80));
        raw >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(raw));
    return Hex(bytes);
}

// Decodes through the type's table entry and discards the record, so callers learn whether the
// read failed and why, but not what was read.
std::string ReadError(std::string_view type, const std::vector<std::uint8_t>& input) {
    const RecordTypeEntry* entry = FindRecordType(type);
    if (entry == nullptr) {
        // Neither empty nor part of an expected message, so a mistyped record name fails its row
        // instead of passing as a successful read.
        return "no type";
    }
    Expected<std::any> record = entry->decode(input);
    return record ? "" : record.Error();
}

struct EnumCase {
    const char* type;    // record holding the field
    // The field number times 8 plus the wire type: 28 is 0x28, or 40, hence field 5 as a varint.
    const char* header;  // the field's header, wire type 0
    std::int64_t value;
    const char* enumName;  // qualified name in the failure, null when the value is accepted
};

// The accepted range of every enumeration, through a field that holds it.
TEST(CodecErrors, EnumerationValuesOutsideTheirRangeFailTheRead) {
    // Rows sit at the edges of the ranges: FoodType takes 36 but refuses 37 and -1. Result has a
    // gap, taking 0, 187 and 701 but refusing 3, 186 and 702, so a plain minimum and maximum check
    // would not pass. FoodType recurs because several records hold it, and each such field has to
    // refuse 37.
    const EnumCase cases[] = {
        {"MsgFood", "28", 0, nullptr},
        {"MsgFood", "28", 36, nullptr},
        {"MsgFood", "28", 37, "Protocol.FoodType"},
        {"MsgFood", "28", -1, "Protocol.FoodType"},
        {"MsgStore", "10", 37, "Protocol.FoodType"},
        {"MsgChef", "38", 37, "Protocol.FoodType"},
        {"MsgQuest", "28", 37, "Protocol.FoodType"},
        {"MsgQuest", "58", 37, "Protocol.FoodType"},
        {"MsgResearch", "40", 37, "Protocol.FoodType"},
        {"MsgAchievement", "10", 0, "Protocol.MsgAchievement+AchievementType"},
        {"MsgAchievement", "10", 3, nullptr},
        {"MsgAchievement", "10", 4, "Protocol.MsgAchievement+AchievementType"},
        {"MsgChef", "60", 0, "Protocol.MsgChef+ChefSkill"},
        {"MsgChef", "60", 8, nullptr},
        {"MsgChef", "60", 9, "Protocol.MsgChef+ChefSkill"},
        {"MsgQuest", "20", 15, nullptr},
        {"MsgQuest", "20", 16, "Protocol.MsgQuest+QuestType"},
        {"MsgQuest", "40", 2, nullptr},
        {"MsgQuest", "40", 3, "Protocol.MsgQuest+RewardType"},
        {"MsgResearch", "30", 0, "Protocol.MsgResearch+BonusType"},
        {"MsgResearch", "30", 4, nullptr},
        {"MsgResearch", "30", 5, "Protocol.MsgResearch+BonusType"},
        {"MsgSetting", "10", 0, "Protocol.MsgSetting+DataType"},
        {"MsgSetting", "10", 6, nullptr},
        {"MsgSetting", "10", 7, "Protocol.MsgSetting+DataType"},
        {"MsgShopItem", "20", 0, "Protocol.MsgShopItem+ShopItemType"},
        {"MsgShopItem", "20", 7, nullptr},
        {"MsgShopItem", "20", 8, "Protocol.MsgShopItem+ShopItemType"},
        {"MsgPrice", "08", 0, "Protocol.PriceType"},
        {"MsgPrice", "08", 4, nullptr},
        {"MsgPrice", "08", 5, "Protocol.PriceType"},
        {"Request", "08", 2, nullptr},
        {"Request", "08", 3, "Protocol.ProtocolVersion"},
        {"Response", "08", -1, "Protocol.ProtocolVersion"},
        {"Response", "18", 0, nullptr},
        {"Response", "18", 3, "Protocol.Result"},
        {"Response", "18", 186, "Protocol.Result"},
        {"Response", "18", 187, nullptr},
        {"Response", "18", 701, nullptr},
        {"Response", "18", 702, "Protocol.Result"},
        {"MsgSkill", "28", 6, nullptr},
        {"MsgSkill", "28", 7, "Protocol.SkillType"},
    };
    for (const EnumCase& c : cases) {
        const std::string input = std::string(c.header) + " " + VarintHex(c.value);
        // The whole message is compared, with the value as a signed decimal: the ten bytes of -1
        // must be reported as -1, not as a huge unsigned number.
        const std::string expected = c.enumName == nullptr
                                         ? ""
                                         : "No " + std::string(c.enumName) +
                                               " enum is mapped to the wire-value " +
                                               std::to_string(c.value);
        EXPECT_EQ(ReadError(c.type, Bytes(input)), expected) << c.type << " " << input;
    }
}

TEST(CodecErrors, OneBadValueDeepInTheDocumentFailsTheWholeRead) {
    // stores[0].upgrade_list[0].cost.type = 5, after a valid food
    Expected<MsgGameData> data =
        DecodeRecord<MsgGameData>(Bytes("22 05 0D 01 00 00 00 3A 06 22 04 3A 02 08 05"));
    // By the time the 5 is met the food has been read in full, yet the caller gets an error and no
    // partial document. The message names the enum and the value, not the path to the field.
    ASSERT_FALSE(data);
    EXPECT_EQ(data.Error(), "No Protocol.PriceType enum is mapped to the wire-value 5");
}

TEST(CodecErrors, EnumerationsOnTheirOwn) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Serializer().SerializeEnum(out, PriceType::P_Gem));
    EXPECT_EQ(Hex(out), "08 02");
    // The buffer already holds two bytes, yet the position is 1: it counts from the start of this
    // call's own output, here just past the header 08. The failed call must also leave those two
    // bytes alone.
    EXPECT_EQ(Serializer().SerializeEnum(out, static_cast<PriceType>(5)).Error(),
              "No wire-value is mapped to the enum Protocol.PriceType.5 at position 1");
    EXPECT_EQ(Hex(out), "08 02");
    EXPECT_EQ(*Serializer().DeserializeEnum<SpecialUid>(Bytes("08 " + VarintHex(100004))),
              SpecialUid::SU_Gem);
    // Close to the accepted 100004 but not a member, so membership matters here and not just the
    // magnitude.
    EXPECT_EQ(Serializer().DeserializeEnum<SpecialUid>(Bytes("08 " + VarintHex(100002))).Error(),
              "No Protocol.SpecialUid enum is mapped to the wire-value 100002");
    // Wire value 2 is readable, though the write table further down expects the enum value 2 to be
    // refused: the two directions accept different values.
    EXPECT_EQ(*Serializer().DeserializeEnum<ProtocolVersion>(Bytes("08 02")),
              ProtocolVersion::V_LATEST);
}

struct WireCase {
    const char* name;
    const char* type;
    const char* input;
    const char* error;  // a part of the message
};

TEST(CodecErrors, MalformedInputFailsWithAClearMessage) {
    // Lengths are checked against the enclosing record, not the whole input. In 22 03 1A 05 41 41
    // 41 41 41 the outer record owns three bytes, so one is left after the inner length, and 5
    // exceeds 1 although five bytes follow. The width rows sit just past the limit: 80 80 80 80 10
    // is 0x10 shifted left by 28, which is 2^32.
    const WireCase cases[] = {
        {"fixed32 cut short", "MsgUidAndLevel", "0D 07 00", "truncated input"},
        {"header without a value", "MsgUidAndLevel", "10", "truncated input: a varint"},
        {"varint cut short", "MsgUidAndLevel", "10 80", "truncated input: a varint"},
        {"header cut short", "MsgUidAndLevel", "80", "truncated input: a varint"},
        {"fixed64 cut short", "MsgUidAndProb", "11 00 00", "truncated input: a fixed64"},
        {"length beyond the input", "MsgFood", "3A 05 41", "a length of 5 exceeds the 1 bytes"},
        {"huge length", "MsgGameData", "3A FF FF FF FF FF FF FF FF 7F", "exceeds"},
        {"length beyond the enclosing record", "MsgFood", "22 03 1A 05 41 41 41 41 41",
         "a length of 5 exceeds the 1 bytes"},
        {"packed block ends inside a value", "MsgResearch", "2A 03 01 02 03",
         "truncated input: a fixed32"},
        {"varint over 64 bits", "MsgUidAndLevel", "10 FF FF FF FF FF FF FF FF FF 7F",
         "more than 64 bits"},
        {"field number 0", "MsgUidAndLevel", "00 01", "field number 0"},
        {"field number 0 in an unknown group", "MsgUidAndLevel", "4B 00 01 4C",
         "invalid field number"},
        {"stray end-group at the top", "MsgUidAndLevel", "0C", "end-group marker for field 1"},
        {"stray end-group in a sub-message", "MsgFood", "12 01 14", "end-group marker for field 2"},
        {"group closed by another field", "MsgFood", "13 1C",
         "end-group marker for field 3 without a matching group"},
        {"group never closed", "MsgFood", "13 0D 07 00 00 00", "has no end-group marker"},
        {"unknown group never closed", "MsgUidAndLevel", "4B 08 01", "has no end-group marker"},
        {"unknown group closed by another field", "MsgUidAndLevel", "4B 54",
         "closes the group of field 9"},
        {"group ends outside its length-delimited parent", "MsgFood", "22 03 1B 10 01 1C",
         "has no end-group marker"},
        {"wire type 6", "MsgUidAndLevel", "4E", "unknown wire type 6"},
        {"wire type 7 on a known field", "MsgUidAndLevel", "0F", "cannot be read as an integer"},
        {"bool of 2", "MsgFood", "18 02", "a bool holds 2, not 0 or 1"},
        {"uint32 of 2^32", "MsgUidAndLevel", "10 80 80 80 80 10", "too wide for a uint32"},
        {"uint32 from a fixed64 above 32 bits", "MsgUidAndLevel", "11 00 00 00 00 01 00 00 00",
         "too wide for a uint32"},
        {"int32 of 2^31", "MsgSetting", "20 80 80 80 80 08", "too wide for an int32"},
        {"string as a varint", "MsgFood", "38 01", "cannot be read as a string"},
        {"record as a varint", "MsgFood", "10 01", "cannot be read as a record"},
        {"record as fixed32", "MsgGameData", "25 00 00 00 00", "cannot be read as a record"},
        {"float as a varint", "MsgUidAndProb", "10 01", "cannot be read as a float"},
        {"integer length-delimited", "MsgUidAndLevel", "12 00", "cannot be read as an integer"},
        {"list of strings as a varint", "MsgUser", "68 01", "cannot be read as a string"},
        {"field header over 32 bits", "MsgUidAndLevel", "80 80 80 80 80 01 00",
         "wider than 32 bits"},
    };
    for (const WireCase& c : cases) {
        const std::string error = ReadError(c.type, Bytes(c.input));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": got \"" << error << "\"";
        // Searching backwards from index 0 can match only at the very start, so this is a prefix
        // test: each of these errors must open with its byte position.
        EXPECT_EQ(error.rfind("invalid input at byte ", 0), 0u) << c.name;
    }
}

// `depth` unknown groups (field 9), one inside the other.
std::string NestedGroups(int depth) {
    std::string hex;
    for (int i = 0; i < depth; ++i) {
        // Wraps from the inside out, adding two bytes per level, so `depth` groups take 2 * depth
        // bytes. The innermost pair ends up with two spaces between its bytes, which Bytes has to
        // accept.
        hex = "4B " + hex + " 4C";
    }
    return hex;
}

TEST(CodecErrors, NestingIsLimitedTo100Levels) {
    EXPECT_EQ(ReadError("MsgUidAndLevel", Bytes(NestedGroups(100))), "");
    EXPECT_NE(ReadError("MsgUidAndLevel", Bytes(NestedGroups(101))).find("deeper than 100"),
              std::string::npos);
    // known records count too: stores[0].upgrade_list[0].cost holds the groups
    EXPECT_EQ(ReadError("MsgGameData", Bytes("3A C8 01 22 C5 01 3A C2 01 " + NestedGroups(97))),
              "");
    // Three records and 98 groups make 101 levels; the 97 groups above make exactly 100. The
    // lengths depend on the depth and must be recomputed with it: 98 groups are 196 bytes (C4 01),
    // and each enclosing header and length adds three, giving 199 (C7 01) and 202 (CA 01).
    EXPECT_NE(ReadError("MsgGameData", Bytes("3A CA 01 22 C7 01 3A C4 01 " + NestedGroups(98)))
                  .find("deeper than 100"),
              std::string::npos);
}

struct WriteErrorCase {
    const char* name;
    std::function<Status(std::vector<std::uint8_t>&)> write;
    // The complete message, compared for equality, unlike the partial text in WireCase.
    const char* error;
};

TEST(CodecErrors, WritingAValueThatIsNoMemberFails) {
    const WriteErrorCase cases[] = {
        {"new shop item",
         [](std::vector<std::uint8_t>& out) { return Serializer().Serialize(out, MsgShopItem{}); },
         "No wire-value is mapped to the enum Protocol.MsgShopItem+ShopItemType.0 at position 16"},
        {"new achievement",
         [](std::vector<std::uint8_t>& out) {
             // A default-constructed achievement has type 0, which is outside the accepted 1 to 3,
             // so it cannot be written until a type is set.
             return Serializer().Serialize(out, MsgAchievement{});
         },
         "No wire-value is mapped to the enum Protocol.MsgAchievement+AchievementType.0 at "
         "position 6"},
        {"chef skill 0",
         [](std::vector<std::uint8_t>& out) {
             MsgChef chef;
             // The cast is needed because 0 has no enumerator. Position 1 is right after the
             // field's one-byte header, so the chef's other fields, still at their defaults, put
             // nothing before it.
             chef.skillType = static_cast<MsgChef::ChefSkill>(0);
             return Serializer().Serialize(out, chef);
         },
         "No wire-value is mapped to the enum Protocol.MsgChef+ChefSkill.0 at position 1"},
        {"response result 186",
         [](std::vector<std::uint8_t>& out) {
             Response response;
             // The last value inside the gap of Result, just below the accepted 187.
             response.result = static_cast<Result>(186);
             return Serializer().Serialize(out, response);
         },
         "No wire-value is mapped to the enum Protocol.Result.186 at position 5"},
        {"protocol version 2 is read but never written",
         [](std::vector<std::uint8_t>& out) {
             Request request;
             request.protocolVersion = static_cast<ProtocolVersion>(2);
             return Serializer().Serialize(out, request);
         },
         "No wire-value is mapped to the enum Protocol.ProtocolVersion.2 at position 1"},
        {"food type 37 deep in a document",
         [](std::vector<std::uint8_t>& out) {
             MsgGameData data;
             // Position 3 counts the food's header 22, its length byte and the type's header 28.
             data.foods.emplace_back().type = static_cast<FoodType>(37);
             return Serializer().Serialize(out, data);
         },
         "No wire-value is mapped to the enum Protocol.FoodType.37 at position 3"},
        {"new shop item in a document",
         [](std::vector<std::uint8_t>& out) {
             MsgGameData data;
             // The same failure as the shop item alone, moved from position 16 to 18 by the two
             // bytes that introduce the nested record.
             data.shopItems.emplace_back();
             return Serializer().Serialize(out, data);
         },
         "No wire-value is mapped to the enum Protocol.MsgShopItem+ShopItemType.0 at position 18"},
    };
    for (const WriteErrorCase& c : cases) {
        // Starting with content shows up both kinds of damage: a failed write that leaves partial
        // output behind and one that clears the buffer. These two bytes are not counted in the
        // reported positions.
        std::vector<std::uint8_t> out = {0xAA, 0xBB};
        EXPECT_EQ(c.write(out).Error(), c.error) << c.name;
        EXPECT_EQ(Hex(out), "AA BB") << c.name << ": the destination must stay as it was";
    }
}

}  // namespace
}  // namespace pallamore
