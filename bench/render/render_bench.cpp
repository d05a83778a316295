#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/canvas.hpp"

namespace engine {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int kQuads = 300;
const Color kBackground{40, 40, 60, 255};

// A sprite with a colour ramp; `edgeAlpha` gives it a soft see-through border (like artwork with
// anti-aliased outlines), otherwise it is opaque everywhere.
Image MakeSprite(int width, int height, bool edgeAlpha) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int border = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
            std::uint8_t a = 255;
            if (edgeAlpha) {
                a = border >= 8 ? 255 : static_cast<std::uint8_t>(border * 32);
            }
            image.SetPixel(x, y,
                           Color{static_cast<std::uint8_t>(x * 255 / width),
                                 static_cast<std::uint8_t>(y * 255 / height),
                                 static_cast<std::uint8_t>((x + y) % 200 + 30), a});
        }
    }
    return image;
}

// An 8x8 atlas of 64x64 cells.
const Image& Atlas() {
    static const Image atlas = MakeSprite(512, 512, false);
    return atlas;
}

RectF QuadAt(int i, float width, float height) {
    return RectF{static_cast<float>((i * 37) % (kWidth - 90)),
                 static_cast<float>((i * 91) % (kHeight - 90)), width, height};
}

void SetFrameCounters(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Clear(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond);

// 300 rectangles of 90x80; arg = colour alpha.
void BM_Rects(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    const auto alpha = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            canvas.FillRect(QuadAt(i, 90.0f, 80.0f), Color{200, 100, 50, alpha});
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Rects)->ArgName("alpha")->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

enum Kind : int {
    kOpaque = 0,   // opaque texels, no options
    kEdges = 1,    // texels with a see-through border
    kFaded = 2,    // opaque texels drawn with alpha 0.6
    kTinted = 3,   // see-through border, tinted and faded
    kNearest = 4,  // see-through border, nearest-pixel filter
};

ImageDrawOptions OptionsFor(int kind) {
    ImageDrawOptions options;
    if (kind == kFaded) {
        options.alpha = 0.6f;
    } else if (kind == kTinted) {
        options.tint = Color{255, 200, 120, 230};
        options.alpha = 0.8f;
    } else if (kind == kNearest) {
        options.bilinear = false;
    }
    return options;
}

// 300 sprite draws; args = kind, destination size in pixels (source sprites are 96x96, so 96 is
// drawn at its own size on whole pixels).
void BM_Sprites(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto size = static_cast<float>(state.range(1));
    const Image opaque = MakeSprite(96, 96, false);
    const Image edged = MakeSprite(96, 96, true);
    const Image& sprite = (kind == kOpaque || kind == kFaded) ? opaque : edged;
    const ImageDrawOptions options = OptionsFor(kind);
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            canvas.DrawImage(sprite, QuadAt(i, size, size), options);
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Sprites)
    ->ArgNames({"kind", "size"})
    ->Args({kOpaque, 96})
    ->Args({kEdges, 96})
    ->Args({kFaded, 96})
    ->Args({kOpaque, 80})
    ->Args({kEdges, 80})
    ->Args({kFaded, 80})
    ->Args({kTinted, 80})
    ->Args({kNearest, 80})
    ->Args({kEdges, 120})
    ->Unit(benchmark::kMillisecond);

// 300 atlas cells (64x64 source parts) drawn at 80x80, a fractional position every other draw.
void BM_AtlasCells(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            ImageDrawOptions options;
            options.source = RectF{static_cast<float>((i % 8) * 64),
                                   static_cast<float>(((i / 8) % 8) * 64), 64.0f, 64.0f};
            RectF dest = QuadAt(i, 80.0f, 80.0f);
            if (i % 2 == 1) {
                dest.x += 0.37f;
                dest.y += 0.61f;
            }
            canvas.DrawImage(Atlas(), dest, options);
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_AtlasCells)->Unit(benchmark::kMillisecond);

// 300 filled sprites (progress bars and cooldown dials) at 80x80; arg = fill method.
void BM_FilledSprites(benchmark::State& state) {
    const Image sprite = MakeSprite(96, 96, true);
    ImageDrawOptions options;
    options.fill = static_cast<FillMethod>(state.range(0));
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            options.fillAmount = static_cast<float>(i % 10 + 1) / 11.0f;
            canvas.DrawImage(sprite, QuadAt(i, 80.0f, 80.0f), options);
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_FilledSprites)
    ->ArgName("fill")
    ->Arg(static_cast<int>(FillMethod::Horizontal))
    ->Arg(static_cast<int>(FillMethod::Radial360))
    ->Unit(benchmark::kMillisecond);

// 300 scaled sprites inside a scroll view clip; arg = soft edge of the clip in pixels.
void BM_ClippedSprites(benchmark::State& state) {
    const Image sprite = MakeSprite(96, 96, true);
    const auto soft = static_cast<float>(state.range(0));
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        canvas.PushClip(RectF{60.5f, 200.0f, 600.0f, 800.0f}, soft);
        for (int i = 0; i < kQuads; ++i) {
            canvas.DrawImage(sprite, QuadAt(i, 80.0f, 80.0f));
        }
        canvas.PopClip();
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_ClippedSprites)->ArgName("soft")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

// 30 labels of 24-pixel text (glyphs already cached after the first frame).
void BM_Text(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Default(24);
    if (!font) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < 30; ++i) {
            canvas.DrawText(*font, "Gold 1,234,567  Gems 89",
                            RectF{10.0f, static_cast<float>(i * 40), 700.0f, 40.0f});
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

// A typical game frame: (arg 1: a full-screen background picture drawn scaled up, then) 300 mixed
// quads (scaled opaque and see-through sprites, tinted and faded ones, atlas icons, panels and bars
// as rectangles, a progress bar) and 20 labels, partly inside a scroll view clip.
void BM_TypicalFrame(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Default(20);
    const Image background = MakeSprite(360, 640, false);
    const Image opaque = MakeSprite(96, 96, false);
    const Image edged = MakeSprite(96, 96, true);
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        if (state.range(0) != 0) {
            canvas.DrawImage(background, RectF{0.0f, 0.0f, kWidth, kHeight});
        }
        for (int i = 0; i < kQuads; ++i) {
            const auto size = static_cast<float>(56 + (i * 13) % 48);
            const RectF dest = QuadAt(i, size, size);
            switch (i % 10) {
                case 0:
                case 1:
                    canvas.DrawImage(opaque, dest);
                    break;
                case 2:
                case 3:
                    canvas.DrawImage(edged, dest);
                    break;
                case 4: {
                    ImageDrawOptions options;
                    options.tint = Color{255, 220, 160, 255};
                    options.alpha = 0.75f;
                    canvas.DrawImage(edged, dest, options);
                    break;
                }
                case 5: {
                    ImageDrawOptions options;
                    options.source = RectF{static_cast<float>((i % 8) * 64), 128.0f, 64.0f, 64.0f};
                    canvas.DrawImage(Atlas(), dest, options);
                    break;
                }
                case 6:
                    canvas.FillRect(dest, Color{20, 20, 30, 160});
                    break;
                case 7:
                    canvas.FillRect(RectF{dest.x, dest.y, size, 12.0f}, Color{240, 200, 40, 255});
                    break;
                case 8: {
                    ImageDrawOptions options;
                    options.fill = FillMethod::Horizontal;
                    options.fillAmount = 0.4f;
                    canvas.DrawImage(edged, RectF{dest.x, dest.y, size * 2.0f, 24.0f}, options);
                    break;
                }
                default:
                    canvas.PushClip(RectF{0.0f, 300.0f, kWidth, 700.0f});
                    canvas.DrawImage(opaque, RectF{dest.x, dest.y, 96.0f, 96.0f});
                    canvas.PopClip();
                    break;
            }
        }
        if (font) {
            for (int i = 0; i < 20; ++i) {
                canvas.DrawText(*font, "Dish " + std::to_string(i) + "  x" + std::to_string(i * 7),
                                RectF{20.0f, static_cast<float>(40 + i * 60), 400.0f, 30.0f});
            }
        }
        benchmark::DoNotOptimize(canvas.Target().Data());
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_TypicalFrame)->ArgName("background")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine

BENCHMARK_MAIN();
