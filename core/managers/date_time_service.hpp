#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/system/date_time.hpp"

namespace pallamore {

class HttpTransfer;

// Where the wall clock of the skill cooldowns comes from: the date-time web service (plain HTTP
// is what it speaks), the device clock when it fails.
struct DateTimeServiceSettings {
    // "host[:port]" of the service. The start value is the environment variable
    // PALLAMORE_DATETIME_HOST when set, else a name that never resolves (the device clock is
    // used): a build configures it.
    std::string host;
    long timeoutMs = 5000;

    static DateTimeServiceSettings& Get();
    static void Reset();
};

// The request URL for a zone offset in seconds ("tz_offset" as a decimal number).
std::string DateTimeRequestUrl(std::string_view host, double offsetSeconds);

// The service's time in a reply body: a JSON object whose "now" is a local date-time text
// ("yyyy-MM-dd HH:mm:ss") or a number of Unix seconds (turned into the local zone). Empty when
// the body is not such an object.
std::optional<engine::LocalDateTime> ParseDateTimeReply(std::string_view body);

// Starts the request for the time (the reply is read with WallClockFrom once it is done).
std::shared_ptr<HttpTransfer> StartWallClockRequest();
// The wall clock after a finished request: the service's time, or the device's local clock now
// when the request failed or the reply does not hold a time.
engine::LocalDateTime WallClockFrom(const HttpTransfer& transfer);

}  // namespace pallamore
