/*
 * Does the arithmetic of scrolling without touching any scene object: the offset that brings
 * content back inside a clip, the velocity of a drag, and a spring toward a target. ScrollMomentum
 * is fed by BeginDrag and AddDrag, and moves only after Release. The two Step methods differ:
 * momentum returns a displacement, the spring returns a new position, and the caller applies
 * either.
 */
#include "engine/ui/scroll_physics.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

Box2 ClipArea::Inner() const {
    // Softness comes off both sides: a width of 200 with softness 10 gives a half width of 90, so
    // 180 in all.
    const Vec2 half{size.x * 0.5f - softness.x, size.y * 0.5f - softness.y};
    return Box2{{center.x - half.x, center.y - half.y}, {center.x + half.x, center.y + half.y}};
}

namespace {

// `alignMin`: content that fits is aligned at the low end (x: left), otherwise at the high end
// (y: top).
float ConstrainAxis(float min, float max, float clipMin, float clipMax, bool alignMin) {
    // Content that fits is aligned even when already inside: 0..50 in a clip of 0..100 moves by 50
    // when aligned to the high end.
    if (max - min <= clipMax - clipMin) {
        return alignMin ? clipMin - min : clipMax - max;
    }
    // Longer content can leave a gap at one end at most. With content 10..200 and clip 0..100 the
    // result is -10, which closes the low gap.
    if (min > clipMin) {
        return clipMin - min;
    }
    if (max < clipMax) {
        return clipMax - max;
    }
    return 0.0f;
}

}  // namespace

Vec2 ConstrainOffset(const Box2& content, const ClipArea& clip, bool horizontal, bool vertical) {
    const Box2 inner = clip.Inner();
    Vec2 offset;
    if (horizontal) {
        offset.x = ConstrainAxis(content.min.x, content.max.x, inner.min.x, inner.max.x, true);
    }
    if (vertical) {
        offset.y = ConstrainAxis(content.min.y, content.max.y, inner.min.y, inner.max.y, false);
    }
    return offset;
}

void ScrollMomentum::BeginDrag() {
    mVelocity = {};
    mDragging = true;
}

void ScrollMomentum::AddDrag(Vec2 delta, float dt) {
    if (dt <= 0.0f) {
        return;
    }
    // Smoothed over the last few frames so that one uneven frame does not decide the fling.
    const Vec2 current = delta * (1.0f / dt);
    // From rest, a steady 100 units per second reads as 60 after one frame and 84 after two.
    mVelocity = mVelocity * 0.4f + current * 0.6f;
}

void ScrollMomentum::Release() {
    mDragging = false;
}

Vec2 ScrollMomentum::Step(float dt, float dampening) {
    if (mDragging || dt <= 0.0f) {
        return {};
    }
    const Vec2 move = mVelocity * dt;
    const float factor = std::exp(-dampening * dt);
    mVelocity = mVelocity * factor;
    // Exponential decay only creeps toward zero, so the cut-off is what lets IsCoasting turn
    // false.
    if (std::hypot(mVelocity.x, mVelocity.y) < kStopSpeed) {
        mVelocity = {};
    }
    return move;
}

void ScrollMomentum::Stop() {
    mVelocity = {};
    mDragging = false;
}

void SpringMotion::Start(Vec2 target, float strength, Callback onFinished) {
    mTarget = target;
    mStrength = strength;
    mOnFinished = std::move(onFinished);
    mActive = true;
}

Vec2 SpringMotion::Step(Vec2 current, float dt) {
    if (!mActive) {
        return current;
    }
    Vec2 next = mTarget;
    if (mStrength > 0.0f) {
        // The exponential makes the motion independent of frame rate: two half-length steps cover
        // as much as one full step. Strength 13 over 0.1 seconds covers about 73% of the way.
        const float share = 1.0f - std::exp(-mStrength * std::max(dt, 0.0f));
        next = current + (mTarget - current) * share;
        const Vec2 left = mTarget - next;
        if (std::hypot(left.x, left.y) >= kArrive) {
            return next;
        }
        next = mTarget;
    }
    mActive = false;
    // The spring is marked idle and its callback moved out before the call, so a callback may call
    // Start again without its new motion being wiped.
    Callback done = std::move(mOnFinished);
    mOnFinished = {};
    if (done) {
        done();
    }
    return next;
}

void SpringMotion::Stop() {
    mActive = false;
    mOnFinished = {};
}

}  // namespace engine
