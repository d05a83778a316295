/*
 * Calls the core, dialog and HUD registrations in turn, and keeps no state of its own.
 */
#include "interface/components/interface_components.hpp"

#include "core/world/world_components.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/hud/game_ui.hpp"

namespace pallamore {

void RegisterInterfaceComponents() {
    RegisterCoreComponents();
    RegisterDialogComponents();
    RegisterHudComponents();
}

}  // namespace pallamore
