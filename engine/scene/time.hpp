#pragma once

#include <cstdint>

namespace engine {

// The clocks of one world, advanced once per frame by World::Step.
//
// - Real (unscaled) time counts every frame's real duration.
// - The frame's game delta is the real delta, capped at kMaxFrameDelta so that one long stall
//   does not make the game jump, times the time scale. Game time is the sum of those deltas: it
//   stands still while the time scale is 0. Delayed calls, game-second waits of tasks and tweens
//   run on game time.
// - Both clocks read the value at the START of the current frame during the whole frame.
class FrameClock {
  public:
    static constexpr double kMaxFrameDelta = 1.0 / 3.0;
    static constexpr int kDefaultTargetFrameRate = 30;

    // Starts a new frame that took `realDeltaSeconds` (negative or NaN counts as 0).
    void Advance(double realDeltaSeconds);

    double DeltaTime() const { return mDelta; }  // scaled, seconds
    double UnscaledDeltaTime() const { return mUnscaledDelta; }
    double GameTime() const { return mGameTime; }  // scaled seconds since the world started
    double RealTime() const { return mRealTime; }  // unscaled seconds since the world started
    std::int64_t FrameCount() const { return mFrameCount; }  // 1 during the first frame

    float TimeScale() const { return mTimeScale; }
    // Values below 0 (and NaN) are taken as 0. Takes effect from the next frame's delta.
    void SetTimeScale(float scale);

    int TargetFrameRate() const { return mTargetFrameRate; }
    // Frames per second the windowed main loop aims for; values <= 0 mean "as fast as possible".
    void SetTargetFrameRate(int fps) { mTargetFrameRate = fps; }

  private:
    double mDelta = 0.0;
    double mUnscaledDelta = 0.0;
    double mGameTime = 0.0;
    double mRealTime = 0.0;
    std::int64_t mFrameCount = 0;
    float mTimeScale = 1.0f;
    int mTargetFrameRate = kDefaultTargetFrameRate;
};

// Static access to the current world's clock (World::Current()) for game code. Without a world
// the readers return 0 (the time scale 1, the frame rate the default) and the setters do nothing.
class Time {
  public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float GameTime();
    static double GameTimeSeconds();  // the same in double precision
    static float RealTime();
    static double RealTimeSeconds();
    static std::int64_t FrameCount();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace engine
