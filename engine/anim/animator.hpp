#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"

namespace engine {

// A point of a state where a method is called by name: at `time` (normalized, 0 = start,
// 1 = end of one run).
struct AnimationEvent {
    float time = 0.0f;
    std::string method;
};

// A named state of an animation player: its length in seconds, whether it loops, the events
// inside it, the method called at the end of every run (`onEnd`) and the state that follows a
// run of a non-looping state (`next`, "" = stay on the last frame).
struct AnimationState {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::string onEnd;
    std::string next;
};

// An animation player on a scene object. The states come from the object's layout file:
//
//   {"type": "engine.Animator", "fields": {"defaultState": "Idle", "states": [
//       {"name": "Idle", "length": 1.0, "loop": true},
//       {"name": "Pop", "length": 0.5, "onEnd": "PopEnd",
//        "events": [{"time": 0.5, "method": "Halfway"}]}]}}
//
// Playing advances the normalized time by speed x frame time / length on game time (real time
// with `ignoreTimeScale`). Events and end calls go to every enabled component of the same object
// that has the method registered (a method taking a scene object receives this object); an
// event exactly at a run's end fires before the end call. A non-looping state stops at its end
// (normalized time 1) unless it has a `next` state. The normalized time of a looping state counts
// the runs in its integer part.
class Animator : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.Animator";
    static void Describe(TypeBuilder<Animator>& type);

    void AddState(AnimationState state);
    const AnimationState* FindState(std::string_view name) const;
    const std::vector<AnimationState>& States() const { return mStates; }

    // Starts the state at the normalized time; false (and a warning) when there is no such
    // state.
    bool Play(std::string_view state, float normalizedTime = 0.0f);
    void Stop();
    bool IsPlaying() const { return mPlaying; }
    bool IsPlaying(std::string_view state) const { return mPlaying && mCurrent == state; }
    // The current state ("" before the first Play).
    const std::string& CurrentState() const { return mCurrent; }
    float NormalizedTime() const { return mTime; }

    float Speed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }

    // Advances by `seconds` of animation time (before the speed); the per-frame step calls it.
    void Advance(float seconds);

  protected:
    void OnStart() override;
    void OnUpdate() override;

  private:
    void Deliver(const std::string& method);

    std::vector<AnimationState> mStates;
    std::string mDefaultState;
    std::string mCurrent;
    float mTime = 0.0f;
    float mSpeed = 1.0f;
    bool mPlaying = false;
    bool mIgnoreTimeScale = false;
    std::uint64_t mPlaySerial = 0;
};

// Registers engine.Animator for layout files. Idempotent.
inline void RegisterAnimComponents() {
    TypeRegistry::Instance().Register<Animator>();
}

}  // namespace engine
