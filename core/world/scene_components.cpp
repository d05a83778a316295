/*
 * Registers the world scene's component types with the shared type registry: canvas and physics
 * components through their engine functions, the camera and the two scene classes one by one.
 */
#include "core/world/game_scene.hpp"
#include "core/world/game_scene_scroll.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/ui/camera.hpp"

namespace pallamore {

void RegisterSceneComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    engine::RegisterCanvasComponents();
    engine::RegisterPhysicsComponents();
    registry.Register<engine::Camera>();
    registry.Register<GameScene>();
    registry.Register<GameSceneScroll>();
}

}  // namespace pallamore
