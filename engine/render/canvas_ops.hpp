#pragma once

// The canvas's drawing as self-contained operations: each holds what its drawing needs of the
// canvas's state at the moment it was drawn (transform, clips and opacity applied, text laid
// out), and draws any part of its pixels on its own (a piece: a row span and a column span).
// Drawing an operation piece by piece gives exactly the pixels of drawing it whole: every pixel's
// value depends only on the operation and the pixel below it. The canvas draws at once through
// them, and a frame records them and draws them a band of rows at a time (canvas_frame.cpp).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "engine/render/canvas_rows.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/image.hpp"
#include "engine/render/picture_rows.hpp"

namespace engine::canvas_ops {

using picture_rows::Span;

// The pixels whose centres lie in [lo, hi) on an axis of `limit` pixels (none for NaN).
inline Span PixelSpan(float lo, float hi, int limit) {
    if (std::isnan(lo) || std::isnan(hi)) {
        return Span{0, 0};
    }
    const float a = std::ceil(lo - 0.5f);
    const float b = std::ceil(hi - 0.5f);
    const int first = static_cast<int>(std::clamp(a, 0.0f, static_cast<float>(limit)));
    const int end = static_cast<int>(std::clamp(b, 0.0f, static_cast<float>(limit)));
    return Span{first, std::max(first, end)};
}

inline Span Intersect(Span a, Span b) {
    const int first = std::max(a.first, b.first);
    return Span{first, std::max(first, std::min(a.end, b.end))};
}

// The pixels of the target a drawing may touch.
struct Piece {
    Span rows;
    Span cols;
};

// A whole target.
inline Piece WholeTarget(const Image& target) {
    return Piece{Span{0, target.Height()}, Span{0, target.Width()}};
}

// What every operation takes from the canvas's state when it was drawn.
struct OpState {
    RectF clip;                                    // the hard clip in target pixels
    std::vector<canvas_rows::SoftClip> softClips;  // the soft-edged clips, in push order
    bool opaqueTarget = false;                     // every target pixel was known to be opaque
    // The soft clips' fading over the operation's pixels, prepared once by Bound (null without
    // soft clips).
    std::shared_ptr<const canvas_rows::SoftClipCoverage> softCoverage;
};

struct ClearOp {
    Color color;
};

// A rectangle filled with one colour (the transform and clip already applied).
struct RectOp {
    RectF area;  // normalised, inside the clip
    Color color;
    float baseAlpha = 1.0f;  // the colour's alpha times the opacity
};

// A shape with a coverage per pixel (outlines, rounded rectangles, circles, lines), in target
// pixels.
struct ShapeOp {
    enum class Kind {
        Solid,
        OutlineRect,
        RoundedRect,
        OutlineRoundedRect,
        Circle,
        OutlineCircle,
        Line
    };
    Kind kind = Kind::Solid;
    RectF bounds;
    Color color;
    float opacity = 1.0f;
    // The shape: a rectangle `inner` (outline), centre and half sizes with a radius (rounded
    // rectangles, circles), a segment `from`-`to`; `thickness` of outlines, half width of lines.
    RectF inner;
    Vec2 centre;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float radius = 0.0f;
    float thickness = 0.0f;
    Vec2 from;
    Vec2 to;
};

// A column map shared by the pieces of one draw: worked out by the first piece that needs it,
// on whichever thread draws that piece; the others wait for it. (A mutex rather than a once flag:
// most maps are worked out with no other thread waiting, and the once flag's first pass wakes
// waiters through the kernel whether there are any or not.)
class SharedColumnMap {
  public:
    const picture_rows::ColumnMap& Get(const picture_rows::AxisMap& axis, Span cols) {
        if (!mBuilt.load(std::memory_order_acquire)) {
            std::lock_guard lock(mBuilding);
            if (!mBuilt.load(std::memory_order_relaxed)) {
                mMap.Build(axis, cols);
                mBuilt.store(true, std::memory_order_release);
            }
        }
        return mMap;
    }

    // To be worked out anew (keeping the map's room); only while no thread reads it.
    void Reset() { mBuilt.store(false, std::memory_order_relaxed); }

  private:
    std::atomic<bool> mBuilt{false};
    std::mutex mBuilding;
    picture_rows::ColumnMap mMap;
};

// A picture draw worked out once: which target pixels, which texels, how they are scaled.
struct ImageOp {
    std::shared_ptr<const Image::PremultipliedRows> texels;
    picture_rows::AxisMap xAxis;
    picture_rows::AxisMap yAxis;
    Span cols{0, 0};  // target pixels drawn (a horizontal or vertical fill already applied)
    Span rows{0, 0};
    canvas_rows::Modulation modulation;
    // A radial fill short of the whole turn.
    bool radial = false;
    Vec2 centre;
    float sweep = 0.0f;
    bool invert = false;
    // The alpha mask.
    std::shared_ptr<const Image::PremultipliedRows> maskTexels;
    picture_rows::AxisMap maskX;
    picture_rows::AxisMap maskY;
    // The filtered rows an earlier equal draw kept (`readKept`), or the entry this draw fills;
    // with `keptVertical` they are filtered vertically only (the draw filters them horizontally).
    picture_rows::FilteredRowCache::Entry* kept = nullptr;
    bool readKept = false;
    bool keptVertical = false;
    // The column maps, worked out once for all pieces (null: each piece works its own out).
    std::shared_ptr<SharedColumnMap> columns;
    std::shared_ptr<SharedColumnMap> maskColumns;

    // The draw's pixels are read whole from kept rows (it needs no column maps).
    bool ReadsKeptPixels() const { return kept != nullptr && readKept && !keptVertical; }
    bool Plain() const { return !radial && maskTexels == nullptr && modulation.IsIdentity(); }
};

// One glyph of laid-out text.
struct GlyphDraw {
    int x = 0;  // the glyph's mask at target pixel (x, y)
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t coverage = 0;  // offset of its coverage in the text's mask bytes
    Color color;
    std::uint32_t alpha256 = 0;
};

struct TextOp {
    std::vector<GlyphDraw> glyphs;
    std::vector<std::uint8_t> masks;  // the glyphs' coverage, copied when laid out
    Span clipX;
    Span clipY;
};

using OpData = std::variant<ClearOp, RectOp, ShapeOp, ImageOp, TextOp>;

// The part of the target an operation replaces whatever is below: every pixel of it takes a
// value of the operation's own.
struct Cover {
    Span rows;
    Span cols;
};

struct Op {
    OpState state;
    OpData data;
    Span rows{0, 0};  // the pixels it may touch
    Span cols{0, 0};
    std::optional<Cover> cover;
};

// Draws the part of `op` inside `piece` into `target`.
void Execute(const Op& op, Image& target, const Piece& piece);

// The pixels an operation may touch, what it covers and its soft clips' fading, from its data
// (set by the canvas when an operation is made).
void Bound(Op& op, const Image& target);

}  // namespace engine::canvas_ops
