#pragma once

#include <functional>

#include "engine/render/geometry.hpp"

namespace engine {

// An axis-aligned box in a UI space whose y axis points up.
struct Box2 {
    Vec2 min;
    Vec2 max;
    float Width() const { return max.x - min.x; }
    float Height() const { return max.y - min.y; }
};

// The visible area of a scroll view: centre and size in the view's local space, and the soft
// border (pixels inside the edge) that counts as outside for constraining.
struct ClipArea {
    Vec2 center;
    Vec2 size;
    Vec2 softness;
    Box2 Inner() const;
};

// The movement that brings `content` inside `clip` (y up). Content larger than the clip on an
// axis may not leave a gap at either end; content that fits is aligned to the start: its top edge
// on the clip's top (y) and its left edge on the clip's left (x). Axes not in use give 0.
Vec2 ConstrainOffset(const Box2& content, const ClipArea& clip, bool horizontal = true,
                     bool vertical = true);

// The velocity of a drag and its momentum after release. Velocities are units per second.
class ScrollMomentum {
  public:
    // A new drag: the old momentum is dropped.
    void BeginDrag();
    // One frame of dragging moved the content by `delta` in `dt` seconds.
    void AddDrag(Vec2 delta, float dt);
    // The finger lifted: the current velocity carries on.
    void Release();
    // Movement for one frame after release, slowing down by `dampening` per second (velocity
    // multiplied by exp(-dampening * dt)). Stops below `kStopSpeed`.
    Vec2 Step(float dt, float dampening = kDefaultDampening);
    void Stop();

    bool IsDragging() const { return mDragging; }
    bool IsCoasting() const { return !mDragging && (mVelocity.x != 0.0f || mVelocity.y != 0.0f); }
    Vec2 Velocity() const { return mVelocity; }

    static constexpr float kDefaultDampening = 6.0f;
    static constexpr float kStopSpeed = 2.0f;

  private:
    Vec2 mVelocity;
    bool mDragging = false;
};

// A motion toward a target that covers the share 1 - exp(-strength * dt) of the remaining way
// each frame and lands exactly on the target once closer than `kArrive`, then calls its
// completion callback once. Strength 0 or less jumps at once.
class SpringMotion {
  public:
    using Callback = std::function<void()>;

    void Start(Vec2 target, float strength, Callback onFinished = {});
    // Advances `current` and returns the new position. Finishes (and calls back) on arrival.
    Vec2 Step(Vec2 current, float dt);
    // Cancels without calling back.
    void Stop();

    bool IsActive() const { return mActive; }
    Vec2 Target() const { return mTarget; }
    float Strength() const { return mStrength; }

    static constexpr float kArrive = 0.5f;

  private:
    Vec2 mTarget;
    float mStrength = 0.0f;
    bool mActive = false;
    Callback mOnFinished;
};

}  // namespace engine
