#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "online/chat/chat_json.hpp"

namespace pallamore {

// The text frames of the chat: Engine.IO version 4 packets over one websocket, with socket.io
// packets inside the Engine.IO message. Shared by the game's client and the chat server.

enum class EioKind { Open = 0, Close = 1, Ping = 2, Pong = 3, Message = 4, Upgrade = 5, Noop = 6 };
enum class SioKind {
    Connect = 0,
    Disconnect = 1,
    Event = 2,
    Ack = 3,
    Error = 4,
    BinaryEvent = 5,
    BinaryAck = 6
};

// Bounds on what a received frame may hold; a frame beyond them is dropped with a log line.
struct ChatFrameLimits {
    std::size_t maxFrameBytes = 64 * 1024;
    int maxJsonDepth = 16;
};

// One decoded frame.
struct ChatPacket {
    EioKind eio = EioKind::Noop;
    // For Eio Message:
    std::optional<SioKind> sio;
    std::int32_t attachments = 0;  // binary kinds
    std::string nsp = "/";
    // -1: none. Every digit is read; an id beyond the 64-bit range keeps the largest value (no
    // id of ours comes near it, so it matches nothing).
    std::int64_t id = -1;
    // The payload. Open: the handshake object, or nothing when its text is not JSON (the open
    // still counts).
    std::optional<ChatJson> json;
};

// Why a frame was not decoded.
enum class ChatDecodeError { None, Empty, TooLarge, UnknownKind, BadPacket, BadJson, TooDeep };
const char* ChatDecodeErrorText(ChatDecodeError error);

// Decodes one received text frame. Nothing (and the reason in `error`) when it is malformed or
// beyond the limits.
std::optional<ChatPacket> DecodeChatFrame(std::string_view frame, const ChatFrameLimits& limits,
                                          ChatDecodeError* error = nullptr);

// The deepest nesting of arrays and objects in a JSON text (strings skipped); stops counting
// once `stopAt` is passed.
int JsonNestingDepth(std::string_view text, int stopAt);

// A socket.io event: its name and its data (an object, or null).
struct ChatEvent {
    std::string name;
    ChatJson data;
};

// Parses an event payload: an array of the name alone or of the name and an object.
std::optional<ChatEvent> ParseChatEvent(const ChatJson& payload);

// Encodes an event frame: "42", the id when not -1, then ["name"] or ["name",{data}] in compact
// JSON. Nothing when the data cannot be written (a text that is not UTF-8).
std::optional<std::string> EncodeChatEvent(std::string_view name, const ChatJson* data,
                                           std::int32_t id = -1);
// A packet of another kind: "40"/"41" (socket.io connect/disconnect), "0"... (open), "1", "2",
// "3".
std::string EncodeEioPacket(EioKind kind, std::string_view body = {});
// A compact JSON text; nothing when a string in it is not UTF-8.
std::optional<std::string> DumpChatJson(const ChatJson& value);

}  // namespace pallamore
