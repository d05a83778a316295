#include "app/game_services.hpp"

#include "engine/scene/service_slots.hpp"
#include "online/components/online_world_services.hpp"
#include "online/startup/sign_in_ports.hpp"

namespace pallamore {

void InstallGameServices() {
    [[maybe_unused]] engine::ServiceSlots& slots = engine::Services();
    // One line per online service, e.g.
    //   slots.Install<WorldOnlinePort>(std::make_shared<OnlineWorldServices>());
    InstallOnlineServices();
    InstallSignInPorts();
}

}  // namespace pallamore
