#pragma once

#include <string_view>

#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"

namespace pallamore {

class GameScene;

// The pointer handler on the world's scroll view: a pointer entering it tells the world, which
// holds the HUD's touches back meanwhile. The drag handlers do nothing.
class GameSceneScroll : public engine::Component, public engine::CanvasPointerHandler {
  public:
    static constexpr std::string_view kTypeName = "GameSceneScroll";
    static void Describe(engine::TypeBuilder<GameSceneScroll>& type);

    void SetGameScene(GameScene* gameScene);
    GameScene* Parent() const { return gsParent.Get(); }

    void OnPointerEnter() override;

    engine::Handle<GameScene> gsParent;
};

}  // namespace pallamore
