/*
 * Plays pointer strokes into a World, one event and one step at a time, and checks the gestures
 * that TouchGestures reports for them. The fixture subscribes one recorder to four gesture kinds,
 * so `seen` holds what was reported in order of arrival, and the tests read kinds, deltas,
 * positions and the swipe from that list.
 */
#include "engine/input/gestures.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/world.hpp"

namespace engine {
namespace {

class GesturesTest : public testing::Test {
  protected:
    void SetUp() override {
        auto& gestures = TouchGestures::Of(world);
        for (GestureKind kind : {GestureKind::TouchDown, GestureKind::TouchUp, GestureKind::Drag,
                                 GestureKind::SwipeEnd}) {
            subscriptions.push_back(
                gestures.Subscribe(kind, [this](const Gesture& g) { seen.push_back(g); }));
        }
    }
    // Down at `from`, `steps` moves to `to`, up there; one frame each.
    void Stroke(Vec2 from, Vec2 to, int steps) {
        world.Input().PushPointerDown(from);
        world.Step(1.0 / 30);
        // With 0 steps the loop and its division are skipped and the pointer lifts at `to` without
        // a move. Two steps from y = 100 to 160 move to 130 and then to 160.
        for (int i = 1; i <= steps; ++i) {
            world.Input().PushPointerMove(
                from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            world.Step(1.0 / 30);
        }
        world.Input().PushPointerUp(to);
        world.Step(1.0 / 30);
    }
    std::vector<GestureKind> Kinds() const {
        std::vector<GestureKind> kinds;
        for (const auto& g : seen) {
            kinds.push_back(g.kind);
        }
        return kinds;
    }
    const Gesture* Swipe() const {
        for (const auto& g : seen) {
            if (g.kind == GestureKind::SwipeEnd) {
                // Points into `seen`, so it holds only until that vector grows or is cleared.
                return &g;
            }
        }
        return nullptr;
    }
    World world;
    std::vector<GestureSubscription> subscriptions;
    std::vector<Gesture> seen;
};

struct SwipeCase {
    Vec2 to;
    SwipeDirection direction;
    float length;
};

class SwipeDirections : public GesturesTest, public testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeDirections, MainAxisDecides) {
    Stroke({360, 640}, GetParam().to, 3);
    const Gesture* swipe = Swipe();
    ASSERT_NE(swipe, nullptr);
    EXPECT_EQ(swipe->direction, GetParam().direction);
    EXPECT_FLOAT_EQ(swipe->swipeLength, GetParam().length);
}

// Screen y grows downwards, so 640 to 540 is Up. The length is the straight distance, not the main
// axis alone: 300 across and 40 up give sqrt(90000 + 1600) = 302.6549.
INSTANTIATE_TEST_SUITE_P(Cases, SwipeDirections,
                         testing::Values(SwipeCase{{160, 640}, SwipeDirection::Left, 200},
                                         SwipeCase{{660, 600}, SwipeDirection::Right, 302.6549f},
                                         SwipeCase{{360, 540}, SwipeDirection::Up, 100},
                                         SwipeCase{{390, 1040}, SwipeDirection::Down, 401.1234f}));

TEST_F(GesturesTest, TapGivesDownAndUpWithoutSwipe) {
    Stroke({100, 100}, {105, 100}, 0);
    EXPECT_EQ(Kinds(), (std::vector<GestureKind>{GestureKind::TouchDown, GestureKind::TouchUp}));
    EXPECT_EQ(seen[0].touchCount, 1);
    EXPECT_EQ(seen[1].position, (Vec2{105, 100}));
}

TEST_F(GesturesTest, DragsReportDeltasAndEndedSubscriptionsAreQuiet) {
    Stroke({100, 100}, {100, 160}, 2);
    std::vector<float> deltas;
    for (const auto& g : seen) {
        if (g.kind == GestureKind::Drag) {
            deltas.push_back(g.delta.y);
        }
    }
    EXPECT_EQ(deltas, (std::vector<float>{30, 30}));
    // Destroying the handles ends the subscriptions. The second stroke must then add nothing to
    // `seen`, while its swipe is still worked out and kept for LastSwipe.
    subscriptions.clear();
    seen.clear();
    Stroke({100, 100}, {300, 100}, 2);
    EXPECT_TRUE(seen.empty());
    ASSERT_NE(TouchGestures::Of(world).LastSwipe(), nullptr);
    EXPECT_EQ(TouchGestures::Of(world).LastSwipe()->direction, SwipeDirection::Right);
}

}  // namespace
}  // namespace engine
