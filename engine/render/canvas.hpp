#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/font.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/image.hpp"

namespace engine {

namespace canvas_rows {
class SoftClipCoverage;
}
namespace picture_rows {
class FilteredRowCache;
}

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
    Color color = colors::kWhite;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int lineSpacing = 0;       // extra pixels between lines
    bool wrap = false;         // wrap lines to the box width
    bool colorMarkup = false;  // "[rrggbb]" / "[rrggbbaa]" switch colour, "[-]" goes back
};

// How a "filled" sprite shows only part of itself.
enum class FillMethod {
    None,        // the whole image
    Horizontal,  // from the left edge (fillInvert: from the right)
    Vertical,    // from the bottom edge (fillInvert: from the top)
    Radial360,   // a clockwise sweep from 12 o'clock around the centre (fillInvert: anticlockwise)
};

struct ImageDrawOptions {
    // Part of the source image to draw (atlas sprite), in source pixels; the whole image if empty.
    std::optional<RectF> source;
    Color tint = colors::kWhite;  // multiplied with every source pixel
    float alpha = 1.0f;           // extra opacity in [0, 1]
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1, clamped; 0 draws nothing
    bool fillInvert = false;
    bool bilinear = true;  // false: nearest pixel
    // An alpha mask (not owned; it must outlive the call): the drawing shows only as much as the
    // mask's alpha, the whole mask image stretched (bilinear) over `maskArea`, which is in the
    // same coordinates as the destination (the normalised destination when empty). Pieces of one
    // picture (9-slice) share one mask by giving the whole picture's rectangle.
    const Image* mask = nullptr;
    std::optional<RectF> maskArea;
};

// Software rendering into an RGBA image, the same code headless and windowed. Coordinates are
// pixels, y down; pixel (i, j) covers [i, i+1) x [j, j+1) and is drawn when its centre is inside
// a shape (shape edges of circles and rounded rects are anti-aliased). Drawing blends "source
// over" onto the straight-alpha target; pictures are filtered and blended premultiplied. Every
// kind of drawing is done a row span at a time (engine/render/canvas_rows.hpp). Pictures are read
// from their premultiplied rows, which an image keeps from its first draw until it changes
// (Image::Premultiplied). A scaled picture drawn again with the same part, box and clip is read
// from the filtered rows its earlier draw kept (within a budget, see SetFilterCacheBudget), so
// pictures that stay put from frame to frame are filtered once. Output depends only on the
// input: same calls, same pixels.
//
// State stacks: clip rectangles (nested clips intersect; each may have a soft edge that fades
// the drawing over that many pixels inside its border), transforms (translation and scale,
// composed; text is positioned by the transform but keeps its font size) and an opacity factor.
class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;

    // The bytes the canvas may keep of filtered picture rows (by default four times its own
    // pixels; 0 keeps none). Lowering it drops the least recently used rows at once.
    void SetFilterCacheBudget(std::size_t bytes);
    std::size_t FilterCacheBytes() const;

    int Width() const { return mTarget.Width(); }
    int Height() const { return mTarget.Height(); }
    const Image& Target() const { return mTarget; }
    // Writing pixels directly may leave see-through ones: from then until the next opaque Clear
    // the canvas tests the target rows it blends onto.
    Image& Target() {
        mOpaque = false;
        return mTarget;
    }

    // Sets every pixel (ignores clip, transform and opacity).
    void Clear(Color color);

    void FillRect(const RectF& rect, Color color);
    // A frame of `thickness` pixels inside the rectangle.
    void OutlineRect(const RectF& rect, Color color, float thickness = 1.0f);
    void FillRoundedRect(const RectF& rect, float radius, Color color);
    void OutlineRoundedRect(const RectF& rect, float radius, Color color, float thickness = 1.0f);
    void FillCircle(Vec2 center, float radius, Color color);
    void OutlineCircle(Vec2 center, float radius, Color color, float thickness = 1.0f);
    // A straight line with round ends, anti-aliased.
    void DrawLine(Vec2 from, Vec2 to, Color color, float thickness = 1.0f);

    // Draws `image` (or its source part) scaled into `dest`. A negative dest width mirrors it
    // horizontally, a negative height vertically (the rectangle then extends left / up from x, y).
    void DrawImage(const Image& image, const RectF& dest, const ImageDrawOptions& options = {});

    // Draws UTF-8 text with '\n' line breaks aligned inside `box`. Text outside the box is not
    // clipped by the box itself (use a clip for that).
    void DrawText(const Font& font, std::string_view utf8, const RectF& box,
                  const TextStyle& style = {});

    void PushClip(const RectF& rect, float softEdge = 0.0f);
    void PopClip();  // ignored when the stack is empty
    std::size_t ClipDepth() const { return mClips.size(); }
    // The effective hard clip in target pixels (the whole target without clips).
    RectF CurrentClip() const;

    void PushTransform(Vec2 translate, Vec2 scale = {1.0f, 1.0f});
    void PopTransform();
    Vec2 TransformPoint(Vec2 p) const;
    RectF TransformRect(const RectF& r) const;

    void PushOpacity(float factor);  // multiplies every later drawing's alpha
    void PopOpacity();

  private:
    struct ClipEntry {
        RectF rect;      // in target pixels
        float softEdge;  // pixels, 0 = hard
    };
    struct Transform {
        Vec2 translate{0.0f, 0.0f};
        Vec2 scale{1.0f, 1.0f};
    };

    struct ImageDraw;
    // `peakX`: for a convex shape symmetric about x = peakX (coverage never falls towards it
    // along a row), which lets rows skip the coverage test where it is 0 or 1; NaN otherwise.
    template <typename Coverage>
    void FillShape(const RectF& bounds, Color color, Coverage&& coverage, float peakX);
    bool PlanImage(const Image& image, const RectF& dest, const ImageDrawOptions& options,
                   ImageDraw* plan) const;
    void DrawImageRows(const ImageDraw& plan);
    // The soft clips' coverage prepared for target columns [first, end) (inactive without soft
    // clips); valid until the next call on this thread.
    const canvas_rows::SoftClipCoverage& SoftClips(int first, int end) const;
    void RecomputeClip();
    float Opacity() const { return mOpacity.empty() ? 1.0f : mOpacity.back(); }

    Image mTarget;
    std::unique_ptr<picture_rows::FilteredRowCache> mFiltered;
    bool mOpaque = false;  // every target pixel is known to be opaque (blending keeps it so)
    std::vector<ClipEntry> mClips;
    RectF mClip;  // intersection of all clips and the target
    std::vector<Transform> mTransforms;
    std::vector<float> mOpacity;
};

}  // namespace engine
