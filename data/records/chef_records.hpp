/*
 * Declares plain value records for chefs, each pairing its members with a compile-time table,
 * Fields(), that gives every member a field number, a text name, a member pointer and a wire kind.
 * Members and table are separate lists, so a change to one has to be made in the other. A chef
 * refers to its grade and its stat weights by uid, not by pointer, so both have to be looked up.
 * The skill enumeration nested in the chef record gets its EnumTraits specialisation right after
 * that record, ahead of code that asks for its EnumInfo.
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
#include "data/records/shared_records.hpp"

// Game-data records of chef templates, grades, sales per level and stat weights.

namespace pallamore {

// A chef template. Field numbers 17 and 19 are not used.
struct MsgChef final : ExtensibleRecord {
    // Declaring a constructor keeps the struct from being an aggregate: members are set by name
    // after construction, and a brace list of values in member order does not compile.
    MsgChef() {}
    enum class ChefSkill : std::int32_t {
        Marketing = 1,
        Tip = 2,
        Capacity = 3,
        Price = 4,
        Speed = 5,
        ClearGuest = 6,
        Exp = 7,
        NoSkill = 8,
    };

    std::uint32_t uid = 0;
    std::uint32_t name = 0;  // string uid
    std::uint32_t desc = 0;
    NullableString icon{""};
    NullableString object_template{""};  // template under "Chef/{0}"
    // Matched against MsgChefGrade::uid, not against MsgChefGrade::grade, which is a separate
    // number.
    std::uint32_t grade = 0;             // uid of a MsgChefGrade
    FoodType type = FoodType::Korean;
    std::uint32_t stat_type = 0;  // uid of a MsgChefStat
    std::uint64_t cost_min = 0;
    std::uint64_t cost_max = 0;
    float cost_inc = 0.0f;
    // ChefSkill has no member of value 0, so zero-initialising would give a value outside the
    // enumeration. The same default is repeated in the Fields() entry; change both together.
    ChefSkill skillType = ChefSkill::Marketing;
    float skill_value = 0.0f;
    std::uint32_t dialog_appear = 0;
    std::uint32_t dialog_success = 0;
    std::uint32_t dialog_fail = 0;
    std::uint32_t cost_dia = 0;    // gems for an immediate hire (varint)
    std::uint32_t skill_desc = 0;  // string uid
    float type_bonus = 0.0f;
    NullableString prefix{""};
    NullableString idle_sprite{""};
    bool isHidden = false;

    static constexpr std::string_view kTypeName = "MsgChef";
    static constexpr int kTypeKey = 3;

    static constexpr auto Fields() {
        using R = MsgChef;
        using enum Wire;
        using enum Rule;
        // The position in the tuple is not the field number: 1 to 16 sit at indexes 0 to 15, but
        // 18 is at index 16 and 24 at index 21. Numbers from 16 on need a two-byte header: 15 with
        // fixed32 gives 15 * 8 + 5 = 125, which fits one varint byte, while 16 gives 133.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "name", &R::name, Fixed32),
            Field(3, "desc", &R::desc, Fixed32),
            Field(4, "icon", &R::icon, LengthDelimited),
            Field(5, "object_template", &R::object_template, LengthDelimited),
            Field(6, "grade", &R::grade, Fixed32),
            Field(7, "type", &R::type, Varint),
            Field(8, "stat_type", &R::stat_type, Fixed32),
            Field(9, "cost_min", &R::cost_min, Varint),
            Field(10, "cost_max", &R::cost_max, Varint),
            Field(11, "cost_inc", &R::cost_inc, Fixed32),
            Field(12, "skillType", &R::skillType, Varint, SkipDefault, ChefSkill::Marketing),
            Field(13, "skill_value", &R::skill_value, Fixed32),
            Field(14, "dialog_appear", &R::dialog_appear, Fixed32),
            Field(15, "dialog_success", &R::dialog_success, Fixed32),
            Field(16, "dialog_fail", &R::dialog_fail, Fixed32),
            Field(18, "cost_dia", &R::cost_dia, Varint),
            Field(20, "skill_desc", &R::skill_desc, Fixed32),
            Field(21, "type_bonus", &R::type_bonus, Fixed32),
            Field(22, "prefix", &R::prefix, LengthDelimited),
            Field(23, "idle_sprite", &R::idle_sprite, LengthDelimited),
            Field(24, "isHidden", &R::isHidden, Varint),
        };
    }

    // Compares the ExtensibleRecord base first, then the members in order. Floats compare by
    // value, so a record holding a NaN is not equal even to itself.
    bool operator==(const MsgChef&) const = default;
};

template <>
struct EnumTraits<MsgChef::ChefSkill> {
    // The count is written by hand: a ninth entry fails to compile until it is raised, and a count
    // raised without an entry leaves a member with an empty name and value 0.
    static constexpr std::array<EnumMember, 8> kMembers{{
        {"Marketing", 1},
        {"Tip", 2},
        {"Capacity", 3},
        {"Price", 4},
        {"Speed", 5},
        {"ClearGuest", 6},
        {"Exp", 7},
        {"NoSkill", 8},
    }};
    // Being contiguous, membership is just 1 <= value <= 8, so 0 is refused without scanning the
    // table; a new skill 9 also needs the upper bound raised. The -1 pair turns the read alias
    // off.
    static constexpr EnumInfo kInfo{
        "MsgChef.ChefSkill", "Protocol.MsgChef+ChefSkill", 4, kMembers, true, 1, 8, -1, -1};
};

// Tuning of one chef grade.
struct MsgChefGrade final : ExtensibleRecord {
    MsgChefGrade() {}
    std::uint32_t uid = 0;
    std::uint32_t grade = 0;
    std::uint32_t initial_stat = 0;
    std::uint32_t stat_inc = 0;
    float type_bonus_inc = 0.0f;
    float weight_cost = 0.0f;
    // An absent price and a present one with default contents are different states, and operator==
    // tells them apart.
    std::optional<MsgPrice> cost_gradeUp;  // null when absent
    std::uint32_t max_lv = 0;

    static constexpr std::string_view kTypeName = "MsgChefGrade";
    static constexpr int kTypeKey = 5;

    static constexpr auto Fields() {
        using R = MsgChefGrade;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "grade", &R::grade, Varint),
            Field(3, "initial_stat", &R::initial_stat, Varint),
            Field(4, "stat_inc", &R::stat_inc, Varint),
            Field(5, "type_bonus_inc", &R::type_bonus_inc, Fixed32),
            Field(6, "weight_cost", &R::weight_cost, Fixed32),
            Field(7, "cost_gradeUp", &R::cost_gradeUp, LengthDelimited),
            Field(8, "max_lv", &R::max_lv, Varint),
        };
    }

    bool operator==(const MsgChefGrade&) const = default;
};

// The sales a chef needs to reach a level.
struct MsgChefSales final : ExtensibleRecord {
    MsgChefSales() {}
    std::uint32_t uid = 0;
    std::uint32_t lev = 0;
    // 64 bits wide, so totals above about 4.29 billion fit; as a varint 1,000,000 takes three
    // bytes and 5,000,000,000 takes five.
    std::uint64_t amount = 0;

    static constexpr std::string_view kTypeName = "MsgChefSales";
    static constexpr int kTypeKey = 6;

    static constexpr auto Fields() {
        using R = MsgChefSales;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "lev", &R::lev, Varint),
            Field(3, "amount", &R::amount, Varint),
        };
    }

    bool operator==(const MsgChefSales&) const = default;
};

// Weights of a stat roll.
struct MsgChefStat final : ExtensibleRecord {
    MsgChefStat() {}
    std::uint32_t uid = 0;
    float prob_stat_price = 0.0f;
    float prob_stat_guest = 0.0f;
    float prob_stat_speed = 0.0f;

    static constexpr std::string_view kTypeName = "MsgChefStat";
    static constexpr int kTypeKey = 7;

    static constexpr auto Fields() {
        using R = MsgChefStat;
        using enum Wire;
        using enum Rule;
        // Fixed32 is four bytes whatever the value, which suits floats: 1.0f has the bits
        // 0x3F800000, laid down low byte first as 00 00 80 3F.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "prob_stat_price", &R::prob_stat_price, Fixed32),
            Field(3, "prob_stat_guest", &R::prob_stat_guest, Fixed32),
            Field(4, "prob_stat_speed", &R::prob_stat_speed, Fixed32),
        };
    }

    bool operator==(const MsgChefStat&) const = default;
};

}  // namespace pallamore
