/*
 * Describes what can be built and bought: restaurants with their levels, the tuning of a floor,
 * and regions. MsgStore owns its levels by value, and the small shared records supply prices,
 * weights and conditions inside them. References to other things are plain uids, which nothing
 * here resolves or checks. Fields() binds each member to its wire number, and that number, not the
 * position in the tuple, identifies a stored field.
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

// Game-data records of restaurants, floors and regions.

namespace pallamore {

// One level of a restaurant, an element of MsgStore::upgrade_list.
struct MsgStoreUpgrade final : ExtensibleRecord {
    // This empty constructor is user-provided, so the struct is not an aggregate: create it first
    // and then assign the members, because a braced list of values does not compile.
    MsgStoreUpgrade() {}
    std::uint32_t name = 0;  // string uid
    std::uint32_t desc = 0;
    // The text replaces {0}, so a value of cafe_1 would lead to Store/cafe_1.
    NullableString object_template{""};  // template under "Store/{0}"
    NullableString icon{""};
    std::uint32_t grade = 0;
    std::uint32_t lev = 0;
    std::optional<MsgPrice> cost;  // null when absent; price of reaching this level
    std::uint64_t required_sales = 0;
    // A value of 30 means one guest every two seconds on average.
    std::uint32_t guest_visit = 0;  // guests per minute
    // One 64-bit word, unlike a P_Gold price, which splits its amount at 10^16. The largest value
    // here, 18446744073709551615, would be price_upper 1844 and price 6744073709551615 in a
    // MsgPrice, so bring both to one form before comparing them.
    std::uint64_t gold_capacity = 0;
    std::vector<MsgUidAndProb> guest_probs;
    std::uint32_t food_sell = 0;                      // uid of the dish sold
    std::optional<MsgUidAndLevel> levelup_condition;  // null when absent; dish condition of
                                                      // reaching this level; null for none

    static constexpr std::string_view kTypeName = "MsgStoreUpgrade";
    static constexpr int kTypeKey = 33;

    static constexpr auto Fields() {
        using R = MsgStoreUpgrade;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "name", &R::name, Fixed32),
            Field(2, "desc", &R::desc, Fixed32),
            Field(3, "object_template", &R::object_template, LengthDelimited),
            Field(4, "icon", &R::icon, LengthDelimited),
            Field(5, "grade", &R::grade, Varint),
            Field(6, "lev", &R::lev, Varint),
            Field(7, "cost", &R::cost, LengthDelimited),
            Field(8, "required_sales", &R::required_sales, Varint),
            Field(9, "guest_visit", &R::guest_visit, Varint),
            Field(10, "gold_capacity", &R::gold_capacity, Varint),
            Field(11, "guest_probs", &R::guest_probs, LengthDelimited),
            Field(12, "food_sell", &R::food_sell, Fixed32),
            Field(13, "levelup_condition", &R::levelup_condition, LengthDelimited),
        };
    }

    // Compares the base part first and then the members in order. Two absent costs are equal, an
    // absent and a present one are not, and guest_probs must match in order as well as in content.
    bool operator==(const MsgStoreUpgrade&) const = default;
};

// A restaurant kind. Field number 3 is not used.
struct MsgStore final : ExtensibleRecord {
    MsgStore() {}
    std::uint32_t uid = 0;
    FoodType type = FoodType::Korean;
    std::vector<MsgStoreUpgrade> upgrade_list;
    // A list, so several conditions can stand side by side; an empty one states no condition.
    std::vector<MsgUidAndLevel> build_condition;
    std::uint32_t min_floor = 0;

    static constexpr std::string_view kTypeName = "MsgStore";
    static constexpr int kTypeKey = 32;

    static constexpr auto Fields() {
        using R = MsgStore;
        using enum Wire;
        using enum Rule;
        // Tuple positions and field numbers part after the second entry: upgrade_list is at index
        // 2 but has number 4. Code that looks a field up must use the number.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "type", &R::type, Varint),
            Field(4, "upgrade_list", &R::upgrade_list, LengthDelimited),
            Field(5, "build_condition", &R::build_condition, LengthDelimited),
            Field(6, "min_floor", &R::min_floor, Varint),
        };
    }

    bool operator==(const MsgStore&) const = default;
};

// Tuning by floor number.
struct MsgFloor final : ExtensibleRecord {
    MsgFloor() {}
    std::uint32_t uid = 0;
    std::uint32_t floor = 0;
    float weight_price = 0.0f;
    std::vector<MsgUidAndProb> tip_probs;
    // A grade is turned into an index by subtracting one, so grade 3 is element 2. Check for grade
    // 0 first, since an unsigned subtraction would wrap, and check the length, which is not fixed
    // here.
    std::vector<float> chef_grade_probs;  // element i: probability of grade i + 1
    float weight_build_cost = 0.0f;
    float tip_drop_prob = 0.0f;

    static constexpr std::string_view kTypeName = "MsgFloor";
    static constexpr int kTypeKey = 9;

    static constexpr auto Fields() {
        using R = MsgFloor;
        using enum Wire;
        using enum Rule;
        // chef_grade_probs is a list but is declared with the Fixed32 form of a single float,
        // while the list of records, tip_probs, is LengthDelimited. The wire form describes one
        // element, not the list as a whole.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "floor", &R::floor, Varint),
            Field(3, "weight_price", &R::weight_price, Fixed32),
            Field(4, "tip_probs", &R::tip_probs, LengthDelimited),
            Field(5, "chef_grade_probs", &R::chef_grade_probs, Fixed32),
            Field(6, "weight_build_cost", &R::weight_build_cost, Fixed32),
            Field(7, "tip_drop_prob", &R::tip_drop_prob, Fixed32),
        };
    }

    bool operator==(const MsgFloor&) const = default;
};

// A region of the map: one building of floors, bought once.
struct MsgRegion final : ExtensibleRecord {
    MsgRegion() {}
    std::uint32_t uid = 0;
    std::optional<MsgUidAndAmount> required_region;  // null when absent
    std::uint64_t required_revenue = 0;
    std::optional<MsgPrice> cost;        // null when absent
    // Independent of cost: either price can be present without the other, so test the one that is
    // about to be read.
    std::optional<MsgPrice> cost_quick;  // null when absent
    std::uint32_t title = 0;             // string uid
    // Kept as text, for example 255,128,0; splitting it and checking the range of each part is
    // left to the reader of the record.
    NullableString bgColor{""};          // "r,g,b" decimal
    NullableString bgSprite{""};
    NullableString groundSprite{""};

    static constexpr std::string_view kTypeName = "MsgRegion";
    static constexpr int kTypeKey = 22;

    static constexpr auto Fields() {
        using R = MsgRegion;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "required_region", &R::required_region, LengthDelimited),
            Field(3, "required_revenue", &R::required_revenue, Varint),
            Field(4, "cost", &R::cost, LengthDelimited),
            Field(5, "cost_quick", &R::cost_quick, LengthDelimited),
            Field(6, "title", &R::title, Fixed32),
            Field(7, "bgColor", &R::bgColor, LengthDelimited),
            Field(8, "bgSprite", &R::bgSprite, LengthDelimited),
            Field(9, "groundSprite", &R::groundSprite, LengthDelimited),
        };
    }

    bool operator==(const MsgRegion&) const = default;
};

}  // namespace pallamore
