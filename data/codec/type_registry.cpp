/*
 * Builds two compile-time tables, one of record types and one of enumerations, from AllRecordTypes
 * and AllEnumTypes, and searches them by name. Each record entry points to functions instantiated
 * for its type, so callers can create, decode and encode records as std::any without naming the
 * type. The pointers handed out refer to static data and stay valid.
 */
#include "data/codec/type_registry.hpp"

#include <array>
#include <string>
#include <utility>

#include "data/codec/serializer.hpp"

namespace pallamore {

namespace {

template <RecordType R>
std::any CreateRecord() {
    return std::any(R{});
}

template <RecordType R>
Expected<std::any> DecodeAny(std::span<const std::uint8_t> source) {
    Expected<R> record = Serializer().Deserialize<R>(source);
    if (!record) {
        return Expected<std::any>::Failure(record.Error());
    }
    return Expected<std::any>(std::any(std::move(*record)));
}

template <RecordType R>
Status EncodeAny(const std::any& record, std::vector<std::uint8_t>& dest) {
    // The pointer form of any_cast gives null for an empty std::any or another type instead of
    // throwing; dest is then left untouched.
    const R* value = std::any_cast<R>(&record);
    if (value == nullptr) {
        return Status::Failure("the record given is not a " + std::string(R::kTypeName));
    }
    return Serializer().Serialize(dest, *value);
}

// The expansion keeps the order of the type list, so the table is in key order only if the list
// is.
template <class... Rs>
constexpr std::array<RecordTypeEntry, sizeof...(Rs)> MakeRecordEntries(TypeList<Rs...>) {
    return {RecordTypeEntry{Rs::kTypeName, Rs::kTypeKey, &RecordInfoOf<Rs>(), &CreateRecord<Rs>,
                            &DecodeAny<Rs>, &EncodeAny<Rs>}...};
}

template <class... Es>
constexpr std::array<const EnumInfo*, sizeof...(Es)> MakeEnumEntries(TypeList<Es...>) {
    return {&EnumTraits<Es>::kInfo...};
}

constexpr auto kRecordEntries = MakeRecordEntries(AllRecordTypes{});
constexpr auto kEnumEntries = MakeEnumEntries(AllEnumTypes{});

}  // namespace

std::span<const RecordTypeEntry> RecordTypes() {
    return kRecordEntries;
}

const RecordTypeEntry* FindRecordType(std::string_view name) {
    for (const RecordTypeEntry& entry : kRecordEntries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::span<const EnumInfo* const> EnumTypes() {
    return kEnumEntries;
}

const EnumInfo* FindEnumType(std::string_view name) {
    for (const EnumInfo* info : kEnumEntries) {
        if (info->name == name) {
            return info;
        }
    }
    return nullptr;
}

// Records are searched first, so a name found in both tables would give the record's key.
int GetTypeKey(std::string_view name) {
    if (const RecordTypeEntry* entry = FindRecordType(name)) {
        return entry->typeKey;
    }
    if (const EnumInfo* info = FindEnumType(name)) {
        return info->typeKey;
    }
    return -1;
}

}  // namespace pallamore
