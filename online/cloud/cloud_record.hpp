#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "data/records/user_records.hpp"

namespace pallamore {

using CloudDecrypt = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

// The player record in a cloud copy: the bytes as they are (the clear record every version of
// the game writes) when they parse, else the record the save cipher's decryption of them holds
// (a copy written encrypted), else none. `decrypt` throws on bytes that are not its cipher text;
// a null `decrypt` skips that form.
std::optional<MsgUser> ReadCloudRecord(std::span<const std::uint8_t> bytes,
                                       const CloudDecrypt& decrypt);

// The played time a cloud commit records for a play time in seconds: the whole seconds, the
// fraction dropped (125.9 -> 125; negative or not finite -> 0).
std::int64_t CloudPlayedSeconds(float playtime);

}  // namespace pallamore
