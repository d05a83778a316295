#pragma once

#include <any>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/status.hpp"
#include "data/codec/field_visitor.hpp"
#include "data/records/records.hpp"

// The codec's type table by name: the 48 record types and the 13 enumerations.

namespace pallamore {

// One record type with type-erased codec entry points; the std::any holds the record by value.
struct RecordTypeEntry {
    std::string_view name;  // "MsgUser", "MsgGameData", ...
    int typeKey;
    const RecordInfo* info;
    std::any (*create)();  // a newly constructed record
    Expected<std::any> (*decode)(std::span<const std::uint8_t> source);
    // Appends the encoding of the record held by `record` (which must hold this type).
    Status (*encode)(const std::any& record, std::vector<std::uint8_t>& dest);
};

// The 48 record types in key order.
std::span<const RecordTypeEntry> RecordTypes();
// The record type of that name, or null.
const RecordTypeEntry* FindRecordType(std::string_view name);

// The 13 enumerations in key order.
std::span<const EnumInfo* const> EnumTypes();
// The enumeration of that name ("PriceType", "MsgChef.ChefSkill"), or null.
const EnumInfo* FindEnumType(std::string_view name);

// The key of a type name (record or enumeration) in the codec's type table, or -1.
int GetTypeKey(std::string_view name);

// Calls f(TypeTag<R>{}) for the record type named `name`; false when there is none. Lets generic
// code (the content tool, tests) run its own templates on a type chosen at run time.
template <class F>
bool WithRecordType(std::string_view name, F&& f) {
    bool found = false;
    ForEachType(AllRecordTypes{}, [&](auto tag) {
        using R = typename decltype(tag)::type;
        if (!found && R::kTypeName == name) {
            found = true;
            f(tag);
        }
    });
    return found;
}

}  // namespace pallamore
