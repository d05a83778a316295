/*
 * Drives an Animator through World::Step and checks which handlers it calls, when, and which state
 * follows. The fixture builds one object from a JSON layout that holds the Animator with its four
 * states and a Recorder, whose methods the states name as strings. Each test plays a state, runs a
 * number of fixed frames, then reads the recorder's call list and the animator's normalised time.
 * The frame length of 0.05 s is what the expected fractions are worked out from.
 */
#include "engine/anim/animator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"

namespace engine {
namespace {

// Records the animation calls it receives, in order.
class Recorder : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.AnimRecorder";
    // The names given here must match the onEnd and event method strings in the layout.
    static void Describe(TypeBuilder<Recorder>& type) {
        type.Method("PopEnd", &Recorder::PopEnd)
            .Method("Halfway", &Recorder::Halfway)
            .Method("Looped", &Recorder::Looped)
            .Method("PlayIdle", &Recorder::PlayIdle);
    }
    void PopEnd() { calls.push_back("PopEnd"); }
    void Halfway() { calls.push_back("Halfway"); }
    void Looped() { calls.push_back("Looped"); }
    // Starts another state from inside the end call, so the animator must cope with Play while it
    // is finishing a state.
    void PlayIdle() {
        calls.push_back("PlayIdle");
        GetComponent<Animator>()->Play("Idle");
    }
    std::vector<std::string> calls;
};

// The states come from the object's layout, as game templates give them.
constexpr const char* kLayout = R"({
  "name": "Bubble",
  "components": [
    {"type": "test.AnimRecorder"},
    {"type": "engine.Animator", "fields": {"defaultState": "Idle", "states": [
      {"name": "Idle", "length": 1.0, "loop": true, "onEnd": "Looped"},
      {"name": "Pop", "length": 0.5, "onEnd": "PopEnd",
       "events": [{"time": 0.5, "method": "Halfway"}]},
      {"name": "Show", "length": 0.2, "next": "Idle"},
      {"name": "Chain", "length": 0.2, "onEnd": "PlayIdle"}]}}
  ]
})";

class AnimatorTest : public testing::Test {
  protected:
    void SetUp() override {
        // Registration comes before parsing and instantiating, because the layout refers to both
        // component types by name.
        TypeRegistry::Instance().Register<Recorder>();
        TypeRegistry::Instance().Register<Animator>();
        std::string error;
        auto layout = ParseTemplateLayout(kLayout, "Test/Bubble", &error);
        ASSERT_TRUE(layout) << error;
        object = world.InstantiateLayout(layout->roots.front(), nullptr, "Test/Bubble");
        ASSERT_NE(object, nullptr);
        animator = object->GetComponent<Animator>();
        recorder = object->GetComponent<Recorder>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(recorder, nullptr);
        // One frame lets the default state start, so the tests begin with Idle already playing.
        Run(1);
    }
    void Run(int frames, double dt = 0.05) {
        for (int i = 0; i < frames; ++i) {
            world.Step(dt);
        }
    }
    World world;
    // Borrowed pointers to things living in the world; the fixture never deletes them.
    GameObject* object = nullptr;
    Animator* animator = nullptr;
    Recorder* recorder = nullptr;
};

TEST_F(AnimatorTest, StatesAndLengthsComeFromTheLayout) {
    ASSERT_EQ(animator->States().size(), 4u);
    EXPECT_FLOAT_EQ(animator->FindState("Pop")->length, 0.5f);
    EXPECT_TRUE(animator->IsPlaying("Idle")) << "the default state plays at the first frame";
}

TEST_F(AnimatorTest, EventsThenTheEndCallAndThePlayerStops) {
    ASSERT_TRUE(animator->Play("Pop"));
    Run(4);  // 0.2 s of 0.5
    EXPECT_NEAR(animator->NormalizedTime(), 0.4f, 1e-4f);
    EXPECT_TRUE(recorder->calls.empty());
    // Event times are fractions of the length: 0.5 of Pop is 0.25 s, so frames 5 to 10 pass the
    // event and then the end at 0.5 s.
    Run(6);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Halfway", "PopEnd"}));
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 1.0f);
    Run(5);
    EXPECT_EQ(recorder->calls.size(), 2u) << "the end fires once";
}

TEST_F(AnimatorTest, SpeedAndStartTimeScaleTheRun) {
    animator->SetSpeed(2.0f);
    EXPECT_FLOAT_EQ(animator->Speed(), 2.0f);
    // The start is a fraction too. 0.6 plus the 0.4 covered below reaches 1.0, and the skipped
    // event is not called afterwards.
    animator->Play("Pop", 0.6f);  // past the event
    Run(2);                       // 0.1 s at double speed: 0.4 of the state
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"PopEnd"}));
}

TEST_F(AnimatorTest, LoopsCallTheEndEveryRun) {
    recorder->calls.clear();
    // Idle is already playing, yet Play starts it again from zero, which the exact 2.5 below
    // depends on.
    animator->Play("Idle");
    Run(50);  // 2.5 s
    // The runs end at 1 s and 2 s; the third is only half done.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Looped", "Looped"}));
    EXPECT_TRUE(animator->IsPlaying("Idle"));
    // For a looping state the value keeps growing, with finished runs in its whole part.
    EXPECT_NEAR(animator->NormalizedTime(), 2.5f, 1e-3f);
}

TEST_F(AnimatorTest, NextStateAndPlaysFromHandlers) {
    animator->Play("Show");
    // Show lasts four frames, so the fifth falls after the switch to Idle.
    Run(5);
    EXPECT_TRUE(animator->IsPlaying("Idle"));
    animator->Play("Chain");
    Run(5);
    EXPECT_EQ(recorder->calls.back(), "PlayIdle");
    EXPECT_TRUE(animator->IsPlaying("Idle"));
    // A small value shows that Idle was started afresh by the handler, not carried on from
    // earlier.
    EXPECT_LT(animator->NormalizedTime(), 0.2f);
}

TEST_F(AnimatorTest, TimeScaleZeroHoldsAndUnknownStatesAreRefused) {
    animator->Play("Pop");
    world.Clock().SetTimeScale(0.0f);
    // Twenty frames would be 1 s, twice the length of Pop, if time were not held.
    Run(20);
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.0f);
    EXPECT_FALSE(animator->Play("Walk"));
    // A refused Play leaves the current state untouched.
    EXPECT_TRUE(animator->IsPlaying("Pop"));
}

}  // namespace
}  // namespace engine
