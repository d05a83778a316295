#include "online/components/online_components.hpp"

#include "engine/scene/type_registry.hpp"
#include "interface/components/interface_components.hpp"
#include "online/chat/chat_manager.hpp"

namespace pallamore {

void RegisterOnlineComponents() {
    RegisterInterfaceComponents();
    engine::TypeRegistry::Instance().Register<ZuChatManager>();
}

}  // namespace pallamore
