/*
 * Checks the codec's type tables from three sides: the shared numbering of records and
 * enumerations, decoding and encoding through a type name, and the field lists that visitors see.
 * A lookup turns a string into an entry, and the entry's functions work on records held in
 * std::any, so the caller needs no compile-time type. Expected counts, indexes and keys are
 * literals here, so adding or reordering a type or field means updating them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/codec/field_visitor.hpp"
#include "tests/data/codec_test_support.hpp"

namespace pallamore {
namespace {

// The keys of the codec's type table follow the types' qualified names sorted without regard to
// case; records and enumerations share the numbering 0 to 60.
TEST(TypeRegistry, KeysFollowTheQualifiedNamesInOrder) {
    std::vector<std::pair<int, std::string>> all;
    for (const RecordTypeEntry& entry : RecordTypes()) {
        all.emplace_back(entry.typeKey, std::string(entry.name));
    }
    for (const EnumInfo* info : EnumTypes()) {
        all.emplace_back(info->typeKey, std::string(info->name));
    }
    // 48 records and 13 enumerations make 61 types, which fits keys 0 to 60.
    ASSERT_EQ(RecordTypes().size(), 48u);
    ASSERT_EQ(EnumTypes().size(), 13u);
    std::sort(all.begin(), all.end());
    // Pairs sort by key first, so entry i must hold key i; a gap or a shared key shows up as a
    // mismatch.
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].first, static_cast<int>(i)) << all[i].second;
        if (i > 0) {
            std::string previous = all[i - 1].second;
            std::string current = all[i].second;
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // char values.
            for (char& c : previous) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            for (char& c : current) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // Strictly less, so two names that differ only in case fail as well.
            EXPECT_LT(previous, current);
        }
    }
    EXPECT_EQ(GetTypeKey("MsgUser"), 41);
    EXPECT_EQ(GetTypeKey("MsgQuest.RewardType"), 21);
    EXPECT_EQ(GetTypeKey("Ticket"), 60);
    EXPECT_EQ(GetTypeKey("Nope"), -1);
}

TEST(TypeRegistry, DecodesAndEncodesByName) {
    const RecordTypeEntry* entry = FindRecordType("MsgUidAndLevel");
    ASSERT_NE(entry, nullptr);
    Expected<std::any> record = entry->decode(test::Bytes("0D 07 00 00 00 10 03"));
    ASSERT_TRUE(record);
    EXPECT_EQ(std::any_cast<MsgUidAndLevel&>(*record).lev, 3u);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(entry->encode(*record, out));
    EXPECT_EQ(test::Hex(out), "0D 07 00 00 00 10 03");
    // The std::any holds another record type than the entry's, which encode reports by returning
    // false.
    EXPECT_FALSE(entry->encode(std::any(MsgPrice{}), out));
    EXPECT_EQ(std::any_cast<MsgChef>(FindRecordType("MsgChef")->create()).skillType,
              MsgChef::ChefSkill::Marketing);
    // Lookup is case-sensitive, although the key order ignores case.
    EXPECT_EQ(FindRecordType("msguser"), nullptr);

    bool called = false;
    EXPECT_TRUE(WithRecordType("MsgGameString", [&](auto tag) {
        // The flag proves two things at once: that the callback ran, and that its tag carried the
        // requested record type.
        called = std::is_same_v<typename decltype(tag)::type, MsgGameString>;
    }));
    EXPECT_TRUE(called);
    EXPECT_FALSE(WithRecordType("Protocol.MsgUser", [](auto) {}));
}

TEST(TypeRegistry, EnumerationMemberNamesAndValues) {
    const EnumInfo* skill = FindEnumType("MsgChef.ChefSkill");
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->MemberName(4), "Price");
    EXPECT_EQ(skill->MemberValue("NoSkill"), 8);
    EXPECT_EQ(skill->MemberName(0), std::nullopt);
    EXPECT_EQ(FindEnumType("FoodType")->members.size(), 37u);
    EXPECT_EQ(FindEnumType("FoodType")->MemberName(36), "Num_Of_Type");
    EXPECT_EQ(FindEnumType("Result")->members.size(), 27u);
    EXPECT_EQ(FindEnumType("ProtocolVersion")->MemberValue("V_LATEST"), 1);
    // Two names share the value 1: V_LATEST resolves to it, but the way back yields the dated
    // name.
    EXPECT_EQ(FindEnumType("ProtocolVersion")->MemberName(1), "V_2014032501");
    EXPECT_EQ(FindEnumType("SpecialUid")->MemberValue("SU_Gem"), 100004);
    EXPECT_EQ(FindEnumType("Protocol.PriceType"), nullptr);
}

TEST(TypeRegistry, FieldVisitorDescribesTheRecordTables) {
    const RecordInfo& chef = RecordInfoOf<MsgChef>();
    EXPECT_EQ(chef.name, "MsgChef");
    ASSERT_EQ(chef.fields.size(), 22u);
    // The index is the position in the table, not the field number: index 16 holds number 18.
    const FieldInfo& costDia = chef.fields[16];
    EXPECT_EQ(costDia.number, 18u);
    EXPECT_EQ(costDia.name, "cost_dia");
    EXPECT_EQ(costDia.kind, FieldKind::UInt32);
    EXPECT_EQ(costDia.wire, Wire::Varint);
    const FieldInfo& skillType = chef.fields[11];
    EXPECT_EQ(skillType.kind, FieldKind::Enum);
    // Compares addresses, so the field must point at the very EnumInfo that EnumInfoOf returns.
    EXPECT_EQ(skillType.enumInfo, &EnumInfoOf<MsgChef::ChefSkill>());
    EXPECT_EQ(skillType.enumDefault, 1);

    const RecordInfo& user = RecordInfoOf<MsgUser>();
    std::set<std::uint32_t> numbers;
    for (const FieldInfo& field : user.fields) {
        // The set collapses repeated numbers, so its size counts distinct ones.
        numbers.insert(field.number);
    }
    EXPECT_EQ(numbers.size(), 39u);
    EXPECT_EQ(numbers.count(16) + numbers.count(17), 0u);

    const FieldInfo& icon = RecordInfoOf<MsgShopItem>().fields[5];
    EXPECT_EQ(icon.name, "icon");
    EXPECT_EQ(icon.rule, Rule::NullMeansAbsent);
    EXPECT_EQ(RecordInfoOf<MsgGameData>().fields[19].recordType, "MsgRegion");
    EXPECT_TRUE(RecordInfoOf<MsgUser>().fields[12].isList);

    // members are reachable for reading and writing
    MsgPrice price;
    ForEachField(price, [](const FieldInfo& info, auto& member) {
        // member is deduced as a reference, so the reference is stripped before the comparison.
        // The constexpr branch keeps the assignment from being compiled for members of other
        // types.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, std::uint64_t>) {
            member = info.number;
        }
    });
    EXPECT_EQ(price.price, 2u);
    EXPECT_EQ(price.price_upper, 4u);
}

}  // namespace
}  // namespace pallamore
