#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/world_service.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/widget.hpp"

namespace engine {

// The widget kit's per-world system, created on first use (any widget's creation or Of()):
//
// Drawing (Render phase, order 0): panels in ascending depth (equal depths in hierarchy order);
// inside a panel its widgets by ascending depth (equal depths in hierarchy order), clipped by
// the panel and the clipping panels above it. Widgets without a panel draw first, before every
// panel. Only enabled widgets on objects active in the hierarchy draw.
//
// Hit test: the exact reverse of the drawing order, top-down: the first touchable, enabled widget
// on an active object whose rectangle and clip contain the point receives the touch. Whatever
// component it carries decides what happens: a disabled component (for example a button switched
// off as a component) ignores the touch, but the touch still stops there and reaches nothing
// below; a button in its disabled state shows its disabled look and swallows the touch as well.
//
// Touch events (Input phase): press on touch-down, drag start once the touch moved more than
// kDragThreshold pixels from where it went down, drag deltas while it moves, drag end or click on
// touch-up (a click only when it did not become a drag and the touch ends over the same object or
// one of its children). Events go to the UiEventHandler components of the object hit at
// touch-down; a click also calls a registered method "OnClick" of its other components. While the
// UI camera's touch input is off, new touches are ignored.
//
// Keyboard text (Input phase): one object at a time holds the text focus (a text input while it
// is selected); the frame's text entries go to its UiEventHandler components, in order. The
// window asks for the system's text input (the on-screen keyboard, composition) only while an
// object that is active in the hierarchy holds the focus.
class UiSystem {
  public:
    static constexpr float kDragThreshold = 10.0f;

    explicit UiSystem(World& world) : mWorld(world) {}
    static UiSystem& Of(World& world) { return WorldService<UiSystem>::Of(world); }
    void Install(World& world);

    // The widget's rectangle on screen through `view`.
    static RectF ScreenRectOf(const Widget& widget, const CameraView& view);
    // Writes one warning per key for the whole run (missing atlases, sprites, fonts...).
    static void ReportOnce(const std::string& key, const std::string& message);

    // Widgets in drawing order (see above).
    std::vector<Widget*> DrawOrder() const;
    // The widget that would receive a touch at the screen point, or null.
    Widget* HitTest(Vec2 screenPoint) const;

    // Draws the kit into `canvas` (the Render hook does this every frame with a frame canvas).
    void Draw(Canvas& canvas) const;

    // The last touch-down position the kit saw (screen pixels) and the object it hit then (null
    // when it hit no widget or the touch was ignored).
    std::optional<Vec2> LastTouchScreen() const { return mLastTouch; }
    GameObject* LastTouchTarget() const { return mLastTarget.Get(); }
    // True while a touch that went down on a widget is held.
    bool IsTouchOnUi() const;

    // The text focus: `object` takes it (null: nobody has it); ReleaseTextFocus drops it only
    // when `object` holds it.
    void SetTextFocus(GameObject* object);
    void ReleaseTextFocus(const GameObject& object);
    GameObject* TextFocus() const;
    // True while the focused object is active in the hierarchy: keyboard text is wanted.
    bool WantsTextInput() const;

    // Other modules (the world canvas) say where their objects show on screen; the first answer
    // wins over the default mapping.
    using ScreenPointProvider = std::function<std::optional<Vec2>(const GameObject&)>;
    void AddScreenPointProvider(ScreenPointProvider provider);
    std::optional<Vec2> ScreenPointOf(const GameObject& object) const;

    // Called by the world canvas for touches that no widget took.
    using FallThroughHandler = std::function<void(const Touch& touch, bool onUi)>;
    void SetFallThroughHandler(FallThroughHandler handler) { mFallThrough = std::move(handler); }

  private:
    struct Press {
        Handle<GameObject> target;
        Vec2 start;
        Vec2 last;
        bool dragging = false;
    };
    void ProcessInput();
    void DeliverText();
    void Dispatch(GameObject& target, const std::function<void(UiEventHandler&)>& call) const;

    World& mWorld;
    std::map<int, Press> mPresses;
    std::optional<Vec2> mLastTouch;
    Handle<GameObject> mLastTarget;
    Handle<GameObject> mTextFocus;
    std::vector<ScreenPointProvider> mProviders;
    FallThroughHandler mFallThrough;
};

}  // namespace engine
