#pragma once

#include <functional>
#include <string>

#include "core/ports/world_ports.hpp"

namespace pallamore {

// The world's online port as the online services serve it: each service fills the calls it
// owns (the purchase service: starting it and its completion); the rest keep their defaults.
class OnlineWorldServices final : public WorldOnlinePort {
  public:
    void InitializePurchasing() override;
    void SetPurchaseCompletion(PurchaseCompletion completion) override;
    void StartPatch(std::function<void(bool ok)> onCompleted) override;
    // The chat's system lines (the chat port's).
    void SendSystemMessage(const std::string& msg) override;
};

// Installs the online services' ports: the world's online port and the interface's advert,
// purchase and social ports.
void InstallOnlineServices();

}  // namespace pallamore
