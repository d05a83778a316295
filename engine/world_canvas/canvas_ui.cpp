/*
 * Places UI rectangles in world units, draws them through the world camera and routes leftover
 * touches to them. CanvasUiSystem installs a render hook and a touch handler: drawing walks the
 * hierarchy from its roots, while a touch is hit-tested once at its start and keeps that target
 * until release. A press informs the pointer handlers up the parent chain, then becomes either a
 * scroll drag or a button click. CanvasScrollRect moves its content during the drag, and its late
 * update then coasts, stops or springs it back. Objects held across callbacks or frames are kept
 * as handles, since they can vanish in between.
 */
#include "engine/world_canvas/canvas_ui.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>

#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/text_layout.hpp"
#include "engine/ui/ui_system.hpp"

namespace engine {

namespace {

// Returns the dividend unchanged when the divisor is practically zero, so an object scaled to
// nothing yields a finite number: 6 / 2 gives 3, but 6 / 0 gives 6.
float SafeDiv(float a, float b) {
    return std::fabs(b) < 1e-6f ? a : a / b;
}

// Calls the function on the object's enabled pointer handlers, in component order.
// CanvasPointerHandler is not derived from Component, so the dynamic_cast has to cross over to it
// through the complete object.
template <typename F>
void ForEachHandler(GameObject& object, F&& call) {
    // The list is taken before any callback runs, because a handler may add or remove components
    // and so upset a walk by index. Components added during the calls are not visited.
    std::vector<Handle<Component>> components;
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        components.emplace_back(object.ComponentAt(i));
    }
    for (const auto& handle : components) {
        // Resolved and tested right before its turn, so a component that an earlier handler
        // destroyed or disabled is passed over.
        Component* component = handle.Get();
        if (component == nullptr || !component->Enabled()) {
            continue;
        }
        if (auto* handler = dynamic_cast<CanvasPointerHandler*>(component)) {
            call(*handler);
        }
    }
}

// The object and its ancestors, innermost first.
std::vector<Handle<GameObject>> Chain(GameObject* object) {
    // Handles rather than pointers, since the callers run handlers between the entries. The path
    // is fixed here, so reparenting during those calls does not change who is told.
    std::vector<Handle<GameObject>> chain;
    for (; object != nullptr; object = object->Parent()) {
        chain.emplace_back(object);
    }
    return chain;
}

}  // namespace

// ---- CanvasRect ------------------------------------------------------------------------------

void CanvasRect::Describe(TypeBuilder<CanvasRect>& type) {
    type.Field("size", &CanvasRect::mSize)
        .Field("pivot", &CanvasRect::mPivot)
        .Field("raycastTarget", &CanvasRect::mRaycastTarget);
}

void CanvasRect::OnCreate() {
    // The result is dropped: asking for the world's system is the point, so that a world with a
    // canvas rectangle also has something to draw it and feed it touches.
    CanvasUiSystem::Of(GetWorld());
}

// Steps back from the object's position by the pivot's share of the scaled size. With x = 5, width
// 2, pivot 0.5 and scale 1 the box runs from 4 to 6. Rotation is not read, so the box is
// axis-aligned.
Box2 CanvasRect::WorldBox() const {
    const Vec3 origin = Owner().Position();
    const Vec3 scale = Owner().WorldScale();
    const float left = origin.x - mPivot.x * mSize.x * scale.x;
    const float bottom = origin.y - mPivot.y * mSize.y * scale.y;
    const float right = left + mSize.x * scale.x;
    const float top = bottom + mSize.y * scale.y;
    // A negative scale swaps the edges: the same example with scale -1 gives left 6 and right 4.
    // Sorting them keeps min below max, which the hit test and scroll limits build on.
    return {{std::min(left, right), std::min(bottom, top)},
            {std::max(left, right), std::max(bottom, top)}};
}

RectF CanvasRect::ScreenRect(const CameraView& view) const {
    // The world's upper left and lower right corners are projected, because y grows upwards in the
    // world and downwards on screen.
    const Box2 box = WorldBox();
    const Vec2 a = view.WorldToScreen({box.min.x, box.max.y, 0.0f});
    const Vec2 b = view.WorldToScreen({box.max.x, box.min.y, 0.0f});
    return RectF{a.x, a.y, b.x - a.x, b.y - a.y}.Normalized();
}

// ---- CanvasImage -------------------------------------------------------------------------------

void CanvasImage::Describe(TypeBuilder<CanvasImage>& type) {
    type.Base<CanvasRect>()
        .Field("sprite", &CanvasImage::mSprite)
        .Field("color", &CanvasImage::mColor)
        .Field("fillMethod", &CanvasImage::mFillMethod)
        .Field("fillAmount", &CanvasImage::mFillAmount);
}

// Only forgets the old picture; the load waits for the next GetImage().
void CanvasImage::SetSprite(std::string path) {
    mSprite = std::move(path);
    mImage.reset();
    mLoaded = false;
}

// Marks the picture as loaded even when it is null, so GetImage() returns what was given here and
// does not fall back to the sprite path.
void CanvasImage::SetImage(std::shared_ptr<const Image> image) {
    mImage = std::move(image);
    mLoaded = true;
}

std::shared_ptr<const Image> CanvasImage::GetImage() const {
    if (!mLoaded) {
        // Set before the attempt, so a missing picture is looked up once and not again in each
        // drawn frame. SetSprite() clears the flag and allows another try.
        mLoaded = true;
        if (!mSprite.empty()) {
            mImage = Resources::Default().LoadImage(mSprite);
            if (mImage == nullptr) {
                UiSystem::ReportOnce("image:" + mSprite, "image \"" + mSprite + "\" not found");
            }
        }
    }
    return mImage;
}

// A picture of 200 by 50 pixels becomes 2 by 0.5 world units. Without a picture the size stays as
// it was. This may trigger the load.
void CanvasImage::SetNativeSize() {
    if (const auto image = GetImage()) {
        mSize = {static_cast<float>(image->Width()) / kPixelsPerUnit,
                 static_cast<float>(image->Height()) / kPixelsPerUnit};
    }
}

void CanvasImage::SetFillAmount(float amount) {
    mFillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void CanvasImage::Draw(Canvas& canvas, const CameraView& view) {
    const auto image = GetImage();
    const RectF rect = ScreenRect(view);
    ImageDrawOptions options;
    // Colour and opacity are handed over separately. The tint is made opaque so that the alpha
    // counts once, through options.alpha.
    options.tint = mColor.WithAlpha(255);
    options.alpha = mColor.AlphaF();
    options.fill = mFillMethod;
    options.fillAmount = mFillAmount;
    if (image == nullptr) {
        return;
    }
    canvas.DrawImage(*image, rect, options);
}

// ---- CanvasText
// ----------------------------------------------------------------------------------

void CanvasText::Describe(TypeBuilder<CanvasText>& type) {
    type.Base<CanvasRect>()
        .CustomField(
            "text", FieldKind::String,
            [](CanvasText& text, const nlohmann::json& value, const FieldContext& context,
               std::string& error) {
                std::string read;
                if (!FieldTraits<std::string>::FromJson(value, read, context, error)) {
                    return false;
                }
                text.SetText(std::move(read));
                return true;
            },
            [](const CanvasText& text, const FieldContext&) { return nlohmann::json(text.Text()); })
        .Field("font", &CanvasText::mFont)
        .Field("fontSize", &CanvasText::mFontSize)
        .Field("color", &CanvasText::mColor)
        .Field("alignment", &CanvasText::mAlignment);
}

// Runs a pending source at most once and caches its result in mText, which is why both members are
// mutable. Later reads return the cached string until a new text or source is set.
const std::string& CanvasText::Text() const {
    if (mTextSource) {
        // Taken out first: the source may read other labels, never this one again.
        const std::function<std::string()> source = std::move(mTextSource);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly;
        // otherwise a nested read of this label could enter the branch again.
        mTextSource = nullptr;
        try {
            mText = source();
        } catch (const std::exception& e) {
            LogError(std::string("a label's text could not be made: ") + e.what());
            mText.clear();
        }
    }
    return mText;
}

void CanvasText::SetText(std::string text) {
    // A source still waiting would replace the new text at the next read.
    mTextSource = nullptr;
    mText = std::move(text);
}

void CanvasText::SetTextSource(std::function<std::string()> source) {
    mTextSource = std::move(source);
}

void CanvasText::Draw(Canvas& canvas, const CameraView& view) {
    // This call also brings mText up to date, and the layout below reads that member directly, so
    // it has to come first.
    if (Text().empty()) {
        return;
    }
    // The font is requested at its final pixel height: size 0.3 at world scale 1 and 100 pixels
    // per unit gives 30 pixels. Only the vertical scale counts, and its sign is ignored. Sizes
    // that round to zero are not drawn.
    const float scale = std::fabs(Owner().WorldScale().y) * view.PixelsPerUnit();
    const int pixels = static_cast<int>(std::lround(mFontSize * scale));
    if (pixels < 1) {
        return;
    }
    auto font = Resources::Default().LoadFont(mFont, pixels);
    // The default font stands in at the same pixel size when the named one cannot be loaded.
    if (font == nullptr) {
        font = Font::Default(pixels);
    }
    if (font == nullptr) {
        return;
    }
    const RectF rect = ScreenRect(view);
    TextLayout::Options options;
    options.color = mColor.WithAlpha(255);
    options.hAlign = mAlignment;
    options.vAlign = VAlign::Middle;
    // The text is laid out inside the element's screen rectangle, so alignment is relative to that
    // box and not to the object's position.
    options.boxWidth = rect.width;
    options.boxHeight = rect.height;
    TextLayout::Build(*font, mText, options).Draw(canvas, *font, {rect.x, rect.y}, mColor.AlphaF());
}

// ---- CanvasButton
// ----------------------------------------------------------------------------------

void CanvasButton::Describe(TypeBuilder<CanvasButton>& type) {
    type.Field("interactable", &CanvasButton::mInteractable).Method("Click", &CanvasButton::Click);
}

void CanvasButton::OnCreate() {
    CanvasUiSystem::Of(GetWorld());
    // A button has no area of its own. HitTest() finds it through a rectangle on the same object,
    // and rectangles ignore touches by default, so this one is switched on. It must already be on
    // the object at this point.
    if (auto* rect = GetComponent<CanvasRect>()) {
        rect->SetRaycastTarget(true);
    }
}

// Does nothing while the button is disabled or not interactable, whether called by a touch or by
// name through the registered method.
void CanvasButton::Click() {
    if (mInteractable && Enabled()) {
        mOnClick.Run(&Owner());
    }
}

// ---- CanvasScrollRect
// ------------------------------------------------------------------------------

void CanvasScrollRect::Describe(TypeBuilder<CanvasScrollRect>& type) {
    type.Base<CanvasRect>()
        .Field("content", &CanvasScrollRect::mContent)
        .Field("vertical", &CanvasScrollRect::mVertical)
        .Field("horizontal", &CanvasScrollRect::mHorizontal)
        .Field("inertia", &CanvasScrollRect::mInertia)
        .Field("mask", &CanvasScrollRect::mMask)
        .Field("movementType", &CanvasScrollRect::mMovementType)
        .Field("decelerationRate", &CanvasScrollRect::mDecelerationRate)
        .Method("StopMovement", &CanvasScrollRect::StopMovement);
}

// An unset handle, or one whose object is gone, falls back to the first child. The result is null
// when there are no children, so callers have to check it.
GameObject* CanvasScrollRect::Content() const {
    if (GameObject* content = mContent.Get()) {
        return content;
    }
    return Owner().ChildCount() > 0 ? Owner().Child(0) : nullptr;
}

Vec2 CanvasScrollRect::ContentSize() const {
    const GameObject* content = Content();
    const CanvasRect* rect = content != nullptr ? content->GetComponent<CanvasRect>() : nullptr;
    return rect != nullptr ? rect->Size() : Vec2{};
}

void CanvasScrollRect::SetContentSize(Vec2 size) {
    if (GameObject* content = Content()) {
        CanvasRect* rect = content->GetComponent<CanvasRect>();
        // A content node without a rectangle gets one, because ContentSize() and RestrictOffset()
        // measure the content by it. With none, the limits would not apply.
        if (rect == nullptr) {
            rect = &content->AddComponent<CanvasRect>();
        }
        rect->SetSize(size);
    }
}

Vec3 CanvasScrollRect::ContentPosition() const {
    const GameObject* content = Content();
    return content != nullptr ? content->LocalPosition() : Vec3{};
}

void CanvasScrollRect::SetContentPosition(Vec3 position) {
    if (GameObject* content = Content()) {
        content->SetLocalPosition(position);
    }
}

// Also ends a running drag, so further Drag() and EndDrag() calls are ignored until the next
// BeginDrag(). mRestricting is kept, so content left outside the limits can still be pulled back
// by the late update.
void CanvasScrollRect::StopMovement() {
    mMomentum.Stop();
    mSpring.Stop();
    mDragging = false;
}

void CanvasScrollRect::BeginDrag() {
    if (!Enabled()) {
        return;
    }
    mDragging = true;
    // Arms the limit check that OnLateUpdate() makes after release. It stays off until a first
    // drag, which is what leaves positions set by code alone.
    mRestricting = true;
    // The spring sets the position outright, so one left running would resume after release and
    // pull towards an outdated target.
    mSpring.Stop();
    mMomentum.BeginDrag();
}

void CanvasScrollRect::Drag(Vec2 worldDelta) {
    GameObject* content = Content();
    if (!mDragging || !Enabled() || content == nullptr) {
        return;
    }
    const GameObject* parent = content->Parent();
    const Vec3 scale = parent != nullptr ? parent->WorldScale() : Vec3::One();
    // The local position is measured in the parent's scale: a world move of 0.4 under a parent
    // scaled by 2 is a local move of 0.2. An axis that is switched off contributes nothing.
    Vec2 delta{mHorizontal ? SafeDiv(worldDelta.x, scale.x) : 0.0f,
               mVertical ? SafeDiv(worldDelta.y, scale.y) : 0.0f};
    if (mMovementType == MovementType::Elastic) {
        const Vec2 offset = RestrictOffset();
        // The offset points back towards the limits, so opposite signs mean the finger pulls
        // further out. With offset -0.3 and delta 0.2 the product is negative and the content
        // moves 0.1. Pulling back in is not slowed.
        if (offset.y * delta.y < 0.0f) {
            delta.y *= 0.5f;
        }
        if (offset.x * delta.x < 0.0f) {
            delta.x *= 0.5f;
        }
    }
    // Momentum receives the damped move, so release speed matches what the content did. The time
    // step has a floor of 1/240 second, which keeps a frame of zero length from giving a zero
    // interval.
    mMomentum.AddDrag(delta, std::max(Time::UnscaledDeltaTime(), 1.0f / 240.0f));
    Vec3 position = content->LocalPosition();
    position.x += delta.x;
    position.y += delta.y;
    content->SetLocalPosition(position);
    // The offset is measured again after the move, since it depends on where the content now is.
    // The correction lands before anything is drawn, so clamped content does not show past its
    // edge.
    if (mMovementType == MovementType::Clamped) {
        const Vec2 offset = RestrictOffset();
        content->SetLocalPosition({position.x + offset.x, position.y + offset.y, position.z});
    }
}

void CanvasScrollRect::EndDrag() {
    if (!mDragging) {
        return;
    }
    mDragging = false;
    // Release comes first to close the drag, then Stop discards the resulting speed if inertia is
    // off. From here OnLateUpdate() takes over the position.
    mMomentum.Release();
    if (!mInertia) {
        mMomentum.Stop();
    }
}

// Returns the local move that brings the content back within its limits, ready to be added to its
// local position. It is zero when movement is unrestricted or the content has no rectangle.
Vec2 CanvasScrollRect::RestrictOffset() const {
    const GameObject* content = Content();
    const CanvasRect* rect = content != nullptr ? content->GetComponent<CanvasRect>() : nullptr;
    if (rect == nullptr || mMovementType == MovementType::Unrestricted) {
        return {};
    }
    // Both boxes in this object's parent-free local units: world boxes divided by the content
    // parent's scale.
    const GameObject* parent = content->Parent();
    const Vec3 scale = parent != nullptr ? parent->WorldScale() : Vec3::One();
    const Box2 c = rect->WorldBox();
    const Box2 v = WorldBox();
    // Dividing both boxes by the same scale keeps them comparable: a world span of 2 to 6 under
    // scale 2 becomes 1 to 3.
    const Box2 contentBox{{SafeDiv(c.min.x, scale.x), SafeDiv(c.min.y, scale.y)},
                          {SafeDiv(c.max.x, scale.x), SafeDiv(c.max.y, scale.y)}};
    const Box2 viewBox{{SafeDiv(v.min.x, scale.x), SafeDiv(v.min.y, scale.y)},
                       {SafeDiv(v.max.x, scale.x), SafeDiv(v.max.y, scale.y)}};
    // The clip area takes a centre and a size instead of two corners, so a view from 1 to 3 is
    // passed as centre 2 and width 2.
    const ClipArea clip{
        {(viewBox.min.x + viewBox.max.x) * 0.5f, (viewBox.min.y + viewBox.max.y) * 0.5f},
        {viewBox.Width(), viewBox.Height()},
        {}};
    return ConstrainOffset(contentBox, clip, mHorizontal, mVertical);
}

// Moves the content while no finger holds it: an active spring has the frame to itself, otherwise
// momentum is applied and the limits are checked on the new position. Unscaled time keeps
// scrolling independent of the game's time scale.
void CanvasScrollRect::OnLateUpdate() {
    GameObject* content = Content();
    if (content == nullptr || mDragging) {
        return;
    }
    const float dt = Time::UnscaledDeltaTime();
    Vec3 position = content->LocalPosition();
    if (mSpring.IsActive()) {
        const Vec2 next = mSpring.Step({position.x, position.y}, dt);
        content->SetLocalPosition({next.x, next.y, position.z});
        return;
    }
    if (mMomentum.IsCoasting()) {
        const Vec2 move = mMomentum.Step(dt, mDecelerationRate);
        position.x += move.x;
        position.y += move.y;
        content->SetLocalPosition(position);
    }
    if (!mRestricting) {
        return;
    }
    const Vec2 offset = RestrictOffset();
    // The tolerance keeps rounding residue from starting the spring over and over.
    if (std::fabs(offset.x) < 1e-4f && std::fabs(offset.y) < 1e-4f) {
        // While the content still coasts it may yet leave the limits, so the check stays armed.
        // Once it rests inside, the check is switched off until the next drag.
        if (!mMomentum.IsCoasting()) {
            mRestricting = false;
        }
        return;
    }
    if (mMovementType == MovementType::Clamped) {
        mMomentum.Stop();
        content->SetLocalPosition({position.x + offset.x, position.y + offset.y, position.z});
        return;
    }
    // Momentum ends before the spring starts, so the two never move the content together. The
    // spring takes its first step in the next late update.
    mMomentum.Stop();
    mSpring.Start({position.x + offset.x, position.y + offset.y}, 10.0f);
}

void RegisterCanvasComponents() {
    auto& registry = TypeRegistry::Instance();
    registry.Register<CanvasRect>();
    registry.Register<CanvasImage>();
    registry.Register<CanvasText>();
    registry.Register<CanvasButton>();
    registry.Register<CanvasScrollRect>();
}

// ---- CanvasUiSystem
// ----------------------------------------------------------------------------------

void CanvasUiSystem::Install(World& world) {
    world.AddFrameHook(
        FramePhase::Render,
        [this](World& w) {
            if (Canvas* canvas = w.FrameCanvas()) {
                Draw(*canvas);
            }
        },
        -100);
    UiSystem& ui = UiSystem::Of(world);
    ui.SetFallThroughHandler([this](const Touch& touch, bool onUi) { HandleTouch(touch, onUi); });
    ui.AddScreenPointProvider([this](const GameObject& object) -> std::optional<Vec2> {
        if (const CanvasRect* rect = object.GetComponent<CanvasRect>()) {
            return rect->ScreenRect(Camera::WorldView(mWorld)).Center();
        }
        return std::nullopt;
    });
}

void CanvasUiSystem::Draw(Canvas& canvas) const {
    const CameraView view = Camera::WorldView(mWorld);
    // Depth first, with parents before their children, so later objects cover earlier ones. A
    // std::function is used because the lambda calls itself. An inactive object hides its whole
    // subtree, while a disabled rectangle hides only itself.
    std::function<void(GameObject&)> visit = [&](GameObject& object) {
        if (!object.ActiveSelf()) {
            return;
        }
        bool clipped = false;
        for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
            auto* rect = dynamic_cast<CanvasRect*>(object.ComponentAt(i));
            if (rect == nullptr || !rect->Enabled()) {
                continue;
            }
            rect->Draw(canvas, view);
            // The clip is pushed after the scroll rect has drawn itself, and covers its children.
            // The flag allows one push per object, matching the single PopClip() below.
            if (auto* scroll = dynamic_cast<CanvasScrollRect*>(rect);
                scroll != nullptr && scroll->Mask() && !clipped) {
                canvas.PushClip(scroll->ScreenRect(view));
                clipped = true;
            }
        }
        for (GameObject* child : object.Children()) {
            visit(*child);
        }
        if (clipped) {
            canvas.PopClip();
        }
    };
    for (GameObject* root : mWorld.Roots()) {
        visit(*root);
    }
}

CanvasRect* CanvasUiSystem::HitTest(Vec2 screenPoint) const {
    const CameraView view = Camera::WorldView(mWorld);
    std::vector<CanvasRect*> rects = mWorld.FindObjectsOfType<CanvasRect>();
    // Walked backwards so that the element found last wins, in keeping with the drawing order.
    // This relies on FindObjectsOfType() listing objects in hierarchy order.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        CanvasRect* rect = *it;
        if (!rect->Enabled() || !rect->RaycastTarget()) {
            continue;
        }
        if (!rect->ScreenRect(view).Contains(screenPoint)) {
            continue;
        }
        // Masks above it clip its touch area as well.
        bool visible = true;
        // Every enabled masking scroll rect above must contain the point too. An element reaching
        // down to 200 pixels in a view that ends at 100 is not hit at 150.
        for (GameObject* p = rect->Owner().Parent(); p != nullptr && visible; p = p->Parent()) {
            if (const auto* scroll = p->GetComponent<CanvasScrollRect>();
                scroll != nullptr && scroll->Mask() && scroll->Enabled()) {
                visible = scroll->ScreenRect(view).Contains(screenPoint);
            }
        }
        if (visible) {
            return rect;
        }
    }
    return nullptr;
}

// Follows one touch from press to release. Whether the widget kit took it matters only at the
// start: mActive records the answer, and later phases of a touch that began elsewhere are ignored.
void CanvasUiSystem::HandleTouch(const Touch& touch, bool onUi) {
    const CameraView view = Camera::WorldView(mWorld);
    const float ppu = view.PixelsPerUnit();
    if (touch.phase == TouchPhase::Began) {
        mActive = !onUi;
        // State from an earlier touch is cleared even when this one is refused, so a gesture that
        // never ended cannot leak into the next.
        mDragging = false;
        mPressed.Reset();
        mScroll.Reset();
        if (!mActive) {
            return;
        }
        mStart = touch.position;
        mLast = touch.position;
        CanvasRect* hit = HitTest(touch.position);
        if (hit == nullptr) {
            return;
        }
        mPressed = Handle<GameObject>(&hit->Owner());
        mScroll = Handle<CanvasScrollRect>(hit->Owner().GetComponentInParent<CanvasScrollRect>());
        for (const auto& handle : Chain(&hit->Owner())) {
            if (GameObject* object = handle.Get()) {
                ForEachHandler(*object, [](CanvasPointerHandler& h) {
                    h.OnPointerEnter();
                    h.OnPointerDown();
                    h.OnInitializePotentialDrag();
                });
            }
        }
        return;
    }
    if (!mActive) {
        return;
    }
    // Looked up anew for each event, since either object may have been destroyed since the press.
    GameObject* pressed = mPressed.Get();
    CanvasScrollRect* scroll = mScroll.Get();
    const Vec2 moved = touch.position - mStart;
    // A touch becomes a drag only with an enabled scroll rect to move. Without one mDragging stays
    // false, so even a long slide can still end as a click.
    if (!mDragging && std::hypot(moved.x, moved.y) > UiSystem::kDragThreshold &&
        scroll != nullptr && scroll->Enabled()) {
        mDragging = true;
        // Going back to the start point makes the first drag step include the distance covered
        // before the threshold was crossed, so the content does not lag behind the finger.
        mLast = mStart;
        scroll->BeginDrag();
        ForEachHandler(scroll->Owner(), [](CanvasPointerHandler& h) { h.OnBeginDrag(); });
    }
    if (mDragging && scroll != nullptr) {
        // Pixels become world units, and y is negated because it grows downwards on screen: at 100
        // pixels per unit, 20 pixels down is -0.2.
        const Vec2 delta{(touch.position.x - mLast.x) / ppu, -(touch.position.y - mLast.y) / ppu};
        if (delta.x != 0.0f || delta.y != 0.0f) {
            scroll->Drag(delta);
            ForEachHandler(scroll->Owner(), [delta](CanvasPointerHandler& h) { h.OnDrag(delta); });
        }
    }
    mLast = touch.position;
    if (touch.phase != TouchPhase::Ended) {
        return;
    }
    mActive = false;
    if (mDragging && scroll != nullptr) {
        scroll->EndDrag();
        ForEachHandler(scroll->Owner(), [](CanvasPointerHandler& h) { h.OnEndDrag(); });
    }
    // Up and Exit go to the chain of the pressed object wherever the finger lifts, to pair with
    // the Enter and Down sent at the press.
    if (pressed != nullptr) {
        for (const auto& handle : Chain(pressed)) {
            if (GameObject* object = handle.Get()) {
                ForEachHandler(*object, [](CanvasPointerHandler& h) {
                    h.OnPointerUp();
                    h.OnPointerExit();
                });
            }
        }
        if (!mDragging) {
            const CanvasRect* over = HitTest(touch.position);
            if (over != nullptr && over->Owner().IsChildOf(*pressed)) {
                // The search starts at the pressed object, so pressing a label or picture inside a
                // button works. The nearest button ends it even when it cannot be clicked, so the
                // click does not pass to a button further up.
                for (GameObject* o = pressed; o != nullptr; o = o->Parent()) {
                    if (auto* button = o->GetComponent<CanvasButton>()) {
                        button->Click();
                        break;
                    }
                }
            }
        }
    }
    mDragging = false;
}

}  // namespace engine
