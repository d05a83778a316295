// Callback order within frames, objects created and destroyed mid-frame, deferred destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/world.hpp"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Handle;
using engine::World;

// Where the recorders write: the fixture's mLog during a test, null otherwise. The world creates
// the components, so they reach the log through this pointer.
std::vector<std::string>* gLog = nullptr;

// Writes "<object>.<callback>" for every callback it gets.
class Recorder : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.Recorder";
    // Lets a test act from inside the update step, which is where changes to the scene are hardest
    // to get right.
    std::function<void(Recorder&)> onUpdate;

  protected:
    void Note(const char* what) {
        // The fixture's world is destroyed after TearDown has cleared gLog, so a callback that
        // comes then must find the null and write nothing.
        if (gLog != nullptr) {
            gLog->push_back(Name() + "." + what);
        }
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override {
        // Noted before the hook runs, so whatever the hook causes stands after this update in the
        // log.
        Note("update");
        if (onUpdate) {
            onUpdate(*this);
        }
    }
    void OnLateUpdate() override { Note("late"); }
    void OnPause(bool paused) override { Note(paused ? "pause" : "resume"); }
    void OnQuit() override { Note("quit"); }
    void OnDestroy() override { Note("destroy"); }
};

// Components that count their callbacks, each overriding them in another way.
struct Counts {
    int starts = 0;
    int updates = 0;
    int lates = 0;
};

// The next five types go with EveryWayOfOverridingACallbackIsCalled. This one makes the callbacks
// public, unlike the others that override them.
class PublicCallbacks : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.PublicCallbacks";
    Counts counts;
    void OnStart() override { ++counts.starts; }
    void OnUpdate() override { ++counts.updates; }
    void OnLateUpdate() override { ++counts.lates; }
};

// Overrides that cannot be named from outside must still be called; only the counts are public.
class PrivateCallbacks : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.PrivateCallbacks";
    Counts counts;

  private:
    void OnStart() override { ++counts.starts; }
    void OnUpdate() override { ++counts.updates; }
    void OnLateUpdate() override { ++counts.lates; }
};

// Takes the callbacks of its base.
class InheritedCallbacks : public PrivateCallbacks {
  public:
    static constexpr std::string_view kTypeName = "test.InheritedCallbacks";
};

// Both the class and its callbacks are final, which must not hide the overrides from the update
// steps.
class FinalCallbacks final : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.FinalCallbacks";
    Counts counts;

  protected:
    void OnStart() final { ++counts.starts; }
    void OnUpdate() final { ++counts.updates; }
    void OnLateUpdate() final { ++counts.lates; }
};

// The counterpart: it overrides nothing, so there is no callback to count and only HasStarted can
// show that it took part.
class NoCallbacks : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.NoCallbacks";
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { gLog = &mLog; }
    void TearDown() override { gLog = nullptr; }
    // Returns the entries so far and leaves the log empty, so each check sees only what happened
    // since the last one. A bare Take() throws the entries of the setup away.
    std::vector<std::string> Take() { return std::exchange(mLog, {}); }

    std::vector<std::string> mLog;
    // Declared after mLog and therefore destroyed before it.
    World mWorld;
};

TEST_F(LifecycleTest, FirstFramesRunCallbacksInFixedOrder) {
    GameObject& a = mWorld.CreateObject("a");
    GameObject& b = mWorld.CreateObject("b", &a);
    a.AddComponent<Recorder>();
    b.AddComponent<Recorder>();
    // On an active object, create and enable run inside AddComponent, before any frame, and one
    // component gets both before the next gets its first.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.create", "a.enable", "b.create", "b.enable"}));

    mWorld.Step(1.0 / 30);
    // Each step goes through all components before the next step begins, parents before children:
    // "b.start" comes before "a.update".
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update",
                                                "a.late", "b.late"}));
    mWorld.Step(1.0 / 30);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a.update", "b.update", "a.late", "b.late"}));
}

TEST_F(LifecycleTest, ActivationDrivesCreateEnableDisable) {
    GameObject& parent = mWorld.CreateObject("p");
    parent.SetActive(false);
    GameObject& child = mWorld.CreateObject("c", &parent);
    // The child is active itself but not in the hierarchy, so even OnCreate waits until the parent
    // is shown.
    Recorder& recorder = child.AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty()) << "nothing runs while the parent is inactive";
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());

    parent.SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.create", "c.enable"}));
    recorder.SetEnabled(false);
    recorder.SetEnabled(true);
    parent.SetActive(false);
    parent.SetActive(true);
    // The first pair comes from the component's own switch, the second from the parent's. Both
    // drive the same callbacks, and OnCreate is not repeated.
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.disable", "c.enable", "c.disable", "c.enable"}));

    recorder.SetEnabled(false);
    Take();
    mWorld.Step(0.1);
    EXPECT_TRUE(Take().empty()) << "a disabled component neither starts nor updates";
    // OnStart was held back while the component was disabled and now comes in the first frame that
    // finds it enabled, before its first update.
    recorder.SetEnabled(true);
    mWorld.Step(0.1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.enable", "c.start", "c.update", "c.late"}));
}

TEST_F(LifecycleTest, ObjectAddedDuringUpdateStartsNextFrame) {
    GameObject& spawner = mWorld.CreateObject("spawner");
    spawner.AddComponent<Recorder>().onUpdate = [this](Recorder& self) {
        // Limits the hook to the first frame; otherwise each update would spawn another object.
        if (mWorld.Clock().FrameCount() == 1) {
            mWorld.CreateObject("spawned", &self.Owner()).AddComponent<Recorder>();
        }
    };
    Take();
    mWorld.Step(0.1);
    // The new component is created and enabled at once, but it gets no late update in this frame
    // because it has not started. The next frame begins with its start.
    EXPECT_EQ(Take(), (std::vector<std::string>{"spawner.start", "spawner.update", "spawned.create",
                                                "spawned.enable", "spawner.late"}));
    mWorld.Step(0.1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"spawned.start", "spawner.update", "spawned.update",
                                                "spawner.late", "spawned.late"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndHandlesReadNull) {
    GameObject& first = mWorld.CreateObject("first");
    GameObject& victim = mWorld.CreateObject("victim");
    GameObject& child = mWorld.CreateObject("child", &victim);
    child.AddComponent<Recorder>();
    Handle<GameObject> victimHandle(victim);
    Handle<Recorder> childRecorder(child.GetComponent<Recorder>());
    victim.AddComponent<Recorder>();
    bool seenDuringFrame = false;
    first.AddComponent<Recorder>().onUpdate = [&](Recorder&) {
        // Waits for frame 2 so that every component has started, and a missing update can only be
        // due to the destruction.
        if (mWorld.Clock().FrameCount() == 2) {
            victimHandle->Destroy();
            // Still there for the rest of this frame.
            seenDuringFrame = victimHandle && mWorld.FindObject("victim") != nullptr &&
                              victimHandle->IsDestroyPending();
        }
    };
    mWorld.Step(0.1);
    Take();
    mWorld.Step(0.1);
    EXPECT_TRUE(seenDuringFrame);
    // "victim" comes after "first" in the order and loses its update in the very frame of the
    // call. All disables of the subtree come before all destroys, parent first in both, and the
    // child goes although Destroy was called only on its parent.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"first.update", "first.late", "victim.disable",
                                        "child.disable", "victim.destroy", "child.destroy"}))
        << "destroyed objects get no more per-frame callbacks, then disable and destroy";
    EXPECT_FALSE(victimHandle);
    EXPECT_FALSE(childRecorder);
    EXPECT_EQ(mWorld.Roots().size(), 1u);
}

// A component that moves a child out of its dying subtree while it is destroyed (a list that
// empties itself) must not leave that child behind in the scene.
class Emptier : public Component {
  public:
    static constexpr std::string_view kTypeName = "test.Emptier";
    Handle<GameObject> child;

  protected:
    void OnDestroy() override {
        // The handle reads null if the child is already gone, so the callback does nothing then.
        if (GameObject* c = child.Get()) {
            // Runs in the middle of the destruction and makes the child a root, outside the
            // subtree that is being removed; Destroy is then called on an object that is already
            // on its way out.
            c->SetParent(nullptr, false);
            c->Destroy();
        }
    }
};

TEST_F(LifecycleTest, AChildMovedOutWhileItsParentIsDestroyedGoesWithIt) {
    GameObject& root = mWorld.CreateObject("root");
    GameObject& list = mWorld.CreateObject("list", &root);
    GameObject& cell = mWorld.CreateObject("cell", &list);
    GameObject& grandchild = mWorld.CreateObject("text", &cell);
    grandchild.AddComponent<Recorder>();
    // The tree is root, list, cell, text. Destroying root reaches the Emptier on list, which pulls
    // cell out, and text shows whether the objects below cell still go exactly once.
    list.AddComponent<Emptier>().child = Handle<GameObject>(cell);
    Handle<GameObject> cellHandle(cell);
    Handle<GameObject> textHandle(grandchild);
    mWorld.Step(0.1);
    Take();
    root.Destroy();
    mWorld.Step(0.1);
    EXPECT_FALSE(cellHandle);
    EXPECT_FALSE(textHandle);
    // The name after << is read only if the check fails, that is when there is a first root to
    // name.
    EXPECT_TRUE(mWorld.Roots().empty()) << mWorld.Roots().front()->Name();
    EXPECT_EQ(mWorld.ObjectCount(), 0u);
    EXPECT_EQ(Take(), (std::vector<std::string>{"text.disable", "text.destroy"}))
        << "one OnDisable and one OnDestroy, nothing more";
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    GameObject& object = mWorld.CreateObject("o");
    Recorder& recorder = object.AddComponent<Recorder>();
    Handle<Recorder> handle(recorder);
    recorder.Destroy();
    EXPECT_TRUE(handle) << "outside a frame it waits for the next frame's end";
    mWorld.Step(0.1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(object.ComponentCount(), 0u);
    // Destroyed before its first frame, the component gets neither start nor update, yet disable
    // and destroy still answer the create and enable it had.
    EXPECT_EQ(Take(), (std::vector<std::string>{"o.create", "o.enable", "o.disable", "o.destroy"}));
}

TEST_F(LifecycleTest, HandleOfReusedSlotStaysNull) {
    Handle<GameObject> old(mWorld.CreateObject("old"));
    old->Destroy();
    mWorld.Step(0.1);
    // Several new objects make it likely that the old one's place is taken again. The handle must
    // tell the new occupant from the old one, not just find the place filled.
    for (int i = 0; i < 8; ++i) {
        mWorld.CreateObject("new" + std::to_string(i));  // reuses freed slots
    }
    EXPECT_FALSE(old);
    EXPECT_EQ(old.Get(), nullptr);
}

TEST_F(LifecycleTest, PauseAndQuitReachTheRightComponents) {
    GameObject& active = mWorld.CreateObject("on");
    active.AddComponent<Recorder>();
    GameObject& inactive = mWorld.CreateObject("off");
    // Added while the object is still active, so OnCreate has run. That is why it hears the quit
    // below although it is inactive, while pause and resume pass it by.
    inactive.AddComponent<Recorder>();
    inactive.SetActive(false);  // created, then deactivated
    Take();
    mWorld.SetPaused(true);
    mWorld.SetPaused(true);  // no change, no callback
    mWorld.SetPaused(false);
    mWorld.Quit();
    mWorld.Quit();
    // The second Quit adds nothing, just as the repeated pause does not.
    EXPECT_EQ(Take(), (std::vector<std::string>{"on.pause", "on.resume", "on.quit", "off.quit"}));
}

TEST_F(LifecycleTest, ReparentingKeepsWorldTransformAndRefusesCycles) {
    GameObject& a = mWorld.CreateObject("a");
    a.SetLocalPosition({10, 20, 0});
    a.SetLocalScale({2, -2, 1});
    GameObject& b = mWorld.CreateObject("b", &a);
    b.SetLocalPosition({1, 1, 0});
    // The parent's scale acts on the child's local position: 10 + 1 * 2 = 12 and 20 + 1 * -2 = 18.
    EXPECT_EQ(b.Position(), (engine::Vec3{12, 18, 0}));
    EXPECT_EQ(b.WorldScale(), (engine::Vec3{2, -2, 1}));

    GameObject& c = mWorld.CreateObject("c");
    c.SetLocalPosition({4, 4, 0});
    // The local values are worked out anew so that the world ones stay. Object c has scale 1, so
    // b's local scale becomes its whole world scale, 2, -2, 1.
    ASSERT_TRUE(b.SetParent(&c));
    EXPECT_EQ(b.Position(), (engine::Vec3{12, 18, 0}));
    EXPECT_EQ(b.LocalScale(), (engine::Vec3{2, -2, 1}));
    EXPECT_FALSE(c.SetParent(&b)) << "an object cannot go under its own descendant";
    // The refused move above must leave the tree as it was, with b still under c.
    EXPECT_EQ(b.Path(), "c/b");
}

TEST_F(LifecycleTest, FindByNameAndPath) {
    GameObject& root = mWorld.CreateObject("UI Root");
    GameObject& top = mWorld.CreateObject("TopBar", &root);
    GameObject& menu = mWorld.CreateObject("Menu", &top);
    GameObject& hidden = mWorld.CreateObject("Hidden", &root);
    mWorld.CreateObject("Leaf", &hidden);
    hidden.SetActive(false);

    struct Case {
        const char* query;
        GameObject* expected;
    };
    // Searches from the world see only objects active in the hierarchy, so "Hidden/Leaf" gives
    // null although Leaf itself was never switched off. An empty query gives null rather than some
    // root.
    const Case cases[] = {
        {"UI Root/TopBar/Menu", &menu},
        {"/UI Root/TopBar", &top},
        {"TopBar/Menu", &menu},     // a path may start below a root
        {"/TopBar/Menu", nullptr},  // a leading '/' anchors at a root
        {"Menu", &menu},
        {"Hidden", nullptr},  // only active objects
        {"Hidden/Leaf", nullptr},
        {"Nothing", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mWorld.FindObject(c.query), c.expected) << c.query;
    }
    EXPECT_EQ(root.FindChild("Hidden/Leaf")->Name(), "Leaf") << "relative finds include inactive";
    EXPECT_EQ(root.FindChild("Hidden/Nope"), nullptr);
    EXPECT_EQ(mWorld.FindPath("UI Root/Hidden/Leaf", false), nullptr);
}

TEST_F(LifecycleTest, ComponentSearchInChildrenFollowsHierarchyOrder) {
    GameObject& root = mWorld.CreateObject("root");
    GameObject& a = mWorld.CreateObject("a", &root);
    GameObject& a1 = mWorld.CreateObject("a1", &a);
    GameObject& b = mWorld.CreateObject("b", &root);
    // Added to b before a1, so that a search in order of creation would give a different answer
    // from one in hierarchy order.
    b.AddComponent<Recorder>();
    a1.AddComponent<Recorder>();
    a.SetActive(false);
    // a1 comes first in the hierarchy but is inactive through its parent, so the plain search goes
    // on to b; passing true includes it.
    EXPECT_EQ(&root.GetComponentInChildren<Recorder>()->Owner(), &b);
    EXPECT_EQ(&root.GetComponentInChildren<Recorder>(true)->Owner(), &a1);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(mWorld.FindObjectOfType<Recorder>(), b.GetComponent<Recorder>());
    // The search upwards begins at the object itself, and here that is where it ends.
    EXPECT_EQ(a1.GetComponentInParent<Recorder>(), a1.GetComponent<Recorder>());
    // GetComponent looks at the object alone; the recorders below root do not count.
    EXPECT_EQ(root.GetComponent("test.Recorder"), nullptr);
    EXPECT_NE(b.GetComponent("test.Recorder"), nullptr);
    // By path: inactive descendants count; a missing object or component gives null.
    EXPECT_EQ(root.FindChildComponent<Recorder>("a/a1"), a1.GetComponent<Recorder>());
    EXPECT_EQ(root.FindChildComponent<Recorder>("a"), nullptr);
    EXPECT_EQ(root.FindChildComponent<Recorder>("a/nobody"), nullptr);
}

// The update steps keep their list of components from frame to frame while nothing changes: every
// change to the hierarchy between frames shows in the next frame's updates, in hierarchy order.
TEST_F(LifecycleTest, UpdatesFollowTheHierarchyAsItChangesBetweenFrames) {
    GameObject& root = mWorld.CreateObject("root");
    GameObject& a = mWorld.CreateObject("a", &root);
    GameObject& b = mWorld.CreateObject("b", &root);
    GameObject& c = mWorld.CreateObject("c", &root);
    // A second root after "root", so whatever is shown under it comes last in the update order.
    GameObject& hidden = mWorld.CreateObject("hidden");
    hidden.SetActive(false);
    GameObject& d = mWorld.CreateObject("d", &hidden);
    GameObject& quiet = mWorld.CreateObject("quiet", &root);  // no component with updates
    for (GameObject* object : {&a, &b, &c, &d}) {
        object->AddComponent<Recorder>();
    }
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> updates;
    };
    // The cases run on one world and build on each other, so their order matters. For example, b
    // goes under hidden behind d, which is why showing hidden gives "d", "b" at the end. Moving b
    // below quiet then puts it behind "e", which was added there earlier.
    const Case cases[] = {
        {"nothing", [] {}, {"a", "b", "c"}},
        {"nothing again", [] {}, {"a", "b", "c"}},
        {"last made first", [&] { c.SetAsFirstSibling(); }, {"c", "a", "b"}},
        {"moved under an inactive parent", [&] { b.SetParent(&hidden); }, {"c", "a"}},
        {"inactive parent shown", [&] { hidden.SetActive(true); }, {"c", "a", "d", "b"}},
        {"object hidden", [&] { a.SetActive(false); }, {"c", "d", "b"}},
        {"deep object with a new component",
         [&] { mWorld.CreateObject("e", &quiet).AddComponent<Recorder>(); },
         {"c", "e", "d", "b"}},
        {"moved below a quiet object", [&] { b.SetParent(&quiet); }, {"c", "e", "b", "d"}},
        {"component destroyed", [&] { c.GetComponent<Recorder>()->Destroy(); }, {"e", "b", "d"}},
        {"object destroyed", [&] { hidden.Destroy(); }, {"e", "b"}},
        {"object shown again", [&] { a.SetActive(true); }, {"a", "e", "b"}},
    };
    for (const Case& test : cases) {
        test.apply();
        mWorld.Step(0.1);  // a destruction takes effect at the end of this frame
        mWorld.Step(0.1);
        std::vector<std::string> updates;
        for (const std::string& entry : Take()) {
            const std::size_t dot = entry.find('.');
            // The log also holds starts, late updates and enable changes; only the updates are
            // compared. The split at the first dot relies on object names without one.
            if (entry.substr(dot + 1) == "update") {
                updates.push_back(entry.substr(0, dot));
            }
        }
        // Keeps only the second frame's updates. This needs both frames to update the same
        // components, which holds because Destroy ends the updates at once, even before the object
        // is gone. For "nothing" there are six entries and the last three are compared.
        const std::size_t half = updates.size() / 2;
        EXPECT_EQ(std::vector<std::string>(updates.begin() + static_cast<std::ptrdiff_t>(half),
                                           updates.end()),
                  test.updates)
            << test.change;
    }
}

// An update that hides or shows an object later in the same step: the hidden one is left out at
// once, the shown one joins in the next frame (the step's list is taken when the step begins).
TEST_F(LifecycleTest, ChangesMadeByAnUpdateWaitForTheNextStep) {
    GameObject& first = mWorld.CreateObject("first");
    GameObject& second = mWorld.CreateObject("second");
    GameObject& third = mWorld.CreateObject("third");
    first.AddComponent<Recorder>().onUpdate = [&](Recorder&) {
        // Frame 2, so that first and second have started and only the change itself can alter what
        // they get.
        if (mWorld.Clock().FrameCount() == 2) {
            second.SetActive(false);
            third.SetActive(true);
        }
    };
    second.AddComponent<Recorder>();
    third.AddComponent<Recorder>();
    // Hidden after creation but before any frame, so its OnStart is still to come and appears in
    // the third frame.
    third.SetActive(false);
    mWorld.Step(0.1);
    Take();
    mWorld.Step(0.1);
    // No "second.update", as an object hidden during the step is skipped when its turn comes.
    // "third" gets only its enable, with neither an update nor a late update in this frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"first.update", "second.disable", "third.enable",
                                                "first.late"}));
    mWorld.Step(0.1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"third.start", "first.update", "third.update",
                                                "first.late", "third.late"}));
}

// The steps pass over types that keep Component's empty callbacks; however a type overrides a
// callback, it is called.
TEST_F(LifecycleTest, EveryWayOfOverridingACallbackIsCalled) {
    GameObject& object = mWorld.CreateObject("o");
    // All four sit on one object, and the pointers are kept while more components are added, so
    // the components must stay where they are in memory.
    const Counts* counts[] = {&object.AddComponent<PublicCallbacks>().counts,
                              &object.AddComponent<PrivateCallbacks>().counts,
                              &object.AddComponent<InheritedCallbacks>().counts,
                              &object.AddComponent<FinalCallbacks>().counts};
    NoCallbacks& none = object.AddComponent<NoCallbacks>();
    mWorld.Step(0.1);
    mWorld.Step(0.1);
    for (const Counts* c : counts) {
        EXPECT_EQ(c->starts, 1);
        // Two frames give two updates and two late updates but a single start.
        EXPECT_EQ(c->updates, 2);
        EXPECT_EQ(c->lates, 2);
    }
    EXPECT_TRUE(none.HasStarted()) << "a component without callbacks still starts";
}

TEST_F(LifecycleTest, SiblingOrderCanBeChanged) {
    GameObject& root = mWorld.CreateObject("root");
    GameObject& a = mWorld.CreateObject("a", &root);
    GameObject& b = mWorld.CreateObject("b", &root);
    GameObject& c = mWorld.CreateObject("c", &root);
    c.SetAsFirstSibling();
    a.SetSiblingIndex(99);
    // From a, b, c the first call makes c, a, b. Index 99 is past the end and counts as the last
    // place, which moves a behind b.
    EXPECT_EQ(root.Children(), (std::vector<GameObject*>{&c, &b, &a}));
    EXPECT_EQ(b.SiblingIndex(), 1u);
}

}  // namespace
