/*
 * Describes the rows of the uid table and the settings table as plain data that generic code can
 * walk member by member. Fields() gives each stored member a number, a name, a member pointer and
 * a wire form, so a member added to a struct but not to Fields() has no entry to be stored by. A
 * setting keeps one slot for each kind of value and a type that tells which slot counts.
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

// Game-data records of the uid table and the settings table.

namespace pallamore {

// An entry of the uid table: a uid and its dotted string id or settings key.
struct MsgUid final : ExtensibleRecord {
    MsgUid() {}
    std::uint32_t uid = 0;
    NullableString str_uid{""};

    static constexpr std::string_view kTypeName = "MsgUid";
    static constexpr int kTypeKey = 35;

    static constexpr auto Fields() {
        using R = MsgUid;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "str_uid", &R::str_uid, LengthDelimited),
        };
    }

    bool operator==(const MsgUid&) const = default;
};

// A named tunable value; type names the value field that carries it.
struct MsgSetting final : ExtensibleRecord {
    MsgSetting() {}
    enum class DataType : std::int32_t {
        Int = 1,
        String = 2,
        Float = 3,
        Uid = 4,
        Price = 5,
        Bool = 6,
    };

    std::uint32_t uid = 0;
    // Selects the slot to read, for example v_bool for Bool. Nothing here ties the two together,
    // so code that changes one must change the other. The value is not a field number: Bool is 6,
    // but v_bool is field 3.
    DataType type = DataType::Int;
    bool v_bool = false;
    std::int32_t v_int = 0;
    float v_float = 0.0f;
    std::uint32_t v_uid = 0;
    std::optional<MsgPrice> v_price;  // null when absent
    NullableString v_string{""};

    static constexpr std::string_view kTypeName = "MsgSetting";
    static constexpr int kTypeKey = 26;

    static constexpr auto Fields() {
        using R = MsgSetting;
        using enum Wire;
        using enum Rule;
        // DataType has no zero member, so the entry for type names Int as its default. It must
        // stay equal to the member's initial value.
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "type", &R::type, Varint, SkipDefault, DataType::Int),
            Field(3, "v_bool", &R::v_bool, Varint),
            Field(4, "v_int", &R::v_int, Varint),
            Field(5, "v_float", &R::v_float, Fixed32),
            Field(6, "v_uid", &R::v_uid, Fixed32),
            Field(7, "v_price", &R::v_price, LengthDelimited),
            Field(8, "v_string", &R::v_string, LengthDelimited),
        };
    }

    bool operator==(const MsgSetting&) const = default;
};

template <>
struct EnumTraits<MsgSetting::DataType> {
    // Repeats DataType by hand: a new enumerator needs a row here and a larger array size.
    static constexpr std::array<EnumMember, 6> kMembers{{
        {"Int", 1},
        {"String", 2},
        {"Float", 3},
        {"Uid", 4},
        {"Price", 5},
        {"Bool", 6},
    }};
    static constexpr EnumInfo kInfo{
        "MsgSetting.DataType", "Protocol.MsgSetting+DataType", 27, kMembers, true, 1, 6, -1, -1};
};

}  // namespace pallamore
