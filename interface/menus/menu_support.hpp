#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/world/sound_manager.hpp"
#include "engine/render/geometry.hpp"
#include "engine/scene/vector3.hpp"
#include "interface/dialogs/ui_helpers.hpp"

namespace engine {
class Button;
class Component;
class GameObject;
class Label;
class Sprite;
class Widget;
}  // namespace engine

namespace pallamore {

struct MsgPrice;

// Small view helpers shared by the menu panels, their cells and the build and region dialogs.
// Paths are below `root`; a missing child is skipped.
namespace MenuView {

engine::Label* LabelAt(const engine::GameObject& root, std::string_view path);
engine::Sprite* SpriteAt(const engine::GameObject& root, std::string_view path);
engine::Widget* WidgetAt(const engine::GameObject& root, std::string_view path);
engine::Button* ButtonAt(const engine::GameObject& root, std::string_view path);

using UIHelper::SetText;
void SetTextColor(const engine::GameObject& root, std::string_view path, engine::Color color);
void SetSprite(const engine::GameObject& root, std::string_view path, std::string sprite);
void SetFill(const engine::GameObject& root, std::string_view path, float amount);
void SetActive(const engine::GameObject& root, std::string_view path, bool active);
void SetLocalPosition(const engine::GameObject& root, std::string_view path, engine::Vec3 position);
// A button shown enabled or disabled (the disabled look; taps do nothing).
void SetButtonEnabled(const engine::GameObject& root, std::string_view path, bool enabled);
// The normal, hover and pressed colours of the button.
void SetButtonColors(const engine::GameObject& root, std::string_view path, engine::Color color);

// Texts of the string table by id and by uid.
std::string Text(std::string_view key);
std::string Text(std::uint32_t uid);
// The price as the screens show prices (both gold words).
std::string PriceText(const MsgPrice& price, bool roundUp);
// Decimal text of an int setting (0 when missing or negative).
std::uint64_t SettingCount(std::string_view key);

void PlayFx(SoundManager::FX clip);

// The back key went down in this frame.
bool BackKeyPressed(const engine::Component& component);

// Closing a menu panel: the button sound, the panel hidden, the world draggable again and the
// HUD's badges re-checked.
void CloseMenuPanel(engine::GameObject& panel);

}  // namespace MenuView
}  // namespace pallamore
