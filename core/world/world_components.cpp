/*
 * Fills the shared type registry with the world layer's component types, some directly and some
 * through the guest, store and scene registration functions. The core entry point puts in the
 * engine's own types before them.
 */
#include "core/world/world_components.hpp"

#include "core/managers/active_skill_manager.hpp"
#include "core/managers/hire_manager.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "engine/app/engine_components.hpp"
#include "engine/audio/audio_source.hpp"

namespace pallamore {

void RegisterWorldComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    // The world's registration brings in the engine's audio types itself, so calling it alone
    // covers them.
    engine::RegisterAudioComponents();
    registry.Register<SoundManager>();
    registry.Register<ObjectPoolManager>();
    registry.Register<PooledObject>();
    RegisterGuestComponents();
    RegisterStoreComponents();
    RegisterSceneComponents();
    registry.Register<QuestManager>();
    registry.Register<HireManager>();
    registry.Register<ActiveSkillManager>();
}

void RegisterCoreComponents() {
    engine::RegisterEngineComponents();
    RegisterWorldComponents();
}

}  // namespace pallamore
