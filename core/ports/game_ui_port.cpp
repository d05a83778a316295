/*
 * Keeps the current HUD and skill listener in the engine's service table, one slot per type; the
 * setters share one helper that exchanges the slot's entry and hands back the old one.
 */
#include "core/ports/game_ui_port.hpp"

#include "engine/scene/service_slots.hpp"

namespace pallamore {

namespace {

template <typename T>
T* Swap(T* next) {
    auto& slots = engine::Services();
    // Read before the slot changes, because the previous entry could not be looked up afterwards.
    T* previous = slots.Find<T>();
    if (next != nullptr) {
        slots.InstallUnowned(*next);
    } else {
        slots.Reset<T>();
    }
    return previous;
}

}  // namespace

GameUiPort* FindGameUI() {
    return engine::Services().Find<GameUiPort>();
}

GameUiPort* SetGameUI(GameUiPort* ui) {
    return Swap(ui);
}

SkillListener* FindSkillListener() {
    return engine::Services().Find<SkillListener>();
}

SkillListener* SetSkillListener(SkillListener* listener) {
    return Swap(listener);
}

}  // namespace pallamore
