#pragma once

#include <memory>

#include "interface/ports/online_ports.hpp"

namespace pallamore {

class FacebookManager;

// The live social-network manager, created (kept across scene loads) when there is none.
FacebookManager& SocialNetworkManager();

// The interface's social port over FacebookManager. A fetch that ends without every picture
// reports a failed login, so the HUD offers the login again.
std::shared_ptr<SocialPort> MakeFacebookSocialPort();

}  // namespace pallamore
