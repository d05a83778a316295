/*
 * Gathers the registration of the engine's UI, canvas, animation, physics and audio component
 * types in one call, for use before layouts naming them load.
 */
#include "engine/app/engine_components.hpp"

#include "engine/anim/animator.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/ui_kit.hpp"

namespace engine {

void RegisterEngineComponents() {
    RegisterUiComponents();
    RegisterCanvasComponents();
    RegisterAnimComponents();
    RegisterPhysicsComponents();
    RegisterAudioComponents();
}

}  // namespace engine
