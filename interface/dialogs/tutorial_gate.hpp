#pragma once

#include "core/ports/game_ui_port.hpp"

namespace engine {
class GameObject;
}  // namespace engine

namespace pallamore {

// The one place panels and dialogs read the tutorial from: whether it shows, its step and its
// arrow all go through the registered HUD (nothing shows without one).
namespace TutorialGate {

bool IsShowing();
// The current step; meaningful only while the tutorial shows.
TUTORIAL_STEP Step();
// Showing and at `step`.
bool IsAt(TUTORIAL_STEP step);
void StartStep(TUTORIAL_STEP step);
// Points the tutorial arrow at the world position of `target` (nothing for null); with
// `zeroDepth` the arrow takes the target's x and y at z = 0.
void PointArrowAt(const engine::GameObject* target, bool zeroDepth = false);

}  // namespace TutorialGate
}  // namespace pallamore
