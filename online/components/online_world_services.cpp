/*
 * Connects the ports that the world and the interface call to the online services behind them.
 * InstallOnlineServices places one OnlineWorldServices in the engine's service slots and sets
 * three interface ports; that object holds no state and forwards each call.
 */
#include "online/components/online_world_services.hpp"

#include <memory>
#include <utility>

#include "engine/scene/service_slots.hpp"
#include "interface/ports/online_ports.hpp"
#include "online/ads/advert_port.hpp"
#include "online/purchase/purchase_port.hpp"
#include "online/purchase/world_purchases.hpp"
#include "online/social/social_port.hpp"
#include "online/startup/login_manager.hpp"

namespace pallamore {

void OnlineWorldServices::InitializePurchasing() {
    InitializeWorldPurchasing();
}

void OnlineWorldServices::SetPurchaseCompletion(PurchaseCompletion completion) {
    SetWorldPurchaseCompletion(std::move(completion));
}

void InstallOnlineServices() {
    engine::Services().Install<WorldOnlinePort>(std::make_shared<OnlineWorldServices>());
    OnlinePorts::InstallAdverts(MakeAdManagerAdvertPort());
    OnlinePorts::InstallPurchases(MakeIapPurchasePort());
    OnlinePorts::InstallSocial(MakeFacebookSocialPort());
}

void OnlineWorldServices::SendSystemMessage(const std::string& msg) {
    // The chat port is fetched on each call rather than kept, and InstallOnlineServices does not
    // set one itself.
    OnlinePorts::Chat().SendSystemMessage(msg);
}

void OnlineWorldServices::StartPatch(std::function<void(bool ok)> onCompleted) {
    StartWorldPatch(std::move(onCompleted));
}

}  // namespace pallamore
