/*
 * Lets a script act on a World and read back what its UI shows. Paths are resolved to objects and
 * then to screen points, pointer events are pushed into the world's input, and world steps let the
 * kit take them up, so the touch helpers return after their frames have run. The slider and text
 * helpers skip that route and call the control directly, without a step. Drag leaves the pointer
 * down, so a later Release has to end it. No state is kept here between calls; it lives in the
 * World.
 */
#include "engine/ui/ui_testing.hpp"

#include <cmath>
#include <sstream>

#include "engine/render/canvas.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

// Writes the object's own line first and then recurses into its children one level deeper, so a
// parent stands directly above its subtree. A grandchild of a root has level 2 and is indented by
// four spaces.
void DumpObject(const GameObject& object, int level, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(level) * 2, ' ') << object.Name();
    // Only the object's own flag is tested, so an active child below an inactive parent carries no
    // mark of its own.
    if (!object.ActiveSelf()) {
        out << " (inactive)";
    }
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        const Component* component = object.ComponentAt(i);
        out << " [" << component->Type().Name();
        if (!component->Enabled()) {
            out << " disabled";
        }
        // The casts below are separate tests and not an else chain, because one component can
        // match several of them: a type derived from Widget prints its own details and then its
        // depth.
        if (const auto* label = dynamic_cast<const Label*>(component)) {
            out << " text=\"" << label->Text() << "\"";
        }
        if (const auto* sprite = dynamic_cast<const Sprite*>(component)) {
            out << " sprite=\"" << sprite->SpriteName() << "\"";
            if (sprite->GetSpriteType() == SpriteType::Filled) {
                out << " fill=" << sprite->FillAmount();
            }
        }
        if (const auto* widget = dynamic_cast<const Widget*>(component)) {
            out << " depth=" << widget->Depth();
        }
        // Panel derives from Component and not from Widget, so the widget test above does not
        // report its depth.
        if (const auto* panel = dynamic_cast<const Panel*>(component)) {
            out << " depth=" << panel->Depth();
        }
        // This state is separate from the component's switch. A button switched off as a component
        // prints "disabled", one that is not interactable prints "state=disabled", and both can
        // appear together.
        if (const auto* button = dynamic_cast<const Button*>(component);
            button != nullptr && !button->Interactable()) {
            out << " state=disabled";
        }
        out << "]";
    }
    out << "\n";
    for (const GameObject* child : object.Children()) {
        DumpObject(*child, level + 1, out);
    }
}

}  // namespace

// An empty result means either that the path names no object or that the object has no screen
// position; the caller cannot tell which.
std::optional<Vec2> UiTesting::ScreenPoint(World& world, std::string_view path) {
    const GameObject* object = world.FindPath(path, true);
    if (object == nullptr) {
        return std::nullopt;
    }
    return UiSystem::Of(world).ScreenPointOf(*object);
}

std::string UiTesting::HitPathAt(World& world, Vec2 point) {
    const Widget* widget = UiSystem::Of(world).HitTest(point);
    return widget != nullptr ? widget->Owner().Path() : std::string();
}

// When the object or its screen point is missing, the default result goes back (not found,
// blocked) and no frame is run.
TapResult UiTesting::Tap(World& world, std::string_view path, float frameSeconds) {
    TapResult result;
    const GameObject* object = world.FindPath(path, true);
    const auto point = ScreenPoint(world, path);
    if (object == nullptr || !point) {
        return result;
    }
    // What takes the touch is read before the tap: the tap may close what it reached.
    const std::string hitPath = HitPathAt(world, *point);
    const GameObject* hit = world.FindPath(hitPath, true);
    // The tap reached the object when it or one of its children (its label, its background)
    // took it, or when it is inside the object that took it (a path to a button's label).
    const bool blocked = hit == nullptr || !(hit->IsChildOf(*object) || object->IsChildOf(*hit));
    // TapPoint returns a fresh result whose blocked flag only says whether any widget was hit. The
    // flag worked out above, which relates the hit to the requested object, therefore has to be
    // written after this call.
    result = TapPoint(world, *point, frameSeconds);
    result.found = true;
    result.blocked = blocked;
    return result;
}

TapResult UiTesting::TapPoint(World& world, Vec2 point, float frameSeconds) {
    TapResult result;
    result.found = true;
    result.point = point;
    result.hitPath = HitPathAt(world, point);
    result.blocked = result.hitPath.empty();
    // Down and up go into separate steps, so the press is handled in one frame and the release in
    // the next. At the default frame length a tap moves the world on by 2/30 of a second.
    world.Input().PushPointerDown(point);
    world.Step(static_cast<double>(frameSeconds));
    world.Input().PushPointerUp(point);
    world.Step(static_cast<double>(frameSeconds));
    return result;
}

void UiTesting::Back(World& world, float frameSeconds) {
    world.Input().PushBack();
    world.Step(static_cast<double>(frameSeconds));
}

void UiTesting::Drag(World& world, Vec2 from, Vec2 to, int frames, float frameSeconds) {
    // At least one movement frame is needed: zero would divide by zero below, and a negative count
    // would skip the movement.
    frames = std::max(1, frames);
    world.Input().PushPointerDown(from);
    world.Step(static_cast<double>(frameSeconds));
    for (int i = 1; i <= frames; ++i) {
        // Counting from 1 makes t exactly 1 in the last frame, so the movement ends on the target.
        // From x = 0 to x = 60 in 6 frames, the pointer visits 10, 20, 30, 40, 50 and 60. The
        // touch-down has its own frame before these.
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        world.Input().PushPointerMove(from + (to - from) * t);
        world.Step(static_cast<double>(frameSeconds));
    }
}

void UiTesting::Release(World& world, Vec2 at, float frameSeconds) {
    world.Input().PushPointerUp(at);
    world.Step(static_cast<double>(frameSeconds));
}

// With the default 6 movement frames this runs 8 steps: one for the touch-down, six for the
// movement and one for the release.
void UiTesting::Swipe(World& world, Vec2 from, Vec2 to, int frames, float frameSeconds) {
    Drag(world, from, to, frames, frameSeconds);
    Release(world, to, frameSeconds);
}

void UiTesting::RunFrames(World& world, int frames, float frameSeconds) {
    for (int i = 0; i < frames; ++i) {
        world.Step(static_cast<double>(frameSeconds));
    }
}

bool UiTesting::SetSlider(World& world, std::string_view path, float value) {
    GameObject* object = world.FindPath(path, true);
    Slider* slider = object != nullptr ? object->GetComponent<Slider>() : nullptr;
    if (slider == nullptr) {
        return false;
    }
    slider->SetValue(value);
    return true;
}

bool UiTesting::TypeText(World& world, std::string_view path, std::string_view text) {
    GameObject* object = world.FindPath(path, true);
    TextInput* input = object != nullptr ? object->GetComponent<TextInput>() : nullptr;
    if (input == nullptr) {
        return false;
    }
    // Selecting comes before typing because a text input holds the text focus while it is
    // selected. The input is left selected afterwards.
    input->SetSelected(true);
    input->TypeText(text);
    return true;
}

// Optional fields stay empty when the object lacks the matching component, which keeps "no slider"
// apart from a slider at 0.
ObjectProbe UiTesting::Probe(World& world, std::string_view path) {
    ObjectProbe probe;
    const GameObject* object = world.FindPath(path, true);
    if (object == nullptr) {
        return probe;
    }
    probe.found = true;
    probe.activeSelf = object->ActiveSelf();
    probe.activeInHierarchy = object->ActiveInHierarchy();
    probe.localPosition = object->LocalPosition();
    probe.position = object->Position();
    if (const Panel* panel = object->GetComponent<Panel>()) {
        probe.depth = panel->Depth();
    }
    // This runs after the panel block on purpose: on an object with both, the widget's depth
    // replaces the panel's. Panel depth 5 and widget depth 2 are reported as 2.
    if (const Widget* widget = object->GetComponent<Widget>()) {
        probe.widgetEnabled = widget->Enabled();
        probe.depth = widget->Depth();
        probe.color = widget->GetColor();
    }
    if (const Label* label = object->GetComponent<Label>()) {
        probe.text = label->Text();
        probe.plainText = label->PlainText();
    }
    if (const Sprite* sprite = object->GetComponent<Sprite>()) {
        probe.spriteName = sprite->SpriteName();
        // The fill amount is reported for a sprite of any type, while the tree dump prints it for
        // filled sprites only.
        probe.fillAmount = sprite->FillAmount();
    }
    if (const Button* button = object->GetComponent<Button>()) {
        probe.buttonEnabled = button->Enabled();
        probe.buttonInteractable = button->Interactable();
    }
    if (const Slider* slider = object->GetComponent<Slider>()) {
        probe.sliderValue = slider->Value();
    }
    if (const TextInput* input = object->GetComponent<TextInput>()) {
        probe.inputValue = input->Value();
    }
    return probe;
}

std::string UiTesting::DumpTree(World& world) {
    std::ostringstream out;
    for (const GameObject* root : world.Roots()) {
        DumpObject(*root, 0, out);
    }
    return out.str();
}

bool UiTesting::RenderToPng(World& world, const std::filesystem::path& path, std::string* error) {
    const SizeI size = world.ScreenSize();
    Canvas canvas(size.width, size.height);
    canvas.Clear(colors::kBlack);
    // The canvas is local to this function, so the world must get its earlier canvas back before
    // the return, or it would keep a pointer to a destroyed object.
    Canvas* previous = world.FrameCanvas();
    world.SetFrameCanvas(&canvas);
    // A step of zero seconds runs the render hook without moving the world's time forward.
    world.Step(0.0);
    world.SetFrameCanvas(previous);
    return canvas.Target().SavePng(path, error);
}

}  // namespace engine
