/*
 * Recovers the player record from the bytes of a cloud copy and reduces a play time to whole
 * seconds. The two functions share no state, and failures come back as an empty result or zero.
 */
#include "online/cloud/cloud_record.hpp"

#include <cmath>
#include <exception>

#include "data/codec/serializer.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

std::optional<MsgUser> ReadCloudRecord(std::span<const std::uint8_t> bytes,
                                       const CloudDecrypt& decrypt) {
    // Both forms are tried, each logging its own failure; the plain record wins when both read.
    std::optional<MsgUser> decrypted;
    if (decrypt) {
        // A throw from the cipher counts as a failed encrypted read, so the plain attempt below
        // still runs.
        try {
            const std::vector<std::uint8_t> clear = decrypt(bytes);
            if (auto decoded = DecodeRecord<MsgUser>(clear)) {
                decrypted = std::move(decoded).Value();
            }
        } catch (const std::exception&) {
        }
        if (!decrypted) {
            engine::LogInfo("Read Game Binary failed (Encrypted)");
        }
    }
    if (auto decoded = DecodeRecord<MsgUser>(bytes)) {
        return std::move(decoded).Value();
    }
    engine::LogInfo("Read Game Binary failed");
    return decrypted;
}

std::int64_t CloudPlayedSeconds(float playtime) {
    // The finite check must come before the cast, because converting NaN or infinity to an integer
    // is undefined.
    if (!std::isfinite(playtime) || playtime <= 0.0f) {
        return 0;
    }
    return static_cast<std::int64_t>(std::trunc(static_cast<double>(playtime)));
}

}  // namespace pallamore
