/*
 * Enters the guest, its order bubble, the tips, the balloon and the small effects in the engine's
 * shared type registry with one call. Nothing here finds classes by itself, so a new component of
 * this group needs its own Register line.
 */
#include "core/world/effects.hpp"
#include "core/world/guest.hpp"
#include "core/world/tip.hpp"
#include "engine/anim/animator.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/ui/sprite.hpp"

namespace pallamore {

void RegisterGuestComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Guest>();
    registry.Register<Fx_Order>();
    registry.Register<Tip>();
    registry.Register<TipGainText>();
    registry.Register<Balloon>();
    registry.Register<Fx_Coin>();
    registry.Register<Fx_Coin_Balloon>();
    registry.Register<Fx_Coin_Skill>();
    registry.Register<Fx_NegoProgress>();
    registry.Register<FadeColor>();
    registry.Register<BlinkColor>();
    registry.Register<DeactiveMySelf>();
    registry.Register<DestroyMySelf>();
    registry.Register<SpriteFrameAnimation>();
}

}  // namespace pallamore
