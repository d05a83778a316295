/*
 * Drives a clipped vertical list with simulated touches and checks where the content ends up.
 * Scrolling moves the list object itself, so its local y is the scroll distance, running from 0 at
 * the top to 300 at the end, and the panel's clip offset moves the opposite way. Drags, momentum,
 * springs and direct positioning all act on that one value. Motion advances with frames, so tests
 * run some after a release before they read a resting position.
 */
#include "engine/ui/scroll_view.hpp"

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

// Turns centred coordinates with y up into screen coordinates with y down: Screen(0, 60) is (360,
// 580). A drag towards larger y therefore moves the finger and the content up.
Vec2 Screen(float x, float y) {
    return {360.0f + x, 640.0f - y};
}

// A vertical list of ten 200 x 50 rows in a 200 x 200 clip: the content reaches from y = 100
// (top of row 0) down to y = -400, so it can scroll up by 300.
class ScrollList : public testing::Test {
  protected:
    void SetUp() override {
        auto& root = GameObject::Create("UI Root");
        list = &GameObject::Create("List", &root);
        auto& panel = list->AddComponent<Panel>();
        panel.SetClipping(true);
        panel.SetClipSize({200, 200});
        view = &list->AddComponent<ScrollView>();
        for (int i = 0; i < 10; ++i) {
            auto& row = GameObject::Create("Row" + std::to_string(i), list);
            // Row 0 is centred at 75 and spans 100 to 50; row 9 is centred at -375 and ends at
            // -400.
            row.SetLocalPosition({0, 75.0f - 50.0f * static_cast<float>(i), 0});
            auto& widget = row.AddComponent<Widget>();
            widget.SetSize(200, 50);
            // The list object has no Widget, so drags start on a row, and each row needs this
            // component to pass them on.
            row.AddComponent<DragScrollView>();
        }
        UiTesting::RunFrames(world, 1);
    }
    float Y() const { return list->LocalPosition().y; }
    void Settle(int frames = 90) { UiTesting::RunFrames(world, frames); }

    World world;
    GameObject* list = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(ScrollList, BoundsCoverTheRows) {
    const Box2 bounds = view->Bounds();
    EXPECT_FLOAT_EQ(bounds.max.y, 100.0f);
    EXPECT_FLOAT_EQ(bounds.min.y, -400.0f);
}

TEST_F(ScrollList, DragMovesContentAndClipOffsetTogether) {
    UiTesting::Drag(world, Screen(0, 0), Screen(0, 60), 3);
    EXPECT_FLOAT_EQ(Y(), 60.0f);
    // Equal and opposite to the content's movement, so the visible window stays put on the screen
    // while the rows pass through it.
    EXPECT_FLOAT_EQ(view->GetPanel()->ClipOffset().y, -60.0f);
    UiTesting::Release(world, Screen(0, 60));
}

TEST_F(ScrollList, MomentumCarriesOnAndStops) {
    // A quick flick of 90 units in 3 frames.
    UiTesting::Swipe(world, Screen(0, 0), Screen(0, 90), 3);
    const float released = Y();
    Settle(10);
    EXPECT_GT(Y(), released) << "the content coasts after the finger lifted";
    Settle(120);
    const float rest = Y();
    Settle(5);
    EXPECT_FLOAT_EQ(Y(), rest) << "momentum ends";
    // The content is 500 tall and the clip 200, so 300 is the furthest resting position.
    EXPECT_LE(rest, 300.0f + 0.01f);
}

TEST_F(ScrollList, PulledPastTheTopSpringsBack) {
    UiTesting::Drag(world, Screen(0, 0), Screen(0, -80), 4);
    EXPECT_LT(Y(), 0.0f);
    EXPECT_GT(Y(), -80.0f) << "past the bounds the content follows at half speed";
    UiTesting::Release(world, Screen(0, -80));
    EXPECT_TRUE(view->IsSpringing());
    Settle();
    EXPECT_NEAR(Y(), 0.0f, 0.01f);
    EXPECT_FALSE(view->IsSpringing());
}

TEST_F(ScrollList, PushedPastTheEndSpringsBackToTheLastRow) {
    // The finger travels 500, well past the limit of 300. At rest the last row's bottom edge sits
    // at -400 + 300 = -100, the lower edge of the clip.
    UiTesting::Swipe(world, Screen(0, 0), Screen(0, 500), 10);
    Settle();
    EXPECT_NEAR(Y(), 300.0f, 0.01f);
}

TEST_F(ScrollList, SpringToArrivesAndCallsBackOnce) {
    int calls = 0;
    view->SpringTo({0, 150, 0}, 13.0f, [&] { ++calls; });
    Settle(5);
    EXPECT_EQ(calls, 0);
    Settle();
    EXPECT_FLOAT_EQ(Y(), 150.0f);
    EXPECT_FLOAT_EQ(view->GetPanel()->ClipOffset().y, -150.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(ScrollList, SpringToIsCancelledByADrag) {
    int calls = 0;
    // The low strength keeps the spring running when the drag begins two frames later. A cancelled
    // spring drops its callback, even after the list has settled.
    view->SpringTo({0, 150, 0}, 2.0f, [&] { ++calls; });
    Settle(2);
    UiTesting::Swipe(world, Screen(0, 0), Screen(0, 20), 2);
    Settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(ScrollList, ShouldMoveGateStopsDragging) {
    view->SetShouldMove(false);
    UiTesting::Swipe(world, Screen(0, 0), Screen(0, 60), 3);
    Settle(5);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(ScrollList, ResetPositionAndDragAmount) {
    view->SetDragAmount(0.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(Y(), 300.0f);
    // The amount is a fraction of the 300 units of travel, so 0.5 gives 150.
    view->SetDragAmount(0.0f, 0.5f, false);
    EXPECT_FLOAT_EQ(Y(), 150.0f);
    view->ResetPosition();
    EXPECT_FLOAT_EQ(Y(), 0.0f);
}

TEST_F(ScrollList, ConstrainOffsetForGivenBounds) {
    // A box whose top hangs 30 below the clip's top must move up 30; one that fits is aligned
    // to the top.
    EXPECT_FLOAT_EQ(view->ConstrainOffset({-100, -400}, {100, 70}).y, 30.0f);
    // This box is 80 tall and lies wholly inside the clip, yet it still moves: its top goes from
    // 60 to 100.
    EXPECT_FLOAT_EQ(view->ConstrainOffset({-100, -20}, {100, 60}).y, 40.0f);
}

}  // namespace
}  // namespace engine
