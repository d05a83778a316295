#pragma once

namespace pallamore {

// The online layer's registration: the interface's component types (and so the core's and the
// engine's) and the online services' own. Idempotent. A new online component type adds one line
// here and its library to this folder's DEPS.
void RegisterOnlineComponents();

}  // namespace pallamore
