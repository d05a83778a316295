#pragma once

// Random values and the canonical dump format shared by the two sides of the interoperability
// test: the libprotobuf side (peer_messages) and our records' side (record_dump).

#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

namespace pallamore::interop {

inline bool Chance(std::mt19937_64& random, double probability) {
    return std::bernoulli_distribution(probability)(random);
}

// A random number of a random bit length (1 to maxBits), so that every varint length occurs;
// may be 0.
inline std::uint64_t RandomBits(std::mt19937_64& random, int maxBits) {
    const int bits = std::uniform_int_distribution<int>(1, maxBits)(random);
    const std::uint64_t value = random();
    return bits == 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// Any single: a NaN with a payload, the smallest subnormal, -0.0 (when zero is allowed) or a random
// finite bit pattern; never 0.0 or -0.0 when `allowZero` is false.
inline float RandomFloat(std::mt19937_64& random, bool allowZero) {
    switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
            return std::bit_cast<float>(std::uint32_t{0x7fc00001});
        case 1:
            return allowZero ? -0.0f : 1.5f;
        case 2:
            return std::bit_cast<float>(std::uint32_t{1});
        default: {
            std::uint32_t bits = static_cast<std::uint32_t>(random());
            if ((bits & 0x7f800000u) == 0x7f800000u) {
                bits &= ~0x00800000u;  // not an infinity or a NaN
            }
            const float value = std::bit_cast<float>(bits);
            return (value == 0.0f && !allowZero) ? 0.25f : value;
        }
    }
}

// A short, non-empty UTF-8 text with one- to four-byte characters, markup and escapes.
inline std::string RandomText(std::mt19937_64& random) {
    static const char* const kPieces[] = {"a",
                                          "Z",
                                          "{0}",
                                          " ",
                                          "[ff0000]",
                                          "\xc3\xa9",
                                          "\xea\xb0\x80",
                                          "\xe6\x96\x99",
                                          "\xf0\x9f\x8d\x9c",
                                          "food.korean.1",
                                          "\"",
                                          "\\",
                                          "\t"};
    const int count = std::uniform_int_distribution<int>(1, 6)(random);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text +=
            kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
    }
    return text;
}

// Dump of a float: its bit pattern, except that a single (not list) field holding 0.0 or -0.0
// shows as "0" (neither is written, so either reads back as 0.0).
inline std::string FloatText(float value, bool singleField) {
    if (singleField && value == 0.0f) {
        return "0";
    }
    char text[16];
    std::snprintf(text, sizeof text, "f%08x", std::bit_cast<std::uint32_t>(value));
    return text;
}

inline std::string QuoteText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <class Bytes>
std::string Hex(const Bytes& bytes) {
    std::string out;
    char digits[4];
    for (const auto c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

}  // namespace pallamore::interop
