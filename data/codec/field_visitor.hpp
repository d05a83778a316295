#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "data/records/field_def.hpp"

// Generic access to the fields of any record, from the same declaration the codec uses.
//
//   ForEachField(record, visitor)   calls visitor(const FieldInfo&, member&) for every field in
//                                   ascending field number (member is const when record is);
//   RecordInfoOf<R>()               names, numbers and kinds of R's fields without a record;
//   ForEachFieldDef<R>(f)           calls f(def) with each compile-time FieldDef of R.
//
// A member is one of: std::uint32_t, std::int32_t, std::uint64_t, std::int64_t, float, bool,
// NullableString, an enumeration (see FieldInfo::enumInfo), std::optional<Record>, or a
// std::vector of std::uint32_t, std::uint64_t, float, std::string or a record.

namespace pallamore {

struct FieldInfo {
    std::uint32_t number;
    std::string_view name;  // as in the record tables
    FieldKind kind;         // of the value, or of each element of a list
    bool isList;
    Wire wire;                    // of the value, or of each element of a list
    Rule rule;                    // when the writer emits it
    std::int32_t enumDefault;     // default of an enumeration field
    const EnumInfo* enumInfo;     // the enumeration of an Enum field, else null
    std::string_view recordType;  // the record type of a Record field, else ""
};

struct RecordInfo {
    std::string_view name;  // "MsgUser"
    int typeKey;            // its key in the codec's type table
    std::span<const FieldInfo> fields;
};

namespace detail {

template <class Def>
constexpr FieldInfo MakeFieldInfo(const Def& def) {
    using E = typename Def::ElementT;
    const EnumInfo* enumInfo = nullptr;
    std::string_view recordType;
    if constexpr (Def::kKind == FieldKind::Enum) {
        enumInfo = &EnumTraits<E>::kInfo;
    } else if constexpr (Def::kKind == FieldKind::Record) {
        recordType = E::kTypeName;
    }
    return FieldInfo{def.number, def.name,        Def::kKind, Def::kIsList, def.wire,
                     def.rule,   def.enumDefault, enumInfo,   recordType};
}

template <RecordType R>
struct RecordSchema {
    static constexpr auto kFields = R::Fields();
    static constexpr std::size_t kCount = std::tuple_size_v<decltype(kFields)>;

    template <std::size_t... I>
    static constexpr std::array<FieldInfo, kCount> MakeInfos(std::index_sequence<I...>) {
        return {MakeFieldInfo(std::get<I>(kFields))...};
    }
    static constexpr std::array<FieldInfo, kCount> kInfos =
        MakeInfos(std::make_index_sequence<kCount>{});
    static constexpr RecordInfo kInfo{R::kTypeName, R::kTypeKey, kInfos};
};

}  // namespace detail

template <RecordType R>
constexpr const RecordInfo& RecordInfoOf() {
    return detail::RecordSchema<R>::kInfo;
}

template <RecordType R, class F>
constexpr void ForEachFieldDef(F&& f) {
    std::apply([&](const auto&... defs) { (f(defs), ...); }, detail::RecordSchema<R>::kFields);
}

template <class Rec, class V>
requires RecordType<std::remove_const_t<Rec>>
void ForEachField(Rec& record, V&& visitor) {
    using R = std::remove_const_t<Rec>;
    constexpr const auto& fields = detail::RecordSchema<R>::kFields;
    const auto& infos = detail::RecordSchema<R>::kInfos;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visitor(infos[I], record.*(std::get<I>(fields).member)), ...);
    }
    (std::make_index_sequence<detail::RecordSchema<R>::kCount>{});
}

}  // namespace pallamore
