/*
 * Asks a web service for the local time and falls back on the device clock. A caller starts the
 * request, waits until the transfer is done, and only then turns it into a date-time. The settings
 * are shared by all requests and read each time one starts.
 */
#include "core/managers/date_time_service.hpp"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/system/clock.hpp"
#include "platform/network/http_transport.hpp"

namespace pallamore {

namespace {
DateTimeServiceSettings StartValues() {
    DateTimeServiceSettings s;
    const char* env = std::getenv("PALLAMORE_DATETIME_HOST");
    // A variable that is set but empty counts as not set.
    s.host = env != nullptr && *env != '\0' ? env : "datetime.pallamore.invalid";
    return s;
}
}  // namespace

// Built on the first call, so a later change of the environment is seen only after Reset. The
// reference is writable, and a change applies from the next request on.
DateTimeServiceSettings& DateTimeServiceSettings::Get() {
    static DateTimeServiceSettings settings = StartValues();
    return settings;
}

void DateTimeServiceSettings::Reset() {
    Get() = StartValues();
}

std::string DateTimeRequestUrl(std::string_view host, double offsetSeconds) {
    std::ostringstream text;
    // Whole offsets are written as integers: 32400.0 gives "32400". The size limit keeps the cast
    // within the range of long long.
    if (std::trunc(offsetSeconds) == offsetSeconds && std::fabs(offsetSeconds) < 1e15) {
        text << static_cast<long long>(offsetSeconds);
    } else {
        // Seventeen significant digits are enough to give back the same double.
        text.precision(17);
        text << offsetSeconds;
    }
    return "http://" + std::string(host) + "/adhoc/info/datetime/?tz_offset=" + text.str();
}

std::optional<engine::LocalDateTime> ParseDateTimeReply(std::string_view body) {
    // With exceptions switched off, malformed text yields a discarded value instead of a throw.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto it = json.find("now");
    if (it == json.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return engine::LocalDateTime::Parse(it->get<std::string>());
    }
    if (it->is_number()) {
        const double seconds = it->get<double>();
        // Checked before the cast below, because converting a double outside the integer's range
        // is undefined.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) {
            return std::nullopt;
        }
        // Rounds down also before 1970: -0.5 becomes -1, not 0.
        return engine::DefaultTimeZone().ToLocal(static_cast<std::int64_t>(std::floor(seconds)));
    }
    return std::nullopt;
}

std::shared_ptr<HttpTransfer> StartWallClockRequest() {
    const auto& settings = DateTimeServiceSettings::Get();
    const std::int64_t nowUnix = engine::DefaultClock().UtcUnixSeconds();
    // The offset is the one in force at this moment, so daylight saving time is included.
    const double offset = static_cast<double>(engine::DefaultTimeZone().OffsetAt(nowUnix));
    HttpRequest request;
    request.kind = HttpRequest::Kind::Get;
    request.url = DateTimeRequestUrl(settings.host, offset);
    request.timeoutMs = settings.timeoutMs;
    return HttpTransport::Shared()->Start(std::move(request));
}

// The transfer must be finished. Every failure, from a canceled request to a body without a usable
// time, ends at the device clock, so callers always get a time.
engine::LocalDateTime WallClockFrom(const HttpTransfer& transfer) {
    const HttpResult& result = transfer.Result();
    if (!result.canceled && !result.transportError) {
        const std::string body(result.body.begin(), result.body.end());
        if (auto parsed = ParseDateTimeReply(body)) {
            return *parsed;
        }
    }
    return engine::DefaultClock().Now();
}

}  // namespace pallamore
