#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.hpp"

// Any record of the data model as JSON and back, lossless:
// - fields by their record-table names, in field order; every field is printed;
// - integers as JSON integers (all 64 bits), enumerations by member name (numbers accepted);
// - floats as the shortest decimal that reads back to the same 32-bit value, or, for NaN and
//   infinities (and any value that would not survive), the bit pattern as text "0x7fc00000";
// - a null text as null, "" as ""; a text that is not valid UTF-8 as {"$bytes": "<hex>"};
// - the unknown-field buffer as "$unknown": "<hex>" (absent when the record has none).
// Encoding the JSON printed for a decoded record gives back exactly the codec's encoding of it.

namespace pallamore::content {

using Json = nlohmann::ordered_json;

// Decodes `bytes` as one record of type `typeName` ("MsgUser", "MsgGameData", ...).
Expected<Json> DecodeToJson(std::string_view typeName, std::span<const std::uint8_t> bytes);

// Encodes `json` as one record of type `typeName`. Unknown fields, wrong types and values out
// of range fail with a message that names the path of the field ("MsgFood.upgrade_list[2].lev").
Expected<std::vector<std::uint8_t>> EncodeFromJson(std::string_view typeName, const Json& json);

// True when the record type exists.
bool IsRecordType(std::string_view typeName);

std::string ToHex(std::span<const std::uint8_t> bytes);
// Empty optional-like failure: returns false on a malformed hex text.
bool FromHex(std::string_view hex, std::vector<std::uint8_t>& out);

}  // namespace pallamore::content
