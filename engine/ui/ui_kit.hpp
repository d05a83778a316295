#pragma once

namespace engine {

// Registers the widget kit's component types (engine.Camera, engine.Widget, engine.Panel,
// engine.Label, engine.Sprite, engine.Texture, engine.SpriteAnimation, engine.Button,
// engine.ScrollView, engine.DragScrollView, engine.Slider, engine.TextInput, engine.Grid) so that
// layout files can name them. Idempotent.
void RegisterUiComponents();

}  // namespace engine
