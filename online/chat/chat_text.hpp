#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/chat/chat_records.hpp"

namespace pallamore {

// Text rules of the chat. Texts are UTF-8; the rules judge UTF-16 units one at a time, as the
// server and the other players count them.

// UTF-8 to UTF-16 units (a malformed byte becomes U+FFFD) and back (a lone surrogate becomes
// U+FFFD).
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// Removes every unit from U+D7B0 to U+F8FF (surrogate halves included, so every character
// outside the basic plane goes) and from U+FFF0 to U+FFFF. True when anything was removed.
bool FilterByWhiteList(std::string_view input, std::string& filtered);
// Removes the Hangul compatibility letters U+3130 to U+318F. True when anything was removed.
bool FilterByBlackList(std::string_view input, std::string& filtered);

// Replaces with "*" every unit of each space-separated part that a forbidden word covers; the
// result has the input's length in units. `posSlangs` is reused between calls.
std::string MaskSlangs(std::string_view text, const SlangInfo& slangs,
                       std::vector<SlangInfo::Range>& posSlangs);

// The string-table text of `key`, or `builtIn` when the table lacks it; "{0}"... filled from
// `args`.
std::string ChatText(std::string_view key, std::string_view builtIn,
                     const std::vector<std::string>& args = {});

// A received text as one line: every line break, tab and form feed (and the Unicode line and
// paragraph separators) becomes a space, runs of them one space; every other control character
// is removed. The rows of the chat are one line per sender: a line break must not draw a line
// that looks like someone else's.
std::string ChatOneLine(std::string_view text);

// A decimal number as the chat reads one (a channel entry, a channel in a server answer, a grade
// or a nickname id): optional white space around it, an optional sign, then digits only. Nothing
// for any other text or a value beyond 64 bits.
std::optional<std::int64_t> ParseChatDecimal(std::string_view text);

// The longest chat line in bytes; a longer input is cut between characters.
inline constexpr std::size_t kMaxChatInputBytes = 200;
std::string LimitChatInput(std::string_view value);

}  // namespace pallamore
