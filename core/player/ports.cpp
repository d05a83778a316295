#include "core/player/ports.hpp"

#include <fstream>

#include "platform/properties/kobal_game_web_log.hpp"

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
        std::vector<WebLogText> list;
        list.reserve(pairs.size() * 2);
        for (const auto& [key, value] : pairs) {
            list.emplace_back(key);
            list.emplace_back(value);
        }
        KobalGameWebLog::Log(WebLogText(eventId), list);
    };
    services.deviceId = [] { return KobalGameWebLog::GetDeviceID(); };
    services.platformDeviceIdentifier = [] { return MachineIdentifier(); };
    return services;
}

}  // namespace pallamore
