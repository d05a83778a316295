/*
 * Turns drawing calls into pixel operations on mTarget, either at once or, between BeginFrame and
 * EndFrame, as a recorded list drawn together. A shape, picture or text call maps its geometry
 * through the top transform, drops what the clip or zero alpha hides, copies the clip state into
 * an Op with TakeState and gives it to Submit. The clip, transform and opacity stacks may
 * therefore change before the list is drawn. DrawRecorded empties the list; Target, EndFrame and
 * the cache and thread setters call it first. A move leaves mFrame and mFiltered null, so their
 * users check them.
 */
#include "engine/render/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/render/canvas_frame.hpp"
#include "engine/render/canvas_ops.hpp"
#include "engine/render/canvas_rows.hpp"
#include "engine/render/picture_rows.hpp"
#include "engine/render/text_markup.hpp"

namespace engine {

using canvas_ops::ClearOp;
using canvas_ops::ImageOp;
using canvas_ops::Op;
using canvas_ops::PixelSpan;
using canvas_ops::RectOp;
using canvas_ops::ShapeOp;
using canvas_ops::TextOp;
using canvas_rows::Modulation;
using canvas_rows::ToAlpha;
using picture_rows::AxisMap;
using picture_rows::FilteredRowCache;
using picture_rows::Span;

namespace {

// A rectangle whose numbers can be turned into pixel indices: finite and not absurdly far off.
bool IsDrawable(const RectF& r) {
    // Below this limit a float still holds whole numbers exactly and fits an int, so the later
    // conversion to pixels is well defined.
    constexpr float kFar = 1.0e7f;
    for (float v : {r.x, r.y, r.width, r.height}) {
        if (!(std::fabs(v) < kFar)) {  // also false for NaN
            return false;
        }
    }
    return true;
}

}  // namespace

// The operations of the frame being recorded.
struct Canvas::Frame {
    std::vector<Op> ops;
    canvas_frame::FrameDrawer drawer;
};

// The cache budget starts at four times the target's bytes. It is read from mTarget, so mTarget
// has to be declared before mFiltered.
Canvas::Canvas(int width, int height)
    : mTarget(width, height),
      mFiltered(std::make_unique<FilteredRowCache>(mTarget.ByteSize() * 4)),
      mFrame(std::make_unique<Frame>()) {
    RecomputeClip();
}

// The destructor and moves are defaulted here because the owning pointer to Frame needs the
// complete type to delete it.
Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

void Canvas::SetFilterCacheBudget(std::size_t bytes) {
    // Recorded pictures may refer to cache entries, so they are drawn before the budget changes.
    DrawRecorded();
    if (!mFiltered) {  // moved from
        mFiltered = std::make_unique<FilteredRowCache>(bytes);
    }
    mFiltered->SetBudget(bytes);
}

void Canvas::SetDrawThreads(int count) {
    // The recorded list is drawn with the old thread count before the drawer is changed.
    DrawRecorded();
    if (!mFrame) {  // moved from
        mFrame = std::make_unique<Frame>();
    }
    mFrame->drawer.SetThreads(count);
}

int Canvas::DrawThreads() const {
    return mFrame ? mFrame->drawer.Threads() : 1;
}

std::size_t Canvas::FilterCacheBytes() const {
    return mFiltered ? mFiltered->BytesUsed() : 0;
}

const Image& Canvas::Target() const {
    DrawRecorded();
    return mTarget;
}

Image& Canvas::Target() {
    DrawRecorded();
    // The caller may write any pixel through this reference, so the target no longer counts as
    // opaque until a Clear with alpha 255. The recorded list is drawn first, so it cannot land on
    // top of those writes.
    mOpaque = false;
    return mTarget;
}

void Canvas::BeginFrame() {
    // Anything left from an earlier recording is drawn first, so calling this twice without
    // EndFrame loses nothing.
    DrawRecorded();
    if (!mFrame) {  // moved from
        mFrame = std::make_unique<Frame>();
    }
    mRecording = true;
}

void Canvas::EndFrame() {
    // Draws while mRecording is still set; afterwards Submit executes operations at once.
    DrawRecorded();
    mRecording = false;
}

// Const because the const Target must be able to bring the pixels up to date. An empty list
// returns early, so repeated calls cost nothing and do not end the cache's frame again.
void Canvas::DrawRecorded() const {
    if (!mFrame || mFrame->ops.empty()) {
        return;
    }
    mFrame->drawer.Draw(mFrame->ops, mTarget);
    if (mFiltered) {
        mFiltered->EndFrame();
    }
    // clear keeps the vector's capacity, so the next frame records without growing the list from
    // nothing.
    mFrame->ops.clear();
}

// Copies the state by value, since PopClip or a later Clear may change it before a recorded op is
// drawn. Only clips with a soft edge are listed one by one; hard ones are already part of mClip.
void Canvas::TakeState(Op& op) const {
    op.state.clip = mClip;
    op.state.opaqueTarget = mOpaque;
    for (const ClipEntry& e : mClips) {
        if (e.softEdge > 0.0f) {
            op.state.softClips.push_back(canvas_rows::SoftClip{e.rect, e.softEdge});
        }
    }
}

void Canvas::Submit(Op&& op) {
    // Has to run before the test below, which drops an op with no rows or columns left instead of
    // recording or executing it.
    canvas_ops::Bound(op, mTarget);
    if (op.rows.IsEmpty() || op.cols.IsEmpty()) {
        return;
    }
    if (mRecording && mFrame) {
        if (mFiltered) {
            mFiltered->BeginFrame();
        }
        mFrame->ops.push_back(std::move(op));
        return;
    }
    canvas_ops::Execute(op, mTarget, canvas_ops::WholeTarget(mTarget));
    // A cache entry that this draw did not read was filled by it. It is marked only after Execute,
    // so that a later DrawImage finding it filled can read it.
    if (auto* image = std::get_if<ImageOp>(&op.data);
        image != nullptr && image->kept != nullptr && !image->readKept) {
        image->kept->MarkFilled();
    }
}

void Canvas::Clear(Color color) {
    Op op;
    op.data = ClearOp{color};
    Submit(std::move(op));
    // Set after Submit, and also while recording: ops that follow copy the flag in TakeState and
    // are drawn after this clear. A colour with alpha below 255 turns it off.
    mOpaque = color.a == 255;
}

// An intersection cannot be undone, so each push and pop rebuilds the clip from the whole target.
// On a target 100 wide, clips over x 10 to 60 and 40 to 200 leave 40 to 60.
void Canvas::RecomputeClip() {
    RectF clip{0.0f, 0.0f, static_cast<float>(mTarget.Width()),
               static_cast<float>(mTarget.Height())};
    for (const ClipEntry& entry : mClips) {
        clip = clip.Intersect(entry.rect);
    }
    mClip = clip;
}

void Canvas::PushClip(const RectF& rect, float softEdge) {
    // The rectangle is stored in target pixels, so transforms pushed later do not move it.
    // Normalized turns the negative size of a mirrored transform positive before the intersection.
    mClips.push_back(ClipEntry{TransformRect(rect).Normalized(), std::max(0.0f, softEdge)});
    RecomputeClip();
}

void Canvas::PopClip() {
    if (!mClips.empty()) {
        mClips.pop_back();
        RecomputeClip();
    }
}

RectF Canvas::CurrentClip() const {
    return mClip;
}

void Canvas::PushTransform(Vec2 translate, Vec2 scale) {
    Transform t;
    if (mTransforms.empty()) {
        t.translate = translate;
        t.scale = scale;
    } else {
        const Transform& p = mTransforms.back();
        // Each entry holds the whole chain, so only the top one is ever applied. Outer translate
        // 10, scale 2 and inner translate 5, scale 3 give translate 5 * 2 + 10 = 20 and scale 6; x
        // = 1 lands at 26, the same as 1 * 3 + 5 = 8 followed by 8 * 2 + 10.
        t.translate = {translate.x * p.scale.x + p.translate.x,
                       translate.y * p.scale.y + p.translate.y};
        t.scale = {scale.x * p.scale.x, scale.y * p.scale.y};
    }
    mTransforms.push_back(t);
}

void Canvas::PopTransform() {
    if (!mTransforms.empty()) {
        mTransforms.pop_back();
    }
}

Vec2 Canvas::TransformPoint(Vec2 p) const {
    if (mTransforms.empty()) {
        return p;
    }
    const Transform& t = mTransforms.back();
    return {p.x * t.scale.x + t.translate.x, p.y * t.scale.y + t.translate.y};
}

// A negative scale gives a negative width or height. DrawImage reads that sign as a flip, while
// the other callers normalize it away.
RectF Canvas::TransformRect(const RectF& r) const {
    if (mTransforms.empty()) {
        return r;
    }
    const Transform& t = mTransforms.back();
    return {r.x * t.scale.x + t.translate.x, r.y * t.scale.y + t.translate.y, r.width * t.scale.x,
            r.height * t.scale.y};
}

void Canvas::PushOpacity(float factor) {
    // The product is stored, so a pop needs no division: pushing 0.5 while Opacity() is 0.5 stores
    // 0.25. NaN is handled apart because clamp would let it through.
    mOpacity.push_back(Opacity() * (std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f)));
}

void Canvas::PopOpacity() {
    if (!mOpacity.empty()) {
        mOpacity.pop_back();
    }
}

// ---- Shapes -----------------------------------------------------------------------------------

void Canvas::SubmitShape(Op&& op) {
    auto& shape = std::get<ShapeOp>(op.data);
    shape.opacity = Opacity();
    const RectF area = shape.bounds.Normalized().Intersect(mClip);
    // Written as a negated comparison so that a NaN alpha is dropped too.
    if (area.IsEmpty() || !(shape.color.AlphaF() * shape.opacity > 0.0f)) {
        return;
    }
    TakeState(op);
    Submit(std::move(op));
}

void Canvas::FillRect(const RectF& rect, Color color) {
    const RectF area = TransformRect(rect).Normalized().Intersect(mClip);
    const float baseAlpha = color.AlphaF() * Opacity();
    // ToAlpha is tested rather than the float, so an alpha too small to give a non-zero pixel
    // value is dropped here.
    if (area.IsEmpty() || ToAlpha(baseAlpha) == 0) {
        return;
    }
    Op op;
    TakeState(op);
    op.data = RectOp{area, color, baseAlpha};
    Submit(std::move(op));
}

void Canvas::OutlineRect(const RectF& rect, Color color, float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    // The thickness follows the x scale alone, so uneven scaling still gives sides of equal width.
    const float scale = mTransforms.empty() ? 1.0f : mTransforms.back().scale.x;
    const float t = std::max(0.0f, thickness * std::fabs(scale));
    if (t <= 0.0f || r.IsEmpty()) {
        return;
    }
    ShapeOp shape;
    shape.bounds = r;
    shape.color = color;
    // When the two borders meet there is no hole left. A 10 by 6 rectangle with thickness 3 is
    // solid, since 6 >= 6; with thickness 2 the inner rectangle is 6 by 2.
    if (t * 2.0f >= r.width || t * 2.0f >= r.height) {
        shape.kind = ShapeOp::Kind::Solid;
    } else {
        shape.kind = ShapeOp::Kind::OutlineRect;
        shape.inner = RectF{r.x + t, r.y + t, r.width - 2.0f * t, r.height - 2.0f * t};
    }
    Op op;
    op.data = shape;
    SubmitShape(std::move(op));
}

void Canvas::SubmitRoundedRect(bool outline, const RectF& rect, float radius, Color color,
                               float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    ShapeOp shape;
    shape.kind = outline ? ShapeOp::Kind::OutlineRoundedRect : ShapeOp::Kind::RoundedRect;
    shape.halfWidth = r.width * 0.5f;
    shape.halfHeight = r.height * 0.5f;
    // The radius cannot exceed half of the shorter side, so a 20 by 8 rectangle asked for radius
    // 10 gets 4. The halves are not negative after Normalized, which clamp needs for a valid
    // range.
    shape.radius = std::clamp(radius * scale, 0.0f, std::min(shape.halfWidth, shape.halfHeight));
    shape.thickness = std::max(0.0f, thickness * scale);
    shape.centre = r.Center();
    // One pixel wider on each side than the shape, so SubmitShape does not drop one whose exact
    // edge lies just outside the clip.
    shape.bounds = RectF{r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f};
    shape.color = color;
    Op op;
    op.data = shape;
    SubmitShape(std::move(op));
}

void Canvas::FillRoundedRect(const RectF& rect, float radius, Color color) {
    SubmitRoundedRect(false, rect, radius, color, 0.0f);
}

void Canvas::OutlineRoundedRect(const RectF& rect, float radius, Color color, float thickness) {
    SubmitRoundedRect(true, rect, radius, color, thickness);
}

void Canvas::FillCircle(Vec2 center, float radius, Color color) {
    const Vec2 c = TransformPoint(center);
    // Only the x scale is used, so a circle stays round under uneven scaling. A mirrored scale
    // counts by its size.
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    ShapeOp shape;
    shape.kind = ShapeOp::Kind::Circle;
    shape.centre = c;
    shape.radius = r;
    shape.bounds = RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f};
    shape.color = color;
    Op op;
    op.data = shape;
    SubmitShape(std::move(op));
}

void Canvas::OutlineCircle(Vec2 center, float radius, Color color, float thickness) {
    const Vec2 c = TransformPoint(center);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    ShapeOp shape;
    shape.kind = ShapeOp::Kind::OutlineCircle;
    shape.centre = c;
    shape.radius = r;
    shape.thickness = std::max(0.0f, thickness * scale);
    // Built from the radius alone, plus a pixel on each side; the thickness does not widen it.
    shape.bounds = RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f};
    shape.color = color;
    Op op;
    op.data = shape;
    SubmitShape(std::move(op));
}

void Canvas::DrawLine(Vec2 from, Vec2 to, Color color, float thickness) {
    const Vec2 a = TransformPoint(from);
    const Vec2 b = TransformPoint(to);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float half = std::max(0.0f, thickness * scale) * 0.5f;
    ShapeOp shape;
    shape.kind = ShapeOp::Kind::Line;
    shape.from = a;
    shape.to = b;
    // For a line this field holds half the thickness, unlike the outline shapes, which store all
    // of it.
    shape.thickness = half;
    // From (0, 0) to (10, 0) with thickness 4, half is 2 and the bounds are x -3, y -3, 16 wide
    // and 6 high. The margin also gives a level or upright line an area that is not empty.
    shape.bounds =
        RectF{std::min(a.x, b.x) - half - 1.0f, std::min(a.y, b.y) - half - 1.0f,
              std::fabs(a.x - b.x) + 2.0f * half + 2.0f, std::fabs(a.y - b.y) + 2.0f * half + 2.0f};
    shape.color = color;
    Op op;
    op.data = shape;
    SubmitShape(std::move(op));
}

// ---- Pictures ---------------------------------------------------------------------------------

void Canvas::DrawImage(const Image& image, const RectF& dest, const ImageDrawOptions& options) {
    if (image.IsEmpty() || (options.mask != nullptr && options.mask->IsEmpty())) {
        return;
    }
    const float fillAmount =
        std::isnan(options.fillAmount) ? 0.0f : std::clamp(options.fillAmount, 0.0f, 1.0f);
    // An amount of 0 shows nothing, but only if a fill method is chosen; with None the amount is
    // ignored.
    if (options.fill != FillMethod::None && fillAmount <= 0.0f) {
        return;
    }
    // Source part, clamped to the image, in pixels.
    const RectF whole{0.0f, 0.0f, static_cast<float>(image.Width()),
                      static_cast<float>(image.Height())};
    const RectF src = options.source.value_or(whole).Normalized().Intersect(whole);
    if (src.IsEmpty()) {
        return;
    }
    // Kept with its signs, because a negative width or height flips the picture when the axes are
    // built. The clip and the spans use the normalized box.
    const RectF d = TransformRect(dest);
    // Checked before PixelSpan, which has to turn these numbers into pixel indices.
    if (!IsDrawable(d) || (options.source && !IsDrawable(*options.source))) {
        return;
    }
    const RectF box = d.Normalized();
    const RectF area = box.Intersect(mClip);
    if (box.IsEmpty() || area.IsEmpty()) {
        return;
    }
    const float alpha = std::clamp(options.alpha, 0.0f, 1.0f) * Opacity() * options.tint.AlphaF();
    if (!(alpha > 0.0f)) {  // also NaN
        return;
    }
    // A horizontal or vertical fill only narrows the spans.
    Span cols = PixelSpan(area.x, area.Right(), mTarget.Width());
    Span rows = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (options.fill == FillMethod::Horizontal) {
        // For a box over x 0 to 200 and an amount of 0.25, visible is 50: columns 0 to 50 are
        // drawn, or 150 to 200 when inverted. The axes below still map the full box, so the
        // picture is cut off and not squeezed.
        const float visible = box.width * fillAmount;
        cols =
            options.fillInvert
                ? PixelSpan(std::max(area.x, box.Right() - visible), area.Right(), mTarget.Width())
                : PixelSpan(area.x, std::min(area.Right(), box.x + visible), mTarget.Width());
    } else if (options.fill == FillMethod::Vertical) {
        // With y pointing down, a vertical fill grows from the bottom edge upwards, and the
        // inverted one from the top downwards.
        const float visible = box.height * fillAmount;
        rows = options.fillInvert
                   ? PixelSpan(area.y, std::min(area.Bottom(), box.y + visible), mTarget.Height())
                   : PixelSpan(std::max(area.y, box.Bottom() - visible), area.Bottom(),
                               mTarget.Height());
    }
    if (cols.IsEmpty() || rows.IsEmpty()) {
        return;
    }
    ImageOp plan;
    plan.cols = cols;
    plan.rows = rows;
    // The box and source are passed whole rather than clipped, so clipping does not shift which
    // texel a pixel shows.
    plan.xAxis = AxisMap::For(box.x, box.width, d.width < 0.0f, src.x, src.width, options.bilinear);
    plan.yAxis =
        AxisMap::For(box.y, box.height, d.height < 0.0f, src.y, src.height, options.bilinear);
    // The alpha becomes a whole number out of 256, rounded: 0.5 gives 128 and 1.0 gives 256.
    plan.modulation =
        Modulation::From(static_cast<std::uint32_t>(alpha * 256.0f + 0.5f), options.tint);
    // A full radial fill is treated as a plain picture, which also lets it use the cache below. An
    // amount of 0.25 would give a sweep of a quarter turn.
    plan.radial = options.fill == FillMethod::Radial360 && fillAmount < 1.0f;
    plan.centre = box.Center();
    plan.sweep = fillAmount * 2.0f * std::numbers::pi_v<float>;
    plan.invert = options.fillInvert;
    if (options.mask != nullptr) {
        // Without its own area the mask covers the destination. It is normalized and mapped with
        // no flip, so mirroring the picture does not mirror the mask.
        const RectF m = TransformRect(options.maskArea.value_or(dest)).Normalized();
        if (!IsDrawable(m) || m.IsEmpty()) {
            return;
        }
        plan.maskX = AxisMap::For(m.x, m.width, false, 0.0f,
                                  static_cast<float>(options.mask->Width()), true);
        plan.maskY = AxisMap::For(m.y, m.height, false, 0.0f,
                                  static_cast<float>(options.mask->Height()), true);
        plan.maskTexels = options.mask->Premultiplied();
    }
    plan.texels = image.Premultiplied();
    // A scaled picture without a mask or a radial fill may be kept filtered.
    if (mFiltered && !plan.radial && plan.maskTexels == nullptr &&
        (plan.xAxis.Scales(cols.first) || plan.yAxis.Scales(rows.first))) {
        if (mRecording) {
            // Submit calls BeginFrame as well, but only after this lookup, so the lookup needs its
            // own call.
            mFiltered->BeginFrame();
        }
        // The key includes the axes and the visible spans, so an entry matches only when the same
        // texels are drawn at the same place with the same part showing.
        plan.kept = mFiltered->Find(
            FilteredRowCache::Key{plan.texels.get(), plan.xAxis, plan.yAxis, cols, rows},
            plan.texels);
        // A filled entry is read; one found but not yet filled is left for this draw to fill.
        plan.readKept = plan.kept != nullptr && plan.kept->Filled();
        // A draw not kept whole that would fit (its box moves, as a scrolled world's does) may
        // keep its rows filtered vertically, at most twice as many texels across as it draws.
        const auto texelsAcross = static_cast<std::size_t>(plan.xAxis.hi - plan.xAxis.lo + 2);
        if (plan.kept == nullptr && plan.yAxis.bilinear && plan.yAxis.Scales(rows.first) &&
            texelsAcross <= 2 * cols.Size() &&
            cols.Size() * rows.Size() * 4 + rows.Size() <= mFiltered->Budget()) {
            plan.kept = mFiltered->Find(
                FilteredRowCache::VerticalKey(plan.texels.get(), plan.xAxis, plan.yAxis, rows),
                plan.texels);
            plan.keptVertical = plan.kept != nullptr;
            plan.readKept = plan.kept != nullptr && plan.kept->Filled();
        }
    }
    Op op;
    TakeState(op);
    op.data = std::move(plan);
    Submit(std::move(op));
}

// ---- Text -------------------------------------------------------------------------------------

// The text is laid out here: glyph by glyph with its colour and place, its coverage copied, so
// that drawing it later needs neither the font nor the string.
void Canvas::DrawText(const Font& font, std::string_view utf8, const RectF& box,
                      const TextStyle& style) {
    if (utf8.empty()) {
        return;
    }
    // The transform moves and resizes the box but not the glyphs, which keep the size the font
    // gives them.
    const RectF b = TransformRect(box).Normalized();
    if (!IsDrawable(b)) {
        return;
    }
    // The wrap width is rounded down, so a line cannot use a fraction of a pixel that the box
    // lacks. Without wrapping 0 is passed.
    std::vector<std::string> lines = font.WrapLines(
        utf8, style.wrap ? static_cast<int>(std::floor(b.width)) : 0, style.colorMarkup);
    const int lineStep = font.LineHeight() + style.lineSpacing;
    // Spacing counts only between lines: three lines of height 20 with spacing 4 make 68, and
    // centred in a box 100 high they start 16 below its top.
    const int totalHeight =
        static_cast<int>(lines.size()) * font.LineHeight() +
        (lines.empty() ? 0 : static_cast<int>(lines.size() - 1) * style.lineSpacing);
    float top = b.y;
    if (style.vAlign == VAlign::Middle) {
        top = b.y + std::floor((b.height - static_cast<float>(totalHeight)) * 0.5f);
    } else if (style.vAlign == VAlign::Bottom) {
        top = b.Bottom() - static_cast<float>(totalHeight);
    }
    const float opacity = Opacity();
    TextOp text;
    text.clipX = PixelSpan(mClip.x, mClip.Right(), mTarget.Width());
    text.clipY = PixelSpan(mClip.y, mClip.Bottom(), mTarget.Height());
    // Lives outside the line loop, so a colour opened on one line carries on to the next. The
    // style's colour stays at the bottom and is not popped, so back() always has a value.
    std::vector<Color> colorStack{style.color};

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::u32string chars = DecodeUtf8(lines[li]);
        // Measured with the same markup setting as the drawing loop, so that tags do not push
        // centred or right-aligned lines aside.
        const int width = font.MeasureLine(lines[li], style.colorMarkup);
        float left = b.x;
        if (style.hAlign == HAlign::Center) {
            left = b.x + std::floor((b.width - static_cast<float>(width)) * 0.5f);
        } else if (style.hAlign == HAlign::Right) {
            left = b.Right() - static_cast<float>(width);
        }
        // The pen starts on a whole pixel and moves by whole numbers, so the glyph masks can be
        // copied without resampling.
        int penX = static_cast<int>(std::lround(left));
        const int lineTop = static_cast<int>(std::lround(top)) + static_cast<int>(li) * lineStep;
        // Reset for each line, so no kerning is applied across a line break. A colour tag inside a
        // line leaves it alone, and the letters around the tag are still kerned.
        char32_t previous = 0;
        for (std::size_t i = 0; i < chars.size();) {
            if (style.colorMarkup) {
                const MarkupTag tag = ReadMarkupTag(chars, i);
                // Length 0 means no tag starts here, and the character is drawn as text. A
                // recognised tag is skipped whole without moving the pen.
                if (tag.length > 0) {
                    if (tag.pop) {
                        if (colorStack.size() > 1) {
                            colorStack.pop_back();
                        }
                    } else if (tag.color) {
                        colorStack.push_back(*tag.color);
                    }
                    i += tag.length;
                    continue;
                }
            }
            const char32_t cp = chars[i++];
            if (previous != 0) {
                penX += font.Kerning(previous, cp);
            }
            previous = cp;
            const Glyph& glyph = font.GetGlyph(cp);
            const Color color = colorStack.back();
            const float baseAlpha = color.AlphaF() * opacity;
            const int gx = penX + glyph.offsetX;
            const int gy = lineTop + glyph.offsetY;
            // Advanced before the tests below, so spaces, transparent letters and clipped letters
            // still take up their width.
            penX += glyph.advance;
            if (glyph.width == 0 || !(baseAlpha > 0.0f)) {
                continue;
            }
            // A glyph with no pixel inside the clip is left out before its mask is copied, which
            // keeps long scrolled text cheap to record.
            if (std::max(gx, text.clipX.first) >= std::min(gx + glyph.width, text.clipX.end) ||
                std::max(gy, text.clipY.first) >= std::min(gy + glyph.height, text.clipY.end)) {
                continue;
            }
            canvas_ops::GlyphDraw draw;
            draw.x = gx;
            draw.y = gy;
            draw.width = glyph.width;
            draw.height = glyph.height;
            // An offset and not a pointer, since masks may move in memory as it grows. If the
            // first glyph adds 80 values, the second starts at 80.
            draw.coverage = static_cast<std::uint32_t>(text.masks.size());
            draw.color = color;
            draw.alpha256 = static_cast<std::uint32_t>(baseAlpha * 256.0f + 0.5f);
            text.masks.insert(text.masks.end(), glyph.coverage.begin(), glyph.coverage.end());
            text.glyphs.push_back(draw);
        }
    }
    if (text.glyphs.empty()) {
        return;
    }
    Op op;
    TakeState(op);
    op.data = std::move(text);
    Submit(std::move(op));
}

}  // namespace engine
