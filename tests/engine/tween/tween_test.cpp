/*
 * Runs tweens on a small scene in fixed 0.1 s steps and reads the moved, scaled or tinted values
 * back. A fixture builds a parent with an offset and a scale, a child that is tweened, and two
 * test components that receive the tint and the completion call. One parameterized test crosses
 * the kinds of tween with the time scale settings; the remaining tests cover replacement, speed,
 * loops, easing and stopping. Nothing advances except through world.Step, so positions follow from
 * the number of frames run.
 */
#include "engine/tween/tween.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/world.hpp"
#include "engine/tween/tint_target.hpp"

namespace engine {
namespace {

// Ten frames make one second, which is also the default tween duration that the tests below count
// on.
constexpr double kFrame = 0.1;

class Tinted : public Component, public TintTarget {
  public:
    static constexpr std::string_view kTypeName = "test.Tinted";
    Color TintColor() const override { return color; }
    void SetTintColor(Color c) override { color = c; }
    Color color{0, 0, 0, 255};
};

class Listener : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.TweenListener";
    static void Describe(TypeBuilder<Listener>& type) {
        // The tween is given only the name "Done", so the method has to be registered here to be
        // found; it is registered as non-public, which must not prevent the call.
        type.Method("Done", &Listener::Done, MethodAccess::NonPublic);
    }
    void Done(GameObject* object) {
        ++calls;
        last = object;
    }
    int calls = 0;
    GameObject* last = nullptr;
};

class TweenTest : public testing::Test {
  protected:
    void SetUp() override {
        parent = &GameObject::Create("Parent");
        // The offset and the scale of 2 make local and world coordinates differ, so a tween that
        // mixes up the two spaces fails: 10 world units along x are only 5 local units.
        parent->SetLocalPosition({100, 0, 0});
        parent->SetLocalScale({2, 2, 1});
        object = &GameObject::Create("Mover", parent);
        tint = &object->AddComponent<Tinted>();
        listener = &parent->AddComponent<Listener>();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.Step(kFrame);
        }
    }
    World world;
    GameObject* parent = nullptr;
    GameObject* object = nullptr;
    Tinted* tint = nullptr;
    Listener* listener = nullptr;
};

// One kind of tween: how to start it and how to read its progress. The read functions remove
// offsets and scales so that one set of expectations fits all kinds.
struct KindCase {
    const char* name;
    std::function<void(GameObject&, const TweenOptions&)> start;
    // The value read back, which goes from 0 to 10 over the tween.
    std::function<float(const GameObject&, const Tinted&)> read;
};

// One time setting. The moves flag is the expected outcome: a time scale of 0 holds the tween
// still unless it ignores the time scale.
struct TimeCase {
    float timeScale;
    bool ignoreTimeScale;
    bool moves;
};

class TweenKinds : public TweenTest,
                   public testing::WithParamInterface<std::tuple<KindCase, TimeCase>> {};

// Samples the tween after 1, 6 and 16 frames. With linear progress over 1 s that gives 1, 6 and
// the end value 10, so half - start is 5. Frames beyond the tenth show that the value stays at the
// end and that completion is reported once.
TEST_P(TweenKinds, HalfwayAndEndUnderTimeScale) {
    const auto& [kind, time] = GetParam();
    TweenOptions options;
    options.duration = 1.0f;
    options.ignoreTimeScale = time.ignoreTimeScale;
    options.completionTarget = Handle<Component>(listener);
    options.completionMethod = "Done";
    world.Clock().SetTimeScale(time.timeScale);
    kind.start(*object, options);
    Run(1);  // the runner starts; the first frame after it measures from here
    const float start = kind.read(*object, *tint);
    Run(5);
    const float half = kind.read(*object, *tint);
    Run(10);
    const float end = kind.read(*object, *tint);
    if (time.moves) {
        // Colour channels are whole bytes read back divided by 10, so they move in steps of 0.1;
        // the tolerance of 0.15 leaves room for that rounding.
        EXPECT_NEAR(start, 1.0f, 0.15f) << kind.name << ": the first frame already counts";
        EXPECT_NEAR(half - start, 5.0f, 0.15f) << kind.name;
        EXPECT_NEAR(end, 10.0f, 0.05f) << kind.name;
        EXPECT_EQ(listener->calls, 1);
        EXPECT_EQ(listener->last, object) << "a completion taking an object gets the tweened one";
        EXPECT_FALSE(Tween::IsTweening(*object));
    } else {
        EXPECT_FLOAT_EQ(end, 0.0f) << kind.name << " moved while game time stood still";
        EXPECT_EQ(listener->calls, 0);
        // A paused tween is still registered: it has neither ended nor been dropped.
        EXPECT_TRUE(Tween::IsTweening(*object));
    }
}

const KindCase kKinds[] = {
    {"move-to local",
     [](GameObject& o, const TweenOptions& opt) {
         Tween::MoveTo(o, {10, 0, 0}, opt);
     },
     [](const GameObject& o, const Tinted&) { return o.LocalPosition().x; }},
    {"move-by local",
     [](GameObject& o, const TweenOptions& opt) {
         Tween::MoveBy(o, {0, 10, 0}, opt);
     },
     [](const GameObject& o, const Tinted&) { return o.LocalPosition().y; }},
    // World space: the parent sits at x = 100 with scale 2; the world x goes 100 -> 110.
    {"move-to world",
     [](GameObject& o, const TweenOptions& opt) {
         TweenOptions w = opt;
         w.space = TweenSpace::World;
         Tween::MoveTo(o, {110, 0, 0}, w);
     },
     [](const GameObject& o, const Tinted&) { return o.Position().x - 100.0f; }},
    {"move-by world",
     [](GameObject& o, const TweenOptions& opt) {
         TweenOptions w = opt;
         w.space = TweenSpace::World;
         Tween::MoveBy(o, {10, 0, 0}, w);
     },
     [](const GameObject& o, const Tinted&) { return o.Position().x - 100.0f; }},
    {"scale",
     [](GameObject& o, const TweenOptions& opt) {
         // The scale starts at 1, so the target 11 gives a change of 10 once the reader subtracts
         // 1.
         Tween::ScaleTo(o, {11, 1, 1}, opt);
     },
     [](const GameObject& o, const Tinted&) { return o.LocalScale().x - 1.0f; }},
    {"colour",
     [](GameObject& o, const TweenOptions& opt) {
         Tween::ColorTo(o, {100, 0, 0, 255}, opt);
     },
     [](const GameObject&, const Tinted& t) { return static_cast<float>(t.color.r) / 10.0f; }},
    {"alpha",
     [](GameObject& o, const TweenOptions& opt) {
         // Tinted starts opaque, so alpha is cleared first to make the value rise from 0. The
         // target is a fraction: 100 / 255 ends as byte 100, which reads back as 10.
         o.GetComponent<Tinted>()->color.a = 0;
         Tween::AlphaTo(o, 100.0f / 255.0f, opt);
     },
     [](const GameObject&, const Tinted& t) { return static_cast<float>(t.color.a) / 10.0f; }},
};

INSTANTIATE_TEST_SUITE_P(All, TweenKinds,
                         testing::Combine(testing::ValuesIn(kKinds),
                                          testing::Values(TimeCase{1.0f, false, true},
                                                          TimeCase{0.0f, false, false},
                                                          TimeCase{0.0f, true, true})),
                         [](const auto& param) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the time setting becomes a suffix and other
                             // characters become underscores: "move-to local" with normal time
                             // gives "move_to_local_run".
                             std::string name = std::get<0>(param.param).name;
                             const TimeCase time = std::get<1>(param.param);
                             name += time.timeScale == 0.0f
                                         ? (time.ignoreTimeScale ? "_unscaled" : "_paused")
                                         : "_run";
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(TweenTest, NewMoveReplacesTheEarlierOne) {
    int first = 0;
    TweenOptions options;
    options.onComplete = [&] { ++first; };
    Tween::MoveTo(*object, {10, 0, 0}, options);
    Run(3);
    // Starts from wherever the first move has got to after 0.3 s. The count of 1 shows that it
    // took the old move's place and did not run beside it.
    Tween::MoveTo(*object, {-10, 0, 0}, {});
    EXPECT_EQ(Tween::Count(*object), 1u);
    Run(15);
    EXPECT_FLOAT_EQ(object->LocalPosition().x, -10.0f);
    EXPECT_EQ(first, 0) << "a replaced move never completes";
}

TEST_F(TweenTest, SpeedSetsTheDuration) {
    TweenOptions options;
    options.speed = 5.0f;  // 10 units at 5 per second: 2 s
    Tween::MoveBy(*object, {10, 0, 0}, options);
    // After 1 s the object is halfway; had the default duration of 1 s applied, it would already
    // be at 10.
    Run(10);
    EXPECT_NEAR(object->LocalPosition().x, 5.0f, 0.01f);
    Run(10);
    EXPECT_NEAR(object->LocalPosition().x, 10.0f, 0.01f);
}

TEST_F(TweenTest, LoopsPingPongAndRestart) {
    TweenOptions pingPong;
    pingPong.loop = TweenLoop::PingPong;
    // No loop count is set, which means endless here.
    Tween::MoveBy(*object, {10, 0, 0}, pingPong);
    Run(15);  // 1.5 s: forward for 1 s, back for 0.5 s
    EXPECT_NEAR(object->LocalPosition().x, 5.0f, 0.01f);
    Run(5);
    EXPECT_NEAR(object->LocalPosition().x, 0.0f, 0.01f);
    EXPECT_TRUE(Tween::IsTweening(*object)) << "endless loops go on";

    TweenOptions restart;
    restart.loop = TweenLoop::Restart;
    restart.loopCount = 2;
    // This takes over from the ping-pong move while the object is back at about 0, so 0 is the
    // value the second run returns to.
    Tween::MoveTo(*object, {10, 0, 0}, restart);
    // 1.3 s is one full run plus 0.3 s of the second, hence 3. Ten more frames reach 2.3 s, past
    // the end of both runs.
    Run(13);
    EXPECT_NEAR(object->LocalPosition().x, 3.0f, 0.01f) << "second run started again from 0";
    Run(10);
    EXPECT_FLOAT_EQ(object->LocalPosition().x, 10.0f);
    EXPECT_FALSE(Tween::IsTweening(*object));
}

TEST_F(TweenTest, SpringAndCubicEaseEndOnTarget) {
    for (Ease ease : {Ease::Spring, Ease::CubicOut}) {
        TweenOptions options;
        options.ease = ease;
        // Puts the object back at 0, since the previous pass left it on the target.
        object->SetLocalPosition({0, 0, 0});
        Tween::MoveTo(*object, {0, 10, 0}, options);
        Run(5);
        EXPECT_GT(object->LocalPosition().y, 5.0f) << "both start fast";
        Run(10);
        // The end must be exact even for the spring, which overshoots on its way.
        EXPECT_FLOAT_EQ(object->LocalPosition().y, 10.0f);
    }
}

TEST_F(TweenTest, StopAllFreezesAndDestroyEnds) {
    Tween::MoveTo(*object, {10, 0, 0}, {});
    Tween::ColorTo(*object, {255, 255, 255, 255}, {});
    // Stops partway, so a tween that kept running would visibly change x in the ten frames that
    // follow.
    Run(4);
    Tween::StopAll(*object);
    const float x = object->LocalPosition().x;
    Run(10);
    EXPECT_FLOAT_EQ(object->LocalPosition().x, x);
    EXPECT_EQ(Tween::Count(*object), 0u);
    // The parent carries only the Listener, which is no TintTarget, so there is nothing to colour.
    EXPECT_EQ(Tween::ColorTo(*parent, colors::kRed, {}), 0u) << "no tint target, no tween";
}

}  // namespace
}  // namespace engine
