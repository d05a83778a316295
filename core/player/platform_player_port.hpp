#pragma once

#include <string>

#include "core/ports/player_ports.hpp"

namespace pallamore {

// The player's platform port over the platform library: analytics through the web log, the
// installation's device id, the machine's identifier for the older save. Installed at start.
class PlatformPlayerPort final : public PlayerPlatformPort {
  public:
    void LogEvent(const std::string& eventId, const EventPairs& pairs) override;
    std::string DeviceId() override;
    std::string DeviceIdProblem() override;
    std::string PlatformDeviceIdentifier() override;
};

}  // namespace pallamore
