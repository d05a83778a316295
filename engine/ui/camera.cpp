/*
 * Converts points between world, screen and viewport space for orthographic views, and picks the
 * camera that supplies such a view. Camera::View takes a fresh snapshot of position, size and
 * screen, so a kept CameraView does not follow later changes. The static conversions look up both
 * cameras on every call and fall back to a default view.
 */
#include "engine/ui/camera.hpp"

#include <algorithm>

#include "engine/scene/world.hpp"

namespace engine {

// Half the screen height divided by the orthographic size: 640 / 5 gives 128 pixels per unit on a
// 1280-high screen. A size of zero or less gives 1 instead of being divided by.
float CameraView::PixelsPerUnit() const {
    return orthographicSize > 0.0f ? static_cast<float>(screen.height) * 0.5f / orthographicSize
                                   : 1.0f;
}

Vec2 CameraView::WorldToScreen(Vec3 world) const {
    const float ppu = PixelsPerUnit();
    return {static_cast<float>(screen.width) * 0.5f + (world.x - center.x) * ppu,
            static_cast<float>(screen.height) * 0.5f - (world.y - center.y) * ppu};
}

Vec3 CameraView::ScreenToWorld(Vec2 point) const {
    const float ppu = PixelsPerUnit();
    return {center.x + (point.x - static_cast<float>(screen.width) * 0.5f) / ppu,
            center.y + (static_cast<float>(screen.height) * 0.5f - point.y) / ppu, 0.0f};
}

Vec2 CameraView::ScreenToViewport(Vec2 point) const {
    // At least 1, so a screen of zero size does not cause a division by zero.
    const float w = static_cast<float>(std::max(1, screen.width));
    const float h = static_cast<float>(std::max(1, screen.height));
    return {point.x / w, 1.0f - point.y / h};
}

Vec2 CameraView::ViewportToScreen(Vec2 viewport) const {
    return {viewport.x * static_cast<float>(screen.width),
            (1.0f - viewport.y) * static_cast<float>(screen.height)};
}

Vec2 CameraView::WorldToViewport(Vec3 world) const {
    return ScreenToViewport(WorldToScreen(world));
}

Vec3 CameraView::ViewportToWorld(Vec2 viewport) const {
    return ScreenToWorld(ViewportToScreen(viewport));
}

void Camera::Describe(TypeBuilder<Camera>& type) {
    type.Field("orthographicSize", &Camera::mOrthographicSize)
        .Field("ui", &Camera::mUi)
        .Field("touchEnabled", &Camera::mTouchEnabled);
}

CameraView Camera::View() const {
    CameraView view;
    const Vec3 p = Owner().Position();
    view.center = {p.x, p.y};
    view.orthographicSize = mOrthographicSize;
    view.screen = GetWorld().ScreenSize();
    return view;
}

namespace {

Camera* FindCamera(World& world, bool ui) {
    Camera* first = nullptr;
    for (Camera* camera : world.FindObjectsOfType<Camera>()) {
        if (!camera->Enabled() || camera->IsUi() != ui) {
            continue;
        }
        // The name wins wherever the object stands in the list; otherwise the first match is
        // returned after the loop.
        if (!ui && camera->Owner().Name() == "Main Camera") {
            return camera;
        }
        if (first == nullptr) {
            first = camera;
        }
    }
    return first;
}

CameraView DefaultView(World& world) {
    CameraView view;
    view.screen = world.ScreenSize();
    // Half the height makes PixelsPerUnit 1, as in 640 / 640.
    view.orthographicSize = static_cast<float>(view.screen.height) * 0.5f;
    return view;
}

}  // namespace

Camera* Camera::FindUi(World& world) {
    return FindCamera(world, true);
}
Camera* Camera::FindWorld(World& world) {
    return FindCamera(world, false);
}

CameraView Camera::UiView(World& world) {
    const Camera* camera = FindUi(world);
    return camera != nullptr ? camera->View() : DefaultView(world);
}

CameraView Camera::WorldView(World& world) {
    const Camera* camera = FindWorld(world);
    return camera != nullptr ? camera->View() : DefaultView(world);
}

// The viewport point is the shared step, since both views cover the same screen. With both centres
// at 0, a 720x1280 screen, a world size of 5 and a UI size of 640, world x 1 is pixel 488 and
// becomes UI x 128.
Vec3 Camera::WorldToUi(World& world, Vec3 worldPoint) {
    const Vec2 viewport = WorldView(world).WorldToViewport(worldPoint);
    return UiView(world).ViewportToWorld(viewport);
}

Vec3 Camera::UiToWorld(World& world, Vec3 uiPoint) {
    const Vec2 viewport = UiView(world).WorldToViewport(uiPoint);
    return WorldView(world).ViewportToWorld(viewport);
}

}  // namespace engine
