#include "interface/components/interface_components.hpp"

#include "core/world/world_components.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/menus/menu_components.hpp"
#include "interface/prompts/prompts.hpp"
#include "interface/shop/shop_panel.hpp"
#include "interface/tutorial/tutorial.hpp"

namespace pallamore {

void RegisterInterfaceComponents() {
    RegisterCoreComponents();
    RegisterDialogComponents();
    RegisterHudComponents();
    RegisterMenuComponents();
    RegisterTutorialComponents();
    RegisterPromptComponents();
    RegisterShopComponents();
}

}  // namespace pallamore
