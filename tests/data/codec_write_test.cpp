/*
 * Builds records in memory and compares their encoding with exact hex, so a change in field order,
 * skipping or number form shows up as a different string. The main test is a table whose entries
 * each build one record; some encode it twice, with "|" between the results, to show a field
 * absent and then present. Two further tests cover where unknown fields go and that serializing
 * adds to the bytes already in the destination.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

using test::EncodeHex;
using test::Hex;

// The record is built inside encode, which runs only when the loop reaches the case.
struct WriteCase {
    const char* name;
    std::function<std::string()> encode;
    std::string expected;
};

// Puts a space before each byte, so the result can be appended directly to a hex literal: two
// times "61" gives " 61 61".
std::string RepeatHex(const char* byte, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += ' ';
        out += byte;
    }
    return out;
}

// The writer's skip rules, always-written and null-means-absent fields, and the encoding of each
// value kind.
TEST(CodecWrite, EncodesRecordsByTheirFieldRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const WriteCase cases[] = {
        {"new price writes nothing", [] { return EncodeHex(MsgPrice{}); }, ""},
        {"gem price",
         [] {
             MsgPrice p;
             p.type = PriceType::P_Gem;
             // 1500 is 11 * 128 + 92, so the low seven bits give 92 with the continuation bit set,
             // DC, and then 0B follows.
             p.price = 1500;
             return EncodeHex(p);
         },
         "08 02 10 DC 0B"},
        {"gem price of 0 writes only the type",
         [] {
             MsgPrice p;
             p.type = PriceType::P_Gem;
             return EncodeHex(p);
         },
         "08 02"},
        {"gold price below 10^16 writes field 2 alone",
         [] {
             MsgPrice p;
             // The type is still gold, the default, and is therefore skipped.
             p.price = 5;
             return EncodeHex(p);
         },
         "10 05"},
        {"uid as fixed32, level as varint",
         [] {
             MsgUidAndLevel u;
             u.uid = 7;
             u.lev = 3;
             return EncodeHex(u);
         },
         "0D 07 00 00 00 10 03"},
        {"weight 0.0 writes only the uid",
         [] {
             MsgUidAndProb u;
             u.uid = 1;
             return EncodeHex(u);
         },
         "0D 01 00 00 00"},
        {"weight -0.0 is skipped",
         [] {
             MsgUidAndProb u;
             u.uid = 1;
             // Negative zero compares equal to 0.0f although its sign bit is set, so it counts as
             // the default.
             u.prob = -0.0f;
             return EncodeHex(u);
         },
         "0D 01 00 00 00"},
        {"weight NaN is written",
         [nan] {
             MsgUidAndProb u;
             // NaN compares unequal to zero and so is not taken for the default. Its bits 7FC00000
             // are written low byte first.
             u.prob = nan;
             return EncodeHex(u);
         },
         "15 00 00 C0 7F"},
        {"negative playtime is written",
         [] {
             MsgUser u;
             u.playtime = -1.5f;
             return EncodeHex(u);
         },
         "ED 01 00 00 C0 BF"},
        {"achievement always writes uid and type",
         [] {
             MsgAchievement a;
             // The type has to be set, because a new achievement holds 0, which is no member, and
             // the write would fail. The uid is written even though it is 0.
             a.type = MsgAchievement::AchievementType::Build_Floor;
             return EncodeHex(a);
         },
         "0D 00 00 00 00 10 01"},
        {"null-means-absent string set to \"\" is written empty",
         [] {
             MsgAchievement a;
             a.type = MsgAchievement::AchievementType::Build_Store;
             a.appstoreId = "";
             return EncodeHex(a);
         },
         "0D 00 00 00 00 10 02 2A 00"},
        {"shop item always writes uid, title, desc, type and amount",
         [] {
             MsgShopItem s;
             s.type = MsgShopItem::ShopItemType::BuyGem;
             // An empty icon is present and gives 32 00, whereas field 5, left alone, does not
             // appear at all.
             s.icon = "";
             return EncodeHex(s);
         },
         "0D 00 00 00 00 15 00 00 00 00 1D 00 00 00 00 20 06 32 00 38 00"},
        {"new request writes its three always-written fields", [] { return EncodeHex(Request{}); },
         "08 00 10 00 18 00"},
        {"negative int32 as a 10-byte varint",
         [] {
             Request r;
             // The 32-bit value is sign-extended to 64 bits before encoding, which takes nine FF
             // bytes and a final 01 instead of five bytes.
             r.protocolId = -1;
             return EncodeHex(r);
         },
         "08 00 10 FF FF FF FF FF FF FF FF FF 01 18 00"},
        {"negative ticket values",
         [] {
             Ticket t;
             t.ticket = -2;
             t.currentTime = -1;
             return EncodeHex(t);
         },
         "08 FE FF FF FF FF FF FF FF FF 01 18 FF FF FF FF FF FF FF FF FF 01"},
        {"login response token: null absent, \"\" present",
         [] {
             RspUserLogin r;
             // The part before "|" is empty because the token is still null at this point.
             std::string out = EncodeHex(r) + "|";
             r.token = "";
             return out + EncodeHex(r);
         },
         "|12 00"},
        {"chef skill Marketing is skipped, another is written",
         [] {
             MsgChef c;
             std::string out = EncodeHex(c) + "|";
             c.skillType = MsgChef::ChefSkill::Price;
             return out + EncodeHex(c);
         },
         "|60 04"},
        {"chef cost_dia is a varint, grade a fixed32",
         [] {
             MsgChef c;
             c.grade = 1;
             // 300 is 2 * 128 + 44, hence AC 02. The header 90 01 needs two bytes as well, since
             // field 18 as a varint is 144.
             c.cost_dia = 300;
             return EncodeHex(c);
         },
         "35 01 00 00 00 90 01 AC 02"},
        {"research bonus Price and cuisine Korean are skipped",
         [] {
             MsgResearch r;
             // Both enum fields are set to their defaults explicitly, which must look the same as
             // never setting them; only isHidden, field 9, is left to write.
             r.bonusType = MsgResearch::BonusType::Price;
             r.type = FoodType::Korean;
             r.isHidden = true;
             return EncodeHex(r);
         },
         "48 01"},
        {"setting of type Int and value 0 writes only its uid",
         [] {
             MsgSetting s;
             s.uid = 5;
             return EncodeHex(s);
         },
         "0D 05 00 00 00"},
        {"negative setting value",
         [] {
             MsgSetting s;
             s.v_int = -2;
             return EncodeHex(s);
         },
         "20 FE FF FF FF FF FF FF FF FF 01"},
        {"user name \"\" skipped, \"name\" written",
         [] {
             MsgUser u;
             std::string out = EncodeHex(u) + "|";
             u.name = "name";
             return out + EncodeHex(u);
         },
         "|22 04 6E 61 6D 65"},
        {"lists write one entry per element, 0 elements included",
         [] {
             MsgUser u;
             // Zero is skipped as a single field but not as an element, since dropping it would
             // shorten the list and shift what follows. Output goes by field number, so this list,
             // field 20, comes last although it is set first.
             u.stored_gold = {0, 5};
             u.hired_chefs = {1};
             u.skill_used_times = {"", "a"};
             return EncodeHex(u);
         },
         "65 01 00 00 00 6A 00 6A 01 61 A0 01 00 A0 01 05"},
        {"nested record as a length-prefixed sub-message",
         [] {
             MsgStoreUpgrade u;
             // The nested price takes four bytes, 08 02 10 01, and that count stands in front of
             // it after the header 3A.
             u.cost.emplace();
             u.cost->type = PriceType::P_Gem;
             u.cost->price = 1;
             return EncodeHex(u);
         },
         "3A 04 08 02 10 01"},
        {"empty nested record still writes its header",
         [] {
             MsgFoodUpgrade u;
             // The header with length 0 tells a reader that the record is present with default
             // values; without it the field would read back as absent.
             u.learn_cost.emplace();
             return EncodeHex(u);
         },
         "1A 00"},
        {"sub-message of 133 bytes takes a two-byte length",
         [] {
             MsgGameString table;
             // The text takes 130 bytes plus 1 for its header and 2 for its length, 133 in all.
             // Since 133 is above 127, the outer length becomes 85 01.
             table.strings.emplace_back().text = std::string(130, 'a');
             return EncodeHex(table);
         },
         "0A 85 01 12 82 01" + RepeatHex("61", 130)},
        {"long sub-messages at several levels",
         [] {
             MsgGameData data;
             data.version = 1;
             // Each outer length includes the header and length bytes of the level inside it: 200
             // characters make a 203-byte upgrade, CB 01, and that makes a 206-byte store, CE 01.
             data.stores.emplace_back().upgrade_list.emplace_back().object_template =
                 std::string(200, 'x');
             return EncodeHex(data);
         },
         "08 01 3A CE 01 22 CB 01 1A C8 01" + RepeatHex("78", 200)},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(c.encode(), c.expected) << c.name;
    }
}

// Unknown field 3 of the store comes after fields 4 and 6 despite its lower number. The upgrade's
// own unknown field stays within the upgrade's four bytes, and it follows lev even though lev is
// assigned later.
TEST(CodecWrite, UnknownFieldsFollowTheKnownOnesInTheirOwnRecord) {
    MsgStore store;
    store.min_floor = 2;
    store.GetExtensionObject(true)->assign({0x1A, 0x01, 0x41});
    MsgStoreUpgrade& level = store.upgrade_list.emplace_back();
    level.GetExtensionObject(true)->assign({0x70, 0x05});
    level.lev = 1;
    EXPECT_EQ(EncodeHex(store), "22 04 30 01 70 05 30 02 1A 01 41");
}

TEST(CodecWrite, AppendsToTheDestination) {
    // The byte AA is there beforehand and must still be in front afterwards, which would fail if
    // serializing cleared or overwrote the vector.
    std::vector<std::uint8_t> dest = {0xAA};
    MsgUidAndLevel u;
    u.lev = 1;
    ASSERT_TRUE(Serializer().Serialize(dest, u));
    EXPECT_EQ(Hex(dest), "AA 10 01");
}

}  // namespace
}  // namespace pallamore
