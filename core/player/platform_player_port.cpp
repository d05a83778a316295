#include "core/player/platform_player_port.hpp"

#include <fstream>
#include <vector>

#include "engine/system/platform_info.hpp"
#include "platform/native/device_id.hpp"
#include "platform/properties/kobal_game_web_log.hpp"

namespace pallamore {

void PlatformPlayerPort::LogEvent(const std::string& eventId, const EventPairs& pairs) {
    std::vector<WebLogText> list;
    list.reserve(pairs.size() * 2);
    for (const auto& [key, value] : pairs) {
        list.emplace_back(key);
        list.emplace_back(value);
    }
    KobalGameWebLog::Log(WebLogText(eventId), list);
}

std::string PlatformPlayerPort::DeviceId() {
    return KobalGameWebLog::GetDeviceID();
}

// On the desktop the id is the installation's file; a device answers it itself.
std::string PlatformPlayerPort::DeviceIdProblem() {
    if (engine::CurrentPlatform() != engine::Platform::Desktop) {
        return {};
    }
    return ReadInstallationDeviceId().problem;
}

// The machine's own identifier stands for the platform's unique device identifier on the
// desktop; it is only the password of the older save.
std::string PlatformPlayerPort::PlatformDeviceIdentifier() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    return id;
}

}  // namespace pallamore
