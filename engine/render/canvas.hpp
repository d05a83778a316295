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

namespace canvas_ops {
struct Op;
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
// pictures that stay put from frame to frame are filtered once; one that only moves sideways is
// read from its rows kept filtered vertically, and filtered horizontally alone. Output depends
// only on the input: same calls, same pixels.
//
// State stacks: clip rectangles (nested clips intersect; each may have a soft edge that fades
// the drawing over that many pixels inside its border), transforms (translation and scale,
// composed; text is positioned by the transform but keeps its font size) and an opacity factor.
//
// Frames: between BeginFrame and EndFrame the canvas records its drawing, each call with the
// state of its moment (transform, clips and opacity applied, text laid out), and draws it all at
// EndFrame a band of rows at a time, leaving out in each band what later drawing of the frame
// covers with pixels of its own (an opaque picture, fill or clear). The pixels are exactly those
// of drawing every call at once. Reading the target inside a frame draws what was recorded so
// far first. A picture (and a mask) drawn in a frame must stay as it is until the frame is drawn.
// A frame may be drawn on several threads (SetDrawThreads); the canvas itself is used from one
// thread.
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

    // The threads that draw a recorded frame (bands of rows side by side; the same pixels
    // whatever their number): 1, the default, draws on the calling thread alone; more start
    // helper threads that the canvas owns and joins when it is destroyed or the number changes.
    void SetDrawThreads(int count);
    int DrawThreads() const;

    int Width() const { return mTarget.Width(); }
    int Height() const { return mTarget.Height(); }
    // The pixels (inside a frame, after drawing what was recorded so far).
    const Image& Target() const;
    // Writing pixels directly may leave see-through ones: from then until the next opaque Clear
    // the canvas tests the target rows it blends onto.
    Image& Target();

    // Recording a frame (see the class comment); frames do not nest (BeginFrame inside one only
    // draws what was recorded so far).
    void BeginFrame();
    void EndFrame();
    bool InFrame() const { return mRecording; }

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
    struct Frame;

    // The state every operation takes with it (clips, the target's opacity).
    void TakeState(canvas_ops::Op& op) const;
    // Draws the operation at once, or records it inside a frame.
    void Submit(canvas_ops::Op&& op);
    void SubmitShape(canvas_ops::Op&& op);
    // A rounded rectangle filled, or its outline of `thickness` pixels.
    void SubmitRoundedRect(bool outline, const RectF& rect, float radius, Color color,
                           float thickness);
    // Draws the recorded operations (inside a frame) and forgets them.
    void DrawRecorded() const;
    void RecomputeClip();
    float Opacity() const { return mOpacity.empty() ? 1.0f : mOpacity.back(); }

    mutable Image mTarget;
    std::unique_ptr<picture_rows::FilteredRowCache> mFiltered;
    bool mOpaque = false;  // every target pixel is known to be opaque (blending keeps it so)
    std::vector<ClipEntry> mClips;
    RectF mClip;  // intersection of all clips and the target
    std::vector<Transform> mTransforms;
    std::vector<float> mOpacity;
    bool mRecording = false;
    std::unique_ptr<Frame> mFrame;  // the recorded operations
};

}  // namespace engine
