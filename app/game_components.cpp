/*
 * Registers the engine's demo components and then the online components in one call.
 */
#include "app/game_components.hpp"

#include "engine/app/demo_drawables.hpp"
#include "online/components/online_components.hpp"

namespace pallamore {

void RegisterGameComponents() {
    engine::RegisterDemoComponents();
    RegisterOnlineComponents();
}

}  // namespace pallamore
