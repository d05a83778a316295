#pragma once

namespace pallamore {

// Registers the world's and the rules' component types for layout files (the scene "Game").
// Idempotent.
void RegisterWorldComponents();

// The core layer's registration: the engine's component types and the world's. Idempotent. A new
// core component type adds its Register line to RegisterWorldComponents.
void RegisterCoreComponents();

}  // namespace pallamore
