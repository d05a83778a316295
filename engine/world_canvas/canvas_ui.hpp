#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/input/world_service.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/component.hpp"
#include "engine/tween/tint_target.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/scroll_physics.hpp"

namespace engine {

// ---- The world canvas ------------------------------------------------------------------------
//
// The world draws with a simpler canvas UI than the widget kit: rectangles placed in world units
// through the world camera, drawn in hierarchy order (later objects on top) before the widget
// kit, clipped by masking scroll rects. Touches that the widget kit did not take reach it:
// pointer enter/exit/down/up go to the CanvasPointerHandler components of the element under the
// touch and of its ancestors; buttons click; scroll rects drag their content.

// A rectangle of `size` world units around the object, placed by its pivot ((0, 0) bottom
// left, (0.5, 0.5) centre). `raycastTarget` elements take touches.
class CanvasRect : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.CanvasRect";
    static void Describe(TypeBuilder<CanvasRect>& type);

    Vec2 Size() const { return mSize; }
    void SetSize(Vec2 size) { mSize = size; }
    Vec2 Pivot() const { return mPivot; }
    void SetPivot(Vec2 pivot) { mPivot = pivot; }
    bool RaycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool target) { mRaycastTarget = target; }

    // The rectangle in world space (min, max) and on screen.
    Box2 WorldBox() const;
    RectF ScreenRect(const CameraView& view) const;

    virtual void Draw(Canvas& canvas, const CameraView& view) {
        (void)canvas;
        (void)view;
    }

  protected:
    void OnCreate() override;

    Vec2 mSize{1.0f, 1.0f};
    Vec2 mPivot{0.5f, 0.5f};
    bool mRaycastTarget = false;
};

// A picture loaded by resource path ("BG/Src/bg_1"), tinted, optionally filled.
class CanvasImage : public CanvasRect, public TintTarget {
  public:
    static constexpr std::string_view kTypeName = "engine.CanvasImage";
    static void Describe(TypeBuilder<CanvasImage>& type);

    const std::string& SpritePath() const { return mSprite; }
    // Loads the picture by resource path; a missing one draws nothing (one diagnostic).
    void SetSprite(std::string path);
    void SetImage(std::shared_ptr<const Image> image);
    std::shared_ptr<const Image> GetImage() const;
    // The picture's pixel size divided by `pixelsPerUnit` (100).
    void SetNativeSize();

    Color GetColor() const { return mColor; }
    void SetColor(Color color) { mColor = color; }
    float FillAmount() const { return mFillAmount; }
    void SetFillAmount(float amount);
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod method) { mFillMethod = method; }

    Color TintColor() const override { return mColor; }
    void SetTintColor(Color color) override { mColor = color; }
    void Draw(Canvas& canvas, const CameraView& view) override;

    static constexpr float kPixelsPerUnit = 100.0f;

  private:
    std::string mSprite;
    mutable std::shared_ptr<const Image> mImage;
    mutable bool mLoaded = false;
    Color mColor = colors::kWhite;
    FillMethod mFillMethod = FillMethod::None;
    float mFillAmount = 1.0f;
};

// A text label with colour markup; `fontSize` in world units.
class CanvasText : public CanvasRect, public TintTarget {
  public:
    static constexpr std::string_view kTypeName = "engine.CanvasText";
    static void Describe(TypeBuilder<CanvasText>& type);

    const std::string& Text() const;
    void SetText(std::string text);
    // Gives the text as `source` makes it, made when the text is next read (drawn, probed, read
    // by Text()): a label that changes every frame but is seldom on screen (a restaurant's till)
    // is not formatted for nothing. Text() then holds it until the next SetText or source.
    void SetTextSource(std::function<std::string()> source);
    float FontSize() const { return mFontSize; }
    void SetFontSize(float size) { mFontSize = size; }
    Color GetColor() const { return mColor; }
    void SetColor(Color color) { mColor = color; }

    Color TintColor() const override { return mColor; }
    void SetTintColor(Color color) override { mColor = color; }
    void Draw(Canvas& canvas, const CameraView& view) override;

  private:
    mutable std::string mText;
    mutable std::function<std::string()> mTextSource;
    std::string mFont = "Fonts/Default";
    float mFontSize = 0.3f;
    Color mColor = colors::kWhite;
    HAlign mAlignment = HAlign::Center;
};

// Pointer events of the world canvas, mixed into components next to Component.
class CanvasPointerHandler {
  public:
    virtual ~CanvasPointerHandler() = default;
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnInitializePotentialDrag() {}
    virtual void OnBeginDrag() {}
    virtual void OnDrag(Vec2 worldDelta) { (void)worldDelta; }
    virtual void OnEndDrag() {}
};

// A button of the world canvas: clicks run its click list while `interactable`.
class CanvasButton : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.CanvasButton";
    static void Describe(TypeBuilder<CanvasButton>& type);

    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool interactable) { mInteractable = interactable; }
    ClickList& OnClick() { return mOnClick; }
    void Click();

  protected:
    void OnCreate() override;

  private:
    bool mInteractable = true;
    ClickList mOnClick;
};

// A scroll view over one content node (`content`, default the first child): vertical (and, when
// asked, horizontal) drag with inertia; after a drag the content is kept inside (elastic: springs
// back; clamped: stops at the edge; unrestricted: free). The rect of the scroll rect's own
// object is the viewport; with `mask` it clips what lies below it. Switch it off with
// SetEnabled(false); StopMovement ends the inertia. Explicit content positions set by code are
// kept until the next drag.
class CanvasScrollRect : public CanvasRect {
  public:
    static constexpr std::string_view kTypeName = "engine.CanvasScrollRect";
    static void Describe(TypeBuilder<CanvasScrollRect>& type);

    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    GameObject* Content() const;
    void SetContent(GameObject* content) { mContent = Handle<GameObject>(content); }
    // The content's size (its CanvasRect) and local position.
    Vec2 ContentSize() const;
    void SetContentSize(Vec2 size);
    Vec3 ContentPosition() const;
    void SetContentPosition(Vec3 position);

    bool Mask() const { return mMask; }
    void StopMovement();
    Vec2 Velocity() const { return mMomentum.Velocity(); }
    bool IsDragging() const { return mDragging; }

    // Drag entry points (the canvas touch system calls them).
    void BeginDrag();
    void Drag(Vec2 worldDelta);
    void EndDrag();

  protected:
    void OnLateUpdate() override;

  private:
    Vec2 RestrictOffset() const;

    Handle<GameObject> mContent;
    bool mVertical = true;
    bool mHorizontal = false;
    bool mInertia = true;
    bool mMask = true;
    MovementType mMovementType = MovementType::Elastic;
    float mDecelerationRate = 4.0f;  // per second
    bool mDragging = false;
    bool mRestricting = false;
    ScrollMomentum mMomentum;
    SpringMotion mSpring;
};

// Registers engine.CanvasRect, engine.CanvasImage, engine.CanvasText, engine.CanvasButton and
// engine.CanvasScrollRect for layout files. Idempotent.
void RegisterCanvasComponents();

// The per-world system of the world canvas (drawing and touches).
class CanvasUiSystem {
  public:
    explicit CanvasUiSystem(World& world) : mWorld(world) {}
    static CanvasUiSystem& Of(World& world) { return WorldService<CanvasUiSystem>::Of(world); }
    void Install(World& world);

    void Draw(Canvas& canvas) const;
    // The topmost raycast-target element under the screen point, or null.
    CanvasRect* HitTest(Vec2 screenPoint) const;

  private:
    void HandleTouch(const Touch& touch, bool onUi);

    World& mWorld;
    Handle<GameObject> mPressed;
    Handle<CanvasScrollRect> mScroll;
    Vec2 mStart;
    Vec2 mLast;
    bool mDragging = false;
    bool mActive = false;
};

}  // namespace engine
