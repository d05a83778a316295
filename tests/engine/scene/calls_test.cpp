// Delayed calls by method name and the type registry's method rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

using engine::Component;
using engine::GameObject;
using engine::MethodAccess;
using engine::World;

// Test component whose methods write to calls, so a test can read which ran, in what order and,
// for Ping and Pong, in which frame.
class Caller : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.Caller";
    std::vector<std::string> calls;

    void Ping() { calls.push_back("ping@" + std::to_string(GetWorld().Clock().FrameCount())); }
    void Pong() { calls.push_back("pong@" + std::to_string(GetWorld().Clock().FrameCount())); }
    // Lets a delayed call cancel another one while the due calls of a frame are being run.
    void StopPing() { CancelCall("Ping"); }
    // Accepts null and records it, which shows whether the button object was passed. OnPressed
    // below reads the name and so needs a real object.
    void OnPressedPublic(GameObject* button) {
        calls.push_back(button ? "public:obj" : "public:null");
    }

  private:
    // Describe is private, so the registry needs friendship to call it.
    friend class engine::TypeRegistry;
    void OnPressed(GameObject* button) { calls.push_back("private:" + button->Name()); }
    void OnPlain() { calls.push_back("plain"); }
    // The strings are the names that CallLater, CancelCall, BindButton and CallMethod look up. The
    // access is stated by hand where the binding rule depends on it, as it cannot be read from a
    // member pointer.
    static void Describe(engine::TypeBuilder<Caller>& type) {
        type.Method("Ping", &Caller::Ping)
            .Method("Pong", &Caller::Pong)
            .Method("StopPing", &Caller::StopPing)
            .Method("OnPressed", &Caller::OnPressed, MethodAccess::NonPublic)
            .Method("OnPressedPublic", &Caller::OnPressedPublic, MethodAccess::Public)
            .Method("OnPlain", &Caller::OnPlain, MethodAccess::NonPublic);
    }
};

class DelayedCallTest : public ::testing::Test {
  protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            mWorld.Step(0.1);  // 10 frames per second of game time at scale 1
        }
    }
    // The order of these members matters: the object is made from the world and the component from
    // the object.
    World mWorld;
    GameObject& mObject = mWorld.CreateObject("caller");
    Caller& mCaller = mObject.AddComponent<Caller>();
};

TEST_F(DelayedCallTest, OnceAndRepeatingRunOnGameTime) {
    ASSERT_TRUE(mCaller.CallLater("Ping", 0.25f));
    ASSERT_TRUE(mCaller.CallRepeating("Pong", 0.0f, 0.2f));
    EXPECT_TRUE(mCaller.IsCallPending("Ping"));
    Frames(5);  // game time 0.1 .. 0.5
    // Ping is due at 0.25 and runs in the first frame that reaches it, frame 3 at 0.3. Pong is due
    // at 0.0, 0.2 and 0.4, so it runs in frames 1, 2 and 4. The interval counts from the due time;
    // counted from the actual run at 0.1 it would give frames 1, 3 and 5.
    EXPECT_EQ(mCaller.calls, (std::vector<std::string>{"pong@1", "pong@2", "ping@3", "pong@4"}));
    EXPECT_FALSE(mCaller.IsCallPending("Ping"));
    EXPECT_TRUE(mCaller.IsCallPending("Pong"));
}

TEST_F(DelayedCallTest, CancelByNameOrAll) {
    mCaller.CallLater("Ping", 0.1f);
    // A second call under the same name is added beside the first and does not replace it.
    mCaller.CallLater("Ping", 0.3f);
    mCaller.CallLater("Pong", 0.1f);
    mCaller.CancelCall("Ping");
    EXPECT_FALSE(mCaller.IsCallPending("Ping")) << "every pending call of that name goes";
    EXPECT_TRUE(mCaller.IsAnyCallPending());
    mCaller.CancelAllCalls();
    EXPECT_FALSE(mCaller.IsAnyCallPending());
    Frames(5);
    EXPECT_TRUE(mCaller.calls.empty());
}

TEST_F(DelayedCallTest, ACallCanCancelAnotherDueInTheSameFrame) {
    mCaller.CallLater("StopPing", 0.1f);
    mCaller.CallLater("Ping", 0.1f);  // same due time, scheduled later: runs after StopPing
    Frames(2);
    // Both calls are due in frame 1, so Ping must be dropped even though its time has already
    // come.
    EXPECT_TRUE(mCaller.calls.empty());
}

TEST_F(DelayedCallTest, TimeScaleZeroHoldsCallsAndInactiveObjectsStillRunThem) {
    mCaller.CallLater("Ping", 0.15f);
    mWorld.Clock().SetTimeScale(0.0f);
    mObject.SetActive(false);
    Frames(10);
    EXPECT_TRUE(mCaller.calls.empty()) << "game time stands still";
    mWorld.Clock().SetTimeScale(1.0f);
    Frames(2);
    // The ten stopped frames still count as frames but add no game time. Frame 11 brings it to 0.1
    // and frame 12 to 0.2, past the delay of 0.15. The object stays inactive throughout.
    EXPECT_EQ(mCaller.calls, (std::vector<std::string>{"ping@12"}));
}

TEST_F(DelayedCallTest, CallsEndWithTheirComponent) {
    // A repeating call does not run out by itself, so a count of zero can only come from the
    // destruction. mCaller refers to a destroyed component after the frames, hence the question
    // goes to the world.
    mCaller.CallRepeating("Ping", 0.1f, 0.1f);
    mObject.Destroy();
    Frames(3);
    EXPECT_EQ(mWorld.PendingCallCount(), 0u);
}

TEST_F(DelayedCallTest, RefusesUnknownMethodsArgumentMethodsAndBadIntervals) {
    EXPECT_FALSE(mCaller.CallLater("Missing", 1.0f));
    // A delayed call has no argument to hand over, so a method that takes one is refused, as is an
    // interval of 0. A refused call leaves nothing pending.
    EXPECT_FALSE(mCaller.CallLater("OnPressed", 1.0f));
    EXPECT_FALSE(mCaller.CallRepeating("Ping", 1.0f, 0.0f));
    EXPECT_EQ(mWorld.PendingCallCount(), 0u);
}

TEST(MethodRegistryTest, ButtonBindingPassesTheObjectOnlyToNonPublicObjectHandlers) {
    World world;
    GameObject& button = world.CreateObject("BtnA");
    Caller& caller = world.CreateObject("c").AddComponent<Caller>();
    struct Case {
        const char* method;
        bool passes;
        const char* result;
    };
    // One row for each combination: a non-public handler with an object parameter gets the button,
    // a public one gets null, and a handler without a parameter has nothing to receive.
    const Case cases[] = {
        {"OnPressed", true, "private:BtnA"},
        {"OnPressedPublic", false, "public:null"},
        {"OnPlain", false, "plain"},
    };
    for (const Case& c : cases) {
        const engine::ButtonBinding binding = caller.Type().BindButton(c.method);
        ASSERT_TRUE(binding) << c.method;
        EXPECT_EQ(binding.passesButtonObject, c.passes) << c.method;
        // The same caller serves every case, so the record of the previous one must go first.
        caller.calls.clear();
        // Runs the method at once, unlike CallLater, so the result can be read on the next line
        // without a frame.
        caller.CallMethod(c.method, binding.passesButtonObject ? &button : nullptr);
        EXPECT_EQ(caller.calls, (std::vector<std::string>{c.result})) << c.method;
    }
    EXPECT_FALSE(caller.Type().BindButton("onpressed")) << "names match exactly";
    EXPECT_FALSE(caller.CallMethod("Missing"));
}

class Derived : public Caller {
  public:
    static constexpr std::string_view kTypeName = "test.Derived";
    int value = 0;

  private:
    friend class engine::TypeRegistry;
    static void Describe(engine::TypeBuilder<Derived>& type) {
        // Naming the base is what makes IsA and the lookup of inherited methods work; Derived
        // registers no methods of its own.
        type.Base<Caller>().Field("value", &Derived::value);
    }
};

TEST(MethodRegistryTest, RegistryFindsTypesByNameAndInheritsMethods) {
    World world;
    auto& registry = engine::TypeRegistry::Instance();
    const engine::TypeInfo& derived = registry.Register<Derived>();
    // Compares addresses: Find must return the very entry that Register made, not an equal one.
    EXPECT_EQ(registry.Find("test.Derived"), &derived);
    EXPECT_EQ(registry.Find("test.Nope"), nullptr);
    EXPECT_TRUE(derived.IsA(registry.Get<Caller>()));
    EXPECT_NE(derived.FindMethod("Ping"), nullptr);

    // Creating by name works only for a registered type, hence the Register call above. An unknown
    // name gives null.
    Component* made = world.CreateObject("x").AddComponent("test.Derived");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Derived*>(made), nullptr);
    EXPECT_EQ(made->Owner().GetComponent("test.Caller"), made) << "found under its base name";
    EXPECT_EQ(world.CreateObject("y").AddComponent("test.Unknown"), nullptr);
}

}  // namespace
