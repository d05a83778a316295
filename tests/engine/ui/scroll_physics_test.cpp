#include "engine/ui/scroll_physics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace engine {
namespace {

// A clip of 100 x 200 centred on the origin: x in [-50, 50], y in [-100, 100].
const ClipArea kClip{{0.0f, 0.0f}, {100.0f, 200.0f}, {0.0f, 0.0f}};

struct ConstrainCase {
    const char* name;
    Box2 content;
    Vec2 expected;
};

void PrintTo(const ConstrainCase& c, std::ostream* os) {
    *os << c.name;
}

class Constrain : public testing::TestWithParam<ConstrainCase> {};

TEST_P(Constrain, BringsContentInside) {
    const auto& param = GetParam();
    const Vec2 offset = ConstrainOffset(param.content, kClip);
    EXPECT_FLOAT_EQ(offset.x, param.expected.x);
    EXPECT_FLOAT_EQ(offset.y, param.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Constrain,
    testing::Values(
        // Tall content (y from -300 to 100) already covering the clip: no move.
        ConstrainCase{"inside", {{-50, -300}, {50, 100}}, {0, 0}},
        // Pulled down so its top is below the clip's top: moves up again.
        ConstrainCase{"gap at top", {{-50, -350}, {50, 50}}, {0, 50}},
        // Pushed up past its end: the bottom comes back to the clip's bottom.
        ConstrainCase{"gap at bottom", {{-50, -20}, {50, 380}}, {0, -80}},
        // Short content aligns its top with the clip's top, wherever it was.
        ConstrainCase{"short content", {{-50, -40}, {50, 60}}, {0, 40}},
        // Narrow content aligns left.
        ConstrainCase{"narrow content", {{0, -300}, {20, 100}}, {-50, 0}},
        ConstrainCase{"wide content dragged right", {{-20, -300}, {180, 100}}, {-30, 0}}));

TEST(Constrain, SoftnessShrinksTheArea) {
    const ClipArea soft{{0, 0}, {100, 200}, {0, 10}};
    // Inside the hard edge (top at 95) but not inside the soft border (top at 90).
    EXPECT_FLOAT_EQ(ConstrainOffset({{-50, -300}, {50, 85}}, soft).y, 5.0f);
    EXPECT_FLOAT_EQ(ConstrainOffset({{-50, -300}, {50, 85}}, soft, true, false).y, 0.0f);
}

TEST(ScrollMomentum, CoastsAfterReleaseAndStops) {
    ScrollMomentum momentum;
    momentum.BeginDrag();
    for (int i = 0; i < 5; ++i) {
        momentum.AddDrag({0, 10}, 1.0f / 30.0f);  // 300 units per second
    }
    EXPECT_EQ(momentum.Step(1.0f / 30.0f).y, 0.0f) << "no coasting while the finger is down";
    momentum.Release();
    float travelled = 0.0f;
    float previous = 1e9f;
    int frames = 0;
    while (momentum.IsCoasting() && frames < 1000) {
        const float step = momentum.Step(1.0f / 30.0f).y;
        EXPECT_GT(step, 0.0f);
        EXPECT_LT(step, previous) << "momentum only slows down";
        previous = step;
        travelled += step;
        ++frames;
    }
    EXPECT_LT(frames, 1000) << "momentum never stopped";
    // About v / dampening = 300 / 6 = 50 units.
    EXPECT_NEAR(travelled, 50.0f, 8.0f);
}

TEST(ScrollMomentum, NewDragDropsMomentum) {
    ScrollMomentum momentum;
    momentum.BeginDrag();
    momentum.AddDrag({5, 0}, 1.0f / 30.0f);
    momentum.Release();
    momentum.BeginDrag();
    EXPECT_FALSE(momentum.IsCoasting());
    EXPECT_EQ(momentum.Velocity(), Vec2{});
}

TEST(SpringMotion, ArrivesExactlyAndCallsBackOnce) {
    SpringMotion spring;
    int calls = 0;
    spring.Start({0, 100}, 13.0f, [&] { ++calls; });
    Vec2 position{0, 0};
    int frames = 0;
    while (spring.IsActive() && frames < 200) {
        const Vec2 next = spring.Step(position, 1.0f / 30.0f);
        EXPECT_GE(next.y, position.y);
        EXPECT_LE(next.y, 100.0f) << "no overshoot";
        position = next;
        ++frames;
    }
    EXPECT_EQ(position, (Vec2{0, 100}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(spring.Step(position, 1.0f / 30.0f), position);
    EXPECT_EQ(calls, 1);
}

TEST(SpringMotion, ZeroStrengthJumpsAndStopCancels) {
    SpringMotion spring;
    int calls = 0;
    spring.Start({7, 8}, 0.0f, [&] { ++calls; });
    EXPECT_EQ(spring.Step({0, 0}, 0.0f), (Vec2{7, 8}));
    EXPECT_EQ(calls, 1);

    spring.Start({50, 0}, 5.0f, [&] { ++calls; });
    spring.Stop();
    EXPECT_FALSE(spring.IsActive());
    EXPECT_EQ(spring.Step({0, 0}, 1.0f), (Vec2{0, 0}));
    EXPECT_EQ(calls, 1);
}

TEST(SpringMotion, CallbackMayStartTheNextMotion) {
    SpringMotion spring;
    bool second = false;
    spring.Start({1, 0}, 0.0f, [&] { spring.Start({2, 0}, 0.0f, [&] { second = true; }); });
    Vec2 p = spring.Step({0, 0}, 0.1f);
    EXPECT_TRUE(spring.IsActive());
    p = spring.Step(p, 0.1f);
    EXPECT_EQ(p, (Vec2{2, 0}));
    EXPECT_TRUE(second);
}

}  // namespace
}  // namespace engine
