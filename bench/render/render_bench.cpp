// The software canvas drawing a 720x1280 frame, side by side with SDL2's software renderer
// (SDL_CreateSoftwareRenderer on a surface of the same size) drawing the same sprite set. After
// the runs a table gives each sprite case's time over SDL2's, the radial fill and soft clip cases
// over the plain sprite case, and the game frame in milliseconds, each next to its target. The
// sprite cases filter every draw anew, as SDL2 does; the game frame draws as the game does (a
// recorded frame, from the filtered rows the canvas keeps of the pictures that stay put), and
// once more with the world scrolling, whose pictures keep their rows filtered vertically only.
//
// Run pinned to one core, e.g. `taskset -c 3 bench_render`; it repeats and interleaves the cases
// by itself (see main).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/repeated_runs.hpp"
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

const Image& OpaqueSprite() {
    static const Image sprite = MakeSprite(96, 96, false);
    return sprite;
}

const Image& EdgedSprite() {
    static const Image sprite = MakeSprite(96, 96, true);
    return sprite;
}

RectF QuadAt(int i, float width, float height) {
    return RectF{static_cast<float>((i * 37) % (kWidth - 90)),
                 static_cast<float>((i * 91) % (kHeight - 90)), width, height};
}

// A canvas that filters every picture draw anew, keeping no filtered rows between frames: the
// sprite cases measure the compositing itself, which is what SDL2's renderer does each frame.
Canvas FilteringCanvas() {
    Canvas canvas(kWidth, kHeight);
    canvas.SetFilterCacheBudget(0);
    return canvas;
}

void SetFrameCounters(benchmark::State& state) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Finish(benchmark::State& state, Canvas& canvas) {
    (void)state;
    benchmark::DoNotOptimize(canvas.Target().Data());
    benchmark::ClobberMemory();
}

// The sprite set both renderers draw.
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

ImageDrawOptions TintedGreen() {
    ImageDrawOptions options;
    options.tint = Color{120, 220, 120, 255};
    return options;
}

ImageDrawOptions AtlasCell(int column) {
    ImageDrawOptions options;
    options.source = RectF{64.0f * static_cast<float>(column), 0.0f, 64.0f, 64.0f};
    return options;
}

const Image& SpriteFor(int kind) {
    return (kind == kOpaque || kind == kFaded) ? OpaqueSprite() : EdgedSprite();
}

void BM_Clear(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Clear)->Name("Canvas/Clear")->Unit(benchmark::kMillisecond);

// 300 rectangles of 90x80; arg = colour alpha.
void BM_Rects(benchmark::State& state) {
    Canvas canvas(kWidth, kHeight);
    const auto alpha = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            canvas.FillRect(QuadAt(i, 90.0f, 80.0f), Color{200, 100, 50, alpha});
        }
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Rects)
    ->Name("Canvas/Rects")
    ->ArgName("alpha")
    ->Arg(255)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond);

// 300 sprite draws; args = kind, destination size in pixels (source sprites are 96x96, so 96 is
// drawn at its own size on whole pixels).
void BM_Sprites(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto size = static_cast<float>(state.range(1));
    const Image& sprite = SpriteFor(kind);
    const ImageDrawOptions options = OptionsFor(kind);
    Canvas canvas = FilteringCanvas();
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            canvas.DrawImage(sprite, QuadAt(i, size, size), options);
        }
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}

// The same sprite set through SDL2's software renderer: textures with blending, colour and alpha
// modulation, linear scaling (nearest for the nearest case, as ours).
class SdlTarget {
  public:
    SdlTarget() {
        mSurface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (mSurface != nullptr) {
            mRenderer = SDL_CreateSoftwareRenderer(mSurface);
        }
    }
    ~SdlTarget() {
        for (SDL_Texture* t : mTextures) {
            SDL_DestroyTexture(t);
        }
        if (mRenderer != nullptr) {
            SDL_DestroyRenderer(mRenderer);
        }
        if (mSurface != nullptr) {
            SDL_FreeSurface(mSurface);
        }
    }
    SdlTarget(const SdlTarget&) = delete;
    SdlTarget& operator=(const SdlTarget&) = delete;

    bool Ok() const { return mRenderer != nullptr; }
    SDL_Renderer* Renderer() const { return mRenderer; }
    const SDL_Surface* Surface() const { return mSurface; }

    // A texture of the image (straight RGBA) in the target's format, blending on.
    SDL_Texture* Upload(const Image& image, SDL_ScaleMode scale) {
        SDL_Texture* texture =
            SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                              image.Width(), image.Height());
        if (texture == nullptr) {
            return nullptr;
        }
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(image.Width() * image.Height()));
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Color c = image.GetPixel(x, y);
                argb[static_cast<std::size_t>(y * image.Width() + x)] =
                    (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) |
                    (std::uint32_t{c.g} << 8) | c.b;
            }
        }
        SDL_UpdateTexture(texture, nullptr, argb.data(), image.Width() * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, scale);
        mTextures.push_back(texture);
        return texture;
    }

    void Clear() {
        SDL_SetRenderDrawColor(mRenderer, kBackground.r, kBackground.g, kBackground.b, 255);
        SDL_RenderClear(mRenderer);
    }

  private:
    SDL_Surface* mSurface = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::vector<SDL_Texture*> mTextures;
};

void BM_SdlSprites(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    SdlTarget target;
    if (!target.Ok()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Texture* texture = target.Upload(
        SpriteFor(kind), kind == kNearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const ImageDrawOptions options = OptionsFor(kind);
    SDL_SetTextureColorMod(texture, options.tint.r, options.tint.g, options.tint.b);
    SDL_SetTextureAlphaMod(
        texture, static_cast<std::uint8_t>(options.alpha * options.tint.AlphaF() * 255.0f + 0.5f));
    for (auto _ : state) {
        target.Clear();
        for (int i = 0; i < kQuads; ++i) {
            const RectF q = QuadAt(i, 0.0f, 0.0f);
            const SDL_Rect dest{static_cast<int>(q.x), static_cast<int>(q.y), size, size};
            SDL_RenderCopy(target.Renderer(), texture, nullptr, &dest);
        }
        SDL_RenderFlush(target.Renderer());
        benchmark::DoNotOptimize(target.Surface()->pixels);
        benchmark::ClobberMemory();
    }
    SetFrameCounters(state);
}

void SpriteCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "size"})
        ->Args({kOpaque, 96})
        ->Args({kEdges, 96})
        ->Args({kFaded, 96})
        ->Args({kTinted, 96})
        ->Args({kOpaque, 80})
        ->Args({kEdges, 80})
        ->Args({kFaded, 80})
        ->Args({kTinted, 80})
        ->Args({kNearest, 80})
        ->Args({kEdges, 120})
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Sprites)->Name("Canvas/Sprites")->Apply(SpriteCases);
BENCHMARK(BM_SdlSprites)->Name("SDL/Sprites")->Apply(SpriteCases);

// 300 atlas cells (64x64 source parts) drawn at 80x80, a fractional position every other draw.
void BM_AtlasCells(benchmark::State& state) {
    Canvas canvas = FilteringCanvas();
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
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_AtlasCells)->Name("Canvas/AtlasCells")->Unit(benchmark::kMillisecond);

// 300 filled sprites (progress bars and cooldown dials) at 80x80, the see-through sprite; arg =
// fill method.
void BM_FilledSprites(benchmark::State& state) {
    ImageDrawOptions options;
    options.fill = static_cast<FillMethod>(state.range(0));
    Canvas canvas = FilteringCanvas();
    for (auto _ : state) {
        canvas.Clear(kBackground);
        for (int i = 0; i < kQuads; ++i) {
            options.fillAmount = static_cast<float>(i % 10 + 1) / 11.0f;
            canvas.DrawImage(EdgedSprite(), QuadAt(i, 80.0f, 80.0f), options);
        }
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_FilledSprites)
    ->Name("Canvas/FilledSprites")
    ->ArgName("fill")
    ->Arg(static_cast<int>(FillMethod::Horizontal))
    ->Arg(static_cast<int>(FillMethod::Radial360))
    ->Unit(benchmark::kMillisecond);

// 300 see-through sprites at 80x80 inside a scroll view clip; arg = soft edge of the clip in
// pixels.
void BM_ClippedSprites(benchmark::State& state) {
    const auto soft = static_cast<float>(state.range(0));
    Canvas canvas = FilteringCanvas();
    for (auto _ : state) {
        canvas.Clear(kBackground);
        canvas.PushClip(RectF{60.5f, 200.0f, 600.0f, 800.0f}, soft);
        for (int i = 0; i < kQuads; ++i) {
            canvas.DrawImage(EdgedSprite(), QuadAt(i, 80.0f, 80.0f));
        }
        canvas.PopClip();
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_ClippedSprites)
    ->Name("Canvas/ClippedSprites")
    ->ArgName("soft")
    ->Arg(0)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);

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
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_Text)->Name("Canvas/Text")->Unit(benchmark::kMillisecond);

// 300 mixed quads: scaled opaque and see-through sprites, tinted and faded ones, atlas icons,
// panels and bars as rectangles, a progress bar, a few in a hard clip.
void DrawMixedQuads(Canvas& canvas) {
    for (int i = 0; i < kQuads; ++i) {
        const auto size = static_cast<float>(56 + (i * 13) % 48);
        const RectF dest = QuadAt(i, size, size);
        switch (i % 10) {
            case 0:
            case 1:
                canvas.DrawImage(OpaqueSprite(), dest);
                break;
            case 2:
            case 3:
                canvas.DrawImage(EdgedSprite(), dest);
                break;
            case 4: {
                ImageDrawOptions options;
                options.tint = Color{255, 220, 160, 255};
                options.alpha = 0.75f;
                canvas.DrawImage(EdgedSprite(), dest, options);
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
                canvas.DrawImage(EdgedSprite(), RectF{dest.x, dest.y, size * 2.0f, 24.0f}, options);
                break;
            }
            default:
                canvas.PushClip(RectF{0.0f, 300.0f, kWidth, 700.0f});
                canvas.DrawImage(OpaqueSprite(), RectF{dest.x, dest.y, 96.0f, 96.0f});
                canvas.PopClip();
                break;
        }
    }
}

// (arg 1: a full-screen background picture drawn scaled up, then) 300 mixed quads and 20 labels.
void BM_TypicalFrame(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Default(20);
    const Image background = MakeSprite(360, 640, false);
    Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.Clear(kBackground);
        if (state.range(0) != 0) {
            canvas.DrawImage(background, RectF{0.0f, 0.0f, kWidth, kHeight});
        }
        DrawMixedQuads(canvas);
        if (font) {
            for (int i = 0; i < 20; ++i) {
                canvas.DrawText(*font, "Dish " + std::to_string(i) + "  x" + std::to_string(i * 7),
                                RectF{20.0f, static_cast<float>(40 + i * 60), 400.0f, 30.0f});
            }
        }
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_TypicalFrame)
    ->Name("Canvas/TypicalFrame")
    ->ArgName("background")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A game frame: the world (a full-screen picture scaled up, 120 scaled sprites of furniture and
// people), the HUD (top bar with labels, buttons, two radial cooldown dials, a progress bar) and
// an open list panel: a dimmed backdrop, a frame, and ten rows (panel, icon, two labels, a
// button) scrolled inside a soft-edged clip. With arg 1 the world scrolls: every frame it is
// offset by another fraction of a pixel, so its pictures are filtered horizontally anew each
// frame (from the rows they keep filtered vertically). Arg 2: the threads that draw the frame's
// bands (the same pixels whatever their number; give the run as many cores, e.g. `taskset -c 3-6`).
void BM_GameFrame(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Default(20);
    const Image world = MakeSprite(360, 640, false);
    Canvas canvas(kWidth, kHeight);
    canvas.SetDrawThreads(static_cast<int>(state.range(1)));
    const bool scrolling = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        // The frame is recorded and drawn when complete, as the game's frame is.
        canvas.BeginFrame();
        canvas.Clear(kBackground);
        // World.
        const float scroll = scrolling ? -0.37f * static_cast<float>(++frame % 64) : 0.0f;
        canvas.DrawImage(world, RectF{scroll, 0.0f, kWidth, kHeight});
        for (int i = 0; i < 120; ++i) {
            const auto size = static_cast<float>(48 + (i * 13) % 48);
            RectF at = QuadAt(i, size, size);
            at.x += scroll;
            canvas.DrawImage(i % 3 == 0 ? OpaqueSprite() : EdgedSprite(), at);
        }
        // HUD.
        canvas.FillRect(RectF{0.0f, 0.0f, kWidth, 90.0f}, Color{20, 20, 30, 200});
        for (int i = 0; i < 4; ++i) {
            const float x = 10.0f + static_cast<float>(i) * 178.0f;
            canvas.DrawImage(Atlas(), RectF{x, 15.0f, 60.0f, 60.0f}, AtlasCell(i));
            if (font) {
                canvas.DrawText(*font, "12,345", RectF{x + 66.0f, 30.0f, 100.0f, 30.0f});
            }
        }
        for (int i = 0; i < 2; ++i) {
            ImageDrawOptions dial;
            dial.fill = FillMethod::Radial360;
            dial.fillAmount = 0.3f + 0.4f * static_cast<float>(i);
            dial.tint = Color{255, 255, 255, 180};
            canvas.DrawImage(EdgedSprite(),
                             RectF{20.0f + 110.0f * static_cast<float>(i), 1140.0f, 96.0f, 96.0f},
                             dial);
        }
        ImageDrawOptions bar;
        bar.fill = FillMethod::Horizontal;
        bar.fillAmount = 0.65f;
        canvas.DrawImage(EdgedSprite(), RectF{260.0f, 1180.0f, 440.0f, 40.0f}, bar);
        // The open list.
        canvas.FillRect(RectF{0.0f, 0.0f, kWidth, kHeight}, Color{0, 0, 0, 140});
        canvas.FillRoundedRect(RectF{30.0f, 160.0f, 660.0f, 960.0f}, 24.0f,
                               Color{235, 225, 200, 255});
        canvas.PushClip(RectF{50.0f, 220.0f, 620.0f, 860.0f}, 24.0f);
        for (int row = 0; row < 10; ++row) {
            const float y = 200.0f + static_cast<float>(row) * 96.0f - 37.0f;
            canvas.FillRect(RectF{56.0f, y, 608.0f, 88.0f}, Color{250, 245, 230, 255});
            canvas.DrawImage(EdgedSprite(), RectF{64.0f, y + 4.0f, 80.0f, 80.0f});
            canvas.DrawImage(OpaqueSprite(), RectF{560.0f, y + 20.0f, 96.0f, 48.0f}, TintedGreen());
            if (font) {
                canvas.DrawText(*font, "Chef " + std::to_string(row),
                                RectF{160.0f, y + 12.0f, 380.0f, 30.0f},
                                TextStyle{.color = colors::kBlack});
                canvas.DrawText(*font, "Grade " + std::to_string(row % 5 + 1) + "  Cuisine",
                                RectF{160.0f, y + 48.0f, 380.0f, 30.0f},
                                TextStyle{.color = Color{90, 80, 70, 255}});
            }
        }
        canvas.PopClip();
        canvas.EndFrame();
        Finish(state, canvas);
    }
    SetFrameCounters(state);
}
// The threads of the game frame's several-thread cases.
constexpr int kFrameThreads = 4;

BENCHMARK(BM_GameFrame)
    ->Name("Canvas/GameFrame")
    ->ArgNames({"scrolling", "threads"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, kFrameThreads})
    ->Args({1, kFrameThreads})
    ->Unit(benchmark::kMillisecond);

// The targets the table holds the figures against.
constexpr double kSpriteOverSdl = 0.6;       // every sprite case over SDL2's
constexpr double kOverPlain = 1.5;           // radial fills and soft clips over the plain case
constexpr double kStillMs = 1.2;             // the game frame
constexpr double kScrollingMs = 2.0;         // the game frame with the world scrolling
constexpr double kScrollingOverStill = 1.3;  // ... over the still one

// Collects each run's time per frame (the median when repeated) for the table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const std::string name = run.run_name.str();
            const double ms = run.GetAdjustedRealTime();  // in the run's unit: milliseconds
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    mMedian[name] = ms;
                }
            } else {
                mSingle[name].push_back(ms);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double Time(const std::string& name) const {
        if (auto it = mMedian.find(name); it != mMedian.end()) {
            return it->second;
        }
        if (auto it = mSingle.find(name); it != mSingle.end() && !it->second.empty()) {
            std::vector<double> v = it->second;
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        }
        return -1.0;
    }

    // Each figure with its target; "(over)" marks one that misses it.
    void PrintRatios() const {
        auto mark = [](bool met) { return met ? "" : "(over)"; };
        std::printf("\n%-34s %9s %9s %7s %7s\n", "sprite case (300 draws)", "canvas", "SDL2",
                    "ratio", "target");
        for (const auto& [name, ms] : Names()) {
            (void)ms;
            if (name.rfind("Canvas/Sprites/", 0) != 0) {
                continue;
            }
            const std::string tail = name.substr(std::string("Canvas/Sprites/").size());
            const double ours = Time(name);
            const double sdl = Time("SDL/Sprites/" + tail);
            if (ours > 0.0 && sdl > 0.0) {
                std::printf("%-34s %6.3f ms %6.3f ms %6.2fx %6.2fx %s\n", tail.c_str(), ours, sdl,
                            ours / sdl, kSpriteOverSdl, mark(ours <= kSpriteOverSdl * sdl));
            }
        }
        const double plain = Time("Canvas/Sprites/kind:1/size:80");
        std::printf("\n%-34s %9s %7s %7s\n", "against plain (see-through, 80)", "canvas", "ratio",
                    "target");
        for (const char* name : {"Canvas/FilledSprites/fill:3", "Canvas/ClippedSprites/soft:16",
                                 "Canvas/ClippedSprites/soft:0"}) {
            const double t = Time(name);
            if (t > 0.0 && plain > 0.0) {
                std::printf("%-34s %6.3f ms %6.2fx %6.2fx %s\n", name + 7, t, t / plain, kOverPlain,
                            mark(t <= kOverPlain * plain));
            }
        }
        std::printf("\n%-34s %9s %9s\n", "game frame", "time", "target");
        for (const int threads : {1, kFrameThreads}) {
            const std::string suffix = "/threads:" + std::to_string(threads);
            const std::string label =
                threads == 1 ? " (1 thread)" : " (" + std::to_string(threads) + " threads)";
            const double still = Time("Canvas/GameFrame/scrolling:0" + suffix);
            const double scrolling = Time("Canvas/GameFrame/scrolling:1" + suffix);
            if (still > 0.0) {
                std::printf("%-34s %6.3f ms %6.2f ms %s\n", ("still" + label).c_str(), still,
                            kStillMs, mark(still <= kStillMs));
            }
            if (scrolling > 0.0) {
                std::printf("%-34s %6.3f ms %6.2f ms %s\n", ("world scrolling" + label).c_str(),
                            scrolling, kScrollingMs, mark(scrolling <= kScrollingMs));
            }
            if (still > 0.0 && scrolling > 0.0) {
                std::printf("%-34s %6.2fx    %6.2fx    %s\n",
                            ("scrolling over still" + label).c_str(), scrolling / still,
                            kScrollingOverStill, mark(scrolling <= kScrollingOverStill * still));
            }
        }
    }

  private:
    std::map<std::string, double> Names() const {
        std::map<std::string, double> all = mMedian;
        for (const auto& [name, v] : mSingle) {
            all.emplace(name, 0.0);
        }
        return all;
    }

    std::map<std::string, double> mMedian;
    std::map<std::string, std::vector<double>> mSingle;
};

}  // namespace
}  // namespace engine

// Repeated, interleaved runs (see bench/repeated_runs.hpp).
int main(int argc, char** argv) {
    if (!pallamore::bench::InitializeRepeatedRuns(argc, argv)) {
        return 1;
    }
    engine::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
