#pragma once

namespace pallamore {

// The interface layer's registration: the core's component types (and so the engine's), the
// dialog framework's and the HUD's. Idempotent. A new screen adds one line here (its own
// Register...Components() or registry.Register<T>()) and its library to this folder's DEPS.
void RegisterInterfaceComponents();

}  // namespace pallamore
