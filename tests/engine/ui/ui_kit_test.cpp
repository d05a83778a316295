/*
 * Runs the UI kit through simulated taps and swipes and compares what was hit, drawn and clicked
 * with fixed expectations. HitTestScene builds two overlapping panels in SetUp; its tests may
 * change a property or two, then tap by screen point or by object path. A tap that reaches the
 * button calls ClickCounter through a handler bound by name, so the counter's fields show what
 * ran. The last two tests build a World of their own and check panel depth numbering and label
 * markup without any touch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/scene/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

// Counts calls of its handlers; "OnTap" is public, "OnPressed" non-public with the button object.
// "OnTap" also closes `closeOnTap` when set, as a dialog's button closes its dialog.
class ClickCounter : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.ClickCounter";
    static void Describe(TypeBuilder<ClickCounter>& type) {
        // AddClick finds handlers by these strings; a name not listed here, such as "NoSuchMethod"
        // in a test below, makes it return false.
        type.Method("OnTap", &ClickCounter::OnTap)
            .Method("OnPressed", &ClickCounter::OnPressed, MethodAccess::NonPublic);
    }
    void OnTap() {
        ++taps;
        if (closeOnTap != nullptr) {
            // The counter sits on the root object, outside the panel that a test closes here, so
            // its fields stay readable afterwards.
            closeOnTap->Destroy();
        }
    }
    void OnPressed(GameObject* button) {
        ++taps;
        lastButton = button;
    }
    int taps = 0;
    GameObject* lastButton = nullptr;
    GameObject* closeOnTap = nullptr;
};

// Screen point of UI coordinates (default UI view: 1 unit per pixel, origin at the centre).
Vec2 Screen(float x, float y) {
    // The centre is pixel (360, 640) and screen y grows downwards, hence the minus: Screen(-200,
    // 200) gives (160, 440).
    return {360.0f + x, 640.0f - y};
}

Widget& AddWidget(GameObject& object, float w, float h, int depth, bool touchable = true) {
    auto& widget = object.AddComponent<Widget>();
    widget.SetSize(w, h);
    widget.SetDepth(depth);
    widget.SetTouchable(touchable);
    return widget;
}

// Two panels: "Low" (depth 1, no clip) with a big touch area and two stacked small ones; "High"
// (depth 2, a 200 x 200 clip around the centre) with a 300 x 100 button.
class HitTestScene : public testing::Test {
  public:
    void SetUp() override {
        root = &GameObject::Create("UI Root");
        low = &GameObject::Create("Low", root);
        low->AddComponent<Panel>().SetDepth(1);
        big = &GameObject::Create("Big", low);
        // Reaches 300 units each way from the centre, so it lies below the other widgets but
        // leaves the point (340, 600) of a later case empty.
        AddWidget(*big, 600, 600, 0);
        auto& top = GameObject::Create("Top", low);
        top.SetLocalPosition({-200, 200, 0});
        AddWidget(top, 50, 50, 10);
        auto& under = GameObject::Create("Under", low);
        under.SetLocalPosition({-200, 200, 0});
        AddWidget(under, 50, 50, 1);
        // Created before "Under" in hierarchy order but drawn above it by depth.
        under.SetSiblingIndex(1);

        high = &GameObject::Create("High", root);
        auto& panel = high->AddComponent<Panel>();
        panel.SetDepth(2);
        panel.SetClipping(true);
        panel.SetClipSize({200, 200});
        btn = &GameObject::Create("Btn", high);
        auto& sprite = btn->AddComponent<Sprite>();
        sprite.SetSize(300, 100);
        button = &btn->AddComponent<Button>();
        counter = &root->AddComponent<ClickCounter>();
        button->AddClick(*counter, "OnTap");
    }

    // The pointers below refer to objects made in SetUp and are not deleted here; once a test
    // destroys "High", the ones named high, btn and button must not be used.
    World world;
    GameObject* root = nullptr;
    GameObject* low = nullptr;
    GameObject* big = nullptr;
    GameObject* high = nullptr;
    GameObject* btn = nullptr;
    Button* button = nullptr;
    ClickCounter* counter = nullptr;
};

struct HitCase {
    const char* name;
    // Runs after SetUp and before the tap; null leaves the scene as built. It works from outside
    // the fixture class, so the members it touches must be public.
    std::function<void(HitTestScene&)> setup;
    Vec2 point;
    const char* expectedHit;  // "" = nothing
    int expectedClicks;
};

// HitTestScene already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HitTest : public HitTestScene, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, TopDownInDrawOrder) {
    const auto& param = GetParam();
    // Calling an empty std::function would throw std::bad_function_call.
    if (param.setup) {
        param.setup(*this);
    }
    const TapResult tap = UiTesting::TapPoint(world, param.point);
    EXPECT_EQ(tap.hitPath, param.expectedHit);
    EXPECT_EQ(counter->taps, param.expectedClicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HitTest,
    testing::Values(
        HitCase{"higher panel wins", nullptr, Screen(0, 0), "UI Root/High/Btn", 1},
        // The button reaches to x = 150 but its panel clips at 100: the touch goes below.
        HitCase{"clipped part passes through", nullptr, Screen(130, 0), "UI Root/Low/Big", 0},
        HitCase{"higher depth inside a panel", nullptr, Screen(-200, 200), "UI Root/Low/Top", 0},
        HitCase{"outside everything", nullptr, Screen(340, 600), "", 0},
        HitCase{"inactive object skipped", [](HitTestScene& s) { s.high->SetActive(false); },
                Screen(0, 0), "UI Root/Low/Big", 0},
        HitCase{"lower panel depth above",
                [](HitTestScene& s) { s.low->GetComponent<Panel>()->SetDepth(5); }, Screen(0, 0),
                "UI Root/Low/Big", 0},
        // Both kinds of disabled button keep the touch from reaching what lies below.
        HitCase{"disabled state swallows the tap",
                [](HitTestScene& s) { s.button->SetInteractable(false); }, Screen(0, 0),
                "UI Root/High/Btn", 0},
        HitCase{"disabled component swallows the tap",
                [](HitTestScene& s) { s.button->SetEnabled(false); }, Screen(0, 0),
                "UI Root/High/Btn", 0},
        HitCase{"untouchable widget is transparent to touches",
                [](HitTestScene& s) { s.btn->GetComponent<Sprite>()->SetTouchable(false); },
                Screen(0, 0), "UI Root/Low/Big", 0}),
    [](const testing::TestParamInfo<HitCase>& param) {
        // GoogleTest allows only letters, digits and underscores in a parameter name and needs
        // each name to be unique: "higher panel wins" becomes "higher_panel_wins".
        std::string name = param.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// DrawOrder lists widgets from the bottom up. Panel depth is compared first, so "Btn" in the panel
// of depth 2 follows "Top", whose widget depth of 10 counts only inside "Low".
TEST_F(HitTestScene, DrawOrderFollowsPanelThenWidgetDepth) {
    std::vector<std::string> order;
    for (const Widget* widget : UiSystem::Of(world).DrawOrder()) {
        order.push_back(widget->Owner().Name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Big", "Under", "Top", "Btn"}));
}

TEST_F(HitTestScene, DisabledKindsDifferInTheirLook) {
    button->SetStateColor(Button::State::Disabled, Color{1, 2, 3, 255});
    auto* sprite = btn->GetComponent<Sprite>();
    const Color normal = sprite->GetColor();
    button->SetEnabled(false);
    EXPECT_EQ(sprite->GetColor(), normal) << "a switched-off component keeps its look";
    // Switched on again first, so that the next colour change comes from the interactable flag
    // alone.
    button->SetEnabled(true);
    button->SetInteractable(false);
    EXPECT_EQ(sprite->GetColor(), (Color{1, 2, 3, 255}));
    button->SetInteractable(true);
    EXPECT_EQ(sprite->GetColor(), normal);
}

TEST_F(HitTestScene, TapOnPathReportsBlocking) {
    // The big area lies under the button's panel: tapping it at its centre is blocked.
    const TapResult blocked = UiTesting::Tap(world, "UI Root/Low/Big");
    EXPECT_TRUE(blocked.found);
    EXPECT_TRUE(blocked.blocked);
    EXPECT_EQ(blocked.hitPath, "UI Root/High/Btn");
    EXPECT_EQ(counter->taps, 1) << "the blocked tap went to the button on top";
    const TapResult free = UiTesting::Tap(world, "UI Root/High/Btn");
    EXPECT_FALSE(free.blocked);
    EXPECT_EQ(counter->taps, 2);
    EXPECT_FALSE(UiTesting::Tap(world, "UI Root/Nothing").found);
}

// The click handler destroys "High" during the tap, so the result must rest on what was hit before
// the handler ran; looking the path up afterwards finds nothing.
TEST_F(HitTestScene, ATapThatClosesWhatItReachedStillReportsReachingIt) {
    counter->closeOnTap = world.FindPath("UI Root/High");
    const TapResult tap = UiTesting::Tap(world, "UI Root/High/Btn");
    EXPECT_FALSE(tap.blocked) << tap.hitPath;
    EXPECT_EQ(tap.hitPath, "UI Root/High/Btn");
    EXPECT_EQ(counter->taps, 1);
    EXPECT_EQ(world.FindPath("UI Root/High"), nullptr);
}

TEST_F(HitTestScene, ClickBindingsRunOnceAndPassTheButtonOnlyToNonPublicHandlers) {
    EXPECT_TRUE(button->AddClick(*counter, "OnTap"));  // already bound: still one call
    EXPECT_TRUE(button->AddClick(*counter, "OnPressed"));
    EXPECT_FALSE(button->AddClick(*counter, "NoSuchMethod"));
    UiTesting::Tap(world, "UI Root/High/Btn");
    // One call each of OnTap and OnPressed; a second binding of OnTap would make it 3.
    EXPECT_EQ(counter->taps, 2);
    EXPECT_EQ(counter->lastButton, btn);
}

TEST_F(HitTestScene, DragOffTheButtonIsNoClick) {
    // The button ends 50 units above its centre, so a release at 80 is off it, though still inside
    // the clip edge at 100.
    UiTesting::Swipe(world, Screen(0, 0), Screen(0, 80), 4);
    EXPECT_EQ(counter->taps, 0);
    EXPECT_EQ(button->CurrentState(), Button::State::Normal);
}

TEST(PanelDepths, NormalizeKeepsOrderWithoutGaps) {
    World world;
    auto& root = GameObject::Create("Root");
    std::vector<Panel*> panels;
    for (int depth : {5, 5, 9, -2}) {
        panels.push_back(&GameObject::Create("P", &root).AddComponent<Panel>());
        panels.back()->SetDepth(depth);
    }
    // Sorted, the depths are -2, 5, 5, 9 and become 0, 1, 2, 3; the two equal panels get separate
    // numbers in the order they were created.
    Panel::NormalizeDepths(world);
    EXPECT_EQ(panels[0]->Depth(), 1);
    EXPECT_EQ(panels[1]->Depth(), 2);
    EXPECT_EQ(panels[2]->Depth(), 3);
    EXPECT_EQ(panels[3]->Depth(), 0);
}

TEST(LabelText, MarkupIsShownButNotCounted) {
    World world;
    auto& object = GameObject::Create("L");
    auto& label = object.AddComponent<Label>();
    label.SetText("[ff0000]Gold[-] x2");
    EXPECT_EQ(label.PlainText(), "Gold x2");
    const float marked = label.PrintedSize().x;
    label.SetText("Gold x2");
    EXPECT_FLOAT_EQ(label.PrintedSize().x, marked);
    label.SetMarkup(false);
    label.SetText("[ff0000]Gold[-] x2");
    EXPECT_EQ(label.PlainText(), "[ff0000]Gold[-] x2");
    // With markup off the tags are ordinary characters and widen the text.
    EXPECT_GT(label.PrintedSize().x, marked);
}

}  // namespace
}  // namespace engine
