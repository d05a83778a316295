#include "engine/render/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/render/canvas_rows.hpp"
#include "engine/render/picture_rows.hpp"
#include "engine/render/text_markup.hpp"

namespace engine {

using canvas_rows::Modulation;
using canvas_rows::SoftClipCoverage;
using canvas_rows::ToAlpha;
using picture_rows::AxisMap;
using picture_rows::ColumnMap;
using picture_rows::FetchRow;
using picture_rows::FilteredRowCache;
using picture_rows::Span;

namespace {

// A rectangle whose numbers can be turned into pixel indices: finite and not absurdly far off.
bool IsDrawable(const RectF& r) {
    constexpr float kFar = 1.0e7f;
    for (float v : {r.x, r.y, r.width, r.height}) {
        if (!(std::fabs(v) < kFar)) {  // also false for NaN
            return false;
        }
    }
    return true;
}

Span PixelSpan(float lo, float hi, int limit) {
    if (std::isnan(lo) || std::isnan(hi)) {
        return Span{0, 0};
    }
    const float a = std::ceil(lo - 0.5f);
    const float b = std::ceil(hi - 0.5f);
    const int first = static_cast<int>(std::clamp(a, 0.0f, static_cast<float>(limit)));
    const int end = static_cast<int>(std::clamp(b, 0.0f, static_cast<float>(limit)));
    return Span{first, std::max(first, end)};
}

float RoundedBoxDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(px - cx) - (hw - r);
    const float qy = std::fabs(py - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float CoverageFromDistance(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// FillShape's peak for shapes it must test pixel by pixel.
constexpr float kNotConvex = std::numeric_limits<float>::quiet_NaN();

std::uint8_t* TargetRow(Image& target, int y) {
    return target.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.Pitch());
}

// The per-thread buffers of the row drawing, kept between draws.
struct RowScratch {
    ColumnMap columns;                    // of the picture
    ColumnMap maskColumns;                // of the alpha mask
    std::vector<std::uint32_t> filtered;  // a source row filtered vertically (+1 spare)
    std::vector<std::uint32_t> pixels;    // a target row span of premultiplied texels
    std::vector<std::uint32_t> maskFiltered;
    std::vector<std::uint32_t> maskTexels;
    std::vector<std::uint8_t> mask;  // a target row span of coverage
    std::vector<std::uint8_t> mask2;
    std::vector<float> coverage;
    std::vector<canvas_rows::SoftClip> softClips;
    SoftClipCoverage soft;
};

RowScratch& Scratch() {
    thread_local RowScratch scratch;
    return scratch;
}

// Splits [first, end) at the inner columns of the soft clips: `draw(a, b, masked)` for the
// pieces, masked outside [innerFirst, innerEnd).
template <typename Draw>
void SplitAtInner(int first, int end, int innerFirst, int innerEnd, Draw&& draw) {
    const int a = std::clamp(innerFirst, first, end);
    const int b = std::clamp(innerEnd, a, end);
    if (first < a) {
        draw(first, a, true);
    }
    if (a < b) {
        draw(a, b, false);
    }
    if (b < end) {
        draw(b, end, true);
    }
}

}  // namespace

Canvas::Canvas(int width, int height)
    : mTarget(width, height),
      mFiltered(std::make_unique<FilteredRowCache>(mTarget.ByteSize() * 4)) {
    RecomputeClip();
}

Canvas::~Canvas() = default;
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

void Canvas::SetFilterCacheBudget(std::size_t bytes) {
    if (!mFiltered) {  // moved from
        mFiltered = std::make_unique<FilteredRowCache>(bytes);
    }
    mFiltered->SetBudget(bytes);
}

std::size_t Canvas::FilterCacheBytes() const {
    return mFiltered ? mFiltered->BytesUsed() : 0;
}

void Canvas::Clear(Color color) {
    mTarget.Fill(color);
    mOpaque = color.a == 255;
}

void Canvas::RecomputeClip() {
    RectF clip{0.0f, 0.0f, static_cast<float>(mTarget.Width()),
               static_cast<float>(mTarget.Height())};
    for (const ClipEntry& entry : mClips) {
        clip = clip.Intersect(entry.rect);
    }
    mClip = clip;
}

void Canvas::PushClip(const RectF& rect, float softEdge) {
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

RectF Canvas::TransformRect(const RectF& r) const {
    if (mTransforms.empty()) {
        return r;
    }
    const Transform& t = mTransforms.back();
    return {r.x * t.scale.x + t.translate.x, r.y * t.scale.y + t.translate.y, r.width * t.scale.x,
            r.height * t.scale.y};
}

void Canvas::PushOpacity(float factor) {
    mOpacity.push_back(Opacity() * (std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f)));
}

void Canvas::PopOpacity() {
    if (!mOpacity.empty()) {
        mOpacity.pop_back();
    }
}

const SoftClipCoverage& Canvas::SoftClips(int first, int end) const {
    std::vector<canvas_rows::SoftClip>& clips = Scratch().softClips;
    clips.clear();
    for (const ClipEntry& e : mClips) {
        if (e.softEdge > 0.0f) {
            clips.push_back(canvas_rows::SoftClip{e.rect, e.softEdge});
        }
    }
    SoftClipCoverage& soft = Scratch().soft;
    soft.Prepare(clips, first, end);
    return soft;
}

namespace {

// The first x in [first, end) where `test` holds, for a test that once true stays true along x
// (`end` when it never holds).
template <typename Test>
int FirstWhere(int first, int end, Test&& test) {
    while (first < end) {
        const int mid = first + (end - first) / 2;
        if (test(mid)) {
            end = mid;
        } else {
            first = mid + 1;
        }
    }
    return first;
}

}  // namespace

// Shapes with a coverage per pixel: each row's alphas (the colour's, the coverage and the soft
// clips' fading) into a coverage row, then one blend of the row.
template <typename Coverage>
void Canvas::FillShape(const RectF& bounds, Color color, Coverage&& coverage, float peakX) {
    const RectF area = bounds.Normalized().Intersect(mClip);
    if (area.IsEmpty()) {
        return;
    }
    const float baseAlpha = color.AlphaF() * Opacity();
    if (!(baseAlpha > 0.0f)) {  // also NaN
        return;
    }
    const Span xs = PixelSpan(area.x, area.Right(), mTarget.Width());
    const Span ys = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (xs.IsEmpty()) {
        return;
    }
    const SoftClipCoverage& soft = SoftClips(xs.first, xs.end);
    std::vector<float>& factors = Scratch().coverage;
    std::vector<std::uint8_t>& mask = Scratch().mask;
    factors.resize(xs.Size());
    mask.resize(xs.Size());
    // Convex shapes: the first column right of the peak (where the coverage stops rising).
    const bool convex = !std::isnan(peakX);
    const int middle =
        convex ? FirstWhere(xs.first, xs.end,
                            [peakX](int x) { return static_cast<float>(x) + 0.5f - peakX >= 0.0f; })
               : xs.first;
    for (int y = ys.first; y < ys.end; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        auto alphaAt = [&](int x) {
            return baseAlpha * coverage(static_cast<float>(x) + 0.5f, py);
        };
        // Pixels [first, end) have some coverage, [fullFirst, fullEnd) all of it.
        int first = xs.first;
        int end = xs.end;
        int fullFirst = end;
        int fullEnd = end;
        if (convex) {
            // Rising left of the middle, falling right of it: full pixels form one run around
            // the middle, covered ones a run around that.
            first = FirstWhere(xs.first, middle, [&](int x) { return alphaAt(x) > 0.0f; });
            fullFirst = FirstWhere(first, middle, [&](int x) { return alphaAt(x) >= baseAlpha; });
            fullEnd = FirstWhere(middle, xs.end, [&](int x) { return !(alphaAt(x) >= baseAlpha); });
            end = FirstWhere(fullEnd, xs.end, [&](int x) { return !(alphaAt(x) > 0.0f); });
            if (first >= end) {
                continue;
            }
        }
        float* f = factors.data() - xs.first;
        std::uint8_t* m = mask.data() - xs.first;
        std::uint8_t* row = TargetRow(mTarget, y);
        // Pixels [a, b) with their coverage computed.
        auto blendCovered = [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                f[x] = alphaAt(x);
            }
            for (int x = a; x < b; ++x) {
                m[x] = static_cast<std::uint8_t>(ToAlpha(f[x]));
            }
            canvas_rows::BlendColour(color, 0, m + a, row + a * 4, static_cast<std::size_t>(b - a),
                                     mOpaque);
        };
        if (soft.Active()) {
            // The full run's alpha is faded too; it goes with the rest.
            for (int x = fullFirst; x < fullEnd; ++x) {
                f[x] = baseAlpha;
            }
            for (int x = first; x < fullFirst; ++x) {
                f[x] = alphaAt(x);
            }
            for (int x = fullEnd; x < end; ++x) {
                f[x] = alphaAt(x);
            }
            soft.MultiplyRow(y, first, end, f + first);
            for (int x = first; x < end; ++x) {
                m[x] = static_cast<std::uint8_t>(ToAlpha(f[x]));
            }
            canvas_rows::BlendColour(color, 0, m + first, row + first * 4,
                                     static_cast<std::size_t>(end - first), mOpaque);
            continue;
        }
        blendCovered(first, fullFirst);
        canvas_rows::BlendColour(color, ToAlpha(baseAlpha), nullptr, row + fullFirst * 4,
                                 static_cast<std::size_t>(fullEnd - fullFirst), mOpaque);
        blendCovered(fullEnd, end);
    }
}

void Canvas::FillRect(const RectF& rect, Color color) {
    const RectF area = TransformRect(rect).Normalized().Intersect(mClip);
    const float baseAlpha = color.AlphaF() * Opacity();
    const std::uint32_t alpha = ToAlpha(baseAlpha);
    if (area.IsEmpty() || alpha == 0) {
        return;
    }
    const Span xs = PixelSpan(area.x, area.Right(), mTarget.Width());
    const Span ys = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (xs.IsEmpty()) {
        return;
    }
    const SoftClipCoverage& soft = SoftClips(xs.first, xs.end);
    std::vector<std::uint8_t>& mask = Scratch().mask;
    std::vector<float>& factors = Scratch().coverage;
    mask.resize(xs.Size());
    factors.resize(xs.Size());
    for (int y = ys.first; y < ys.end; ++y) {
        std::uint8_t* row = TargetRow(mTarget, y);
        if (!soft.Active()) {
            canvas_rows::BlendColour(color, alpha, nullptr, row + xs.first * 4, xs.Size(), mOpaque);
            continue;
        }
        // The fading edges with their coverage, the inside (if the row has one) at one alpha.
        const bool inside = soft.RowInside(y);
        SplitAtInner(xs.first, xs.end, inside ? soft.InnerFirst() : xs.end,
                     inside ? soft.InnerEnd() : xs.end, [&](int a, int b, bool masked) {
                         if (!masked) {
                             canvas_rows::BlendColour(color, alpha, nullptr, row + a * 4,
                                                      static_cast<std::size_t>(b - a), mOpaque);
                             return;
                         }
                         std::uint8_t* m = mask.data() + (a - xs.first);
                         float* f = factors.data() + (a - xs.first);
                         std::fill(f, f + (b - a), baseAlpha);
                         soft.MultiplyRow(y, a, b, f);
                         for (int i = 0; i < b - a; ++i) {
                             m[i] = static_cast<std::uint8_t>(ToAlpha(f[i]));
                         }
                         canvas_rows::BlendColour(color, 0, m, row + a * 4,
                                                  static_cast<std::size_t>(b - a), mOpaque);
                     });
    }
}

void Canvas::OutlineRect(const RectF& rect, Color color, float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : mTransforms.back().scale.x;
    const float t = std::max(0.0f, thickness * std::fabs(scale));
    if (t <= 0.0f || r.IsEmpty()) {
        return;
    }
    if (t * 2.0f >= r.width || t * 2.0f >= r.height) {
        FillShape(
            r, color, [](float, float) { return 1.0f; }, kNotConvex);
        return;
    }
    const RectF inner{r.x + t, r.y + t, r.width - 2.0f * t, r.height - 2.0f * t};
    FillShape(
        r, color,
        [inner](float px, float py) {
            return inner.Contains({px, py}) ? 0.0f : 1.0f;
        },
        kNotConvex);
}

void Canvas::FillRoundedRect(const RectF& rect, float radius, Color color) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float hw = r.width * 0.5f;
    const float hh = r.height * 0.5f;
    const float rad = std::clamp(radius * scale, 0.0f, std::min(hw, hh));
    const Vec2 c = r.Center();
    FillShape(
        RectF{r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f}, color,
        [=](float px, float py) {
            return CoverageFromDistance(RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad));
        },
        c.x);
}

void Canvas::OutlineRoundedRect(const RectF& rect, float radius, Color color, float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float hw = r.width * 0.5f;
    const float hh = r.height * 0.5f;
    const float rad = std::clamp(radius * scale, 0.0f, std::min(hw, hh));
    const float t = std::max(0.0f, thickness * scale);
    const Vec2 c = r.Center();
    FillShape(
        RectF{r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f}, color,
        [=](float px, float py) {
            const float d = RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad);
            return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
        },
        kNotConvex);
}

void Canvas::FillCircle(Vec2 center, float radius, Color color) {
    const Vec2 c = TransformPoint(center);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    FillShape(
        RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f}, color,
        [=](float px, float py) {
            return CoverageFromDistance(std::hypot(px - c.x, py - c.y) - r);
        },
        c.x);
}

void Canvas::OutlineCircle(Vec2 center, float radius, Color color, float thickness) {
    const Vec2 c = TransformPoint(center);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    const float t = std::max(0.0f, thickness * scale);
    FillShape(
        RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f}, color,
        [=](float px, float py) {
            const float d = std::hypot(px - c.x, py - c.y) - r;
            return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
        },
        kNotConvex);
}

void Canvas::DrawLine(Vec2 from, Vec2 to, Color color, float thickness) {
    const Vec2 a = TransformPoint(from);
    const Vec2 b = TransformPoint(to);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float half = std::max(0.0f, thickness * scale) * 0.5f;
    const RectF bounds{std::min(a.x, b.x) - half - 1.0f, std::min(a.y, b.y) - half - 1.0f,
                       std::fabs(a.x - b.x) + 2.0f * half + 2.0f,
                       std::fabs(a.y - b.y) + 2.0f * half + 2.0f};
    const Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    FillShape(
        bounds, color,
        [=](float px, float py) {
            const Vec2 ap{px - a.x, py - a.y};
            const float t =
                len2 > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
            const float dx = ap.x - ab.x * t;
            const float dy = ap.y - ab.y * t;
            return CoverageFromDistance(std::sqrt(dx * dx + dy * dy) - half);
        },
        kNotConvex);
}

// A picture draw worked out once: which target pixels, which texels, how they are scaled.
struct Canvas::ImageDraw {
    const Image* image = nullptr;
    AxisMap xAxis;
    AxisMap yAxis;
    Span cols{0, 0};  // target pixels drawn (a horizontal or vertical fill already applied)
    Span rows{0, 0};
    Modulation modulation;
    // A radial fill short of the whole turn.
    bool radial = false;
    Vec2 centre;
    float sweep = 0.0f;
    bool invert = false;
    // The alpha mask.
    const Image* mask = nullptr;
    AxisMap maskX;
    AxisMap maskY;
};

namespace {

// The pixels of row y, columns `cols`, inside a radial fill's sweep: those whose angle
// (clockwise from 12 o'clock around the centre; anticlockwise with `invert`) is not past the
// sweep. Left and right of the centre the angle changes monotonically along a row, so each side
// holds one run, found by a search that starts at the row before's change (`hints`, one per side,
// kept between the rows of a draw; it moves little from row to row). Returns the number of runs
// (0 to 2) written to `runs`.
struct RadialHints {
    int change[2] = {-1, -1};
};

// The first x in (lo, hi] where `differs` holds, for a test false at lo, true at hi and from its
// first true on true: first a gallop out from `hint`, then bisection.
template <typename Differs>
int FirstDiffering(int lo, int hi, int hint, Differs&& differs) {
    if (hint > lo && hint < hi) {
        if (differs(hint)) {
            hi = hint;
            for (int step = 1; hi - step > lo; step *= 2) {
                if (!differs(hi - step)) {
                    lo = hi - step;
                    break;
                }
                hi -= step;
            }
        } else {
            lo = hint;
            for (int step = 1; lo + step < hi; step *= 2) {
                if (differs(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
            }
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (differs(mid) ? hi : lo) = mid;
    }
    return hi;
}

int RadialRuns(Vec2 centre, float sweep, bool invert, int y, Span cols, Span runs[2],
               RadialHints& hints) {
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    const float dy = centre.y - (static_cast<float>(y) + 0.5f);
    auto shown = [&](int x) {
        float angle = std::atan2(static_cast<float>(x) + 0.5f - centre.x, dy);
        if (angle < 0.0f) {
            angle += kTurn;
        }
        if (invert) {
            angle = kTurn - angle;
        }
        return !(angle > sweep);
    };
    auto leftOfCentre = [&](int x) { return static_cast<float>(x) + 0.5f - centre.x < 0.0f; };
    // The first column right of (or on) the centre: estimated, then settled by the test itself.
    int middle = static_cast<int>(std::clamp(
        std::ceil(centre.x - 0.5f), static_cast<float>(cols.first), static_cast<float>(cols.end)));
    while (middle > cols.first && !leftOfCentre(middle - 1)) {
        --middle;
    }
    while (middle < cols.end && leftOfCentre(middle)) {
        ++middle;
    }
    int count = 0;
    const Span parts[2] = {Span{cols.first, middle}, Span{middle, cols.end}};
    // Left of the centre every angle is at least a half turn, right of it (or on it) at most one
    // (the other way round when inverted): with the sweep clearly short of or past the half turn,
    // a side is all hidden or all shown without testing its pixels. The margins hold the float
    // rounding of the angles near the half turn.
    constexpr float kShortOfHalfTurn = 3.14f;
    constexpr float kPastHalfTurn = 3.1416f;
    for (int side = 0; side < 2; ++side) {
        const Span part = parts[side];
        if (part.IsEmpty()) {
            continue;
        }
        const bool laterHalf = (side == 0) != invert;
        if (laterHalf && sweep < kShortOfHalfTurn) {
            continue;
        }
        const bool whole = !laterHalf && sweep > kPastHalfTurn;
        const bool first = whole || shown(part.first);
        const bool last = whole || shown(part.end - 1);
        Span run{0, 0};
        if (first && last) {
            run = part;
        } else if (first || last) {
            // The change between shown and hidden lies in (part.first, part.end - 1].
            const int change = FirstDiffering(part.first, part.end - 1, hints.change[side],
                                              [&](int x) { return shown(x) != first; });
            hints.change[side] = change;
            run = first ? Span{part.first, change} : Span{change, part.end};
        }
        if (run.IsEmpty()) {
            continue;
        }
        if (count > 0 && runs[count - 1].end == run.first) {
            runs[count - 1].end = run.end;
        } else {
            runs[count++] = run;
        }
    }
    return count;
}

}  // namespace

bool Canvas::PlanImage(const Image& image, const RectF& dest, const ImageDrawOptions& options,
                       ImageDraw* plan) const {
    if (image.IsEmpty() || (options.mask != nullptr && options.mask->IsEmpty())) {
        return false;
    }
    const float fillAmount =
        std::isnan(options.fillAmount) ? 0.0f : std::clamp(options.fillAmount, 0.0f, 1.0f);
    if (options.fill != FillMethod::None && fillAmount <= 0.0f) {
        return false;
    }
    // Source part, clamped to the image, in pixels.
    const RectF whole{0.0f, 0.0f, static_cast<float>(image.Width()),
                      static_cast<float>(image.Height())};
    const RectF src = options.source.value_or(whole).Normalized().Intersect(whole);
    if (src.IsEmpty()) {
        return false;
    }
    const RectF d = TransformRect(dest);
    if (!IsDrawable(d) || (options.source && !IsDrawable(*options.source))) {
        return false;
    }
    const RectF box = d.Normalized();
    const RectF area = box.Intersect(mClip);
    if (box.IsEmpty() || area.IsEmpty()) {
        return false;
    }
    const float alpha = std::clamp(options.alpha, 0.0f, 1.0f) * Opacity() * options.tint.AlphaF();
    if (!(alpha > 0.0f)) {  // also NaN
        return false;
    }
    // A horizontal or vertical fill only narrows the spans.
    Span cols = PixelSpan(area.x, area.Right(), mTarget.Width());
    Span rows = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (options.fill == FillMethod::Horizontal) {
        const float visible = box.width * fillAmount;
        cols =
            options.fillInvert
                ? PixelSpan(std::max(area.x, box.Right() - visible), area.Right(), mTarget.Width())
                : PixelSpan(area.x, std::min(area.Right(), box.x + visible), mTarget.Width());
    } else if (options.fill == FillMethod::Vertical) {
        const float visible = box.height * fillAmount;
        rows = options.fillInvert
                   ? PixelSpan(area.y, std::min(area.Bottom(), box.y + visible), mTarget.Height())
                   : PixelSpan(std::max(area.y, box.Bottom() - visible), area.Bottom(),
                               mTarget.Height());
    }
    if (cols.IsEmpty() || rows.IsEmpty()) {
        return false;
    }
    plan->image = &image;
    plan->cols = cols;
    plan->rows = rows;
    plan->xAxis =
        AxisMap::For(box.x, box.width, d.width < 0.0f, src.x, src.width, options.bilinear);
    plan->yAxis =
        AxisMap::For(box.y, box.height, d.height < 0.0f, src.y, src.height, options.bilinear);
    plan->modulation =
        Modulation::From(static_cast<std::uint32_t>(alpha * 256.0f + 0.5f), options.tint);
    plan->radial = options.fill == FillMethod::Radial360 && fillAmount < 1.0f;
    plan->centre = box.Center();
    plan->sweep = fillAmount * 2.0f * std::numbers::pi_v<float>;
    plan->invert = options.fillInvert;
    plan->mask = options.mask;
    if (options.mask != nullptr) {
        const RectF m = TransformRect(options.maskArea.value_or(dest)).Normalized();
        if (!IsDrawable(m) || m.IsEmpty()) {
            return false;
        }
        plan->maskX = AxisMap::For(m.x, m.width, false, 0.0f,
                                   static_cast<float>(options.mask->Width()), true);
        plan->maskY = AxisMap::For(m.y, m.height, false, 0.0f,
                                   static_cast<float>(options.mask->Height()), true);
    }
    return true;
}

// Row by row: the runs of the row (the whole span, or a radial fill's runs), the source row
// filtered once (or read from the rows an earlier, equal draw kept), the coverage (alpha mask,
// soft clips) where the row needs it, then one blend per run.
void Canvas::DrawImageRows(const ImageDraw& plan) {
    RowScratch& s = Scratch();
    const Span cols = plan.cols;
    const std::size_t count = cols.Size();
    const std::shared_ptr<const Image::PremultipliedRows> texelRows = plan.image->Premultiplied();
    // A scaled picture without a mask or a radial fill may be kept filtered.
    FilteredRowCache::Entry* kept = nullptr;
    if (mFiltered && !plan.radial && plan.mask == nullptr &&
        (plan.xAxis.Scales(cols.first) || plan.yAxis.Scales(plan.rows.first))) {
        kept = mFiltered->Find(
            FilteredRowCache::Key{texelRows.get(), plan.xAxis, plan.yAxis, cols, plan.rows},
            texelRows);
    }
    const bool readKept = kept != nullptr && kept->Filled();
    if (!readKept) {
        s.columns.Build(plan.xAxis, cols);
    }
    if (plan.mask != nullptr) {
        s.maskColumns.Build(plan.maskX, cols);
    }
    const SoftClipCoverage& soft = SoftClips(cols.first, cols.end);
    const std::shared_ptr<const Image::PremultipliedRows> maskRows =
        plan.mask != nullptr ? plan.mask->Premultiplied() : nullptr;
    s.mask.resize(count);
    s.mask2.resize(count);
    std::uint8_t* const target = mTarget.Data();
    const auto pitch = static_cast<std::size_t>(mTarget.Pitch());
    RadialHints hints;
    for (int y = plan.rows.first; y < plan.rows.end; ++y) {
        Span runs[2] = {cols, cols};
        const int runCount =
            plan.radial ? RadialRuns(plan.centre, plan.sweep, plan.invert, y, cols, runs, hints)
                        : 1;
        if (runCount == 0) {
            continue;
        }
        std::uint8_t* row = target + static_cast<std::size_t>(y) * pitch;
        std::uint32_t* const rowTexels = reinterpret_cast<std::uint32_t*>(row + cols.first * 4);
        const int keptRow = y - plan.rows.first;
        // Opaque texels at full strength over the whole span replace the target: they are
        // filtered (or copied from the kept rows) straight into it.
        const bool plainDraw =
            !plan.radial && !soft.Active() && plan.mask == nullptr && plan.modulation.IsIdentity();
        const std::uint32_t* texels = nullptr;
        bool opaque = false;
        if (readKept) {
            texels = kept->Row(keptRow);
            opaque = kept->Opaque(keptRow);
            if (plainDraw && opaque) {
                std::memcpy(rowTexels, texels, count * 4);
                continue;
            }
        } else {
            int y0 = 0;
            std::uint32_t fy = 0;
            plan.yAxis.Map(y, &y0, &fy);
            const int y1 = fy != 0 ? y0 + 1 : y0;
            const bool replace = plainDraw && texelRows->Opaque(y0) && texelRows->Opaque(y1);
            // The columns the runs draw.
            const Span need{runs[0].first - cols.first, runs[runCount - 1].end - cols.first};
            std::uint32_t* into =
                kept != nullptr ? kept->MutableRow(keptRow) : (replace ? rowTexels : nullptr);
            texels = FetchRow(*texelRows, s.columns, y0, y1, fy, s.filtered, s.pixels, into,
                              &opaque, need);
            if (kept != nullptr) {
                kept->SetOpaque(keptRow, opaque);
                if (replace) {
                    std::memcpy(rowTexels, texels, count * 4);
                }
            }
            if (replace) {
                continue;
            }
        }
        const bool copy = opaque && plan.modulation.IsIdentity();
        // Coverage: the mask's alpha over the whole span, the soft clips' fading where it is
        // below 1 (edges only for a row inside the fading).
        const bool inside = !soft.Active() || soft.RowInside(y);
        const bool masked = plan.mask != nullptr || !inside;
        int innerFirst = cols.end;
        int innerEnd = cols.end;
        if (plan.mask != nullptr) {
            int m0 = 0;
            std::uint32_t mfy = 0;
            plan.maskY.Map(y, &m0, &mfy);
            bool maskOpaque = false;
            const std::uint32_t* m =
                FetchRow(*maskRows, s.maskColumns, m0, mfy != 0 ? m0 + 1 : m0, mfy, s.maskFiltered,
                         s.maskTexels, nullptr, &maskOpaque, Span{0, static_cast<int>(count)});
            for (std::size_t i = 0; i < count; ++i) {
                s.mask[i] = static_cast<std::uint8_t>(m[i] >> 24);
            }
            if (soft.Active()) {
                soft.Row(y, cols.first, cols.end, s.mask2.data());
                canvas_rows::MultiplyMask(s.mask.data(), s.mask2.data(), count);
            }
        } else if (!inside) {
            soft.Row(y, cols.first, cols.end, s.mask.data());
        } else if (soft.Active()) {
            innerFirst = std::clamp(soft.InnerFirst(), cols.first, cols.end);
            innerEnd = std::clamp(soft.InnerEnd(), innerFirst, cols.end);
            soft.Row(y, cols.first, innerFirst, s.mask.data());
            soft.Row(y, innerEnd, cols.end, s.mask.data() + (innerEnd - cols.first));
        }
        auto blend = [&](int a, int b, bool withMask) {
            const auto offset = static_cast<std::size_t>(a - cols.first);
            if (copy && !withMask) {
                std::memcpy(row + a * 4, texels + offset, static_cast<std::size_t>(b - a) * 4);
                return;
            }
            canvas_rows::BlendSprite(texels + offset, false, plan.modulation,
                                     withMask ? s.mask.data() + offset : nullptr, row + a * 4,
                                     static_cast<std::size_t>(b - a), mOpaque);
        };
        for (int r = 0; r < runCount; ++r) {
            if (masked || !soft.Active()) {
                blend(runs[r].first, runs[r].end, masked);
            } else {
                SplitAtInner(runs[r].first, runs[r].end, innerFirst, innerEnd, blend);
            }
        }
    }
    if (kept != nullptr && !readKept) {
        kept->MarkFilled();
    }
}

void Canvas::DrawImage(const Image& image, const RectF& dest, const ImageDrawOptions& options) {
    ImageDraw plan;
    if (PlanImage(image, dest, options, &plan)) {
        DrawImageRows(plan);
    }
}

void Canvas::DrawText(const Font& font, std::string_view utf8, const RectF& box,
                      const TextStyle& style) {
    if (utf8.empty()) {
        return;
    }
    const RectF b = TransformRect(box).Normalized();
    if (!IsDrawable(b)) {
        return;
    }
    std::vector<std::string> lines = font.WrapLines(
        utf8, style.wrap ? static_cast<int>(std::floor(b.width)) : 0, style.colorMarkup);
    const int lineStep = font.LineHeight() + style.lineSpacing;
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
    const Span clipX = PixelSpan(mClip.x, mClip.Right(), mTarget.Width());
    const Span clipY = PixelSpan(mClip.y, mClip.Bottom(), mTarget.Height());
    const SoftClipCoverage& soft = SoftClips(clipX.first, clipX.end);
    std::vector<std::uint8_t>& mask = Scratch().mask;
    std::vector<std::uint8_t>& fading = Scratch().mask2;
    std::vector<Color> colorStack{style.color};

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::u32string text = DecodeUtf8(lines[li]);
        const int width = font.MeasureLine(lines[li], style.colorMarkup);
        float left = b.x;
        if (style.hAlign == HAlign::Center) {
            left = b.x + std::floor((b.width - static_cast<float>(width)) * 0.5f);
        } else if (style.hAlign == HAlign::Right) {
            left = b.Right() - static_cast<float>(width);
        }
        int penX = static_cast<int>(std::lround(left));
        const int lineTop = static_cast<int>(std::lround(top)) + static_cast<int>(li) * lineStep;
        char32_t previous = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (style.colorMarkup) {
                const MarkupTag tag = ReadMarkupTag(text, i);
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
            const char32_t cp = text[i++];
            if (previous != 0) {
                penX += font.Kerning(previous, cp);
            }
            previous = cp;
            const Glyph& glyph = font.GetGlyph(cp);
            const Color color = colorStack.back();
            const float baseAlpha = color.AlphaF() * opacity;
            const int gx = penX + glyph.offsetX;
            const int gy = lineTop + glyph.offsetY;
            penX += glyph.advance;
            if (glyph.width == 0 || !(baseAlpha > 0.0f)) {
                continue;
            }
            const int x0 = std::max(gx, clipX.first);
            const int x1 = std::min(gx + glyph.width, clipX.end);
            const int y0 = std::max(gy, clipY.first);
            const int y1 = std::min(gy + glyph.height, clipY.end);
            if (x0 >= x1) {
                continue;
            }
            const auto alpha256 = static_cast<std::uint32_t>(baseAlpha * 256.0f + 0.5f);
            const auto count = static_cast<std::size_t>(x1 - x0);
            mask.resize(count);
            fading.resize(count);
            const bool columnsInside = x0 >= soft.InnerFirst() && x1 <= soft.InnerEnd();
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* cov = glyph.coverage.data() +
                                          static_cast<std::size_t>((y - gy) * glyph.width) +
                                          (x0 - gx);
                std::uint8_t* out = TargetRow(mTarget, y) + x0 * 4;
                if (!soft.Active() || (columnsInside && soft.RowInside(y))) {
                    canvas_rows::BlendGlyphRow(color, alpha256, cov, out, count);
                    continue;
                }
                // The glyph's coverage at the colour's alpha, faded by the soft clips.
                for (std::size_t k = 0; k < count; ++k) {
                    mask[k] = static_cast<std::uint8_t>(
                        std::min<std::uint32_t>((cov[k] * alpha256 + 128) >> 8, 255));
                }
                soft.Row(y, x0, x1, fading.data());
                canvas_rows::MultiplyMask(mask.data(), fading.data(), count);
                canvas_rows::BlendColour(color, 0, mask.data(), out, count, mOpaque);
            }
        }
    }
}

}  // namespace engine
