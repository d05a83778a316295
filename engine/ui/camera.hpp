#pragma once

#include <string_view>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/vector3.hpp"

namespace engine {

class World;

// An orthographic view of a 2D scene: the world point `center` is at the middle of the screen and
// the screen's height shows 2 x `orthographicSize` world units. Screen points are pixels of the
// logical screen with y down; viewport points go from (0, 0) at the bottom left to (1, 1) at the
// top right; world y points up.
struct CameraView {
    Vec2 center;
    float orthographicSize = 640.0f;
    SizeI screen{720, 1280};

    float PixelsPerUnit() const;
    Vec2 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToViewport(Vec3 world) const;
    Vec3 ViewportToWorld(Vec2 viewport) const;
    Vec2 ScreenToViewport(Vec2 screenPoint) const;
    Vec2 ViewportToScreen(Vec2 viewport) const;
};

// A camera on a scene object; its world position is the view's centre. Two kinds: the UI camera
// (`ui` true) draws the widget kit and receives its touches; the world camera draws the world
// canvas and casts the picking rays. Without a camera of a kind, the default view (centre 0,
// orthographic size of half the screen height: one unit per pixel) stands in.
class Camera : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.Camera";
    static void Describe(TypeBuilder<Camera>& type);

    CameraView View() const;

    float OrthographicSize() const { return mOrthographicSize; }
    void SetOrthographicSize(float size) { mOrthographicSize = size; }
    bool IsUi() const { return mUi; }
    // The UI camera's touch input: while off, the widget kit ignores new touches.
    bool TouchEnabled() const { return mTouchEnabled; }
    void SetTouchEnabled(bool enabled) { mTouchEnabled = enabled; }

    // The first enabled, active camera of the kind (the world camera prefers an object named
    // "Main Camera"); null when none.
    static Camera* FindUi(World& world);
    static Camera* FindWorld(World& world);
    static CameraView UiView(World& world);
    static CameraView WorldView(World& world);

    // World camera -> viewport -> UI camera: where a world point shows in UI space (z 0).
    static Vec3 WorldToUi(World& world, Vec3 worldPoint);
    static Vec3 UiToWorld(World& world, Vec3 uiPoint);

  private:
    float mOrthographicSize = 640.0f;
    bool mUi = false;
    bool mTouchEnabled = true;
};

}  // namespace engine
