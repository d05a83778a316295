/*
 * Feeds hand-written wire bytes, given as hex text, to the record decoder and checks the values
 * that come out. Plain reads go through DecodeOrFail, which starts from a new record; checks on
 * what a read keeps for the next write go through Reencode, which decodes and encodes again. The
 * last two tests instead deserialize into a record that already holds data, to cover merging and a
 * merge that fails. In the hex, a header is the field number times 8 plus the wire type, so 10 is
 * field 2 as a varint and 0D is field 1 as a fixed32.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

using test::Bytes;
using test::DecodeOrFail;
using test::Hex;
using test::Reencode;
using test::Unknown;

TEST(CodecRead, EmptyInputGivesANewRecord) {
    EXPECT_EQ(DecodeOrFail<MsgGameData>(""), MsgGameData{});
    EXPECT_EQ(DecodeOrFail<MsgChef>("").skillType, MsgChef::ChefSkill::Marketing);
    EXPECT_EQ(DecodeOrFail<MsgResearch>("").bonusType, MsgResearch::BonusType::Price);
    // Only field 2 is in the input, so the type keeps its default although the record is not
    // empty.
    EXPECT_EQ(DecodeOrFail<MsgPrice>("10 05").type, PriceType::P_Gold);
    EXPECT_EQ(DecodeOrFail<MsgSetting>("").type, MsgSetting::DataType::Int);
    MsgAchievement achievement = DecodeOrFail<MsgAchievement>("");
    EXPECT_TRUE(achievement.appstoreId.IsNull());
    // Compared as an integer because 0 is not a member of this enumeration, so there is no name to
    // compare with.
    EXPECT_EQ(static_cast<int>(achievement.type), 0);
}

// A string read with length 0 becomes empty but not null, while one that is absent from the input
// stays null. Here 2A 00 is field 5 with no bytes after it. The two states must stay apart because
// a null string is left out on writing and an empty one is written.
TEST(CodecRead, StringsReadAreNeverNull) {
    MsgLocalizedString noText = DecodeOrFail<MsgLocalizedString>("0D 05 00 00 00");
    EXPECT_EQ(noText.uid, 5u);
    EXPECT_EQ(noText.text, "");
    MsgAchievement empty = DecodeOrFail<MsgAchievement>("2A 00");
    EXPECT_FALSE(empty.appstoreId.IsNull());
    EXPECT_EQ(empty.appstoreId, "");
    EXPECT_TRUE(empty.playstoreId.IsNull());
}

TEST(CodecRead, LastOccurrenceOfAScalarWins) {
    EXPECT_EQ(DecodeOrFail<MsgUidAndLevel>("10 03 10 05").lev, 5u);
    EXPECT_EQ(DecodeOrFail<MsgNickName>("1A 01 61 1A 01 62").spriteName, "b");
}

// Field 7 arrives twice, first holding only type 2 and then only price 5. The second occurrence is
// read into the same nested record, so both values are present at the end; replacing the record
// would put the type back to its default.
TEST(CodecRead, NestedRecordOccurringTwiceIsMerged) {
    MsgChefGrade grade = DecodeOrFail<MsgChefGrade>("3A 02 08 02 3A 02 10 05");
    ASSERT_TRUE(grade.cost_gradeUp.has_value());
    EXPECT_EQ(grade.cost_gradeUp->type, PriceType::P_Gem);
    EXPECT_EQ(grade.cost_gradeUp->price, 5u);
}

TEST(CodecRead, IntegersAndFloatsFromEveryIntegerWireType) {
    // lev is declared varint, uid fixed32: each is read from the other forms too.
    MsgUidAndLevel fixed = DecodeOrFail<MsgUidAndLevel>("15 03 00 00 00 08 07");
    EXPECT_EQ(fixed.lev, 3u);
    EXPECT_EQ(fixed.uid, 7u);
    // Header 11 is field 2 with wire type 1, so all eight bytes belong to the value.
    EXPECT_EQ(DecodeOrFail<MsgUidAndLevel>("11 09 00 00 00 00 00 00 00").lev, 9u);
    // signed fields take fixed32 as a signed value
    EXPECT_EQ(DecodeOrFail<MsgSetting>("25 FE FF FF FF").v_int, -2);
    EXPECT_EQ(DecodeOrFail<Ticket>("1D FF FF FF FF").currentTime, -1);
    // The same four bytes that give -1 in a signed field must be widened with zeros here, because
    // amount is an unsigned 64-bit field.
    EXPECT_EQ(DecodeOrFail<MsgTip>("1D FF FF FF FF").amount, 0xFFFFFFFFull);
    // a float from a fixed64 double
    EXPECT_EQ(DecodeOrFail<MsgUidAndProb>("11 00 00 00 00 00 00 E0 3F").prob, 0.5f);
    // A negative value in varint form is sign-extended to 64 bits and so takes ten bytes;
    // narrowing it back gives -2, as the fixed32 form does.
    EXPECT_EQ(DecodeOrFail<MsgSetting>("20 FE FF FF FF FF FF FF FF FF 01").v_int, -2);
    EXPECT_EQ(DecodeOrFail<MsgFood>("18 01").isHidden, true);
}

// Extreme values show truncation or a lost sign at once, and 0.1f has no exact binary form, so a
// detour through text or rounding could change it.
TEST(CodecRead, NumbersKeepAllTheirBits) {
    MsgTip tip;
    tip.amount = std::numeric_limits<std::uint64_t>::max();
    Ticket ticket;
    ticket.currentTime = std::numeric_limits<std::int64_t>::min();
    ticket.ticket = std::numeric_limits<std::int32_t>::min();
    MsgSkillUpgrade level;
    level.value = 0.1f;
    level.duration = 1.5f;
    EXPECT_EQ(DecodeOrFail<MsgTip>(test::EncodeHex(tip)), tip);
    EXPECT_EQ(DecodeOrFail<Ticket>(test::EncodeHex(ticket)), ticket);
    EXPECT_EQ(DecodeOrFail<MsgSkillUpgrade>(test::EncodeHex(level)), level);

    // NaN is unequal to itself, so comparing whole records would fail even after a correct read;
    // the test asks isnan instead.
    MsgUidAndProb nan;
    nan.prob = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(DecodeOrFail<MsgUidAndProb>(test::EncodeHex(nan)).prob));
}

TEST(CodecRead, PackedAndUnpackedListsMix) {
    // 2A 0C is field 5 as a block of 12 bytes, which holds three fixed32 values. 2D is the same
    // field as a single fixed32, and its value 4 is appended after the block.
    MsgResearch research =
        DecodeOrFail<MsgResearch>("2A 0C 01 00 00 00 02 00 00 00 03 00 00 00 2D 04 00 00 00");
    EXPECT_EQ(research.required_resources, (std::vector<std::uint32_t>{1, 2, 3, 4}));

    MsgUser user = DecodeOrFail<MsgUser>(
        "B8 02 09 BA 02 03 01 02 03 "      // resources: one value, then a packed block
        "A2 01 03 05 80 01 A0 01 07 "      // stored_gold: packed (5, 128), then one value
        "62 04 0A 00 00 00 "               // hired_chefs: packed fixed32
        "72 08 00 00 80 3F 00 00 00 40");  // skill_cooltime_remains: packed floats
    EXPECT_EQ(user.resources, (std::vector<std::uint32_t>{9, 1, 2, 3}));
    // 80 01 inside the packed block is one varint, 128, so the block's length of 3 counts bytes
    // and not elements.
    EXPECT_EQ(user.stored_gold, (std::vector<std::uint64_t>{5, 128, 7}));
    EXPECT_EQ(user.hired_chefs, (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(user.skill_cooltime_remains, (std::vector<float>{1.0f, 2.0f}));
    // the writer always writes one entry per element
    EXPECT_EQ(Reencode("MsgFloor", "2A 08 00 00 80 3F 00 00 00 40"),
              "2D 00 00 80 3F 2D 00 00 00 40");
}

// Entries of one table need not be adjacent in the input. Each entry goes to the end of its own
// list, so the chef between the two foods neither splits nor reorders the food list.
TEST(CodecRead, InterleavedTablesKeepTheirOrder) {
    // food 1, chef 2, food 3
    MsgGameData data =
        DecodeOrFail<MsgGameData>("22 05 0D 01 00 00 00 32 05 0D 02 00 00 00 22 05 0D 03 00 00 00");
    ASSERT_EQ(data.foods.size(), 2u);
    ASSERT_EQ(data.chefs.size(), 1u);
    EXPECT_EQ(data.foods[0].uid, 1u);
    EXPECT_EQ(data.foods[1].uid, 3u);
    EXPECT_EQ(data.chefs[0].uid, 2u);
}

// A group has no length; it runs from a start header (wire type 3) to the end header (wire type 4)
// with the same field number. Here 13 and 14 enclose field 2, and 23 and 24 enclose field 4,
// inside which 1B and 1C enclose learn_cost. The nested pair shows that an inner end header closes
// only its own group.
TEST(CodecRead, GroupsReadLikeLengthDelimitedRecords) {
    // required_food (2) and an upgrade_list element (4) given as groups
    MsgFood food = DecodeOrFail<MsgFood>("13 0D 09 00 00 00 14 23 08 02 1B 10 07 1C 24");
    ASSERT_TRUE(food.required_food.has_value());
    EXPECT_EQ(food.required_food->uid, 9u);
    ASSERT_EQ(food.upgrade_list.size(), 1u);
    EXPECT_EQ(food.upgrade_list[0].lev, 2u);
    ASSERT_TRUE(food.upgrade_list[0].learn_cost.has_value());
    EXPECT_EQ(food.upgrade_list[0].learn_cost->price, 7u);
    // written back length-delimited
    EXPECT_EQ(Reencode("MsgFood", "13 0D 09 00 00 00 14"), "12 05 0D 09 00 00 00");
}

TEST(CodecRead, ProtocolVersionTwoIsStoredAsOne) {
    Response response = DecodeOrFail<Response>("08 02");
    EXPECT_EQ(response.protocolVersion, ProtocolVersion::V_LATEST);
    // The value is replaced while reading, so the 2 is gone on rewriting. The 10 00 and 18 00
    // after it are fields that are written even when zero.
    EXPECT_EQ(Reencode("Response", "08 02"), "08 01 10 00 18 00");
    EXPECT_EQ(DecodeOrFail<Response>("18 BB 01").result, Result::ErrorUserUnknownPayMethod);
}

// One input for Reencode with the bytes expected back; the name only labels a failure.
struct UnknownCase {
    const char* name;
    const char* type;
    const char* input;
    const char* rewritten;
};

// Minimal form means that headers and varints are written again in as few bytes as possible: C8 00
// is header 48 spread over two bytes and 85 80 00 is the value 5 in three, so the pair comes back
// as 48 05. Unknown fields follow the known ones even when their number is lower, and they stay in
// the record, nested or not, in which they were read.
TEST(CodecRead, UnknownFieldsAreKeptInMinimalFormAfterTheKnownOnes) {
    const UnknownCase cases[] = {
        {"varint among known fields", "MsgUidAndLevel", "0D 07 00 00 00 48 05 10 03",
         "0D 07 00 00 00 10 03 48 05"},
        {"non-minimal varint and header", "MsgUidAndLevel", "C8 00 85 80 00", "48 05"},
        {"fixed32, fixed64 and length-delimited", "MsgUidAndLevel",
         "4D 01 02 03 04 51 01 02 03 04 05 06 07 08 5A 02 AA BB",
         "4D 01 02 03 04 51 01 02 03 04 05 06 07 08 5A 02 AA BB"},
        {"group with fields inside", "MsgUidAndLevel", "1B 08 81 00 22 01 41 1C 10 03",
         "10 03 1B 08 01 22 01 41 1C"},
        {"unused number 3 of MsgStore written after field 6", "MsgStore", "1A 01 41 30 02",
         "30 02 1A 01 41"},
        {"unused numbers 16 and 17 of MsgUser", "MsgUser", "80 01 01 8A 01 00",
         "80 01 01 8A 01 00"},
        {"unused numbers 17 and 19 of MsgChef after field 24", "MsgChef",
         "88 01 05 98 01 06 C0 01 01", "C0 01 01 88 01 05 98 01 06"},
        {"unused number 1 of MsgUserNickName after field 2", "MsgUserNickName",
         "08 01 15 02 00 00 00", "15 02 00 00 00 08 01"},
        {"unused number 4 of MsgUserStore after field 7", "MsgUserStore", "20 09 3D 01 00 00 00",
         "3D 01 00 00 00 20 09"},
        {"field 21 of the game data", "MsgGameData", "A8 01 01 08 06", "08 06 A8 01 01"},
        {"unknown inside a nested record stays there", "MsgStore", "22 04 70 05 30 01 30 02",
         "22 04 30 01 70 05 30 02"},
        {"number above the declared ones", "Request", "A0 06 01", "08 00 10 00 18 00 A0 06 01"},
    };
    for (const UnknownCase& c : cases) {
        EXPECT_EQ(Reencode(c.type, c.input), c.rewritten) << c.name;
    }
    // The buffer holds the unknown field alone, without the known fields that stood around it.
    EXPECT_EQ(Hex(Unknown(DecodeOrFail<MsgUidAndLevel>("0D 07 00 00 00 48 05 10 03"))), "48 05");
}

// The input sets gem to 2, adds one quest and one food, and carries an unknown field 17. Lists and
// the unknown-field buffer grow at the end, so what the record held before comes first in both.
TEST(CodecRead, MergingIntoARecordAppendsListsAndReplacesScalars) {
    MsgUser user;
    user.gem = 1;
    user.completed_quest = {1};
    user.foods.emplace_back().uid = 1;
    user.GetExtensionObject(true)->assign({0x80, 0x01, 0x01});
    ASSERT_TRUE(Serializer().Deserialize(Bytes("28 02 9D 01 02 00 00 00 3A 05 0D 02 00 00 00 "
                                               "88 01 00"),
                                         user));
    EXPECT_EQ(user.gem, 2u);
    EXPECT_EQ(user.completed_quest, (std::vector<std::uint32_t>{1, 2}));
    ASSERT_EQ(user.foods.size(), 2u);
    EXPECT_EQ(user.foods[1].uid, 2u);
    EXPECT_EQ(Hex(Unknown(user)), "80 01 01 88 01 00");

    // The input carries only the type of the nested price. The price of 4 set beforehand must
    // survive, which shows that an existing nested record is merged into and not created anew.
    MsgSetting setting;
    setting.v_price.emplace().price = 4;
    ASSERT_TRUE(Serializer().Deserialize(Bytes("3A 02 08 03"), setting));
    EXPECT_EQ(setting.v_price->price, 4u);
    EXPECT_EQ(setting.v_price->type, PriceType::P_Cash);
}

// The input ends in 10, the header of a varint whose value is missing. The gem and quest before it
// are well formed, so a decoder that stored fields directly as it went would leave gem at 2 and a
// second quest in the list.
TEST(CodecRead, FailedMergeLeavesTheRecordAsItWas) {
    MsgUser user;
    user.gem = 1;
    user.completed_quest = {1};
    const MsgUser before = user;
    EXPECT_FALSE(Serializer().Deserialize(Bytes("28 02 9D 01 02 00 00 00 10"), user));
    EXPECT_EQ(user, before);
}

}  // namespace
}  // namespace pallamore
