/*
 * Turns hex text into bytes and back, and wraps the codec so that a test can state input and
 * expected output as readable strings. EncodeHex and Reencode report a failure as text starting
 * with "error: ", which then shows up in the comparison, while DecodeOrFail records a test failure
 * itself. Reencode finds its type by name at run time; the templates take it at compile time.
 */
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/codec/serializer.hpp"
#include "data/codec/type_registry.hpp"

namespace pallamore::test {

// "0D 07 00" -> bytes; spaces are ignored.
inline std::vector<std::uint8_t> Bytes(std::string_view hex) {
    std::vector<std::uint8_t> out;
    // The first digit of a pair waits here, and -1 means none is waiting. For "0D", 0 is kept and
    // then 0 * 16 + 13 is stored.
    int high = -1;
    for (char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            continue;
        }
        const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

// Uppercase pairs with single spaces between them, the form in which the tests spell their
// expected bytes; no bytes give an empty string.
inline std::string Hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", b);
        if (!out.empty()) {
            out += ' ';
        }
        out += text;
    }
    return out;
}

// The encoding of `record` as hex, or "error: ..." when the write fails.
template <RecordType R>
std::string EncodeHex(const R& record) {
    Expected<std::vector<std::uint8_t>> bytes = EncodeRecord(record);
    return bytes ? Hex(*bytes) : "error: " + bytes.Error();
}

// The codec's own re-encoding of `hex` read as `type`, or "error: ..." when either step fails.
inline std::string Reencode(std::string_view type, std::string_view hex) {
    const RecordTypeEntry* entry = FindRecordType(type);
    if (entry == nullptr) {
        return "error: no type " + std::string(type);
    }
    // The record travels as std::any, so this function needs no knowledge of its type.
    Expected<std::any> record = entry->decode(Bytes(hex));
    if (!record) {
        return "error: " + record.Error();
    }
    std::vector<std::uint8_t> out;
    Status status = entry->encode(*record, out);
    return status ? Hex(out) : "error: " + status.Error();
}

// A failed decode is recorded without stopping the test, and a new record is returned so that the
// caller's checks can still run.
template <RecordType R>
R DecodeOrFail(std::string_view hex) {
    Expected<R> record = DecodeRecord<R>(Bytes(hex));
    if (!record) {
        ADD_FAILURE() << "decoding " << R::kTypeName << " from " << hex << ": " << record.Error();
        return R{};
    }
    return std::move(*record);
}

// Returns a copy; a record without a buffer gives the same empty result as one whose buffer is
// empty.
inline std::vector<std::uint8_t> Unknown(const ExtensibleRecord& record) {
    const std::vector<std::uint8_t>* buffer = record.GetExtensionObject();
    return buffer != nullptr ? *buffer : std::vector<std::uint8_t>{};
}

}  // namespace pallamore::test
