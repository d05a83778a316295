#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// UTF-8 helpers shared by the text renderer, the preference store and the content tools.

// The code point that starts at `pos`, advancing `pos` past it; nothing (and `pos` unchanged) when
// the bytes there are not a well-formed, shortest-form UTF-8 sequence of a scalar value.
std::optional<char32_t> ReadUtf8(std::string_view text, std::size_t& pos);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The code points of the text; every malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace engine
