#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/geometry.hpp"

namespace engine {

// Inline tags in label text, read the same way by the text renderer (UTF-32 lines) and the
// widget kit's label markup (UTF-8):
//   "[rrggbb]" or "[rrggbbaa]" (hex digits, either case) switches to that colour;
//   "[-]" goes back to the colour before the last switch;
//   "[url=target]" and "[/url]" open and close a link (the renderer just skips them).
// Any other bracket sequence is plain text.
enum class MarkupTagKind { None, Color, Restore, LinkOpen, LinkClose };

template <typename CharT>
struct BasicMarkupTag {
    MarkupTagKind kind = MarkupTagKind::None;
    std::size_t length = 0;              // characters taken by the tag; 0 = no tag here
    std::optional<Color> color;          // set for a colour tag
    bool pop = false;                    // true for "[-]"
    std::basic_string_view<CharT> link;  // target of "[url=...]"
};

using MarkupTag = BasicMarkupTag<char32_t>;

namespace detail {

template <typename CharT>
int MarkupHexValue(CharT c) {
    if (c >= CharT('0') && c <= CharT('9')) {
        return static_cast<int>(c - CharT('0'));
    }
    if (c >= CharT('a') && c <= CharT('f')) {
        return static_cast<int>(c - CharT('a')) + 10;
    }
    if (c >= CharT('A') && c <= CharT('F')) {
        return static_cast<int>(c - CharT('A')) + 10;
    }
    return -1;
}

template <typename CharT>
std::optional<Color> MarkupHexColor(std::basic_string_view<CharT> hex) {
    if (hex.size() != 6 && hex.size() != 8) {
        return std::nullopt;
    }
    std::uint8_t parts[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = MarkupHexValue(hex[2 * i]);
        const int lo = MarkupHexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return Color{parts[0], parts[1], parts[2], parts[3]};
}

template <typename CharT>
bool MarkupBodyIs(std::basic_string_view<CharT> body, std::string_view ascii) {
    if (body.size() != ascii.size()) {
        return false;
    }
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != static_cast<CharT>(ascii[i])) {
            return false;
        }
    }
    return true;
}

template <typename CharT>
BasicMarkupTag<CharT> ReadMarkupTag(std::basic_string_view<CharT> text, std::size_t pos) {
    BasicMarkupTag<CharT> tag;
    if (pos >= text.size() || text[pos] != CharT('[')) {
        return tag;
    }
    const std::size_t close = text.find(CharT(']'), pos + 1);
    if (close == std::basic_string_view<CharT>::npos) {
        return tag;
    }
    const std::basic_string_view<CharT> body = text.substr(pos + 1, close - pos - 1);
    if (MarkupBodyIs(body, "-")) {
        tag.kind = MarkupTagKind::Restore;
        tag.pop = true;
    } else if (MarkupBodyIs(body, "/url")) {
        tag.kind = MarkupTagKind::LinkClose;
    } else if (body.size() >= 4 && MarkupBodyIs(body.substr(0, 4), "url=") &&
               body.find(CharT('[')) == std::basic_string_view<CharT>::npos) {
        tag.kind = MarkupTagKind::LinkOpen;
        tag.link = body.substr(4);
    } else if (std::optional<Color> color = MarkupHexColor(body)) {
        tag.kind = MarkupTagKind::Color;
        tag.color = color;
    } else {
        return tag;
    }
    tag.length = close - pos + 1;
    return tag;
}

}  // namespace detail

// The tag starting at `pos` of `text`, if any.
inline MarkupTag ReadMarkupTag(std::u32string_view text, std::size_t pos) {
    return detail::ReadMarkupTag(text, pos);
}
inline BasicMarkupTag<char> ReadMarkupTag(std::string_view text, std::size_t pos) {
    return detail::ReadMarkupTag(text, pos);
}

// The text with every tag removed.
template <typename CharT>
std::basic_string<CharT> StripMarkupOf(std::basic_string_view<CharT> text) {
    std::basic_string<CharT> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const BasicMarkupTag<CharT> tag = detail::ReadMarkupTag(text, i);
        if (tag.length > 0) {
            i += tag.length;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

inline std::u32string StripMarkup(std::u32string_view text) {
    return StripMarkupOf(text);
}

}  // namespace engine
