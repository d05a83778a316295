#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/geometry.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/vector3.hpp"
#include "engine/tween/easing.hpp"

namespace engine {

enum class TweenLoop {
    None,      // once
    Restart,   // from the start again at each end
    PingPong,  // back and forth
};

enum class TweenSpace { Local, World };

using TweenId = std::uint64_t;

// How a tween runs. Either `duration` (seconds) or, when `speed` > 0, the speed in units per
// second (the duration is then the distance over the speed, fixed when the tween starts).
struct TweenOptions {
    float duration = 1.0f;
    float speed = 0.0f;
    float delay = 0.0f;
    Ease ease = Ease::Linear;
    TweenLoop loop = TweenLoop::None;
    // Runs of a looping tween (one run = one way); 0 or less loops for ever.
    int loopCount = 0;
    // true: runs on real time, also while the time scale is 0.
    bool ignoreTimeScale = false;
    TweenSpace space = TweenSpace::Local;
    // The completion call by method name on `completionTarget` (a method that takes one scene
    // object receives the tweened object), and/or a plain callback. Both run once when the
    // tween ends by itself (never for endless loops, never when stopped or replaced).
    Handle<Component> completionTarget;
    std::string completionMethod;
    std::function<void()> onComplete;
};

// The tween package. Tweens belong to the tweened object (they end with it and do not run while
// it is inactive) and run in its per-frame step. A new move of an object replaces its running
// move; the same holds for scale and for colour/alpha tweens.
class Tween {
  public:
    static TweenId MoveTo(GameObject& object, Vec3 target, const TweenOptions& options = {});
    static TweenId MoveBy(GameObject& object, Vec3 delta, const TweenOptions& options = {});
    static TweenId ScaleTo(GameObject& object, Vec3 target, const TweenOptions& options = {});
    // Colour and alpha of the object's tint target (a widget, a canvas image or text); nothing
    // (0) when the object has none.
    static TweenId ColorTo(GameObject& object, Color target, const TweenOptions& options = {});
    static TweenId AlphaTo(GameObject& object, float alpha, const TweenOptions& options = {});

    static void Stop(GameObject& object, TweenId id);
    // Stops every tween of the object (they stay where they are).
    static void StopAll(GameObject& object);
    static bool IsTweening(const GameObject& object);
    static std::size_t Count(const GameObject& object);
};

// The component that runs an object's tweens (added on first use).
class TweenRunner : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.TweenRunner";

    enum class Kind { Move, Scale, Color };
    struct Entry {
        TweenId id = 0;
        Kind kind = Kind::Move;
        bool relative = false;  // MoveBy: `to` is a delta, fixed at the start
        bool started = false;
        Vec3 from;
        Vec3 to;
        Color fromColor;
        Color toColor;
        bool alphaOnly = false;
        float alphaTarget = 1.0f;
        float elapsed = 0.0f;
        float duration = 0.0f;
        int runs = 0;
        bool forward = true;
        TweenOptions options;
    };

    TweenId Add(Entry entry);
    void Stop(TweenId id);
    void StopAll();
    void StopKind(Kind kind);
    std::size_t Count() const { return mEntries.size(); }

  protected:
    void OnUpdate() override;

  private:
    void Begin(Entry& entry);
    void Apply(const Entry& entry, float eased);
    std::vector<Entry> mEntries;
    std::vector<TweenId> mStepIds;
};

}  // namespace engine
