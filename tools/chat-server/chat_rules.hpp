#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "online/chat/chat_json.hpp"

namespace pallamore::chatserver {

// What the server accepts from a client and how it writes what it relays: every relayed line
// carries the identity its sender joined with, never what the line claims.

// A chat name: 1 to 64 bytes, no line breaks or other control characters, no white space at
// either end.
bool IsChatName(std::string_view name);
// An identifier: the player's id in decimal (a signed 32-bit number).
bool IsChatIdentifier(std::string_view identifier);
// "<app>::<domain>::" parts: letters, digits, '_' and '-', at most 32.
bool IsRoomToken(std::string_view token);

// The text of a line on one line: line breaks and other control characters become spaces, so
// no line can draw a second one under another name.
std::string OneLine(std::string_view text);

// The metadata a relayed line carries, rebuilt from what the client sent: "userGrade" (1 to 6),
// "msgType" (`type`), "msgId" and "nickname" (decimal). Nothing when the msgId is missing or
// malformed.
std::optional<ChatJson> RelayMetadata(const ChatJson& metadata, std::string_view type);

// The "msgType" a client asked for ("user" when absent or not a string).
std::string RequestedType(const ChatJson& metadata);

// The string under `key` of an object; null when there is none.
const std::string* StringField(const ChatJson& object, const char* key);

}  // namespace pallamore::chatserver
