/*
 * Draws the world's widgets each frame and turns touches and typed text into events on UI objects.
 * Drawing and hit testing share one order: Draw walks it from back to front and HitTest from front
 * to back, so the widget seen on top is the one touched. Each touch is followed from start to
 * release by its id, and its events go to the object it began on, wherever the finger moves.
 * Targets and text focus are kept as handles, because handlers may destroy objects between events.
 */
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/render/canvas.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// The hooks capture `this`, so this object must outlive their use by the world. Call it once: a
// second call would add the hooks again and process each frame's input twice. A frame without a
// canvas is not drawn.
void UiSystem::Install(World& world) {
    world.AddFrameHook(
        FramePhase::Input, [this](World&) { ProcessInput(); }, 0);
    world.AddFrameHook(
        FramePhase::Render,
        [this](World& w) {
            if (Canvas* canvas = w.FrameCanvas()) {
                Draw(*canvas);
            }
        },
        0);
    world.SetScreenPointResolver(
        [this](const GameObject& object) { return ScreenPointOf(object); });
}

// Uses two opposite corners, so a rotated widget gets the upright rectangle between them and not
// its true outline. Normalized turns the negative sizes of mirrored widgets into positive ones.
RectF UiSystem::ScreenRectOf(const Widget& widget, const CameraView& view) {
    const auto corners = widget.WorldCorners();
    const Vec2 a = view.WorldToScreen(corners[1]);  // top left
    const Vec2 b = view.WorldToScreen(corners[3]);  // bottom right
    return RectF{a.x, a.y, b.x - a.x, b.y - a.y}.Normalized();
}

// The key alone decides, so a second message under a known key is dropped even if its text
// differs. Keys are kept until the process ends.
void UiSystem::ReportOnce(const std::string& key, const std::string& message) {
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(key).second) {
        LogWarning("ui: " + message);
    }
}

// Sorts by panel first and by depth within the panel: depth 50 in the first panel still lies below
// depth 0 in the second. Widgets without a listed panel get rank 0 and lie under all panels. The
// order is built anew on every call, so changed depths need no notice.
std::vector<Widget*> UiSystem::DrawOrder() const {
    std::vector<Widget*> widgets = mWorld.FindObjectsOfType<Widget>();
    std::erase_if(widgets, [](const Widget* w) { return !w->Enabled(); });
    const std::vector<Panel*> panels = Panel::InDrawOrder(mWorld);
    std::map<const Panel*, std::size_t> rank;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        rank[panels[i]] = i + 1;  // 0: no panel
    }
    struct Entry {
        Widget* widget;
        std::size_t panelRank;
    };
    std::vector<Entry> entries;
    entries.reserve(widgets.size());
    for (Widget* widget : widgets) {
        const Panel* panel = widget->GetPanel();
        const auto it = panel != nullptr ? rank.find(panel) : rank.end();
        entries.push_back({widget, it != rank.end() ? it->second : 0});
    }
    // A stable sort keeps widgets of equal depth in the order they were found, so ties fall the
    // same way for drawing and for touches.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.panelRank != b.panelRank) {
            return a.panelRank < b.panelRank;
        }
        return a.widget->Depth() < b.widget->Depth();
    });
    std::vector<Widget*> ordered;
    ordered.reserve(entries.size());
    for (const auto& entry : entries) {
        ordered.push_back(entry.widget);
    }
    return ordered;
}

// Returns the topmost touchable widget under the point. Widgets that are not touchable are passed
// over, so the touch reaches what lies beneath them.
Widget* UiSystem::HitTest(Vec2 screenPoint) const {
    const CameraView view = Camera::UiView(mWorld);
    const auto order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Widget* widget = *it;
        if (!widget->Touchable()) {
            continue;
        }
        if (!ScreenRectOf(*widget, view).Contains(screenPoint)) {
            continue;
        }
        if (const Panel* panel = widget->GetPanel()) {
            // The part of a widget cut off by its panel, such as a list row scrolled out of view,
            // must not take touches.
            if (!panel->ScreenClipRect().Contains(screenPoint)) {
                continue;
            }
        }
        return widget;
    }
    return nullptr;
}

void UiSystem::Draw(Canvas& canvas) const {
    const CameraView view = Camera::UiView(mWorld);
    const Panel* current = nullptr;
    bool clipped = false;
    float panelAlpha = 1.0f;
    bool first = true;
    for (Widget* widget : DrawOrder()) {
        const Panel* panel = widget->GetPanel();
        // Sorting puts the widgets of one panel next to each other, so alpha and clip are worked
        // out once per panel and not per widget. The old clip is popped before a new one is
        // pushed, which keeps at most one in force.
        if (first || panel != current) {
            if (clipped) {
                canvas.PopClip();
                clipped = false;
            }
            current = panel;
            first = false;
            panelAlpha = 1.0f;
            if (panel != nullptr) {
                panelAlpha = panel->FinalAlpha();
                bool anyClip = false;
                // A panel that does not clip by itself still needs a clip when one of its
                // ancestors does.
                for (const Panel* p = panel; p != nullptr; p = p->ParentPanel()) {
                    anyClip = anyClip || p->Clipping();
                }
                if (anyClip) {
                    canvas.PushClip(panel->ScreenClipRect(), panel->ScreenSoftness());
                    clipped = true;
                }
            }
        }
        // This check comes after the clip change, so an invisible first widget cannot leave the
        // next one under the previous panel's clip.
        if (panelAlpha <= 0.0f || widget->Alpha() <= 0.0f) {
            continue;
        }
        WidgetDrawContext context;
        context.screenRect = ScreenRectOf(*widget, view);
        // Holds the panel's alpha only; each widget multiplies in its own when it draws, as Sprite
        // and Texture do.
        context.alpha = panelAlpha;
        context.pixelsPerUnit = view.PixelsPerUnit();
        context.worldScale = widget->Owner().WorldScale();
        widget->Draw(canvas, context);
    }
    if (clipped) {
        canvas.PopClip();
    }
}

// Presses that began on empty space are stored as well, so the target is tested and not the mere
// presence of an entry. A target destroyed during the press no longer counts.
bool UiSystem::IsTouchOnUi() const {
    return std::any_of(mPresses.begin(), mPresses.end(),
                       [](const auto& entry) { return entry.second.target.Get() != nullptr; });
}

// Handlers may add, remove or destroy components, so the list is taken first as handles and each
// one is checked again just before its call. A component disabled by an earlier handler gets no
// event.
void UiSystem::Dispatch(GameObject& target,
                        const std::function<void(UiEventHandler&)>& call) const {
    std::vector<Handle<Component>> components;
    for (std::size_t i = 0; i < target.ComponentCount(); ++i) {
        components.emplace_back(target.ComponentAt(i));
    }
    for (const auto& handle : components) {
        Component* component = handle.Get();
        if (component == nullptr || !component->Enabled() || component->IsDestroyPending()) {
            continue;
        }
        if (auto* handler = dynamic_cast<UiEventHandler*>(component)) {
            call(*handler);
        }
    }
}

void UiSystem::SetTextFocus(GameObject* object) {
    mTextFocus = object != nullptr ? Handle<GameObject>(object) : Handle<GameObject>();
}

// Acts only if the object still holds the focus, so an input that lets go late does not take it
// from the one that has it now.
void UiSystem::ReleaseTextFocus(const GameObject& object) {
    if (mTextFocus.Get() == &object) {
        mTextFocus.Reset();
    }
}

GameObject* UiSystem::TextFocus() const {
    return mTextFocus.Get();
}

// An inactive object keeps the focus but wants no text, and typing resumes when it is shown again.
bool UiSystem::WantsTextInput() const {
    const GameObject* focus = mTextFocus.Get();
    return focus != nullptr && focus->ActiveInHierarchy();
}

void UiSystem::DeliverText() {
    // A copy: an entry (Return) may close the input's dialog and clear the frame's state.
    const std::vector<TextEntry> entries = mWorld.Input().TextEntries();
    for (const TextEntry& entry : entries) {
        // Looked up anew for each entry, as the previous one may have moved the focus. The
        // remaining entries then go to the new holder, or are dropped if there is none.
        GameObject* focus = mTextFocus.Get();
        if (focus == nullptr || !focus->ActiveInHierarchy()) {
            return;
        }
        Dispatch(*focus, [&entry](UiEventHandler& h) { h.OnUiTextEntry(entry); });
    }
}

// Text is delivered before touches, so it reaches the focus as it stood before this frame's taps.
// A touch then takes one of three paths: it begins, continues a stored press, or is unknown here
// and is only passed to mFallThrough.
void UiSystem::ProcessInput() {
    const InputState& input = mWorld.Input();
    DeliverText();
    if (input.Touches().empty()) {
        return;  // no touch this frame: skip the camera lookups (they walk the scene)
    }
    const Camera* uiCamera = Camera::FindUi(mWorld);
    const float ppu = Camera::UiView(mWorld).PixelsPerUnit();
    for (const Touch& touch : input.Touches()) {
        if (touch.phase == TouchPhase::Began) {
            mLastTouch = touch.position;
            mLastTarget.Reset();
            // No press is stored while the UI camera ignores touches, so the later phases of this
            // touch also fall through as not on the UI, even if the camera is enabled meanwhile.
            if (uiCamera != nullptr && !uiCamera->TouchEnabled()) {
                if (mFallThrough) {
                    mFallThrough(touch, false);
                }
                continue;
            }
            Widget* hit = HitTest(touch.position);
            Press press;
            press.start = touch.position;
            press.last = touch.position;
            if (hit != nullptr) {
                press.target = Handle<GameObject>(&hit->Owner());
                mLastTarget = press.target;
                Dispatch(hit->Owner(), [](UiEventHandler& h) { h.OnUiPress(true); });
            }
            // Stored even without a target. A finger that starts on empty space and slides onto a
            // button therefore does not press it.
            mPresses[touch.id] = press;
            if (mFallThrough) {
                mFallThrough(touch, hit != nullptr);
            }
            continue;
        }
        auto it = mPresses.find(touch.id);
        if (it == mPresses.end()) {
            if (mFallThrough) {
                mFallThrough(touch, false);
            }
            continue;
        }
        Press& press = it->second;
        GameObject* target = press.target.Get();
        if (mFallThrough) {
            mFallThrough(touch, target != nullptr);
        }
        if (target != nullptr) {
            // Smaller movement still counts as a tap. The distance is measured from the start in
            // screen pixels, and once a drag has begun, moving back does not end it.
            if (!press.dragging && Distance(touch.position, press.start) > kDragThreshold) {
                press.dragging = true;
                press.last = press.start;  // the first drag step covers the whole way so far
                Dispatch(*target, [](UiEventHandler& h) { h.OnUiDragStart(); });
            }
            if (press.dragging &&
                (touch.position.x != press.last.x || touch.position.y != press.last.y)) {
                // Converts screen pixels to UI units and flips y, which runs down on the screen.
                // At 2 pixels per unit, a move from (100, 100) to (110, 120) gives (5, -10). The
                // releasing touch passes here too, so its last movement arrives before the drag
                // ends.
                const Vec2 delta{(touch.position.x - press.last.x) / ppu,
                                 -(touch.position.y - press.last.y) / ppu};
                Dispatch(*target, [delta](UiEventHandler& h) { h.OnUiDrag(delta); });
            }
        }
        press.last = touch.position;
        if (touch.phase != TouchPhase::Ended) {
            continue;
        }
        // Copied and erased before the release events, so IsTouchOnUi no longer counts this press
        // when they run. The target is taken from the handle again because a drag handler may have
        // destroyed it.
        const Press ended = press;
        mPresses.erase(it);
        target = ended.target.Get();
        if (target == nullptr) {
            continue;
        }
        Dispatch(*target, [](UiEventHandler& h) { h.OnUiPress(false); });
        // The release comes first, then either a drag end or a click, so a drag does not also
        // click.
        if (ended.dragging) {
            Dispatch(*target, [](UiEventHandler& h) { h.OnUiDragEnd(); });
            continue;
        }
        // Tested again at the release point: the finger may have left the widget, or a handler may
        // have hidden or covered it. A hit on a child of the pressed object still counts.
        const Widget* over = HitTest(touch.position);
        if (over == nullptr || !over->Owner().IsChildOf(*target)) {
            continue;
        }
        Dispatch(*target, [](UiEventHandler& h) { h.OnUiClick(); });
        // Components that are not UI handlers can still react to a click through a described
        // OnClick method. Handlers are left out because they have already had OnUiClick. The list
        // is gathered first, since an OnClick may change the object's components.
        std::vector<Handle<Component>> others;
        for (std::size_t i = 0; i < target->ComponentCount(); ++i) {
            Component* component = target->ComponentAt(i);
            if (dynamic_cast<UiEventHandler*>(component) == nullptr &&
                component->Type().FindMethod("OnClick") != nullptr) {
                others.emplace_back(component);
            }
        }
        for (const auto& handle : others) {
            if (Component* component = handle.Get(); component != nullptr && component->Enabled()) {
                component->CallMethod("OnClick", target);
            }
        }
    }
}

// Providers are asked in the order they were added and the first answer wins, so a more specific
// one must be added earlier.
void UiSystem::AddScreenPointProvider(ScreenPointProvider provider) {
    mProviders.push_back(std::move(provider));
}

// A widget gives the centre of its screen rectangle and providers are not asked. For other objects
// the providers come next, and a camera mapping of the object's position is the last resort.
std::optional<Vec2> UiSystem::ScreenPointOf(const GameObject& object) const {
    if (const Widget* widget = object.GetComponent<Widget>()) {
        return ScreenRectOf(*widget, Camera::UiView(mWorld)).Center();
    }
    for (const auto& provider : mProviders) {
        if (auto point = provider(object)) {
            return point;
        }
    }
    // Objects in a tree with a UI camera map through it, all others through the world camera.
    GameObject& root = const_cast<GameObject&>(object).Root();
    const Camera* camera = root.GetComponentInChildren<Camera>(true);
    if (camera != nullptr && camera->IsUi()) {
        return camera->View().WorldToScreen(object.Position());
    }
    return Camera::WorldView(mWorld).WorldToScreen(object.Position());
}

}  // namespace engine
