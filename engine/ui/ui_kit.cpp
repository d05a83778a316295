/*
 * Puts the kit's component types into the shared type registry, one call per type. Widget comes
 * ahead of Sprite and Texture, which name it as their base when described. A new component type
 * needs its own line here before layout files can name it.
 */
#include "engine/ui/ui_kit.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

void RegisterUiComponents() {
    auto& registry = TypeRegistry::Instance();
    registry.Register<Camera>();
    registry.Register<Widget>();
    registry.Register<Panel>();
    registry.Register<Label>();
    registry.Register<Sprite>();
    registry.Register<Texture>();
    registry.Register<SpriteAnimation>();
    registry.Register<Button>();
    registry.Register<ScrollView>();
    registry.Register<DragScrollView>();
    registry.Register<Slider>();
    registry.Register<TextInput>();
    registry.Register<Grid>();
}

}  // namespace engine
