// The canvas's operations drawn piece by piece: shapes and rectangles a coverage row at a time,
// pictures a filtered source row at a time, text a glyph row at a time. Every kind of drawing
// ends in a row kernel of canvas_rows.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <vector>

#include "engine/render/canvas_ops.hpp"

namespace engine::canvas_ops {

using canvas_rows::SoftClipCoverage;
using canvas_rows::ToAlpha;
using picture_rows::ColumnMap;
using picture_rows::FetchRow;

namespace {

inline float CoverageFromDistance(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

float RoundedBoxDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(px - cx) - (hw - r);
    const float qy = std::fabs(py - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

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
};

RowScratch& Scratch() {
    thread_local RowScratch scratch;
    return scratch;
}

// The soft clips' coverage of an operation's pixels (inactive without soft clips).
const SoftClipCoverage& SoftClips(const OpState& state) {
    static const SoftClipCoverage kNone;
    return state.softCoverage ? *state.softCoverage : kNone;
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

// ---- Clear ----------------------------------------------------------------------------------

void DrawClear(const ClearOp& op, Image& target, const Piece& piece) {
    if (piece.rows.IsEmpty() || piece.cols.IsEmpty()) {
        return;
    }
    const std::uint8_t pixel[4] = {op.color.r, op.color.g, op.color.b, op.color.a};
    std::uint8_t* first = TargetRow(target, piece.rows.first) + piece.cols.first * 4;
    for (int x = 0; x < piece.cols.end - piece.cols.first; ++x) {
        std::memcpy(first + x * 4, pixel, 4);
    }
    const std::size_t bytes = piece.cols.Size() * 4;
    for (int y = piece.rows.first + 1; y < piece.rows.end; ++y) {
        std::memcpy(TargetRow(target, y) + piece.cols.first * 4, first, bytes);
    }
}

// ---- Shapes ---------------------------------------------------------------------------------

// FillShape's peak for shapes it must test pixel by pixel.
constexpr float kNotConvex = std::numeric_limits<float>::quiet_NaN();

// No two rows of the shape are known to have the same coverage.
constexpr auto kRowsDiffer = [](float) { return false; };

// Shapes with a coverage per pixel: each row's alphas (the colour's, the coverage and the soft
// clips' fading) into a coverage row, then one blend of the row. `peakX`: for a convex shape
// symmetric about x = peakX (coverage never falls towards it along a row), which lets rows skip
// the coverage test where it is 0 or 1; NaN otherwise. `sameRows(py)`: every row for which it
// holds has the same coverage (the straight part of a rounded rectangle), worked out once.
template <typename Coverage, typename SameRows>
void FillShape(const OpState& state, const RectF& bounds, Color color, float opacity,
               Coverage&& coverage, float peakX, SameRows&& sameRows, Image& target,
               const Piece& piece) {
    const RectF area = bounds.Normalized().Intersect(state.clip);
    if (area.IsEmpty()) {
        return;
    }
    const float baseAlpha = color.AlphaF() * opacity;
    if (!(baseAlpha > 0.0f)) {  // also NaN
        return;
    }
    const Span xs = Intersect(PixelSpan(area.x, area.Right(), target.Width()), piece.cols);
    const Span ys = Intersect(PixelSpan(area.y, area.Bottom(), target.Height()), piece.rows);
    if (xs.IsEmpty()) {
        return;
    }
    const SoftClipCoverage& soft = SoftClips(state);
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
    const bool opaqueTarget = state.opaqueTarget;
    // The runs of the last row that `sameRows` holds for (its coverage stays in `mask`).
    bool haveSame = false;
    int sameRuns[4] = {};
    for (int y = ys.first; y < ys.end; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        auto alphaAt = [&](int x) {
            return baseAlpha * coverage(static_cast<float>(x) + 0.5f, py);
        };
        std::uint8_t* row = TargetRow(target, y);
        const bool same = !soft.Active() && sameRows(py);
        if (same && haveSame) {
            const auto [first, fullFirst, fullEnd, end] = sameRuns;
            canvas_rows::BlendColour(color, 0, mask.data() + (first - xs.first), row + first * 4,
                                     static_cast<std::size_t>(fullFirst - first), opaqueTarget);
            canvas_rows::BlendColour(color, ToAlpha(baseAlpha), nullptr, row + fullFirst * 4,
                                     static_cast<std::size_t>(fullEnd - fullFirst), opaqueTarget);
            canvas_rows::BlendColour(color, 0, mask.data() + (fullEnd - xs.first),
                                     row + fullEnd * 4, static_cast<std::size_t>(end - fullEnd),
                                     opaqueTarget);
            continue;
        }
        haveSame = false;  // the mask is written anew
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
        // Pixels [a, b) with their coverage computed.
        auto blendCovered = [&](int a, int b) {
            for (int x = a; x < b; ++x) {
                f[x] = alphaAt(x);
            }
            for (int x = a; x < b; ++x) {
                m[x] = static_cast<std::uint8_t>(ToAlpha(f[x]));
            }
            canvas_rows::BlendColour(color, 0, m + a, row + a * 4, static_cast<std::size_t>(b - a),
                                     opaqueTarget);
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
                                     static_cast<std::size_t>(end - first), opaqueTarget);
            continue;
        }
        blendCovered(first, fullFirst);
        canvas_rows::BlendColour(color, ToAlpha(baseAlpha), nullptr, row + fullFirst * 4,
                                 static_cast<std::size_t>(fullEnd - fullFirst), opaqueTarget);
        blendCovered(fullEnd, end);
        if (same) {
            haveSame = true;
            sameRuns[0] = first;
            sameRuns[1] = fullFirst;
            sameRuns[2] = fullEnd;
            sameRuns[3] = end;
        }
    }
}

void DrawShape(const OpState& state, const ShapeOp& op, Image& target, const Piece& piece) {
    using Kind = ShapeOp::Kind;
    auto fill = [&](auto&& coverage, float peakX, auto&& sameRows) {
        FillShape(state, op.bounds, op.color, op.opacity, coverage, peakX, sameRows, target, piece);
    };
    switch (op.kind) {
        case Kind::Solid:
            fill([](float, float) { return 1.0f; }, kNotConvex, kRowsDiffer);
            break;
        case Kind::OutlineRect: {
            const RectF inner = op.inner;
            fill(
                [inner](float px, float py) {
                    return inner.Contains({px, py}) ? 0.0f : 1.0f;
                },
                kNotConvex, kRowsDiffer);
            break;
        }
        case Kind::RoundedRect: {
            const Vec2 c = op.centre;
            const float hw = op.halfWidth;
            const float hh = op.halfHeight;
            const float rad = op.radius;
            fill(
                [=](float px, float py) {
                    return CoverageFromDistance(RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad));
                },
                c.x,
                // Between the corners' arcs a row's distances depend on x alone (inside, with a
                // radius of at least half a pixel, every pixel is fully covered).
                [=](float py) { return rad >= 0.5f && std::fabs(py - c.y) - (hh - rad) <= 0.0f; });
            break;
        }
        case Kind::OutlineRoundedRect: {
            const Vec2 c = op.centre;
            const float hw = op.halfWidth;
            const float hh = op.halfHeight;
            const float rad = op.radius;
            const float t = op.thickness;
            fill(
                [=](float px, float py) {
                    const float d = RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad);
                    return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
                },
                kNotConvex, kRowsDiffer);
            break;
        }
        case Kind::Circle: {
            const Vec2 c = op.centre;
            const float r = op.radius;
            fill([=](float px,
                     float py) { return CoverageFromDistance(std::hypot(px - c.x, py - c.y) - r); },
                 c.x, kRowsDiffer);
            break;
        }
        case Kind::OutlineCircle: {
            const Vec2 c = op.centre;
            const float r = op.radius;
            const float t = op.thickness;
            fill(
                [=](float px, float py) {
                    const float d = std::hypot(px - c.x, py - c.y) - r;
                    return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
                },
                kNotConvex, kRowsDiffer);
            break;
        }
        case Kind::Line: {
            const Vec2 a = op.from;
            const Vec2 ab = op.to - op.from;
            const float len2 = ab.x * ab.x + ab.y * ab.y;
            const float half = op.thickness;
            fill(
                [=](float px, float py) {
                    const Vec2 ap{px - a.x, py - a.y};
                    const float t = len2 > 0.0f
                                        ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f)
                                        : 0.0f;
                    const float dx = ap.x - ab.x * t;
                    const float dy = ap.y - ab.y * t;
                    return CoverageFromDistance(std::sqrt(dx * dx + dy * dy) - half);
                },
                kNotConvex, kRowsDiffer);
            break;
        }
    }
}

// ---- Rectangles -------------------------------------------------------------------------------

void DrawRect(const OpState& state, const RectOp& op, Image& target, const Piece& piece) {
    const RectF& area = op.area;
    const float baseAlpha = op.baseAlpha;
    const std::uint32_t alpha = ToAlpha(baseAlpha);
    const Color color = op.color;
    const Span xs = Intersect(PixelSpan(area.x, area.Right(), target.Width()), piece.cols);
    const Span ys = Intersect(PixelSpan(area.y, area.Bottom(), target.Height()), piece.rows);
    if (xs.IsEmpty()) {
        return;
    }
    const bool opaqueTarget = state.opaqueTarget;
    const SoftClipCoverage& soft = SoftClips(state);
    std::vector<std::uint8_t>& mask = Scratch().mask;
    std::vector<float>& factors = Scratch().coverage;
    mask.resize(xs.Size());
    factors.resize(xs.Size());
    for (int y = ys.first; y < ys.end; ++y) {
        std::uint8_t* row = TargetRow(target, y);
        if (!soft.Active()) {
            canvas_rows::BlendColour(color, alpha, nullptr, row + xs.first * 4, xs.Size(),
                                     opaqueTarget);
            continue;
        }
        // The fading edges with their coverage, the inside (if the row has one) at one alpha.
        const bool inside = soft.RowInside(y);
        SplitAtInner(xs.first, xs.end, inside ? soft.InnerFirst() : xs.end,
                     inside ? soft.InnerEnd() : xs.end, [&](int a, int b, bool masked) {
                         if (!masked) {
                             canvas_rows::BlendColour(color, alpha, nullptr, row + a * 4,
                                                      static_cast<std::size_t>(b - a),
                                                      opaqueTarget);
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
                                                  static_cast<std::size_t>(b - a), opaqueTarget);
                     });
    }
}

// ---- Pictures ---------------------------------------------------------------------------------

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

// Row by row: the runs of the row (the piece's columns, or a radial fill's runs in them), the
// source row filtered once (or read from the rows an earlier, equal draw kept), the coverage
// (alpha mask, soft clips) where the row needs it, then one blend per run. A draw that fills kept
// rows fills them whole, whatever part of it the piece draws.
void DrawPicture(const OpState& state, const ImageOp& plan, Image& target, const Piece& piece) {
    RowScratch& s = Scratch();
    const Span cols = plan.cols;
    const Span drawCols = Intersect(cols, piece.cols);
    const Span drawRows = Intersect(plan.rows, piece.rows);
    if (drawCols.IsEmpty() || drawRows.IsEmpty()) {
        return;
    }
    const std::size_t count = cols.Size();
    const Image::PremultipliedRows& texelRows = *plan.texels;
    // Kept pixels, or kept rows filtered vertically only (`vertical`, read or filled here).
    picture_rows::FilteredRowCache::Entry* kept = plan.keptVertical ? nullptr : plan.kept;
    picture_rows::FilteredRowCache::Entry* vertical = plan.keptVertical ? plan.kept : nullptr;
    const bool readKept = kept != nullptr && plan.readKept;
    const bool filling = kept != nullptr && !plan.readKept;
    const bool fillVertical = vertical != nullptr && !plan.readKept;
    auto columnMap = [&cols](const std::shared_ptr<canvas_ops::SharedColumnMap>& shared,
                             const picture_rows::AxisMap& axis, ColumnMap& own) {
        if (shared != nullptr) {
            return &shared->Get(axis, cols);
        }
        own.Build(axis, cols);
        return static_cast<const ColumnMap*>(&own);
    };
    const ColumnMap* columns = readKept ? nullptr : columnMap(plan.columns, plan.xAxis, s.columns);
    const ColumnMap* maskColumns = plan.maskTexels == nullptr
                                       ? nullptr
                                       : columnMap(plan.maskColumns, plan.maskX, s.maskColumns);
    const SoftClipCoverage& soft = SoftClips(state);
    s.mask.resize(count);
    s.mask2.resize(count);
    std::uint8_t* const targetPixels = target.Data();
    const auto pitch = static_cast<std::size_t>(target.Pitch());
    const bool opaqueTarget = state.opaqueTarget;
    // Opaque texels at full strength over the whole span replace the target: they are filtered
    // (or copied from the kept rows) straight into it.
    const bool plainDraw = plan.Plain() && !soft.Active();
    // The columns of the piece, counted from the draw's first.
    const Span pieceNeed{drawCols.first - cols.first, drawCols.end - cols.first};
    RadialHints hints;
    for (int y = drawRows.first; y < drawRows.end; ++y) {
        Span runs[2] = {drawCols, drawCols};
        int runCount = 1;
        if (plan.radial) {
            Span full[2] = {cols, cols};
            const int fullCount =
                RadialRuns(plan.centre, plan.sweep, plan.invert, y, cols, full, hints);
            runCount = 0;
            for (int r = 0; r < fullCount; ++r) {
                const Span run = Intersect(full[r], drawCols);
                if (!run.IsEmpty()) {
                    runs[runCount++] = run;
                }
            }
        }
        if (runCount == 0) {
            continue;
        }
        std::uint8_t* row = targetPixels + static_cast<std::size_t>(y) * pitch;
        std::uint32_t* const rowTexels = reinterpret_cast<std::uint32_t*>(row + cols.first * 4);
        const int keptRow = y - plan.rows.first;
        const std::uint32_t* texels = nullptr;
        bool opaque = false;
        if (readKept) {
            texels = kept->Row(keptRow);
            opaque = kept->Opaque(keptRow);
            if (plainDraw && opaque) {
                std::memcpy(rowTexels + pieceNeed.first, texels + pieceNeed.first,
                            pieceNeed.Size() * 4);
                continue;
            }
        } else {
            // The source rows of the row, unless it is read from kept rows filtered vertically
            // (which keep whether it is opaque).
            int y0 = 0;
            std::uint32_t fy = 0;
            const bool mapped = vertical == nullptr || fillVertical;
            if (mapped) {
                plan.yAxis.Map(y, &y0, &fy);
            }
            const int y1 = fy != 0 ? y0 + 1 : y0;
            const bool rowOpaque =
                mapped ? texelRows.Opaque(y0) && texelRows.Opaque(y1) : vertical->Opaque(keptRow);
            const bool replace = plainDraw && rowOpaque;
            // The columns the runs draw; a kept row is filled whole.
            const Span need =
                filling ? Span{0, static_cast<int>(count)}
                        : Span{runs[0].first - cols.first, runs[runCount - 1].end - cols.first};
            std::uint32_t* into =
                kept != nullptr ? kept->MutableRow(keptRow) : (replace ? rowTexels : nullptr);
            if (vertical != nullptr) {
                // The part's texels filtered vertically once, then the needed columns from them.
                std::uint32_t* texelRow = vertical->MutableRow(keptRow);
                if (fillVertical) {
                    const auto lo = static_cast<std::size_t>(plan.xAxis.lo);
                    const auto width = static_cast<std::size_t>(plan.xAxis.hi) + 1 - lo;
                    canvas_rows::LerpRows(texelRows.Row(y0) + lo, texelRows.Row(y1) + lo, fy, width,
                                          texelRow);
                    texelRow[width] = 0;
                    vertical->SetOpaque(keptRow, rowOpaque);
                }
                opaque = rowOpaque;
                texels = picture_rows::PickColumns(
                    texelRow + (columns->lo - static_cast<std::uint32_t>(plan.xAxis.lo)), *columns,
                    s.pixels, into, need);
            } else {
                texels = FetchRow(texelRows, *columns, y0, y1, fy, s.filtered, s.pixels, into,
                                  &opaque, need);
            }
            if (kept != nullptr) {
                kept->SetOpaque(keptRow, opaque);
                if (replace) {
                    std::memcpy(rowTexels + pieceNeed.first, texels + pieceNeed.first,
                                pieceNeed.Size() * 4);
                }
            }
            if (replace) {
                continue;
            }
        }
        const bool copy = opaque && plan.modulation.IsIdentity();
        // Coverage: the mask's alpha over the drawn columns, the soft clips' fading where it is
        // below 1 (edges only for a row inside the fading).
        const bool inside = !soft.Active() || soft.RowInside(y);
        const bool masked = plan.maskTexels != nullptr || !inside;
        int innerFirst = cols.end;
        int innerEnd = cols.end;
        if (plan.maskTexels != nullptr) {
            int m0 = 0;
            std::uint32_t mfy = 0;
            plan.maskY.Map(y, &m0, &mfy);
            bool maskOpaque = false;
            const std::uint32_t* m =
                FetchRow(*plan.maskTexels, *maskColumns, m0, mfy != 0 ? m0 + 1 : m0, mfy,
                         s.maskFiltered, s.maskTexels, nullptr, &maskOpaque, pieceNeed);
            for (int i = pieceNeed.first; i < pieceNeed.end; ++i) {
                s.mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m[i] >> 24);
            }
            if (soft.Active()) {
                soft.Row(y, drawCols.first, drawCols.end, s.mask2.data() + pieceNeed.first);
                canvas_rows::MultiplyMask(s.mask.data() + pieceNeed.first,
                                          s.mask2.data() + pieceNeed.first, pieceNeed.Size());
            }
        } else if (!inside) {
            soft.Row(y, drawCols.first, drawCols.end, s.mask.data() + pieceNeed.first);
        } else if (soft.Active()) {
            innerFirst = std::clamp(soft.InnerFirst(), drawCols.first, drawCols.end);
            innerEnd = std::clamp(soft.InnerEnd(), innerFirst, drawCols.end);
            soft.Row(y, drawCols.first, innerFirst, s.mask.data() + pieceNeed.first);
            soft.Row(y, innerEnd, drawCols.end, s.mask.data() + (innerEnd - cols.first));
        }
        auto blend = [&](int a, int b, bool withMask) {
            const auto offset = static_cast<std::size_t>(a - cols.first);
            if (copy && !withMask) {
                std::memcpy(row + a * 4, texels + offset, static_cast<std::size_t>(b - a) * 4);
                return;
            }
            canvas_rows::BlendSprite(texels + offset, false, plan.modulation,
                                     withMask ? s.mask.data() + offset : nullptr, row + a * 4,
                                     static_cast<std::size_t>(b - a), opaqueTarget);
        };
        for (int r = 0; r < runCount; ++r) {
            if (masked || !soft.Active()) {
                blend(runs[r].first, runs[r].end, masked);
            } else {
                SplitAtInner(runs[r].first, runs[r].end, innerFirst, innerEnd, blend);
            }
        }
    }
}

// ---- Text -------------------------------------------------------------------------------------

void DrawGlyphs(const OpState& state, const TextOp& op, Image& target, const Piece& piece) {
    const Span clipX = Intersect(op.clipX, piece.cols);
    const Span clipY = Intersect(op.clipY, piece.rows);
    if (clipX.IsEmpty() || clipY.IsEmpty()) {
        return;
    }
    const SoftClipCoverage& soft = SoftClips(state);
    std::vector<std::uint8_t>& mask = Scratch().mask;
    std::vector<std::uint8_t>& fading = Scratch().mask2;
    for (const GlyphDraw& glyph : op.glyphs) {
        const int x0 = std::max(glyph.x, clipX.first);
        const int x1 = std::min(glyph.x + glyph.width, clipX.end);
        const int y0 = std::max(glyph.y, clipY.first);
        const int y1 = std::min(glyph.y + glyph.height, clipY.end);
        if (x0 >= x1 || y0 >= y1) {
            continue;
        }
        const Color color = glyph.color;
        const auto count = static_cast<std::size_t>(x1 - x0);
        mask.resize(count);
        fading.resize(count);
        const bool columnsInside = x0 >= soft.InnerFirst() && x1 <= soft.InnerEnd();
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* cov = op.masks.data() + glyph.coverage +
                                      static_cast<std::size_t>((y - glyph.y) * glyph.width) +
                                      (x0 - glyph.x);
            std::uint8_t* out = TargetRow(target, y) + x0 * 4;
            if (!soft.Active() || (columnsInside && soft.RowInside(y))) {
                canvas_rows::BlendGlyphRow(color, glyph.alpha256, cov, out, count);
                continue;
            }
            // The glyph's coverage at the colour's alpha, faded by the soft clips.
            for (std::size_t k = 0; k < count; ++k) {
                mask[k] = static_cast<std::uint8_t>(
                    std::min<std::uint32_t>((cov[k] * glyph.alpha256 + 128) >> 8, 255));
            }
            soft.Row(y, x0, x1, fading.data());
            canvas_rows::MultiplyMask(mask.data(), fading.data(), count);
            canvas_rows::BlendColour(color, 0, mask.data(), out, count, state.opaqueTarget);
        }
    }
}

}  // namespace

void Execute(const Op& op, Image& target, const Piece& piece) {
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, ClearOp>) {
                DrawClear(data, target, piece);
            } else if constexpr (std::is_same_v<T, RectOp>) {
                DrawRect(op.state, data, target, piece);
            } else if constexpr (std::is_same_v<T, ShapeOp>) {
                DrawShape(op.state, data, target, piece);
            } else if constexpr (std::is_same_v<T, ImageOp>) {
                DrawPicture(op.state, data, target, piece);
            } else {
                DrawGlyphs(op.state, data, target, piece);
            }
        },
        op.data);
}

}  // namespace engine::canvas_ops
