#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/task.hpp"
#include "engine/system/date_time.hpp"

namespace pallamore {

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

// A reading of the wall clock, filled by FetchWallClock.
struct WallClockReading {
    engine::LocalDateTime now;
    bool fromService = false;
    bool done = false;
};

// Asks the service for the time and waits for the reply (a resumable task); `out` then holds
// the service's time, or the device's local clock read when the reply arrived.
engine::Task FetchWallClock(std::shared_ptr<WallClockReading> out);

}  // namespace pallamore
