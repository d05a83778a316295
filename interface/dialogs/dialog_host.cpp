/*
 * Decides how open dialogs stack, which of them gets the back key and which one darkens the
 * screen, and gives dialogs their texts and button sound. Depths come from the DialogHost on the
 * scene root when there is one, otherwise from a counter. The depth functions scan the panels
 * under a dialog root on each call and store nothing but that counter, while texts and sound go
 * through the installed DialogPort.
 */
#include "interface/dialogs/dialog_host.hpp"

#include <algorithm>
#include <vector>

#include "core/gamedata/string_table.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/service_slots.hpp"
#include "engine/ui/widget.hpp"
#include "engine/scene/world.hpp"

namespace pallamore {

engine::Panel& DialogPanel(engine::GameObject& dialog) {
    if (auto* panel = dialog.GetComponent<engine::Panel>()) {
        return *panel;
    }
    return dialog.AddComponent<engine::Panel>();
}

void TakeDialogDepth(engine::GameObject& dialog, DialogHost* host) {
    DialogPanel(dialog).SetDepth(host != nullptr ? host->GetDialogDepth(dialog)
                                                 : DialogDepth::NextCounterDepth());
}

bool BackKeyForDialog(const engine::Component& dialog, DialogHost* host,
                      bool evenDuringTutorial) {
    // Without a host there is no maximum depth to compare with, so the key is refused.
    if (host == nullptr || !dialog.GetWorld().Input().BackPressed()) {
        return false;
    }
    const auto* panel = dialog.Owner().GetComponent<engine::Panel>();
    return panel != nullptr && panel->Depth() == host->GetMaxDialogDepth() &&
           (evenDuringTutorial || !host->IsTutorialShowing());
}

DialogHost* FindDialogHost() {
    engine::GameObject* root = engine::GameObject::Find("UI Root");
    return root != nullptr ? root->GetComponent<DialogHost>() : nullptr;
}

namespace DialogDepth {

std::optional<int> MaxPanelDepth(const engine::GameObject& node) {
    // Starting from empty instead of 0 keeps a negative depth distinct from having no panel at
    // all.
    std::optional<int> best;
    for (const engine::Panel* panel : node.GetComponentsInChildren<engine::Panel>(true)) {
        best = best ? std::max(*best, panel->Depth()) : panel->Depth();
    }
    return best;
}

// With an own depth of 5 and children reaching 6 and 9, the result is 10, or 7 when the child at 9
// is excluded. Excluding the asking dialog keeps it from climbing above itself on each call.
int NextDepth(const engine::GameObject& dialogRoot, const engine::GameObject* exclude) {
    const auto* own = dialogRoot.GetComponent<engine::Panel>();
    int best = own != nullptr ? own->Depth() : 0;
    for (const engine::GameObject* child : dialogRoot.Children()) {
        if (child == exclude) {
            continue;
        }
        if (auto depth = MaxPanelDepth(*child)) {
            best = std::max(best, *depth);
        }
    }
    return best + 1;
}

int MaxDepth(const engine::GameObject& dialogRoot) {
    int best = 0;
    for (const engine::GameObject* child : dialogRoot.Children()) {
        if (auto depth = MaxPanelDepth(*child)) {
            best = std::max(best, *depth);
        }
    }
    return best;
}

int NextCounterDepth() {
    static int counter = 10;
    return ++counter;
}

void ShowOnlyTopDim(engine::GameObject& dialogRoot) {
    constexpr float kScreenWidth = 720.0f;
    constexpr float kScreenHeight = 1280.0f;
    std::vector<engine::GameObject*> dims;
    for (engine::GameObject* dialog : dialogRoot.Children()) {
        // A dialog waiting for destruction no longer counts, so the dim beneath it can return
        // before the object is gone.
        if (!dialog->ActiveSelf() || dialog->IsDestroyPending()) {
            continue;
        }
        engine::GameObject* bg = dialog->FindChild("Bg");
        const auto* widget = bg != nullptr ? bg->GetComponent<engine::Widget>() : nullptr;
        if (widget != nullptr && widget->Width() >= kScreenWidth &&
            widget->Height() >= kScreenHeight) {
            dims.push_back(bg);
        }
    }
    // Children are in opening order, and every dialog takes the depth above those before it.
    for (std::size_t i = 0; i < dims.size(); ++i) {
        // Of three collected dims, 0 and 1 are hidden and 2 is shown; a single one is always
        // shown.
        dims[i]->SetActive(i + 1 == dims.size());
    }
}

}  // namespace DialogDepth

std::string DialogPort::Text(std::string_view key) {
    return StringTable::GetText(key);
}

std::string UiText(std::string_view key) {
    // The lookup goes through the service on each call, so a port installed later takes effect at
    // once.
    return engine::Services().Get<DialogPort>().Text(key);
}

void PlayButtonFx() {
    engine::Services().Get<DialogPort>().PlayButtonFx();
}

}  // namespace pallamore
