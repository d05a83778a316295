/*
 * Scrolls content by moving the owner object and shifting the panel's clip offset the opposite
 * way, both in MoveRelative. Press and Drag follow the finger and feed the momentum; OnLateUpdate
 * then advances the spring if one is active, or else the coasting momentum. Corrections compare
 * Bounds with the panel's clip region through ConstrainOffset. Bounds is cached, so code that
 * changes the content must call InvalidateBounds before relying on it. DragScrollView passes
 * touches on its own object to a scroll view.
 */
#include "engine/ui/scroll_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/world.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

float SafeDiv(float a, float b) {
    // A divisor near zero returns `a` unchanged, so an object scaled to 0 does not yield infinite
    // or NaN coordinates.
    return std::fabs(b) < 1e-6f ? a : a / b;
}

}  // namespace

void ScrollView::Describe(TypeBuilder<ScrollView>& type) {
    type.Field("movement", &ScrollView::mMovement)
        .Field("dragEffect", &ScrollView::mDragEffect)
        .Field("restrictWithinPanel", &ScrollView::mRestrictWithinPanel)
        .Field("disableDragIfFits", &ScrollView::mDisableDragIfFits)
        .Field("dampening", &ScrollView::mDampening)
        .Field("springStrength", &ScrollView::mSpringStrength)
        .Method("ResetPosition", &ScrollView::ResetPosition);
}

void ScrollView::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* own = GetComponent<Widget>()) {
        own->SetTouchable(true);
    }
}

Box2 ScrollView::Bounds() {
    if (mBoundsValid) {
        return mBounds;
    }
    // Corners are taken relative to the owner's position, and the children move along with the
    // owner. Scrolling therefore leaves the box unchanged, and the cache stays valid while the
    // content moves.
    const Vec3 origin = Owner().Position();
    const Vec3 scale = Owner().WorldScale();
    // Starts inside out, so the first corner sets all four sides.
    Box2 box{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
             {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    bool any = false;
    for (Widget* widget : GetComponentsInChildren<Widget>()) {
        if (&widget->Owner() == &Owner() || !widget->Enabled()) {
            continue;
        }
        // Taking the minimum and maximum over the corners keeps the box ordered even when a
        // negative scale swaps left and right.
        for (const Vec3& corner : widget->WorldCorners()) {
            const Vec2 local{SafeDiv(corner.x - origin.x, scale.x),
                             SafeDiv(corner.y - origin.y, scale.y)};
            box.min.x = std::min(box.min.x, local.x);
            box.min.y = std::min(box.min.y, local.y);
            box.max.x = std::max(box.max.x, local.x);
            box.max.y = std::max(box.max.y, local.y);
            any = true;
        }
    }
    // Without any widget the inside-out start values must not escape, so the result is an empty
    // box at the origin.
    mBounds = any ? box : Box2{};
    mBoundsValid = true;
    return mBounds;
}

bool ScrollView::ShouldMoveHorizontally() {
    const Panel* panel = GetPanel();
    if (panel == nullptr) {
        return false;
    }
    const float view = panel->FinalClipRegion().Inner().Width();
    // The half unit absorbs rounding: in a view 300 wide, content of 300.4 counts as fitting and
    // 301 does not. The size matters only when mDisableDragIfFits is set.
    return !mDisableDragIfFits || Bounds().Width() > view + 0.5f;
}

bool ScrollView::ShouldMoveVertically() {
    const Panel* panel = GetPanel();
    if (panel == nullptr) {
        return false;
    }
    const float view = panel->FinalClipRegion().Inner().Height();
    return !mDisableDragIfFits || Bounds().Height() > view + 0.5f;
}

bool ScrollView::ShouldMove() {
    switch (mMovement) {
        case Movement::Horizontal:
            return ShouldMoveHorizontally();
        case Movement::Vertical:
            return ShouldMoveVertically();
        case Movement::Unrestricted:
            // One overflowing axis is enough, and Drag then moves the content along both.
            return ShouldMoveHorizontally() || ShouldMoveVertically();
    }
    return false;
}

void ScrollView::MoveRelative(Vec2 delta) {
    // A zero move returns before OnMoved, so subclasses hear only of real movement.
    if (delta.x == 0.0f && delta.y == 0.0f) {
        return;
    }
    Vec3 position = Owner().LocalPosition();
    position.x += delta.x;
    position.y += delta.y;
    Owner().SetLocalPosition(position);
    if (Panel* panel = GetPanel()) {
        panel->SetClipOffset(panel->ClipOffset() - delta);
    }
    OnMoved();
}

Vec2 ScrollView::ConstrainOffset(Vec2 min, Vec2 max) const {
    const Panel* panel = GetPanel();
    if (panel == nullptr) {
        return {};
    }
    const bool horizontal = mMovement != Movement::Vertical;
    const bool vertical = mMovement != Movement::Horizontal;
    return engine::ConstrainOffset(Box2{min, max}, panel->FinalClipRegion(), horizontal, vertical);
}

bool ScrollView::OutOfBounds() {
    const Box2 bounds = Bounds();
    const Vec2 offset = ConstrainOffset(bounds.min, bounds.max);
    return std::fabs(offset.x) > 0.01f || std::fabs(offset.y) > 0.01f;
}

bool ScrollView::RestrictWithinBounds(bool instant) {
    const Box2 bounds = Bounds();
    const Vec2 offset = ConstrainOffset(bounds.min, bounds.max);
    // Offsets up to 0.01 count as inside, so rounding left over from an earlier correction does
    // not start another.
    if (std::fabs(offset.x) <= 0.01f && std::fabs(offset.y) <= 0.01f) {
        return false;
    }
    // Only MomentumAndSpring may animate; the other effects snap even when `instant` is false.
    if (instant || mDragEffect != DragEffect::MomentumAndSpring) {
        mSpring.Stop();
        MoveRelative(offset);
        mMomentum.Stop();
        return true;
    }
    const Vec3 local = Owner().LocalPosition();
    // The offset is added to the current local position because SpringTo takes a destination, not
    // a distance. True is returned with the content still outside; later updates bring it in.
    SpringTo({local.x + offset.x, local.y + offset.y, local.z}, mSpringStrength);
    return true;
}

void ScrollView::SetDragAmount(float x, float y, bool updateScrollbars) {
    const Panel* panel = GetPanel();
    if (panel == nullptr) {
        return;
    }
    const Box2 bounds = Bounds();
    const Box2 clip = panel->FinalClipRegion().Inner();
    Vec2 move;
    if (mMovement != Movement::Vertical) {
        // Interpolates between the moves that align the left and the right edges. With content
        // 0..500 and clip 0..200 these are 0 and -300, so x = 0.5 moves by -150. Both are measured
        // from where the content is now, so the result does not depend on the earlier scroll
        // position.
        const float alignLeft = clip.min.x - bounds.min.x;
        const float alignRight = clip.max.x - bounds.max.x;
        move.x = alignLeft + (alignRight - alignLeft) * std::clamp(x, 0.0f, 1.0f);
    }
    if (mMovement != Movement::Horizontal) {
        // The y axis points up, so going from top to bottom raises the content: with content
        // -500..0 and clip -200..0, y = 1 moves it by +300.
        const float alignTop = clip.max.y - bounds.max.y;
        const float alignBottom = clip.min.y - bounds.min.y;
        move.y = alignTop + (alignBottom - alignTop) * std::clamp(y, 0.0f, 1.0f);
    }
    MoveRelative(move);
    if (updateScrollbars) {
        UpdateScrollbars(false);
    }
}

void ScrollView::ResetPosition() {
    // A motion left running would carry the content away again on the next update. The bounds are
    // measured anew because widgets may have changed since they were cached.
    StopMovement();
    InvalidateBounds();
    SetDragAmount(0.0f, 0.0f, false);
}

void ScrollView::SpringTo(Vec3 localPosition, float strength, std::function<void()> onFinished) {
    // Momentum is dropped so that it does not resume once the spring ends.
    mMomentum.Stop();
    mSpring.Start({localPosition.x, localPosition.y}, strength, std::move(onFinished));
    // Such a strength makes Step jump straight to the target, so the content moves within this
    // call instead of at the next late update.
    if (strength <= 0.0f) {
        const Vec3 local = Owner().LocalPosition();
        const Vec2 next = mSpring.Step({local.x, local.y}, 0.0f);
        MoveRelative({next.x - local.x, next.y - local.y});
    }
}

void ScrollView::StopMovement() {
    mMomentum.Stop();
    mSpring.Stop();
    // A finger still down loses its hold: further Drag calls and the release are ignored until the
    // next press.
    mPressed = false;
}

Vec2 ScrollView::LocalDelta(Vec2 uiDelta) const {
    const GameObject* parent = Owner().Parent();
    // The local position is expressed in the parent's space, so the parent's scale is divided out:
    // a drag of 10 under a parent scaled 0.5 becomes 20 local units.
    const Vec3 scale = parent != nullptr ? parent->WorldScale() : Vec3::One();
    Vec2 delta{SafeDiv(uiDelta.x, scale.x), SafeDiv(uiDelta.y, scale.y)};
    if (mMovement == Movement::Horizontal) {
        delta.y = 0.0f;
    } else if (mMovement == Movement::Vertical) {
        delta.x = 0.0f;
    }
    return delta;
}

void ScrollView::Press(bool pressed) {
    if (pressed) {
        mPressed = true;
        mDragStarted = false;
        // Touching the content catches it: a running spring stops without calling back, and the
        // old velocity is cleared. The bounds are also measured afresh for this drag.
        mSpring.Stop();
        mMomentum.BeginDrag();
        InvalidateBounds();
        return;
    }
    if (!mPressed) {
        return;
    }
    mPressed = false;
    mMomentum.Release();
    // Release keeps the drag velocity, so without a drag effect it has to be cleared here to
    // prevent coasting.
    if (mDragEffect == DragEffect::None) {
        mMomentum.Stop();
    }
    if (mDragStarted && onDragFinished) {
        onDragFinished();
    }
    // Checked after onDragFinished, so a callback that moves the content has its result
    // constrained too.
    if (mRestrictWithinPanel && OutOfBounds()) {
        RestrictWithinBounds(mDragEffect != DragEffect::MomentumAndSpring);
    }
}

void ScrollView::Drag(Vec2 uiDelta) {
    if (!mPressed || !mShouldMoveGate || !ShouldMove()) {
        return;
    }
    if (!mDragStarted) {
        // Set on the first movement that passes the checks above, so a plain tap triggers neither
        // onDragStarted nor onDragFinished.
        mDragStarted = true;
        if (onDragStarted) {
            onDragStarted();
        }
    }
    Vec2 delta = LocalDelta(uiDelta);
    if (mRestrictWithinPanel && mDragEffect == DragEffect::MomentumAndSpring) {
        // Past the bounds the content follows the finger at half the speed.
        const Box2 bounds = Bounds();
        const Vec2 offset = ConstrainOffset(bounds.min, bounds.max);
        // The offset points back inside, so opposite signs mean the finger pulls further out. With
        // offset -20 a delta of 6 becomes 3, while -6 is kept whole, so returning is not slowed.
        if (offset.x * delta.x < 0.0f) {
            delta.x *= 0.5f;
        }
        if (offset.y * delta.y < 0.0f) {
            delta.y *= 0.5f;
        }
    }
    // The floor keeps a very short frame from turning a small delta into a huge velocity, and a
    // zero frame time from being ignored by AddDrag.
    const float dt = std::max(Time::UnscaledDeltaTime(), 1.0f / 240.0f);
    mMomentum.AddDrag(delta, dt);
    MoveRelative(delta);
    if (mRestrictWithinPanel && mDragEffect != DragEffect::MomentumAndSpring) {
        // Any correction here also zeroes the velocity, so letting go at the edge does not coast.
        RestrictWithinBounds(true);
    }
}

void ScrollView::OnLateUpdate() {
    const float dt = Time::UnscaledDeltaTime();
    bool moving = false;
    if (mSpring.IsActive()) {
        const Vec3 local = Owner().LocalPosition();
        const Vec2 next = mSpring.Step({local.x, local.y}, dt);
        MoveRelative({next.x - local.x, next.y - local.y});
        moving = true;
    } else if (!mPressed && mMomentum.IsCoasting()) {
        // Reached only with no finger down, since a held drag already moves the content in Drag.
        MoveRelative(mMomentum.Step(dt, mDampening));
        moving = true;
        if (mRestrictWithinPanel && OutOfBounds()) {
            // Coasting ends on the first frame outside the bounds; the spring or an instant
            // correction takes over from there.
            mMomentum.Stop();
            RestrictWithinBounds(mDragEffect != DragEffect::MomentumAndSpring);
        }
    }
    // Fires on the first idle frame after movement. A spring started while coasting counts as
    // movement on the next frame, so a fling that springs back notifies once, at the end. A press
    // that interrupts the motion suppresses the call.
    if (mWasMoving && !moving && !mPressed && onStoppedMoving) {
        onStoppedMoving();
    }
    mWasMoving = moving;
}

void DragScrollView::Describe(TypeBuilder<DragScrollView>& type) {
    type.Field("scrollView", &DragScrollView::mScrollView);
}

void DragScrollView::OnCreate() {
    UiSystem::Of(GetWorld());
    if (Widget* widget = GetComponent<Widget>()) {
        widget->SetTouchable(true);
    }
}

ScrollView* DragScrollView::Target() const {
    // A view that was set wins while it lives; otherwise the hierarchy is searched. Searching on
    // each event lets a cell moved under another parent find its new view.
    if (ScrollView* view = mScrollView.Get()) {
        return view;
    }
    return Owner().GetComponentInParent<ScrollView>();
}

void DragScrollView::OnUiPress(bool pressed) {
    if (ScrollView* view = Target(); view != nullptr && view->Enabled()) {
        view->Press(pressed);
    }
}

void DragScrollView::OnUiDrag(Vec2 delta) {
    // With no view, or a disabled one, the drag is dropped.
    if (ScrollView* view = Target(); view != nullptr && view->Enabled()) {
        view->Drag(delta);
    }
}

}  // namespace engine
