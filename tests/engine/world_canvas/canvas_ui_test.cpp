/*
 * Drives a world-canvas scroll rect and button with simulated touches and checks when a label's
 * deferred text is made. CanvasScroll places the content so that a local y of 2 shows its top and
 * 8 its bottom, and the scrolling tests read that y after drags, releases and idle frames.
 * EnterCounter records pointer enters and button clicks separately. The text tests need no touch
 * or frames: they give a label source functions and read it back.
 */
#include "engine/world_canvas/canvas_ui.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/scene/world.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

class EnterCounter : public Component, public CanvasPointerHandler {
  public:
    static constexpr std::string_view kTypeName = "test.EnterCounter";
    static void Describe(TypeBuilder<EnterCounter>& type) {
        // Only the click handler is registered, since it is bound by name; OnPointerEnter is
        // reached through the CanvasPointerHandler interface.
        type.Method("OnClicked", &EnterCounter::OnClicked);
    }
    void OnPointerEnter() override { ++enters; }
    void OnClicked() { ++clicks; }
    int enters = 0;
    int clicks = 0;
};

// A world camera with 100 pixels per unit centred on the origin; a scroll rect of 4 x 4 units
// with a content of 4 x 10 (its top on the view's top) and a button inside.
class CanvasScroll : public testing::Test {
  protected:
    void SetUp() override {
        // 6.4 is half the view height in units: 640 px / 6.4 gives the 100 px per unit used below.
        GameObject::Create("Main Camera").AddComponent<Camera>().SetOrthographicSize(6.4f);
        auto& canvas = GameObject::Create("Canvas");
        auto& scrollObject = GameObject::Create("ScrollRect", &canvas);
        scroll = &scrollObject.AddComponent<CanvasScrollRect>();
        scroll->SetSize({4, 4});
        scroll->SetRaycastTarget(true);
        counter = &scrollObject.AddComponent<EnterCounter>();
        content = &GameObject::Create("Content", &scrollObject);
        auto& rect = content->AddComponent<CanvasRect>();
        // The pivot on the top edge makes the content's y the height of its top: at 2 it meets the
        // view's top, and at 8 its bottom, 10 lower, meets the view's bottom at -2.
        rect.SetPivot({0.5f, 1.0f});
        content->SetLocalPosition({0, 2, 0});
        scroll->SetContentSize({4, 10});
        auto& buttonObject = GameObject::Create("Btn", content);
        buttonObject.SetLocalPosition({0, -1, 0});
        buttonObject.AddComponent<CanvasImage>().SetSize({2, 1});
        button = &buttonObject.AddComponent<CanvasButton>();
        button->OnClick().Add(*counter, "OnClicked");
        UiTesting::RunFrames(world, 1);
    }
    float Y() const { return content->LocalPosition().y; }

    World world;
    CanvasScrollRect* scroll = nullptr;
    EnterCounter* counter = nullptr;
    GameObject* content = nullptr;
    CanvasButton* button = nullptr;
};

TEST_F(CanvasScroll, VerticalDragWithInertiaThenElasticStop) {
    // Drag up by 100 px = 1 unit.
    UiTesting::Drag(world, {360, 700}, {360, 600}, 3);
    EXPECT_NEAR(Y(), 3.0f, 1e-4f);
    UiTesting::Release(world, {360, 600});
    const float released = Y();
    UiTesting::RunFrames(world, 5);
    EXPECT_GT(Y(), released) << "inertia";
    UiTesting::RunFrames(world, 200);
    EXPECT_LE(Y(), 8.0f + 1e-3f) << "the content's bottom stays on the view's bottom";
    // Zero, not merely small: the motion has ended within the 200 frames.
    EXPECT_FLOAT_EQ(scroll->Velocity().y, 0.0f);
}

TEST_F(CanvasScroll, DisabledAndStoppedScrollRectsHoldStill) {
    scroll->SetEnabled(false);
    UiTesting::Swipe(world, {360, 700}, {360, 600}, 3);
    EXPECT_FLOAT_EQ(Y(), 2.0f);
    scroll->SetEnabled(true);
    // The swipe of 200 px moves the content about 2 units, well inside the range 2 to 8, so no
    // pull from an edge can disturb the check after the stop.
    UiTesting::Swipe(world, {360, 700}, {360, 500}, 2);
    scroll->StopMovement();
    const float stopped = Y();
    UiTesting::RunFrames(world, 10);
    EXPECT_NEAR(Y(), stopped, 1e-4f);
}

TEST_F(CanvasScroll, PointerEnterAndButtonClicks) {
    UiTesting::TapPoint(world, {360, 540});  // on the button (world y 1)
    EXPECT_EQ(counter->enters, 1) << "the scroll rect above the button is entered too";
    EXPECT_EQ(counter->clicks, 1);
    button->SetInteractable(false);
    UiTesting::TapPoint(world, {360, 540});
    EXPECT_EQ(counter->clicks, 1);
    // Each tap enters anew, and a button that takes no clicks still lets the scroll rect above it
    // be entered.
    EXPECT_EQ(counter->enters, 2);
}

TEST_F(CanvasScroll, ExplicitContentPositionIsKeptUntilADrag) {
    scroll->SetContentPosition({0, -5, 0});  // far outside: code may place it anywhere
    // Idle frames give the elastic pull a chance to act; it must not bring the content back to 2.
    UiTesting::RunFrames(world, 20);
    EXPECT_FLOAT_EQ(scroll->ContentPosition().y, -5.0f);
    EXPECT_EQ(scroll->ContentSize(), (Vec2{4, 10}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A label's text from a source is made when it is first read, once, and only for the source
// given last.
TEST(CanvasTextSource, MadeWhenReadOnceAndOnlyTheLastOne) {
    World world;
    auto& label = GameObject::Create("Label").AddComponent<CanvasText>();
    // Shared by the sources through reference captures, so a run of a replaced source would show
    // too.
    int made = 0;
    label.SetTextSource([&] {
        ++made;
        return std::string("first");
    });
    label.SetTextSource([&] {
        ++made;
        return std::string("1,234");
    });
    EXPECT_EQ(made, 0) << "nothing is made before the text is read";
    EXPECT_EQ(label.Text(), "1,234");
    EXPECT_EQ(label.Text(), "1,234");
    EXPECT_EQ(made, 1);

    label.SetTextSource([&] {
        ++made;
        return std::string("never");
    });
    label.SetText("set");
    EXPECT_EQ(label.Text(), "set");
    EXPECT_EQ(made, 1) << "a text set afterwards replaces the source";
}

TEST(CanvasTextSource, CopiesAndFailuresSeeTheMadeText) {
    World world;
    auto& object = GameObject::Create("Label");
    auto& label = object.AddComponent<CanvasText>();
    label.SetTextSource([] { return std::string("500K"); });
    GameObject* copy = world.Clone(object, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<CanvasText>()->Text(), "500K");

    // The return type is spelled out because a lambda that only throws would deduce void, which
    // does not fit a source of text.
    label.SetTextSource([]() -> std::string { throw std::runtime_error("no string table"); });
    EXPECT_EQ(label.Text(), "") << "a source that fails leaves the label empty";
}

}  // namespace
}  // namespace engine
