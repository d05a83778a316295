/*
 * Makes the menu component types known to the shared type registry through a single call. Dialog
 * and table view types are registered first, then the store, food and skill types, and the chef
 * menu's own function runs last.
 */
#include "interface/menus/menu_components.hpp"

#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/menus/menu_panel_chef.hpp"
#include "interface/menus/menu_panel_food.hpp"
#include "interface/menus/menu_panel_skill.hpp"
#include "interface/menus/menu_panel_store.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"

namespace pallamore {

// Call this before loading a layout that names one of these types.
void RegisterMenuComponents() {
    RegisterDialogComponents();
    RegisterTableViewComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<MenuCell_Store>();
    registry.Register<MenuPanel_Store>();
    registry.Register<MenuCell_Food>();
    registry.Register<MenuCell_FoodTypeBtn>();
    registry.Register<MenuPanel_Food>();
    registry.Register<MenuCell_Skill>();
    registry.Register<MenuPanel_Skill>();
    registry.Register<SkillButton>();
    RegisterChefMenuComponents();
}

}  // namespace pallamore
