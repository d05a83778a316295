// Pixel values of each drawing kind worked out by hand from the canvas's rules: the pixel-centre
// rule, anti-aliased shape edges (coverage = 0.5 - distance to the edge), the soft clip's fading
// (distance to the nearest border over the soft edge), the radial fill's sweep and the alpha
// mask's bilinear alpha.

#include "engine/render/canvas_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/canvas.hpp"

namespace engine {
namespace {

constexpr Color kBlack = colors::kBlack;
constexpr Color kWhite = colors::kWhite;

Color Grey(int v) {
    const auto c = static_cast<std::uint8_t>(v);
    return Color{c, c, c, 255};
}

struct Probe {
    int x;
    int y;
    int grey;  // expected r = g = b over black, drawing white
};

void ExpectGreys(const Canvas& canvas, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        EXPECT_EQ(canvas.Target().GetPixel(p.x, p.y), Grey(p.grey)) << "at " << p.x << "," << p.y;
    }
}

int CountNot(const Image& image, Color background) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            n += image.GetPixel(x, y) != background ? 1 : 0;
        }
    }
    return n;
}

// Circle at (10, 10) radius 6: pixel (15, 10) has its centre 5.523 from the centre, 0.477 inside
// the edge: coverage 0.977 -> 249; (14, 5) is 6.364 away: 0.136 -> 35; (16, 10) is 6.519 away:
// nothing. Rounded rect (22, 2, 16, 16) radius 6 (corner circles centred 8 - 6 = 2 inside the
// middle): (23, 3) is 6.364 from its corner centre: 35; (22, 10) lies on the straight edge 0.5
// inside: full; (21, 10) 0.5 outside: nothing; (22, 2) is 1.78 outside the corner: nothing.
TEST(CanvasKinds, ShapeEdgesArePartlyCovered) {
    Canvas canvas(40, 20);
    canvas.Clear(kBlack);
    canvas.FillCircle(Vec2{10, 10}, 6, kWhite);
    canvas.FillRoundedRect(RectF{22, 2, 16, 16}, 6, kWhite);
    ExpectGreys(canvas, {{10, 10, 255},
                         {15, 10, 249},
                         {10, 4, 249},
                         {4, 10, 249},
                         {14, 5, 35},
                         {16, 10, 0},
                         {3, 10, 0},
                         {23, 3, 35},
                         {24, 4, 255},
                         {22, 10, 255},
                         {21, 10, 0},
                         {37, 10, 255},
                         {38, 10, 0},
                         {22, 2, 0}});
}

// A half-transparent colour over a row that mixes opaque and see-through pixels: exactly the
// same per pixel whether it comes from a rectangle, a circle's full middle or a wide line.
TEST(CanvasKinds, FullCoverageBlendsLikeARectangle) {
    const Color colour{250, 120, 10, 90};
    Canvas rect(64, 16);
    Canvas circle(64, 16);
    for (Canvas* c : {&rect, &circle}) {
        c->Clear(Color{20, 200, 40, 255});
        c->Target().SetPixel(30, 8, Color{20, 200, 40, 128});
    }
    rect.FillRect(RectF{0, 8, 64, 1}, colour);
    circle.PushClip(RectF{0, 8, 64, 1});
    circle.FillCircle(Vec2{32, 8.5f}, 100, colour);  // row 8 lies deep inside
    circle.PopClip();
    EXPECT_EQ(rect.Target(), circle.Target());
}

// Soft edge 4 on a 20 x 20 clip, white over black: the pixel centres 0.5, 1.5, 2.5, 3.5 from the
// border fade by 0.125, 0.375, 0.625, 0.875 -> 32, 96, 159, 223; corners take the nearer border;
// a second soft clip multiplies: 0.375 * 0.375 = 0.1406 -> 36.
TEST(CanvasKinds, SoftClipFadesByDistanceToTheBorder) {
    const Image white(20, 20, kWhite);
    const std::vector<Probe> fading = {{0, 10, 32},  {1, 10, 96},   {2, 10, 159}, {3, 10, 223},
                                       {4, 10, 255}, {10, 10, 255}, {19, 10, 32}, {16, 10, 223},
                                       {10, 0, 32},  {10, 18, 96},  {0, 0, 32},   {1, 0, 32},
                                       {3, 2, 159}};
    const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> kinds = {
        {"rectangle",
         [](Canvas& c) {
             c.FillRect(RectF{0, 0, 20, 20}, kWhite);
         }},
        {"picture",
         [&](Canvas& c) {
             c.DrawImage(white, RectF{0, 0, 20, 20});
         }},
        {"scaled picture",
         [&](Canvas& c) {
             c.DrawImage(Image(3, 3, kWhite), RectF{0, 0, 20, 20});
         }},
        {"rounded rect",
         [](Canvas& c) {
             c.FillRoundedRect(RectF{-2, -2, 24, 24}, 1, kWhite);
         }},
    };
    for (const auto& [name, draw] : kinds) {
        SCOPED_TRACE(name);
        Canvas canvas(20, 20);
        canvas.Clear(kBlack);
        canvas.PushClip(RectF{0, 0, 20, 20}, 4.0f);
        draw(canvas);
        canvas.PopClip();
        ExpectGreys(canvas, fading);

        Canvas twice(20, 20);
        twice.Clear(kBlack);
        twice.PushClip(RectF{0, 0, 20, 20}, 4.0f);
        twice.PushClip(RectF{0, 0, 10, 20}, 4.0f);
        draw(twice);
        ExpectGreys(twice, {{1, 10, 36}, {9, 10, 32}, {5, 10, 255}, {10, 10, 0}});
    }
}

// What a soft clip leaves at full strength draws exactly as without the clip, for every kind.
TEST(CanvasKinds, InsideASoftClipDrawsAsWithout) {
    Image sprite(7, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            sprite.SetPixel(
                x, y,
                Color{static_cast<std::uint8_t>(x * 36), static_cast<std::uint8_t>(y * 60), 90,
                      static_cast<std::uint8_t>(x == 0 || y == 0 ? 100 : 255)});
        }
    }
    ImageDrawOptions tinted;
    tinted.tint = Color{255, 180, 90, 200};
    tinted.alpha = 0.7f;
    ImageDrawOptions radial;
    radial.fill = FillMethod::Radial360;
    radial.fillAmount = 0.62f;
    const std::shared_ptr<Font> font = Font::Default(14);
    const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> kinds = {
        {"rectangle",
         [](Canvas& c) {
             c.FillRect(RectF{9.5f, 10, 40, 30}, Color{200, 10, 10, 130});
         }},
        {"circle",
         [](Canvas& c) {
             c.FillCircle(Vec2{30, 30}, 17.3f, Color{20, 200, 10, 180});
         }},
        {"outline",
         [](Canvas& c) {
             c.OutlineRoundedRect(RectF{10, 12, 40, 30}, 6, kWhite, 2);
         }},
        {"line",
         [](Canvas& c) {
             c.DrawLine(Vec2{10, 12}, Vec2{50, 47}, Color{0, 0, 255, 200}, 3);
         }},
        {"picture",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{11.3f, 9.7f, 37.1f, 29.4f}, tinted);
         }},
        {"radial",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{12, 12, 36, 36}, radial);
         }},
        {"text",
         [&](Canvas& c) {
             if (font) {
                 c.DrawText(*font, "Ab 12", RectF{12, 20, 40, 20});
             }
         }},
    };
    for (const auto& [name, draw] : kinds) {
        SCOPED_TRACE(name);
        Canvas plain(60, 60);
        Canvas clipped(60, 60);
        plain.Clear(Color{30, 40, 50, 255});
        clipped.Clear(Color{30, 40, 50, 255});
        draw(plain);
        clipped.PushClip(RectF{0, 0, 60, 60}, 8.0f);  // fading over [0, 8) and [52, 60)
        draw(clipped);
        EXPECT_EQ(plain.Target(), clipped.Target());
    }
}

// A 10 x 10 white picture filled radially around its centre (5, 5): a quarter is the top right
// quadrant, a half the right half (pixel centres 0.5 off the axes never sit on them).
// 99 % of a 40 x 40 picture hides a wedge of 3.6 degrees left of 12 o'clock: in the column just
// left of the centre (0.5 off the axis) the pixels more than 0.5 / tan(3.6 deg) = 7.95 above
// the centre, rows 0 to 11.
TEST(CanvasKinds, RadialFillShowsItsSweep) {
    struct Case {
        float amount;
        bool invert;
        int size;
        int shown;                  // white pixels
        std::vector<Probe> probes;  // 255 shown, 0 hidden
    };
    const std::vector<Case> cases = {
        {0.0f, false, 10, 0, {{5, 4, 0}}},
        {0.25f, false, 10, 25, {{5, 4, 255}, {9, 0, 255}, {4, 4, 0}, {5, 5, 0}}},
        {0.25f, true, 10, 25, {{4, 4, 255}, {0, 0, 255}, {5, 4, 0}, {4, 5, 0}}},
        {0.5f, false, 10, 50, {{5, 9, 255}, {9, 5, 255}, {4, 0, 0}, {4, 9, 0}}},
        {0.99f, false, 40, 1600 - 12, {{19, 11, 0}, {19, 0, 0}, {19, 12, 255}, {18, 0, 255}}},
        {1.0f, false, 40, 1600, {{19, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.amount << (c.invert ? " inverted" : ""));
        Canvas canvas(c.size, c.size);
        canvas.Clear(kBlack);
        ImageDrawOptions options;
        options.fill = FillMethod::Radial360;
        options.fillAmount = c.amount;
        options.fillInvert = c.invert;
        canvas.DrawImage(Image(c.size, c.size, kWhite),
                         RectF{0, 0, static_cast<float>(c.size), static_cast<float>(c.size)},
                         options);
        EXPECT_EQ(CountNot(canvas.Target(), kBlack), c.shown);
        ExpectGreys(canvas, c.probes);
    }
}

Image AlphaStrip(std::initializer_list<std::uint8_t> alphas) {
    Image image(static_cast<int>(alphas.size()), 1);
    int x = 0;
    for (std::uint8_t a : alphas) {
        image.SetPixel(x++, 0, Color{255, 255, 255, a});
    }
    return image;
}

// A mask of two texels (alpha 255, 0) stretched over 4 pixels: the pixel centres fall at texel
// positions -0.25 (clamped: 255), 0.25 (255 * 96/128 = 191), 0.75 (255 * 32/128 = 64) and 1.25
// (clamped: 0).
TEST(CanvasKinds, AlphaMaskShowsThePictureThroughItsAlpha) {
    const Image mask = AlphaStrip({255, 0});
    ImageDrawOptions masked;
    masked.mask = &mask;
    Canvas canvas(4, 2);
    canvas.Clear(kBlack);
    canvas.DrawImage(Image(2, 2, kWhite), RectF{0, 0, 4, 2}, masked);
    ExpectGreys(canvas, {{0, 0, 255}, {1, 0, 191}, {2, 0, 64}, {3, 0, 0}, {1, 1, 191}});

    // The mask multiplies the picture's own alpha and the draw's; over a soft clip too.
    const Image half(2, 2, Color{255, 255, 255, 128});
    Canvas faded(4, 1);
    faded.Clear(kBlack);
    masked.alpha = 0.5f;
    faded.DrawImage(half, RectF{0, 0, 4, 1}, masked);
    // 128 at half strength = 64; masked by 191 -> 48.
    ExpectGreys(faded, {{0, 0, 64}, {1, 0, 48}, {3, 0, 0}});
}

// Pieces of one picture (9-slice) share the mask through the whole picture's rectangle: drawn
// in two halves they give the pixels of one draw.
TEST(CanvasKinds, MaskAreaSpansThePieces) {
    const Image mask = AlphaStrip({0, 255, 255, 90});
    const Image white(8, 8, kWhite);
    ImageDrawOptions options;
    options.mask = &mask;
    Canvas whole(16, 8);
    whole.Clear(kBlack);
    whole.DrawImage(white, RectF{0, 0, 16, 8}, options);
    Canvas pieces(16, 8);
    pieces.Clear(kBlack);
    options.maskArea = RectF{0, 0, 16, 8};
    options.source = RectF{0, 0, 4, 8};
    pieces.DrawImage(white, RectF{0, 0, 5, 8}, options);
    options.source = RectF{4, 0, 4, 8};
    pieces.DrawImage(white, RectF{5, 0, 11, 8}, options);
    EXPECT_EQ(whole.Target(), pieces.Target());
    EXPECT_EQ(whole.Target().GetPixel(0, 3), kBlack);

    // An empty mask shows nothing.
    const Image empty;
    options.mask = &empty;
    Canvas none(16, 8);
    none.Clear(kBlack);
    none.DrawImage(white, RectF{0, 0, 16, 8}, options);
    EXPECT_EQ(CountNot(none.Target(), kBlack), 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// After an opaque Clear the canvas takes its target as opaque; pixels written straight into it
// afterwards are see-through again and must blend as such.
TEST(CanvasKinds, PixelsWrittenAfterClearBlendAsTheyAre) {
    Canvas canvas(24, 1);
    canvas.Clear(colors::kBlue);
    canvas.Target().SetPixel(5, 0, colors::kTransparent);
    canvas.Target().SetPixel(17, 0, colors::kTransparent);
    canvas.FillRect(RectF{0, 0, 24, 1}, Color{255, 0, 0, 128});
    canvas.DrawImage(Image(24, 1, Color{0, 255, 0, 0}), RectF{0, 0, 24, 1});  // nothing to add
    EXPECT_EQ(canvas.Target().GetPixel(5, 0), (Color{255, 0, 0, 128}));
    EXPECT_EQ(canvas.Target().GetPixel(17, 0), (Color{255, 0, 0, 128}));
    EXPECT_EQ(canvas.Target().GetPixel(4, 0), (Color{128, 0, 127, 255}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Rows over a wholly opaque target are blended word by word, rows with a see-through pixel in
// groups of four: every opaque pixel must come out the same either way. One canvas gets a
// see-through column; the other pixels of the two must match for every drawing kind.
TEST(CanvasKinds, OpaqueRowsBlendLikeMixedRows) {
    Image sprite(9, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            sprite.SetPixel(
                x, y,
                Color{static_cast<std::uint8_t>(x * 28), static_cast<std::uint8_t>(250 - y * 30),
                      static_cast<std::uint8_t>((x * y * 13) % 256),
                      static_cast<std::uint8_t>(x == 0 || y == 6 ? 0 : 60 + x * 20)});
        }
    }
    const Image mask = AlphaStrip({0, 90, 255, 200, 30});
    ImageDrawOptions tinted;
    tinted.tint = Color{255, 180, 90, 200};
    tinted.alpha = 0.7f;
    ImageDrawOptions faded;
    faded.alpha = 0.45f;
    ImageDrawOptions masked;
    masked.mask = &mask;
    masked.alpha = 0.8f;
    const std::vector<std::pair<std::string, std::function<void(Canvas&)>>> kinds = {
        {"native size",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{3, 2, 9, 7});
         }},
        {"scaled",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{1.5f, 0.25f, 37, 21});
         }},
        {"faded",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{0, 0, 40, 24}, faded);
         }},
        {"tinted",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{2, 1, 33, 19}, tinted);
         }},
        {"masked",
         [&](Canvas& c) {
             c.DrawImage(sprite, RectF{0, 3, 40, 17}, masked);
         }},
        {"soft clip",
         [&](Canvas& c) {
             c.PushClip(RectF{2, 2, 34, 18}, 5);
             c.DrawImage(sprite, RectF{0, 0, 40, 24});
             c.FillRect(RectF{0, 0, 40, 24}, Color{10, 200, 90, 120});
             c.PopClip();
         }},
        {"rectangle",
         [](Canvas& c) {
             c.FillRect(RectF{0, 0, 40, 24}, Color{250, 120, 10, 90});
         }},
        {"circle",
         [](Canvas& c) {
             c.FillCircle(Vec2{20, 12}, 11.3f, Color{20, 20, 250, 170});
         }},
    };
    for (const auto& [name, draw] : kinds) {
        SCOPED_TRACE(name);
        Canvas whole(40, 24);
        Canvas mixed(40, 24);
        whole.Clear(Color{30, 60, 90, 255});
        mixed.Clear(Color{30, 60, 90, 255});
        for (int y = 0; y < 24; ++y) {
            mixed.Target().SetPixel(21, y, Color{30, 60, 90, 120});
        }
        draw(whole);
        draw(mixed);
        int differing = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                if (x != 21 && whole.Target().GetPixel(x, y) != mixed.Target().GetPixel(x, y)) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

// Pictures are filtered from their kept premultiplied rows: the vertical filter of two such rows
// gives what filtering the straight rows gives, for every weight and for row lengths around the
// kernels' block sizes.
TEST(CanvasRowKernels, PremultipliedRowsFilterLikeStraightRows) {
    constexpr std::size_t kCount = 41;
    std::vector<std::uint8_t> straight0(kCount * 4);
    std::vector<std::uint8_t> straight1(kCount * 4);
    for (std::size_t i = 0; i < straight0.size(); ++i) {
        straight0[i] = static_cast<std::uint8_t>((i * 97 + 13) % 256);
        straight1[i] = static_cast<std::uint8_t>((i * 61 + 200) % 256);
    }
    straight0[3] = 0;    // a transparent texel
    straight1[7] = 255;  // and an opaque one
    std::vector<std::uint32_t> pre0(kCount);
    std::vector<std::uint32_t> pre1(kCount);
    canvas_rows::Premultiply(straight0.data(), kCount, pre0.data());
    canvas_rows::Premultiply(straight1.data(), kCount, pre1.data());
    for (const std::uint32_t fy : {0u, 1u, 37u, 64u, 127u}) {
        for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{8},
                                        std::size_t{9}, std::size_t{33}, kCount}) {
            SCOPED_TRACE("fy " + std::to_string(fy) + ", count " + std::to_string(count));
            std::vector<std::uint32_t> expected(count);
            std::vector<std::uint32_t> got(count);
            canvas_rows::FilterRows(straight0.data(), straight1.data(), fy, count, expected.data());
            canvas_rows::LerpRows(pre0.data(), pre1.data(), fy, count, got.data());
            EXPECT_EQ(got, expected);
        }
    }
}

// The horizontal filter gives each column's mix of its two texels, for every weight, columns that
// repeat a texel or go right to left, and row lengths around the kernels' block sizes.
TEST(CanvasRowKernels, ColumnsMixTheirTwoTexels) {
    constexpr std::size_t kTexels = 12;
    std::vector<std::uint32_t> texels(kTexels + 1);  // a spare one at the end
    for (std::size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<std::uint32_t>(i + 1) * 2654435761u;  // bytes all over the range
    }
    texels[0] = 0xFFFFFFFFu;
    texels[5] = 0;
    constexpr std::size_t kMost = 21;
    std::vector<std::uint32_t> index(kMost);
    std::vector<std::uint32_t> fracs(kMost);
    std::vector<std::uint64_t> weights(kMost);
    for (std::size_t i = 0; i < kMost; ++i) {
        index[i] = static_cast<std::uint32_t>(i < 13 ? i * 11 / 13 : (kMost - i) % kTexels);
        fracs[i] = static_cast<std::uint32_t>((i * 29) % canvas_rows::kFilterOne);
        weights[i] = canvas_rows::ColumnWeight(fracs[i]);
    }
    index[kMost - 1] = kTexels - 1;  // reads the spare texel at a weight of 0
    fracs[kMost - 1] = 0;
    weights[kMost - 1] = canvas_rows::ColumnWeight(0);
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{7},
          std::size_t{8}, std::size_t{9}, std::size_t{16}, std::size_t{17}, kMost}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const std::size_t from = kMost - count;  // the spare texel's column last
        std::vector<std::uint32_t> expected(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t a = texels[index[from + i]];
            const std::uint32_t b = texels[index[from + i] + 1];
            const std::uint32_t w = fracs[from + i];
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t mixed =
                    (((a >> shift) & 0xFFu) * (canvas_rows::kFilterOne - w) +
                     ((b >> shift) & 0xFFu) * w + canvas_rows::kFilterOne / 2) /
                    canvas_rows::kFilterOne;
                expected[i] |= mixed << shift;
            }
        }
        std::vector<std::uint32_t> got(count, 0x12345678u);
        canvas_rows::FilterColumns(texels.data(), index.data() + from, weights.data() + from, count,
                                   got.data());
        EXPECT_EQ(got, expected);
    }
}

// The stepping filter gives the general filter's pixels for columns one or two to a texel, over
// weights at both ends of the range, opaque and see-through texels, and row lengths around its
// blocks of eight and sixteen columns.
TEST(CanvasRowKernels, SteppedColumnsMixAsTheGeneralFilter) {
    struct Case {
        unsigned perTexel;
        std::uint32_t frac0;  // of a texel's first column
        std::uint32_t frac1;  // of its second
    };
    const Case cases[] = {{1, 0, 0},   {1, 47, 47}, {1, 127, 127}, {2, 32, 96},
                          {2, 96, 32}, {2, 0, 64},  {2, 127, 1}};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    for (const Case& c : cases) {
        for (const bool opaque : {true, false}) {
            for (const std::size_t count :
                 {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u, 64u, 67u}) {
                SCOPED_TRACE(::testing::Message()
                             << c.perTexel << " a texel, weights " << c.frac0 << "/" << c.frac1
                             << (opaque ? " opaque" : "") << ", " << count << " columns");
                constexpr std::uint32_t kFirst = 3;  // the run's first texel
                std::vector<std::uint32_t> texels(kFirst + count + 2);
                for (std::uint32_t& texel : texels) {
                    // Premultiplied: no channel above the alpha.
                    const std::uint32_t a = opaque ? 255 : next();
                    texel = (a << 24) | ((next() * a / 255) << 16) | ((next() * a / 255) << 8) |
                            (next() * a / 255);
                }
                std::vector<std::uint32_t> index(count);
                std::vector<std::uint64_t> weights(count);
                for (std::size_t i = 0; i < count; ++i) {
                    index[i] = kFirst + static_cast<std::uint32_t>(i / c.perTexel);
                    weights[i] = canvas_rows::ColumnWeight(i % c.perTexel == 0 ? c.frac0 : c.frac1);
                }
                std::vector<std::uint32_t> expected(count);
                canvas_rows::FilterColumns(texels.data(), index.data(), weights.data(), count,
                                           expected.data());
                std::vector<std::uint32_t> got(count, 0x12345678u);
                canvas_rows::FilterSteppedColumns(texels.data(), index.data(), weights.data(),
                                                  c.perTexel, count, got.data());
                EXPECT_EQ(got, expected);
            }
        }
    }
}

// A picture changed after it was drawn is drawn as it is now.
TEST(CanvasKinds, PictureChangedAfterADrawIsDrawnChanged) {
    Image sprite(4, 4, Color{200, 100, 50, 160});
    Canvas canvas(8, 8);
    canvas.Clear(kBlack);
    canvas.DrawImage(sprite, RectF{0, 0, 8, 8});
    sprite.SetPixel(0, 0, kWhite);
    sprite.Fill(Color{10, 200, 10, 255});
    canvas.Clear(kBlack);
    canvas.DrawImage(sprite, RectF{0, 0, 8, 8});
    Canvas fresh(8, 8);
    fresh.Clear(kBlack);
    fresh.DrawImage(Image(4, 4, Color{10, 200, 10, 255}), RectF{0, 0, 8, 8});
    EXPECT_EQ(canvas.Target(), fresh.Target());
}

// The radial fill's runs are searched row by row from the row before's: every pixel of a larger
// dial, for sweeps in both directions (some just short of and just past the half turn, where a
// whole side of the dial is decided at once) and off-centre boxes, is shown exactly when its
// angle (clockwise from 12 o'clock, anticlockwise inverted) is within the sweep.
TEST(CanvasKinds, RadialFillShowsEveryPixelWithinTheSweep) {
    constexpr float kTurn = 6.2831853f;
    const RectF box{3.3f, 1.6f, 57.0f, 49.0f};
    const Vec2 centre = box.Center();
    for (const float amount : {0.03f, 0.2f, 0.37f, 0.48f, 0.5f, 0.52f, 0.61f, 0.77f, 0.96f}) {
        for (const bool invert : {false, true}) {
            SCOPED_TRACE(::testing::Message() << amount << (invert ? " inverted" : ""));
            Canvas canvas(64, 56);
            canvas.Clear(kBlack);
            ImageDrawOptions options;
            options.fill = FillMethod::Radial360;
            options.fillAmount = amount;
            options.fillInvert = invert;
            canvas.DrawImage(Image(8, 8, kWhite), box, options);
            int wrong = 0;
            for (int y = 2; y < 51; ++y) {
                for (int x = 3; x < 60; ++x) {
                    float angle = std::atan2(static_cast<float>(x) + 0.5f - centre.x,
                                             centre.y - (static_cast<float>(y) + 0.5f));
                    if (angle < 0.0f) {
                        angle += kTurn;
                    }
                    if (invert) {
                        angle = kTurn - angle;
                    }
                    const bool shown = !(angle > amount * kTurn);
                    wrong += (canvas.Target().GetPixel(x, y) == kWhite) != shown ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
}  // namespace engine
