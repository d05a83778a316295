#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/canvas.hpp"
#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/input.hpp"
#include "engine/tween/tint_target.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/scroll_physics.hpp"

namespace engine {

class Panel;

// Receives the widget kit's touch events on the object the touch hit (and, for drags, the object
// it went down on). Mixed into components next to Component.
class UiEventHandler {
  public:
    virtual ~UiEventHandler() = default;
    virtual void OnUiPress(bool pressed) { (void)pressed; }
    virtual void OnUiClick() {}
    virtual void OnUiDragStart() {}
    // `delta` in the UI camera's world units (y up).
    virtual void OnUiDrag(Vec2 delta) { (void)delta; }
    virtual void OnUiDragEnd() {}
    // Keyboard text entry, delivered only to the object that holds the text focus.
    virtual void OnUiTextEntry(const TextEntry& entry) { (void)entry; }
};

// What the kit passes to a widget that draws itself.
struct WidgetDrawContext {
    RectF screenRect;            // the widget's rectangle in screen pixels (y down)
    float alpha = 1.0f;          // panel alphas multiplied in
    float pixelsPerUnit = 1.0f;  // UI camera pixels per world unit
    Vec3 worldScale = Vec3::One();
};

// The base of everything the kit draws: a rectangle of `width` x `height` local units around the
// object's position, placed by its pivot ((0, 0) bottom left, (0.5, 0.5) centre, (1, 1) top
// right), a colour with alpha, an integer depth that orders it inside its panel, a material name
// (used by depth rules), the per-rect safe-area flag (kept for the game; no layout reads it) and
// whether it receives touches. A plain engine.Widget draws nothing and serves as a touch area.
class Widget : public Component, public TintTarget {
  public:
    static constexpr std::string_view kTypeName = "engine.Widget";
    static void Describe(TypeBuilder<Widget>& type);

    int Depth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }
    // Depth arithmetic (raise or lower by `delta`).
    void AddDepth(int delta) { mDepth += delta; }

    float Width() const { return mWidth; }
    float Height() const { return mHeight; }
    void SetWidth(float width);
    void SetHeight(float height);
    void SetSize(float width, float height);

    Color GetColor() const { return mColor; }
    void SetColor(Color color) { mColor = color; }
    float Alpha() const { return mColor.AlphaF(); }
    void SetAlpha(float alpha);

    Vec2 Pivot() const { return mPivot; }
    void SetPivot(Vec2 pivot) { mPivot = pivot; }

    const std::string& Material() const { return mMaterial; }
    void SetMaterial(std::string material) { mMaterial = std::move(material); }

    // An alpha mask stretched over the widget's rectangle: the pictures the widget draws (a
    // texture's image, a sprite, every piece of a 9-slice) show only as much as the mask's alpha
    // (a friend's photo in a round frame). Null for none.
    const std::shared_ptr<const Image>& AlphaMask() const { return mAlphaMask; }
    void SetAlphaMask(std::shared_ptr<const Image> mask) { mAlphaMask = std::move(mask); }

    bool SafeAreaFlag() const { return mSafeArea; }
    void SetSafeAreaFlag(bool flag) { mSafeArea = flag; }

    bool Touchable() const { return mTouchable; }
    void SetTouchable(bool touchable) { mTouchable = touchable; }

    // Corners in the object's local space and in world space: bottom left, top left, top right,
    // bottom right.
    std::array<Vec3, 4> LocalCorners() const;
    std::array<Vec3, 4> WorldCorners() const;
    Vec3 WorldCenter() const;
    // The rectangle on screen through the UI camera.
    RectF ScreenRect() const;

    // The clip panel that draws this widget: the nearest enabled Panel on the object or above.
    Panel* GetPanel() const;

    // Size to the natural size of what the widget shows (a sprite's pixels, a label's text).
    virtual void MakePixelPerfect() {}

    // Draws into `canvas`; the base draws nothing.
    virtual void Draw(Canvas& canvas, const WidgetDrawContext& context) {
        (void)canvas;
        (void)context;
    }

    Color TintColor() const override { return mColor; }
    void SetTintColor(Color color) override { mColor = color; }

  protected:
    void OnCreate() override;

    int mDepth = 0;
    float mWidth = 100.0f;
    float mHeight = 100.0f;
    Color mColor = colors::kWhite;
    Vec2 mPivot{0.5f, 0.5f};
    std::string mMaterial;
    std::shared_ptr<const Image> mAlphaMask;
    bool mSafeArea = false;
    bool mTouchable = false;
};

// A clip panel: draws the widgets below it (up to the next panel) ordered by their depth, after
// the panels of lower depth. With clipping on, only the area around `clipCenter` + `clipOffset`
// of `clipSize` (panel local units) shows; `clipSoftness` fades the drawing over that many units
// inside the edge. Scroll views move the panel's object and shift `clipOffset` back, so the clip
// stays put on screen while the content moves.
class Panel : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.Panel";
    static void Describe(TypeBuilder<Panel>& type);

    int Depth() const { return mDepth; }
    void SetDepth(int depth) { mDepth = depth; }

    bool Clipping() const { return mClipping; }
    void SetClipping(bool clipping) { mClipping = clipping; }
    Vec2 ClipCenter() const { return mClipCenter; }
    void SetClipCenter(Vec2 center) { mClipCenter = center; }
    Vec2 ClipSize() const { return mClipSize; }
    void SetClipSize(Vec2 size) { mClipSize = size; }
    Vec2 ClipSoftness() const { return mClipSoftness; }
    void SetClipSoftness(Vec2 softness) { mClipSoftness = softness; }
    Vec2 ClipOffset() const { return mClipOffset; }
    void SetClipOffset(Vec2 offset) { mClipOffset = offset; }

    float Alpha() const { return mAlpha; }
    void SetAlpha(float alpha);
    // This panel's alpha times those of the panels above it.
    float FinalAlpha() const;

    // The clip region in local units without the scroll offset (what stays fixed while the
    // content scrolls) and with it (where the visible area lies in the moving local space).
    ClipArea BaseClipRegion() const { return {mClipCenter, mClipSize, mClipSoftness}; }
    ClipArea FinalClipRegion() const;
    // The visible size in local units: the clip size, or the screen without clipping.
    Vec2 ViewSize() const;

    // The visible area on screen (the whole screen without clipping), intersected with the
    // clips of the panels above.
    RectF ScreenClipRect() const;
    // The soft edge in screen pixels (the larger of the two axes).
    float ScreenSoftness() const;

    Panel* ParentPanel() const;

    // Renumbers the depths of all panels of the world into 0, 1, 2, ... keeping their order
    // (equal depths keep hierarchy order).
    static void NormalizeDepths(World& world);

    // Panels of the world in drawing order: ascending depth, equal depths in hierarchy order.
    static std::vector<Panel*> InDrawOrder(World& world);

  private:
    int mDepth = 0;
    bool mClipping = false;
    Vec2 mClipCenter;
    Vec2 mClipSize{720.0f, 1280.0f};
    Vec2 mClipSoftness;
    Vec2 mClipOffset;
    float mAlpha = 1.0f;
};

}  // namespace engine
