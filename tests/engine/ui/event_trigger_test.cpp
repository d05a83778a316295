// Press and release lists of the UI kit's event trigger.
#include "engine/ui/event_trigger.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

// Writes "<owner>.<method>(<arguments>)" per call into one shared list.
class PressRecorder : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.PressRecorder";
    // The tests bind by these strings, so a method needs an entry here before Add can find it;
    // "OnMissing" has none and is refused. OnTwo is private and is registered as NonPublic, which
    // shows that a trigger can bind such methods too.
    static void Describe(TypeBuilder<PressRecorder>& type) {
        type.Method("OnPlain", &PressRecorder::OnPlain)
            .Method("OnOne", &PressRecorder::OnOne)
            .Method("OnTwo", &PressRecorder::OnTwo, MethodAccess::NonPublic)
            .Method("OnClearPress", &PressRecorder::OnClearPress);
    }
    // Static, so it outlives each test's world and both recorders append to it in call order.
    // SetUp empties it, and tests with a second round clear it again to compare just the new
    // calls.
    static inline std::vector<std::string> calls;
    // SetUp fills this for a and leaves it null for b. OnClearPress dereferences it unchecked, so
    // bind that method on a.
    EventTrigger* trigger = nullptr;

    void OnPlain() { Record("OnPlain", ""); }
    void OnOne(GameObject* object) { Record("OnOne", NameOf(object)); }
    void OnClearPress() {
        Record("OnClearPress", "");
        trigger->OnPress().Clear();
    }

  private:
    void OnTwo(GameObject* object, Object* second) {
        Record("OnTwo", NameOf(object) + "," + NameOf(second));
    }
    // The null test comes first so that a missing argument reads "null" while an object that is
    // not a GameObject, such as a component, reads "?".
    static std::string NameOf(const Object* object) {
        const auto* game = dynamic_cast<const GameObject*>(object);
        return object == nullptr ? "null" : game != nullptr ? game->Name() : "?";
    }
    void Record(const char* method, const std::string& arguments) {
        calls.push_back(Owner().Name() + "." + method + "(" + arguments + ")");
    }
};

Vec2 Centre() {
    return {360.0f, 640.0f};  // the default UI view maps the origin to the screen centre
}

using Calls = std::vector<std::string>;

// "Btn": a widget that was not touchable before it got its trigger; recorders on "A" and "B".
class EventTriggerTest : public testing::Test {
  protected:
    void SetUp() override {
        PressRecorder::calls.clear();
        btn = &GameObject::Create("Btn");
        // Btn stays at the origin, under Centre(). Its half height is 50, so a swipe of 300 units
        // ends well outside it.
        btn->AddComponent<Widget>().SetSize(200, 100);
        trigger = &btn->AddComponent<EventTrigger>();
        a = &GameObject::Create("A").AddComponent<PressRecorder>();
        b = &GameObject::Create("B").AddComponent<PressRecorder>();
        a->trigger = trigger;
    }

    World world;
    GameObject* btn = nullptr;
    EventTrigger* trigger = nullptr;
    PressRecorder* a = nullptr;
    PressRecorder* b = nullptr;
};

TEST_F(EventTriggerTest, PressFiresOnTouchDownAndReleaseWhenTheTouchEnds) {
    trigger->OnPress().Add(*a, "OnPlain");
    trigger->OnPress().Add(*b, "OnTwo", btn, &a->Owner());
    trigger->OnRelease().Add(*b, "OnPlain");
    trigger->OnRelease().Add(*a, "OnTwo", btn, nullptr);

    UiTesting::Drag(world, Centre(), Centre(), 1);  // held
    EXPECT_EQ(PressRecorder::calls, (Calls{"A.OnPlain()", "B.OnTwo(Btn,A)"}));
    // The list was not cleared after the press, so the expected calls repeat the first two and add
    // the release entries in the order they were added.
    UiTesting::Release(world, Centre());
    EXPECT_EQ(PressRecorder::calls,
              (Calls{"A.OnPlain()", "B.OnTwo(Btn,A)", "B.OnPlain()", "A.OnTwo(Btn,null)"}));

    // Dragged off the widget: no click, but the release still comes.
    PressRecorder::calls.clear();
    UiTesting::Swipe(world, Centre(), Centre() + Vec2{0, 300});
    EXPECT_EQ(PressRecorder::calls,
              (Calls{"A.OnPlain()", "B.OnTwo(Btn,A)", "B.OnPlain()", "A.OnTwo(Btn,null)"}));
}

// Bound arguments are matched by position: surplus ones are dropped and absent ones arrive as
// null. With Btn and B bound, OnOne gets Btn alone; with nothing bound, OnTwo gets two nulls.
TEST_F(EventTriggerTest, ArgumentsReachOnlyTheParametersTheMethodHas) {
    struct Case {
        const char* method;
        bool withArguments;
        const char* expected;
    };
    const Case cases[] = {
        {"OnTwo", true, "A.OnTwo(Btn,B)"}, {"OnTwo", false, "A.OnTwo(null,null)"},
        {"OnOne", true, "A.OnOne(Btn)"},   {"OnOne", false, "A.OnOne(null)"},
        {"OnPlain", true, "A.OnPlain()"},
    };
    for (const Case& c : cases) {
        PressRecorder::calls.clear();
        // A fresh list per case, run directly without a touch, keeps earlier bindings out of the
        // result.
        TriggerList list;
        ASSERT_TRUE(c.withArguments ? list.Add(*a, c.method, btn, &b->Owner())
                                    : list.Add(*a, c.method));
        list.Run();
        EXPECT_EQ(PressRecorder::calls, Calls{c.expected}) << c.method << " " << c.withArguments;
    }
}

TEST_F(EventTriggerTest, DestroyedArgumentsArriveAsNullAndDestroyedTargetsAreSkipped) {
    GameObject& gone = GameObject::Create("Gone");
    trigger->OnPress().Add(*a, "OnTwo", &gone, &b->Owner());
    trigger->OnPress().Add(*b, "OnPlain");
    gone.Destroy();
    b->Owner().Destroy();
    // A step runs between the Destroy calls and the tap, so the press meets bindings whose objects
    // went away before it.
    world.Step(1.0 / 30);
    UiTesting::TapPoint(world, Centre());
    // A's entry still runs, with null for Gone and null for the recorder that went with B. B's
    // entry had that recorder as its target, so it is skipped.
    EXPECT_EQ(PressRecorder::calls, Calls{"A.OnTwo(null,null)"});
}

// An entry is identified by target and method; the arguments are not part of the key. Five Add
// calls therefore leave three entries: the fourth changes the second argument of entry 0 from B's
// recorder to null without moving it, and the fifth rebinds entry 1.
TEST_F(EventTriggerTest, BindingAgainReplacesTheEntryInPlace) {
    TriggerList& press = trigger->OnPress();
    EXPECT_TRUE(press.Add(*a, "OnTwo", btn, &b->Owner()));
    EXPECT_TRUE(press.Add(*b, "OnPlain"));
    EXPECT_TRUE(press.Add(*a, "OnPlain"));
    EXPECT_TRUE(press.Add(*a, "OnTwo", btn, nullptr));  // same target and method: replaced
    EXPECT_TRUE(press.Add(*b, "OnPlain"));
    ASSERT_EQ(press.Bindings().size(), 3u);
    UiTesting::TapPoint(world, Centre());
    EXPECT_EQ(PressRecorder::calls, (Calls{"A.OnTwo(Btn,null)", "B.OnPlain()", "A.OnPlain()"}));

    PressRecorder::calls.clear();
    press.Remove(*a, "OnPlain");  // B's entry of that name stays
    UiTesting::TapPoint(world, Centre());
    EXPECT_EQ(PressRecorder::calls, (Calls{"A.OnTwo(Btn,null)", "B.OnPlain()"}));
}

TEST_F(EventTriggerTest, AnUnknownMethodIsLoggedAndBindsNothing) {
    // The capture must exist before the failing Add calls, or their warnings would be missed.
    ScopedLogCapture log;
    trigger->OnPress().Add(*a, "OnPlain");
    EXPECT_FALSE(trigger->OnPress().Add(*b, "OnMissing"));
    EXPECT_FALSE(trigger->OnRelease().Add(*b, "OnMissing", btn, nullptr));
    EXPECT_TRUE(log.Contains("OnMissing", LogLevel::Warning));
    EXPECT_EQ(trigger->OnPress().Bindings().size(), 1u);
    EXPECT_TRUE(trigger->OnRelease().Bindings().empty());
    UiTesting::TapPoint(world, Centre());
    EXPECT_EQ(PressRecorder::calls, Calls{"A.OnPlain()"});
}

// The first tap still reaches B although A empties the list before B's turn, so a running round is
// not cut short. The second tap adds no calls, which proves that the list was emptied.
TEST_F(EventTriggerTest, AHandlerMayClearTheListItRunsFrom) {
    trigger->OnPress().Add(*a, "OnClearPress");
    trigger->OnPress().Add(*b, "OnPlain");
    UiTesting::TapPoint(world, Centre());
    UiTesting::TapPoint(world, Centre());
    EXPECT_EQ(PressRecorder::calls, (Calls{"A.OnClearPress()", "B.OnPlain()"}));
}

TEST_F(EventTriggerTest, ASwitchedOffTriggerFiresNothing) {
    trigger->OnPress().Add(*a, "OnPlain");
    trigger->OnRelease().Add(*a, "OnPlain");
    trigger->SetEnabled(false);
    UiTesting::TapPoint(world, Centre());
    EXPECT_TRUE(PressRecorder::calls.empty());
}

}  // namespace
}  // namespace engine
