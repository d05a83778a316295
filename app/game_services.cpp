#include "app/game_services.hpp"

#include "engine/scene/service_slots.hpp"
#include "online/chat/chat_services.hpp"

namespace pallamore {

void InstallGameServices() {
    [[maybe_unused]] engine::ServiceSlots& slots = engine::Services();
    // One line per online service, e.g.
    //   slots.Install<WorldOnlinePort>(std::make_shared<OnlineWorldServices>());
    InstallChatServices();
}

}  // namespace pallamore
