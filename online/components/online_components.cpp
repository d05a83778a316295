#include "online/components/online_components.hpp"

#include "interface/components/interface_components.hpp"
#include "online/startup/intro_scene.hpp"

namespace pallamore {

void RegisterOnlineComponents() {
    RegisterInterfaceComponents();
    RegisterStartupComponents();
}

}  // namespace pallamore
