/*
 * Holds translated texts and forbidden words in the same shape: a root record with one list of uid
 * and text pairs. A text carries no dotted id, so a lookup by id first needs the uid that belongs
 * to it. The lists keep their order and do not enforce unique uids.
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

// The string tables: one language's texts and the forbidden words.

namespace pallamore {

// One text with its uid.
struct MsgLocalizedString final : ExtensibleRecord {
    MsgLocalizedString() {}
    std::uint32_t uid = 0;
    NullableString text{""};

    static constexpr std::string_view kTypeName = "MsgLocalizedString";
    static constexpr int kTypeKey = 16;

    static constexpr auto Fields() {
        using R = MsgLocalizedString;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "uid", &R::uid, Fixed32),
            Field(2, "text", &R::text, LengthDelimited),
        };
    }

    bool operator==(const MsgLocalizedString&) const = default;
};

// The root of one language's string table.
struct MsgGameString final : ExtensibleRecord {
    MsgGameString() {}
    // A plain list, so finding a uid means a search or an index built by the caller.
    std::vector<MsgLocalizedString> strings;

    static constexpr std::string_view kTypeName = "MsgGameString";
    static constexpr int kTypeKey = 14;

    static constexpr auto Fields() {
        using R = MsgGameString;
        using enum Wire;
        using enum Rule;
        return std::tuple{
            Field(1, "strings", &R::strings, LengthDelimited),
        };
    }

    bool operator==(const MsgGameString&) const = default;
};

// The root of the forbidden-word table.
struct MsgGameForbiddenString final : ExtensibleRecord {
    MsgGameForbiddenString() {}
    std::vector<MsgLocalizedString> strings;

    static constexpr std::string_view kTypeName = "MsgGameForbiddenString";
    static constexpr int kTypeKey = 13;

    static constexpr auto Fields() {
        using R = MsgGameForbiddenString;
        using enum Wire;
        using enum Rule;
        // The same number, wire form and element type as in MsgGameString, so the encoded fields
        // do not show which table they belong to. The reader must know which root it expects;
        // kTypeName and kTypeKey tell the types apart.
        return std::tuple{
            Field(1, "strings", &R::strings, LengthDelimited),
        };
    }

    bool operator==(const MsgGameForbiddenString&) const = default;
};

}  // namespace pallamore
