// The filtered rows a canvas keeps of scaled picture draws that repeat: drawing from them must
// give exactly the pixels of filtering anew, must notice a changed or replaced picture, and must
// stay within its budget.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/render/picture_rows.hpp"

namespace engine {
namespace {

constexpr int kSize = 48;
const Color kBackground{30, 60, 90, 255};

// A colour ramp whose border fades to transparent (see-through rows at the top and bottom,
// see-through ends on every row).
Image EdgedRamp(int width, int height, int seed = 0) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int border = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            image.SetPixel(x, y,
                           Color{static_cast<std::uint8_t>((x * 255 / width + seed) % 256),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>(200 - (x * 7 + y * 3 + seed) % 150),
                                 static_cast<std::uint8_t>(border >= 3 ? 255 : border * 80)});
        }
    }
    return image;
}

Image OpaqueRamp(int width, int height) {
    Image image = EdgedRamp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color c = image.GetPixel(x, y);
            c.a = 255;
            image.SetPixel(x, y, c);
        }
    }
    return image;
}

ImageDrawOptions TintedAndFaded() {
    ImageDrawOptions options;
    options.tint = Color{255, 180, 90, 200};
    options.alpha = 0.7f;
    return options;
}

ImageDrawOptions AtlasPart() {
    ImageDrawOptions options;
    options.source = RectF{3, 2, 9, 7};
    return options;
}

// Every kind of picture draw that may be kept, each drawn for a few frames on a canvas that keeps
// filtered rows and on one that keeps none: every frame's pixels are the same.
TEST(CanvasFilteredRows, RepeatedDrawsGiveThePixelsOfFilteringAnew) {
    const Image edged = EdgedRamp(16, 12);
    const Image opaque = OpaqueRamp(16, 12);
    const ImageDrawOptions tinted = TintedAndFaded();
    const ImageDrawOptions atlas = AtlasPart();
    ImageDrawOptions nearest;
    nearest.bilinear = false;
    ImageDrawOptions horizontal;
    horizontal.fill = FillMethod::Horizontal;
    horizontal.fillAmount = 0.6f;
    ImageDrawOptions vertical;
    vertical.fill = FillMethod::Vertical;
    vertical.fillAmount = 0.45f;
    vertical.fillInvert = true;
    struct Case {
        const char* name;
        std::function<void(Canvas&)> draw;
    };
    const std::vector<Case> cases = {
        {"scaled up",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{2, 3, 41, 29});
         }},
        {"scaled down, fractional",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{1.3f, 2.6f, 9.4f, 6.2f});
         }},
        {"opaque, replacing the target",
         [&](Canvas& c) {
             c.DrawImage(opaque, RectF{0, 0, kSize, kSize});
         }},
        {"opaque, faded",
         [&](Canvas& c) {
             ImageDrawOptions faded;
             faded.alpha = 0.5f;
             c.DrawImage(opaque, RectF{4.5f, 0, 30, 40}, faded);
         }},
        {"mirrored",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{40, 38, -33, -27});
         }},
        {"tinted and faded",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{0.5f, 0.5f, 37, 23}, tinted);
         }},
        {"atlas part",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{1, 1, 30, 25}, atlas);
         }},
        {"nearest",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{0, 0, 43, 31}, nearest);
         }},
        {"horizontal fill",
         [&](Canvas& c) {
             c.DrawImage(edged, RectF{0, 0, 45, 28}, horizontal);
         }},
        {"vertical fill",
         [&](Canvas& c) {
             c.DrawImage(opaque, RectF{3, 1, 40, 44}, vertical);
         }},
        {"hard clip",
         [&](Canvas& c) {
             c.PushClip(RectF{5, 7, 20, 18});
             c.DrawImage(opaque, RectF{0, 0, 40, 40});
             c.PopClip();
         }},
        {"soft clip",
         [&](Canvas& c) {
             c.PushClip(RectF{4, 4, 40, 40}, 6.0f);
             c.DrawImage(opaque, RectF{0, 0, 45, 45});
             c.DrawImage(edged, RectF{10, 12, 20, 20});
             c.PopClip();
         }},
        {"transform and opacity",
         [&](Canvas& c) {
             c.PushTransform(Vec2{3.25f, 1.5f}, Vec2{1.5f, 1.25f});
             c.PushOpacity(0.6f);
             c.DrawImage(edged, RectF{0, 0, 20, 20});
             c.PopOpacity();
             c.PopTransform();
         }},
        {"one picture in several boxes",
         [&](Canvas& c) {
             for (int i = 0; i < 5; ++i) {
                 const auto f = static_cast<float>(i);
                 c.DrawImage(edged, RectF{f * 7.5f, f * 6.0f, 20.0f + f, 14.0f + f});
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas kept(kSize, kSize);
        Canvas anew(kSize, kSize);
        anew.SetFilterCacheBudget(0);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            for (Canvas* canvas : {&kept, &anew}) {
                canvas->Clear(kBackground);
                c.draw(*canvas);
            }
            ASSERT_EQ(kept.Target(), anew.Target());
        }
        EXPECT_GT(kept.FilterCacheBytes(), 0u);  // the later frames were drawn from kept rows
        EXPECT_EQ(anew.FilterCacheBytes(), 0u);
    }
    // A see-through target blends the kept rows as it blends filtered ones.
    Canvas kept(kSize, kSize);
    Canvas anew(kSize, kSize);
    anew.SetFilterCacheBudget(0);
    for (int frame = 0; frame < 3; ++frame) {
        for (Canvas* canvas : {&kept, &anew}) {
            canvas->Clear(Color{0, 0, 255, 100});
            canvas->DrawImage(edged, RectF{0.5f, 0, 39, 28}, tinted);
        }
        ASSERT_EQ(kept.Target(), anew.Target());
    }
}

// Draws that move sideways from frame to frame keep their rows filtered vertically only: at once
// and in recorded frames drawn on several threads, every frame's pixels are those of filtering
// anew.
TEST(CanvasFilteredRows, DrawsMovingSidewaysGiveThePixelsOfFilteringAnew) {
    constexpr int kTall = 100;  // several bands of a recorded frame
    const Image edged = EdgedRamp(16, 12);
    const Image opaque = OpaqueRamp(16, 12);
    const ImageDrawOptions tinted = TintedAndFaded();
    const ImageDrawOptions atlas = AtlasPart();
    struct Case {
        const char* name;
        std::function<void(Canvas&, float)> draw;  // at the frame's offset
    };
    const std::vector<Case> cases = {
        {"scaled up",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{2 + dx, 3, 41, 90});
         }},
        {"scaled down",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{1.3f + dx, 2.6f, 9.4f, 6.2f});
         }},
        {"opaque, replacing the target, partly off it",
         [&](Canvas& c, float dx) {
             c.DrawImage(opaque, RectF{dx - 4.0f, 0, kSize + 8.0f, kTall});
         }},
        {"mirrored",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{40 + dx, 90, -33, -80});
         }},
        {"tinted and faded",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{0.5f + dx, 0.5f, 37, 70}, tinted);
         }},
        {"atlas part",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{1 + dx, 1, 30, 75}, atlas);
         }},
        {"soft clip",
         [&](Canvas& c, float dx) {
             c.PushClip(RectF{4, 4, 40, 80}, 6.0f);
             c.DrawImage(opaque, RectF{dx, 0, 45, 95});
             c.PopClip();
         }},
        {"two boxes on the same rows",
         [&](Canvas& c, float dx) {
             c.DrawImage(edged, RectF{dx, 5, 20, 60});
             c.DrawImage(edged, RectF{22 - dx, 5, 20, 60});
         }},
    };
    for (const bool seeThrough : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (seeThrough ? ", see-through target" : ""));
            Canvas atOnce(kSize, kTall);
            Canvas recorded(kSize, kTall);
            recorded.SetDrawThreads(3);
            Canvas anew(kSize, kTall);
            anew.SetFilterCacheBudget(0);
            for (int frame = 0; frame < 4; ++frame) {
                SCOPED_TRACE(frame);
                // Fractions of a pixel, then whole pixels.
                const float dx = frame < 3 ? -0.37f * static_cast<float>(frame) : 3.0f;
                for (Canvas* canvas : {&atOnce, &recorded, &anew}) {
                    canvas->BeginFrame();
                    if (canvas != &recorded) {
                        canvas->EndFrame();
                    }
                    canvas->Clear(seeThrough ? Color{0, 0, 255, 100} : kBackground);
                    c.draw(*canvas, dx);
                    canvas->EndFrame();
                }
                ASSERT_EQ(atOnce.Target(), anew.Target());
                ASSERT_EQ(recorded.Target(), anew.Target());
            }
            EXPECT_GT(atOnce.FilterCacheBytes(), 0u);
            EXPECT_GT(recorded.FilterCacheBytes(), 0u);
        }
    }
}

// A column map holds, for every column, the texel and weight AxisMap::Map gives it: pictures scaled
// up and down, at the scrolled offsets, mirrored, nearest, from a part of an atlas, row lengths
// around the blocks of eight, and boxes far enough out that the map must fall back column by
// column.
TEST(CanvasColumnMaps, HoldWhatTheAxisMapGivesEachColumn) {
    using picture_rows::AxisMap;
    using picture_rows::ColumnMap;
    using picture_rows::Span;
    struct Case {
        float boxSize;
        float start;  // the source part
        float size;
        bool flip;
        bool bilinear;
    };
    const Case cases[] = {
        {720.0f, 0.0f, 360.0f, false, true}, {96.0f, 0.0f, 96.0f, false, true},
        {48.0f, 0.0f, 96.0f, false, true},   {71.0f, 0.0f, 96.0f, false, true},
        {95.0f, 0.0f, 96.0f, true, true},    {60.0f, 128.5f, 64.0f, false, true},
        {37.0f, 3.25f, 11.0f, false, false}, {13.0f, 0.0f, 1.0f, true, true},
    };
    for (const Case& c : cases) {
        for (const float boxStart : {0.0f, -0.37f, -8.51f, -23.31f, 4.5f, 1e9f, -3e9f}) {
            for (const int first : {0, 3}) {
                for (const int end : {4, 11, 17, 64, 721}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "box " << c.boxSize << " at " << boxStart << ", part "
                                 << c.start << "+" << c.size << (c.flip ? " mirrored" : "")
                                 << (c.bilinear ? "" : " nearest") << ", columns " << first << "-"
                                 << end);
                    const AxisMap axis =
                        AxisMap::For(boxStart, c.boxSize, c.flip, c.start, c.size, c.bilinear);
                    ColumnMap map;
                    map.Build(axis, Span{first, end});
                    ASSERT_EQ(map.index.size(), static_cast<std::size_t>(end - first));
                    for (int x = first; x < end; ++x) {
                        int texel = 0;
                        std::uint32_t frac = 0;
                        axis.Map(x, &texel, &frac);
                        const auto i = static_cast<std::size_t>(x - first);
                        ASSERT_EQ(static_cast<int>(map.index[i] + map.lo), texel) << "column " << x;
                        ASSERT_EQ(map.weights[i], canvas_rows::ColumnWeight(frac))
                            << "column " << x;
                    }
                }
            }
        }
    }
}

// A picture drawn at once or twice its size, at any offset, has a run of columns stepping evenly
// through its texels; filtering a row through the map gives every needed column (from any first
// one) the pixel of its own texels and weight.
TEST(CanvasColumnMaps, SteppedRunsFilterAsEachColumnsOwnTexels) {
    using picture_rows::AxisMap;
    using picture_rows::ColumnMap;
    using picture_rows::Span;
    std::uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (const int scale : {1, 2}) {
        for (const int texels : {40, 97, 360}) {
            for (int step = 0; step < 70; ++step) {
                // The scrolled offsets, and a few the scroll does not reach.
                const float offset = step < 64 ? -0.37f * static_cast<float>(step)
                                               : 0.125f * static_cast<float>(step - 64) - 0.3f;
                SCOPED_TRACE(::testing::Message()
                             << scale << "x, " << texels << " texels, offset " << offset);
                const auto box = static_cast<float>(texels * scale);
                const AxisMap axis =
                    AxisMap::For(offset, box, false, 0.0f, static_cast<float>(texels), true);
                const Span cols{0, static_cast<int>(std::ceil(box + offset))};
                ColumnMap map;
                map.Build(axis, cols);
                if (map.whole) {
                    continue;  // whole texels: nothing to filter
                }
                if (cols.Size() >= 40) {  // shorter rows may be left to the general filter
                    ASSERT_EQ(map.perTexel, static_cast<unsigned>(scale));
                    ASSERT_GE(map.stepped.Size(), cols.Size() - 4);
                }
                std::vector<std::uint32_t> row(map.span + 1);
                for (std::uint32_t& texel : row) {
                    texel = next() | 0xFF000000u;
                }
                const int count = cols.end;
                for (const Span need :
                     {Span{0, count}, Span{5, count - 3}, Span{2, std::min(19, count)}}) {
                    std::vector<std::uint32_t> expected(cols.Size());
                    canvas_rows::FilterColumns(row.data(), map.index.data(), map.weights.data(),
                                               cols.Size(), expected.data());
                    std::vector<std::uint32_t> out;
                    const std::uint32_t* got =
                        picture_rows::PickColumns(row.data(), map, out, nullptr, need);
                    for (int i = need.first; i < need.end; ++i) {
                        ASSERT_EQ(got[i], expected[static_cast<std::size_t>(i)]) << "column " << i;
                    }
                }
            }
        }
    }
}

// What a fresh canvas shows of one scaled draw.
Image DrawnFresh(const Image& picture, const RectF& box) {
    Canvas canvas(kSize, kSize);
    canvas.Clear(kBackground);
    canvas.DrawImage(picture, box);
    return canvas.Target();
}

TEST(CanvasFilteredRows, ChangedOrReplacedPicturesAreFilteredAnew) {
    const RectF box{1.5f, 2.0f, 40.0f, 33.0f};
    Canvas canvas(kSize, kSize);
    auto drawTwice = [&](const Image& picture) {
        for (int i = 0; i < 2; ++i) {
            canvas.Clear(kBackground);
            canvas.DrawImage(picture, box);
        }
        ASSERT_GT(canvas.FilterCacheBytes(), 0u);
    };
    // Changed in place.
    Image sprite = EdgedRamp(16, 12);
    drawTwice(sprite);
    sprite.SetPixel(8, 6, Color{255, 0, 0, 255});
    sprite.SetPixel(0, 0, Color{0, 255, 0, 255});
    canvas.Clear(kBackground);
    canvas.DrawImage(sprite, box);
    EXPECT_EQ(canvas.Target(), DrawnFresh(sprite, box));
    // Gone, and another picture of the same size made in its place (it may well get the same
    // address).
    auto first = std::make_unique<Image>(EdgedRamp(16, 12));
    drawTwice(*first);
    first.reset();
    const auto second = std::make_unique<Image>(EdgedRamp(16, 12, 97));
    canvas.Clear(kBackground);
    canvas.DrawImage(*second, box);
    EXPECT_EQ(canvas.Target(), DrawnFresh(*second, box));
}

// A picture that moves is drawn from the rows its earlier frames kept only while it stays as it
// was.
TEST(CanvasFilteredRows, AMovingPictureChangedOrReplacedIsFilteredAnew) {
    Canvas canvas(kSize, kSize);
    float dx = 0.0f;
    auto box = [&dx] { return RectF{1.5f + dx, 2.0f, 40.0f, 33.0f}; };
    auto drawMoving = [&](const Image& picture) {
        for (int i = 0; i < 3; ++i) {
            dx -= 0.37f;
            canvas.Clear(kBackground);
            canvas.DrawImage(picture, box());
        }
        ASSERT_GT(canvas.FilterCacheBytes(), 0u);
    };
    Image sprite = EdgedRamp(16, 12);
    drawMoving(sprite);
    sprite.SetPixel(8, 6, Color{255, 0, 0, 255});
    sprite.SetPixel(3, 11, Color{0, 255, 0, 255});
    dx -= 0.37f;
    canvas.Clear(kBackground);
    canvas.DrawImage(sprite, box());
    EXPECT_EQ(canvas.Target(), DrawnFresh(sprite, box()));
    auto first = std::make_unique<Image>(EdgedRamp(16, 12));
    drawMoving(*first);
    first.reset();
    const auto second = std::make_unique<Image>(EdgedRamp(16, 12, 97));
    dx -= 0.37f;
    canvas.Clear(kBackground);
    canvas.DrawImage(*second, box());
    EXPECT_EQ(canvas.Target(), DrawnFresh(*second, box()));
}

TEST(CanvasFilteredRows, KeepsScaledDrawsSeenTwiceWithinTheBudget) {
    const Image sprite = EdgedRamp(16, 12);
    // The rows of a 40 x 30 draw: 4 bytes a pixel and a flag a row.
    constexpr std::size_t kEntry = 40 * 30 * 4 + 30;
    Canvas canvas(kSize, kSize);
    auto draw = [&](const RectF& box) {
        canvas.Clear(kBackground);
        canvas.DrawImage(sprite, box);
    };
    draw(RectF{0, 0, 16, 12});
    draw(RectF{0, 0, 16, 12});
    EXPECT_EQ(canvas.FilterCacheBytes(), 0u) << "a draw at the picture's own size filters nothing";
    draw(RectF{0, 0, 40, 30});
    EXPECT_EQ(canvas.FilterCacheBytes(), 0u) << "seen once";
    draw(RectF{0, 0, 40, 30});
    EXPECT_EQ(canvas.FilterCacheBytes(), kEntry);
    // Room for one: a second repeated draw takes the place of the first.
    canvas.SetFilterCacheBudget(kEntry);
    draw(RectF{5, 5, 40, 30});
    draw(RectF{5, 5, 40, 30});
    EXPECT_EQ(canvas.FilterCacheBytes(), kEntry);
    // A draw larger than the budget is never kept.
    draw(RectF{0, 0, 47, 40});
    draw(RectF{0, 0, 47, 40});
    EXPECT_EQ(canvas.FilterCacheBytes(), kEntry);
    canvas.SetFilterCacheBudget(0);
    EXPECT_EQ(canvas.FilterCacheBytes(), 0u);
    draw(RectF{5, 5, 40, 30});
    draw(RectF{5, 5, 40, 30});
    EXPECT_EQ(canvas.FilterCacheBytes(), 0u);
}

using picture_rows::FilteredRowCache;

// Draws of one 8x8 picture into 10x10 pixels, told apart by where their box starts.
class FilteredRowCacheTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kEntry = 10 * 10 * 4 + 10;  // the bytes one such draw keeps

    FilteredRowCache::Key KeyAt(float boxStart) const {
        using picture_rows::AxisMap;
        using picture_rows::Span;
        const AxisMap axis = AxisMap::For(boxStart, 16.0f, false, 0.0f, 8.0f, true);
        return FilteredRowCache::Key{mSource.get(), axis, axis, Span{0, 10}, Span{0, 10}};
    }

    const std::shared_ptr<const Image::PremultipliedRows> mSource =
        Image(8, 8, colors::kWhite).Premultiplied();
};

// The least recently used entry goes first when a new one needs its room.
TEST_F(FilteredRowCacheTest, DropsTheLeastRecentlyUsedEntry) {
    FilteredRowCache cache(2 * kEntry);
    // Kept from the second sighting, filled by the caller.
    auto keep = [&](float boxStart) {
        ASSERT_EQ(cache.Find(KeyAt(boxStart), mSource), nullptr);
        FilteredRowCache::Entry* entry = cache.Find(KeyAt(boxStart), mSource);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->Filled());
        entry->MarkFilled();
    };
    keep(0.0f);
    keep(1.0f);
    EXPECT_EQ(cache.EntryCount(), 2u);
    ASSERT_NE(cache.Find(KeyAt(0.0f), mSource), nullptr);  // used again: 1.0 is now the oldest
    keep(2.0f);
    EXPECT_EQ(cache.EntryCount(), 2u);
    EXPECT_EQ(cache.BytesUsed(), 2 * kEntry);
    FilteredRowCache::Entry* still = cache.Find(KeyAt(0.0f), mSource);
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->Filled());
    EXPECT_EQ(cache.Find(KeyAt(1.0f), mSource), nullptr) << "dropped: seen anew";
    // Another picture's rows at the same key are not taken for this one's.
    const auto other = Image(8, 8, colors::kBlack).Premultiplied();
    FilteredRowCache::Key sameAddress = KeyAt(2.0f);
    EXPECT_EQ(cache.Find(sameAddress, other), nullptr);
}

// Among thousands of draws seen once (more than the cache remembers), a draw seen twice running is
// kept at its second sighting, and one kept and dropped is kept again when seen twice anew.
TEST_F(FilteredRowCacheTest, KeepsADrawSeenTwiceAmongManySeenOnce) {
    FilteredRowCache cache(kEntry);
    for (int i = 0; i < 5000; ++i) {
        SCOPED_TRACE(i);
        const float boxStart = 0.25f * static_cast<float>(i);
        ASSERT_EQ(cache.Find(KeyAt(boxStart), mSource), nullptr) << "seen once";
        if (i % 97 == 0) {
            FilteredRowCache::Entry* entry = cache.Find(KeyAt(boxStart), mSource);
            ASSERT_NE(entry, nullptr) << "seen twice";
            entry->MarkFilled();  // and dropped by the next one kept (the budget holds one)
        }
    }
    EXPECT_EQ(cache.Find(KeyAt(0.0f), mSource), nullptr) << "dropped: seen anew";
    EXPECT_NE(cache.Find(KeyAt(0.0f), mSource), nullptr);
}

// Inside a recorded frame the draws hold the entries they found until the frame is drawn: none is
// dropped for a later draw, and an entry still to be filled goes to one draw only.
TEST_F(FilteredRowCacheTest, AFrameKeepsTheEntriesItsDrawsHold) {
    FilteredRowCache cache(kEntry);
    ASSERT_EQ(cache.Find(KeyAt(0.0f), mSource), nullptr);  // seen once
    ASSERT_EQ(cache.Find(KeyAt(1.0f), mSource), nullptr);
    cache.BeginFrame();
    FilteredRowCache::Entry* held = cache.Find(KeyAt(0.0f), mSource);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(cache.Find(KeyAt(0.0f), mSource), nullptr) << "an earlier draw of the frame fills it";
    EXPECT_EQ(cache.Find(KeyAt(1.0f), mSource), nullptr) << "no room beside the held entry";
    EXPECT_EQ(cache.EntryCount(), 1u);
    held->MarkFilled();
    cache.EndFrame();
    // Outside the frame the least recently used entry makes room again.
    ASSERT_EQ(cache.Find(KeyAt(2.0f), mSource), nullptr);
    ASSERT_NE(cache.Find(KeyAt(2.0f), mSource), nullptr);
    EXPECT_EQ(cache.EntryCount(), 1u);
    EXPECT_EQ(cache.Find(KeyAt(0.0f), mSource), nullptr) << "dropped";
}

}  // namespace
}  // namespace engine
