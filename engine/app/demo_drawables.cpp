/*
 * Draws rectangles, images and text straight from component fields. Each frame a Render hook
 * clears the canvas, then a second one collects the enabled drawables, sorts them by depth and
 * calls Draw on each inside the clip areas of its object and ancestors. Drawables and clips share
 * one mapping from scene units to canvas pixels. The behaviours draw nothing themselves: in their
 * update they change the fields of a DemoRect or DemoText, which the next Draw reads.
 */
#include "engine/app/demo_drawables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {

namespace {

// Flips y, since the scene counts upwards from the centre and the canvas downwards from the top.
// On an 800 x 600 screen, a 100 x 100 object at (100, 50) with scale 1 has its centre at (500,
// 250) and gives {450, 200, 100, 100}. With an x scale of -1 the width is -100 and x is 550, the
// right edge.
RectF CenteredScreenRect(const GameObject& object, Vec2 size) {
    const World& world = object.GetWorld();
    const Vec3 position = object.Position();
    const Vec3 scale = object.WorldScale();
    const float width = size.x * scale.x;
    const float height = size.y * scale.y;
    const float cx = static_cast<float>(world.ScreenSize().width) * 0.5f + position.x;
    const float cy = static_cast<float>(world.ScreenSize().height) * 0.5f - position.y;
    // A negative height (mirrored vertically) extends upwards from y in canvas terms.
    return {cx - width * 0.5f, cy - height * 0.5f, width, height};
}

// Leaves `out` untouched on failure. A value that is not a string equals none of the three words,
// so it ends in the error too.
bool ParseAlign(const nlohmann::json& value, HAlign& out, std::string& error) {
    if (value == "left") {
        out = HAlign::Left;
    } else if (value == "center") {
        out = HAlign::Center;
    } else if (value == "right") {
        out = HAlign::Right;
    } else {
        error = "expected \"left\", \"center\" or \"right\"";
        return false;
    }
    return true;
}

}  // namespace

RectF DemoDrawable::ScreenRect() const {
    return CenteredScreenRect(Owner(), size);
}

void DemoDrawable::Describe(TypeBuilder<DemoDrawable>& type) {
    type.Field("depth", &DemoDrawable::depth).Field("size", &DemoDrawable::size);
}

void DemoRect::Draw(Canvas& canvas, const RectF& screenRect) {
    // The sign of a mirrored size carries nothing for a plain rectangle, so it is removed before
    // drawing.
    const RectF rect = screenRect.Normalized();
    // An outline replaces the fill; the two are not combined.
    if (outline > 0.0f) {
        if (cornerRadius > 0.0f) {
            canvas.OutlineRoundedRect(rect, cornerRadius, color, outline);
        } else {
            canvas.OutlineRect(rect, color, outline);
        }
    } else if (cornerRadius > 0.0f) {
        canvas.FillRoundedRect(rect, cornerRadius, color);
    } else {
        canvas.FillRect(rect, color);
    }
}

void DemoRect::Describe(TypeBuilder<DemoRect>& type) {
    type.Base<DemoDrawable>()
        .Field("color", &DemoRect::color)
        .Field("cornerRadius", &DemoRect::cornerRadius)
        .Field("outline", &DemoRect::outline);
}

void DemoImage::Draw(Canvas& canvas, const RectF& screenRect) {
    if (mLoadedPath != image) {
        // The path is remembered before the result is known, so an image that fails to load is not
        // requested again each frame, only once `image` changes.
        mLoadedPath = image;
        mLoaded = Resources::Default().LoadImage(image);
    }
    if (mLoaded == nullptr) {
        return;
    }
    RectF dest = screenRect;
    // Both sizes must be 0 for this. The rectangle is worked out again rather than resized, so the
    // object's position and scale still apply: a 64 x 32 image at scale 2 covers 128 x 64.
    if (size.x == 0.0f && size.y == 0.0f) {
        dest = CenteredScreenRect(
            Owner(), {static_cast<float>(mLoaded->Width()), static_cast<float>(mLoaded->Height())});
    }
    ImageDrawOptions options;
    options.tint = tint;
    options.alpha = alpha;
    // A mirrored rectangle has a negative width/height from the far edge: the canvas draws it
    // mirrored over the same area.
    canvas.DrawImage(*mLoaded, dest, options);
}

void DemoImage::Describe(TypeBuilder<DemoImage>& type) {
    type.Base<DemoDrawable>()
        .Field("image", &DemoImage::image)
        .Field("tint", &DemoImage::tint)
        .Field("alpha", &DemoImage::alpha);
}

void DemoText::Draw(Canvas& canvas, const RectF& screenRect) {
    // Asked for on every draw, so a change of `font` or `fontSize` shows in the next frame.
    auto loaded = Resources::Default().LoadFont(font, fontSize);
    if (loaded == nullptr) {
        return;
    }
    TextStyle style;
    style.color = color;
    style.hAlign = align;
    style.vAlign = VAlign::Middle;
    style.wrap = wrap;
    // Normalized, so text on a mirrored object stays readable in the same box.
    canvas.DrawText(*loaded, text, screenRect.Normalized(), style);
}

void DemoText::Describe(TypeBuilder<DemoText>& type) {
    type.Base<DemoDrawable>()
        .Field("text", &DemoText::text)
        .Field("font", &DemoText::font)
        .Field("fontSize", &DemoText::fontSize)
        .Field("color", &DemoText::color)
        .Field("wrap", &DemoText::wrap)
        .CustomField(
            "align", FieldKind::String,
            [](DemoText& t, const nlohmann::json& v, const FieldContext&, std::string& e) {
                return ParseAlign(v, t.align, e);
            },
            [](const DemoText& t, const FieldContext&) -> nlohmann::json {
                // Must give back the same words that ParseAlign accepts, or a written value could
                // not be read again.
                return t.align == HAlign::Left     ? "left"
                       : t.align == HAlign::Center ? "center"
                                                   : "right";
            });
}

RectF DemoClip::ScreenRect() const {
    return CenteredScreenRect(Owner(), size).Normalized();
}

void DemoClip::Describe(TypeBuilder<DemoClip>& type) {
    type.Field("size", &DemoClip::size).Field("softEdge", &DemoClip::softEdge);
}

void DemoTapToggle::OnStart() {
    // The colour has to be taken before the first Refresh, which writes mBaseColor into the rect.
    if (auto* rect = GetComponent<DemoRect>()) {
        mBaseColor = rect->color;
    }
    Refresh();
}

void DemoTapToggle::OnUpdate() {
    const InputState& input = GetWorld().Input();
    auto* rect = GetComponent<DemoRect>();
    if (rect == nullptr) {
        return;
    }
    // Back restores the colour but keeps the tap count. It is handled before the tap, so a tap in
    // the same frame switches the colour on again.
    if (input.BackPressed()) {
        mToggled = false;
        Refresh();
    }
    if (input.PointerUpThisFrame() && !input.Touches().empty()) {
        const Touch& touch = input.Touches().front();
        const RectF area = rect->ScreenRect().Normalized();
        // Press and release must both lie inside, so a drag that enters or leaves the rectangle is
        // not a tap. Only the first touch is looked at.
        if (area.Contains(touch.position) && area.Contains(touch.startPosition)) {
            mToggled = !mToggled;
            ++taps;
            Refresh();
        }
    }
}

// Brings the rect and the label in line with mToggled and taps; call it after changing either. A
// missing rect, "Count" child or DemoText is skipped.
void DemoTapToggle::Refresh() {
    if (auto* rect = GetComponent<DemoRect>()) {
        rect->color = mToggled ? tapColor : mBaseColor;
    }
    if (GameObject* count = Owner().FindChild("Count")) {
        if (auto* text = count->GetComponent<DemoText>()) {
            text->text = "Taps: " + std::to_string(taps);
        }
    }
}

void DemoTapToggle::Describe(TypeBuilder<DemoTapToggle>& type) {
    type.Field("tapColor", &DemoTapToggle::tapColor).Field("taps", &DemoTapToggle::taps);
}

void DemoFrameCounter::OnUpdate() {
    if (auto* text = GetComponent<DemoText>()) {
        text->text = "Frame " + std::to_string(GetWorld().Clock().FrameCount());
    }
}

// DemoDrawable is left out because it is abstract; its fields reach the concrete types through
// Base in their Describe.
void RegisterDemoComponents() {
    auto& registry = TypeRegistry::Instance();
    registry.Register<DemoRect>();
    registry.Register<DemoImage>();
    registry.Register<DemoText>();
    registry.Register<DemoClip>();
    registry.Register<DemoTapToggle>();
    registry.Register<DemoFrameCounter>();
}

void DrawDemoDrawables(World& world, Canvas& canvas) {
    std::vector<DemoDrawable*> drawables = world.FindObjectsOfType<DemoDrawable>();
    std::erase_if(drawables, [](const DemoDrawable* d) { return !d->Enabled(); });
    // A stable sort keeps drawables of equal depth in the order in which the world listed them.
    std::stable_sort(
        drawables.begin(), drawables.end(),
        [](const DemoDrawable* a, const DemoDrawable* b) { return a->depth < b->depth; });
    for (DemoDrawable* drawable : drawables) {
        // The clip areas of the object and its ancestors, outermost first.
        std::vector<const DemoClip*> clips;
        // Walks from the object up to the root, so the innermost clip comes first. With clip A on
        // a parent and B on its child the list is B, A, and the reversed loop below pushes A, then
        // B.
        for (const GameObject* o = &drawable->Owner(); o != nullptr; o = o->Parent()) {
            for (const DemoClip* clip : o->GetComponents<DemoClip>()) {
                if (clip->Enabled()) {
                    clips.push_back(clip);
                }
            }
        }
        for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
            canvas.PushClip((*it)->ScreenRect(), (*it)->softEdge);
        }
        drawable->Draw(canvas, drawable->ScreenRect());
        // One pop for each push; a clip left over would also cut the drawables that follow.
        for (std::size_t i = 0; i < clips.size(); ++i) {
            canvas.PopClip();
        }
    }
}

void InstallDemoRenderer(World& world, Color background) {
    // The low order runs the clear ahead of the drawing hook, which would otherwise be wiped. The
    // colour is captured by value because the hook outlives this call.
    world.AddFrameHook(
        FramePhase::Render,
        [background](World& w) {
            if (Canvas* canvas = w.FrameCanvas()) {
                canvas->Clear(background);
            }
        },
        -1000);
    world.AddFrameHook(FramePhase::Render, [](World& w) {
        if (Canvas* canvas = w.FrameCanvas()) {
            DrawDemoDrawables(w, *canvas);
        }
    });
}

}  // namespace engine
