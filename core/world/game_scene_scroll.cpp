/*
 * Passes a pointer entering the scroll view on to the scene held in gsParent, and drops the event
 * when the handle yields no scene.
 */
#include "core/world/game_scene_scroll.hpp"

#include "core/world/game_scene.hpp"

namespace pallamore {

void GameSceneScroll::Describe(engine::TypeBuilder<GameSceneScroll>& type) {
    type.Field("gsParent", &GameSceneScroll::gsParent);
}

void GameSceneScroll::SetGameScene(GameScene* gameScene) {
    gsParent = engine::Handle<GameScene>(gameScene);
}

void GameSceneScroll::OnPointerEnter() {
    if (GameScene* scene = gsParent.Get())
        scene->OnTouchByEventSystem(false);
}

}  // namespace pallamore
