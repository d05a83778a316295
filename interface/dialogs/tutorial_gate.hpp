#pragma once

#include <functional>

#include "core/ports/game_ui_port.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {
class GameObject;
}  // namespace engine

namespace pallamore {

// The one place panels and dialogs read the tutorial from: whether it shows and its step come
// from the registered HUD (nothing shows without one); the arrow is placed through a hook the
// HUD installs when it starts.
namespace TutorialGate {

bool IsShowing();
// The current step; meaningful only while the tutorial shows.
TUTORIAL_STEP Step();
// Showing and at `step`.
bool IsAt(TUTORIAL_STEP step);
void StartStep(TUTORIAL_STEP step);
// Points the tutorial arrow at the world position of `target` (nothing for null).
void PointArrowAt(const engine::GameObject* target);

struct Hooks {
    std::function<void(engine::Vec3 worldPosition)> setArrowPosition;
};
Hooks& Current();

}  // namespace TutorialGate
}  // namespace pallamore
