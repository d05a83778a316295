#pragma once

namespace pallamore {

// Registers the world's and the rules' component types for layout files (the scene "Game").
// Idempotent.
void RegisterWorldComponents();

}  // namespace pallamore
