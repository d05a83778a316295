#pragma once

namespace engine {

// Registers every component type of the engine's kits that layout files may name: the widget kit,
// the world canvas, animation, physics and audio (the demo scene's drawables are the app's own).
// Idempotent; each game layer's registration starts with it.
void RegisterEngineComponents();

}  // namespace engine
