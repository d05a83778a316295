/*
 * Finds children of a panel, cell or dialog by path and changes one property of them: text colour,
 * sprite, fill, visibility, position or button state. The setters go through the typed lookups or
 * FindChild and test the result, so a prefab without that child leaves the call with no effect.
 * The rest reads texts, prices and settings from the game data, plays sounds, polls the back key
 * and closes panels. Nothing is stored here between calls.
 */
#include "interface/menus/menu_support.hpp"

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "interface/dialogs/dialog_host.hpp"

namespace pallamore::MenuView {

engine::Label* LabelAt(const engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Label>(path);
}

engine::Sprite* SpriteAt(const engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Sprite>(path);
}

engine::Widget* WidgetAt(const engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Widget>(path);
}

engine::Button* ButtonAt(const engine::GameObject& root, std::string_view path) {
    return root.FindChildComponent<engine::Button>(path);
}

void SetTextColor(const engine::GameObject& root, std::string_view path, engine::Color color) {
    if (engine::Label* label = LabelAt(root, path)) {
        label->SetColor(color);
    }
}

void SetSprite(const engine::GameObject& root, std::string_view path, std::string sprite) {
    if (engine::Sprite* target = SpriteAt(root, path)) {
        target->SetSpriteName(std::move(sprite));
    }
}

void SetFill(const engine::GameObject& root, std::string_view path, float amount) {
    if (engine::Sprite* target = SpriteAt(root, path)) {
        target->SetFillAmount(amount);
    }
}

// Works on the child object itself and not on a component, so it can also hide a plain container
// that has no label, sprite or button.
void SetActive(const engine::GameObject& root, std::string_view path, bool active) {
    if (engine::GameObject* child = root.FindChild(path)) {
        child->SetActive(active);
    }
}

void SetLocalPosition(const engine::GameObject& root, std::string_view path,
                      engine::Vec3 position) {
    if (engine::GameObject* child = root.FindChild(path)) {
        child->SetLocalPosition(position);
    }
}

void SetButtonEnabled(const engine::GameObject& root, std::string_view path, bool enabled) {
    if (engine::Button* button = ButtonAt(root, path)) {
        button->SetInteractable(enabled);
    }
}

void SetButtonColors(const engine::GameObject& root, std::string_view path, engine::Color color) {
    if (engine::Button* button = ButtonAt(root, path)) {
        // Only these three states are recoloured, so the look that SetButtonEnabled gives a
        // disabled button is not touched here.
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                           engine::Button::State::Pressed}) {
            button->SetStateColor(state, color);
        }
    }
}

std::string Text(std::string_view key) {
    return UiText(key);
}

std::string Text(std::uint32_t uid) {
    // A StringTableError from Get ends here and TryGet supplies the text, so one bad uid does not
    // break off the drawing of a whole panel. Other exceptions still reach the caller.
    try {
        return StringTable::Get(uid);
    } catch (const StringTableError&) {
        return StringTable::TryGet(uid);
    }
}

std::string PriceText(const MsgPrice& price, bool roundUp) {
    return Utils::ConvertPriceToString(price, roundUp);
}

std::uint64_t SettingCount(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    // The sign is tested before the cast because a negative int would wrap to a huge unsigned
    // count: 25 gives 25, while -1 gives 0 and not 18446744073709551615.
    return setting != nullptr && setting->v_int > 0 ? static_cast<std::uint64_t>(setting->v_int)
                                                    : 0;
}

void PlayFx(SoundManager::FX clip) {
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayFx(clip, false);
    }
}

bool BackKeyPressed(const engine::Component& component) {
    return component.GetWorld().Input().BackPressed();
}

void CloseMenuPanel(engine::GameObject& panel) {
    PlayFx(SoundManager::FX::Button);
    panel.SetActive(false);
    // The scene and the dialog host are looked up and tested separately, so a missing scene does
    // not keep the badges from being checked. The panel is already hidden by the time either of
    // them is called.
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(true);
    }
    if (DialogHost* host = FindDialogHost()) {
        host->CheckAllBadegeToShow();
    }
}

}  // namespace pallamore::MenuView
