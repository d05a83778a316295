// A recorded frame drawn on several threads gives exactly the pixels of drawing it on one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/canvas.hpp"

namespace engine {
namespace {

// Every canvas in both tests has this size, so their targets can be compared directly. The world
// picture is 90 by 180, so it is stretched to exactly twice its size.
constexpr int kWidth = 180;
constexpr int kHeight = 360;  // a dozen bands of rows

// A colour ramp; `edge` pixels along the border fade out (none: opaque everywhere).
Image Ramp(int width, int height, int edge) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance in pixels to the nearest side, 0 on the outermost pixels.
            const int border = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            // With `edge` 3 the alpha runs 0, 85, 170, then 255. With `edge` 0 the first branch is
            // always taken, so the division by zero is never reached. The 8 by 8 mask with `edge`
            // 4 has no border above 3, so its alpha peaks at 191 and it is opaque nowhere.
            const auto a = static_cast<std::uint8_t>(border >= edge ? 255 : border * 255 / edge);
            image.SetPixel(x, y,
                           Color{static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>((x * 3 + y * 7) % 180 + 40), a});
        }
    }
    return image;
}

struct Pictures {
    Image world = Ramp(90, 180, 0);
    Image opaque = Ramp(24, 20, 0);
    Image edged = Ramp(24, 20, 3);
    Image mask = Ramp(8, 8, 4);
    std::shared_ptr<Font> font = Font::Default(14);
};

// A game-like frame: the world (scrolling from frame 3 on, so its filtered rows are first kept,
// then read back, then filtered anew), sprites, a HUD, a dimmed backdrop and a list in a soft clip.
void DrawFrame(Canvas& c, const Pictures& p, int frame) {
    c.Clear(Color{40, 40, 60, 255});
    // Frames 0 to 2 stay at 0. Frame 3 gives -1.11 and frame 7 gives -2.59, so the picture lands
    // between whole pixels.
    const float scroll = frame >= 3 ? -0.37f * static_cast<float>(frame) : 0.0f;
    c.DrawImage(p.world, RectF{scroll, 0, kWidth, kHeight});
    for (int i = 0; i < 40; ++i) {
        const auto size = static_cast<float>(14 + (i * 13) % 30);
        // Some sprites hang over the canvas edge: for i = 4, x is 148 and size is 36, which
        // reaches 184 on a canvas 180 wide.
        const RectF at{static_cast<float>((i * 37) % (kWidth - 30)) + scroll,
                       static_cast<float>((i * 91) % (kHeight - 30)), size, size};
        c.DrawImage(i % 3 == 0 ? p.opaque : p.edged, at);
    }
    c.FillRect(RectF{0, 0, kWidth, 24}, Color{20, 20, 30, 200});
    if (p.font) {
        c.DrawText(*p.font, "12,345  Gold", RectF{4, 4, 170, 20});
    }
    ImageDrawOptions dial;
    dial.fill = FillMethod::Radial360;
    // Grows from 0.3 in frame 0 to 0.65 in frame 7, so the dial differs in each frame.
    dial.fillAmount = 0.3f + 0.05f * static_cast<float>(frame);
    dial.tint = Color{255, 255, 255, 180};
    c.DrawImage(p.edged, RectF{6, 320, 32, 32}, dial);
    ImageDrawOptions masked;
    masked.mask = &p.mask;
    c.DrawImage(p.opaque, RectF{50, 318, 60, 36}, masked);
    if (frame == 1) {
        // Reading the target draws what was recorded so far.
        EXPECT_EQ(std::as_const(c).Target().Width(), kWidth);
    }
    // Alpha 140 leaves about 45% of what lies below, so differences in the earlier draws can still
    // show in the final comparison.
    c.FillRect(RectF{0, 0, kWidth, kHeight}, Color{0, 0, 0, 140});
    c.FillRoundedRect(RectF{10, 40, 160, 270}, 12, Color{235, 225, 200, 255});
    c.PushClip(RectF{16, 56, 148, 240}, 12);
    for (int row = 0; row < 8; ++row) {
        // The clip spans y 56 to 296. Row 0 starts at 50 and row 7 ends at 318, so the list is cut
        // at both ends, and the frame shifts it up by 0 to 3 pixels.
        const float y = 50.0f + static_cast<float>(row) * 34.0f - static_cast<float>(frame % 4);
        c.FillRect(RectF{18, y, 144, 30}, Color{250, 245, 230, 255});
        c.DrawImage(p.edged, RectF{20, y + 3, 24, 24});
        ImageDrawOptions tinted;
        tinted.tint = Color{120, 220, 120, 255};
        c.DrawImage(p.opaque, RectF{130, y + 6, 28, 18}, tinted);
        if (p.font) {
            c.DrawText(*p.font, "Chef " + std::to_string(row), RectF{48, y + 6, 80, 20},
                       TextStyle{.color = colors::kBlack});
        }
    }
    c.PopClip();
}

TEST(CanvasThreads, FrameOnSeveralThreadsDrawsTheSamePixels) {
    const Pictures pictures;
    Canvas alone(kWidth, kHeight);
    // Growing the vector may relocate canvases whose thread count is already set.
    std::vector<Canvas> threaded;
    for (int threads : {2, 3, 7}) {
        threaded.emplace_back(kWidth, kHeight);
        threaded.back().SetDrawThreads(threads);
        EXPECT_EQ(threaded.back().DrawThreads(), threads);
    }
    // One canvas changes its number of threads between frames.
    Canvas changing(kWidth, kHeight);
    // One entry per frame, so the length must match the loop below. It covers rises, drops, a
    // repeat (5, 5) and returns to a single thread.
    const int changes[] = {4, 1, 2, 5, 5, 3, 1, 4};
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        changing.SetDrawThreads(changes[frame]);
        // `alone` has to finish its frame before the comparisons below. The canvases live through
        // all eight frames, so whatever they keep between frames is exercised too.
        for (Canvas* canvas : {&alone, &changing}) {
            canvas->BeginFrame();
            DrawFrame(*canvas, pictures, frame);
            canvas->EndFrame();
        }
        for (Canvas& canvas : threaded) {
            canvas.BeginFrame();
            DrawFrame(canvas, pictures, frame);
            canvas.EndFrame();
            EXPECT_EQ(canvas.Target(), alone.Target()) << canvas.DrawThreads() << " threads";
        }
        EXPECT_EQ(changing.Target(), alone.Target()) << changes[frame] << " threads";
    }
    // `alone` never had its thread count set, so this confirms that the reference really was drawn
    // on one thread.
    EXPECT_EQ(alone.DrawThreads(), 1);
}

TEST(CanvasThreads, ThreadsFollowTheCanvas) {
    const Pictures pictures;
    Canvas reference(kWidth, kHeight);
    reference.BeginFrame();
    DrawFrame(reference, pictures, 0);
    reference.EndFrame();

    Canvas first(kWidth, kHeight);
    first.SetDrawThreads(3);
    first.SetDrawThreads(0);  // at least the caller's thread
    EXPECT_EQ(first.DrawThreads(), 1);
    // Back to 3 after the 0 became 1, so the move has a count to carry that differs from a new
    // canvas's 1.
    first.SetDrawThreads(3);
    Canvas moved = std::move(first);
    EXPECT_EQ(moved.DrawThreads(), 3);
    moved.BeginFrame();
    DrawFrame(moved, pictures, 0);
    moved.EndFrame();
    EXPECT_EQ(moved.Target(), reference.Target());
}

}  // namespace
}  // namespace engine
