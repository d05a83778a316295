/*
 * Checks the pixel-level code against exact values: colour and rectangle arithmetic first, then
 * images that are read, sampled, saved, loaded and turned into premultiplied rows. The cases are
 * small enough to work out by hand, and tables run several inputs through one check. File tests
 * write into a temporary folder and load back from it. The last two tests belong together: one
 * expects the premultiplied rows to be kept between calls, the other expects a change to the image
 * to replace them.
 */
#include "engine/render/image.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/system/file_system.hpp"
#include "tests/engine/system/temp_dir.hpp"

namespace engine {
namespace {

TEST(ColorTest, FromHexAcceptsSixOrEightDigits) {
    EXPECT_EQ(Color::FromHex("ff0000"), (Color{255, 0, 0, 255}));
    // The '#' is optional and upper and lower case mix; the last two digits are the alpha, here
    // 0x80 = 128. With six digits the alpha is 255.
    EXPECT_EQ(Color::FromHex("#00Ff0080"), (Color{0, 255, 0, 128}));
    // Wrong lengths (0, 3, 7 and 10 digits), a non-hex digit and a lone sign must all give no
    // colour rather than a partly parsed one.
    for (const char* bad : {"", "#", "fff", "ff00000", "gg0000", "ff0000ff00", "-"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Color::FromHex(bad));
    }
}

TEST(ColorTest, FloatHelpersClampAndRound) {
    // 1.5 clamps to 255 and -1 to 0; 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Color::FromFloat(1.5f, -1.0f, 0.5f, 1.0f), (Color{255, 0, 128, 255}));
    EXPECT_EQ((Color{255, 128, 0, 255}).Modulate(Color{128, 255, 255, 128}),
              (Color{128, 128, 0, 128}));
    EXPECT_EQ(Color::Lerp(colors::kBlack, colors::kWhite, 0.5f), (Color{128, 128, 128, 255}));
}

TEST(RectTest, NormalizeAndIntersect) {
    // A negative size extends left and up from the corner: 10 - 4 = 6 and 10 - 6 = 4 become the
    // new origin.
    EXPECT_EQ((RectF{10, 10, -4, -6}).Normalized(), (RectF{6, 4, 4, 6}));
    // x runs from max(0, 5) to min(10, 15), so 5 wide; y runs from max(0, -5) to min(10, 5), so 5
    // high.
    EXPECT_EQ((RectF{0, 0, 10, 10}).Intersect(RectF{5, -5, 10, 10}), (RectF{5, 0, 5, 5}));
    EXPECT_TRUE((RectF{0, 0, 10, 10}).Intersect(RectF{20, 20, 5, 5}).IsEmpty());
    // Rectangles that only touch share no pixel, because the right edge x = 4 is not part of the
    // first one.
    EXPECT_TRUE((RectI{0, 0, 4, 4}).Intersect(RectI{4, 0, 4, 4}).IsEmpty());
}

TEST(ImagePixels, OutOfRangeAccessIsHarmless) {
    Image image(2, 2, colors::kRed);
    EXPECT_EQ(image.GetPixel(-1, 0), colors::kTransparent);
    EXPECT_EQ(image.GetPixel(2, 0), colors::kTransparent);
    image.SetPixel(5, 5, colors::kBlue);  // ignored
    EXPECT_EQ(image.GetPixel(1, 1), colors::kRed);
    EXPECT_TRUE(Image(-3, 4).IsEmpty());
    // The crop is cut to the image: columns 1 to 5 leave one, rows 0 to 4 leave two.
    EXPECT_EQ(image.Crop(RectI{1, 0, 5, 5}).Size(), (SizeI{1, 2}));
}

TEST(ImageSampling, Bilinear) {
    Image image(2, 1);
    image.SetPixel(0, 0, Color{0, 0, 0, 255});
    image.SetPixel(1, 0, Color{200, 100, 50, 255});
    struct Case {
        float x;
        Color expected;
    };
    // Texel centres lie at 0.5 and 1.5, so x = 1.0 is an even mix: 200, 100, 50 with black gives
    // 100, 50, 25. Positions beyond the outer centres take the edge texel.
    for (const Case& c : {Case{0.5f, Color{0, 0, 0, 255}}, Case{1.5f, Color{200, 100, 50, 255}},
                          Case{1.0f, Color{100, 50, 25, 255}}, Case{-10.0f, Color{0, 0, 0, 255}},
                          Case{10.0f, Color{200, 100, 50, 255}}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(image.SampleBilinear(c.x, 0.5f), c.expected);
    }
    // A transparent neighbour fades the alpha but does not darken the colour.
    Image edge(2, 1);
    edge.SetPixel(0, 0, Color{255, 255, 255, 255});
    edge.SetPixel(1, 0, Color{0, 0, 0, 0});
    // The colours are weighted by alpha, so the transparent black texel adds nothing to the
    // colour. Only the alpha halves: 127.5 rounds to 128.
    EXPECT_EQ(edge.SampleBilinear(1.0f, 0.5f), (Color{255, 255, 255, 128}));
    EXPECT_EQ(Image().SampleBilinear(0, 0), colors::kTransparent);
}

TEST(ImageFiles, PngRoundTripKeepsEveryByte) {
    TempDir temp;
    Image image(3, 2);
    image.SetPixel(0, 0, Color{1, 2, 3, 4});
    image.SetPixel(2, 1, Color{250, 128, 0, 255});
    // Colour under alpha 0 must survive too, which a save that premultiplies or clears transparent
    // pixels would lose.
    image.SetPixel(1, 0, Color{10, 20, 30, 0});
    ASSERT_TRUE(image.SavePng(temp / "a.png"));
    std::string error;
    const std::optional<Image> loaded = Image::LoadFile(temp / "a.png", &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, image);

    // The same bytes from memory.
    const std::optional<Bytes> bytes = ReadAllBytes(temp / "a.png");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Image::LoadMemory(*bytes), image);
}

TEST(ImageFiles, JpegLoadsAsOpaqueRgba) {
    TempDir temp;
    // A 16x16 mid-grey JPEG made with the image library itself.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 128, 128, 128, 255));
    const std::string path = (temp / "photo.jpg").string();
    ASSERT_EQ(IMG_SaveJPG(surface, path.c_str(), 90), 0) << IMG_GetError();
    SDL_FreeSurface(surface);

    const std::optional<Image> image = Image::LoadFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Size(), (SizeI{16, 16}));
    const Color c = image->GetPixel(8, 8);
    // JPEG is lossy, so the grey may drift a little. The format carries no alpha, hence the exact
    // 255 below.
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_NEAR(c.g, 128, 3);
    EXPECT_EQ(c.a, 255);
}

TEST(ImageFiles, BadInputFailsWithAReason) {
    TempDir temp;
    // The file exists and has a PNG name but no picture in it, so this case fails in decoding
    // while the missing file fails in reading.
    ASSERT_TRUE(WriteAllText(temp / "fake.png", "not a picture"));
    for (const std::filesystem::path& path : {temp / "fake.png", temp / "missing.png"}) {
        std::string error;
        EXPECT_FALSE(Image::LoadFile(path, &error));
        EXPECT_NE(error.find(path.filename().string()), std::string::npos) << error;
    }
    const Bytes garbage = {1, 2, 3};
    EXPECT_FALSE(Image::LoadMemory(garbage));
    EXPECT_FALSE(Image::LoadMemory({}));
    std::string error;
    // The folder does not exist, and saving reports that instead of creating it.
    EXPECT_FALSE(Image(2, 2).SavePng(temp / "no/folder/x.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Image().SavePng(temp / "empty.png"));
}

TEST(ImagePremultiplied, RowsArePremultipliedAndOpaqueRowsKeptAsTheyAre) {
    Image image(2, 2, Color{200, 100, 50, 255});
    image.SetPixel(1, 1, Color{200, 100, 50, 128});
    const std::shared_ptr<const Image::PremultipliedRows> rows = image.Premultiplied();
    EXPECT_TRUE(rows->Opaque(0));
    EXPECT_FALSE(rows->Opaque(1));
    // An opaque row needs no conversion and points straight into the image's own bytes. as_const
    // picks the read-only Data(); the writable one counts as a change and would drop the kept
    // rows.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(rows->Row(0)), std::as_const(image).Data());
    EXPECT_EQ(rows->Row(1)[0], 0xFF3264C8u);  // opaque texel unchanged
    // The value reads alpha, blue, green, red from the high byte down: 0x80 = 128, 0x19 = 25, 0x32
    // = 50, 0x64 = 100. Each channel is c * 128 / 255, rounded.
    EXPECT_EQ(rows->Row(1)[1], 0x80193264u);  // 200, 100, 50 at alpha 128 -> 100, 50, 25
    EXPECT_EQ(image.Premultiplied(), rows);   // kept while nothing changes
}

// Every way of changing an image drops the premultiplied rows, so the next use sees the change.
TEST(ImagePremultiplied, ChangesAreSeenByTheNextUse) {
    struct Case {
        const char* name;
        void (*change)(Image&);
    };
    for (const Case& c : {
             Case{"SetPixel",
                  [](Image& i) {
                      i.SetPixel(0, 0, Color{10, 20, 30, 64});
                  }},
             Case{"Fill",
                  [](Image& i) {
                      i.Fill(Color{10, 20, 30, 64});
                  }},
             Case{"Data",
                  [](Image& i) {
                      const std::uint8_t px[4] = {10, 20, 30, 64};
                      std::copy(px, px + 4, i.Data());
                  }},
             Case{"assignment",
                  [](Image& i) {
                      i = Image(1, 1, Color{10, 20, 30, 64});
                  }},
         }) {
        SCOPED_TRACE(c.name);
        Image image(1, 1, colors::kWhite);
        // Builds the rows before the change; without this call there would be nothing stale for
        // the test to catch.
        ASSERT_EQ(image.Premultiplied()->Row(0)[0], 0xFFFFFFFFu);
        // Copied while the rows exist, so a copy that shared pixels or rows with the original
        // would show the change below.
        const Image copy = image;
        c.change(image);
        const std::shared_ptr<const Image::PremultipliedRows> rows = image.Premultiplied();
        EXPECT_FALSE(rows->Opaque(0));
        // Rounded to the nearest: 10 * 64 / 255 = 2.51 gives 3, 5.02 gives 5 and 7.53 gives 8.
        EXPECT_EQ(rows->Row(0)[0], 0x40080503u);  // 10, 20, 30 at alpha 64 -> 3, 5, 8
        EXPECT_EQ(copy.Premultiplied()->Row(0)[0], 0xFFFFFFFFu);  // the copy is its own
        EXPECT_EQ(copy, Image(1, 1, colors::kWhite));
    }
}

}  // namespace
}  // namespace engine
