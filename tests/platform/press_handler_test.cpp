// Press/release binding by method name and the recursive layer setter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/event_trigger.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_testing.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

using engine::GameObject;
using Calls = std::vector<std::string>;

// Writes "<method>(<arguments>)" per call.
class HoldPanel : public engine::Component {
  public:
    static constexpr const char* kTypeName = "Pallamore.HoldPanel";
    static void Describe(engine::TypeBuilder<HoldPanel>& type) {
        type.Method("OnHold", &HoldPanel::OnHold, engine::MethodAccess::NonPublic)
            .Method("OnHoldPublic", &HoldPanel::OnHoldPublic)
            .Method("OnHoldOne", &HoldPanel::OnHoldOne, engine::MethodAccess::NonPublic)
            .Method("OnHoldPlain", &HoldPanel::OnHoldPlain, engine::MethodAccess::NonPublic);
    }
    Calls calls;

    void OnHoldPublic(GameObject* object, engine::Object* second) {
        Record("OnHoldPublic", NameOf(object) + "," + NameOf(second));
    }

  private:
    void OnHold(GameObject* object, engine::Object* second) {
        Record("OnHold", NameOf(object) + "," + NameOf(second));
    }
    void OnHoldOne(GameObject* object) { Record("OnHoldOne", NameOf(object)); }
    void OnHoldPlain() { Record("OnHoldPlain", ""); }
    static std::string NameOf(const engine::Object* object) {
        const auto* game = dynamic_cast<const GameObject*>(object);
        return object == nullptr ? "null" : game != nullptr ? game->Name() : "?";
    }
    void Record(const char* method, const std::string& arguments) {
        calls.push_back(std::string(method) + "(" + arguments + ")");
    }
};

// "Panel" (the caller, with its own touch area) holds "Bg/BtnHold", a sprite button placed away
// from the panel's area.
class PressHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject& root = GameObject::Create("Panel");
        root.AddComponent<engine::Widget>().SetSize(100, 100);
        mPanel = &root.AddComponent<HoldPanel>();
        GameObject& bg = GameObject::Create("Bg", &root);
        mBtn = &GameObject::Create("BtnHold", &bg);
        mBtn->SetLocalPosition({0, 300, 0});
        mBtn->AddComponent<engine::Sprite>().SetSize(100, 100);
        mBtn->AddComponent<engine::Button>();
    }
    // Presses and holds, then releases; the calls made while held and in all.
    std::pair<Calls, Calls> PressAndRelease(GameObject& object) {
        const auto point = engine::UiTesting::ScreenPoint(mWorld, object.Path());
        EXPECT_TRUE(point.has_value());
        mPanel->calls.clear();
        engine::UiTesting::Drag(mWorld, *point, *point, 1);
        Calls held = mPanel->calls;
        engine::UiTesting::Release(mWorld, *point);
        return {held, mPanel->calls};
    }

    engine::World mWorld;
    HoldPanel* mPanel = nullptr;
    GameObject* mBtn = nullptr;
};

TEST_F(PressHandlerTest, OnlyANonPublicObjectPairHandlerGetsTheArguments) {
    struct Case {
        const char* method;
        const char* press;
        const char* release;
    };
    const Case cases[] = {
        {"OnHold", "OnHold(BtnHold,Panel)", "OnHold(BtnHold,null)"},
        {"OnHoldPublic", "OnHoldPublic(null,null)", "OnHoldPublic(null,null)"},
        {"OnHoldOne", "OnHoldOne(null)", "OnHoldOne(null)"},
        {"OnHoldPlain", "OnHoldPlain()", "OnHoldPlain()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        if (auto* old = mBtn->GetComponent<engine::EventTrigger>()) {
            old->OnPress().Clear();
            old->OnRelease().Clear();
        }
        ComponentExtensions::SetBtnPressHandler(*mPanel, "Bg/BtnHold", c.method);
        const auto [held, all] = PressAndRelease(*mBtn);
        EXPECT_EQ(held, Calls{c.press});
        EXPECT_EQ(all, (Calls{c.press, c.release}));
    }
}

TEST_F(PressHandlerTest, TheSelfFormPassesTheOwnObjectTwice) {
    ComponentExtensions::SetBtnPressHandlerForSelf(*mPanel, "OnHold");
    const auto [held, all] = PressAndRelease(mPanel->Owner());
    EXPECT_EQ(all, (Calls{"OnHold(Panel,Panel)", "OnHold(Panel,null)"}));
}

TEST_F(PressHandlerTest, OneTriggerPerObjectAndBindingAgainReplaces) {
    ComponentExtensions::SetBtnPressHandler(*mPanel, mBtn, "OnHold");
    ComponentExtensions::SetBtnPressHandler(*mPanel, "Bg/BtnHold", "OnHoldPlain");
    ComponentExtensions::SetBtnPressHandler(*mPanel, mBtn, "OnHold");  // set up again
    EXPECT_EQ(mBtn->GetComponents<engine::EventTrigger>().size(), 1u);
    const auto [held, all] = PressAndRelease(*mBtn);
    EXPECT_EQ(all, (Calls{"OnHold(BtnHold,Panel)", "OnHoldPlain()", "OnHold(BtnHold,null)",
                          "OnHoldPlain()"}));
}

TEST_F(PressHandlerTest, MissingChildrenAreIgnoredAndUnknownMethodsLogged) {
    ComponentExtensions::SetBtnPressHandler(*mPanel, "BtnHold", "OnHold");  // not a direct child
    ComponentExtensions::SetBtnPressHandler(*mPanel, "Bg/Nothing", "OnHold");
    ComponentExtensions::SetBtnPressHandler(*mPanel, static_cast<GameObject*>(nullptr), "OnHold");
    EXPECT_EQ(mWorld.FindPath("Panel")->GetComponentInChildren<engine::EventTrigger>(true),
              nullptr);

    engine::ScopedLogCapture log;
    ComponentExtensions::SetBtnPressHandler(*mPanel, "Bg/BtnHold", "OnMissing");
    EXPECT_TRUE(log.Contains("OnMissing", engine::LogLevel::Warning));
    const auto [held, all] = PressAndRelease(*mBtn);
    EXPECT_TRUE(all.empty());
}

TEST(SetLayerRecursively, ReachesEveryDescendantIncludingInactiveOnes) {
    engine::World world;
    GameObject& outside = GameObject::Create("Outside");
    GameObject& root = GameObject::Create("Root");
    GameObject& hidden = GameObject::Create("Hidden", &root);
    hidden.SetActive(false);
    GameObject& underHidden = GameObject::Create("UnderHidden", &hidden);
    GameObject& shown = GameObject::Create("Shown", &root);
    GameObject& deep = GameObject::Create("Deep", &GameObject::Create("Mid", &shown));
    underHidden.SetLayer(3);
    HierarchyExtensions::SetLayerRecursively(root, 5);
    for (const GameObject* object : {&root, &hidden, &underHidden, &shown, deep.Parent(), &deep}) {
        EXPECT_EQ(object->Layer(), 5) << object->Path();
    }
    EXPECT_EQ(outside.Layer(), 0);
    HierarchyExtensions::SetLayerRecursively(shown, 0);
    EXPECT_EQ(deep.Layer(), 0);
    EXPECT_EQ(hidden.Layer(), 5) << "a sibling subtree is left alone";
}

}  // namespace
}  // namespace pallamore
