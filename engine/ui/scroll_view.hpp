#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/scene/component.hpp"
#include "engine/ui/scroll_physics.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// A scroll view: sits on an object with a clipping Panel; the object itself is the content that
// moves (MoveRelative shifts its local position and the panel's clip offset back, so the clip
// stays put on screen). Dragging moves the content along the allowed axes; after release the
// content coasts with momentum, and content pulled past its bounds springs back inside.
//
// Hooks for subclasses (the recycling table view replaces them): Bounds (the content's extent in
// the panel's local space), MoveRelative, SetDragAmount and the should-move getters. Dragging
// happens only when ShouldMove() and the "should move" gate (SetShouldMove) both say so.
// Movement runs on real time: a paused game (time scale 0) still scrolls.
class ScrollView : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.ScrollView";
    static void Describe(TypeBuilder<ScrollView>& type);

    enum class Movement { Horizontal = 0, Vertical = 1, Unrestricted = 2 };
    enum class DragEffect { None = 0, Momentum = 1, MomentumAndSpring = 2 };

    Panel* GetPanel() const { return GetComponent<Panel>(); }
    Movement GetMovement() const { return mMovement; }
    void SetMovement(Movement movement) { mMovement = movement; }
    DragEffect GetDragEffect() const { return mDragEffect; }
    void SetDragEffect(DragEffect effect) { mDragEffect = effect; }

    // ---- Hooks ---------------------------------------------------------------------------------
    // The content's extent in the panel's local space: the widgets below this object (not the
    // object's own), cached until InvalidateBounds.
    virtual Box2 Bounds();
    void InvalidateBounds() { mBoundsValid = false; }
    virtual bool ShouldMoveHorizontally();
    virtual bool ShouldMoveVertically();
    virtual bool ShouldMove();
    // Moves the content by `delta` local units.
    virtual void MoveRelative(Vec2 delta);
    // Positions the content by fractions of its scroll range: x 0 = left edge, 1 = right edge;
    // y 0 = top, 1 = bottom.
    virtual void SetDragAmount(float x, float y, bool updateScrollbars);
    // Scroll bars follow the content here (the kit draws none itself; subclasses may).
    virtual void UpdateScrollbars(bool recalculateBounds) {
        if (recalculateBounds) {
            InvalidateBounds();
        }
    }

    // The "should move" gate; while false the content cannot be dragged.
    void SetShouldMove(bool allowed) { mShouldMoveGate = allowed; }
    bool ShouldMoveGate() const { return mShouldMoveGate; }

    // The movement that brings the box (panel local space) inside the clip region.
    Vec2 ConstrainOffset(Vec2 min, Vec2 max) const;
    // Brings the content inside (at once, or with the spring); false when it already was.
    bool RestrictWithinBounds(bool instant);
    // Back to the start (top / left aligned), stopping every motion.
    void ResetPosition();
    // A spring motion of the content toward the local position; `onFinished` runs once on
    // arrival (not when stopped or replaced).
    void SpringTo(Vec3 localPosition, float strength, std::function<void()> onFinished = {});
    bool IsSpringing() const { return mSpring.IsActive(); }
    // Stops momentum and springs.
    void StopMovement();
    bool IsDragging() const { return mPressed; }
    Vec2 Velocity() const { return mMomentum.Velocity(); }

    // The drag entry points (the kit's touch events and DragScrollView forward here).
    void Press(bool pressed);
    void Drag(Vec2 uiDelta);

    // Notifications.
    std::function<void()> onDragStarted;
    std::function<void()> onDragFinished;
    std::function<void()> onStoppedMoving;

    void OnUiPress(bool pressed) override { Press(pressed); }
    void OnUiDrag(Vec2 delta) override { Drag(delta); }

  protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    // Called after every move (drag, momentum, spring).
    virtual void OnMoved() {}

    Movement mMovement = Movement::Vertical;
    DragEffect mDragEffect = DragEffect::MomentumAndSpring;
    bool mRestrictWithinPanel = true;
    bool mDisableDragIfFits = false;
    float mDampening = ScrollMomentum::kDefaultDampening;
    float mSpringStrength = 13.0f;

  private:
    Vec2 LocalDelta(Vec2 uiDelta) const;
    bool OutOfBounds();

    bool mShouldMoveGate = true;
    bool mPressed = false;
    bool mDragStarted = false;
    bool mWasMoving = false;
    Box2 mBounds;
    bool mBoundsValid = false;
    ScrollMomentum mMomentum;
    SpringMotion mSpring;
};

// Put on child objects of a scroll view (list cells): touching and dragging them drags the
// scroll view (the nearest one above unless `scrollView` is set).
class DragScrollView : public Component, public UiEventHandler {
  public:
    static constexpr std::string_view kTypeName = "engine.DragScrollView";
    static void Describe(TypeBuilder<DragScrollView>& type);

    ScrollView* Target() const;
    void SetTarget(ScrollView* view) { mScrollView = Handle<ScrollView>(view); }

    void OnUiPress(bool pressed) override;
    void OnUiDrag(Vec2 delta) override;

  protected:
    void OnCreate() override;

  private:
    Handle<ScrollView> mScrollView;
};

}  // namespace engine
