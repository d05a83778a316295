#include "core/player/ports.hpp"

#include <fstream>

#include "platform/device_id.hpp"
#include "platform/web_log_sink.hpp"

namespace pallamore {
namespace {

// The machine's own identifier stands for the platform's unique device identifier on the
// desktop; it is only the password of the older save.
std::string MachineIdentifier() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    return id;
}

}  // namespace

PlayerServices DefaultPlayerServices() {
    PlayerServices services;
    services.logEvent = [](const std::string& eventId, const EventPairs& pairs) {
        CurrentWebLogSink().Write(WebLogEvent{eventId, pairs});
    };
    services.deviceId = [] { return InstallationDeviceId(); };
    services.platformDeviceIdentifier = [] { return MachineIdentifier(); };
    return services;
}

}  // namespace pallamore
