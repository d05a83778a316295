/*
 * Draws small scenes on a Canvas and checks the resulting pixels, either against values worked out
 * by hand or against a second canvas that reaches the same picture another way. The hand-worked
 * tests mostly go through AsPng and ExpectProbes, so they also cover saving and loading; text
 * tests look at the bounding box of the ink instead. The comparison tests pit whole draws against
 * single rows or pixels, row drawing against per-pixel drawing, and recorded frames against
 * immediate drawing, and most of them demand exact equality.
 */
#include "engine/render/canvas.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tests/engine/system/temp_dir.hpp"

namespace engine {
namespace {

// The canvas written as a PNG file and read back: the checks probe what a screenshot holds.
Image AsPng(const Canvas& canvas) {
    // The directory object lives to the end of the function, so the file is still there when it is
    // read back.
    TempDir temp;
    const auto path = temp / "frame.png";
    EXPECT_TRUE(canvas.Target().SavePng(path));
    // A failed load gives an empty image, so the caller's checks report the problem instead of an
    // empty optional being read.
    return Image::LoadFile(path).value_or(Image());
}

struct Probe {
    int x;
    int y;
    Color expected;
};

void ExpectProbes(const Image& image, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes) {
        const Color c = image.GetPixel(p.x, p.y);
        // The channels are cast to int because a stream prints an 8-bit value as a character.
        EXPECT_EQ(c, p.expected) << "at " << p.x << "," << p.y << " got " << int(c.r) << ","
                                 << int(c.g) << "," << int(c.b) << "," << int(c.a);
    }
}

// Bounding box of the pixels that differ from `background`; empty when none.
RectI ChangedArea(const Image& image, Color background) {
    // The box starts inside out, so the first differing pixel sets all four sides at once. `right`
    // stays at -1 when no pixel differs, which is how the empty result is told apart.
    int left = image.Width();
    int top = image.Height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.GetPixel(x, y) != background) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // `right` and `bottom` are the last changed pixels, hence the + 1: a single changed pixel at
    // (3, 4) gives {3, 4, 1, 1}.
    return right < 0 ? RectI{} : RectI{left, top, right - left + 1, bottom - top + 1};
}

constexpr Color kBlack = colors::kBlack;
constexpr Color kRed = colors::kRed;
constexpr Color kGreen = colors::kGreen;
constexpr Color kBlue = colors::kBlue;
constexpr Color kWhite = colors::kWhite;

TEST(CanvasFill, CoversPixelsWhoseCentreIsInside) {
    Canvas canvas(10, 10);
    canvas.Clear(kBlack);
    // The rectangle runs from 2.5 to 5.5. Pixel 2 has its centre exactly on the near border and is
    // filled; pixel 5 has its centre on the far border and is not. That makes three pixels for a
    // width of 3, and two rectangles that share a border would not both paint the pixels on it.
    canvas.FillRect(RectF{2.5f, 2.5f, 3.0f, 3.0f}, kRed);
    canvas.FillRect(RectF{-5, 8, 100, 100}, kBlue);  // partly outside: clipped to the target
    ExpectProbes(AsPng(canvas), {{2, 2, kRed},
                                 {4, 4, kRed},
                                 {5, 5, kBlack},
                                 {1, 1, kBlack},
                                 {0, 9, kBlue},
                                 {9, 8, kBlue},
                                 {9, 7, kBlack}});
}

TEST(CanvasFill, BlendsSourceOver) {
    struct Case {
        const char* name;
        Color background;
        Color source;
        float opacity;
        Color expected;
    };
    // The target stores straight alpha. Half over half: the result's alpha is 128 + 128 * 127 /
    // 255 = 192, red is 255 * 128 / 191.75 = 170 and blue is 255 * 63.75 / 191.75 = 85. Over an
    // opaque target the division drops out: 128 red and 127 blue. Over a transparent one the
    // source is kept as it is, not darkened by its own alpha.
    for (const Case& c : {
             Case{"half red over blue", kBlue, Color{255, 0, 0, 128}, 1.0f,
                  Color{128, 0, 127, 255}},
             Case{"opaque replaces", kBlue, kRed, 1.0f, kRed},
             Case{"transparent source", kBlue, Color{255, 0, 0, 0}, 1.0f, kBlue},
             Case{"over transparent keeps colour", colors::kTransparent, Color{255, 0, 0, 128},
                  1.0f, Color{255, 0, 0, 128}},
             Case{"opacity stack halves", kBlack, kWhite, 0.5f, Color{128, 128, 128, 255}},
             Case{"half over half", Color{0, 0, 255, 128}, Color{255, 0, 0, 128}, 1.0f,
                  Color{170, 0, 85, 192}},
         }) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 4);
        canvas.Clear(c.background);
        // Pushed in every case, since an opacity of 1 must change nothing. At 0.5 it halves the
        // white's alpha, which gives 128 over black.
        canvas.PushOpacity(c.opacity);
        canvas.FillRect(RectF{0, 0, 4, 4}, c.source);
        canvas.PopOpacity();
        ExpectProbes(AsPng(canvas), {{1, 1, c.expected}});
    }
}

TEST(CanvasClip, NestedClipsIntersectAndPopRestores) {
    Canvas canvas(20, 20);
    canvas.Clear(kBlack);
    canvas.PushClip(RectF{0, 0, 10, 10});
    canvas.PushClip(RectF{5, 5, 10, 10});
    // 0 to 10 and 5 to 15 overlap in 5 to 10, so both the position and the size shrink.
    EXPECT_EQ(canvas.CurrentClip(), (RectF{5, 5, 5, 5}));
    canvas.FillRect(RectF{0, 0, 20, 20}, kRed);
    canvas.PopClip();
    // Only the outer clip is left here, so the green strip starts at x = 0 again but stops before
    // x = 10.
    canvas.FillRect(RectF{0, 0, 20, 2}, kGreen);
    canvas.PopClip();
    canvas.PopClip();  // extra pop is ignored
    // Lies outside both former clips: it shows only if the pops gave back the whole canvas and the
    // extra one did no harm.
    canvas.FillRect(RectF{18, 18, 2, 2}, kBlue);
    ExpectProbes(AsPng(canvas), {{5, 5, kRed},
                                 {9, 9, kRed},
                                 {4, 5, kBlack},
                                 {10, 9, kBlack},
                                 {12, 12, kBlack},
                                 {9, 1, kGreen},
                                 {10, 1, kBlack},
                                 {19, 19, kBlue}});
}

TEST(CanvasClip, SoftEdgeFadesInsideTheBorder) {
    Canvas canvas(20, 20);
    canvas.Clear(kBlack);
    canvas.PushClip(RectF{0, 0, 20, 20}, 4.0f);
    canvas.FillRect(RectF{0, 0, 20, 20}, kWhite);
    const Image image = AsPng(canvas);
    // The fade follows the distance of the pixel centre from the border: 0.5 / 4 = 0.125 at x = 0,
    // 2.5 / 4 = 0.625 at x = 2, and full strength from 4 pixels on. The comparisons ask for the
    // order of these steps, not their exact values.
    EXPECT_LT(image.GetPixel(0, 10).r, image.GetPixel(2, 10).r);
    EXPECT_LT(image.GetPixel(2, 10).r, 255);
    EXPECT_EQ(image.GetPixel(10, 10), kWhite);
    EXPECT_EQ(image.GetPixel(0, 10), image.GetPixel(19, 10));  // symmetric
}

// Makes a one-pixel-thick row or column of texels, the first at the left or at the top. The tests
// stretch it to see which texel ends up where.
Image Strip(std::initializer_list<Color> pixels, bool vertical = false) {
    const int n = static_cast<int>(pixels.size());
    Image image(vertical ? 1 : n, vertical ? n : 1);
    int i = 0;
    for (Color c : pixels) {
        image.SetPixel(vertical ? 0 : i, vertical ? i : 0, c);
        ++i;
    }
    return image;
}

TEST(CanvasImage, NegativeSizesMirror) {
    const Image redGreen = Strip({kRed, kGreen});
    const Image redGreenVertical = Strip({kRed, kGreen}, true);
    ImageDrawOptions nearest;
    // Without filtering each pixel takes one texel's colour unmixed, so the probes tell the
    // orientation and nothing else.
    nearest.bilinear = false;
    Canvas canvas(8, 8);
    canvas.Clear(kBlack);
    canvas.DrawImage(redGreen, RectF{0, 0, 4, 2}, nearest);
    // A negative size makes the box run backwards from its corner: x = 8 with width -4 covers 4 to
    // 8, and the first texel (red) lands at the right end, pixel 7. The vertical draw below does
    // the same from y = 8, so red lands in row 7 and green in row 4.
    canvas.DrawImage(redGreen, RectF{8, 0, -4, 2}, nearest);  // extends left from x = 8
    canvas.DrawImage(redGreenVertical, RectF{0, 8, 2, -4}, nearest);
    ExpectProbes(AsPng(canvas), {{0, 0, kRed},
                                 {3, 0, kGreen},
                                 {4, 1, kGreen},
                                 {7, 1, kRed},
                                 {0, 4, kGreen},
                                 {1, 7, kRed},
                                 {5, 5, kBlack}});
}

TEST(CanvasImage, AtlasCellDoesNotBleedIntoNeighbours) {
    const Image atlas = Strip({kRed, kGreen, kBlue, kWhite});
    ImageDrawOptions cell;
    // Pixel 0 samples the texel position 1 + 0.5 / 8 - 0.5 = 0.5625, which lies between the red
    // texel 0 and the green texel 1. Unless filtering is held inside the source cell, about 44 %
    // red would mix in here, and blue in the same way at the far end.
    cell.source = RectF{1, 0, 1, 1};
    Canvas canvas(8, 8);
    canvas.Clear(kBlack);
    canvas.DrawImage(atlas, RectF{0, 0, 8, 8}, cell);  // bilinear, scaled up 8 times
    ExpectProbes(AsPng(canvas), {{0, 0, kGreen}, {7, 7, kGreen}, {0, 7, kGreen}, {7, 0, kGreen}});
}

TEST(CanvasImage, ScalingFiltersBetweenTexels) {
    struct Case {
        const char* name;
        Color left;
        Color right;
        std::vector<Probe> probes;  // drawn 4 pixels wide over black
    };
    const Color kGrey64{64, 64, 64, 255};
    const Color kGrey191{191, 191, 191, 255};
    // Two texels over four pixels put the pixel centres at texel positions -0.25, 0.25, 0.75 and
    // 1.25. The outer two are clamped to the end texels; the inner two mix 3 : 1 and 1 : 3, so
    // black to white gives 255 * 0.25 = 64 and 255 * 0.75 = 191.
    const std::vector<Case> cases = {
        {"opaque texels",
         kBlack,
         kWhite,
         {{0, 0, kBlack}, {1, 0, kGrey64}, {2, 0, kGrey191}, {3, 0, kWhite}}},
        // Premultiplied: a transparent neighbour fades white towards black, never through grey
        // colour times alpha (which would give 143).
        {"transparent neighbour",
         kWhite,
         Color{0, 0, 0, 0},
         {{0, 0, kWhite}, {1, 0, kGrey191}, {3, 0, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 1);
        canvas.Clear(kBlack);
        canvas.DrawImage(Strip({c.left, c.right}), RectF{0, 0, 4, 1});
        const Image image = AsPng(canvas);
        for (const Probe& p : c.probes) {
            const Color got = image.GetPixel(p.x, p.y);
            // Red stands for all three colour channels because the texels are grey; a difference
            // of 1 is left for rounding. The alpha must be exact, as drawing over an opaque target
            // leaves it opaque.
            EXPECT_NEAR(got.r, p.expected.r, 1) << p.x;
            EXPECT_EQ(got.a, 255);
        }
    }
}

TEST(CanvasImage, NativeSizeCopiesAndBlendsTexels) {
    Canvas canvas(3, 1);
    canvas.Clear(kBlue);
    // At native size each texel falls on one pixel, so nothing is filtered. The three texels take
    // the three ways of blending: opaque replaces, 128 mixes to 128 green and 127 blue, and alpha
    // 0 leaves the target alone whatever colour it carries.
    canvas.DrawImage(Strip({kRed, Color{0, 255, 0, 128}, Color{9, 9, 9, 0}}), RectF{0, 0, 3, 1});
    ExpectProbes(AsPng(canvas), {{0, 0, kRed}, {1, 0, Color{0, 128, 127, 255}}, {2, 0, kBlue}});
}

TEST(CanvasImage, TintAndAlphaMultiply) {
    const Image white(2, 2, kWhite);
    ImageDrawOptions options;
    // White times the tint is pure red, and the alpha of 0.5 then mixes it with black: 128. The
    // picture and the tint are both opaque, so the fading comes from `alpha` alone.
    options.tint = Color{255, 0, 0, 255};
    options.alpha = 0.5f;
    Canvas canvas(4, 4);
    canvas.Clear(kBlack);
    canvas.DrawImage(white, RectF{0, 0, 4, 4}, options);
    ExpectProbes(AsPng(canvas), {{1, 1, Color{128, 0, 0, 255}}});
}

TEST(CanvasImage, FillAmountShowsPartOfTheSprite) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        bool invert;
        std::vector<Probe> probes;  // white = shown, black = hidden
    };
    // The picture covers the canvas 1 : 1, so 0.5 across shows columns 0 to 4, and 0.3 up shows
    // rows 7 to 9. Inverting starts from the opposite side: the right, or the top with rows 0 to
    // 2. A radial fill starts at 12 o'clock and goes clockwise, so a quarter is the top right
    // quadrant, and inverted the top left one. An amount of 7 counts as 1.
    const std::vector<Case> cases = {
        {"horizontal half", FillMethod::Horizontal, 0.5f, false, {{2, 5, kWhite}, {7, 5, kBlack}}},
        {"horizontal inverted",
         FillMethod::Horizontal,
         0.5f,
         true,
         {{2, 5, kBlack}, {7, 5, kWhite}}},
        {"vertical from bottom",
         FillMethod::Vertical,
         0.3f,
         false,
         {{5, 8, kWhite}, {5, 2, kBlack}}},
        {"vertical inverted", FillMethod::Vertical, 0.3f, true, {{5, 8, kBlack}, {5, 1, kWhite}}},
        {"radial quarter",
         FillMethod::Radial360,
         0.25f,
         false,
         {{7, 2, kWhite}, {2, 2, kBlack}, {7, 7, kBlack}, {2, 7, kBlack}}},
        {"radial three quarters",
         FillMethod::Radial360,
         0.75f,
         false,
         {{7, 2, kWhite}, {7, 7, kWhite}, {2, 7, kWhite}, {2, 2, kBlack}}},
        {"radial quarter anticlockwise",
         FillMethod::Radial360,
         0.25f,
         true,
         {{2, 2, kWhite}, {7, 2, kBlack}}},
        {"nothing at zero", FillMethod::Horizontal, 0.0f, false, {{0, 5, kBlack}, {9, 5, kBlack}}},
        {"all at one", FillMethod::Radial360, 1.0f, false, {{2, 2, kWhite}, {7, 7, kWhite}}},
        {"amount clamped", FillMethod::Vertical, 7.0f, false, {{5, 0, kWhite}}},
    };
    const Image white(10, 10, kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(10, 10);
        canvas.Clear(kBlack);
        ImageDrawOptions options;
        options.fill = c.method;
        options.fillAmount = c.amount;
        options.fillInvert = c.invert;
        canvas.DrawImage(white, RectF{0, 0, 10, 10}, options);
        const Image image = AsPng(canvas);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(image.GetPixel(p.x, p.y), p.expected) << p.x << "," << p.y;
        }
    }
}

TEST(CanvasShapes, CirclesAndRoundedRectsAreFilledAndSmoothed) {
    Canvas canvas(40, 20);
    canvas.Clear(kBlack);
    canvas.FillCircle(Vec2{10, 10}, 6, kWhite);
    canvas.FillRoundedRect(RectF{22, 2, 16, 16}, 6, kWhite);
    const Image image = AsPng(canvas);
    ExpectProbes(
        image,
        {{10, 10, kWhite}, {4, 4, kBlack}, {22, 2, kBlack}, {30, 2, kWhite}, {30, 10, kWhite}});
    // An edge pixel is partly covered.
    const std::uint8_t edge = image.GetPixel(14, 5).r;
    // The centre of pixel (14, 5) is 4.5 from the circle's centre along both axes, 6.36 in all.
    // That is just beyond the radius of 6 but within the half pixel over which the edge is
    // smoothed.
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

// A rounded rectangle's rows between its corners' arcs share one coverage, worked out once per
// draw: drawn whole it gives the pixels of drawing it one row at a time.
TEST(CanvasShapes, RoundedRectRowsMatchRowByRowDrawing) {
    struct Case {
        RectF rect;
        float radius;
        Color color;
        Color background;
    };
    // Fractional boxes put partial coverage on all four sides. The radii run from less than a
    // pixel, where the corners hardly bend, to 15 on a 30 x 30 box, which is a full circle with no
    // straight stretch between its arcs. Two colours are see-through, and the last case has a
    // see-through background as well, so a pixel blended twice would show up.
    const Case cases[] = {
        {RectF{3.3f, 2.6f, 31.7f, 35.2f}, 6.5f, Color{235, 225, 200, 255}, Color{30, 40, 50, 255}},
        {RectF{1.5f, 0.5f, 36.0f, 38.0f}, 0.5f, Color{20, 200, 90, 160}, Color{30, 40, 50, 255}},
        {RectF{2.2f, 4.7f, 33.1f, 20.4f}, 0.3f, Color{200, 20, 90, 255}, Color{30, 40, 50, 255}},
        {RectF{4.9f, 3.1f, 30.0f, 30.0f}, 15.0f, Color{90, 90, 250, 255}, Color{30, 40, 50, 255}},
        {RectF{0.4f, 1.4f, 38.3f, 36.9f}, 9.0f, Color{250, 200, 10, 200}, Color{0, 0, 255, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        Canvas whole(40, 40);
        whole.Clear(c.background);
        whole.FillRoundedRect(c.rect, c.radius, c.color);
        Canvas rows(40, 40);
        rows.Clear(c.background);
        for (int y = 0; y < 40; ++y) {
            // A clip one row high lets each call touch a single row, so whatever is shared between
            // rows is worked out afresh. The clips do not overlap, so each pixel is still blended
            // once.
            rows.PushClip(RectF{0, static_cast<float>(y), 40, 1});
            rows.FillRoundedRect(c.rect, c.radius, c.color);
            rows.PopClip();
        }
        EXPECT_EQ(whole.Target(), rows.Target());
    }
}

TEST(CanvasShapes, OutlinesLeaveTheInsideAlone) {
    Canvas canvas(20, 20);
    canvas.Clear(kBlack);
    // The outline grows inwards from the rectangle: with a thickness of 2, columns 0 and 1 are red
    // and column 2 is not, while the far corner pixel (9, 9) is red and nothing lies beyond it.
    canvas.OutlineRect(RectF{0, 0, 10, 10}, kRed, 2);
    canvas.OutlineCircle(Vec2{15, 15}, 4, kGreen, 1);
    ExpectProbes(AsPng(canvas), {{0, 0, kRed},
                                 {1, 5, kRed},
                                 {2, 5, kBlack},
                                 {5, 5, kBlack},
                                 {9, 9, kRed},
                                 {15, 15, kBlack}});
}

TEST(CanvasTransform, TranslatesAndScalesDrawing) {
    Canvas canvas(20, 20);
    canvas.Clear(kBlack);
    canvas.PushTransform(Vec2{10, 10}, Vec2{2, 2});
    canvas.PushTransform(Vec2{1, 0});
    // The inner transform applies first and the outer one acts on its result: (0, 0) moves to (1,
    // 0), is doubled to (2, 0) and then moved by 10 to (12, 10). In the opposite order it would be
    // (11, 10).
    EXPECT_EQ(canvas.TransformPoint(Vec2{0, 0}), (Vec2{12, 10}));
    canvas.PopTransform();
    // With the inner transform gone the 2 x 2 rectangle is doubled to 4 x 4 and covers pixels 10
    // to 13.
    canvas.FillRect(RectF{0, 0, 2, 2}, kRed);
    canvas.PopTransform();
    ExpectProbes(AsPng(canvas), {{10, 10, kRed}, {13, 13, kRed}, {14, 14, kBlack}, {9, 9, kBlack}});
}

class CanvasText : public ::testing::Test {
  protected:
    void SetUp() override {
        mFont = Font::Default(20);
        if (!mFont) {
            // Skipping in SetUp keeps the test body from running, so the tests of this fixture use
            // mFont without checking it for null.
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
    }
    std::shared_ptr<Font> mFont;
};

TEST_F(CanvasText, DrawsInsideItsBoxOnly) {
    Canvas canvas(200, 100);
    canvas.Clear(kBlack);
    const RectF box{20, 20, 160, 60};
    canvas.DrawText(*mFont, "Gold 1,234", box, TextStyle{kWhite, HAlign::Center, VAlign::Middle});
    const RectI changed = ChangedArea(AsPng(canvas), kBlack);
    // An empty area has no position worth checking, so the test stops here when nothing was drawn.
    // The box's far sides are 20 + 160 = 180 and 20 + 60 = 80. The centring check at the end
    // allows 3 pixels, because ink leaves out the blank space at the sides of the glyphs.
    ASSERT_FALSE(changed.IsEmpty());
    EXPECT_GE(changed.x, 20);
    EXPECT_GE(changed.y, 20);
    EXPECT_LE(changed.Right(), 180);
    EXPECT_LE(changed.Bottom(), 80);
    // Centred: the ink's middle is near the box's middle.
    EXPECT_NEAR(changed.x + changed.width / 2.0, 100.0, 3.0);
}

TEST_F(CanvasText, AlignmentPlacesTheText) {
    struct Case {
        HAlign h;
        VAlign v;
        bool inLeftHalf;
        bool inTopHalf;
    };
    for (const Case& c : {Case{HAlign::Left, VAlign::Top, true, true},
                          Case{HAlign::Right, VAlign::Bottom, false, false},
                          Case{HAlign::Right, VAlign::Top, false, true}}) {
        Canvas canvas(300, 200);
        canvas.Clear(kBlack);
        canvas.DrawText(*mFont, "Hi", RectF{0, 0, 300, 200}, TextStyle{kWhite, c.h, c.v});
        const RectI changed = ChangedArea(canvas.Target(), kBlack);
        ASSERT_FALSE(changed.IsEmpty());
        // Comparing with a flag lets one line serve both sides: true demands that the ink ends by
        // the middle, x = 150, and false that it reaches past it.
        EXPECT_EQ(changed.Right() <= 150, c.inLeftHalf);
        EXPECT_EQ(changed.Bottom() <= 100, c.inTopHalf);
    }
}

TEST_F(CanvasText, LineBreaksStackLines) {
    Canvas one(200, 200);
    one.Clear(kBlack);
    one.DrawText(*mFont, "Line", RectF{0, 0, 200, 200});
    Canvas two(200, 200);
    two.Clear(kBlack);
    two.DrawText(*mFont, "Line\nLine", RectF{0, 0, 200, 200});
    const RectI a = ChangedArea(one.Target(), kBlack);
    const RectI b = ChangedArea(two.Target(), kBlack);
    // Both lines hold the same glyphs, so the ink's top is the same in both pictures and its
    // bottom moves down by exactly one line height. The left side must not move, as the second
    // line starts again at the box's edge.
    EXPECT_EQ(b.height, a.height + mFont->LineHeight());
    EXPECT_EQ(b.x, a.x);
}

TEST_F(CanvasText, ColourMarkupSwitchesColour) {
    Canvas canvas(200, 40);
    canvas.Clear(kBlack);
    TextStyle style{kGreen};
    style.colorMarkup = true;
    // The tag turns the first two letters red, and [-] goes back to the style's own green.
    canvas.DrawText(*mFont, "[ff0000]MM[-]MM", RectF{0, 0, 200, 40}, style);
    bool red = false;
    bool green = false;
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 40; ++y) {
            const Color c = canvas.Target().GetPixel(x, y);
            // Smoothed edges mix with black and match neither colour; what counts is at least one
            // fully covered pixel of each, found inside the thick strokes of the letters.
            red = red || c == kRed;
            green = green || c == kGreen;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    // Tags take no width: the marked-up line measures the same as its four visible letters.
    EXPECT_EQ(mFont->MeasureLine("[ff0000]MM[-]MM", true), mFont->MeasureLine("MMMM"));
}

TEST_F(CanvasText, ClipCutsText) {
    Canvas canvas(200, 40);
    canvas.Clear(kBlack);
    canvas.PushClip(RectF{0, 0, 30, 40});
    canvas.DrawText(*mFont, "WWWWWWWW", RectF{0, 0, 200, 40});
    // Right() is one past the last changed pixel, so 30 means that column 29 may still hold ink.
    // The eight letters run on well past the clip, so this cuts through the text and does not
    // merely shorten its box.
    EXPECT_LE(ChangedArea(canvas.Target(), kBlack).Right(), 30);
}

TEST(CanvasRobustness, NonsenseNumbersDrawNothingAndDoNotCrash) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Canvas canvas(16, 16);
    canvas.Clear(kBlack);
    const Image sprite(4, 4, kWhite);
    const std::shared_ptr<Font> font = Font::Default(12);
    ASSERT_NE(font, nullptr);
    // Infinite or far-off sizes: no crash (what they cover is clipped to the canvas).
    for (const RectF& r : {RectF{0, 0, kInf, 4}, RectF{-1e30f, -1e30f, 2e30f, 5}}) {
        canvas.FillRect(r, kRed);
        canvas.FillRoundedRect(r, 3, kRed);
        canvas.DrawImage(sprite, r);
        canvas.DrawText(*font, "x", r);
    }
    // What the infinite boxes painted is wiped here, so the single check at the end speaks for the
    // not-a-number calls alone.
    canvas.Clear(kBlack);
    // Not-a-number anywhere: nothing at all.
    for (const RectF& r : {RectF{kNaN, 0, 4, 4}, RectF{0, 0, kNaN, kNaN}, RectF{0, kNaN, 4, 4}}) {
        canvas.FillRect(r, kRed);
        canvas.FillRoundedRect(r, 3, kRed);
        canvas.DrawImage(sprite, r);
        canvas.DrawText(*font, "x", r);
    }
    ImageDrawOptions options;
    options.alpha = kNaN;
    canvas.DrawImage(sprite, RectF{0, 0, 4, 4}, options);
    // Back to a valid alpha, so that the next draw can only be stopped by its source rectangle.
    options.alpha = 1.0f;
    options.source = RectF{kNaN, 0, 2, 2};
    canvas.DrawImage(sprite, RectF{0, 0, 4, 4}, options);
    canvas.FillCircle(Vec2{kNaN, 3}, 2, kRed);
    canvas.FillCircle(Vec2{3, 3}, kNaN, kRed);
    canvas.PushOpacity(kNaN);
    // Box and colour are fine here; only the not-a-number opacity on the stack keeps this from
    // filling the whole canvas.
    canvas.FillRect(RectF{0, 0, 16, 16}, kRed);
    canvas.PopOpacity();
    EXPECT_TRUE(ChangedArea(canvas.Target(), kBlack).IsEmpty());
}

TEST(CanvasDeterminism, SameCallsSamePixels) {
    // The canvas, the sprite and the font lookup are all made anew in each call, so the two
    // pictures share no canvas state. The draws take fractional positions, a soft clip and a
    // mirrored picture, where a stray uninitialised value or a different rounding would soon show.
    auto draw = [] {
        Canvas canvas(64, 64);
        canvas.Clear(Color{30, 40, 50, 255});
        Image sprite(5, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                sprite.SetPixel(
                    x, y,
                    Color{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 80), 90,
                          static_cast<std::uint8_t>(100 + x * 30)});
            }
        }
        canvas.PushClip(RectF{3, 3, 50, 50}, 5);
        canvas.FillCircle(Vec2{20, 20}, 13.3f, Color{200, 10, 10, 180});
        canvas.DrawImage(sprite, RectF{7.3f, 9.1f, -33.0f, 21.7f}, ImageDrawOptions{});
        canvas.DrawLine(Vec2{0, 0}, Vec2{60, 40}, Color{0, 255, 0, 128}, 3);
        if (auto font = Font::Default(14)) {
            canvas.DrawText(*font, "Ab 12", RectF{0, 30, 64, 30});
        }
        // The lambda's return type is deduced as a plain Image, so the pixels are copied out
        // before the local canvas goes away.
        return canvas.Target();
    };
    EXPECT_EQ(draw(), draw());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A sprite with a colour ramp and a see-through, partly transparent border.
Image RampSprite(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance in pixels to the nearest side. It sets the alpha below: 0 on the outermost
            // ring, 100 on the next one and 255 from two pixels in, so a single sprite has
            // transparent, partial and opaque texels side by side.
            const int border = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            image.SetPixel(x, y,
                           Color{static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>(200 - (x * 7 + y * 3) % 150),
                                 static_cast<std::uint8_t>(border >= 2 ? 255 : border * 100)});
        }
    }
    return image;
}

// An opaque colour ramp (alpha `a` everywhere).
Image MakeRamp(int width, int height, std::uint8_t a) {
    // Unlike RampSprite it has no see-through border, so with an alpha of 255 the picture hides
    // whatever lies below it. The modulus keeps blue between 30 and 229.
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.SetPixel(x, y,
                           Color{static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>((x * 5 + y * 11) % 200 + 30), a});
        }
    }
    return image;
}

// Row-wise sprite drawing against the pixel-by-pixel path it replaces in the common case: a
// soft clip whose fading edge lies far outside the target sends every draw down the per-pixel
// path without changing what it should show. Widths of 1 to 7 pixels cover the partial pixel
// groups at row ends; see-through targets cover the straight-alpha blend.
TEST(CanvasImage, RowDrawingMatchesPerPixelDrawing) {
    struct Case {
        const char* name;
        RectF dest;
        ImageDrawOptions options;
        Color background;
        int tolerance = 2;  // see-through targets round through straight alpha once more
    };
    ImageDrawOptions tinted;
    tinted.tint = Color{255, 180, 90, 200};
    tinted.alpha = 0.7f;
    ImageDrawOptions atlas;
    atlas.source = RectF{3, 2, 6, 5};
    ImageDrawOptions nearest;
    nearest.bilinear = false;
    ImageDrawOptions horizontal;
    horizontal.fill = FillMethod::Horizontal;
    horizontal.fillAmount = 0.6f;
    // The target is 32 x 24 and the sprite 12 x 9, so the boxes cover native size, shrinking and
    // enlarging. The mirrored box runs back from (20, 18) to (3, 5). Cases without a number of
    // their own use the tolerance of 2.
    std::vector<Case> cases = {
        {"native size", RectF{2, 1, 12, 9}, {}, Color{30, 60, 90, 255}},
        {"scaled down, fractional", RectF{1.3f, 2.6f, 9.4f, 6.2f}, {}, Color{30, 60, 90, 255}},
        {"scaled up", RectF{0, 0, 31, 23}, {}, Color{200, 200, 200, 255}},
        {"mirrored", RectF{20, 18, -17, -13}, {}, Color{30, 60, 90, 255}},
        {"tinted and faded", RectF{0.5f, 0.5f, 23, 17}, tinted, Color{30, 60, 90, 255}},
        {"atlas part", RectF{1, 1, 20, 15}, atlas, Color{10, 10, 10, 255}},
        {"nearest", RectF{0, 0, 27, 19}, nearest, Color{30, 60, 90, 255}},
        {"horizontal fill", RectF{0, 0, 25, 18}, horizontal, Color{30, 60, 90, 255}},
        {"see-through target", RectF{0.5f, 0, 19, 14}, tinted, Color{0, 0, 255, 100}, 3},
        {"transparent target", RectF{2, 2, 12, 9}, {}, colors::kTransparent},
    };
    for (int width = 1; width <= 7; ++width) {
        cases.push_back(
            {"narrow", RectF{3, 1, static_cast<float>(width), 11}, {}, Color{30, 60, 90, 255}});
        // Starting at 4.25 moves the sample positions off whole pixels, and the tint and fading
        // are added, so the short row ends are tried with more work per pixel than in the plain
        // case above.
        cases.push_back({"narrow tinted", RectF{4.25f, 2, static_cast<float>(width), 7}, tinted,
                         Color{30, 60, 90, 255}});
    }
    const Image sprite = RampSprite(12, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.dest.width);
        Canvas rows(32, 24);
        Canvas pixels(32, 24);
        rows.Clear(c.background);
        pixels.Clear(c.background);
        rows.DrawImage(sprite, c.dest, c.options);
        // The clip reaches from -1000 to 2000 and fades only over its outermost pixel, so every
        // pixel of the target keeps its full strength.
        pixels.PushClip(RectF{-1000, -1000, 3000, 3000}, 1.0f);
        pixels.DrawImage(sprite, c.dest, c.options);
        int worst = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const Color a = rows.Target().GetPixel(x, y);
                const Color b = pixels.Target().GetPixel(x, y);
                // The 8-bit channels are widened to int before the subtraction, so a negative
                // difference does not wrap round. The largest difference of any channel over the
                // whole canvas is kept.
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g),
                                  std::abs(a.b - b.b), std::abs(a.a - b.a)});
            }
        }
        EXPECT_LE(worst, c.tolerance);
        Canvas untouched(32, 24);
        untouched.Clear(c.background);
        // Two blank canvases would match perfectly, so this makes sure that the comparison above
        // had something to compare.
        EXPECT_NE(rows.Target(), untouched.Target());  // the case draws something
    }
}

// Semi-transparent rectangles of every width up to a few pixel groups, over opaque and
// see-through pixels in one row: each pixel blends exactly like a one-pixel rectangle.
TEST(CanvasFill, WideRectBlendsLikeSinglePixels) {
    const Color colour{250, 120, 10, 90};
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(width);
        Canvas wide(12, 1);
        Canvas single(12, 1);
        for (Canvas* canvas : {&wide, &single}) {
            canvas->Clear(Color{20, 200, 40, 255});
            // The rectangle starts at x = 1, so it reaches the half-transparent pixel 3 from a
            // width of 3 on and the transparent pixel 6 from a width of 6 on. As the width grows,
            // these pixels sit at different places within a group and its leftover end.
            canvas->Target().SetPixel(3, 0, Color{20, 200, 40, 128});
            canvas->Target().SetPixel(6, 0, colors::kTransparent);
        }
        wide.FillRect(RectF{1, 0, static_cast<float>(width), 1}, colour);
        for (int x = 1; x < 1 + width; ++x) {
            single.FillRect(RectF{static_cast<float>(x), 0, 1, 1}, colour);
        }
        // All 12 pixels are compared, so a group that writes past the rectangle's right end is
        // caught too.
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(wide.Target().GetPixel(x, 0), single.Target().GetPixel(x, 0)) << x;
        }
    }
}

// A recorded frame leaves out what later drawing covers and draws a band of rows at a time; the
// pixels must be those of drawing every call at once. Each scene is drawn as two frames, so the
// second one reads the filtered rows the first one kept; the target is taller than a few bands.
TEST(CanvasFrame, RecordedFrameDrawsTheSamePixels) {
    const Image opaque = MakeRamp(24, 20, 255);
    // Its transparent border must let earlier drawing show through. A frame that took this picture
    // for a covering one, going by its box alone, would lose the pixels below that border.
    const Image edged = RampSprite(24, 20);
    Image mask(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The mask's alpha climbs from 0 to 7 * 36 = 252, so it never lets a picture through
            // at full strength.
            mask.SetPixel(x, y, Color{255, 255, 255, static_cast<std::uint8_t>(x * 36)});
        }
    }
    const std::shared_ptr<Font> font = Font::Default(14);
    // Without the font both canvases skip the same text, so the scenes still compare.
    auto text = [&](Canvas& canvas, const char* utf8, RectF box) {
        if (font) {
            canvas.DrawText(*font, utf8, box, TextStyle{.color = Color{250, 240, 10, 255}});
        }
    };
    ImageDrawOptions faded;
    faded.alpha = 0.5f;
    ImageDrawOptions tinted;
    tinted.tint = Color{120, 220, 120, 255};
    ImageDrawOptions masked;
    masked.mask = &mask;
    ImageDrawOptions radial;
    radial.fill = FillMethod::Radial360;
    radial.fillAmount = 0.7f;
    ImageDrawOptions part;
    part.source = RectF{2, 3, 12, 9};
    part.bilinear = false;

    struct Scene {
        const char* name;
        std::function<void(Canvas&)> draw;
    };
    // Each scene starts with a Clear and pops all that it pushes. Without that the second frame
    // would start from the first one's pixels, or inside a leftover clip, opacity or transform.
    const std::vector<Scene> scenes = {
        {"opaque pictures cover what is below",
         [&](Canvas& c) {
             c.Clear(Color{30, 40, 50, 255});
             c.FillRect(RectF{5, 5, 80, 120}, Color{200, 30, 30, 128});
             c.FillCircle(Vec2{40, 60}, 25.5f, Color{10, 200, 30, 200});
             text(c, "under", RectF{10, 50, 90, 30});
             // Hides parts of the rectangle, the circle and the text before it, but not all of any
             // of them, so leaving out covered work must stop exactly at the picture's border.
             c.DrawImage(opaque, RectF{3.5f, 20.25f, 61.3f, 75.1f});
             c.DrawImage(opaque, RectF{50, 40, 24, 20});
             c.DrawImage(edged, RectF{30.2f, 70.7f, 50, 45});
             text(c, "over", RectF{20, 90, 90, 30});
         }},
        {"solid shapes cover their inside",
         [&](Canvas& c) {
             c.Clear(Color{0, 0, 90, 255});
             c.DrawLine(Vec2{0, 0}, Vec2{99, 139}, Color{255, 255, 255, 255}, 3);
             c.OutlineCircle(Vec2{50, 70}, 30, Color{255, 0, 255, 255}, 2);
             // Solid inside, but the smoothed corners still show the line and the circle below, so
             // only the inner part may count as covering. The narrow bar at the end has a radius
             // of 9 on a width of 3, far more than half of it.
             c.FillRoundedRect(RectF{10.4f, 30.6f, 70.3f, 80.2f}, 12.5f, Color{235, 225, 200, 255});
             c.FillRect(RectF{20, 40, 30.5f, 33.3f}, Color{20, 20, 20, 255});
             c.OutlineRoundedRect(RectF{15, 35, 60, 70}, 8, Color{200, 0, 0, 255}, 3);
             c.OutlineRect(RectF{0, 100, 100, 40}, Color{0, 250, 0, 255}, 2);
             c.FillRoundedRect(RectF{60, 0, 3, 140}, 9, Color{90, 90, 200, 255});
         }},
        {"soft clips, opacity and transforms",
         [&](Canvas& c) {
             c.Clear(Color{60, 60, 60, 255});
             c.PushClip(RectF{8, 12, 84, 110}, 10);
             // An opaque colour, yet within 10 pixels of the clip's border it is faded and the
             // grey below must come through. The covering part is therefore smaller than both the
             // rectangle and the clip.
             c.FillRect(RectF{0, 0, 100, 140}, Color{250, 245, 230, 255});
             c.DrawImage(opaque, RectF{10, 20, 70, 90});
             c.PushClip(RectF{20, 30, 50, 60});
             c.DrawImage(edged, RectF{12.5f, 25.5f, 60, 50}, tinted);
             c.PopClip();
             // This clip lies inside the first one, so near some borders two fades multiply. The
             // shapes that follow are opaque again and try the covering rule under both.
             c.PushClip(RectF{30.5f, 10.25f, 60, 120}, 6.5f);
             text(c, "faded", RectF{30, 40, 70, 30});
             c.FillRoundedRect(RectF{25, 15, 70, 100}, 9, Color{10, 120, 200, 255});
             c.FillRect(RectF{35, 45, 50, 44}, Color{200, 200, 10, 255});
             c.DrawImage(opaque, RectF{20, 60, 75, 70});
             c.PopClip();
             c.PopClip();
             // At an opacity of 0.6 the opaque picture and the black bar no longer hide anything,
             // although their own alpha is 255.
             c.PushOpacity(0.6f);
             c.DrawImage(opaque, RectF{0, 60, 100, 40});
             c.FillRect(RectF{30, 0, 40, 140}, Color{0, 0, 0, 255});
             c.PopOpacity();
             // Covering has to be judged after the transform: the 24 x 20 picture lands at (10.5,
             // 5.25) with a size of 36 x 15.
             c.PushTransform(Vec2{10.5f, 5.25f}, Vec2{1.5f, 0.75f});
             c.DrawImage(opaque, RectF{0, 0, 24, 20});
             c.FillRect(RectF{20, 100, 30, 30}, Color{255, 128, 0, 255});
             text(c, "moved", RectF{0, 120, 60, 20});
             c.PopTransform();
         }},
        {"pictures that do not cover",
         [&](Canvas& c) {
             // The text covers the whole height, and the pictures over it use the opaque ramp but
             // are faded, masked or cut to a sweep. Each of these must leave some of what is below
             // visible, so none of them may be treated as a solid cover.
             c.Clear(Color{30, 40, 50, 255});
             text(c, "below", RectF{0, 0, 100, 140});
             c.DrawImage(opaque, RectF{0, 0, 100, 70}, faded);
             c.DrawImage(opaque, RectF{0, 70, 100, 70}, masked);
             c.DrawImage(opaque, RectF{10, 10, 80, 80}, radial);
             c.DrawImage(opaque, RectF{90, 130, -80, -50}, part);
             c.DrawImage(edged, RectF{0, 0, 100, 140});
         }},
        {"the same picture twice, clears and reads inside the frame",
         [&](Canvas& c) {
             c.Clear(Color{30, 40, 50, 255});
             c.DrawImage(opaque, RectF{5.5f, 5.5f, 77, 99});
             c.FillRect(RectF{0, 30, 100, 20}, Color{0, 0, 0, 140});
             // The same picture in the same box as two draws before: its filtered rows can serve
             // twice, while the see-through bar between the two draws must end up hidden by the
             // second.
             c.DrawImage(opaque, RectF{5.5f, 5.5f, 77, 99});
             // as_const picks the const Target(), a read in the middle of the recording. The draws
             // before and after it must still come out in order.
             EXPECT_EQ(std::as_const(c).Target().Width(), 100);
             c.DrawImage(edged, RectF{1.5f, 60.5f, 90, 70});
             // Wipes everything drawn so far in this frame. What follows has to blend with the new
             // colour and not with the pictures from before the Clear.
             c.Clear(Color{200, 100, 0, 255});
             c.DrawImage(edged, RectF{1.5f, 60.5f, 90, 70});
             c.DrawImage(opaque, RectF{5.5f, 5.5f, 77, 99}, faded);
         }},
        {"see-through target",
         [&](Canvas& c) {
             // With a background alpha of 100, uncovered pixels stay see-through and blending has
             // to work out the alpha too. Opaque shapes make parts of the target solid, so later
             // draws meet both kinds of pixel in one row.
             c.Clear(Color{0, 0, 255, 100});
             c.FillRect(RectF{10, 10, 50, 50}, Color{255, 0, 0, 255});
             c.PushClip(RectF{5, 5, 90, 130}, 12);
             c.FillRect(RectF{0, 0, 100, 140}, Color{250, 245, 230, 255});
             c.DrawImage(opaque, RectF{8.5f, 14.5f, 80, 90});
             c.PopClip();
             c.DrawImage(opaque, RectF{20.5f, 30.5f, 70, 60});
             c.DrawImage(edged, RectF{0, 60, 100, 80}, tinted);
             c.FillRoundedRect(RectF{5, 5, 90, 130}, 20, Color{0, 255, 0, 90});
             text(c, "glass", RectF{10, 100, 90, 30});
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // The budget may change how much filtering is done again but never a pixel, so each scene
        // runs with none, with 8192 and with 1048576. Both canvases get the same budget, and new
        // canvases for each one keep rows from an earlier run out of it.
        for (std::size_t budget : {std::size_t{0}, std::size_t{8 * 1024}, std::size_t{1} << 20}) {
            SCOPED_TRACE(budget);
            Canvas atOnce(100, 140);
            Canvas recorded(100, 140);
            atOnce.SetFilterCacheBudget(budget);
            recorded.SetFilterCacheBudget(budget);
            // The canvases live through both frames, so what was kept in frame 0 is there for
            // frame 1.
            for (int frame = 0; frame < 2; ++frame) {
                scene.draw(atOnce);
                recorded.BeginFrame();
                scene.draw(recorded);
                recorded.EndFrame();
                // Compared after EndFrame, when the recording is complete, and with no tolerance:
                // a rounding difference at the seam between two bands would fail here.
                EXPECT_EQ(recorded.Target(), atOnce.Target()) << "frame " << frame;
            }
        }
    }
}

}  // namespace
}  // namespace engine
