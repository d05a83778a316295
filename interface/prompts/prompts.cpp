/*
 * Adds the dialog components and then six prompt types to the shared type registry; it has to run
 * before a layout that names one of them is loaded, because the names are resolved through that
 * registry.
 */
#include "interface/prompts/prompts.hpp"

#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/prompts/date_picker.hpp"
#include "interface/prompts/nickname_popup.hpp"
#include "interface/prompts/select_data.hpp"
#include "interface/prompts/share_dialog.hpp"

namespace pallamore {

void RegisterPromptComponents() {
    RegisterDialogComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<Dialog_DatePicker>();
    registry.Register<ListItem_Date>();
    registry.Register<DialogPopupNick>();
    registry.Register<Dialog_SelectData>();
    registry.Register<Dialog_Share>();
    registry.Register<Dialog_Quest_Complete>();
}

}  // namespace pallamore
