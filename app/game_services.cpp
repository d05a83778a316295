#include "app/game_services.hpp"

#include <memory>

#include "core/player/platform_player_port.hpp"
#include "engine/app/link_opener.hpp"
#include "engine/scene/service_slots.hpp"
#include "interface/hud/game_ui.hpp"
#include "online/chat/chat_services.hpp"
#include "online/components/online_world_services.hpp"
#include "online/startup/sign_in_ports.hpp"

namespace pallamore {
namespace {

// The dialogs' services of the game with the desktop's link opener: the review page, the web
// links of the texts and the links in chat messages go to the desktop's browser.
class DesktopDialogPort final : public GameDialogPort {
  public:
    void OpenUrl(const std::string& url) override { engine::OpenLinkOnDesktop(url); }
};

}  // namespace

void InstallGameServices() {
    engine::ServiceSlots& slots = engine::Services();
    slots.Install<PlayerPlatformPort>(std::make_shared<PlatformPlayerPort>());
    slots.Install<DialogPort>(std::make_shared<DesktopDialogPort>());
    // One line per online service, e.g.
    //   slots.Install<WorldOnlinePort>(std::make_shared<OnlineWorldServices>());
    InstallOnlineServices();
    InstallSignInPorts();
    InstallChatServices();
}

}  // namespace pallamore
