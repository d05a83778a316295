#include "online/components/online_components.hpp"

#include "interface/components/interface_components.hpp"

namespace pallamore {

void RegisterOnlineComponents() {
    RegisterInterfaceComponents();
}

}  // namespace pallamore
