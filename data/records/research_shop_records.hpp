/*
 * Describes research items and shop entries, each with a field list for the codec and a name table
 * for its nested enumeration. The two records treat defaults in opposite ways: a research item
 * starts from usable values and omits those it still holds, while a shop entry starts with an
 * unset type and null strings and writes most of its scalars regardless. Prices come from the
 * shared records; resources are referred to by uid.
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

// Game-data records of research items and shop entries.

namespace pallamore {

// A research item: a recipe of resources that grants a permanent bonus.
struct MsgResearch final : ExtensibleRecord {
    MsgResearch() {}
    // Numbering starts at 1, so 0 is not a bonus type. That is why the field list below has to
    // state this enumeration's default.
    enum class BonusType : std::int32_t {
        Price = 1,
        Critical = 2,
        Build_Cost = 3,
        Exp = 4,
    };

    std::uint32_t uid = 0;
    std::uint32_t title = 0;  // string uid
    std::uint32_t desc = 0;
    NullableString icon{""};
    // Holds uids, not positions in the resource table, so reordering that table leaves recipes
    // intact. Equality compares slot by slot: the uids 7, 9 and 9, 7 make different recipes.
    std::vector<std::uint32_t> required_resources;  // one MsgResource uid per slot
    BonusType bonusType = BonusType::Price;
    float bonusValue = 0.0f;
    FoodType type = FoodType::Korean;
    bool isHidden = false;

    static constexpr std::string_view kTypeName = "MsgResearch";
    static constexpr int kTypeKey = 23;

    static constexpr auto Fields() {
        using R = MsgResearch;
        using enum Wire;
        using enum Rule;
        // Passing BonusType::Price stores 1 as the field's enumDefault, matching the member's
        // initial value. A Price item is then skipped and a new record already holds 1 when read.
        // If the argument were dropped, enumDefault would be 0: a stray 0 would be skipped and
        // come back as Price. For required_resources, Fixed32 describes each element, not the list
        // as a whole.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "title", &R::title, Fixed32),
            Field(3, "desc", &R::desc, Fixed32),
            Field(4, "icon", &R::icon, LengthDelimited),
            Field(5, "required_resources", &R::required_resources, Fixed32),
            Field(6, "bonusType", &R::bonusType, Varint, SkipDefault, BonusType::Price),
            Field(7, "bonusValue", &R::bonusValue, Fixed32),
            Field(8, "type", &R::type, Varint),
            Field(9, "isHidden", &R::isHidden, Varint),
        };
    }

    // bonusValue is compared as a float, so a record holding NaN there is unequal even to its own
    // copy. Unknown fields kept in the base count as well.
    bool operator==(const MsgResearch&) const = default;
};

template <>
struct EnumTraits<MsgResearch::BonusType> {
    static constexpr std::array<EnumMember, 4> kMembers{{
        {"Price", 1},
        {"Critical", 2},
        {"Build_Cost", 3},
        {"Exp", 4},
    }};
    static constexpr EnumInfo kInfo{"MsgResearch.BonusType",
                                    "Protocol.MsgResearch+BonusType",
                                    24,
                                    kMembers,
                                    true,
                                    1,
                                    4,
                                    -1,
                                    -1};
};

// A shop entry. type starts at 0, no member: set it before writing.
struct MsgShopItem final : ExtensibleRecord {
    MsgShopItem() {}
    enum class ShopItemType : std::int32_t {
        Cpi_Ad = 1,
        BuyGold = 2,
        BuyRandomGold = 3,
        ResetCoolTime = 4,
        AutoFire = 5,
        BuyGem = 6,
        Video_Ad = 7,
    };

    std::uint32_t uid = 0;
    std::uint32_t title = 0;              // string uid
    std::uint32_t desc = 0;               // string uid
    ShopItemType type{};                  // 0, no member
    std::optional<MsgPrice> price;        // null when absent
    // Null and "" are different states here and compare unequal. Str() gives "" for both, so code
    // that has to tell them apart must ask IsNull().
    NullableString icon;                  // null until set
    std::uint32_t amount = 0;             // gems a BuyGem purchase gives
    NullableString product_id_appstore;   // null until set
    NullableString product_id_playstore;  // null until set
    std::uint32_t button_text = 0;        // string uid

    static constexpr std::string_view kTypeName = "MsgShopItem";
    static constexpr int kTypeKey = 28;

    static constexpr auto Fields() {
        using R = MsgShopItem;
        using enum Wire;
        using enum Rule;
        // The rule is chosen per field: a title or amount of 0 is written, but a button_text of 0
        // is left out. Changing a rule changes the bytes produced for the same record, even though
        // a reader may end up with equal values.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32, AlwaysWritten),
            Field(2, "title", &R::title, Fixed32, AlwaysWritten),
            Field(3, "desc", &R::desc, Fixed32, AlwaysWritten),
            Field(4, "type", &R::type, Varint, AlwaysWritten),
            Field(5, "price", &R::price, LengthDelimited),
            Field(6, "icon", &R::icon, LengthDelimited, NullMeansAbsent),
            Field(7, "amount", &R::amount, Varint, AlwaysWritten),
            Field(8, "product_id_appstore", &R::product_id_appstore, LengthDelimited,
                  NullMeansAbsent),
            Field(9, "product_id_playstore", &R::product_id_playstore, LengthDelimited,
                  NullMeansAbsent),
            Field(10, "button_text", &R::button_text, Fixed32),
        };
    }

    bool operator==(const MsgShopItem&) const = default;
};

template <>
struct EnumTraits<MsgShopItem::ShopItemType> {
    // Repeats the enumerators by hand, with 1 to 7 and no entry for the initial 0. Adding a shop
    // item type means extending the enumeration, this list and its size together.
    static constexpr std::array<EnumMember, 7> kMembers{{
        {"Cpi_Ad", 1},
        {"BuyGold", 2},
        {"BuyRandomGold", 3},
        {"ResetCoolTime", 4},
        {"AutoFire", 5},
        {"BuyGem", 6},
        {"Video_Ad", 7},
    }};
    static constexpr EnumInfo kInfo{"MsgShopItem.ShopItemType",
                                    "Protocol.MsgShopItem+ShopItemType",
                                    29,
                                    kMembers,
                                    true,
                                    1,
                                    7,
                                    -1,
                                    -1};
};

}  // namespace pallamore
