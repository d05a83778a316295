// Layout files: template instancing, field conversion, references, scenes and surviving objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace {

using engine::GameObject;
using engine::Handle;
using engine::Resources;
using engine::World;

// Counts OnCreate calls over all Props objects; SetUp sets it back to zero so that each test sees
// only its own.
int gCreated = 0;

// A component with fields of many kinds, so that one fixture can exercise conversion from layout
// text for numbers, strings, colours, vectors, lists and handles.
class Props : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "test.Props";
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    std::string label;
    engine::Color tint;
    engine::Vec3 offset;
    std::vector<std::string> names;
    Handle<GameObject> target;
    Handle<GameObject> self;
    // A handle to a component, not to an object: the reference has to end at the Props on the
    // object it names.
    Handle<Props> peer;
    // What the component saw when it was created: fields and references are set before.
    int countAtCreate = -1;
    bool targetAtCreate = false;

  protected:
    // Copies what is already set at this moment, so a test can tell values that were present
    // before creation from values filled in later.
    void OnCreate() override {
        ++gCreated;
        countAtCreate = count;
        targetAtCreate = static_cast<bool>(target);
    }

  private:
    // Describe is private, so the registry needs friendship to reach it when the type is
    // registered.
    friend class engine::TypeRegistry;
    static void Describe(engine::TypeBuilder<Props>& type) {
        // These names are the keys a layout may use under "fields"; a key that is not listed is
        // logged as an error. Cloning relies on the same list. The two AtCreate members stay out
        // of it because OnCreate writes them.
        type.Field("count", &Props::count)
            .Field("speed", &Props::speed)
            .Field("flag", &Props::flag)
            .Field("label", &Props::label)
            .Field("tint", &Props::tint)
            .Field("offset", &Props::offset)
            .Field("names", &Props::names)
            .Field("target", &Props::target)
            .Field("self", &Props::self)
            .Field("peer", &Props::peer);
    }
};

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests run from the repository root; PALLAMORE_SOURCE_DIR names it as well.
        const char* source = std::getenv("PALLAMORE_SOURCE_DIR");
        const std::string root = source != nullptr ? source : ".";
        // The second root does not exist, so a path absent from the fixtures must come back as
        // missing and not fail on the root itself.
        Resources::Default().SetSearchRoots(
            {root + "/tests/engine/scene/fixtures", "/nonexistent-root"});
        // Layouts name components by type string, so Props has to be registered before a template
        // that uses "test.Props" is instantiated.
        engine::TypeRegistry::Instance().Register<Props>();
        gCreated = 0;
    }
    // Resources::Default() is shared between tests, so the fixture roots are taken out again.
    void TearDown() override { Resources::Default().SetSearchRoots({}); }
    World mWorld;
};

TEST_F(ResourcesTest, InstanceSitsAtParentOriginNamedAfterThePath) {
    GameObject& parent = mWorld.CreateObject("Parent");
    // A parent away from the origin keeps the two positions apart: the card's local position must
    // be zero while its world position is (100, 50, 0).
    parent.SetLocalPosition({100, 50, 0});
    GameObject* card = Resources::Default().Instantiate("UI/Card", &parent);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Name(), "Card");
    EXPECT_EQ(card->Parent(), &parent);
    EXPECT_EQ(card->LocalPosition(), engine::Vec3::Zero())
        << "the template's own position is reset";
    EXPECT_EQ(card->LocalScale(), engine::Vec3::One());
    EXPECT_EQ(card->Position(), (engine::Vec3{100, 50, 0}));
    // The path lookup depends on both the name and the parent link, so it fails if either was set
    // wrongly.
    EXPECT_EQ(mWorld.FindObject("Parent/Card"), card);
}

TEST_F(ResourcesTest, FieldsAndReferencesAreSetBeforeCreation) {
    GameObject* card = Resources::Default().Instantiate("UI/Card", nullptr);
    ASSERT_NE(card, nullptr);
    const Props* props = card->GetComponent<Props>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->count, 7);
    EXPECT_FLOAT_EQ(props->speed, 2.5f);
    EXPECT_TRUE(props->flag);
    EXPECT_EQ(props->label, "card");
    EXPECT_EQ(props->tint, (engine::Color{255, 128, 0, 255}));
    EXPECT_EQ(props->offset, (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(props->names, (std::vector<std::string>{"a", "b"}));
    // The path is relative to the instance's root, so "Body/Txt" is looked up below the card.
    EXPECT_EQ(props->target.Get(), card->FindChild("Body/Txt"));
    EXPECT_EQ(props->self.Get(), card);
    EXPECT_EQ(props->peer.Get(), card->FindChild("Body")->GetComponent<Props>());
    EXPECT_EQ(props->countAtCreate, 7);
    // The target is a grandchild of the card, so the objects below it must exist before the root's
    // component gets its OnCreate.
    EXPECT_TRUE(props->targetAtCreate);
    EXPECT_EQ(gCreated, 1) << "the inactive child's component is not created yet";

    GameObject* body = card->FindChild("Body");
    EXPECT_FALSE(body->ActiveSelf());
    EXPECT_FALSE(body->GetComponent<Props>()->Enabled());
    // Activating the object is enough to create its component: Enabled() was false and nothing
    // here enables it, yet the count goes from 1 to 2.
    body->SetActive(true);
    EXPECT_EQ(gCreated, 2);
}

TEST_F(ResourcesTest, NestedTemplatesApplyTheNodesOverrides) {
    GameObject* outer = Resources::Default().Instantiate("UI/Outer", nullptr);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->ChildCount(), 2u);
    GameObject* first = outer->Child(0);
    GameObject* second = outer->Child(1);
    EXPECT_EQ(first->Name(), "First");
    EXPECT_EQ(first->LocalPosition(), (engine::Vec3{10, 0, 0}));
    EXPECT_EQ(second->Name(), "Card") << "unnamed: the template path's last segment";
    // Instantiate zeroes the position of the instance it returns, but a template nested inside
    // another keeps the position of its own root unless the node gives one, as the first child
    // does with (10, 0, 0).
    EXPECT_EQ(second->LocalPosition(), (engine::Vec3{5, 6, 0})) << "template root values stay";
    EXPECT_EQ(second->LocalScale(), (engine::Vec3{3, 3, 1}));
    EXPECT_NE(second->FindChild("Extra"), nullptr);
    // References inside each nested instance resolve within that instance.
    EXPECT_EQ(first->GetComponent<Props>()->target.Get(), first->FindChild("Body/Txt"));
    // Both children hold a "Body" with a "Txt", so resolving from the outer root, or sharing one
    // result between instances, would give a wrong object.
    EXPECT_EQ(second->GetComponent<Props>()->target.Get(), second->FindChild("Body/Txt"));
}

TEST_F(ResourcesTest, MissingBadAndUnsafePathsGiveNothing) {
    engine::ScopedLogCapture log;
    // Paths are judged by their text, not by where they lead: "UI/../UI/Card" would come out at an
    // existing template and is still refused, as are absolute paths, empty segments and
    // backslashes. The last entry is a well-formed path to a resource that does not parse.
    const char* paths[] = {"UI/Missing",    "",         "/etc/passwd", "../fixtures/UI/Card",
                           "UI/../UI/Card", "UI//Card", "UI\\Card",    "UI/Broken"};
    for (const char* path : paths) {
        EXPECT_EQ(Resources::Default().Instantiate(path, nullptr), nullptr) << path;
    }
    // A failed call must not leave a half-built object behind in the world.
    EXPECT_TRUE(mWorld.Roots().empty());
    EXPECT_FALSE(log.Contains("Missing")) << "a missing resource is not an error";
    EXPECT_TRUE(log.Contains("UI/Broken", engine::LogLevel::Error)) << "a malformed one is";
    EXPECT_EQ(Resources::Default().KindOf("UI/Card"), Resources::Kind::Template);
    EXPECT_EQ(Resources::Default().KindOf("UI/Nope"), Resources::Kind::None);
}

// A variant of a template places a child of its own under the template's children (drawn first)
// by naming the sibling it goes before; a name that is no sibling leaves it last.
TEST_F(ResourcesTest, AVariantsChildGoesBeforeTheNamedSibling) {
    auto layout = engine::ParseTemplateLayout(
        R"({"template": "UI/Card", "children": [
              {"name": "Extra"},
              {"name": "Behind", "before": "Body"},
              {"name": "Loose", "before": "Body/Txt"},
              {"name": "Stray", "before": "Nobody"}]})",
        "T");
    ASSERT_TRUE(layout);
    // Only the first root of the layout is built; "T" is the name used for the source in messages.
    GameObject* card = mWorld.InstantiateLayout(layout->roots.front(), nullptr, "T");
    ASSERT_NE(card, nullptr);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < card->ChildCount(); ++i) {
        order.push_back(card->Child(i)->Name());
    }
    // Taken in turn: the template brings Body, Extra goes last, and Behind goes in front of Body.
    // "Body/Txt" names a grandchild and "Nobody" names nothing, so Loose and Stray are appended in
    // the order they are listed.
    EXPECT_EQ(order, (std::vector<std::string>{"Behind", "Body", "Extra", "Loose", "Stray"}));
    // A path in "before" is not followed, so Txt stays where the template put it.
    EXPECT_EQ(card->FindChild("Body/Txt")->Parent()->Name(), "Body");
}

TEST_F(ResourcesTest, SelfIncludingTemplateStopsWithAnError) {
    engine::ScopedLogCapture log;
    GameObject* loop = Resources::Default().Instantiate("UI/Loop", nullptr);
    // Expansion is cut off at a nesting limit, and the caller still gets the object built up to
    // there instead of null.
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(log.Contains("nesting too deep", engine::LogLevel::Error));
}

TEST(LayoutParseTest, BadDocumentsAreRejectedWithTheirPlace) {
    struct Case {
        const char* json;
        // A piece that must occur in the error text. Where it starts with "T.", it also fixes the
        // place: T is the source name passed to the parser, and children and components are
        // counted from 0.
        const char* reason;
    };
    // Unknown keys are errors and not ignored, so a slip such as "field" for "fields" is reported
    // instead of silently losing the values.
    const Case cases[] = {
        {"{", "malformed JSON"},
        {"[]", "must be a JSON object"},
        {R"({"name": 1})", "\"name\" must be a string"},
        {R"({"position": [1]})", "\"position\""},
        {R"({"active": "yes"})", "\"active\""},
        {R"({"children": [{"scale": "big"}]})", "T.children[0]: \"scale\""},
        {R"({"components": [{"fields": {}}]})", "T.components[0]: a component needs a \"type\""},
        {R"({"components": [{"type": "x", "field": {}}]})", "unexpected \"field\""},
        {R"({"template": "../up"})", "\"template\" must be a resource path"},
        {R"({"colour": 1})", "unexpected key \"colour\""},
        {R"({"children": [{"before": ""}]})", "T.children[0]: \"before\" must name a sibling"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(engine::ParseTemplateLayout(c.json, "T", &error)) << c.json;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    }
    std::string error;
    // "objects" has to be an array. An empty one makes a valid scene, and a "comment" key is
    // accepted beside it.
    EXPECT_FALSE(engine::ParseSceneLayout(R"({"objects": {}})", "S", &error));
    EXPECT_TRUE(engine::ParseSceneLayout(R"({"comment": "x", "objects": []})", "S", &error));
}

TEST_F(ResourcesTest, FieldErrorsAreLoggedAndTheRestIsKept) {
    engine::ScopedLogCapture log;
    auto layout = engine::ParseTemplateLayout(
        R"({"components": [
              {"type": "test.Props", "fields": {"count": "many", "speed": 1, "target": "Nope",
                                                "tint": "#12345", "unknown": 1}},
              {"type": "test.Unknown"}]})",
        "T");
    // Parsing succeeds although several values are wrong: whether a value fits its field is
    // decided only when the layout is instantiated and the component type is known.
    ASSERT_TRUE(layout);
    GameObject* object = mWorld.InstantiateLayout(layout->roots.front(), nullptr, "T");
    ASSERT_NE(object, nullptr);
    const Props* props = object->GetComponent<Props>();
    ASSERT_NE(props, nullptr);
    // A value that cannot be converted leaves the field at its default, here 0, while the whole
    // number 1 is accepted for the float field speed.
    EXPECT_EQ(props->count, 0);
    EXPECT_FLOAT_EQ(props->speed, 1.0f);
    EXPECT_FALSE(props->target);
    // The unknown component type is skipped, which leaves Props as the only component.
    EXPECT_EQ(object->ComponentCount(), 1u);
    for (const char* expected :
         {"\"count\"", "no object at path \"Nope\"", "\"tint\"", "no field \"unknown\"",
          "unknown component type \"test.Unknown\""}) {
        EXPECT_TRUE(log.Contains(expected, engine::LogLevel::Error)) << expected;
    }
}

TEST_F(ResourcesTest, SceneLoadReplacesRootsButKeepsSurvivors) {
    ASSERT_TRUE(mWorld.LoadSceneNow("First"));
    EXPECT_EQ(mWorld.ActiveSceneName(), "First");
    Handle<GameObject> a(mWorld.FindObject("A"));
    GameObject& keeper = mWorld.CreateObject("Keeper(Singleton)");
    keeper.SurviveSceneLoads();
    GameObject& child = mWorld.CreateObject("Child", mWorld.FindObject("B"));
    // Without the move to the root, Child would be destroyed together with B when the scene is
    // replaced.
    child.SurviveSceneLoads();  // moves to the root first

    // Requested during a frame: it happens at the end of that frame.
    bool done = false;
    mWorld.AddFrameHook(engine::FramePhase::BeforeUpdate, [&](World& w) {
        // The hook runs in every frame, so the count limits the request to the first one.
        if (w.Clock().FrameCount() == 1) {
            w.LoadScene("Second", [&](bool loaded) { done = loaded; });
        }
    });
    // One step covers the request, the load at the end of the frame and the callback, so done is
    // already true afterwards.
    mWorld.Step(0.1);
    EXPECT_TRUE(done);
    // The handle was taken before the load and turns false once its object is destroyed.
    EXPECT_FALSE(a);
    EXPECT_EQ(mWorld.FindObject("B"), nullptr);
    EXPECT_NE(mWorld.FindObject("Keeper(Singleton)"), nullptr);
    EXPECT_NE(mWorld.FindObject("Child"), nullptr);
    EXPECT_NE(mWorld.FindObject("C/Card"), nullptr);
    EXPECT_EQ(mWorld.ActiveSceneName(), "Second");

    EXPECT_FALSE(mWorld.LoadSceneNow("Nope")) << "an unknown scene changes nothing";
    // The lookup has to fail before the old scene is torn down, otherwise C would be gone.
    EXPECT_NE(mWorld.FindObject("C"), nullptr);
}

TEST_F(ResourcesTest, CloneCopiesRegisteredFieldsAndRemapsInnerReferences) {
    GameObject* card = Resources::Default().Instantiate("UI/Card", nullptr);
    ASSERT_NE(card, nullptr);
    // The template holds 7, so finding 42 in the copy shows that Clone reads the live object and
    // does not instantiate the template again.
    card->GetComponent<Props>()->count = 42;
    GameObject* copy = mWorld.Clone(*card, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, card);
    const Props* props = copy->GetComponent<Props>();
    EXPECT_EQ(props->count, 42);
    EXPECT_EQ(props->names, (std::vector<std::string>{"a", "b"}));
    // A plain copy of the handle would still point at the Txt of the source object; handles into
    // the cloned tree have to be redirected to their counterparts.
    EXPECT_EQ(props->target.Get(), copy->FindChild("Body/Txt")) << "points into the copy";
    EXPECT_FALSE(copy->FindChild("Body")->ActiveSelf());
}

}  // namespace
