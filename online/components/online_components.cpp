/*
 * Adds the online layer's component types to the engine's shared type registry, after the
 * interface layer has registered its own. The calls add to that one registry and keep no state
 * here.
 */
#include "online/components/online_components.hpp"

#include "engine/scene/type_registry.hpp"
#include "interface/components/interface_components.hpp"
#include "online/ads/ad_manager.hpp"
#include "online/ads/video_ad_manager.hpp"
#include "online/chat/chat_manager.hpp"
#include "online/chat/chat_mini_bar.hpp"
#include "online/chat/dialog_chat.hpp"
#include "online/purchase/iap_manager.hpp"
#include "online/social/facebook_manager.hpp"
#include "online/startup/intro_scene.hpp"

namespace pallamore {

void RegisterOnlineComponents() {
    RegisterInterfaceComponents();
    auto& types = engine::TypeRegistry::Instance();
    types.Register<AdManager>();
    types.Register<VideoAdManager>();
    types.Register<IAPManager>();
    types.Register<FacebookManager>();
    // The startup types come from their own function, so they are not listed one by one here.
    RegisterStartupComponents();
    engine::TypeRegistry::Instance().Register<ZuChatManager>();
    types.Register<DialogChat>();
    types.Register<DialogChatItem>();
    types.Register<DialogChat_Input>();
    types.Register<ChatMiniBar>();
}

}  // namespace pallamore
