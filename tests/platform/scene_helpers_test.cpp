// The two singleton bases and the button-binding helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "platform/properties/kobal_game_property.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/support/component_extensions.hpp"
#include "platform/support/kobal_singleton.hpp"

namespace pallamore {
namespace {

using engine::GameObject;

// Init calls are counted in a static, so the count spans instances: a replacement created after a
// destroy adds to the same number. SingletonTest sets it back to 0 before each test.
class TestManager : public ComponentSingleton<TestManager> {
  public:
    static constexpr const char* kTypeName = "Pallamore.TestManager";
    void Init() override { ++initCalls; }
    static inline int initCalls = 0;
};

// Overrides nothing, so the tests on it see the behaviour of the base alone.
class FirstWins : public KobalSingleton<FirstWins> {
  public:
    static constexpr const char* kTypeName = "KobalGameLib.FirstWins";
};

class SingletonTest : public ::testing::Test {
  protected:
    void SetUp() override { TestManager::initCalls = 0; }
    engine::World mWorld;
};

TEST_F(SingletonTest, GetterCreatesOneNamedObjectThatSurvivesSceneLoads) {
    KobalGameWebLog& log = KobalGameWebLog::Instance();
    EXPECT_EQ(log.Owner().Name(), "KobalGameLib.KobalGameWebLog(Singleton)");
    EXPECT_TRUE(log.Owner().SurvivesSceneLoads());
    EXPECT_TRUE(KobalGameWebLog::IsAlive());
    // Counted after the first getter call; the same count after the second shows that nothing
    // further was created.
    const std::size_t objects = mWorld.ObjectCount();
    EXPECT_EQ(&KobalGameWebLog::Instance(), &log);
    EXPECT_EQ(mWorld.ObjectCount(), objects);

    TestManager& manager = TestManager::Instance();
    EXPECT_EQ(manager.Owner().Name(), "Pallamore.TestManager(Singleton)");
    TestManager::Instance();
    EXPECT_EQ(TestManager::initCalls, 1);
}

TEST_F(SingletonTest, AnInstanceFoundInTheSceneIsRegisteredWithoutInitOrPersistence) {
    GameObject& object = GameObject::Create("Managers");
    TestManager& placed = object.AddComponent<TestManager>();
    // The getter finds the component placed by hand and does not create an object of its own. Init
    // and surviving scene loads belong to the creating path, so neither applies here.
    EXPECT_EQ(&TestManager::Instance(), &placed);
    EXPECT_EQ(TestManager::initCalls, 0);
    EXPECT_FALSE(object.SurvivesSceneLoads());
}

TEST_F(SingletonTest, TheFirstInstanceWinsAndLaterOnesStayUnregistered) {
    FirstWins& first = GameObject::Create("A").AddComponent<FirstWins>();
    FirstWins& second = GameObject::Create("B").AddComponent<FirstWins>();
    // Nobody has called Instance() yet, so the registration was made when the component was added
    // to its object.
    EXPECT_EQ(FirstWins::RegisteredInstance(), &first);
    EXPECT_EQ(&FirstWins::Instance(), &first);
    // The later instance is not torn down either; it lives on as an ordinary component.
    EXPECT_FALSE(second.IsDestroyPending());
}

TEST_F(SingletonTest, QuitClearsTheRegistrationAndADestroyedInstanceIsReplaced) {
    KobalGameProperty& property = KobalGameProperty::Instance();
    mWorld.Quit();
    EXPECT_EQ(KobalGameProperty::RegisteredInstance(), nullptr);
    EXPECT_FALSE(KobalGameProperty::IsAlive());
    // The quit step ran; the getter registers the surviving component again when asked.
    EXPECT_EQ(&KobalGameProperty::Instance(), &property);

    // The id is kept instead of a reference, which would dangle after the step. An address would
    // prove little, since a new component may reuse the old memory.
    const engine::ObjectId old = TestManager::Instance().Id();
    TestManager::Instance().Owner().Destroy();
    // Destroy only marks the object; the step carries the destruction out, and after it the getter
    // has to create a new instance.
    mWorld.Step(1.0 / 30);
    EXPECT_NE(TestManager::Instance().Id(), old);
    // One Init for the instance created first and one for its replacement.
    EXPECT_EQ(TestManager::initCalls, 2);
}

// ---- Button binding --------------------------------------------------------------------------

class TestPanel : public engine::Component {
  public:
    static constexpr const char* kTypeName = "Pallamore.TestPanel";
    // Registers the handlers under the names that the bindings and messages look up. The access
    // kind given here decides whether a click passes the button's object. Taking the address of
    // the private methods works because Describe is itself a member.
    static void Describe(engine::TypeBuilder<TestPanel>& type) {
        type.Method("OnPublic", &TestPanel::OnPublic)
            .Method("OnPublicWithObject", &TestPanel::OnPublicWithObject)
            .Method("OnPressed", &TestPanel::OnPressed, engine::MethodAccess::NonPublic)
            .Method("OnPrivate", &TestPanel::OnPrivate, engine::MethodAccess::NonPublic);
    }
    // "<method>:<argument name or null>" per call.
    std::vector<std::string> calls;

    void OnPublic() { calls.push_back("OnPublic:-"); }
    void OnPublicWithObject(GameObject* o) { Record("OnPublicWithObject", o); }

  private:
    void OnPressed(GameObject* o) { Record("OnPressed", o); }
    void OnPrivate() { calls.push_back("OnPrivate:-"); }
    // Writes "null" for a missing object, while handlers without a parameter write "-", so the
    // tests can tell a call with an empty argument from a call that takes none.
    void Record(const char* name, GameObject* o) {
        calls.push_back(std::string(name) + ":" + (o != nullptr ? o->Name() : "null"));
    }
};

// The buttons sit two levels below the panel, so a bare name and the path "Bg/BtnUpgrade" lead to
// different results when looked up from the panel.
class ButtonBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject& root = GameObject::Create("Panel");
        mPanel = &root.AddComponent<TestPanel>();
        GameObject& bg = GameObject::Create("Bg", &root);
        mUpgrade = &GameObject::Create("BtnUpgrade", &bg).AddComponent<engine::Button>();
        mSell = &GameObject::Create("BtnSell", &bg).AddComponent<engine::Button>();
        GameObject::Create("Label", &root);  // no button
    }
    engine::World mWorld;
    TestPanel* mPanel = nullptr;
    engine::Button* mUpgrade = nullptr;
    engine::Button* mSell = nullptr;
};

TEST_F(ButtonBindingTest, TheArgumentRuleByMethodKind) {
    struct Case {
        const char* method;
        // The calls recorded after one click on each button, in that order.
        std::vector<std::string> afterUpgradeThenSell;
    };
    const Case cases[] = {
        // Non-public with one scene object: each button passes its own object.
        {"OnPressed", {"OnPressed:BtnUpgrade", "OnPressed:BtnSell"}},
        // Public handlers get no argument, even when they take a scene object.
        {"OnPublic", {"OnPublic:-", "OnPublic:-"}},
        {"OnPublicWithObject", {"OnPublicWithObject:null", "OnPublicWithObject:null"}},
        {"OnPrivate", {"OnPrivate:-", "OnPrivate:-"}},
        // No such method: the click does nothing.
        {"OnMissing", {}},
    };
    for (const Case& c : cases) {
        mPanel->calls.clear();
        // The buttons are shared by all rows. Without clearing, a click in the second row would
        // also run the OnPressed bound in the first.
        mUpgrade->OnClick().Clear();
        mSell->OnClick().Clear();
        // One button is bound by path and the other by object, so each row covers both ways of
        // naming the target.
        ComponentExtensions::SetBtnHandler(*mPanel, "Bg/BtnUpgrade", c.method);
        ComponentExtensions::SetBtnHandler(*mPanel, mSell->Owner().Parent()->FindChild("BtnSell"),
                                           c.method);
        mUpgrade->Click();
        mSell->Click();
        EXPECT_EQ(mPanel->calls, c.afterUpgradeThenSell) << c.method;
    }
}

TEST_F(ButtonBindingTest, MissingChildrenAndObjectsWithoutButtonsAreIgnoredAndBindingsNotDoubled) {
    ComponentExtensions::SetBtnHandler(*mPanel, "BtnUpgrade", "OnPublic");  // not a direct child
    ComponentExtensions::SetBtnHandler(*mPanel, "Label", "OnPublic");
    // The cast selects the overload that takes an object, since a bare nullptr does not say which
    // pointer type is meant.
    ComponentExtensions::SetBtnHandler(*mPanel, static_cast<GameObject*>(nullptr), "OnPublic");
    EXPECT_TRUE(mUpgrade->OnClick().Bindings().empty());

    ComponentExtensions::SetBtnHandler(*mPanel, "Bg/BtnUpgrade", "OnPressed");
    // Binding the same method of the same component again leaves one binding, so one click records
    // one call.
    ComponentExtensions::SetBtnHandler(*mPanel, "Bg/BtnUpgrade", "OnPressed");
    mUpgrade->Click();
    EXPECT_EQ(mPanel->calls, (std::vector<std::string>{"OnPressed:BtnUpgrade"}));
}

TEST_F(ButtonBindingTest, SelfAndSceneObjectBindingsNeverPassTheObject) {
    engine::Button& own = mPanel->Owner().AddComponent<engine::Button>();
    // OnPressed is the kind of method that gets the button's object through SetBtnHandler; through
    // these two helpers it records "null" instead.
    ComponentExtensions::SetBtnHandlerForSelf(*mPanel, "OnPressed");
    // The bare name is enough although the button lies under Bg: this helper looks through the
    // scene, not along a path from the panel.
    ComponentExtensions::SetBtnHandlerForSceneObject(*mPanel, "BtnSell", "OnPressed");
    // A name that is not found is ignored, so the two clicks below record exactly two calls.
    ComponentExtensions::SetBtnHandlerForSceneObject(*mPanel, "NoSuchObject", "OnPressed");
    own.Click();
    mSell->Click();
    EXPECT_EQ(mPanel->calls, (std::vector<std::string>{"OnPressed:null", "OnPressed:null"}));
}

TEST_F(ButtonBindingTest, ABindingToADestroyedComponentDoesNothing) {
    // Two handlers on one button; the first one's component goes away.
    TestPanel& survivor = mUpgrade->Owner().Parent()->AddComponent<TestPanel>();
    ComponentExtensions::SetBtnHandler(*mPanel, "Bg/BtnUpgrade", "OnPublic");
    // The path starts at the object of the component passed in. The survivor sits on Bg, so the
    // button is its direct child and needs no "Bg/" prefix.
    ComponentExtensions::SetBtnHandler(survivor, "BtnUpgrade", "OnPressed");
    ASSERT_EQ(mUpgrade->OnClick().Bindings().size(), 2u);
    // mPanel dangles once the step has run; the handle can still be asked whether its target
    // exists.
    const engine::Handle<TestPanel> gone(mPanel);
    // Destroys the component alone. Its object, the children and the button stay, so the button
    // can still be clicked.
    mPanel->Destroy();
    mWorld.Step(1.0 / 30);
    ASSERT_FALSE(gone);

    mUpgrade->Click();
    mUpgrade->Click();
    // The living handler runs once per click; the destroyed one is skipped, not called.
    EXPECT_EQ(survivor.calls,
              (std::vector<std::string>{"OnPressed:BtnUpgrade", "OnPressed:BtnUpgrade"}));
}

TEST_F(ButtonBindingTest, MessagesGoBreadthFirstToEveryDescendantButTheRoot) {
    // Panel -> Bg -> (BtnUpgrade, BtnSell), Label: a panel on each level records the order.
    TestPanel& bg = mUpgrade->Owner().Parent()->AddComponent<TestPanel>();
    TestPanel& upgrade = mUpgrade->Owner().AddComponent<TestPanel>();
    TestPanel& label = mPanel->Owner().FindChild("Label")->AddComponent<TestPanel>();
    std::vector<std::string> order;
    for (TestPanel* p : {mPanel, &bg, &upgrade, &label}) {
        p->calls.clear();
    }
    engine::ScopedLogCapture log;
    // The panel's object is both the root of the walk and the argument. Hence
    // "OnPublicWithObject:Panel" names what was passed, not who received it, and unlike a click a
    // message does hand its argument to a public method.
    ComponentExtensions::SendMessageRecursive(
        "OnPublicWithObject", mPanel->Owner(), &mPanel->Owner(),
        ComponentExtensions::SendMessageOptions::RequireReceiver);
    EXPECT_TRUE(mPanel->calls.empty());
    EXPECT_EQ(bg.calls, std::vector<std::string>{"OnPublicWithObject:Panel"});
    EXPECT_EQ(upgrade.calls, bg.calls);
    EXPECT_EQ(label.calls, bg.calls);
    // BtnSell is the one descendant without a TestPanel. With RequireReceiver that is logged as an
    // error, yet the other descendants still get the message.
    EXPECT_TRUE(log.Contains("no receiver on \"BtnSell\"", engine::LogLevel::Error));
}

TEST(ComponentExtensionsEffect, ACloneAtThePositionThatEndsAfterFiveGameSeconds) {
    engine::World world;
    GameObject& owner = GameObject::Create("Owner");
    TestPanel& caller = owner.AddComponent<TestPanel>();
    GameObject& effect = GameObject::Create("Spark");
    GameObject::Create("Glow", &effect);
    // A missing effect gives null and no clone.
    EXPECT_EQ(ComponentExtensions::InstantiateEffect(caller, nullptr, {}), nullptr);
    GameObject* clone = ComponentExtensions::InstantiateEffect(caller, &effect, {3, 4, 0}, 2.0f);
    ASSERT_NE(clone, nullptr);
    // The clone is destroyed during the steps below, so its end is observed through a handle and
    // not through the pointer.
    const engine::Handle<GameObject> handle(clone);
    EXPECT_EQ(clone->Position().x, 3.0f);
    EXPECT_EQ(clone->LocalScale().y, 2.0f);
    EXPECT_NE(clone->FindChild("Glow"), nullptr);
    // 19 steps of 0.25 s make 4.75 s, just short of the five seconds. The three steps after that
    // bring the total to 5.5 s, past the end. Quarters are exact in binary, so no rounding error
    // builds up.
    for (int i = 0; i < 19; ++i) {
        world.Step(0.25);
    }
    EXPECT_TRUE(handle);
    for (int i = 0; i < 3; ++i) {
        world.Step(0.25);
    }
    EXPECT_FALSE(handle);
}

TEST(HierarchyExtensions, FindChildRecursivelyKeepsTheLastMatchAndSkipsMatchedSubtrees) {
    engine::World world;
    GameObject& root = GameObject::Create("Root");
    GameObject& a = GameObject::Create("Btn A", &root);
    GameObject::Create("btn b", &a);
    GameObject& x = GameObject::Create("X", &root);
    GameObject& c = GameObject::Create("  BTN c ", &x);
    // With true, part of a name is enough and case is ignored, so "Btn A" matches first and "  BTN
    // c " later. A search that stopped at the first hit would return a.
    EXPECT_EQ(HierarchyExtensions::FindChildRecursively(root, "btn", true), &c);
    // With false the whole name has to match, and no object is called just "btn".
    EXPECT_EQ(HierarchyExtensions::FindChildRecursively(root, "btn", false), nullptr);
    EXPECT_EQ(HierarchyExtensions::FindChildRecursively(root, "Btn A", false), &a);
}

}  // namespace
}  // namespace pallamore
