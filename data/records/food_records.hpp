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

// Game-data records of dishes, guest kinds, tip kinds and research resources.

namespace pallamore {

// One level of a dish, an element of MsgFood::upgrade_list.
struct MsgFoodUpgrade final : ExtensibleRecord {
    MsgFoodUpgrade() {}
    std::uint32_t lev = 0;
    std::uint64_t sell_price = 0;        // gold paid by one guest at this level, before bonuses
    std::optional<MsgPrice> learn_cost;  // null when absent; price of reaching this level

    static constexpr std::string_view kTypeName = "MsgFoodUpgrade";
    static constexpr int kTypeKey = 11;

    static constexpr auto Fields() {
        using R = MsgFoodUpgrade;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "lev", &R::lev, Varint),
            Field(2, "sell_price", &R::sell_price, Varint),
            Field(3, "learn_cost", &R::learn_cost, LengthDelimited),
        };
    }

    bool operator==(const MsgFoodUpgrade&) const = default;
};

// A dish. upgrade_list[i] describes level i + 1.
struct MsgFood final : ExtensibleRecord {
    MsgFood() {}
    std::uint32_t uid = 0;
    std::optional<MsgUidAndLevel>
        required_food;  // null when absent; dish that must be owned at a level first; null for none
    bool isHidden = false;
    std::vector<MsgFoodUpgrade> upgrade_list;
    FoodType type = FoodType::Korean;
    std::uint32_t required_level = 0;  // restaurant level of the same cuisine that unlocks the dish
    NullableString icon{""};
    std::uint32_t name = 0;         // string uid
    std::uint32_t desc = 0;         // string uid
    NullableString icon_small{""};  // sprite under "Food/Src/{0}"

    static constexpr std::string_view kTypeName = "MsgFood";
    static constexpr int kTypeKey = 10;

    static constexpr auto Fields() {
        using R = MsgFood;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "required_food", &R::required_food, LengthDelimited),
            Field(3, "isHidden", &R::isHidden, Varint),
            Field(4, "upgrade_list", &R::upgrade_list, LengthDelimited),
            Field(5, "type", &R::type, Varint),
            Field(6, "required_level", &R::required_level, Varint),
            Field(7, "icon", &R::icon, LengthDelimited),
            Field(8, "name", &R::name, Fixed32),
            Field(9, "desc", &R::desc, Fixed32),
            Field(10, "icon_small", &R::icon_small, LengthDelimited),
        };
    }

    bool operator==(const MsgFood&) const = default;
};

// A kind of guest.
struct MsgGuest final : ExtensibleRecord {
    MsgGuest() {}
    std::uint32_t uid = 0;
    NullableString object_template{""};  // template under "Guest/{0}"
    std::vector<MsgUidAndProb> food_probs;

    static constexpr std::string_view kTypeName = "MsgGuest";
    static constexpr int kTypeKey = 15;

    static constexpr auto Fields() {
        using R = MsgGuest;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "object_template", &R::object_template, LengthDelimited),
            Field(3, "food_probs", &R::food_probs, LengthDelimited),
        };
    }

    bool operator==(const MsgGuest&) const = default;
};

// A kind of tip.
struct MsgTip final : ExtensibleRecord {
    MsgTip() {}
    std::uint32_t uid = 0;
    NullableString object_template{""};
    std::uint64_t amount = 0;

    static constexpr std::string_view kTypeName = "MsgTip";
    static constexpr int kTypeKey = 34;

    static constexpr auto Fields() {
        using R = MsgTip;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "object_template", &R::object_template, LengthDelimited),
            Field(3, "amount", &R::amount, Varint),
        };
    }

    bool operator==(const MsgTip&) const = default;
};

// A research resource; MsgUser::resources counts them by position in the table.
struct MsgResource final : ExtensibleRecord {
    MsgResource() {}
    std::uint32_t uid = 0;
    NullableString icon{""};
    float prob = 0.0f;  // drop weight
    NullableString object_template{""};

    static constexpr std::string_view kTypeName = "MsgResource";
    static constexpr int kTypeKey = 25;

    static constexpr auto Fields() {
        using R = MsgResource;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "icon", &R::icon, LengthDelimited),
            Field(3, "prob", &R::prob, Fixed32),
            Field(4, "object_template", &R::object_template, LengthDelimited),
        };
    }

    bool operator==(const MsgResource&) const = default;
};

}  // namespace pallamore
