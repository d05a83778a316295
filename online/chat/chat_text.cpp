/*
 * Converts, filters, masks and parses chat text, with UTF-8 at the public boundary. The rules that
 * count units decode to UTF-16, work on single units and encode again, so the ranges a word search
 * reports can be used directly as indexes. Folding to one line works on whole code points instead,
 * and number parsing on bytes. No state is kept here between calls; the mask's range buffer
 * belongs to the caller.
 */
#include "online/chat/chat_text.hpp"

#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "engine/system/utf8.hpp"
#include "interface/ports/online_ports.hpp"

namespace pallamore {

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    // The byte count is an upper bound: one to three bytes give one unit, four bytes give two.
    out.reserve(utf8.size());
    for (const char32_t cp : engine::DecodeUtf8(utf8)) {
        if (cp >= 0x10000) {
            // U+1F600 gives v = 0xF600, whose upper ten bits 0x3D make 0xD83D and whose lower ten
            // bits 0x200 make 0xDE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t cp =
                0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            engine::AppendUtf8(out, cp);
            // The low half is already consumed; visited again, it would count as a lone surrogate
            // and add U+FFFD.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            engine::AppendUtf8(out, U'\uFFFD');
        } else {
            engine::AppendUtf8(out, u);
        }
    }
    return out;
}

namespace {

// Keeps the units that `drop` refuses. `input` must not be a view of `filtered`, which is
// overwritten before the final comparison reads `input`.
template <typename Drop>
bool FilterUnits(std::string_view input, std::string& filtered, Drop drop) {
    const std::u16string units = ToUtf16(input);
    std::u16string kept;
    kept.reserve(units.size());
    for (const char16_t u : units) {
        if (!drop(u)) {
            kept.push_back(u);
        }
    }
    filtered = FromUtf16(kept);
    // A malformed byte decodes to U+FFFD, which the white list drops; the black list keeps it,
    // so compare the texts as well as the unit counts.
    return kept.size() != units.size() || filtered != input;
}

}  // namespace

bool FilterByWhiteList(std::string_view input, std::string& filtered) {
    // One rule with the nickname entry, so that a name it accepts is one the chat keeps.
    filtered = FilterProhibitChar(input);
    // Only the byte lengths are compared, so a replacement of equal length would not be reported.
    return filtered.size() != input.size();
}

bool FilterByBlackList(std::string_view input, std::string& filtered) {
    return FilterUnits(input, filtered, [](char16_t u) { return u >= 0x3130 && u <= 0x318F; });
}

std::string MaskSlangs(std::string_view text, const SlangInfo& slangs,
                       std::vector<SlangInfo::Range>& posSlangs) {
    const std::u16string units = ToUtf16(text);
    std::u16string out;
    out.reserve(units.size());
    std::size_t start = 0;
    // Runs one step past the end so that the last part is handled too: in "ab cd" the parts close
    // at i = 2 and i = 5. Neighbouring spaces give empty parts, and each space is put back, which
    // keeps the length.
    for (std::size_t i = 0; i <= units.size(); ++i) {
        if (i != units.size() && units[i] != u' ') {
            continue;
        }
        std::u16string part = units.substr(start, i - start);
        int count = 0;
        if (slangs.FindSlang(std::u16string_view(part), posSlangs, count)) {
            // The buffer is shared by all parts, so `count`, not its size, says how many ranges
            // belong to this one. They are relative to the part and half-open: (1, 3) masks units
            // 1 and 2.
            for (int r = 0; r < count; ++r) {
                const auto& range = posSlangs[static_cast<std::size_t>(r)];
                for (int k = range.First(); k < range.Second(); ++k) {
                    part[static_cast<std::size_t>(k)] = u'*';
                }
            }
        }
        out += part;
        if (i != units.size()) {
            out.push_back(u' ');
        }
        start = i + 1;
    }
    return FromUtf16(out);
}

std::string ChatOneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const char32_t cp : engine::DecodeUtf8(text)) {
        const bool breaks = cp == U'\t' || cp == U'\n' || cp == 0x0B || cp == 0x0C || cp == U'\r' ||
                            cp == 0x85 || cp == 0x2028 || cp == 0x2029;
        if (breaks) {
            pendingSpace = true;
            continue;
        }
        // Must follow the test for breaks, since tab, line feed and U+0085 also lie in these
        // ranges and would vanish without leaving a space.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            continue;
        }
        // The space waits for the next kept character, so breaks at either end leave nothing:
        // "\na\r\n\tb\n" becomes "a b".
        if (pendingSpace) {
            // A run of breaks is one space; none is added where a space already stands.
            if (!out.empty() && out.back() != ' ' && cp != U' ') {
                out.push_back(' ');
            }
            pendingSpace = false;
        }
        engine::AppendUtf8(out, cp);
    }
    return out;
}

std::optional<std::int64_t> ParseChatDecimal(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Blank text and a lone sign end here; a blank after the sign, as in "- 5", fails in the digit
    // loop.
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so that the magnitude stays within 2^63. After
        // 922337203685477580 a digit 8 still fits, while 9 lowers the limit to 922337203685477579
        // and is refused.
        if (value > (static_cast<std::uint64_t>(INT64_MAX) + 1 - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // The magnitude 2^63 is valid only with a minus sign, as INT64_MIN.
    if (!negative && value > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    // Negates while still unsigned, because 2^63 has no positive signed form to negate.
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

std::string LimitChatInput(std::string_view value) {
    if (!value.empty() && StringHelper::GetStringLength(value) > kMaxChatInputBytes) {
        return StringHelper::TruncStringByByte(value, kMaxChatInputBytes);
    }
    return std::string(value);
}

}  // namespace pallamore

namespace pallamore {

std::string ChatText(std::string_view key, std::string_view builtIn,
                     const std::vector<std::string>& args) {
    std::string text = StringTable::Get(key);
    // A result equal to the key is taken as a missing entry, so a table text identical to its key
    // also gives way to `builtIn`.
    if (text == key) {
        text = std::string(builtIn);
    }
    // Without arguments the text skips formatting, and any "{0}" in it stays as written.
    return args.empty() ? text : Utils::FormatText(text, args);
}

}  // namespace pallamore
