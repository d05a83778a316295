#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "data/records/user_records.hpp"

namespace pallamore {

using CloudDecrypt = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

// The player record in a cloud copy. A copy written by the save cipher (an earlier version's)
// is taken when it decrypts and parses, since the cipher's padding and the parse together are a
// far stronger test than a parse alone, which stray cipher bytes may pass; otherwise the bytes
// are parsed as they are (the clear record this version writes). None when neither parses.
// `decrypt` throws on bytes that are not its cipher text; a null `decrypt` skips that form.
std::optional<MsgUser> ReadCloudRecord(std::span<const std::uint8_t> bytes,
                                       const CloudDecrypt& decrypt);

// The played time a cloud commit records for a play time in seconds: the whole seconds, the
// fraction dropped (125.9 -> 125; negative or not finite -> 0).
std::int64_t CloudPlayedSeconds(float playtime);

}  // namespace pallamore
