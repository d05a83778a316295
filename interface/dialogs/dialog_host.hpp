#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Component;
class GameObject;
class Panel;
}  // namespace engine

namespace pallamore {

// What the dialogs need of the HUD controller that lives on "UI Root": the depth rule, closing
// the menus, the badge re-check and the tutorial flag. The HUD implements it; a scene without a
// HUD (the intro) has none, and the dialogs fall back to their own rules.
class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // One above the highest clip-panel depth under the dialog root, `dialog` excluded.
    virtual int GetDialogDepth(engine::GameObject& dialog) = 0;
    // The highest clip-panel depth under the dialog root (0 when it holds nothing).
    virtual int GetMaxDialogDepth() = 0;
    virtual void HideAllMenu() = 0;
    virtual void CheckAllBadegeToShow() = 0;
    virtual bool IsTutorialShowing() const = 0;
};

// The host on the active scene object "UI Root", or null.
DialogHost* FindDialogHost();

// The clip panel on a dialog's own object (one is added when the resource has none).
engine::Panel& DialogPanel(engine::GameObject& dialog);
// Gives the dialog the depth above every open dialog: the host's rule, or without a HUD the
// process-wide counter.
void TakeDialogDepth(engine::GameObject& dialog, DialogHost* host);

// Whether the back key that went down in this frame is for `dialog`: its object's clip panel is
// the highest under the dialog root and, unless `evenDuringTutorial`, no tutorial shows.
bool BackKeyForDialog(const engine::Component& dialog, DialogHost* host,
                      bool evenDuringTutorial = false);

// The depth rule over a dialog root (shared by the HUD and by tests of layouts without a HUD).
namespace DialogDepth {
// The highest depth of the clip panels on `node` and in its whole sub-tree, inactive ones
// included; empty when there is none.
std::optional<int> MaxPanelDepth(const engine::GameObject& node);
// The root's own panel depth (0 without one) and every child's sub-tree except `exclude`; + 1.
int NextDepth(const engine::GameObject& dialogRoot, const engine::GameObject* exclude);
// The highest panel depth in the children's sub-trees (the root's own panel not counted); 0
// when there is none.
int MaxDepth(const engine::GameObject& dialogRoot);
// The process-wide counter of dialogs opened without a HUD: 11, 12, ... (never lowered).
int NextCounterDepth();
// Dialogs that open over one another darken the screen once, not once each: of the active
// dialogs under the root that carry a full-screen dim (a child "Bg" as large as the screen), only
// the newest shows it. The dims below come back as the dialogs above them close.
void ShowOnlyTopDim(engine::GameObject& dialogRoot);
}  // namespace DialogDepth

// What the dialogs need of services other layers own (sound, texts, the link opener), reached as
// engine::Services().Get<DialogPort>(). The defaults are what the dialogs do alone: no sound,
// texts from the string table (the key itself when it has none), no localization tables, no
// link opener. The HUD installs its own at start unless one is installed.
class DialogPort {
  public:
    virtual ~DialogPort() = default;
    // Plays the button sound effect.
    virtual void PlayButtonFx() {}
    // The localized text of a string id.
    virtual std::string Text(std::string_view key);
    // Whether the string table has a text for the id (false: callers keep their own text).
    virtual bool HasText(std::string_view key);
    // The text of `key` in the named localization table, only when that table's lookup has
    // already completed (empty: not loaded, still loading, or no text).
    virtual std::optional<std::string> LocalizedString(std::string_view table,
                                                       std::string_view key) {
        (void)table;
        (void)key;
        return std::nullopt;
    }
    // Opens an external link with the platform's link opener.
    virtual void OpenUrl(const std::string& url) { (void)url; }
};

// The localized text of a string id through the DialogPort (the id itself without a hook).
std::string UiText(std::string_view key);
void PlayButtonFx();

}  // namespace pallamore
