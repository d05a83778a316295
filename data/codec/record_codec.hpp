#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/codec/wire_format.hpp"
#include "data/records/field_def.hpp"

// The codec's read and write routines, generated for every record type from its Fields()
// declaration. Included by data/codec/serializer.cpp only, where every record type is
// instantiated once.

namespace pallamore::codec {

// The wire forms a field of each kind may declare.
template <class Def>
constexpr bool WireFits(const Def& def) {
    switch (Def::kKind) {
        case FieldKind::UInt32:
            return def.wire == Wire::Varint || def.wire == Wire::Fixed32;
        case FieldKind::Float:
            return def.wire == Wire::Fixed32;
        case FieldKind::String:
        case FieldKind::Record:
            return def.wire == Wire::LengthDelimited;
        default:
            return def.wire == Wire::Varint;
    }
}

template <RecordType R>
struct Schema {
    static constexpr auto kFields = R::Fields();
    using Fields = std::remove_const_t<decltype(kFields)>;
    static constexpr std::size_t kCount = std::tuple_size_v<Fields>;

    template <std::size_t I>
    using Def = std::tuple_element_t<I, Fields>;

    static constexpr std::uint32_t MaxNumber() {
        std::uint32_t max = 0;
        std::apply(
            [&](const auto&... defs) { ((max = defs.number > max ? defs.number : max), ...); },
            kFields);
        return max;
    }
    static constexpr bool Ascending() {
        std::uint32_t last = 0;
        bool ok = true;
        std::apply(
            [&](const auto&... defs) {
                ((ok = ok && defs.number > last, last = defs.number), ...);
            },
            kFields);
        return ok;
    }
    static constexpr bool WiresFit() {
        return std::apply([](const auto&... defs) { return (WireFits(defs) && ...); }, kFields);
    }
    // The most bytes the scalar fields from index I on can take; the writer reserves them at
    // once instead of per field.
    template <std::size_t I>
    static constexpr std::size_t ScalarBytesFrom() {
        if constexpr (I >= kCount) {
            return 0;
        } else {
            using D = Def<I>;
            constexpr auto& def = std::get<I>(kFields);
            constexpr bool scalar = !D::kIsList && !D::kIsOptionalRecord &&
                                    D::kKind != FieldKind::String && D::kKind != FieldKind::Record;
            constexpr std::size_t tagBytes = def.number < 16 ? 1 : (def.number < 2048 ? 2 : 5);
            return (scalar ? tagBytes + 10 : 0) + ScalarBytesFrom<I + 1>();
        }
    }
    static constexpr std::uint32_t kMaxNumber = MaxNumber();
    static_assert(Ascending(), "fields must be declared in ascending field number");
    static_assert(kMaxNumber <= 1000, "field numbers must stay small: they index a table");
    static_assert(WiresFit(), "a field's wire form does not fit its type");
};

inline constexpr std::uint32_t WireTypeOf(FieldKind kind, Wire wire) {
    switch (kind) {
        case FieldKind::String:
        case FieldKind::Record:
            return wire::kLengthDelimited;
        case FieldKind::Float:
            return wire::kFixed32;
        case FieldKind::UInt32:
            return wire == Wire::Fixed32 ? wire::kFixed32 : wire::kVarint;
        default:
            return wire::kVarint;
    }
}

// ------------------------------------------------------------------------------------------------
// Writing

// The state of one write: the output buffer and the failure text. The cursor is not kept here:
// every routine takes it and returns it (null after a failure), so that it stays in a register.
struct WriteContext {
    WriteContext(std::vector<std::uint8_t>& dest, std::size_t expected) : out(dest, expected) {}

    wire::Writer out;
    std::string error;
};

template <std::uint32_t Tag>
[[gnu::always_inline]] inline std::uint8_t* PutTag(std::uint8_t* cursor) {
    if constexpr (Tag < 0x80) {
        *cursor = static_cast<std::uint8_t>(Tag);
        return cursor + 1;
    } else if constexpr (Tag < 0x4000) {
        cursor[0] = static_cast<std::uint8_t>(Tag | 0x80);
        cursor[1] = static_cast<std::uint8_t>(Tag >> 7);
        return cursor + 2;
    } else {
        return wire::PutVarint(cursor, Tag);
    }
}

template <RecordType R>
std::uint8_t* WriteBody(WriteContext& context, const R& record, std::uint8_t* cursor);
template <RecordType R, bool RoomMade = false>
std::uint8_t* WriteBodyInline(WriteContext& context, const R& record, std::uint8_t* cursor);

// Records of a few fields are written in line where they are nested (the list items of the
// player's record, its stores among them, and of the game data's tables, prices): a call costs
// about as much as their fields.
template <RecordType R>
inline constexpr bool kWriteInline = std::tuple_size_v<decltype(R::Fields())> <= 6;

// Writes one value with its field header at `cursor` and returns the cursor after it, or null
// when the write fails (an enumeration value that is no member). `Reserved`: the room for a
// scalar was made before (with the record's other scalars).
template <class E, std::uint32_t Number, Wire W, bool Reserved = false>
[[gnu::always_inline]] inline std::uint8_t* WriteValue(WriteContext& context, const E& value,
                                                       std::uint8_t* cursor) {
    constexpr FieldKind kind = detail::KindOf<E>();
    constexpr std::uint32_t tag = (Number << 3) | WireTypeOf(kind, W);
    constexpr std::size_t tagSize = wire::VarintSize(tag);
    wire::Writer& out = context.out;
    if constexpr (kind == FieldKind::String) {
        const std::size_t size = value.size();
        cursor = out.Reserve(cursor, tagSize + 10 + size);
        cursor = PutTag<tag>(cursor);
        if (size < 0x80) [[likely]] {
            *cursor++ = static_cast<std::uint8_t>(size);
        } else {
            cursor = wire::PutVarintRoomy(cursor, size);
        }
        return wire::PutBytes(cursor, value.data(), size);
    } else if constexpr (kind == FieldKind::Record) {
        if constexpr (kWriteInline<E>) {
            // the header, the length and the record's scalars at once
            cursor = out.Reserve(cursor, tagSize + 1 + Schema<E>::template ScalarBytesFrom<0>());
        } else {
            cursor = out.Reserve(cursor, tagSize + 1);
        }
        cursor = PutTag<tag>(cursor);
        const std::size_t lengthAt = out.OffsetOf(cursor);
        if constexpr (kWriteInline<E>) {
            cursor = WriteBodyInline<E, true>(context, value, cursor + 1);
        } else {
            cursor = WriteBody(context, value, cursor + 1);
        }
        if (cursor == nullptr) [[unlikely]] {
            return nullptr;
        }
        return out.CloseBlock(lengthAt, cursor);
    } else {
        if constexpr (!Reserved) {
            cursor = out.Reserve(cursor, tagSize + 10);
        }
        cursor = PutTag<tag>(cursor);
        if constexpr (kind == FieldKind::Float) {
            return wire::PutFixed32(cursor, std::bit_cast<std::uint32_t>(value));
        } else if constexpr (kind == FieldKind::UInt32 && W == Wire::Fixed32) {
            return wire::PutFixed32(cursor, value);
        } else if constexpr (kind == FieldKind::Int32) {
            return wire::PutVarintRoomy(
                cursor, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
        } else if constexpr (kind == FieldKind::Int64) {
            return wire::PutVarintRoomy(cursor, static_cast<std::uint64_t>(value));
        } else if constexpr (kind == FieldKind::Bool) {
            *cursor = value ? 1 : 0;
            return cursor + 1;
        } else if constexpr (kind == FieldKind::Enum) {
            const auto number = static_cast<std::int32_t>(value);
            constexpr const EnumInfo& info = EnumTraits<E>::kInfo;
            if (!info.IsMember(number)) [[unlikely]] {
                context.error = "No wire-value is mapped to the enum " +
                                std::string(info.qualifiedName) + "." + std::to_string(number) +
                                " at position " + std::to_string(out.OffsetOf(cursor));
                return nullptr;
            }
            return wire::PutVarintRoomy(
                cursor, static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
        } else {
            static_assert(kind == FieldKind::UInt32 || kind == FieldKind::UInt64);
            return wire::PutVarintRoomy(cursor, value);
        }
    }
}

template <Rule Rl, class M>
inline bool HoldsDefault(const M& value, std::int32_t enumDefault) {
    if constexpr (std::is_same_v<M, NullableString>) {
        return Rl == Rule::NullMeansAbsent ? value.IsNull() : value.IsNullOrEmpty();
    } else if constexpr (std::is_enum_v<M>) {
        return static_cast<std::int32_t>(value) == enumDefault;
    } else if constexpr (std::is_same_v<M, float>) {
        return value == 0.0f;  // numerically: -0.0 is skipped, NaN is written
    } else {
        return value == M{};
    }
}

// Whether writing field I of R can fail (an enumeration, or a record that may hold one).
template <RecordType R, std::size_t I>
inline constexpr bool kWriteMayFail = [] {
    using Def = typename Schema<R>::template Def<I>;
    return Def::kKind == FieldKind::Enum || Def::kKind == FieldKind::Record;
}();

template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline std::uint8_t* WriteFieldAt(WriteContext& context, const R& record,
                                                         std::uint8_t* cursor) {
    using Def = typename Schema<R>::template Def<I>;
    static constexpr const Def& def = std::get<I>(Schema<R>::kFields);
    using E = typename Def::ElementT;
    const auto& value = record.*(def.member);
    constexpr std::size_t scalarsAfter = Schema<R>::template ScalarBytesFrom<I + 1>();
    wire::Writer& out = context.out;
    if constexpr (Def::kIsList) {
        if (value.empty()) {
            return cursor;
        }
        if constexpr (Def::kKind == FieldKind::Record || Def::kKind == FieldKind::String) {
            for (const E& element : value) {
                cursor = WriteValue<E, def.number, def.wire>(context, element, cursor);
                if constexpr (Def::kKind == FieldKind::Record) {
                    if (cursor == nullptr) [[unlikely]] {
                        return nullptr;
                    }
                }
            }
        } else {
            // numbers: room for the whole list at once
            constexpr std::uint32_t tag = (def.number << 3) | WireTypeOf(Def::kKind, def.wire);
            constexpr std::size_t most = wire::VarintSize(tag) + 10;
            cursor = out.Reserve(cursor, value.size() * most);
            for (const E& element : value) {
                cursor = WriteValue<E, def.number, def.wire, true>(context, element, cursor);
            }
        }
        return out.Reserve(cursor, scalarsAfter);
    } else if constexpr (Def::kIsOptionalRecord) {
        if (!value.has_value()) {
            return cursor;
        }
        cursor = WriteValue<E, def.number, def.wire>(context, *value, cursor);
        if (cursor == nullptr) [[unlikely]] {
            return nullptr;
        }
        return out.Reserve(cursor, scalarsAfter);
    } else if constexpr (std::is_same_v<E, NullableString>) {
        if (HoldsDefault<def.rule>(value, def.enumDefault)) {
            return cursor;
        }
        cursor = WriteValue<std::string, def.number, def.wire>(context, value.Str(), cursor);
        return out.Reserve(cursor, scalarsAfter);
    } else {
        // the room for this scalar was reserved with the record's or after the field before
        if constexpr (def.rule != Rule::AlwaysWritten) {
            if (HoldsDefault<def.rule>(value, def.enumDefault)) {
                return cursor;
            }
        }
        return WriteValue<E, def.number, def.wire, true>(context, value, cursor);
    }
}

// One field; false when the write failed (checked only where it can fail).
template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline bool WriteStep(WriteContext& context, const R& record,
                                             std::uint8_t*& cursor) {
    cursor = WriteFieldAt<R, I>(context, record, cursor);
    if constexpr (kWriteMayFail<R, I>) {
        return cursor != nullptr;
    } else {
        return true;
    }
}

template <RecordType R, std::size_t... I>
[[gnu::always_inline]] inline std::uint8_t* WriteInOrder(WriteContext& context, const R& record,
                                                         std::uint8_t* cursor,
                                                         std::index_sequence<I...>) {
    if (!(WriteStep<R, I>(context, record, cursor) && ...)) {
        return nullptr;
    }
    return cursor;
}

// Writes the fields of `record` in declaration order, then its unknown fields, at `cursor`;
// returns the cursor after them, or null when the write failed (the error is in `context`).
// `RoomMade`: the room for the record's scalars was made before.
template <RecordType R, bool RoomMade>
[[gnu::always_inline]] inline std::uint8_t* WriteBodyInline(WriteContext& context, const R& record,
                                                            std::uint8_t* cursor) {
    if constexpr (!RoomMade) {
        cursor = context.out.Reserve(cursor, Schema<R>::template ScalarBytesFrom<0>());
    }
    cursor =
        WriteInOrder<R>(context, record, cursor, std::make_index_sequence<Schema<R>::kCount>{});
    if (cursor == nullptr) [[unlikely]] {
        return nullptr;
    }
    if (const std::vector<std::uint8_t>* unknown = record.GetExtensionObject()) [[unlikely]] {
        cursor = context.out.Reserve(cursor, unknown->size());
        cursor = wire::PutBytes(cursor, unknown->data(), unknown->size());
    }
    return cursor;
}

template <RecordType R>
std::uint8_t* WriteBody(WriteContext& context, const R& record, std::uint8_t* cursor) {
    return WriteBodyInline(context, record, cursor);
}

// ------------------------------------------------------------------------------------------------
// Reading
//
// Every routine takes the cursor `p` and the end of the message being read, `limit`, and returns
// the cursor after what it read, or null after a failure (recorded in the reader): the position
// stays in registers.

using Cursor = const std::uint8_t*;

inline Cursor WrongWireType(wire::Reader& in, Cursor p, std::uint32_t number,
                            std::uint32_t wireType, const char* expected) {
    return in.Fail(p, "field " + std::to_string(number) + " has wire type " +
                          std::to_string(wireType) + ", which cannot be read as " + expected);
}

[[gnu::noinline]] inline Cursor TooWide(wire::Reader& in, Cursor p, std::uint32_t number,
                                        std::uint64_t raw) {
    return in.Fail(p, "field " + std::to_string(number) + ": the value " + std::to_string(raw) +
                          " is too wide for a uint32");
}

template <class T>
inline Cursor ReadInteger(wire::Reader& in, Cursor p, Cursor limit, std::uint32_t wireType, T& out,
                          std::uint32_t number) {
    std::uint64_t raw = 0;
    switch (wireType) {
        case wire::kVarint:
            p = in.ReadVarint(p, limit, raw);
            if (p == nullptr) {
                return nullptr;
            }
            break;
        case wire::kFixed32: {
            std::uint32_t bits = 0;
            p = in.ReadFixed32(p, limit, bits);
            if (p == nullptr) {
                return nullptr;
            }
            if constexpr (std::is_signed_v<T>) {
                raw = static_cast<std::uint64_t>(
                    static_cast<std::int64_t>(std::bit_cast<std::int32_t>(bits)));
            } else {
                raw = bits;
            }
            break;
        }
        case wire::kFixed64:
            p = in.ReadFixed64(p, limit, raw);
            if (p == nullptr) {
                return nullptr;
            }
            break;
        default:
            return WrongWireType(in, p, number, wireType, "an integer");
    }
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        if (raw > std::numeric_limits<std::uint32_t>::max()) {
            return TooWide(in, p, number, raw);
        }
        out = static_cast<std::uint32_t>(raw);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        const auto value = static_cast<std::int64_t>(raw);
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return in.Fail(p, "field " + std::to_string(number) + ": the value " +
                                  std::to_string(value) + " is too wide for an int32");
        }
        out = static_cast<std::int32_t>(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        out = static_cast<std::int64_t>(raw);
    } else {
        static_assert(std::is_same_v<T, std::uint64_t>);
        out = raw;
    }
    return p;
}

inline Cursor ReadBool(wire::Reader& in, Cursor p, Cursor limit, std::uint32_t wireType, bool& out,
                       std::uint32_t number) {
    std::uint64_t raw = 0;
    p = ReadInteger(in, p, limit, wireType, raw, number);
    if (p == nullptr) {
        return nullptr;
    }
    if (raw > 1) {
        return in.Fail(p, "field " + std::to_string(number) + ": a bool holds " +
                              std::to_string(raw) + ", not 0 or 1");
    }
    out = raw == 1;
    return p;
}

inline Cursor ReadFloat(wire::Reader& in, Cursor p, Cursor limit, std::uint32_t wireType,
                        float& out, std::uint32_t number) {
    if (wireType == wire::kFixed32) {
        std::uint32_t bits = 0;
        p = in.ReadFixed32(p, limit, bits);
        if (p != nullptr) {
            out = std::bit_cast<float>(bits);
        }
        return p;
    }
    if (wireType == wire::kFixed64) {
        std::uint64_t bits = 0;
        p = in.ReadFixed64(p, limit, bits);
        if (p != nullptr) {
            out = static_cast<float>(std::bit_cast<double>(bits));
        }
        return p;
    }
    return WrongWireType(in, p, number, wireType, "a float");
}

template <class E>
inline Cursor ReadNumber(wire::Reader& in, Cursor p, Cursor limit, std::uint32_t wireType, E& out,
                         std::uint32_t number) {
    if constexpr (std::is_same_v<E, float>) {
        return ReadFloat(in, p, limit, wireType, out, number);
    } else {
        return ReadInteger(in, p, limit, wireType, out, number);
    }
}

template <class S>
inline Cursor ReadString(wire::Reader& in, Cursor p, Cursor limit, std::uint32_t wireType, S& out,
                         std::uint32_t number) {
    if (wireType != wire::kLengthDelimited) {
        return WrongWireType(in, p, number, wireType, "a string");
    }
    std::size_t length = 0;
    p = in.ReadLength(p, limit, length);
    if (p == nullptr) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(p);
    if constexpr (std::is_same_v<S, NullableString>) {
        out.Assign(text, length);
    } else if (length > out.capacity()) {
        out = std::string(text, length);  // allocated once at its size
    } else {
        out.assign(text, length);
    }
    return p + length;
}

template <class E, Wire W>
inline Cursor ReadPacked(wire::Reader& in, Cursor p, Cursor limit, std::vector<E>& list,
                         std::uint32_t number) {
    std::size_t length = 0;
    p = in.ReadLength(p, limit, length);
    if (p == nullptr) {
        return nullptr;
    }
    constexpr std::uint32_t elementWireType = WireTypeOf(detail::KindOf<E>(), W);
    if constexpr (elementWireType == wire::kFixed32) {
        list.reserve(list.size() + length / 4);
    }
    const Cursor blockEnd = p + length;
    while (p < blockEnd) {
        E element{};
        p = ReadNumber(in, p, blockEnd, elementWireType, element, number);
        if (p == nullptr) {
            return nullptr;
        }
        list.push_back(element);
    }
    return p;
}

// Captures the field whose header was just read, re-encoded in minimal form.
inline Cursor CaptureField(wire::Reader& in, Cursor p, Cursor limit,
                           std::vector<std::uint8_t>& buffer, std::uint32_t number,
                           std::uint32_t wireType) {
    const std::uint64_t tag = (static_cast<std::uint64_t>(number) << 3) | wireType;
    switch (wireType) {
        case wire::kVarint: {
            std::uint64_t value = 0;
            p = in.ReadVarint(p, limit, value);
            if (p == nullptr) {
                return nullptr;
            }
            wire::AppendVarint(buffer, tag);
            wire::AppendVarint(buffer, value);
            return p;
        }
        case wire::kFixed64:
        case wire::kFixed32: {
            const std::size_t size = wireType == wire::kFixed64 ? 8 : 4;
            if (static_cast<std::size_t>(limit - p) < size) {
                return in.Fail(
                    p, "truncated input: a fixed-width value runs past the end of its message");
            }
            wire::AppendVarint(buffer, tag);
            buffer.insert(buffer.end(), p, p + size);
            return p + size;
        }
        case wire::kLengthDelimited: {
            std::size_t length = 0;
            p = in.ReadLength(p, limit, length);
            if (p == nullptr) {
                return nullptr;
            }
            wire::AppendVarint(buffer, tag);
            wire::AppendVarint(buffer, length);
            buffer.insert(buffer.end(), p, p + length);
            return p + length;
        }
        case wire::kStartGroup: {
            if (!in.EnterNested(p)) {
                return nullptr;
            }
            wire::AppendVarint(buffer, tag);
            while (true) {
                if (p >= limit) {
                    return in.Fail(p, "the group of field " + std::to_string(number) +
                                          " has no end-group marker");
                }
                std::uint64_t innerTag = 0;
                p = in.ReadVarint(p, limit, innerTag);
                if (p == nullptr) {
                    return nullptr;
                }
                const auto innerNumber = static_cast<std::uint32_t>(innerTag >> 3);
                const auto innerWireType = static_cast<std::uint32_t>(innerTag & 7);
                if (innerTag > 0xFFFFFFFFu || innerNumber == 0) {
                    return in.Fail(p, "invalid field number in a field header");
                }
                if (innerWireType == wire::kEndGroup) {
                    if (innerNumber != number) {
                        return in.Fail(
                            p, "an end-group marker for field " + std::to_string(innerNumber) +
                                   " closes the group of field " + std::to_string(number));
                    }
                    wire::AppendVarint(buffer, innerTag);
                    in.LeaveNested();
                    return p;
                }
                p = CaptureField(in, p, limit, buffer, innerNumber, innerWireType);
                if (p == nullptr) {
                    return nullptr;
                }
            }
        }
        default:
            return in.Fail(p, "field " + std::to_string(number) + " has the unknown wire type " +
                                  std::to_string(wireType));
    }
}

template <RecordType R>
Cursor ReadBody(wire::Reader& in, Cursor p, Cursor limit, R& record, std::uint32_t groupNumber);
template <RecordType R>
Cursor ReadBodyInline(wire::Reader& in, Cursor p, Cursor limit, R& record,
                      std::uint32_t groupNumber);

// Records of a few fields are read in line where they are nested (the list items of the player's
// record and of the game data's tables): a call costs about as much as their fields.
template <RecordType R>
inline constexpr bool kReadInline = Schema<R>::kCount <= 6;

// A length-delimited record whose fields end before its length does (a group's end-group marker
// inside it).
[[gnu::noinline]] inline Cursor NotReadToEnd(wire::Reader& in, Cursor p, std::uint32_t number) {
    return in.Fail(p, "the record of field " + std::to_string(number) + " was not read to its end");
}

// A nested record given length-delimited (wire type 2) or as a group (wire type 3).
template <RecordType Sub>
[[gnu::always_inline]] inline Cursor ReadNested(wire::Reader& in, Cursor p, Cursor limit,
                                                Sub& record, std::uint32_t wireType,
                                                std::uint32_t number) {
    if (wireType != wire::kLengthDelimited && wireType != wire::kStartGroup) {
        return WrongWireType(in, p, number, wireType, "a record");
    }
    if (!in.EnterNested(p)) {
        return nullptr;
    }
    if (wireType == wire::kLengthDelimited) {
        std::size_t length = 0;
        p = in.ReadLength(p, limit, length);
        if (p == nullptr) {
            return nullptr;
        }
        const Cursor end = p + length;
        if constexpr (kReadInline<Sub>) {
            p = ReadBodyInline(in, p, end, record, 0);
        } else {
            p = ReadBody(in, p, end, record, 0);
        }
        if (p != nullptr && p < end) [[unlikely]] {
            p = NotReadToEnd(in, p, number);
        }
    } else {
        p = ReadBody(in, p, limit, record, number);
    }
    in.LeaveNested();
    return p;
}

// A number in its declared wire form (`declared`) inline, in any other form it can take through
// ReadNumber.
template <class M, std::uint32_t declared>
[[gnu::always_inline]] inline Cursor ReadScalar(wire::Reader& in, Cursor p, Cursor limit,
                                                std::uint32_t wireType, M& value,
                                                std::uint32_t number) {
    if constexpr (declared == wire::kFixed32) {
        // the declared form first: 4 bytes
        if (wireType == wire::kFixed32 && limit - p >= 4) {
            value = std::bit_cast<M>(wire::GetFixed32(p));
            return p + 4;
        }
    } else if constexpr (std::is_same_v<M, std::uint64_t>) {
        if (wireType == wire::kVarint) {
            return in.ReadVarint(p, limit, value);
        }
    } else if constexpr (std::is_same_v<M, std::uint32_t>) {
        // the declared form first, inline
        if (wireType == wire::kVarint) {
            std::uint64_t raw = 0;
            p = in.ReadVarint(p, limit, raw);
            if (p == nullptr) {
                return nullptr;
            }
            if (raw > std::numeric_limits<std::uint32_t>::max()) [[unlikely]] {
                return TooWide(in, p, number, raw);
            }
            value = static_cast<std::uint32_t>(raw);
            return p;
        }
    }
    return ReadNumber(in, p, limit, wireType, value, number);
}

// The first and second byte of a field header as the writer emits it (headers of one or two bytes).
template <std::uint64_t Tag>
struct HeaderBytes {
    static constexpr std::size_t kSize = wire::VarintSize(Tag);
    static_assert(kSize <= 2, "field numbers are small");
    static constexpr auto kFirst =
        static_cast<std::uint8_t>(kSize == 1 ? Tag : ((Tag & 0x7F) | 0x80));
    static constexpr auto kSecond = static_cast<std::uint8_t>(Tag >> 7);
};

// How many entries of a list field with header Tag follow one another from `p` (the value of
// the entry whose header was just read) up to `end`, counting this one; used to size a list once.
// Only the run of consecutive entries is counted (a list is written as one run), so the scan ends
// at the first other field: reading a message with many lists does not scan it once per list. A
// later run of the same field grows the list as usual. It stops early at anything unusual
// (malformed bytes), which the read itself then meets, and never looks past `end`.
template <std::uint64_t Tag>
inline std::size_t CountRun(const std::uint8_t* p, const std::uint8_t* end) {
    using Header = HeaderBytes<Tag>;
    constexpr std::uint32_t wireType = Tag & 7;
    std::size_t count = 1;
    while (true) {
        if constexpr (wireType == wire::kFixed32) {
            if (end - p < 4) {
                return count;
            }
            p += 4;
        } else {
            // a varint: the value, or the length of a length-delimited one
            std::uint64_t value = 0;
            if (p != end && *p < 0x80) [[likely]] {
                value = *p++;
            } else {
                for (int shift = 0;; shift += 7) {
                    if (p == end || shift > 63) {
                        return count;
                    }
                    const std::uint8_t byte = *p++;
                    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
                    if (byte < 0x80) {
                        break;
                    }
                }
            }
            if constexpr (wireType == wire::kLengthDelimited) {
                if (value > static_cast<std::uint64_t>(end - p)) {
                    return count;
                }
                p += value;
            }
        }
        if (static_cast<std::size_t>(end - p) < Header::kSize || p[0] != Header::kFirst ||
            (Header::kSize == 2 && p[1] != Header::kSecond)) {
            return count;
        }
        p += Header::kSize;
        ++count;
    }
}

template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline Cursor ReadFieldAt(wire::Reader& in, Cursor p, Cursor limit,
                                                 R& record, std::uint32_t wireType) {
    using Def = typename Schema<R>::template Def<I>;
    static constexpr const Def& def = std::get<I>(Schema<R>::kFields);
    using M = typename Def::MemberT;
    using E = typename Def::ElementT;
    constexpr std::uint32_t number = def.number;
    M& value = record.*(def.member);
    if constexpr (Def::kIsList) {
        constexpr std::uint32_t declared = WireTypeOf(Def::kKind, def.wire);
        if (value.empty() && wireType == declared) {
            value.reserve(CountRun<(std::uint64_t{number} << 3) | declared>(p, limit));
        }
        if constexpr (Def::kKind == FieldKind::Record) {
            return ReadNested(in, p, limit, value.emplace_back(), wireType, number);
        } else if constexpr (Def::kKind == FieldKind::String) {
            return ReadString(in, p, limit, wireType, value.emplace_back(), number);
        } else {
            if (wireType == wire::kLengthDelimited) {
                return ReadPacked<E, def.wire>(in, p, limit, value, number);
            }
            E element{};
            p = ReadScalar<E, declared>(in, p, limit, wireType, element, number);
            if (p == nullptr) {
                return nullptr;
            }
            value.push_back(element);
            return p;
        }
    } else if constexpr (Def::kIsOptionalRecord) {
        if (!value.has_value()) {
            value.emplace();
        }
        return ReadNested(in, p, limit, *value, wireType, number);
    } else if constexpr (Def::kKind == FieldKind::String) {
        return ReadString(in, p, limit, wireType, value, number);
    } else if constexpr (Def::kKind == FieldKind::Enum) {
        std::int32_t raw = 0;
        p = ReadInteger(in, p, limit, wireType, raw, number);
        if (p == nullptr) {
            return nullptr;
        }
        constexpr const EnumInfo& info = EnumTraits<M>::kInfo;
        if (!info.AcceptOnRead(raw)) [[unlikely]] {
            return in.FailWith("No " + std::string(info.qualifiedName) +
                               " enum is mapped to the wire-value " + std::to_string(raw));
        }
        value = static_cast<M>(raw);
        return p;
    } else if constexpr (Def::kKind == FieldKind::Bool) {
        // the declared form first: one byte, 0 or 1
        if (wireType == wire::kVarint && p < limit && *p <= 1) {
            value = *p == 1;
            return p + 1;
        }
        return ReadBool(in, p, limit, wireType, value, number);
    } else {
        return ReadScalar<M, WireTypeOf(Def::kKind, def.wire)>(in, p, limit, wireType, value,
                                                               number);
    }
}

template <RecordType R>
struct ReadTable {
    using Handler = Cursor (*)(wire::Reader&, Cursor, Cursor, R&, std::uint32_t);
    static constexpr std::uint32_t kMaxNumber = Schema<R>::kMaxNumber;

    template <std::size_t... I>
    static constexpr std::array<Handler, kMaxNumber + 1> Make(std::index_sequence<I...>) {
        std::array<Handler, kMaxNumber + 1> table{};
        ((table[std::get<I>(Schema<R>::kFields).number] = &ReadFieldAt<R, I>), ...);
        return table;
    }
    static constexpr std::array<Handler, kMaxNumber + 1> kHandlers =
        Make(std::make_index_sequence<Schema<R>::kCount>{});
};

// The field header of field I of R as the writer emits it (for a list: each element's).
template <RecordType R, std::size_t I>
inline constexpr std::uint64_t kDeclaredTag = [] {
    using Def = typename Schema<R>::template Def<I>;
    constexpr const Def& def = std::get<I>(Schema<R>::kFields);
    return (static_cast<std::uint64_t>(def.number) << 3) | WireTypeOf(Def::kKind, def.wire);
}();

// How one step of the read loop ended. More: the next header is read; End: the message's bytes are
// used up; GroupEnd: its end-group marker was read.
enum class Step : std::uint8_t { More, End, GroupEnd, Failed };

// Reads field I when `tag` is its declared header, and again while the next header is the same
// (the entries of a list); leaves the next header in `tag`. The same routine as the table's,
// with the wire type known.
template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline Step ReadOneThenHeader(wire::Reader& in, Cursor& p, Cursor limit,
                                                     R& record, std::uint64_t& tag) {
    constexpr std::uint64_t declared = kDeclaredTag<R, I>;
    p = ReadFieldAt<R, I>(in, p, limit, record, static_cast<std::uint32_t>(declared & 7));
    if (p == nullptr) {
        return Step::Failed;
    }
    if (p >= limit) {
        return Step::End;
    }
    p = in.ReadVarint(p, limit, tag);
    return p != nullptr ? Step::More : Step::Failed;
}

// After the last entry of a run: the end of the message, or the next header.
[[gnu::always_inline]] inline Step NextHeader(wire::Reader& in, Cursor& p, Cursor limit,
                                              std::uint64_t& tag) {
    if (p >= limit) {
        return Step::End;
    }
    p = in.ReadVarint(p, limit, tag);
    return p != nullptr ? Step::More : Step::Failed;
}

template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline Step ReadRun(wire::Reader& in, Cursor& p, Cursor limit, R& record,
                                           std::uint64_t& tag) {
    using Def = typename Schema<R>::template Def<I>;
    static constexpr const Def& def = std::get<I>(Schema<R>::kFields);
    constexpr std::uint64_t declared = kDeclaredTag<R, I>;
    constexpr auto wireType = static_cast<std::uint32_t>(declared & 7);
    using Header = HeaderBytes<declared>;
    if constexpr (!Def::kIsList) {
        // Straight on: a field that comes again (the last occurrence wins) is read through the
        // table like any field out of order.
        return ReadOneThenHeader<R, I>(in, p, limit, record, tag);
    } else if constexpr (Def::kKind != FieldKind::Record && Def::kKind != FieldKind::String) {
        // A list of numbers, one entry per element. The count of the run has seen the header of
        // every entry after the first and the bytes of every value but the last, so the list is
        // grown once and each value read into its place; every value is still checked as read.
        using E = typename Def::ElementT;
        auto& list = record.*(def.member);
        const std::size_t count = CountRun<declared>(p, limit);
        const std::size_t at = list.size();
        list.resize(at + count);
        E* out = list.data() + at;
        for (std::size_t i = 0;;) {
            p = ReadScalar<E, wireType>(in, p, limit, wireType, out[i], def.number);
            if (p == nullptr) {
                return Step::Failed;
            }
            if (++i == count) {
                break;
            }
            p += Header::kSize;
        }
        return NextHeader(in, p, limit, tag);
    } else if constexpr (Def::kKind == FieldKind::Record) {
        // A list of records, one entry per element: the entries of the run are siblings, read at
        // one nesting level entered once. As for numbers, the count of the run has seen every
        // header but the first and every length but the last; a length and a record are still
        // checked as read.
        using E = typename Def::ElementT;
        auto& list = record.*(def.member);
        const std::size_t count = CountRun<declared>(p, limit);
        if (list.empty()) {
            list.reserve(count);
        }
        if (!in.EnterNested(p)) {
            return Step::Failed;
        }
        for (std::size_t i = 0;;) {
            E& element = list.emplace_back();
            std::size_t length = 0;
            p = in.ReadLength(p, limit, length);
            if (p == nullptr) {
                return Step::Failed;
            }
            const Cursor end = p + length;
            if constexpr (kReadInline<E>) {
                p = ReadBodyInline(in, p, end, element, 0);
            } else {
                p = ReadBody(in, p, end, element, 0);
            }
            if (p == nullptr || (p < end && NotReadToEnd(in, p, def.number) == nullptr)) {
                return Step::Failed;
            }
            if (++i == count) {
                break;
            }
            p += Header::kSize;
        }
        in.LeaveNested();
        return NextHeader(in, p, limit, tag);
    } else {
        Step step = Step::More;
        do {
            step = ReadOneThenHeader<R, I>(in, p, limit, record, tag);
        } while (step == Step::More && tag == declared);
        return step;
    }
}

// How a routine of its own ended, the next header and the cursor.
struct StepAt {
    Step step;
    std::uint64_t tag;
    Cursor p;
};

// The entries of a list in a routine of their own, where the list's own code stays in line.
template <RecordType R, std::size_t I>
[[gnu::noinline]] StepAt ReadListRun(wire::Reader& in, Cursor p, Cursor limit, R& record,
                                     std::uint64_t tag) {
    const Step step = ReadRun<R, I>(in, p, limit, record, tag);
    return {step, tag, p};
}

template <RecordType R, std::size_t I>
[[gnu::always_inline]] inline Step ReadDeclared(wire::Reader& in, Cursor& p, Cursor limit,
                                                R& record, std::uint64_t& tag) {
    if (tag != kDeclaredTag<R, I>) {
        return Step::More;
    }
    if constexpr (Schema<R>::template Def<I>::kIsList) {
        const StepAt run = ReadListRun<R, I>(in, p, limit, record, tag);
        tag = run.tag;
        p = run.p;
        return run.step;
    } else {
        return ReadRun<R, I>(in, p, limit, record, tag);
    }
}

// The declared fields in declaration order, each read when `tag` is its header (the common case:
// one pass reads a whole message). In line, so the header and the cursor stay in registers.
template <RecordType R, std::size_t... I>
[[gnu::always_inline]] inline Step ReadInOrder(wire::Reader& in, Cursor& p, Cursor limit, R& record,
                                               std::uint64_t& tag, std::index_sequence<I...>) {
    Step step = Step::More;
    (void)(((step = ReadDeclared<R, I>(in, p, limit, record, tag)) == Step::More) && ...);
    return step;
}

// A field that did not come in declaration order with its declared wire type: the end-group
// marker, a field in another wire type or out of order, or an unknown field. Returns the next
// header with the cursor after it.
template <RecordType R>
[[gnu::noinline]] StepAt ReadOther(wire::Reader& in, Cursor p, Cursor limit, R& record,
                                   std::uint64_t tag, std::uint32_t groupNumber) {
    const auto number = static_cast<std::uint32_t>(tag >> 3);
    const auto wireType = static_cast<std::uint32_t>(tag & 7);
    if (tag > 0xFFFFFFFFu) {
        in.Fail(p, "a field header is wider than 32 bits");
        return {Step::Failed, tag, nullptr};
    }
    if (number == 0) {
        in.Fail(p, "field number 0 in a field header");
        return {Step::Failed, tag, nullptr};
    }
    if (wireType == wire::kEndGroup) {
        if (groupNumber != 0 && number == groupNumber) {
            return {Step::GroupEnd, tag, p};
        }
        in.Fail(p, "an end-group marker for field " + std::to_string(number) +
                       " without a matching group");
        return {Step::Failed, tag, nullptr};
    }
    const auto handler =
        number <= ReadTable<R>::kMaxNumber ? ReadTable<R>::kHandlers[number] : nullptr;
    if (handler != nullptr) {
        p = handler(in, p, limit, record, wireType);
    } else {
        p = CaptureField(in, p, limit, *record.GetExtensionObject(true), number, wireType);
    }
    if (p == nullptr) {
        return {Step::Failed, tag, nullptr};
    }
    if (p >= limit) {
        return {Step::End, tag, p};
    }
    p = in.ReadVarint(p, limit, tag);
    return {p != nullptr ? Step::More : Step::Failed, tag, p};
}

// Reads fields until the current message ends: at `limit` (the end of the input or of the
// length-delimited block), or, for a group (groupNumber not 0), at its end-group marker. The
// writer emits the fields in declaration order, so each header is first compared with the
// declared fields from the one read last on; anything else goes through the table by field
// number.
template <RecordType R>
[[gnu::always_inline]] inline Cursor ReadBodyInline(wire::Reader& in, Cursor p, Cursor limit,
                                                    R& record, std::uint32_t groupNumber) {
    Step step = Step::More;
    if (p >= limit) {
        step = Step::End;
    } else {
        std::uint64_t tag = 0;
        p = in.ReadVarint(p, limit, tag);
        if (p == nullptr) {
            return nullptr;
        }
        while (true) {
            step = ReadInOrder<R>(in, p, limit, record, tag,
                                  std::make_index_sequence<Schema<R>::kCount>{});
            if (step != Step::More) {
                break;
            }
            const StepAt other = ReadOther(in, p, limit, record, tag, groupNumber);
            step = other.step;
            tag = other.tag;
            p = other.p;
            if (step != Step::More) {
                break;
            }
        }
    }
    if (step == Step::Failed) {
        return nullptr;
    }
    if (step == Step::GroupEnd) {
        return p;
    }
    if (groupNumber != 0) {
        return in.Fail(
            p, "the group of field " + std::to_string(groupNumber) + " has no end-group marker");
    }
    return p;
}

template <RecordType R>
Cursor ReadBody(wire::Reader& in, Cursor p, Cursor limit, R& record, std::uint32_t groupNumber) {
    return ReadBodyInline(in, p, limit, record, groupNumber);
}

}  // namespace pallamore::codec
