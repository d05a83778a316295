// Any record as JSON and back: decode then encode gives exactly the codec's own bytes.

#include "tools/pallamore-data/record_json.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "data/codec/serializer.hpp"
#include "data/records/records.hpp"

namespace pallamore::content {
namespace {

// The text round trip the tool makes: bytes -> JSON text -> bytes.
template <class R>
void ExpectByteExact(const R& record) {
    // The codec's bytes are the reference. Bytes are compared instead of records because a NaN
    // never equals itself and -0.0 equals 0.0, so comparing values would both reject good results
    // and miss lost signs.
    auto bytes = EncodeRecord(record);
    ASSERT_TRUE(bytes) << bytes.Error();
    auto json = DecodeToJson(R::kTypeName, *bytes);
    ASSERT_TRUE(json) << json.Error();
    // Printing and parsing again puts the text itself to the test; a number that is exact in
    // memory could still lose digits when written.
    const std::string text = json->dump(2);
    auto again = EncodeFromJson(R::kTypeName, Json::parse(text));
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(*again, *bytes) << text;
}

// Builds floats that a literal cannot spell, such as a NaN with a chosen payload.
float FloatBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

TEST(RecordJson, PlayerRecordWithEdgeValuesRoundTripsByteForByte) {
    MsgUser user;
    user.user_id = std::numeric_limits<std::uint64_t>::max();
    // Also above the signed 64-bit range, so it has to travel as an unsigned number.
    user.gold = (1ull << 63) + 1;  // beyond a double's exact integers
    // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
    // give ...992.
    user.gold_upper = 9007199254740993ull;
    user.name = NullableString(std::string("caf\xc3\xa9 \xff\xfe"));  // valid and invalid UTF-8
    user.playtime = FloatBits(0x7fc00123);                            // NaN with a payload
    // Covers the sign of zero, a fraction with no exact binary form, infinity, the smallest
    // subnormal and the largest finite value. The last literal is 2^24 + 1, which a float stores
    // as 16777216.
    user.skill_cooltime_remains = {-0.0f,
                                   0.1f,
                                   std::numeric_limits<float>::infinity(),
                                   FloatBits(1),
                                   std::numeric_limits<float>::max(),
                                   16777217.0f};
    user.skill_used_times = {"", "2026-12-25 10:00:00"};
    user.stored_gold = {0, std::numeric_limits<std::uint64_t>::max()};
    MsgUserChef chef;
    chef.uid = 0xFFFFFFFFu;
    chef.stat_type_bonus = 0.3f;
    chef.facebook_uid = NullableString(std::string(""));
    // The tag bytes 0x88 0x01 decode to 8 + 128 = 136, which is 17 x 8 + 0: field 17, wire type
    // varint. Unknown fields must survive inside a nested record as well as at the top level.
    chef.GetExtensionObject(true)->assign({0x88, 0x01, 0x07});  // field 17, varint 7: unknown
    user.chefs.push_back(chef);
    // The first tag is 128 = 16 x 8, a varint of 5. The second is 138 = 17 x 8 + 2, a
    // length-delimited field of two bytes.
    user.GetExtensionObject(true)->assign(
        {0x80, 0x01, 0x05, 0x8A, 0x01, 0x02, 'h', 'i'});  // fields 16, 17
    ExpectByteExact(user);
}

// An absent text and an empty one differ in the encoded bytes, so the JSON has to keep them apart,
// as null and "".
TEST(RecordJson, NullAndEmptyTextsStayApart) {
    MsgShopItem item;
    item.type = MsgShopItem::ShopItemType::BuyGem;
    item.icon = NullableString(std::string(""));  // written as an empty field
    item.product_id_playstore = NullableString(std::string("gem.100"));
    ExpectByteExact(item);

    auto json = DecodeToJson("MsgShopItem", *EncodeRecord(item));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["icon"], Json(""));
    // This field was never set, unlike the icon.
    EXPECT_TRUE((*json)["product_id_appstore"].is_null());
    EXPECT_EQ((*json)["type"], Json("BuyGem"));
}

TEST(RecordJson, FloatsPrintShortAndReadBackExactly) {
    MsgSkillUpgrade level;
    level.value = 0.1f;
    level.duration = FloatBits(0x7f800000);  // +infinity
    auto json = DecodeToJson("MsgSkillUpgrade", *EncodeRecord(level));
    ASSERT_TRUE(json);
    // Widening the float to a double before printing would show 0.10000000149011612 instead.
    EXPECT_EQ((*json)["value"].dump(), "0.1");
    // JSON has no number for infinity, so the float's bits are written as a hex text.
    EXPECT_EQ((*json)["duration"], Json("0x7f800000"));
    ExpectByteExact(level);
}

// The message starts with the record type and follows the fields and list indices down to the bad
// value. The range cases sit one past the limit: 4294967296 is 2^32 and 2147483648 is 2^31.
TEST(RecordJson, InvalidInputIsRefusedWithThePath) {
    const struct {
        const char* type;
        const char* json;
        // Searched for within the error, so it may be only the beginning.
        const char* message;
    } cases[] = {
        {"MsgFood", R"({"colour": 1})", "MsgFood: unknown field \"colour\" of MsgFood"},
        {"MsgFood", R"({"upgrade_list": [{"lev": -1}]})",
         "MsgFood.upgrade_list[0].lev: expected an unsigned integer"},
        {"MsgFood", R"({"uid": 4294967296})", "MsgFood.uid: value 4294967296 is out of range"},
        {"MsgFood", R"({"type": "Martian"})", "MsgFood.type: \"Martian\" is no member of FoodType"},
        {"MsgFood", R"({"icon": 5})", "MsgFood.icon: expected a text, found number"},
        {"MsgFood", R"({"required_food": [1]})",
         "MsgFood.required_food: expected an object of MsgUidAndLevel"},
        {"MsgFood", R"({"$unknown": "zz"})", "MsgFood.$unknown: expected a hex text"},
        {"MsgSkillUpgrade", R"({"value": "fast"})",
         "MsgSkillUpgrade.value: expected a number or a float bit"},
        {"MsgSetting", R"({"v_int": 2147483648})",
         "MsgSetting.v_int: value 2147483648 is out of range"},
        {"MsgAchievement", R"({"uid": 1})",
         "MsgAchievement"},  // type 0 is no member: the codec refuses it
        {"MsgNothing", R"({})", "unknown record type \"MsgNothing\""},
    };
    for (const auto& c : cases) {
        auto bytes = EncodeFromJson(c.type, Json::parse(c.json));
        // Ends the test on an accepted input, since the next line reads the error.
        ASSERT_FALSE(bytes) << c.json;
        EXPECT_NE(bytes.Error().find(c.message), std::string::npos) << bytes.Error();
    }
}

TEST(RecordJson, UndecodableBytesAreRefused) {
    // Tag 0x0A is field 1 with a length, which promises five bytes where one follows.
    const std::vector<std::uint8_t> truncated = {0x0A, 0x05,
                                                 0x01};  // a field longer than the input
    EXPECT_FALSE(DecodeToJson("MsgUser", truncated));
    // Well formed on the wire, as tag 0x28 is field 5 as a varint; only the enum's range rules it
    // out.
    const std::vector<std::uint8_t> badEnum = {0x28, 0x25};  // MsgFood.type = 37
    EXPECT_FALSE(DecodeToJson("MsgFood", badEnum));
    EXPECT_FALSE(DecodeToJson("MsgNothing", {}));
}

}  // namespace
}  // namespace pallamore::content
