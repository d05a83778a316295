/*
 * Works out where widgets and panels lie and how panels nest. A rectangle starts as pivot-based
 * local corners, is scaled and moved by its owner's transform, and reaches screen pixels through
 * the UI camera's view. Panels are found by walking up the object tree, and alpha and clipping are
 * combined along that chain. Results are computed afresh on each call, so moving an object or
 * switching a panel needs no refresh here.
 */
#include "engine/ui/widget.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

// The names are bound to the members and not to the setters, so the setters' clamping is not part
// of this path. The alpha mask is not among the described fields.
void Widget::Describe(TypeBuilder<Widget>& type) {
    type.Field("depth", &Widget::mDepth)
        .Field("width", &Widget::mWidth)
        .Field("height", &Widget::mHeight)
        .Field("color", &Widget::mColor)
        .Field("pivot", &Widget::mPivot)
        .Field("material", &Widget::mMaterial)
        .Field("safeArea", &Widget::mSafeArea)
        .Field("touchable", &Widget::mTouchable);
}

void Widget::OnCreate() {
    // Called for its side effect: the first widget of a world brings the UI system into being. A
    // subclass that overrides OnCreate skips this unless it calls the base.
    UiSystem::Of(GetWorld());
}

void Widget::SetWidth(float width) {
    mWidth = std::max(0.0f, width);
}
void Widget::SetHeight(float height) {
    mHeight = std::max(0.0f, height);
}
void Widget::SetSize(float width, float height) {
    SetWidth(width);
    SetHeight(height);
}

void Widget::SetAlpha(float alpha) {
    // Clamping first keeps the rounded value within 0 to 255, so the narrowing cast cannot wrap.
    // An alpha of 0.5 gives 127.5 and is stored as 128.
    mColor.a = static_cast<std::uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}

std::array<Vec3, 4> Widget::LocalCorners() const {
    // The pivot is the point of the rectangle that sits on the object's origin. A 100 x 40 widget
    // with pivot (0.5, 0.5) spans -50 to 50 and -20 to 20; with pivot (0, 0) it spans 0 to 100 and
    // 0 to 40.
    const float left = -mPivot.x * mWidth;
    const float bottom = -mPivot.y * mHeight;
    const float right = left + mWidth;
    const float top = bottom + mHeight;
    return {Vec3{left, bottom, 0.0f}, Vec3{left, top, 0.0f}, Vec3{right, top, 0.0f},
            Vec3{right, bottom, 0.0f}};
}

std::array<Vec3, 4> Widget::WorldCorners() const {
    const Vec3 origin = Owner().Position();
    const Vec3 scale = Owner().WorldScale();
    auto corners = LocalCorners();
    for (auto& corner : corners) {
        // Only position and scale are applied, so the rectangle stays parallel to the axes
        // whatever the object's rotation.
        corner = origin + Vec3::Scale(corner, scale);
    }
    return corners;
}

Vec3 Widget::WorldCenter() const {
    const auto corners = WorldCorners();
    // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre. It differs from the
    // object's position unless the pivot is in the middle.
    return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f,
            corners[0].z};
}

RectF Widget::ScreenRect() const {
    return UiSystem::ScreenRectOf(*this, Camera::UiView(GetWorld()));
}

Panel* Widget::GetPanel() const {
    // The search starts on the widget's own object. Disabled panels are passed over, and the first
    // enabled one on an object wins.
    for (GameObject* object = &Owner(); object != nullptr; object = object->Parent()) {
        for (Panel* panel : object->GetComponents<Panel>()) {
            if (panel->Enabled()) {
                return panel;
            }
        }
    }
    return nullptr;
}

void Panel::Describe(TypeBuilder<Panel>& type) {
    type.Field("depth", &Panel::mDepth)
        .Field("clipping", &Panel::mClipping)
        .Field("clipCenter", &Panel::mClipCenter)
        .Field("clipSize", &Panel::mClipSize)
        .Field("clipSoftness", &Panel::mClipSoftness)
        .Field("clipOffset", &Panel::mClipOffset)
        .Field("alpha", &Panel::mAlpha);
}

void Panel::SetAlpha(float alpha) {
    mAlpha = std::clamp(alpha, 0.0f, 1.0f);
}

float Panel::FinalAlpha() const {
    float alpha = mAlpha;
    for (const Panel* parent = ParentPanel(); parent != nullptr; parent = parent->ParentPanel()) {
        alpha *= parent->mAlpha;
    }
    return alpha;
}

ClipArea Panel::FinalClipRegion() const {
    // The offset cancels scrolling: with the object moved to y = 30 and an offset of -30, a clip
    // centre of 0 still lies at world y = 0 at scale 1.
    return {mClipCenter + mClipOffset, mClipSize, mClipSoftness};
}

Vec2 Panel::ViewSize() const {
    if (mClipping) {
        return mClipSize;
    }
    const SizeI screen = GetWorld().ScreenSize();
    const Vec3 scale = Owner().WorldScale();
    // The lower bound on the scale prevents a division by zero. At scale 0.5, a screen 720 pixels
    // wide gives 1440 local units.
    return {static_cast<float>(screen.width) / std::max(std::fabs(scale.x), 1e-6f),
            static_cast<float>(screen.height) / std::max(std::fabs(scale.y), 1e-6f)};
}

RectF Panel::ScreenClipRect() const {
    const SizeI screen = GetWorld().ScreenSize();
    RectF rect{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    const CameraView view = Camera::UiView(GetWorld());
    for (const Panel* panel = this; panel != nullptr; panel = panel->ParentPanel()) {
        if (!panel->mClipping) {
            // A panel without clipping adds no limit of its own, but the walk goes on because
            // panels above it may still clip.
            continue;
        }
        const ClipArea area = panel->FinalClipRegion();
        const Vec3 origin = panel->Owner().Position();
        const Vec3 scale = panel->Owner().WorldScale();
        const Vec3 a = origin + Vec3::Scale(Vec3{area.center.x - area.size.x * 0.5f,
                                                 area.center.y + area.size.y * 0.5f, 0.0f},
                                            scale);
        const Vec3 b = origin + Vec3::Scale(Vec3{area.center.x + area.size.x * 0.5f,
                                                 area.center.y - area.size.y * 0.5f, 0.0f},
                                            scale);
        const Vec2 sa = view.WorldToScreen(a);
        const Vec2 sb = view.WorldToScreen(b);
        // The two points are the top left and bottom right corners at positive scale. A negative
        // scale swaps them, so the rectangle is normalized before it is intersected.
        const RectF clip = RectF{sa.x, sa.y, sb.x - sa.x, sb.y - sa.y}.Normalized();
        rect = rect.Intersect(clip);
    }
    return rect;
}

float Panel::ScreenSoftness() const {
    if (!mClipping) {
        return 0.0f;
    }
    const float ppu = Camera::UiView(GetWorld()).PixelsPerUnit();
    const Vec3 scale = Owner().WorldScale();
    return std::max(mClipSoftness.x * std::fabs(scale.x), mClipSoftness.y * std::fabs(scale.y)) *
           ppu;
}

Panel* Panel::ParentPanel() const {
    // Starting at the parent object keeps a panel from finding itself, so the loops that follow
    // this chain move strictly upwards and end.
    for (GameObject* object = Owner().Parent(); object != nullptr; object = object->Parent()) {
        for (Panel* panel : object->GetComponents<Panel>()) {
            if (panel->Enabled()) {
                return panel;
            }
        }
    }
    return nullptr;
}

std::vector<Panel*> Panel::InDrawOrder(World& world) {
    std::vector<Panel*> panels = world.FindObjectsOfType<Panel>(true);
    // The sort must be stable, since panels of equal depth keep the order in which the world
    // listed them.
    std::stable_sort(panels.begin(), panels.end(),
                     [](const Panel* a, const Panel* b) { return a->mDepth < b->mDepth; });
    return panels;
}

void Panel::NormalizeDepths(World& world) {
    int depth = 0;
    // The list is sorted once before any depth is written, so renumbering cannot disturb the
    // order. Depths 5, 5 and -2 become 1, 2 and 0.
    for (Panel* panel : InDrawOrder(world)) {
        panel->mDepth = depth++;
    }
}

}  // namespace engine
