#pragma once

namespace pallamore {

// Every component type the game's layouts name, layer by layer (engine, core, interface, online)
// plus the engine's demo scene. The game, the tests and the benchmarks call this one function.
// Idempotent.
void RegisterGameComponents();

}  // namespace pallamore
