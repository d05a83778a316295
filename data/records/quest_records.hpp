/*
 * Defines three design-table records together with name tables for the enumerations nested in two
 * of them. Each record describes its wire layout in Fields(), while an EnumTraits specialisation
 * after the record maps its enumeration's values to names. The two are independent: the field list
 * needs just the enumeration type, so a change to a value has to be repeated by hand in the table.
 * Quests and nicknames leave out fields at their defaults, whereas achievements force out uid and
 * type and keep unset store ids null.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/records/enums.hpp"
#include "data/records/field_def.hpp"

// Game-data records of quests, platform achievements and nicknames.

namespace pallamore {

// A quest: a goal of one kind with a target and a reward.
struct MsgQuest final : ExtensibleRecord {
    MsgQuest() {}
    // These numbers are what the type field holds on the wire, so renumbering a member changes the
    // meaning of documents already written. New kinds need an unused number and an entry in
    // EnumTraits below.
    enum class QuestType : std::int32_t {
        Sell_Count_Food = 0,
        Skip_Hire = 1,
        Revenue_Per_Sec = 2,
        All_Same_Restaurant = 3,
        Fire_Count = 4,
        Chat_Count = 5,
        Collect_Count = 6,
        Video_Ad_Count = 7,
        Buy_Gem = 8,
        Sell_Count_Not_Mathched = 9,
        Skill_Count = 10,
        Balloon_Tap_Count = 11,
        Total_Store_Level = 12,
        Total_Store_Count = 13,
        Sell_Count_Type = 14,
        Facebook = 15,
    };

    enum class RewardType : std::int32_t {
        Nickname = 0,
        Chef = 1,
        Diamond = 2,
    };

    std::uint32_t uid = 0;
    std::uint32_t title = 0;  // string uid
    std::uint32_t desc = 0;   // string uid
    // Sell_Count_Food is 0, the value Field() takes as the default when no enumDefault is given.
    // Such a quest is written without a type field, so a missing type and an explicit
    // Sell_Count_Food are the same thing to a reader.
    QuestType type = QuestType::Sell_Count_Food;
    // Independent of target_type below, which is also a FoodType: this one travels as field 5, the
    // other as field 11, and setting one leaves the other at Korean.
    FoodType target_food_type = FoodType::Korean;
    std::uint32_t target_uid = 0;
    std::uint64_t target_value = 0;
    RewardType reward_type = RewardType::Nickname;
    std::uint32_t reward_uid = 0;
    NullableString icon{""};
    FoodType target_type = FoodType::Korean;
    std::uint64_t reward_amount = 0;

    static constexpr std::string_view kTypeName = "MsgQuest";
    static constexpr int kTypeKey = 19;

    static constexpr auto Fields() {
        using R = MsgQuest;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "title", &R::title, Fixed32),
            Field(3, "desc", &R::desc, Fixed32),
            Field(4, "type", &R::type, Varint),
            Field(5, "target_food_type", &R::target_food_type, Varint),
            Field(6, "target_uid", &R::target_uid, Fixed32),
            Field(7, "target_value", &R::target_value, Varint),
            Field(8, "reward_type", &R::reward_type, Varint),
            Field(9, "reward_uid", &R::reward_uid, Fixed32),
            Field(10, "icon", &R::icon, LengthDelimited),
            Field(11, "target_type", &R::target_type, Varint),
            Field(12, "reward_amount", &R::reward_amount, Varint),
        };
    }

    bool operator==(const MsgQuest&) const = default;
};

// An explicit specialisation cannot sit inside the record, so it follows at namespace scope. It
// must stay ahead of any use of EnumTraits for this type, or the program is ill-formed.
template <>
struct EnumTraits<MsgQuest::QuestType> {
    // The size is spelled out and has to grow with the list. With 17 and only 16 entries the code
    // would still compile, leaving a last element with default contents; with 15 the compiler
    // rejects the extra entry.
    static constexpr std::array<EnumMember, 16> kMembers{{
        {"Sell_Count_Food", 0},
        {"Skip_Hire", 1},
        {"Revenue_Per_Sec", 2},
        {"All_Same_Restaurant", 3},
        {"Fire_Count", 4},
        {"Chat_Count", 5},
        {"Collect_Count", 6},
        {"Video_Ad_Count", 7},
        {"Buy_Gem", 8},
        {"Sell_Count_Not_Mathched", 9},
        {"Skill_Count", 10},
        {"Balloon_Tap_Count", 11},
        {"Total_Store_Level", 12},
        {"Total_Store_Count", 13},
        {"Sell_Count_Type", 14},
        {"Facebook", 15},
    }};
    // Has to follow kMembers, since a static member's initialiser can name only members declared
    // before it.
    static constexpr EnumInfo kInfo{
        "MsgQuest.QuestType", "Protocol.MsgQuest+QuestType", 20, kMembers, true, 0, 15, -1, -1};
};

template <>
struct EnumTraits<MsgQuest::RewardType> {
    static constexpr std::array<EnumMember, 3> kMembers{{
        {"Nickname", 0},
        {"Chef", 1},
        {"Diamond", 2},
    }};
    static constexpr EnumInfo kInfo{
        "MsgQuest.RewardType", "Protocol.MsgQuest+RewardType", 21, kMembers, true, 0, 2, -1, -1};
};

// An achievement of the game-services provider. type starts at 0, no member: set it before writing.
struct MsgAchievement final : ExtensibleRecord {
    MsgAchievement() {}
    enum class AchievementType : std::int32_t {
        Build_Floor = 1,
        Build_Store = 2,
        Hire_Chef_Grade = 3,
    };

    std::uint32_t uid = 0;
    // The braces give 0, which is a valid value of the type because its underlying type is fixed,
    // but matches no enumerator. A switch over type therefore needs a path for values outside 1 to
    // 3.
    AchievementType type{};  // 0, no member
    std::uint32_t targetAmount = 0;
    std::uint32_t targetUid = 0;
    NullableString appstoreId;   // null until set
    NullableString playstoreId;  // null until set

    static constexpr std::string_view kTypeName = "MsgAchievement";
    static constexpr int kTypeKey = 1;

    static constexpr auto Fields() {
        using R = MsgAchievement;
        using enum Wire;
        using enum Rule;
        // AlwaysWritten on type means an achievement whose type was not set goes out with an
        // explicit 0 instead of being left out. A store id of "" is written as well; only a null
        // one is omitted.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32, AlwaysWritten),
            Field(2, "type", &R::type, Varint, AlwaysWritten),
            Field(3, "targetAmount", &R::targetAmount, Varint),
            Field(4, "targetUid", &R::targetUid, Fixed32),
            Field(5, "appstoreId", &R::appstoreId, LengthDelimited, NullMeansAbsent),
            Field(6, "playstoreId", &R::playstoreId, LengthDelimited, NullMeansAbsent),
        };
    }

    bool operator==(const MsgAchievement&) const = default;
};

template <>
struct EnumTraits<MsgAchievement::AchievementType> {
    // No entry has the value 0, so a lookup in this list finds no name for a freshly constructed
    // achievement's type.
    static constexpr std::array<EnumMember, 3> kMembers{{
        {"Build_Floor", 1},
        {"Build_Store", 2},
        {"Hire_Chef_Grade", 3},
    }};
    static constexpr EnumInfo kInfo{"MsgAchievement.AchievementType",
                                    "Protocol.MsgAchievement+AchievementType",
                                    2,
                                    kMembers,
                                    true,
                                    1,
                                    3,
                                    -1,
                                    -1};
};

// A nickname badge.
struct MsgNickName final : ExtensibleRecord {
    MsgNickName() {}
    std::uint32_t uid = 0;
    std::uint32_t title = 0;
    NullableString spriteName{""};

    static constexpr std::string_view kTypeName = "MsgNickName";
    static constexpr int kTypeKey = 17;

    static constexpr auto Fields() {
        using R = MsgNickName;
        using enum Wire;
        using enum Rule;
        // The uid and title take four bytes each as Fixed32, however small they are, but at 0 they
        // are skipped altogether.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "title", &R::title, Fixed32),
            Field(3, "spriteName", &R::spriteName, LengthDelimited),
        };
    }

    bool operator==(const MsgNickName&) const = default;
};

}  // namespace pallamore
