#include "engine/render/canvas.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "engine/render/text_markup.hpp"

namespace engine {
namespace {

// Pixels whose centre lies in [lo, hi): [first, end).
struct Span {
    int first;
    int end;
};

// A rectangle whose numbers can be turned into pixel indices: finite and not absurdly far off.
bool IsDrawable(const RectF& r) {
    constexpr float kFar = 1.0e7f;
    for (float v : {r.x, r.y, r.width, r.height}) {
        if (!(std::fabs(v) < kFar)) {  // also false for NaN
            return false;
        }
    }
    return true;
}

Span PixelSpan(float lo, float hi, int limit) {
    if (std::isnan(lo) || std::isnan(hi)) {
        return Span{0, 0};
    }
    const float a = std::ceil(lo - 0.5f);
    const float b = std::ceil(hi - 0.5f);
    const int first = static_cast<int>(std::clamp(a, 0.0f, static_cast<float>(limit)));
    const int end = static_cast<int>(std::clamp(b, 0.0f, static_cast<float>(limit)));
    return Span{first, std::max(first, end)};
}

// "Source over" with straight alpha; `alpha` is the source's effective alpha 0..255.
inline void Blend(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                  std::uint32_t alpha) {
    if (alpha == 0) {
        return;
    }
    const std::uint32_t da = dst[3];
    if (alpha >= 255) {
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
        dst[3] = 255;
        return;
    }
    const std::uint32_t inv = 255 - alpha;
    if (da == 255) {
        dst[0] = static_cast<std::uint8_t>((r * alpha + dst[0] * inv + 127) / 255);
        dst[1] = static_cast<std::uint8_t>((g * alpha + dst[1] * inv + 127) / 255);
        dst[2] = static_cast<std::uint8_t>((b * alpha + dst[2] * inv + 127) / 255);
        return;
    }
    // General case: out alpha = a + da (1 - a); colours weighted by their share of it.
    const std::uint32_t dw = da * inv;     // destination weight * 255
    const std::uint32_t sw = alpha * 255;  // source weight * 255
    const std::uint32_t total = sw + dw;   // out alpha * 255
    if (total == 0) {
        return;
    }
    dst[0] = static_cast<std::uint8_t>((r * sw + dst[0] * dw + total / 2) / total);
    dst[1] = static_cast<std::uint8_t>((g * sw + dst[1] * dw + total / 2) / total);
    dst[2] = static_cast<std::uint8_t>((b * sw + dst[2] * dw + total / 2) / total);
    dst[3] = static_cast<std::uint8_t>((total + 127) / 255);
}

// Bilinear filter weights are fractions of this.
constexpr std::uint32_t kFilterOne = 128;

inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 127) / 255;
}

// "Source over" of a premultiplied colour (components already multiplied by `alpha`, 0..255).
inline void BlendPremultiplied(std::uint8_t* dst, std::uint32_t pr, std::uint32_t pg,
                               std::uint32_t pb, std::uint32_t alpha) {
    const std::uint32_t da = dst[3];
    if (alpha >= 255) {
        dst[0] = static_cast<std::uint8_t>(pr);
        dst[1] = static_cast<std::uint8_t>(pg);
        dst[2] = static_cast<std::uint8_t>(pb);
        dst[3] = 255;
        return;
    }
    const std::uint32_t inv = 255 - alpha;
    if (da == 255) {
        dst[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pr + Div255(dst[0] * inv)));
        dst[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pg + Div255(dst[1] * inv)));
        dst[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pb + Div255(dst[2] * inv)));
        return;
    }
    // A see-through target (rare): back to straight colour and the general formula.
    if (alpha == 0) {
        return;
    }
    Blend(dst, (pr * 255 + alpha / 2) / alpha, (pg * 255 + alpha / 2) / alpha,
          (pb * 255 + alpha / 2) / alpha, alpha);
}

inline std::uint32_t ToAlpha(float a) {
    if (!(a > 0.0f)) {  // also NaN
        return 0;
    }
    return static_cast<std::uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
}

float RoundedBoxDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(px - cx) - (hw - r);
    const float qy = std::fabs(py - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f);
    const float oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float CoverageFromDistance(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

}  // namespace

namespace {

// Row kernels of the sprite and rectangle drawing. They work on four pixels at a time as two
// vectors of eight 16-bit lanes (R, G, B, A, R, G, B, A); the compiler turns these into SIMD
// instructions.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const void* p) {
    Bytes16 b;
    std::memcpy(&b, p, 16);
    return b;
}

inline Lanes LowHalf(Bytes16 b) {
    const Bytes16 z{};
    return std::bit_cast<Lanes>(
        __builtin_shufflevector(b, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

inline Lanes HighHalf(Bytes16 b) {
    const Bytes16 z{};
    return std::bit_cast<Lanes>(__builtin_shufflevector(b, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                        13, 29, 14, 30, 15, 31));
}

// Two halves with lanes of at most 255 back to sixteen bytes.
inline void Store16(void* p, Lanes low, Lanes high) {
    const Bytes16 b =
        __builtin_shufflevector(std::bit_cast<Bytes16>(low), std::bit_cast<Bytes16>(high), 0, 2, 4,
                                6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    std::memcpy(p, &b, 16);
}

inline Lanes Splat(std::uint32_t v) {
    const auto s = static_cast<std::uint16_t>(v);
    return Lanes{s, s, s, s, s, s, s, s};
}

// x / 255 rounded to nearest, exact for 0 <= x <= 65025.
inline Lanes Div255Lanes(Lanes x) {
    x += Splat(128);
    return (x + (x >> 8)) >> 8;
}

inline Lanes AlphaOf(Lanes v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
}

// Straight colour to premultiplied (alpha unchanged).
inline Lanes Premultiply(Lanes v) {
    const Lanes alphaLane{0, 0, 0, 255, 0, 0, 0, 255};
    return Div255Lanes(v * (AlphaOf(v) | alphaLane));
}

inline bool AllOpaque(const std::uint32_t* p) {
    return (p[0] & p[1] & p[2] & p[3]) >= 0xFF000000u;
}

// Runs `block(i)` on groups of four from 0; the last partial group goes to `tail(i, n)`.
template <typename Block, typename Tail>
inline void ForBlocks(std::size_t count, Block&& block, Tail&& tail) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        block(i);
    }
    if (i < count) {
        tail(i, count - i);
    }
}

// Two texel rows filtered vertically into premultiplied texels: four texels from `row0` and
// `row1` (straight RGBA) with the weight `fy` of row1 out of kFilterOne.
[[gnu::always_inline]] inline void FilterRowsBlock(const std::uint8_t* row0,
                                                   const std::uint8_t* row1, std::uint32_t fy,
                                                   std::uint32_t* out) {
    std::uint32_t a[4];
    std::memcpy(a, row0, 16);
    if (fy == 0) {
        if (AllOpaque(a)) {
            std::memcpy(out, a, 16);  // opaque texels are their own premultiplied form
        } else {
            const Bytes16 v = Load16(a);
            Store16(out, Premultiply(LowHalf(v)), Premultiply(HighHalf(v)));
        }
        return;
    }
    std::uint32_t b[4];
    std::memcpy(b, row1, 16);
    const Bytes16 va = Load16(a);
    const Bytes16 vb = Load16(b);
    Lanes a0 = LowHalf(va);
    Lanes a1 = HighHalf(va);
    Lanes b0 = LowHalf(vb);
    Lanes b1 = HighHalf(vb);
    if (!AllOpaque(a) || !AllOpaque(b)) {
        a0 = Premultiply(a0);
        a1 = Premultiply(a1);
        b0 = Premultiply(b0);
        b1 = Premultiply(b1);
    }
    const Lanes w0 = Splat(kFilterOne - fy);
    const Lanes w1 = Splat(fy);
    const Lanes half = Splat(kFilterOne / 2);
    Store16(out, (a0 * w0 + b0 * w1 + half) >> 7, (a1 * w0 + b1 * w1 + half) >> 7);
}

void FilterRows(const std::uint8_t* row0, const std::uint8_t* row1, std::uint32_t fy,
                std::size_t count, std::uint32_t* out) {
    ForBlocks(
        count, [&](std::size_t i) { FilterRowsBlock(row0 + i * 4, row1 + i * 4, fy, out + i); },
        [&](std::size_t i, std::size_t n) {
            // Through padded copies: never reads past the rows.
            std::uint8_t a[16] = {};
            std::uint8_t b[16] = {};
            std::uint32_t o[4];
            std::memcpy(a, row0 + i * 4, n * 4);
            std::memcpy(b, row1 + i * 4, n * 4);
            FilterRowsBlock(a, b, fy, o);
            std::memcpy(out + i, o, n * 4);
        });
}

// Two destination pixels from texel pairs: each pair (texels[index], texels[index + 1]) mixed
// with the weight `w1` lanes of the second texel.
[[gnu::always_inline]] inline Lanes FilterColumnPair(const std::uint32_t* first,
                                                     const std::uint32_t* second, Lanes w1) {
    std::uint8_t pairs[16];
    std::memcpy(pairs, first, 8);
    std::memcpy(pairs + 8, second, 8);
    const Bytes16 v = Load16(pairs);
    const Lanes p = LowHalf(v);   // texels i and i + 1 of the first pixel
    const Lanes q = HighHalf(v);  // those of the second pixel
    const Lanes left = __builtin_shufflevector(p, q, 0, 1, 2, 3, 8, 9, 10, 11);
    const Lanes right = __builtin_shufflevector(p, q, 4, 5, 6, 7, 12, 13, 14, 15);
    return (left * (Splat(kFilterOne) - w1) + right * w1 + Splat(kFilterOne / 2)) >> 7;
}

// Horizontal filter of premultiplied texels: out[i] = texels[index[i]] and texels[index[i] + 1]
// mixed with the weight in weights[i] (four equal 16-bit lanes; `texels` holds a spare entry at
// the end for a weight of 0 at the last texel).
void FilterColumns(const std::uint32_t* texels, const std::uint32_t* index,
                   const std::uint64_t* weights, std::size_t count, std::uint32_t* out) {
    auto block = [&](const std::uint32_t* idx, const std::uint64_t* w, std::uint32_t* o) {
        Lanes w01;
        Lanes w23;
        std::memcpy(&w01, w, 16);
        std::memcpy(&w23, w + 2, 16);
        Store16(o, FilterColumnPair(texels + idx[0], texels + idx[1], w01),
                FilterColumnPair(texels + idx[2], texels + idx[3], w23));
    };
    ForBlocks(
        count, [&](std::size_t i) { block(index + i, weights + i, out + i); },
        [&](std::size_t i, std::size_t n) {
            std::uint32_t idx[4] = {index[i], index[i], index[i], index[i]};
            std::uint64_t w[4] = {};
            std::uint32_t o[4];
            std::memcpy(idx, index + i, n * 4);
            std::memcpy(w, weights + i, n * 8);
            block(idx, w, o);
            std::memcpy(out + i, o, n * 4);
        });
}

// "Source over" of four premultiplied source pixels onto the target (all opaque there).
// `factor` scales the source per channel (x/256: the tint and extra alpha; only with kScaled).
template <bool kScaled>
[[gnu::always_inline]] inline void BlendBlock(const std::uint32_t* source, std::uint8_t* dst,
                                              Lanes factor) {
    const Bytes16 s = Load16(source);
    const Bytes16 d = Load16(dst);
    auto blend = [&](Lanes v, Lanes under) {
        if constexpr (kScaled) {
            v = (v * factor + Splat(128)) >> 8;
        }
        return v + Div255Lanes(under * (Splat(255) - AlphaOf(v)));
    };
    Store16(dst, blend(LowHalf(s), LowHalf(d)), blend(HighHalf(s), HighHalf(d)));
}

// BlendBlock over a row; see-through target pixels go to `fallback(dst, premultipliedTexel)`.
template <bool kScaled, typename Fallback>
void BlendRow(const std::uint32_t* source, std::uint8_t* dst, std::size_t count, Lanes factor,
              Fallback&& fallback) {
    auto block = [&](const std::uint32_t* s, std::uint8_t* d, std::size_t n) {
        if ((s[0] | s[1] | s[2] | s[3]) < 0x01000000u) {
            return;  // all transparent
        }
        if (!kScaled && AllOpaque(s)) {
            std::memcpy(d, s, n * 4);
            return;
        }
        std::uint32_t under[4];
        std::memcpy(under, d, 16);
        if (AllOpaque(under)) {
            BlendBlock<kScaled>(s, d, factor);
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                if (s[j] >= 0x01000000u) {
                    fallback(d + j * 4, s[j]);
                }
            }
        }
    };
    ForBlocks(
        count, [&](std::size_t i) { block(source + i, dst + i * 4, 4); },
        [&](std::size_t i, std::size_t n) {
            // Padded copies: transparent source, opaque target beyond the row.
            std::uint32_t s[4] = {};
            std::uint32_t d[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
            std::memcpy(s, source + i, n * 4);
            std::memcpy(d, dst + i * 4, n * 4);
            std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(d);
            block(s, bytes, n);
            std::memcpy(dst + i * 4, d, n * 4);
        });
}

// The per-thread buffers of the row kernels, kept between draws.
struct RowScratch {
    std::vector<std::uint32_t> filtered;  // one source row span, filtered vertically (+1 spare)
    std::vector<std::uint32_t> pixels;    // one destination row span, premultiplied
    std::vector<std::uint32_t> index;     // per destination column: texel index in `filtered`
    std::vector<std::uint64_t> weights;   // per destination column: weight of the next texel x4
};

RowScratch& Scratch() {
    thread_local RowScratch scratch;
    return scratch;
}

}  // namespace

Canvas::Canvas(int width, int height) : mTarget(width, height) {
    RecomputeClip();
}

void Canvas::Clear(Color color) {
    mTarget.Fill(color);
}

void Canvas::RecomputeClip() {
    RectF clip{0.0f, 0.0f, static_cast<float>(mTarget.Width()),
               static_cast<float>(mTarget.Height())};
    for (const ClipEntry& entry : mClips) {
        clip = clip.Intersect(entry.rect);
    }
    mClip = clip;
}

void Canvas::PushClip(const RectF& rect, float softEdge) {
    mClips.push_back(ClipEntry{TransformRect(rect).Normalized(), std::max(0.0f, softEdge)});
    RecomputeClip();
}

void Canvas::PopClip() {
    if (!mClips.empty()) {
        mClips.pop_back();
        RecomputeClip();
    }
}

RectF Canvas::CurrentClip() const {
    return mClip;
}

bool Canvas::HasSoftClip() const {
    return std::any_of(mClips.begin(), mClips.end(),
                       [](const ClipEntry& e) { return e.softEdge > 0.0f; });
}

float Canvas::SoftClipFactor(float px, float py) const {
    float factor = 1.0f;
    for (const ClipEntry& e : mClips) {
        if (e.softEdge <= 0.0f) {
            continue;
        }
        const float d = std::min(std::min(px - e.rect.x, e.rect.Right() - px),
                                 std::min(py - e.rect.y, e.rect.Bottom() - py));
        factor *= std::clamp(d / e.softEdge, 0.0f, 1.0f);
    }
    return factor;
}

void Canvas::PushTransform(Vec2 translate, Vec2 scale) {
    Transform t;
    if (mTransforms.empty()) {
        t.translate = translate;
        t.scale = scale;
    } else {
        const Transform& p = mTransforms.back();
        t.translate = {translate.x * p.scale.x + p.translate.x,
                       translate.y * p.scale.y + p.translate.y};
        t.scale = {scale.x * p.scale.x, scale.y * p.scale.y};
    }
    mTransforms.push_back(t);
}

void Canvas::PopTransform() {
    if (!mTransforms.empty()) {
        mTransforms.pop_back();
    }
}

Vec2 Canvas::TransformPoint(Vec2 p) const {
    if (mTransforms.empty()) {
        return p;
    }
    const Transform& t = mTransforms.back();
    return {p.x * t.scale.x + t.translate.x, p.y * t.scale.y + t.translate.y};
}

RectF Canvas::TransformRect(const RectF& r) const {
    if (mTransforms.empty()) {
        return r;
    }
    const Transform& t = mTransforms.back();
    return {r.x * t.scale.x + t.translate.x, r.y * t.scale.y + t.translate.y, r.width * t.scale.x,
            r.height * t.scale.y};
}

void Canvas::PushOpacity(float factor) {
    mOpacity.push_back(Opacity() * (std::isnan(factor) ? 0.0f : std::clamp(factor, 0.0f, 1.0f)));
}

void Canvas::PopOpacity() {
    if (!mOpacity.empty()) {
        mOpacity.pop_back();
    }
}

template <typename Coverage>
void Canvas::FillShape(const RectF& bounds, Color color, Coverage&& coverage) {
    const RectF area = bounds.Normalized().Intersect(mClip);
    if (area.IsEmpty()) {
        return;
    }
    const float baseAlpha = color.AlphaF() * Opacity();
    if (!(baseAlpha > 0.0f)) {  // also NaN
        return;
    }
    const Span xs = PixelSpan(area.x, area.Right(), mTarget.Width());
    const Span ys = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    const bool soft = HasSoftClip();
    const std::size_t pitch = static_cast<std::size_t>(mTarget.Pitch());
    for (int y = ys.first; y < ys.end; ++y) {
        std::uint8_t* row = mTarget.Data() + static_cast<std::size_t>(y) * pitch;
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = xs.first; x < xs.end; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float a = baseAlpha * coverage(px, py);
            if (soft) {
                a *= SoftClipFactor(px, py);
            }
            Blend(row + static_cast<std::size_t>(x) * 4, color.r, color.g, color.b, ToAlpha(a));
        }
    }
}

void Canvas::FillRect(const RectF& rect, Color color) {
    if (HasSoftClip()) {
        FillShape(TransformRect(rect), color, [](float, float) { return 1.0f; });
        return;
    }
    // The common case: one colour, one alpha, no per-pixel coverage.
    const RectF area = TransformRect(rect).Normalized().Intersect(mClip);
    const std::uint32_t alpha = ToAlpha(color.AlphaF() * Opacity());
    if (area.IsEmpty() || alpha == 0) {
        return;
    }
    const Span xs = PixelSpan(area.x, area.Right(), mTarget.Width());
    const Span ys = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (xs.first >= xs.end) {
        return;
    }
    const std::size_t pitch = static_cast<std::size_t>(mTarget.Pitch());
    const std::size_t count = static_cast<std::size_t>(xs.end - xs.first);
    // One row of the (premultiplied) colour, copied or blended onto every row of the area.
    std::vector<std::uint32_t>& pixels = Scratch().pixels;
    const std::uint32_t texel = alpha == 255
                                    ? (std::uint32_t{color.r} | (std::uint32_t{color.g} << 8) |
                                       (std::uint32_t{color.b} << 16) | 0xFF000000u)
                                    : (Div255(color.r * alpha) | (Div255(color.g * alpha) << 8) |
                                       (Div255(color.b * alpha) << 16) | (alpha << 24));
    pixels.assign(count, texel);
    // Target pixels in a group with see-through ones: one at a time, opaque ones exactly like
    // the groups.
    auto fallback = [&color, alpha](std::uint8_t* dst, std::uint32_t premultiplied) {
        if (dst[3] != 255) {
            Blend(dst, color.r, color.g, color.b, alpha);
            return;
        }
        const std::uint32_t inv = 255 - alpha;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t p = (premultiplied >> (8 * c)) & 0xFFu;
            dst[c] = static_cast<std::uint8_t>(p + Div255(dst[c] * inv));
        }
    };
    for (int y = ys.first; y < ys.end; ++y) {
        std::uint8_t* dst = mTarget.Data() + static_cast<std::size_t>(y) * pitch +
                            static_cast<std::size_t>(xs.first) * 4;
        if (alpha == 255) {
            std::memcpy(dst, pixels.data(), count * 4);
        } else {
            BlendRow<false>(pixels.data(), dst, count, Lanes{}, fallback);
        }
    }
}

void Canvas::OutlineRect(const RectF& rect, Color color, float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : mTransforms.back().scale.x;
    const float t = std::max(0.0f, thickness * std::fabs(scale));
    if (t <= 0.0f || r.IsEmpty()) {
        return;
    }
    if (t * 2.0f >= r.width || t * 2.0f >= r.height) {
        FillShape(r, color, [](float, float) { return 1.0f; });
        return;
    }
    const RectF inner{r.x + t, r.y + t, r.width - 2.0f * t, r.height - 2.0f * t};
    FillShape(r, color, [inner](float px, float py) {
        return inner.Contains({px, py}) ? 0.0f : 1.0f;
    });
}

void Canvas::FillRoundedRect(const RectF& rect, float radius, Color color) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float hw = r.width * 0.5f;
    const float hh = r.height * 0.5f;
    const float rad = std::clamp(radius * scale, 0.0f, std::min(hw, hh));
    const Vec2 c = r.Center();
    FillShape(RectF{r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f}, color,
              [=](float px, float py) {
                  return CoverageFromDistance(RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad));
              });
}

void Canvas::OutlineRoundedRect(const RectF& rect, float radius, Color color, float thickness) {
    const RectF r = TransformRect(rect).Normalized();
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float hw = r.width * 0.5f;
    const float hh = r.height * 0.5f;
    const float rad = std::clamp(radius * scale, 0.0f, std::min(hw, hh));
    const float t = std::max(0.0f, thickness * scale);
    const Vec2 c = r.Center();
    FillShape(RectF{r.x - 1.0f, r.y - 1.0f, r.width + 2.0f, r.height + 2.0f}, color,
              [=](float px, float py) {
                  const float d = RoundedBoxDistance(px, py, c.x, c.y, hw, hh, rad);
                  return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
              });
}

void Canvas::FillCircle(Vec2 center, float radius, Color color) {
    const Vec2 c = TransformPoint(center);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    FillShape(RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f}, color,
              [=](float px, float py) {
                  return CoverageFromDistance(std::hypot(px - c.x, py - c.y) - r);
              });
}

void Canvas::OutlineCircle(Vec2 center, float radius, Color color, float thickness) {
    const Vec2 c = TransformPoint(center);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float r = std::max(0.0f, radius * scale);
    const float t = std::max(0.0f, thickness * scale);
    FillShape(RectF{c.x - r - 1.0f, c.y - r - 1.0f, 2.0f * r + 2.0f, 2.0f * r + 2.0f}, color,
              [=](float px, float py) {
                  const float d = std::hypot(px - c.x, py - c.y) - r;
                  return CoverageFromDistance(std::fabs(d + t * 0.5f) - t * 0.5f);
              });
}

void Canvas::DrawLine(Vec2 from, Vec2 to, Color color, float thickness) {
    const Vec2 a = TransformPoint(from);
    const Vec2 b = TransformPoint(to);
    const float scale = mTransforms.empty() ? 1.0f : std::fabs(mTransforms.back().scale.x);
    const float half = std::max(0.0f, thickness * scale) * 0.5f;
    const RectF bounds{std::min(a.x, b.x) - half - 1.0f, std::min(a.y, b.y) - half - 1.0f,
                       std::fabs(a.x - b.x) + 2.0f * half + 2.0f,
                       std::fabs(a.y - b.y) + 2.0f * half + 2.0f};
    const Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    FillShape(bounds, color, [=](float px, float py) {
        const Vec2 ap{px - a.x, py - a.y};
        const float t =
            len2 > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
        const float dx = ap.x - ab.x * t;
        const float dy = ap.y - ab.y * t;
        return CoverageFromDistance(std::sqrt(dx * dx + dy * dy) - half);
    });
}

namespace {

// Folds the global alpha (x/256), a tint channel (x/255) and the premultiplied alpha (x/255) into
// one factor: colour = (sum of weight * alpha * colour) * factor >> 48 (weights total 2^14).
std::uint64_t ColourFactor(std::uint64_t alpha256, std::uint64_t tint) {
    // Rounded up, so that exact halves round up like the straight-alpha blend.
    return (alpha256 * tint * (std::uint64_t{1} << 26) + 65024) / 65025;
}

inline std::uint32_t LoadTexel(const std::uint8_t* p) {
    std::uint32_t t;
    std::memcpy(&t, p, 4);
    return t;
}

}  // namespace

struct Canvas::ImageSpanJob {
    struct Column {
        std::uint32_t offset0;  // byte offsets of the two texels in a source row
        std::uint32_t offset1;
        std::uint32_t fx;  // filter fraction 0..kFilterOne-1
    };
    std::vector<Column> columns;
    bool identity = false;  // columns are consecutive single texels, left to right
    FillMethod fill = FillMethod::None;
    bool fillInvert = false;
    float fillAmount = 1.0f;
    Vec2 centre;
    float sweep = 0.0f;
    bool soft = false;
    bool plain = true;  // no tint, full alpha, no soft clip: opaque texels are copied
    const Canvas* canvas = nullptr;
    std::uint32_t alpha256 = 256;
    std::uint64_t tr = 255;
    std::uint64_t tg = 255;
    std::uint64_t tb = 255;
    std::uint64_t fr = 0;
    std::uint64_t fg = 0;
    std::uint64_t fb = 0;
};

namespace {

// Blends one filtered texel sum; see DrawImageSpan.
inline void BlendSums(std::uint8_t* dst, std::uint32_t asum, std::uint32_t rsum, std::uint32_t gsum,
                      std::uint32_t bsum, std::uint64_t ga, std::uint64_t kr, std::uint64_t kg,
                      std::uint64_t kb) {
    constexpr std::uint64_t kHalf48 = std::uint64_t{1} << 47;
    // Effective alpha and premultiplied colour, both 0..255.
    const auto ea = static_cast<std::uint32_t>((asum * ga + (1u << 21)) >> 22);
    if (ea == 0) {
        return;
    }
    const auto pr = static_cast<std::uint32_t>((rsum * kr + kHalf48) >> 48);
    const auto pg = static_cast<std::uint32_t>((gsum * kg + kHalf48) >> 48);
    const auto pb = static_cast<std::uint32_t>((bsum * kb + kHalf48) >> 48);
    BlendPremultiplied(dst, std::min(pr, ea), std::min(pg, ea), std::min(pb, ea),
                       std::min<std::uint32_t>(ea, 255));
}

}  // namespace

template <bool kRadial, bool kSoft>
void Canvas::DrawImageSpanT(const ImageSpanJob& job, const std::uint8_t* row0,
                            const std::uint8_t* row1, std::uint32_t fy, std::uint8_t* out,
                            int firstX, int y) {
    // Everything the loop reads is copied into locals first: the pixel stores go through byte
    // pointers, which could alias any field and would force reloads.
    const ImageSpanJob::Column* columns = job.columns.data();
    const std::size_t count = job.columns.size();
    const bool plain = job.plain;
    const std::uint64_t alpha256 = job.alpha256;
    const std::uint64_t fr = job.fr;
    const std::uint64_t fg = job.fg;
    const std::uint64_t fb = job.fb;
    const std::uint64_t tr = job.tr;
    const std::uint64_t tg = job.tg;
    const std::uint64_t tb = job.tb;
    const Vec2 centre = job.centre;
    const float sweep = job.sweep;
    const bool invert = job.fillInvert;
    const Canvas* canvas = job.canvas;
    const float py = static_cast<float>(y) + 0.5f;
    const std::uint32_t ify = kFilterOne - fy;
    std::uint8_t* dst = out + static_cast<std::size_t>(firstX) * 4;
    for (std::size_t i = 0; i < count; ++i, dst += 4) {
        const ImageSpanJob::Column c = columns[i];
        const float px = static_cast<float>(firstX + static_cast<int>(i)) + 0.5f;
        if constexpr (kRadial) {
            float angle = std::atan2(px - centre.x, centre.y - py);  // 0 at 12 o'clock, clockwise
            if (angle < 0.0f) {
                angle += 2.0f * std::numbers::pi_v<float>;
            }
            if (invert) {
                angle = 2.0f * std::numbers::pi_v<float> - angle;
            }
            if (angle > sweep) {
                continue;
            }
        }
        std::uint64_t ga = alpha256;
        std::uint64_t kr = fr;
        std::uint64_t kg = fg;
        std::uint64_t kb = fb;
        if constexpr (kSoft) {
            ga = static_cast<std::uint64_t>(
                static_cast<float>(alpha256) * canvas->SoftClipFactor(px, py) + 0.5f);
            kr = ColourFactor(ga, tr);
            kg = ColourFactor(ga, tg);
            kb = ColourFactor(ga, tb);
        }
        // Premultiplied filtering: transparent texels do not darken the edges.
        const std::uint32_t t00 = LoadTexel(row0 + c.offset0);
        if (c.fx == 0 && fy == 0) {
            const std::uint32_t a = t00 >> 24;
            if (a == 0) {
                continue;
            }
            if (a == 255 && plain) {
                std::memcpy(dst, &t00, 4);
                continue;
            }
            BlendSums(dst, a << 14, ((t00 & 0xFF) * a) << 14, (((t00 >> 8) & 0xFF) * a) << 14,
                      (((t00 >> 16) & 0xFF) * a) << 14, ga, kr, kg, kb);
            continue;
        }
        const std::uint32_t t10 = LoadTexel(row0 + c.offset1);
        const std::uint32_t t01 = LoadTexel(row1 + c.offset0);
        const std::uint32_t t11 = LoadTexel(row1 + c.offset1);
        const std::uint32_t ifx = kFilterOne - c.fx;
        if ((t00 & t10 & t01 & t11) >= 0xFF000000u) {
            // Four opaque texels (backgrounds, sprite interiors): straight colour equals
            // premultiplied colour, so two channels are filtered at once per 32-bit word.
            auto lerp = [](std::uint32_t a, std::uint32_t b, std::uint32_t wa, std::uint32_t wb) {
                return ((a * wa + b * wb + 0x00400040u) >> 7) & 0x00FF00FFu;
            };
            const std::uint32_t rb =
                lerp(lerp(t00 & 0x00FF00FFu, t10 & 0x00FF00FFu, ifx, c.fx),
                     lerp(t01 & 0x00FF00FFu, t11 & 0x00FF00FFu, ifx, c.fx), ify, fy);
            const std::uint32_t g =
                lerp(lerp((t00 >> 8) & 0xFFu, (t10 >> 8) & 0xFFu, ifx, c.fx),
                     lerp((t01 >> 8) & 0xFFu, (t11 >> 8) & 0xFFu, ifx, c.fx), ify, fy);
            if (plain) {
                const std::uint32_t texel = rb | (g << 8) | 0xFF000000u;
                std::memcpy(dst, &texel, 4);
            } else {
                constexpr std::uint32_t kOpaque = 255u << 14;
                BlendSums(dst, kOpaque, (rb & 0xFFu) * kOpaque, g * kOpaque,
                          ((rb >> 16) & 0xFFu) * kOpaque, ga, kr, kg, kb);
            }
            continue;
        }
        const std::uint32_t w00 = ifx * ify * (t00 >> 24);
        const std::uint32_t w10 = c.fx * ify * (t10 >> 24);
        const std::uint32_t w01 = ifx * fy * (t01 >> 24);
        const std::uint32_t w11 = c.fx * fy * (t11 >> 24);
        const std::uint32_t asum = w00 + w10 + w01 + w11;  // alpha * 2^14
        if (asum == 0) {
            continue;
        }
        // colour * alpha * 2^14 per channel
        const std::uint32_t rsum =
            w00 * (t00 & 0xFF) + w10 * (t10 & 0xFF) + w01 * (t01 & 0xFF) + w11 * (t11 & 0xFF);
        const std::uint32_t gsum = w00 * ((t00 >> 8) & 0xFF) + w10 * ((t10 >> 8) & 0xFF) +
                                   w01 * ((t01 >> 8) & 0xFF) + w11 * ((t11 >> 8) & 0xFF);
        const std::uint32_t bsum = w00 * ((t00 >> 16) & 0xFF) + w10 * ((t10 >> 16) & 0xFF) +
                                   w01 * ((t01 >> 16) & 0xFF) + w11 * ((t11 >> 16) & 0xFF);
        BlendSums(dst, asum, rsum, gsum, bsum, ga, kr, kg, kb);
    }
}

void Canvas::DrawImageSpan(const ImageSpanJob& job, const std::uint8_t* row0,
                           const std::uint8_t* row1, std::uint32_t fy, std::uint8_t* out,
                           int firstX, int y) {
    const bool radial = job.fill == FillMethod::Radial360 && job.fillAmount < 1.0f;
    if (job.identity && fy == 0 && job.plain && !radial) {
        // Drawn at its own size on whole pixels: a straight run of texels.
        const std::uint8_t* source = row0 + job.columns.front().offset0;
        std::uint8_t* dst = out + static_cast<std::size_t>(firstX) * 4;
        const std::size_t count = job.columns.size();
        for (std::size_t i = 0; i < count; ++i, source += 4, dst += 4) {
            const std::uint32_t a = source[3];
            if (a == 255) {
                std::memcpy(dst, source, 4);
            } else if (a != 0) {
                BlendPremultiplied(dst, Div255(source[0] * a), Div255(source[1] * a),
                                   Div255(source[2] * a), a);
            }
        }
        return;
    }
    if (radial) {
        if (job.soft) {
            DrawImageSpanT<true, true>(job, row0, row1, fy, out, firstX, y);
        } else {
            DrawImageSpanT<true, false>(job, row0, row1, fy, out, firstX, y);
        }
    } else if (job.soft) {
        DrawImageSpanT<false, true>(job, row0, row1, fy, out, firstX, y);
    } else {
        DrawImageSpanT<false, false>(job, row0, row1, fy, out, firstX, y);
    }
}

void Canvas::DrawImage(const Image& image, const RectF& dest, const ImageDrawOptions& options) {
    if (image.IsEmpty()) {
        return;
    }
    const float fillAmount =
        std::isnan(options.fillAmount) ? 0.0f : std::clamp(options.fillAmount, 0.0f, 1.0f);
    if (options.fill != FillMethod::None && fillAmount <= 0.0f) {
        return;
    }
    // Source part, clamped to the image, in pixels.
    RectF src = options.source.value_or(
        RectF{0.0f, 0.0f, static_cast<float>(image.Width()), static_cast<float>(image.Height())});
    src = src.Normalized().Intersect(
        RectF{0.0f, 0.0f, static_cast<float>(image.Width()), static_cast<float>(image.Height())});
    if (src.IsEmpty()) {
        return;
    }
    const RectF d = TransformRect(dest);
    if (!IsDrawable(d) || (options.source && !IsDrawable(*options.source))) {
        return;
    }
    const bool flipX = d.width < 0.0f;
    const bool flipY = d.height < 0.0f;
    const RectF box = d.Normalized();
    if (box.IsEmpty()) {
        return;
    }
    const RectF area = box.Intersect(mClip);
    if (area.IsEmpty()) {
        return;
    }
    const float alpha = std::clamp(options.alpha, 0.0f, 1.0f) * Opacity() * options.tint.AlphaF();
    if (!(alpha > 0.0f)) {  // also NaN
        return;
    }
    const Span xs = PixelSpan(area.x, area.Right(), mTarget.Width());
    const Span ys = PixelSpan(area.y, area.Bottom(), mTarget.Height());
    if (xs.first >= xs.end || ys.first >= ys.end) {
        return;
    }
    // Integer bounds of the source part, for clamping the filter (no bleeding across atlas
    // neighbours).
    const int sx0 = static_cast<int>(std::floor(src.x));
    const int sy0 = static_cast<int>(std::floor(src.y));
    const int sx1 = std::max(sx0, static_cast<int>(std::ceil(src.Right())) - 1);
    const int sy1 = std::max(sy0, static_cast<int>(std::ceil(src.Bottom())) - 1);

    ImageSpanJob job;
    job.fill = options.fill;
    job.fillInvert = options.fillInvert;
    job.fillAmount = fillAmount;
    job.centre = box.Center();
    job.sweep = fillAmount * 2.0f * std::numbers::pi_v<float>;
    job.soft = HasSoftClip();
    job.canvas = this;
    job.alpha256 = static_cast<std::uint32_t>(alpha * 256.0f + 0.5f);
    job.tr = options.tint.r;
    job.tg = options.tint.g;
    job.tb = options.tint.b;
    job.plain = job.alpha256 >= 256 && job.tr == 255 && job.tg == 255 && job.tb == 255 && !job.soft;
    job.fr = ColourFactor(job.alpha256, job.tr);
    job.fg = ColourFactor(job.alpha256, job.tg);
    job.fb = ColourFactor(job.alpha256, job.tb);

    // Columns (and rows) map to source texels with filter fractions; a fraction of 0 means a
    // single texel.
    auto mapAxis = [&](float t, bool flip, float start, float size, int lo, int hi, int* i0,
                       int* i1, std::uint32_t* frac) {
        const float st = flip ? 1.0f - t : t;
        const float pos = start + st * size - 0.5f;  // in pixel-centre space
        if (!options.bilinear) {
            *i0 = std::clamp(static_cast<int>(std::floor(pos + 0.5f)), lo, hi);
            *i1 = *i0;
            *frac = 0;
            return;
        }
        const float fl = std::floor(pos);
        int a = std::clamp(static_cast<int>(fl), lo, hi);
        int b = std::clamp(static_cast<int>(fl) + 1, lo, hi);
        auto f = static_cast<std::uint32_t>(
            std::clamp((pos - fl) * static_cast<float>(kFilterOne) + 0.5f, 0.0f,
                       static_cast<float>(kFilterOne)));
        if (f == kFilterOne) {
            a = b;
            f = 0;
        }
        if (f == 0 || a == b) {
            b = a;
            f = 0;
        }
        *i0 = a;
        *i1 = b;
        *frac = f;
    };

    // A horizontal or vertical fill only narrows the spans.
    Span cols = xs;
    Span rows = ys;
    if (options.fill == FillMethod::Horizontal) {
        const float visible = box.width * fillAmount;
        cols =
            options.fillInvert
                ? PixelSpan(std::max(area.x, box.Right() - visible), area.Right(), mTarget.Width())
                : PixelSpan(area.x, std::min(area.Right(), box.x + visible), mTarget.Width());
    } else if (options.fill == FillMethod::Vertical) {
        const float visible = box.height * fillAmount;
        rows = options.fillInvert
                   ? PixelSpan(area.y, std::min(area.Bottom(), box.y + visible), mTarget.Height())
                   : PixelSpan(std::max(area.y, box.Bottom() - visible), area.Bottom(),
                               mTarget.Height());
    }
    if (cols.first >= cols.end || rows.first >= rows.end) {
        return;
    }

    job.columns.resize(static_cast<std::size_t>(cols.end - cols.first));
    for (int x = cols.first; x < cols.end; ++x) {
        ImageSpanJob::Column& c = job.columns[static_cast<std::size_t>(x - cols.first)];
        int x0 = 0;
        int x1 = 0;
        mapAxis((static_cast<float>(x) + 0.5f - box.x) / box.width, flipX, src.x, src.width, sx0,
                sx1, &x0, &x1, &c.fx);
        c.offset0 = static_cast<std::uint32_t>(x0) * 4;
        c.offset1 = static_cast<std::uint32_t>(x1) * 4;
    }
    job.identity = true;
    for (std::size_t i = 0; i < job.columns.size(); ++i) {
        const ImageSpanJob::Column& c = job.columns[i];
        if (c.fx != 0 || c.offset0 != job.columns.front().offset0 + 4 * i) {
            job.identity = false;
            break;
        }
    }
    const std::size_t pitch = static_cast<std::size_t>(mTarget.Pitch());
    const std::size_t srcPitch = static_cast<std::size_t>(image.Pitch());
    const bool radial = options.fill == FillMethod::Radial360 && fillAmount < 1.0f;
    if (!job.soft && !radial) {
        // By rows: the two source rows filtered vertically once, then the columns, then one
        // blend of the whole span.
        RowScratch& scratch = Scratch();
        const std::size_t count = job.columns.size();
        std::uint32_t lo = job.columns.front().offset0 / 4;
        std::uint32_t hi = lo;
        for (const ImageSpanJob::Column& c : job.columns) {
            lo = std::min(lo, c.offset0 / 4);
            hi = std::max(hi, c.offset1 / 4);
        }
        const std::size_t span = hi - lo + 1;
        scratch.filtered.resize(span + 1);
        scratch.filtered[span] = 0;
        scratch.pixels.resize(count);
        scratch.index.resize(count);
        scratch.weights.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            scratch.index[i] = job.columns[i].offset0 / 4 - lo;
            scratch.weights[i] = std::uint64_t{job.columns[i].fx} * 0x0001000100010001u;
        }
        auto factorOf = [&](std::uint32_t tint) { return (job.alpha256 * tint + 127) / 255; };
        const std::uint32_t kr = factorOf(static_cast<std::uint32_t>(job.tr));
        const std::uint32_t kg = factorOf(static_cast<std::uint32_t>(job.tg));
        const std::uint32_t kb = factorOf(static_cast<std::uint32_t>(job.tb));
        const std::uint32_t ka = job.alpha256;
        const Lanes factor{static_cast<std::uint16_t>(kr), static_cast<std::uint16_t>(kg),
                           static_cast<std::uint16_t>(kb), static_cast<std::uint16_t>(ka),
                           static_cast<std::uint16_t>(kr), static_cast<std::uint16_t>(kg),
                           static_cast<std::uint16_t>(kb), static_cast<std::uint16_t>(ka)};
        // A see-through target pixel: the scalar blend, which keeps straight alpha right.
        auto fallback = [kr, kg, kb, ka, plain = job.plain](std::uint8_t* dst, std::uint32_t t) {
            std::uint32_t r = t & 0xFFu;
            std::uint32_t g = (t >> 8) & 0xFFu;
            std::uint32_t b = (t >> 16) & 0xFFu;
            std::uint32_t a = t >> 24;
            if (!plain) {
                r = (r * kr + 128) >> 8;
                g = (g * kg + 128) >> 8;
                b = (b * kb + 128) >> 8;
                a = (a * ka + 128) >> 8;
            }
            if (a != 0) {
                BlendPremultiplied(dst, r, g, b, a);
            }
        };
        auto drawRows = [&]<bool kScaled>() {
            for (int y = rows.first; y < rows.end; ++y) {
                int y0 = 0;
                int y1 = 0;
                std::uint32_t fy = 0;
                mapAxis((static_cast<float>(y) + 0.5f - box.y) / box.height, flipY, src.y,
                        src.height, sy0, sy1, &y0, &y1, &fy);
                const std::uint8_t* row0 =
                    image.Data() + static_cast<std::size_t>(y0) * srcPitch + lo * 4;
                const std::uint8_t* row1 =
                    image.Data() + static_cast<std::size_t>(y1) * srcPitch + lo * 4;
                FilterRows(row0, row1, fy, span, scratch.filtered.data());
                const std::uint32_t* pixels = scratch.filtered.data();
                if (!job.identity) {
                    FilterColumns(scratch.filtered.data(), scratch.index.data(),
                                  scratch.weights.data(), count, scratch.pixels.data());
                    pixels = scratch.pixels.data();
                }
                BlendRow<kScaled>(pixels,
                                  mTarget.Data() + static_cast<std::size_t>(y) * pitch +
                                      static_cast<std::size_t>(cols.first) * 4,
                                  count, factor, fallback);
            }
        };
        if (job.plain) {
            drawRows.template operator()<false>();
        } else {
            drawRows.template operator()<true>();
        }
        return;
    }
    for (int y = rows.first; y < rows.end; ++y) {
        int y0 = 0;
        int y1 = 0;
        std::uint32_t fy = 0;
        mapAxis((static_cast<float>(y) + 0.5f - box.y) / box.height, flipY, src.y, src.height, sy0,
                sy1, &y0, &y1, &fy);
        DrawImageSpan(job, image.Data() + static_cast<std::size_t>(y0) * srcPitch,
                      image.Data() + static_cast<std::size_t>(y1) * srcPitch, fy,
                      mTarget.Data() + static_cast<std::size_t>(y) * pitch, cols.first, y);
    }
}

void Canvas::DrawText(const Font& font, std::string_view utf8, const RectF& box,
                      const TextStyle& style) {
    if (utf8.empty()) {
        return;
    }
    const RectF b = TransformRect(box).Normalized();
    if (!IsDrawable(b)) {
        return;
    }
    std::vector<std::string> lines = font.WrapLines(
        utf8, style.wrap ? static_cast<int>(std::floor(b.width)) : 0, style.colorMarkup);
    const int lineStep = font.LineHeight() + style.lineSpacing;
    const int totalHeight =
        static_cast<int>(lines.size()) * font.LineHeight() +
        (lines.empty() ? 0 : static_cast<int>(lines.size() - 1) * style.lineSpacing);
    float top = b.y;
    if (style.vAlign == VAlign::Middle) {
        top = b.y + std::floor((b.height - static_cast<float>(totalHeight)) * 0.5f);
    } else if (style.vAlign == VAlign::Bottom) {
        top = b.Bottom() - static_cast<float>(totalHeight);
    }
    const float opacity = Opacity();
    const bool soft = HasSoftClip();
    const Span clipX = PixelSpan(mClip.x, mClip.Right(), mTarget.Width());
    const Span clipY = PixelSpan(mClip.y, mClip.Bottom(), mTarget.Height());
    const std::size_t pitch = static_cast<std::size_t>(mTarget.Pitch());
    std::vector<Color> colorStack{style.color};

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const std::u32string text = DecodeUtf8(lines[li]);
        const int width = font.MeasureLine(lines[li], style.colorMarkup);
        float left = b.x;
        if (style.hAlign == HAlign::Center) {
            left = b.x + std::floor((b.width - static_cast<float>(width)) * 0.5f);
        } else if (style.hAlign == HAlign::Right) {
            left = b.Right() - static_cast<float>(width);
        }
        int penX = static_cast<int>(std::lround(left));
        const int lineTop = static_cast<int>(std::lround(top)) + static_cast<int>(li) * lineStep;
        char32_t previous = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (style.colorMarkup) {
                const MarkupTag tag = ReadMarkupTag(text, i);
                if (tag.length > 0) {
                    if (tag.pop) {
                        if (colorStack.size() > 1) {
                            colorStack.pop_back();
                        }
                    } else if (tag.color) {
                        colorStack.push_back(*tag.color);
                    }
                    i += tag.length;
                    continue;
                }
            }
            const char32_t cp = text[i++];
            if (previous != 0) {
                penX += font.Kerning(previous, cp);
            }
            previous = cp;
            const Glyph& glyph = font.GetGlyph(cp);
            const Color color = colorStack.back();
            const float baseAlpha = color.AlphaF() * opacity;
            const int gx = penX + glyph.offsetX;
            const int gy = lineTop + glyph.offsetY;
            penX += glyph.advance;
            if (glyph.width == 0 || !(baseAlpha > 0.0f)) {
                continue;
            }
            const int x0 = std::max(gx, clipX.first);
            const int x1 = std::min(gx + glyph.width, clipX.end);
            const int y0 = std::max(gy, clipY.first);
            const int y1 = std::min(gy + glyph.height, clipY.end);
            const auto alpha256 = static_cast<std::uint32_t>(baseAlpha * 256.0f + 0.5f);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* cov =
                    glyph.coverage.data() + static_cast<std::size_t>((y - gy) * glyph.width);
                std::uint8_t* out = mTarget.Data() + static_cast<std::size_t>(y) * pitch;
                for (int x = x0; x < x1; ++x) {
                    std::uint32_t a = (cov[x - gx] * alpha256 + 128) >> 8;
                    if (a == 0) {
                        continue;
                    }
                    if (soft) {
                        a = ToAlpha(static_cast<float>(a) / 255.0f *
                                    SoftClipFactor(static_cast<float>(x) + 0.5f,
                                                   static_cast<float>(y) + 0.5f));
                    }
                    Blend(out + static_cast<std::size_t>(x) * 4, color.r, color.g, color.b,
                          std::min<std::uint32_t>(a, 255));
                }
            }
        }
    }
}

}  // namespace engine
