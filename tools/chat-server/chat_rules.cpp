/*
 * Checks what a client sends, such as names, identifiers and room tokens, and rebuilds the parts
 * that are relayed. The functions keep no state. Names and lines share one test for control
 * characters, but a name with one is refused while a line gets a space in its place. Metadata is
 * built anew from checked fields, so extra ones a client adds are dropped.
 */
#include "tools/chat-server/chat_rules.hpp"

#include <algorithm>
#include <cstdint>

namespace pallamore::chatserver {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The limit counts digits without the sign, so "-2147483648" passes with 10; a lone "-" fails
// because no digit is left.
bool IsDecimal(std::string_view text, std::size_t maxDigits) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    return AllDigits(text) && text.size() <= maxDigits;
}

// The length of the control character (or line or paragraph separator) at `at`, 0 when there
// is none. The text is UTF-8 (the JSON parser checked it).
std::size_t BreakAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7f) {
        return 1;
    }
    if (at + 1 < text.size() && c == 0xc2) {  // U+0080 to U+009F
        const auto next = static_cast<unsigned char>(text[at + 1]);
        return next >= 0x80 && next <= 0x9f ? 2 : 0;
    }
    if (at + 2 < text.size() && c == 0xe2 && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        return last == 0xa8 || last == 0xa9 ? 3 : 0;  // U+2028, U+2029
    }
    return 0;
}

}  // namespace

// The pointer leads into `object` and is valid only while that lives unchanged.
const std::string* StringField(const ChatJson& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool IsChatName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    // Stepping by single bytes is enough: in UTF-8 the later bytes of a character are 0x80 to
    // 0xbf, which BreakAt never takes for the start of a break.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (BreakAt(name, i) != 0) {
            return false;
        }
    }
    return true;
}

bool IsChatIdentifier(std::string_view identifier) {
    return IsDecimal(identifier, 10);
}

bool IsRoomToken(std::string_view token) {
    return !token.empty() && token.size() <= 32 &&
           std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
           });
}

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = BreakAt(text, i); n != 0) {
            out += ' ';
            // Skips the whole sequence, since copying the rest of a longer one would leave broken
            // UTF-8. "\r\n" is two breaks and gives two spaces.
            i += n;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::optional<ChatJson> RelayMetadata(const ChatJson& metadata, std::string_view type) {
    const std::string* msgId = StringField(metadata, "msgId");
    if (msgId == nullptr || !IsDecimal(*msgId, 10)) {
        return std::nullopt;
    }
    const std::string* grade = StringField(metadata, "userGrade");
    const std::string* nickname = StringField(metadata, "nickname");
    ChatJson out = ChatJson::object();
    // Unlike a bad msgId, a bad grade or nickname does not reject the metadata but falls back:
    // grade "7" becomes "1" and nickname "-5" becomes "0".
    out["userGrade"] =
        grade != nullptr && grade->size() == 1 && (*grade)[0] >= '1' && (*grade)[0] <= '6'
            ? *grade
            : std::string("1");
    out["msgType"] = std::string(type);
    out["msgId"] = *msgId;
    out["nickname"] =
        nickname != nullptr && AllDigits(*nickname) && nickname->size() <= 10 ? *nickname : "0";
    return out;
}

std::string RequestedType(const ChatJson& metadata) {
    const std::string* type = StringField(metadata, "msgType");
    return type != nullptr ? *type : std::string("user");
}

}  // namespace pallamore::chatserver
