/*
 * Advances a world's real and game clocks once per frame and gives static access to the current
 * world's clock. Each static call looks the world up again, so it follows a change of world and
 * falls back to a default when there is none.
 */
#include "engine/scene/time.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.hpp"

namespace engine {

void FrameClock::Advance(double realDeltaSeconds) {
    // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
    // second check. Such a frame still counts, with zero duration.
    if (!(realDeltaSeconds > 0.0) || !std::isfinite(realDeltaSeconds)) {
        realDeltaSeconds = 0.0;
    }
    ++mFrameCount;
    mUnscaledDelta = realDeltaSeconds;
    mRealTime += realDeltaSeconds;
    // The cap applies before the scale and to game time only: a 2 s stall at scale 0.5 adds 2 s of
    // real time but about 0.167 s of game time.
    mDelta = std::min(realDeltaSeconds, kMaxFrameDelta) * static_cast<double>(mTimeScale);
    mGameTime += mDelta;
}

void FrameClock::SetTimeScale(float scale) {
    mTimeScale = (scale > 0.0f && std::isfinite(scale)) ? scale : 0.0f;
}

namespace {
const FrameClock* CurrentClock() {
    World* world = World::CurrentOrNull();
    return world != nullptr ? &world->Clock() : nullptr;
}
}  // namespace

float Time::DeltaTime() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? static_cast<float>(clock->DeltaTime()) : 0.0f;
}
float Time::UnscaledDeltaTime() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? static_cast<float>(clock->UnscaledDeltaTime()) : 0.0f;
}
float Time::GameTime() {
    // Narrowed only on return; the sum itself stays in double, so small frame deltas are not lost
    // as it grows.
    return static_cast<float>(GameTimeSeconds());
}
double Time::GameTimeSeconds() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? clock->GameTime() : 0.0;
}
float Time::RealTime() {
    return static_cast<float>(RealTimeSeconds());
}
double Time::RealTimeSeconds() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? clock->RealTime() : 0.0;
}
std::int64_t Time::FrameCount() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? clock->FrameCount() : 0;
}
float Time::TimeScale() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? clock->TimeScale() : 1.0f;
}
void Time::SetTimeScale(float scale) {
    if (World* world = World::CurrentOrNull()) {
        world->Clock().SetTimeScale(scale);
    }
}
int Time::TargetFrameRate() {
    const FrameClock* clock = CurrentClock();
    return clock != nullptr ? clock->TargetFrameRate() : FrameClock::kDefaultTargetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    if (World* world = World::CurrentOrNull()) {
        world->Clock().SetTargetFrameRate(fps);
    }
}

}  // namespace engine
