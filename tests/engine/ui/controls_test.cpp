/*
 * Drives text inputs, a slider, a grid and the cameras through a real world. Taps and swipes go in
 * as screen points, and keyboard entries are queued on the world's input; running a frame hands
 * those entries to the input that has the focus. The tests then read the control's value, the
 * label or sprite that displays it, and the values passed to callbacks. Fields normally filled by
 * a layout are set by name through the type description, with a context object for the lookup.
 */
#include "engine/ui/controls.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/world.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/preferences.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/ui/ui_testing.hpp"

namespace engine {
namespace {

// Turns UI units (origin at the centre, y up) into screen pixels (origin at the top left, y down)
// for the 720 x 1280 view: (50, 0) becomes (410, 640).
Vec2 Screen(float x, float y) {
    return {360.0f + x, 640.0f - y};
}

class Controls : public testing::Test {
  protected:
    // Must stay declared before root: members are initialized in this order, and
    // GameObject::Create needs a world to exist.
    World world;
    GameObject& root = GameObject::Create("UI Root");
};

// Keyboard entry as the window and the input script feed it: through the world's input, to the
// input that holds the focus after a tap.
class KeyboardEntry : public Controls {
  protected:
    // Builds an input with a child label for its text; the widget's size gives taps an area to
    // hit. A limit of 0 means no limit.
    TextInput& MakeInput(const std::string& name, float y, int limit = 0) {
        auto& object = GameObject::Create(name, &root);
        object.SetLocalPosition({0, y, 0});
        object.AddComponent<Widget>().SetSize(300, 60);
        GameObject::Create("Txt", &object).AddComponent<Label>();
        auto& input = object.AddComponent<TextInput>();
        input.SetCharacterLimit(limit);
        return input;
    }
    void Type(const std::string& text) {
        world.Input().PushText(text);
        // Pushed text only waits in the queue; the frame is what delivers it, so the value can be
        // checked on return.
        UiTesting::RunFrames(world, 1);
    }
    void Key(TextEntry::Kind key) {
        world.Input().PushTextKey(key);
        UiTesting::RunFrames(world, 1);
    }
};

TEST_F(KeyboardEntry, TypedTextGoesToTheFocusedInputWholeCharactersAtATime) {
    TextInput& input = MakeInput("Input", 0);
    std::vector<std::string> changes;
    input.AddChangeCallback([&](const std::string& v) { changes.push_back(v); });
    Type("ignored");
    EXPECT_EQ(input.Value(), "") << "no focus, no typing";
    EXPECT_FALSE(UiSystem::Of(world).WantsTextInput());

    UiTesting::Tap(world, "UI Root/Input");
    ASSERT_TRUE(input.IsSelected());
    EXPECT_TRUE(UiSystem::Of(world).WantsTextInput());
    // 2-, 3- and 4-byte characters; control characters never edit the value.
    Type("Caff\xC3\xA8 ");
    Type("\xE2\x82\xAC\xF0\x9F\x8D\x95");  // euro sign, pizza
    Type("a\bb\n\x7F");
    // The expected literal is split before "ab" because a and b are hex digits and would otherwise
    // be read as part of the \x95 escape.
    EXPECT_EQ(input.Value(),
              "Caff\xC3\xA8 \xE2\x82\xAC\xF0\x9F\x8D\x95"
              "ab");
    // Two presses remove the b and the a; the \b inside the pushed text above erased nothing, as
    // only the key entry does.
    Key(TextEntry::Kind::Backspace);
    Key(TextEntry::Kind::Backspace);
    EXPECT_EQ(input.Value(), "Caff\xC3\xA8 \xE2\x82\xAC\xF0\x9F\x8D\x95");
    Key(TextEntry::Kind::Backspace);
    EXPECT_EQ(input.Value(), "Caff\xC3\xA8 \xE2\x82\xAC") << "the 4-byte character goes whole";
    Key(TextEntry::Kind::Backspace);
    EXPECT_EQ(input.Value(), "Caff\xC3\xA8 ") << "the 3-byte character goes whole";
    // The caret is added to the label alone; the value compared above does not contain it.
    EXPECT_EQ(input.GetLabel()->Text(), "Caff\xC3\xA8 |") << "the caret shows where typing goes";
    EXPECT_EQ(changes.back(), "Caff\xC3\xA8 ");

    // Several entries of one frame apply in order.
    world.Input().PushText("xy");
    // Removes only the y, as z is not there yet: xy, then x, then xz.
    world.Input().PushTextKey(TextEntry::Kind::Backspace);
    world.Input().PushText("z");
    UiTesting::RunFrames(world, 1);
    EXPECT_EQ(input.Value(), "Caff\xC3\xA8 xz");
}

TEST_F(KeyboardEntry, LimitSubmitAndMovingFocus) {
    TextInput& first = MakeInput("First", 100, 4);
    TextInput& second = MakeInput("Second", -100);
    std::vector<std::string> submitted;
    first.AddSubmitCallback([&](const std::string& v) { submitted.push_back(v); });

    UiTesting::Tap(world, "UI Root/First");
    Type("\xC3\xA8\xC3\xA8\xC3\xA8");
    // Three of the four characters are taken, so only the euro sign fits and "more" is cut off. In
    // bytes that is 3 * 2 + 3 = 9.
    Type("\xE2\x82\xACmore");
    EXPECT_EQ(first.Value(), "\xC3\xA8\xC3\xA8\xC3\xA8\xE2\x82\xAC") << "4 characters, 9 bytes";
    Key(TextEntry::Kind::Return);
    EXPECT_EQ(submitted, (std::vector<std::string>{"\xC3\xA8\xC3\xA8\xC3\xA8\xE2\x82\xAC"}));
    EXPECT_FALSE(first.IsSelected());
    EXPECT_FALSE(UiSystem::Of(world).WantsTextInput()) << "submitting ends the entry";
    // Nothing has the focus now, so neither the text nor the second Return reaches the input and
    // the submit count stays at 1.
    Type("x");
    Key(TextEntry::Kind::Return);
    EXPECT_EQ(submitted.size(), 1u);

    // One focus at a time: selecting the second input deselects the first.
    UiTesting::Tap(world, "UI Root/First");
    UiTesting::Tap(world, "UI Root/Second");
    EXPECT_FALSE(first.IsSelected());
    EXPECT_TRUE(second.IsSelected());
    Type("ok");
    EXPECT_EQ(second.Value(), "ok");
    EXPECT_EQ(first.Value(), "\xC3\xA8\xC3\xA8\xC3\xA8\xE2\x82\xAC");
    // The caret goes with the focus.
    EXPECT_EQ(second.GetLabel()->Text(), "ok|");
    EXPECT_EQ(first.GetLabel()->Text(), first.Value());

    // A hidden input takes no text and the window stops asking for it.
    second.Owner().SetActive(false);
    // Checked before another frame runs: hiding the input has to take effect at once.
    EXPECT_FALSE(UiSystem::Of(world).WantsTextInput());
    Type("!");
    EXPECT_EQ(second.Value(), "ok");
}

TEST_F(Controls, SliderFollowsTheTouchAndReportsChanges) {
    auto& object = GameObject::Create("Slider", &root);
    object.AddComponent<Widget>().SetSize(200, 40);  // x from -100 to 100
    auto& bar = GameObject::Create("Bar", &object);
    auto& fill = bar.AddComponent<Sprite>();
    fill.SetSpriteType(SpriteType::Filled);
    auto& slider = object.AddComponent<Slider>();
    // Not from a layout: point the slider at its bar through the field.
    std::string error;
    // The context object is where the name "Bar" is looked up, so the bar must already exist as
    // its child.
    FieldContext context{&object};
    ASSERT_TRUE(slider.Type().FindField("foreground")->set(slider, "Bar", context, error)) << error;
    std::vector<float> seen;
    slider.AddChangeCallback([&](float v) { seen.push_back(v); });

    UiTesting::TapPoint(world, Screen(50, 0));
    // The track is 200 wide and starts at -100, so a tap at 50 gives (50 + 100) / 200 = 0.75. The
    // filled sprite follows the same value.
    EXPECT_FLOAT_EQ(slider.Value(), 0.75f);
    EXPECT_FLOAT_EQ(fill.FillAmount(), 0.75f);
    UiTesting::Swipe(world, Screen(50, 0), Screen(400, 0), 3);  // past the end: clamped
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    EXPECT_TRUE(UiTesting::SetSlider(world, "UI Root/Slider", 0.25f));
    EXPECT_FLOAT_EQ(*UiTesting::Probe(world, "UI Root/Slider").sliderValue, 0.25f);
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.front(), 0.75f);
    EXPECT_FLOAT_EQ(seen.back(), 0.25f);
    const std::size_t count = seen.size();
    // Sets the value it already has, so the number of reported changes must stay the same.
    slider.SetValue(0.25f);
    EXPECT_EQ(seen.size(), count) << "no event without a change";
}

TEST_F(Controls, TextInputPlaceholderLimitAndPersistedValue) {
    const auto dir = std::filesystem::temp_directory_path() / "pallamore_input_test";
    std::filesystem::create_directories(dir);
    // The data folder is redirected before the preferences are reset, so that the ones used from
    // here on go with the temporary directory.
    ScopedDataFolder folder(dir);
    ResetDefaultPreferences();

    auto& object = GameObject::Create("Input", &root);
    object.AddComponent<Widget>().SetSize(300, 60);
    auto& text = GameObject::Create("Txt", &object).AddComponent<Label>();
    auto& input = object.AddComponent<TextInput>();
    std::string error;
    FieldContext context{&object};
    // With this key set, edits are stored under "nick" as they happen; no submit is needed before
    // the preference can be read.
    ASSERT_TRUE(input.Type().FindField("savedAs")->set(input, "nick", context, error));
    ASSERT_TRUE(input.Type().FindField("characterLimit")->set(input, 5, context, error));
    input.SetValue("");
    input.SetPlaceholder("name?");
    EXPECT_EQ(text.Text(), "name?");
    std::vector<std::string> changes;
    // Added after the setup calls, so clearing the value is not among the recorded changes.
    input.AddChangeCallback([&](const std::string& v) { changes.push_back(v); });

    // "Mario" already fills the limit of 5, so the accented letter and the X are dropped. The
    // whole text counts as one change, not one per character.
    EXPECT_TRUE(UiTesting::TypeText(world, "UI Root/Input", "Mario\xC3\xA9X"));
    EXPECT_EQ(input.Value(), "Mario") << "the limit counts characters";
    EXPECT_EQ(text.Text(), "Mario|") << "typed into, it has the focus and shows the caret";
    EXPECT_EQ(DefaultPreferences().GetString("nick"), "Mario");
    // Unlike text pushed through the world's input, \b erases here: two of them turn "Mario" into
    // "Mar" and are reported as a single change.
    input.TypeText("\b\b");
    EXPECT_EQ(input.Value(), "Mar");
    EXPECT_EQ(changes, (std::vector<std::string>{"Mario", "Mar"}));
    // The root has no text input, so the helper reports failure.
    EXPECT_FALSE(UiTesting::TypeText(world, "UI Root", "x"));

    // An input built from a layout with the same key starts from the stored value.
    RegisterUiComponents();
    auto layout = ParseTemplateLayout(R"({"name": "Again", "components": [
        {"type": "engine.Label"},
        {"type": "engine.TextInput", "fields": {"savedAs": "nick", "placeholder": "?"}}]})",
                                      "Test/Again", &error);
    ASSERT_TRUE(layout) << error;
    GameObject* again = world.InstantiateLayout(layout->roots.front(), &root, "Test/Again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetComponent<TextInput>()->Value(), "Mar");
    // Here the label sits on the same object as the input. It shows the stored text without a
    // caret because this input has no focus.
    EXPECT_EQ(again->GetComponent<Label>()->Text(), "Mar");
    ResetDefaultPreferences();
    std::filesystem::remove_all(dir);
}

TEST_F(Controls, GridPlacesActiveChildrenInCells) {
    auto& object = GameObject::Create("Grid", &root);
    auto& grid = object.AddComponent<Grid>();
    grid.SetCellSize(100, 50);
    std::string error;
    FieldContext context{&object};
    ASSERT_TRUE(grid.Type().FindField("maxPerLine")->set(grid, 2, context, error));
    std::vector<GameObject*> cells;
    for (int i = 0; i < 4; ++i) {
        cells.push_back(&GameObject::Create("C" + std::to_string(i), &object));
    }
    // An inactive child takes up no cell: C2 moves into the second column and C3 starts the next
    // line, 50 units lower.
    cells[1]->SetActive(false);
    grid.Reposition();
    EXPECT_EQ(cells[0]->LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(cells[2]->LocalPosition(), (Vec3{100, 0, 0}));
    EXPECT_EQ(cells[3]->LocalPosition(), (Vec3{0, -50, 0}));
}

TEST_F(Controls, WorldToUiThroughTheViewport) {
    auto& main = GameObject::Create("Main Camera");
    main.SetLocalPosition({2, 1, -10});
    // The size is half the view height: 1280 pixels over 12.8 units gives 100 pixels per unit.
    main.AddComponent<Camera>().SetOrthographicSize(6.4f);  // 100 pixels per unit
    auto& ui = GameObject::Create("Camera", &root);
    auto& uiCamera = ui.AddComponent<Camera>();
    std::string error;
    FieldContext context{&ui};
    // Marks the second camera as the UI one, so that it is not mistaken for the main camera.
    ASSERT_TRUE(uiCamera.Type().FindField("ui")->set(uiCamera, true, context, error));
    // The camera looks at (2, 1), so (3, 0) lies one unit right and one unit down of the centre,
    // which is (100, -100) in the UI.
    const Vec3 point = Camera::WorldToUi(world, {3, 0, 0});  // 100 px right, 100 px down
    EXPECT_FLOAT_EQ(point.x, 100.0f);
    EXPECT_FLOAT_EQ(point.y, -100.0f);
    const Vec3 back = Camera::UiToWorld(world, point);
    EXPECT_FLOAT_EQ(back.x, 3.0f);
    EXPECT_FLOAT_EQ(back.y, 0.0f);
    // The camera's own position maps to the middle of the viewport, whose coordinates run from 0
    // to 1.
    const Vec2 viewport = Camera::WorldView(world).WorldToViewport({2, 1, 0});
    EXPECT_FLOAT_EQ(viewport.x, 0.5f);
    EXPECT_FLOAT_EQ(viewport.y, 0.5f);
}

}  // namespace
}  // namespace engine
