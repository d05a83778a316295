/*
 * Fills our records with random values and prints them as text through the field visitor, which
 * hands each field's info and member to a callback. The C++ type of the member selects at compile
 * time how it is filled or printed, and records held in optionals and vectors lead back to
 * FillRecord and DumpRecord. Unknown fields are encoded by hand and appended to the record's
 * extension buffer. The text has to equal DumpPeer's character for character, so a change of
 * format must be made on both sides.
 */
#pragma once

// Our records' side of the interoperability test: random records built and dumped through the
// codec's field visitor, in the same canonical text form as DumpPeer (peer_messages.hpp).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "data/codec/field_visitor.hpp"
#include "data/records/records.hpp"
#include "tests/data/interop/interop_support.hpp"

namespace pallamore::interop {

// Declared early because the helpers below and these two functions call each other. The default
// depth may stand only here; repeating it at the definition would not compile.
template <RecordType R>
void FillRecord(R& record, std::mt19937_64& random, int depth = 4);
template <RecordType R>
std::string DumpRecord(const R& record);

namespace detail {

// The general template answers false and the specialization true, so that if constexpr can pick
// the branch for a member's type.
template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {};
template <class T>
struct IsVectorT : std::false_type {};
template <class T, class A>
struct IsVectorT<std::vector<T, A>> : std::true_type {};

// Writes seven bits per byte, lowest first, with the high bit set on every byte but the last. For
// example, 300 gives ac 02, and 0 still gives one byte, 00.
inline void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// The wire type takes the low three bits: number 100 with wire type 2 is 802, written as a2 06.
inline void PutTag(std::vector<std::uint8_t>& out, std::uint32_t number, std::uint32_t wireType) {
    PutVarint(out, (std::uint64_t{number} << 3) | wireType);
}

// One or two unknown fields in the minimal wire form, at numbers the record does not declare.
template <RecordType R>
void AddUnknownFields(R& record, std::mt19937_64& random) {
    const auto& fields = RecordInfoOf<R>().fields;
    auto declared = [&](std::uint32_t number) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const FieldInfo& f) { return f.number == number; });
    };
    // The result is dereferenced at once, so this call must return a buffer, whereas DumpRecord
    // accepts null from its own call.
    std::vector<std::uint8_t>& buffer = *record.GetExtensionObject(true);
    const int count = std::uniform_int_distribution<int>(1, 2)(random);
    for (int i = 0; i < count; ++i) {
        std::uint32_t number = 0;
        // A declared number would be read back as that field and be lost from the unknown bytes.
        // The loop ends only if the record leaves some number from 1 to 5000 free.
        do {
            number = std::uniform_int_distribution<std::uint32_t>(1, 5000)(random);
        } while (declared(number));
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 0:
                PutTag(buffer, number, 0);
                PutVarint(buffer, RandomBits(random, 64));
                break;
            case 1:
                PutTag(buffer, number, 5);
                for (int b = 0; b < 4; ++b) {
                    buffer.push_back(static_cast<std::uint8_t>(random()));
                }
                break;
            case 2:
                PutTag(buffer, number, 1);
                for (int b = 0; b < 8; ++b) {
                    buffer.push_back(static_cast<std::uint8_t>(random()));
                }
                break;
            case 3: {
                const std::string text = RandomText(random);
                PutTag(buffer, number, 2);
                // The length counts bytes, not characters, so a text of the single character c3 a9
                // has length 2.
                PutVarint(buffer, text.size());
                buffer.insert(buffer.end(), text.begin(), text.end());
                break;
            }
            default:
                // A group has no length; its start tag (3) and end tag (4) enclose the content and
                // must carry the same number. Field 1 lies inside the group, so it may equal a
                // number the record declares.
                PutTag(buffer, number, 3);
                PutTag(buffer, 1, 0);
                PutVarint(buffer, RandomBits(random, 16));
                PutTag(buffer, number, 4);
                break;
        }
    }
}

template <class M>
std::string DumpMember(const M& member);

template <class E>
std::string DumpElement(const E& element) {
    if constexpr (std::is_same_v<E, float>) {
        return FloatText(element, false);
    } else if constexpr (std::is_same_v<E, std::string>) {
        return QuoteText(element);
    } else if constexpr (std::is_base_of_v<ExtensibleRecord, E>) {
        return DumpRecord(element);
    } else {
        return std::to_string(element);
    }
}

template <class M>
std::string DumpMember(const M& member) {
    if constexpr (IsVectorT<M>::value) {
        std::string out = "[";
        for (std::size_t i = 0; i < member.size(); ++i) {
            out += (i ? "," : "") + DumpElement(member[i]);
        }
        return out + "]";
    } else if constexpr (IsOptionalT<M>::value) {
        return member ? DumpRecord(*member) : "null";
    } else if constexpr (std::is_same_v<M, NullableString>) {
        // A null prints as null under any rule, but DumpPeer does this only for null-means-absent
        // fields, so FillMember never assigns null to the others.
        return member.IsNull() ? "null" : QuoteText(member.Str());
    } else if constexpr (std::is_same_v<M, float>) {
        return FloatText(member, true);
    } else if constexpr (std::is_same_v<M, bool>) {
        // Needs its own branch, since std::to_string would print 1 or 0 where DumpPeer prints true
        // or false.
        return member ? "true" : "false";
    } else if constexpr (std::is_enum_v<M>) {
        return std::to_string(static_cast<std::int32_t>(member));
    } else {
        return std::to_string(member);
    }
}

template <class E>
E RandomElement(std::mt19937_64& random, int depth);

// Expects a freshly made member: lists are appended to, and where a chance fails the member keeps
// the value it has, which should be its default.
template <class M>
void FillMember(const FieldInfo& info, M& member, std::mt19937_64& random, int depth) {
    if constexpr (IsVectorT<M>::value) {
        using E = typename M::value_type;
        constexpr bool nested = std::is_base_of_v<ExtensibleRecord, E>;
        // Nesting in lists stops here, so RandomElement builds a record only at depth 1 or more
        // and passes down at least 0.
        if (nested && depth <= 0) {
            return;
        }
        const int count = std::uniform_int_distribution<int>(0, nested ? 3 : 5)(random);
        for (int i = 0; i < count; ++i) {
            member.push_back(RandomElement<E>(random, depth));
        }
    } else if constexpr (IsOptionalT<M>::value) {
        if (depth > 0 && Chance(random, 0.6)) {
            member.emplace();
            FillRecord(*member, random, depth - 1);
        }
    } else if constexpr (std::is_same_v<M, NullableString>) {
        // A string whose default is "" stays a text (a null there would read back as "").
        if (info.rule == Rule::NullMeansAbsent) {
            // Null, "" and a random text are equally likely. The first two must stay distinct on
            // the wire, as an absent field and a present empty one.
            const int choice = std::uniform_int_distribution<int>(0, 2)(random);
            member = choice == 0 ? NullableString()
                                 : NullableString(choice == 1 ? std::string() : RandomText(random));
        } else if (Chance(random, 0.6)) {
            member = NullableString(Chance(random, 0.2) ? std::string() : RandomText(random));
        }
    } else if constexpr (std::is_enum_v<M>) {
        // Always a member: an always-written enumeration whose default is no member could not be
        // written otherwise.
        const auto& members = info.enumInfo->members;
        // The member list must not be empty, or size() - 1 would wrap around.
        member = static_cast<M>(
            members[std::uniform_int_distribution<std::size_t>(0, members.size() - 1)(random)]
                .value);
    } else if constexpr (std::is_same_v<M, float>) {
        if (Chance(random, 0.6)) {
            member = RandomFloat(random, true);
        }
    } else if constexpr (std::is_same_v<M, bool>) {
        member = Chance(random, 0.5);
    } else {
        // A drawn 0 is kept, unlike in SetSingular: our writer has no presence bit to disagree
        // with, and the peer reads an omitted number as 0.
        if (Chance(random, 0.6)) {
            // The bit limit follows the width of the member, 32 for four bytes and 64 for eight,
            // so the cast drops no bits; in a signed type the top bit gives negative numbers.
            member = static_cast<M>(RandomBits(random, 8 * static_cast<int>(sizeof(M))));
        }
    }
}

template <class E>
E RandomElement(std::mt19937_64& random, int depth) {
    if constexpr (std::is_same_v<E, float>) {
        return RandomFloat(random, true);
    } else if constexpr (std::is_same_v<E, std::string>) {
        return Chance(random, 0.3) ? std::string() : RandomText(random);
    } else if constexpr (std::is_base_of_v<ExtensibleRecord, E>) {
        E element;
        FillRecord(element, random, depth - 1);
        return element;
    } else {
        return static_cast<E>(RandomBits(random, 8 * static_cast<int>(sizeof(E))));
    }
}

}  // namespace detail

// Random content in every field of `record` (lists of up to five values or three records, nested
// records down to `depth` levels), enumerations always members, and now and then unknown fields.
template <RecordType R>
void FillRecord(R& record, std::mt19937_64& random, int depth) {
    // The member arrives by reference, so FillMember changes the record itself.
    ForEachField(record, [&](const FieldInfo& info, auto& member) {
        detail::FillMember(info, member, random, depth);
    });
    if (Chance(random, 0.15)) {
        detail::AddUnknownFields(record, random);
    }
}

// The canonical dump of DumpPeer for one of our records.
template <RecordType R>
std::string DumpRecord(const R& record) {
    std::string out = std::string(R::kTypeName) + "{";
    // Relies on the visitor going through the fields in ascending number, the order into which
    // DumpPeer sorts its own.
    ForEachField(record, [&](const FieldInfo& info, const auto& member) {
        out += std::to_string(info.number) + ":" + std::string(info.name) + "=" +
               detail::DumpMember(member) + ";";
    });
    // Null means that the record has no unknown fields; it prints the same as an empty buffer.
    const auto* unknown = record.GetExtensionObject();
    return out + "?" + (unknown ? Hex(*unknown) : std::string()) + "}";
}

}  // namespace pallamore::interop
