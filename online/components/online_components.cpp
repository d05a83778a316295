#include "online/components/online_components.hpp"

#include "engine/scene/type_registry.hpp"
#include "interface/components/interface_components.hpp"
#include "online/ads/ad_manager.hpp"
#include "online/ads/video_ad_manager.hpp"
#include "online/purchase/iap_manager.hpp"
#include "online/social/facebook_manager.hpp"
#include "online/startup/intro_scene.hpp"
#include "online/chat/chat_manager.hpp"

namespace pallamore {

void RegisterOnlineComponents() {
    RegisterInterfaceComponents();
    auto& types = engine::TypeRegistry::Instance();
    types.Register<AdManager>();
    types.Register<VideoAdManager>();
    types.Register<IAPManager>();
    types.Register<FacebookManager>();
    RegisterStartupComponents();
    engine::TypeRegistry::Instance().Register<ZuChatManager>();
}

}  // namespace pallamore
