/*
 * Translates between chat text frames and packet structures, in both directions. DecodeChatFrame
 * peels a frame from the left: one digit for the Engine.IO kind, one for the socket.io kind, then
 * the optional parts, and the rest goes through a depth check and a JSON parse. ParseChatEvent
 * then turns an event's payload into a name and data, while EncodeChatEvent builds the same shape
 * for sending. The functions share no state and report bad input through empty results instead of
 * exceptions.
 */
#include "online/chat/chat_codec.hpp"

#include <limits>

namespace pallamore {

const char* ChatDecodeErrorText(ChatDecodeError error) {
    switch (error) {
        case ChatDecodeError::None:
            return "none";
        case ChatDecodeError::Empty:
            return "empty frame";
        case ChatDecodeError::TooLarge:
            return "frame too large";
        case ChatDecodeError::UnknownKind:
            return "unknown packet kind";
        case ChatDecodeError::BadPacket:
            return "malformed packet";
        case ChatDecodeError::BadJson:
            return "malformed JSON payload";
        case ChatDecodeError::TooDeep:
            return "JSON payload nested too deeply";
    }
    return "unknown";
}

// Counts brackets in one pass without recursion, so the depth is known before a JSON tree is
// built. For example, [{"a":"]"}] gives 2, as the bracket inside the string is skipped. With
// stopAt 16 the scan ends at the first bracket that reaches depth 17.
int JsonNestingDepth(std::string_view text, int stopAt) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so \" does not end the string. A backslash at
                // the very end just ends the loop.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > deepest) {
                deepest = depth;
                if (deepest > stopAt) {
                    return deepest;
                }
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

namespace {

std::optional<ChatPacket> Fail(ChatDecodeError* out, ChatDecodeError error) {
    if (out != nullptr) {
        *out = error;
    }
    return std::nullopt;
}

bool ParseJson(std::string_view text, const ChatFrameLimits& limits, ChatJson& out,
               ChatDecodeError& error) {
    // Runs before the parse, so a text nested too deeply is never turned into a tree.
    if (JsonNestingDepth(text, limits.maxJsonDepth) > limits.maxJsonDepth) {
        error = ChatDecodeError::TooDeep;
        return false;
    }
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    out = ChatJson::parse(text.begin(), text.end(), nullptr, false);
    if (out.is_discarded()) {
        error = ChatDecodeError::BadJson;
        return false;
    }
    return true;
}

// Reads the digits at `pos` as a decimal number; false when there are none. A value beyond
// `max` is kept as `max`.
template <typename T>
bool ReadNumber(std::string_view text, std::size_t& pos, T& value, T max) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const T digit = static_cast<T>(text[pos] - '0');
        // The limit is tested before multiplying, so the arithmetic cannot overflow. With max
        // 2147483647 and value 214748364, digit 7 gives exactly max, while digit 8 lowers the
        // bound to 214748363 and the value is pinned to max. Further digits keep it there but are
        // still consumed.
        value = value > (max - digit) / 10 ? max : static_cast<T>(value * 10 + digit);
        ++pos;
    }
    return pos != start;
}

}  // namespace

// Example: 42/chat,7["hi"] becomes a Message holding an Event, with namespace "/chat", id 7 and
// payload ["hi"]. The optional parts must be read in this order, since each is recognized only by
// the character at the current position.
std::optional<ChatPacket> DecodeChatFrame(std::string_view frame, const ChatFrameLimits& limits,
                                          ChatDecodeError* error) {
    if (error != nullptr) {
        *error = ChatDecodeError::None;
    }
    if (frame.empty()) {
        return Fail(error, ChatDecodeError::Empty);
    }
    if (frame.size() > limits.maxFrameBytes) {
        return Fail(error, ChatDecodeError::TooLarge);
    }
    const char kind = frame.front();
    if (kind < '0' || kind > '6') {
        return Fail(error, ChatDecodeError::UnknownKind);
    }
    ChatPacket packet;
    packet.eio = static_cast<EioKind>(kind - '0');
    std::string_view rest = frame.substr(1);
    ChatDecodeError jsonError = ChatDecodeError::None;
    if (packet.eio == EioKind::Open) {
        // The open packet counts whatever its body holds: only "sid" is read from it.
        ChatJson open;
        if (ParseJson(rest, limits, open, jsonError)) {
            packet.json = std::move(open);
        }
        return packet;
    }
    // Any body of these kinds is ignored, and json stays empty.
    if (packet.eio != EioKind::Message) {
        return packet;
    }
    if (rest.empty()) {
        return Fail(error, ChatDecodeError::BadPacket);
    }
    const char sio = rest.front();
    if (sio < '0' || sio > '6') {
        return Fail(error, ChatDecodeError::UnknownKind);
    }
    packet.sio = static_cast<SioKind>(sio - '0');
    std::size_t pos = 1;
    if (*packet.sio == SioKind::BinaryEvent || *packet.sio == SioKind::BinaryAck) {
        // Binary kinds must carry an attachment count closed by a dash: 451-["a"] gives 1
        // attachment, and 45["a"] is refused.
        if (!ReadNumber(rest, pos, packet.attachments, std::numeric_limits<std::int32_t>::max()) ||
            pos >= rest.size() || rest[pos] != '-') {
            return Fail(error, ChatDecodeError::BadPacket);
        }
        ++pos;
    }
    // A namespace is recognized by its slash and must end in a comma, even when nothing follows
    // it; without one, its end could not be told from the payload.
    if (pos < rest.size() && rest[pos] == '/') {
        const std::size_t comma = rest.find(',', pos);
        if (comma == std::string_view::npos) {
            return Fail(error, ChatDecodeError::BadPacket);
        }
        packet.nsp = std::string(rest.substr(pos, comma - pos));
        pos = comma + 1;
    }
    if (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9') {
        ReadNumber(rest, pos, packet.id, std::numeric_limits<std::int64_t>::max());
    }
    // A frame may end here: "40" is a valid connect with no payload.
    if (pos < rest.size()) {
        ChatJson payload;
        if (!ParseJson(rest.substr(pos), limits, payload, jsonError)) {
            return Fail(error, jsonError);
        }
        packet.json = std::move(payload);
    }
    return packet;
}

std::optional<ChatEvent> ParseChatEvent(const ChatJson& payload) {
    // The order matters: the type and the emptiness are tested before payload[0] is touched,
    // because indexing a const array out of range is undefined.
    if (!payload.is_array() || payload.empty() || payload.size() > 2 || !payload[0].is_string()) {
        return std::nullopt;
    }
    ChatEvent event;
    event.name = payload[0].get<std::string>();
    if (payload.size() == 2) {
        if (!payload[1].is_object()) {
            return std::nullopt;
        }
        event.data = payload[1];
    }
    return event;
}

std::optional<std::string> DumpChatJson(const ChatJson& value) {
    try {
        // The strict handler throws on text that is not valid UTF-8, and the catch turns that into
        // an empty result.
        return value.dump(-1, ' ', false, ChatJson::error_handler_t::strict);
    } catch (const ChatJson::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> EncodeChatEvent(std::string_view name, const ChatJson* data,
                                           std::int32_t id) {
    ChatJson array = ChatJson::array();
    array.push_back(std::string(name));
    // A null pointer leaves the element out. A pointer to a JSON null would write ["name",null],
    // which ParseChatEvent refuses.
    if (data != nullptr) {
        array.push_back(*data);
    }
    std::optional<std::string> body = DumpChatJson(array);
    if (!body) {
        return std::nullopt;
    }
    std::string frame = "42";
    // The id needs no separator, as the array's opening bracket ends the digits: name "hi" with id
    // 7 gives 427["hi"].
    if (id >= 0) {
        frame += std::to_string(id);
    }
    frame += *body;
    return frame;
}

std::string EncodeEioPacket(EioKind kind, std::string_view body) {
    std::string frame(1, static_cast<char>('0' + static_cast<int>(kind)));
    frame += body;
    return frame;
}

}  // namespace pallamore
