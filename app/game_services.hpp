#pragma once

namespace pallamore {

// Installs, once at start, the implementation of every port a higher layer provides for a lower
// one (engine::Services()): the online services' adverts, purchases, social network, sign-in,
// cloud check, chat and the world's online port. A port without an installed implementation
// answers its do-nothing defaults. The HUD installs its own dialog ports when it starts.
void InstallGameServices();

}  // namespace pallamore
