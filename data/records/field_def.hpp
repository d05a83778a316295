#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/records/enum_info.hpp"
#include "data/records/extensible_record.hpp"
#include "data/records/nullable_string.hpp"

// The field declaration of the records. Every record lists its fields once, in its static
// Fields() function: number, name, member, wire form and write rule. The codec's read and write
// routines and the field visitor are all generated from that list.

namespace pallamore {

// The wire form of a field, or of each element of a list.
enum class Wire : std::uint8_t {
    Varint,           // wire type 0
    Fixed32,          // wire type 5
    LengthDelimited,  // wire type 2: strings and records
};

// When the writer emits a field.
enum class Rule : std::uint8_t {
    SkipDefault,      // skipped when it holds its default (0, 0.0, false, "", null, empty list)
    AlwaysWritten,    // written whatever it holds
    NullMeansAbsent,  // a string that starts null; written whenever it is not null, "" included
};

// The value kind of a field (of each element, for a list).
enum class FieldKind : std::uint8_t {
    UInt32,
    Int32,
    UInt64,
    Int64,
    Float,
    Bool,
    String,
    Enum,
    Record,
};

template <class T>
concept RecordType = std::is_base_of_v<ExtensibleRecord, T> && requires {
    T::Fields();
    T::kTypeName;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct ElementOf {
    using type = T;
};
template <class T, class A>
struct ElementOf<std::vector<T, A>> {
    using type = T;
};
template <class T>
struct ElementOf<std::optional<T>> {
    using type = T;
};

template <class T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        return FieldKind::UInt32;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return FieldKind::Int32;
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return FieldKind::UInt64;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return FieldKind::Int64;
    } else if constexpr (std::is_same_v<T, float>) {
        return FieldKind::Float;
    } else if constexpr (std::is_same_v<T, bool>) {
        return FieldKind::Bool;
    } else if constexpr (std::is_same_v<T, NullableString> || std::is_same_v<T, std::string>) {
        return FieldKind::String;
    } else if constexpr (std::is_enum_v<T>) {
        return FieldKind::Enum;
    } else {
        static_assert(std::is_base_of_v<ExtensibleRecord, T>, "unsupported record field type");
        return FieldKind::Record;
    }
}

}  // namespace detail

// One field of record `Rec`, held in member type `M`.
//   scalars:  std::uint32_t, std::int32_t, std::uint64_t, std::int64_t, float, bool,
//             NullableString, an enumeration of the model
//   record:   std::optional<R> (null when absent)
//   lists:    std::vector<E> with E one of uint32, uint64, float, std::string or a record
template <class Rec, class M>
struct FieldDef {
    using RecordT = Rec;
    using MemberT = M;
    using ElementT = typename detail::ElementOf<M>::type;

    static constexpr bool kIsList = detail::IsVector<M>::value;
    static constexpr bool kIsOptionalRecord = detail::IsOptional<M>::value;
    static constexpr FieldKind kKind = detail::KindOf<ElementT>();

    std::uint32_t number;
    std::string_view name;
    M Rec::*member;
    Wire wire;
    Rule rule;
    std::int32_t enumDefault;  // the default of an enumeration field (skip rule)
};

// Declares one field; `enumDefault` is given for enumeration fields whose default is not 0.
template <class Rec, class M, class D = std::int32_t>
constexpr FieldDef<Rec, M> Field(std::uint32_t number, std::string_view name, M Rec::*member,
                                 Wire wire, Rule rule = Rule::SkipDefault, D enumDefault = D{}) {
    using Def = FieldDef<Rec, M>;
    static_assert(!(Def::kIsList && Def::kIsOptionalRecord));
    return Def{number, name, member, wire, rule, static_cast<std::int32_t>(enumDefault)};
}

}  // namespace pallamore
