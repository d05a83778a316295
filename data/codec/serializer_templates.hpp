#pragma once

// The definitions of Serializer's templates, for the files that compile them for the record
// types (serializer_*.cpp: the record codecs are large, so the types are spread over several
// files that compile side by side). Nothing else includes this.

#include <exception>
#include <new>
#include <string>
#include <utility>

#include "data/codec/record_codec.hpp"
#include "data/codec/serializer.hpp"
#include "data/codec/wire_format.hpp"

namespace pallamore {

// The bodies of the record types' read and write routines are compiled once each, in the file
// that instantiates the type (below); a file that reaches another type's body, as a nested
// record or list item, calls it there instead of compiling its own copy. Records written or read
// in line where they are nested (codec::kWriteInline, codec::kReadInline) are compiled in line
// there as well.
#define PALLAMORE_DECLARE_CODEC_BODIES(R)                                                         \
    extern template std::uint8_t* codec::WriteBody<R>(codec::WriteContext&, const R&,             \
                                                      std::uint8_t*);                             \
    extern template codec::Cursor codec::ReadBody<R>(wire::Reader&, codec::Cursor, codec::Cursor, \
                                                     R&, std::uint32_t);
PALLAMORE_FOR_EACH_RECORD_TYPE(PALLAMORE_DECLARE_CODEC_BODIES)
#undef PALLAMORE_DECLARE_CODEC_BODIES

namespace serializer_detail {

template <RecordType R>
bool ReadRoot(std::span<const std::uint8_t> source, R& record, std::string& error) {
    wire::Reader in(source.data(), source.size());
    if (codec::ReadBody(in, in.Begin(), in.End(), record, 0) == nullptr) {
        error = in.Error();
        return false;
    }
    return true;
}

inline std::string ExceptionText(const char* action, std::string_view type,
                                 const std::exception& e) {
    return std::string(action) + " " + std::string(type) + " failed: " + e.what();
}

}  // namespace serializer_detail

template <RecordType R>
Status Serializer::Serialize(std::vector<std::uint8_t>& dest, const R& value) const {
    const std::size_t start = dest.size();
    try {
        // The output is made as large as the last one of this type on this thread at first.
        thread_local std::size_t expected = 0;
        codec::WriteContext context(dest, expected);
        const std::uint8_t* end = codec::WriteBody(context, value, context.out.Start());
        if (end == nullptr) {
            return Status::Failure(std::move(context.error));
        }
        const std::size_t size = context.out.Finish(end);
        expected = size + size / 16;
        return Status::Success();
    } catch (const std::exception& e) {
        dest.resize(start);
        return Status::Failure(serializer_detail::ExceptionText("writing", R::kTypeName, e));
    }
}

template <RecordType R>
Expected<R> Serializer::Deserialize(std::span<const std::uint8_t> source) const {
    try {
        R record;
        std::string error;
        if (!serializer_detail::ReadRoot(source, record, error)) {
            return Expected<R>::Failure(std::move(error));
        }
        return record;
    } catch (const std::exception& e) {
        return Expected<R>::Failure(serializer_detail::ExceptionText("reading", R::kTypeName, e));
    }
}

template <RecordType R>
Status Serializer::Deserialize(std::span<const std::uint8_t> source, R& value) const {
    try {
        // Merged into a copy, so that a failed read leaves the caller's record as it was.
        R merged = value;
        std::string error;
        if (!serializer_detail::ReadRoot(source, merged, error)) {
            return Status::Failure(std::move(error));
        }
        value = std::move(merged);
        return Status::Success();
    } catch (const std::exception& e) {
        return Status::Failure(serializer_detail::ExceptionText("reading", R::kTypeName, e));
    }
}

template <ModelEnum E>
Status Serializer::SerializeEnum(std::vector<std::uint8_t>& dest, E value) const {
    const std::size_t start = dest.size();
    try {
        codec::WriteContext context(dest, 16);
        const std::uint8_t* end =
            codec::WriteValue<E, 1, Wire::Varint>(context, value, context.out.Start());
        if (end == nullptr) {
            return Status::Failure(std::move(context.error));
        }
        context.out.Finish(end);
        return Status::Success();
    } catch (const std::exception& e) {
        dest.resize(start);
        return Status::Failure(
            serializer_detail::ExceptionText("writing", EnumTraits<E>::kInfo.name, e));
    }
}

template <ModelEnum E>
Expected<E> Serializer::DeserializeEnum(std::span<const std::uint8_t> source) const {
    try {
        wire::Reader in(source.data(), source.size());
        const EnumInfo& info = EnumTraits<E>::kInfo;
        std::int32_t value = 0;
        std::vector<std::uint8_t> ignored;
        const std::uint8_t* p = in.Begin();
        const std::uint8_t* const end = in.End();
        while (p < end) {
            std::uint64_t tag = 0;
            p = in.ReadVarint(p, end, tag);
            if (p == nullptr) {
                return Expected<E>::Failure(in.Error());
            }
            const auto number = static_cast<std::uint32_t>(tag >> 3);
            const auto wireType = static_cast<std::uint32_t>(tag & 7);
            if (tag > 0xFFFFFFFFu || number == 0 || wireType == wire::kEndGroup) {
                in.Fail(p, "invalid field header");
                return Expected<E>::Failure(in.Error());
            }
            if (number != 1) {
                p = codec::CaptureField(in, p, end, ignored, number, wireType);
                if (p == nullptr) {
                    return Expected<E>::Failure(in.Error());
                }
                continue;
            }
            std::int32_t raw = 0;
            p = codec::ReadInteger(in, p, end, wireType, raw, number);
            if (p == nullptr) {
                return Expected<E>::Failure(in.Error());
            }
            if (!info.AcceptOnRead(raw)) {
                return Expected<E>::Failure("No " + std::string(info.qualifiedName) +
                                            " enum is mapped to the wire-value " +
                                            std::to_string(raw));
            }
            value = raw;
        }
        return static_cast<E>(value);
    } catch (const std::exception& e) {
        return Expected<E>::Failure(
            serializer_detail::ExceptionText("reading", EnumTraits<E>::kInfo.name, e));
    }
}

}  // namespace pallamore

// Compiles the reading / the writing of record type R (in namespace pallamore): the body and the
// entry points. A large record may have the two in files of their own.
#define PALLAMORE_INSTANTIATE_CODEC_READ(R)                                                    \
    template codec::Cursor codec::ReadBody<R>(wire::Reader&, codec::Cursor, codec::Cursor, R&, \
                                              std::uint32_t);                                  \
    template Expected<R> Serializer::Deserialize<R>(std::span<const std::uint8_t>) const;      \
    template Status Serializer::Deserialize<R>(std::span<const std::uint8_t>, R&) const;
#define PALLAMORE_INSTANTIATE_CODEC_WRITE(R)                                                   \
    template std::uint8_t* codec::WriteBody<R>(codec::WriteContext&, const R&, std::uint8_t*); \
    template Status Serializer::Serialize<R>(std::vector<std::uint8_t>&, const R&) const;
// Compiles the codec for record type R / enumeration E (in namespace pallamore).
#define PALLAMORE_INSTANTIATE_CODEC(R)  \
    PALLAMORE_INSTANTIATE_CODEC_READ(R) \
    PALLAMORE_INSTANTIATE_CODEC_WRITE(R)
#define PALLAMORE_INSTANTIATE_ENUM_CODEC(E)                                            \
    template Status Serializer::SerializeEnum<E>(std::vector<std::uint8_t>&, E) const; \
    template Expected<E> Serializer::DeserializeEnum<E>(std::span<const std::uint8_t>) const;
