#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pallamore {

struct EnumMember {
    std::string_view name;
    std::int32_t value;
};

// Names, values and the accepted ranges of one enumeration of the data model.
struct EnumInfo {
    std::string_view name;           // as the records name it: "PriceType", "MsgChef.ChefSkill"
    std::string_view qualifiedName;  // as failure messages give it: "Protocol.MsgChef+ChefSkill"
    int typeKey;                     // the enumeration's key in the codec's type table
    std::span<const EnumMember> members;
    bool contiguous;  // the members are exactly minValue..maxValue
    std::int32_t minValue;
    std::int32_t maxValue;
    std::int32_t readAliasFrom;  // a value accepted on reading only and stored as readAliasTo
    std::int32_t readAliasTo;

    constexpr bool IsMember(std::int32_t value) const {
        if (contiguous) {
            return value >= minValue && value <= maxValue;
        }
        for (const EnumMember& member : members) {
            if (member.value == value) {
                return true;
            }
        }
        return false;
    }

    // The reading rule: true when `value` is accepted; it may be replaced by the stored value.
    constexpr bool AcceptOnRead(std::int32_t& value) const {
        if (readAliasFrom >= 0 && value == readAliasFrom) {
            value = readAliasTo;
            return true;
        }
        return IsMember(value);
    }

    // The first member of that value.
    constexpr std::optional<std::string_view> MemberName(std::int32_t value) const {
        for (const EnumMember& member : members) {
            if (member.value == value) {
                return member.name;
            }
        }
        return std::nullopt;
    }

    constexpr std::optional<std::int32_t> MemberValue(std::string_view memberName) const {
        for (const EnumMember& member : members) {
            if (member.name == memberName) {
                return member.value;
            }
        }
        return std::nullopt;
    }
};

// Specialised for every enumeration of the data model: `static constexpr EnumInfo kInfo`.
template <class E>
struct EnumTraits;

template <class E>
concept ModelEnum = requires {
    EnumTraits<E>::kInfo;
};

template <ModelEnum E>
constexpr const EnumInfo& EnumInfoOf() {
    return EnumTraits<E>::kInfo;
}

}  // namespace pallamore
