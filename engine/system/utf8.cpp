/*
 * Converts between UTF-8 bytes and code points. Both readers of whole texts go through ReadUtf8,
 * which moves the position only on success and so leaves the handling of bad bytes to them:
 * validation stops at the first, decoding puts in a replacement and goes on.
 */
#include "engine/system/utf8.hpp"

namespace engine {

std::optional<char32_t> ReadUtf8(std::string_view text, std::size_t& pos) {
    // The caller must ensure pos < text.size(); this read is not checked.
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07u;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        return std::nullopt;
    }
    // pos + extra is the index of the last byte needed: a three-byte sequence at 0 in a two-byte
    // text gives 2 >= 2 and fails.
    if (pos + extra >= text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(text[pos + k]);
        if ((cc & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte sequence must
    // reach.
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += extra + 1;
    return cp;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!ReadUtf8(text, pos)) {
            return false;
        }
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (const auto cp = ReadUtf8(utf8, pos)) {
            out.push_back(*cp);
        } else {
            out.push_back(0xFFFD);
            // Steps over one byte only, so that a valid sequence right behind the bad byte is
            // still found. A text that ends in the cut-off pair E2 82 gives two replacements.
            ++pos;
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : text) {
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace engine
