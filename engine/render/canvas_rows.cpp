#include "engine/render/canvas_rows.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if PALLAMORE_FILTER_AVX2
#include <immintrin.h>
#endif

namespace engine::canvas_rows {
namespace {

// Four pixels are two vectors of eight 16-bit lanes (R, G, B, A, R, G, B, A).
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
inline Lanes PremultiplyLanes(Lanes v) {
    const Lanes alphaLane{0, 0, 0, 255, 0, 0, 0, 255};
    return Div255Lanes(v * (AlphaOf(v) | alphaLane));
}

// Four coverage bytes spread over the lanes of pixels 0, 1 (low) and 2, 3 (high).
inline Lanes MaskLow(std::uint32_t m) {
    const auto a = static_cast<std::uint16_t>(m & 0xFFu);
    const auto b = static_cast<std::uint16_t>((m >> 8) & 0xFFu);
    return Lanes{a, a, a, a, b, b, b, b};
}

inline Lanes MaskHigh(std::uint32_t m) {
    const auto a = static_cast<std::uint16_t>((m >> 16) & 0xFFu);
    const auto b = static_cast<std::uint16_t>(m >> 24);
    return Lanes{a, a, a, a, b, b, b, b};
}

using Words = std::uint64_t __attribute__((vector_size(16)));

// The same tests read straight from memory (cheaper than taking a vector register apart).
inline bool AllOpaqueAt(const void* p) {
    std::uint64_t w0;
    std::uint64_t w1;
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, static_cast<const std::uint8_t*>(p) + 8, 8);
    const std::uint64_t x = w0 & w1;
    return ((x & (x >> 32)) & 0xFF000000u) == 0xFF000000u;
}

inline bool AllTransparentAt(const void* p) {
    std::uint64_t w0;
    std::uint64_t w1;
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, static_cast<const std::uint8_t*>(p) + 8, 8);
    const std::uint64_t x = w0 | w1;
    return ((x | (x >> 32)) & 0xFF000000u) == 0;
}

// "Source over" of a straight colour at `alpha` onto one target pixel of any alpha.
inline void BlendStraight(std::uint8_t* dst, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                          std::uint32_t alpha) {
    if (alpha == 0) {
        return;
    }
    if (alpha >= 255) {
        dst[0] = static_cast<std::uint8_t>(r);
        dst[1] = static_cast<std::uint8_t>(g);
        dst[2] = static_cast<std::uint8_t>(b);
        dst[3] = 255;
        return;
    }
    const std::uint32_t da = dst[3];
    const std::uint32_t inv = 255 - alpha;
    if (da == 255) {
        dst[0] = static_cast<std::uint8_t>(Div255(r * alpha + dst[0] * inv));
        dst[1] = static_cast<std::uint8_t>(Div255(g * alpha + dst[1] * inv));
        dst[2] = static_cast<std::uint8_t>(Div255(b * alpha + dst[2] * inv));
        return;
    }
    // A see-through target: out alpha = a + da (1 - a); colours weighted by their share of it.
    const std::uint32_t dw = da * inv;     // destination weight * 255
    const std::uint32_t sw = alpha * 255;  // source weight * 255
    const std::uint32_t total = sw + dw;   // out alpha * 255
    dst[0] = static_cast<std::uint8_t>((r * sw + dst[0] * dw + total / 2) / total);
    dst[1] = static_cast<std::uint8_t>((g * sw + dst[1] * dw + total / 2) / total);
    dst[2] = static_cast<std::uint8_t>((b * sw + dst[2] * dw + total / 2) / total);
    dst[3] = static_cast<std::uint8_t>((total + 127) / 255);
}

// "Source over" of a premultiplied colour (components already multiplied by `alpha`) onto one
// target pixel of any alpha; an opaque target gets exactly what the lanes give.
inline void BlendPremultiplied(std::uint8_t* dst, std::uint32_t pr, std::uint32_t pg,
                               std::uint32_t pb, std::uint32_t alpha) {
    if (alpha == 0) {
        return;
    }
    if (alpha >= 255) {
        dst[0] = static_cast<std::uint8_t>(pr);
        dst[1] = static_cast<std::uint8_t>(pg);
        dst[2] = static_cast<std::uint8_t>(pb);
        dst[3] = 255;
        return;
    }
    const std::uint32_t inv = 255 - alpha;
    if (dst[3] == 255) {
        dst[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pr + Div255(dst[0] * inv)));
        dst[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pg + Div255(dst[1] * inv)));
        dst[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, pb + Div255(dst[2] * inv)));
        return;
    }
    // Back to straight colour and the general formula.
    BlendStraight(dst, std::min<std::uint32_t>(255, (pr * 255 + alpha / 2) / alpha),
                  std::min<std::uint32_t>(255, (pg * 255 + alpha / 2) / alpha),
                  std::min<std::uint32_t>(255, (pb * 255 + alpha / 2) / alpha), alpha);
}

// Two opaque (or premultiplied) rows filtered byte by byte, 32 bytes at a time in 16-bit lanes:
// a * (one - w) + b * w as a * one + (b - a) * w, which wraps in between but ends in range (at
// most 255 * kFilterOne + kFilterOne / 2), so the lanes give the exact sum.
static_assert(kFilterOne == 1u << 7);
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Wide32 = std::uint16_t __attribute__((vector_size(64)));

PALLAMORE_ROW_KERNEL void LerpOpaqueRows(const std::uint8_t* row0, const std::uint8_t* row1,
                                         std::uint32_t fy, std::size_t bytes, std::uint8_t* out) {
    const auto w1 = static_cast<std::uint16_t>(fy);
    const auto w0 = static_cast<std::uint16_t>(kFilterOne - fy);
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        Bytes32 a8;
        Bytes32 b8;
        std::memcpy(&a8, row0 + i, 32);
        std::memcpy(&b8, row1 + i, 32);
        const Wide32 a = __builtin_convertvector(a8, Wide32);
        const Wide32 b = __builtin_convertvector(b8, Wide32);
        const Wide32 v =
            ((a << 7) + (b - a) * w1 + static_cast<std::uint16_t>(kFilterOne / 2)) >> 7;
        const Bytes32 r = __builtin_convertvector(v, Bytes32);
        std::memcpy(out + i, &r, 32);
    }
    for (; i < bytes; ++i) {
        const std::uint32_t v = std::uint32_t{row0[i]} * w0 + std::uint32_t{row1[i]} * w1;
        out[i] = static_cast<std::uint8_t>((v + kFilterOne / 2) >> 7);
    }
}

// Two destination pixels from texel pairs (first[0], first[1]) and (second[0], second[1]),
// each mixed with `w1` of its second texel.
[[gnu::always_inline]] inline Lanes FilterColumnPair(const std::uint32_t* first,
                                                     const std::uint32_t* second, Lanes w1) {
    std::uint64_t p0;
    std::uint64_t p1;
    std::memcpy(&p0, first, 8);
    std::memcpy(&p1, second, 8);
    const Bytes16 v = std::bit_cast<Bytes16>(Words{p0, p1});
    const Lanes p = LowHalf(v);
    const Lanes q = HighHalf(v);
    const Lanes left = __builtin_shufflevector(p, q, 0, 1, 2, 3, 8, 9, 10, 11);
    const Lanes right = __builtin_shufflevector(p, q, 4, 5, 6, 7, 12, 13, 14, 15);
    return (left * (Splat(kFilterOne) - w1) + right * w1 + Splat(kFilterOne / 2)) >> 7;
}

// One premultiplied texel through the modulation and the coverage, as the lanes do it.
inline void ScaleTexel(std::uint32_t t, bool straight, const Modulation& k, std::uint32_t mask,
                       std::uint32_t* r, std::uint32_t* g, std::uint32_t* b, std::uint32_t* a) {
    *r = t & 0xFFu;
    *g = (t >> 8) & 0xFFu;
    *b = (t >> 16) & 0xFFu;
    *a = t >> 24;
    if (straight && *a != 255) {
        *r = Div255(*r * *a);
        *g = Div255(*g * *a);
        *b = Div255(*b * *a);
    }
    if (!k.IsIdentity()) {
        *r = (*r * k.r + 128) >> 8;
        *g = (*g * k.g + 128) >> 8;
        *b = (*b * k.b + 128) >> 8;
        *a = (*a * k.a + 128) >> 8;
    }
    if (mask != 255) {
        *r = Div255(*r * mask);
        *g = Div255(*g * mask);
        *b = Div255(*b * mask);
        *a = Div255(*a * mask);
    }
}

// Four texels over four target pixels; `n` < 4 only for the padded copies of a row's end.
template <bool kStraight, bool kScaled, bool kMasked>
[[gnu::always_inline]] inline void SpriteBlock(const std::uint32_t* s, const std::uint8_t* m,
                                               std::uint8_t* d, std::size_t n, Lanes factor,
                                               const Modulation& modulation) {
    if (AllTransparentAt(s)) {
        return;
    }
    std::uint32_t coverage = 0xFFFFFFFFu;
    if constexpr (kMasked) {
        std::memcpy(&coverage, m, 4);
        if (coverage == 0) {
            return;
        }
    }
    const bool covered = coverage == 0xFFFFFFFFu;
    const bool opaque = AllOpaqueAt(s);
    if (!kScaled && covered && opaque) {
        std::memcpy(d, s, n * 4);
        return;
    }
    if (!AllOpaqueAt(d)) {
        // See-through target pixels: one at a time, opaque ones exactly like the lanes.
        for (std::size_t j = 0; j < n; ++j) {
            std::uint32_t r = 0;
            std::uint32_t g = 0;
            std::uint32_t b = 0;
            std::uint32_t a = 0;
            ScaleTexel(s[j], kStraight, modulation, (coverage >> (8 * j)) & 0xFFu, &r, &g, &b, &a);
            BlendPremultiplied(d + j * 4, r, g, b, a);
        }
        return;
    }
    const Bytes16 sv = Load16(s);
    const Bytes16 dv = Load16(d);
    Lanes lo = LowHalf(sv);
    Lanes hi = HighHalf(sv);
    if constexpr (kStraight) {
        if (!opaque) {
            lo = PremultiplyLanes(lo);
            hi = PremultiplyLanes(hi);
        }
    }
    if constexpr (kScaled) {
        lo = (lo * factor + Splat(128)) >> 8;
        hi = (hi * factor + Splat(128)) >> 8;
    }
    if (kMasked && !covered) {
        lo = Div255Lanes(lo * MaskLow(coverage));
        hi = Div255Lanes(hi * MaskHigh(coverage));
    }
    const Lanes full = Splat(255);
    const Lanes outLo = lo + Div255Lanes(LowHalf(dv) * (full - AlphaOf(lo)));
    const Lanes outHi = hi + Div255Lanes(HighHalf(dv) * (full - AlphaOf(hi)));
    if (n == 4) {
        Store16(d, outLo, outHi);
    } else {
        std::uint8_t bytes[16];
        Store16(bytes, outLo, outHi);
        std::memcpy(d, bytes, n * 4);
    }
}

template <bool kStraight, bool kScaled, bool kMasked>
PALLAMORE_ROW_KERNEL void BlendSpriteT(const std::uint32_t* texels, const Modulation& modulation,
                                       const std::uint8_t* mask, std::uint8_t* dst,
                                       std::size_t count) {
    const Lanes factor{modulation.r, modulation.g, modulation.b, modulation.a,
                       modulation.r, modulation.g, modulation.b, modulation.a};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        SpriteBlock<kStraight, kScaled, kMasked>(texels + i, kMasked ? mask + i : nullptr,
                                                 dst + i * 4, 4, factor, modulation);
    }
    if (i < count) {
        // Padded copies: transparent texels, no coverage and an opaque target beyond the row.
        const std::size_t n = count - i;
        std::uint32_t s[4] = {};
        std::uint8_t m[4] = {};
        std::uint32_t d[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        std::memcpy(s, texels + i, n * 4);
        if constexpr (kMasked) {
            std::memcpy(m, mask + i, n);
        }
        std::memcpy(d, dst + i * 4, n * 4);
        SpriteBlock<kStraight, kScaled, kMasked>(s, m, reinterpret_cast<std::uint8_t*>(d), 4,
                                                 factor, modulation);
        std::memcpy(dst + i * 4, d, n * 4);
    }
}

// Four target pixels under one colour at the coverage bytes of `coverage`.
[[gnu::always_inline]] inline void ColourBlock(Color colour, Lanes rgb, std::uint32_t solid,
                                               std::uint32_t coverage, std::uint8_t* d) {
    if (coverage == 0) {
        return;
    }
    if (coverage == 0xFFFFFFFFu) {
        const std::uint32_t row[4] = {solid, solid, solid, solid};
        std::memcpy(d, row, 16);
        return;
    }
    if (!AllOpaqueAt(d)) {
        for (std::size_t j = 0; j < 4; ++j) {
            BlendStraight(d + j * 4, colour.r, colour.g, colour.b, (coverage >> (8 * j)) & 0xFFu);
        }
        return;
    }
    const Bytes16 dv = Load16(d);
    const Lanes lo = MaskLow(coverage);
    const Lanes hi = MaskHigh(coverage);
    const Lanes full = Splat(255);
    Store16(d, Div255Lanes(rgb * lo + LowHalf(dv) * (full - lo)),
            Div255Lanes(rgb * hi + HighHalf(dv) * (full - hi)));
}

template <bool kMasked>
PALLAMORE_ROW_KERNEL void BlendColourT(Color colour, std::uint32_t alpha, const std::uint8_t* mask,
                                       std::uint8_t* dst, std::size_t count) {
    const Lanes rgb{colour.r, colour.g, colour.b, 255, colour.r, colour.g, colour.b, 255};
    const std::uint32_t solid = std::uint32_t{colour.r} | (std::uint32_t{colour.g} << 8) |
                                (std::uint32_t{colour.b} << 16) | 0xFF000000u;
    const std::uint32_t constant = alpha * 0x01010101u;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t coverage = constant;
        if constexpr (kMasked) {
            std::memcpy(&coverage, mask + i, 4);
        }
        ColourBlock(colour, rgb, solid, coverage, dst + i * 4);
    }
    if (i < count) {
        // A padded copy of the row's end: no coverage beyond it.
        const std::size_t n = count - i;
        std::uint8_t m[4] = {};
        std::uint32_t d[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        if constexpr (kMasked) {
            std::memcpy(m, mask + i, n);
        } else {
            std::memset(m, static_cast<int>(alpha), n);
        }
        std::memcpy(d, dst + i * 4, n * 4);
        std::uint32_t coverage = 0;
        std::memcpy(&coverage, m, 4);
        ColourBlock(colour, rgb, solid, coverage, reinterpret_cast<std::uint8_t*>(d));
        std::memcpy(dst + i * 4, d, n * 4);
    }
}

// Word kernels for rows whose target pixels are all opaque (the common case): each pixel is one
// 32-bit word split into two words of two 16-bit fields (red and blue, green and alpha), so a
// pixel is a handful of integer operations without branches, and the compiler vectorises the
// loops over whole rows (four or eight pixels per instruction). They give exactly the lanes'
// results.
constexpr std::uint32_t kFields = 0x00FF00FFu;

// Rows shorter than this (glyph rows) stay with the groups of four: the opacity test of the row
// would cost more than it saves.
constexpr std::size_t kWordRow = 16;

// Each 16-bit field (at most 65025) divided by 255, rounded.
inline std::uint32_t Div255Fields(std::uint32_t x) {
    x += 0x00800080u;
    return ((x + ((x >> 8) & kFields)) >> 8) & kFields;
}

// Every channel of `p` times k / 255 (k at most 255), rounded.
inline std::uint32_t ScaleWord(std::uint32_t p, std::uint32_t k) {
    return Div255Fields((p & kFields) * k) | (Div255Fields(((p >> 8) & kFields) * k) << 8);
}

inline std::uint32_t LoadWord(const void* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void StoreWord(void* p, std::uint32_t w) {
    std::memcpy(p, &w, 4);
}

// A premultiplied texel over an opaque target pixel.
inline std::uint32_t OverOpaque(std::uint32_t s, std::uint32_t d) {
    return s + ScaleWord(d, 255 - (s >> 24));
}

inline std::uint32_t PremultiplyWord(std::uint32_t t) {
    return (ScaleWord(t, t >> 24) & 0x00FFFFFFu) | (t & 0xFF000000u);
}

// Every channel times k / 256 (k at most 256), rounded as the lanes do.
inline std::uint32_t ModulateWord(std::uint32_t p, std::uint32_t k) {
    return ((((p & kFields) * k + 0x00800080u) >> 8) & kFields) |
           (((((p >> 8) & kFields) * k + 0x00800080u) >> 8) & kFields) << 8;
}

// Two premultiplied texels mixed with `w1` (of kFilterOne) of the second.
inline std::uint32_t LerpWord(std::uint32_t a, std::uint32_t b, std::uint32_t w1) {
    const std::uint32_t w0 = kFilterOne - w1;
    return ((((a & kFields) * w0 + (b & kFields) * w1 + 0x00400040u) >> 7) & kFields) |
           ((((((a >> 8) & kFields) * w0 + ((b >> 8) & kFields) * w1 + 0x00400040u) >> 7) & kFields)
            << 8);
}

// The sprite blend over an all-opaque target row, for a modulation with one factor `k` for
// every channel; one branch-free loop per kind.
template <bool kStraight, bool kScaled, bool kMasked>
PALLAMORE_ROW_KERNEL void BlendSpriteWordsT(const std::uint32_t* texels, std::uint32_t k,
                                            const std::uint8_t* mask, std::uint8_t* dst,
                                            std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t t = LoadWord(texels + i);
        if constexpr (kStraight) {
            t = PremultiplyWord(t);
        }
        if constexpr (kScaled) {
            t = ModulateWord(t, k);
        }
        if constexpr (kMasked) {
            t = ScaleWord(t, mask[i]);
        }
        StoreWord(dst + i * 4, OverOpaque(t, LoadWord(dst + i * 4)));
    }
}

void BlendSpriteWords(const std::uint32_t* texels, bool straight, std::uint32_t k,
                      const std::uint8_t* mask, std::uint8_t* dst, std::size_t count) {
    using Kernel = void (*)(const std::uint32_t*, std::uint32_t, const std::uint8_t*, std::uint8_t*,
                            std::size_t);
    static constexpr Kernel kKernels[8] = {
        BlendSpriteWordsT<false, false, false>, BlendSpriteWordsT<false, false, true>,
        BlendSpriteWordsT<false, true, false>,  BlendSpriteWordsT<false, true, true>,
        BlendSpriteWordsT<true, false, false>,  BlendSpriteWordsT<true, false, true>,
        BlendSpriteWordsT<true, true, false>,   BlendSpriteWordsT<true, true, true>,
    };
    kKernels[(straight ? 4 : 0) + (k != 256 ? 2 : 0) + (mask != nullptr ? 1 : 0)](texels, k, mask,
                                                                                  dst, count);
}

// One colour over an all-opaque target row at mask[i], or at `alpha` without a mask.
PALLAMORE_ROW_KERNEL void BlendColourWords(Color colour, std::uint32_t alpha,
                                           const std::uint8_t* mask, std::uint8_t* dst,
                                           std::size_t count) {
    const std::uint32_t rb = std::uint32_t{colour.r} | (std::uint32_t{colour.b} << 16);
    const std::uint32_t ga = std::uint32_t{colour.g} | (255u << 16);
    auto blend = [rb, ga](std::uint32_t d, std::uint32_t a) {
        const std::uint32_t inv = 255 - a;
        return Div255Fields(rb * a + (d & kFields) * inv) |
               (Div255Fields(ga * a + ((d >> 8) & kFields) * inv) << 8);
    };
    if (mask == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            StoreWord(dst + i * 4, blend(LoadWord(dst + i * 4), alpha));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        StoreWord(dst + i * 4, blend(LoadWord(dst + i * 4), mask[i]));
    }
}

}  // namespace

void Premultiply(const std::uint8_t* straight, std::size_t count, std::uint32_t* out) {
    FilterRows(straight, straight, 0, count, out);
}

PALLAMORE_ROW_KERNEL bool RowOpaque(const std::uint8_t* row, std::size_t count) {
    if (count == 0 || row[3] != 255 || row[count * 4 - 1] != 255) {
        return count == 0;  // sprites with see-through edges show it at once
    }
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, row + i * 4, 4);
        all &= p;
    }
    return all >= 0xFF000000u;
}

PALLAMORE_ROW_KERNEL bool FilterRows(const std::uint8_t* row0, const std::uint8_t* row1,
                                     std::uint32_t fy, std::size_t count, std::uint32_t* out) {
    if (fy == 0 ? RowOpaque(row0, count) : RowOpaque(row0, count) && RowOpaque(row1, count)) {
        if (fy == 0) {
            std::memcpy(out, row0, count * 4);
        } else {
            LerpOpaqueRows(row0, row1, fy, count * 4, reinterpret_cast<std::uint8_t*>(out));
        }
        return true;
    }
    if (fy == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            StoreWord(out + i, PremultiplyWord(LoadWord(row0 + i * 4)));
        }
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        StoreWord(out + i, LerpWord(PremultiplyWord(LoadWord(row0 + i * 4)),
                                    PremultiplyWord(LoadWord(row1 + i * 4)), fy));
    }
    return false;
}

void LerpRows(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t fy,
              std::size_t count, std::uint32_t* out) {
    if (fy == 0) {
        std::memcpy(out, row0, count * 4);
        return;
    }
    LerpOpaqueRows(reinterpret_cast<const std::uint8_t*>(row0),
                   reinterpret_cast<const std::uint8_t*>(row1), fy, count * 4,
                   reinterpret_cast<std::uint8_t*>(out));
}

namespace {

PALLAMORE_ROW_KERNEL void FilterColumnsLanes(const std::uint32_t* texels,
                                             const std::uint32_t* index,
                                             const std::uint64_t* weights, std::size_t count,
                                             std::uint32_t* out) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Lanes w01;
        Lanes w23;
        std::memcpy(&w01, weights + i, 16);
        std::memcpy(&w23, weights + i + 2, 16);
        w01 >>= 8;
        w23 >>= 8;
        Store16(out + i, FilterColumnPair(texels + index[i], texels + index[i + 1], w01),
                FilterColumnPair(texels + index[i + 2], texels + index[i + 3], w23));
    }
    if (i < count) {
        // A padded copy of the end: the last column repeated, weights of 0.
        const std::size_t n = count - i;
        std::uint32_t idx[4] = {index[i], index[i], index[i], index[i]};
        std::uint64_t w[4] = {};
        std::uint32_t o[4];
        std::memcpy(idx, index + i, n * 4);
        std::memcpy(w, weights + i, n * 8);
        Lanes w01;
        Lanes w23;
        std::memcpy(&w01, w, 16);
        std::memcpy(&w23, w + 2, 16);
        w01 >>= 8;
        w23 >>= 8;
        Store16(o, FilterColumnPair(texels + idx[0], texels + idx[1], w01),
                FilterColumnPair(texels + idx[2], texels + idx[3], w23));
        std::memcpy(out + i, o, n * 4);
    }
}

#if PALLAMORE_FILTER_AVX2
// Eight columns at a time: each column's texel pair loaded as it lies, its bytes interleaved
// (first, second per channel) and mixed by one multiply-add with the weight's bytes (-w, w):
// first * kFilterOne + (second - first) * w, which ends in range however it wraps between.

// The texel pairs of columns i, i + 1 (low half) and i + 2, i + 3 (high half).
PALLAMORE_AVX2 inline __m256i TexelPairs(const std::uint32_t* texels, const std::uint32_t* index) {
    auto pair = [texels](std::uint32_t a, std::uint32_t b) {
        return _mm_castpd_si128(_mm_loadh_pd(
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + a))),
            reinterpret_cast<const double*>(texels + b)));
    };
    const __m128i low = pair(index[0], index[1]);
    const __m128i high = pair(index[2], index[3]);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Four columns from their texel pairs interleaved (per channel the first texel's byte, then the
// second's) and their weights, in 16-bit lanes.
PALLAMORE_AVX2 inline __m256i MixInterleaved(__m256i v, __m256i weights) {
    const __m256i delta = _mm256_maddubs_epi16(v, weights);
    const __m256i first = _mm256_slli_epi16(_mm256_and_si256(v, _mm256_set1_epi16(0x00FF)), 7);
    const __m256i half = _mm256_set1_epi16(static_cast<short>(kFilterOne / 2));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(first, delta), half), 7);
}

// Four columns from their texel pairs and weights, in 16-bit lanes.
PALLAMORE_AVX2 inline __m256i MixPairs(__m256i texelPairs, const std::uint64_t* weights) {
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    return MixInterleaved(_mm256_shuffle_epi8(texelPairs, interleave),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
}

// Fewer than eight columns: a padded copy, the last column repeated at weights of 0. (Apart, so
// that the rows of eight columns or more go without its stack.)
[[gnu::noinline]] PALLAMORE_AVX2 void FilterFewColumnsAvx2(const std::uint32_t* texels,
                                                           const std::uint32_t* index,
                                                           const std::uint64_t* weights,
                                                           std::size_t n, std::uint32_t* out) {
    std::uint32_t idx[8];
    std::uint64_t w[8] = {};
    alignas(32) std::uint32_t o[8];
    for (std::size_t k = 0; k < 8; ++k) {
        idx[k] = index[std::min(k, n - 1)];
    }
    std::memcpy(w, weights, n * 8);
    const __m256i low = MixPairs(TexelPairs(texels, idx), w);
    const __m256i high = MixPairs(TexelPairs(texels, idx + 4), w + 4);
    _mm256_store_si256(reinterpret_cast<__m256i*>(o),
                       _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0b11011000));
    std::memcpy(out, o, n * 4);
}

PALLAMORE_AVX2 void FilterColumnsAvx2(const std::uint32_t* texels, const std::uint32_t* index,
                                      const std::uint64_t* weights, std::size_t count,
                                      std::uint32_t* out) {
    if (count < 8) {
        if (count > 0) {
            FilterFewColumnsAvx2(texels, index, weights, count, out);
        }
        return;
    }
    auto block = [texels, index, weights, out](std::size_t i) PALLAMORE_AVX2 {
        const __m256i low = MixPairs(TexelPairs(texels, index + i), weights + i);
        const __m256i high = MixPairs(TexelPairs(texels, index + i + 4), weights + i + 4);
        // Packed as columns 0, 1, 4, 5, 2, 3, 6, 7: put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0b11011000);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    };
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        block(i);
    }
    if (i < count) {
        // The last eight columns again (those already done get the same pixels).
        block(count - 8);
    }
}

PALLAMORE_AVX2 inline __m256i LoadTexels(const std::uint32_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Stepped columns, whole blocks only: eight columns (one a texel) or sixteen (two a texel) from
// eight consecutive texels and the eight after each, interleaved as they lie. Returns the columns
// done.
PALLAMORE_AVX2 std::size_t FilterSteppedAvx2(const std::uint32_t* texels, unsigned perTexel,
                                             const std::uint64_t* weights, std::size_t count,
                                             std::uint32_t* out) {
    std::size_t i = 0;
    if (perTexel == 1) {
        const __m256i w = _mm256_set1_epi64x(static_cast<long long>(weights[0]));
        for (; i + 8 <= count; i += 8) {
            const __m256i a = LoadTexels(texels + i);
            const __m256i b = LoadTexels(texels + i + 1);
            // Lanes: columns 0, 1 | 4, 5 and 2, 3 | 6, 7; packed back in order.
            const __m256i low = MixInterleaved(_mm256_unpacklo_epi8(a, b), w);
            const __m256i high = MixInterleaved(_mm256_unpackhi_epi8(a, b), w);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                                _mm256_packus_epi16(low, high));
        }
        return i;
    }
    if (count < 16) {
        return 0;
    }
    const __m256i w =
        _mm256_setr_epi64x(static_cast<long long>(weights[0]), static_cast<long long>(weights[1]),
                           static_cast<long long>(weights[0]), static_cast<long long>(weights[1]));
    for (; i + 16 <= count; i += 16) {
        const __m256i a = LoadTexels(texels + i / 2);
        const __m256i b = LoadTexels(texels + i / 2 + 1);
        // Texel pairs 0, 1 | 4, 5 and 2, 3 | 6, 7, each then doubled for its two columns.
        const __m256i low = _mm256_unpacklo_epi8(a, b);
        const __m256i high = _mm256_unpackhi_epi8(a, b);
        const __m256i c0 = MixInterleaved(_mm256_unpacklo_epi64(low, low), w);    // 0, 1 | 8, 9
        const __m256i c2 = MixInterleaved(_mm256_unpackhi_epi64(low, low), w);    // 2, 3 | 10, 11
        const __m256i c4 = MixInterleaved(_mm256_unpacklo_epi64(high, high), w);  // 4, 5 | 12, 13
        const __m256i c6 = MixInterleaved(_mm256_unpackhi_epi64(high, high), w);  // 6, 7 | 14, 15
        const __m256i first = _mm256_packus_epi16(c0, c2);                        // 0-3 | 8-11
        const __m256i second = _mm256_packus_epi16(c4, c6);                       // 4-7 | 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8),
                            _mm256_permute2x128_si256(first, second, 0x31));
    }
    return i;
}
#endif

}  // namespace

void FilterSteppedColumns(const std::uint32_t* texels, const std::uint32_t* index,
                          const std::uint64_t* weights, [[maybe_unused]] unsigned perTexel,
                          std::size_t count, std::uint32_t* out) {
    std::size_t done = 0;
#if PALLAMORE_FILTER_AVX2
    if (HasAvx2() && count > 0) {
        done = FilterSteppedAvx2(texels + index[0], perTexel, weights, count, out);
    }
#endif
    // The rest (all of it without AVX2) through the general filter.
    FilterColumns(texels, index + done, weights + done, count - done, out + done);
}

void FilterColumns(const std::uint32_t* texels, const std::uint32_t* index,
                   const std::uint64_t* weights, std::size_t count, std::uint32_t* out) {
#if PALLAMORE_FILTER_AVX2
    if (HasAvx2()) {
        FilterColumnsAvx2(texels, index, weights, count, out);
        return;
    }
#endif
    FilterColumnsLanes(texels, index, weights, count, out);
}

void GatherColumns(const std::uint32_t* texels, const std::uint32_t* index, std::size_t count,
                   std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = texels[index[i]];
    }
}

Modulation Modulation::From(std::uint32_t alpha256, Color tint) {
    auto factor = [alpha256](std::uint32_t t) {
        return static_cast<std::uint16_t>((alpha256 * t + 127) / 255);
    };
    return Modulation{factor(tint.r), factor(tint.g), factor(tint.b),
                      static_cast<std::uint16_t>(alpha256)};
}

void BlendSprite(const std::uint32_t* texels, bool straight, const Modulation& modulation,
                 const std::uint8_t* mask, std::uint8_t* dst, std::size_t count,
                 bool opaqueTarget) {
    const bool uniform = modulation.r == modulation.a && modulation.g == modulation.a &&
                         modulation.b == modulation.a;
    if (uniform && count >= kWordRow && (opaqueTarget || RowOpaque(dst, count))) {
        BlendSpriteWords(texels, straight, modulation.a, mask, dst, count);
        return;
    }
    const bool scaled = !modulation.IsIdentity();
    const bool masked = mask != nullptr;
    // Eight kernels, each with its own tests compiled out.
    using Kernel = void (*)(const std::uint32_t*, const Modulation&, const std::uint8_t*,
                            std::uint8_t*, std::size_t);
    static constexpr Kernel kKernels[8] = {
        BlendSpriteT<false, false, false>, BlendSpriteT<false, false, true>,
        BlendSpriteT<false, true, false>,  BlendSpriteT<false, true, true>,
        BlendSpriteT<true, false, false>,  BlendSpriteT<true, false, true>,
        BlendSpriteT<true, true, false>,   BlendSpriteT<true, true, true>,
    };
    kKernels[(straight ? 4 : 0) + (scaled ? 2 : 0) + (masked ? 1 : 0)](texels, modulation, mask,
                                                                       dst, count);
}

void BlendColour(Color colour, std::uint32_t alpha, const std::uint8_t* mask, std::uint8_t* dst,
                 std::size_t count, bool opaqueTarget) {
    if (count == 0) {
        return;
    }
    if (mask == nullptr && alpha >= 255) {
        const std::uint32_t solid = std::uint32_t{colour.r} | (std::uint32_t{colour.g} << 8) |
                                    (std::uint32_t{colour.b} << 16) | 0xFF000000u;
        // One prepared row of the colour, copied.
        thread_local std::vector<std::uint32_t> row;
        thread_local std::uint32_t rowColour = 0;
        if (row.size() < count || rowColour != solid) {
            row.assign(std::max(count, row.size()), solid);
            rowColour = solid;
        }
        std::memcpy(dst, row.data(), count * 4);
        return;
    }
    if ((mask != nullptr || alpha != 0) && count >= kWordRow &&
        (opaqueTarget || RowOpaque(dst, count))) {
        BlendColourWords(colour, alpha, mask, dst, count);
        return;
    }
    if (mask != nullptr) {
        BlendColourT<true>(colour, 0, mask, dst, count);
    } else if (alpha != 0) {
        BlendColourT<false>(colour, std::min<std::uint32_t>(alpha, 255), nullptr, dst, count);
    }
}

void BlendGlyphRow(Color colour, std::uint32_t alpha256, const std::uint8_t* coverage,
                   std::uint8_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = std::min<std::uint32_t>((coverage[i] * alpha256 + 128) >> 8, 255);
        if (a != 0) {  // most of a glyph's box is empty
            BlendStraight(dst + i * 4, colour.r, colour.g, colour.b, a);
        }
    }
}

void MultiplyMask(std::uint8_t* mask, const std::uint8_t* by, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t x = std::uint32_t{mask[i]} * by[i] + 128;
        mask[i] = static_cast<std::uint8_t>((x + (x >> 8)) >> 8);
    }
}

namespace {

float RowFactor(const SoftClip& clip, int y) {
    const float py = static_cast<float>(y) + 0.5f;
    const float d = std::min(py - clip.rect.y, clip.rect.Bottom() - py);
    return std::clamp(d / clip.softEdge, 0.0f, 1.0f);
}

float ColumnFactor(const SoftClip& clip, int x) {
    const float px = static_cast<float>(x) + 0.5f;
    const float d = std::min(px - clip.rect.x, clip.rect.Right() - px);
    return std::clamp(d / clip.softEdge, 0.0f, 1.0f);
}

// The factors of one clip over [first, end) into `factors`, and the run of full ones in
// [*innerFirst, *innerEnd) narrowed to it (the factor rises, stays at 1, falls).
template <typename Factor>
void PrepareAxis(int first, int end, std::vector<float>& factors, int* innerFirst, int* innerEnd,
                 Factor&& factor) {
    factors.resize(static_cast<std::size_t>(std::max(0, end - first)));
    for (int i = first; i < end; ++i) {
        factors[static_cast<std::size_t>(i - first)] = factor(i);
    }
    int a = first;
    while (a < end && factors[static_cast<std::size_t>(a - first)] < 1.0f) {
        ++a;
    }
    int b = end;
    while (b > a && factors[static_cast<std::size_t>(b - 1 - first)] < 1.0f) {
        --b;
    }
    *innerFirst = std::max(*innerFirst, a);
    *innerEnd = std::min(*innerEnd, b);
}

}  // namespace

void SoftClipCoverage::Prepare(std::span<const SoftClip> clips, int first, int end, int firstRow,
                               int endRow) {
    mEntries.resize(clips.size());
    mFirst = first;
    mFirstRow = firstRow;
    mEndRow = std::max(firstRow, endRow);
    mInnerFirst = first;
    mInnerEnd = end;
    mInnerRowFirst = firstRow;
    mInnerRowEnd = mEndRow;
    for (std::size_t c = 0; c < clips.size(); ++c) {
        const SoftClip& clip = clips[c];
        Entry& entry = mEntries[c];
        entry.clip = clip;
        PrepareAxis(first, end, entry.columns, &mInnerFirst, &mInnerEnd,
                    [&clip](int x) { return ColumnFactor(clip, x); });
        PrepareAxis(firstRow, mEndRow, entry.rows, &mInnerRowFirst, &mInnerRowEnd,
                    [&clip](int y) { return RowFactor(clip, y); });
    }
    mInnerEnd = std::max(mInnerEnd, mInnerFirst);
    mInnerRowEnd = std::max(mInnerRowEnd, mInnerRowFirst);
}

float SoftClipCoverage::RowFactorOf(const Entry& entry, int y) const {
    if (y >= mFirstRow && y < mEndRow) {
        return entry.rows[static_cast<std::size_t>(y - mFirstRow)];
    }
    return RowFactor(entry.clip, y);
}

float SoftClipCoverage::Factor(int x, int y) const {
    // Clip by clip, in the order a single pixel's factor is formed (1 * f1 * f2 ...).
    float factor = 1.0f;
    for (const Entry& e : mEntries) {
        factor *= std::min(e.columns[static_cast<std::size_t>(x - mFirst)], RowFactorOf(e, y));
    }
    return factor;
}

bool SoftClipCoverage::RowInside(int y) const {
    if (y >= mFirstRow && y < mEndRow) {
        return y >= mInnerRowFirst && y < mInnerRowEnd;
    }
    return std::all_of(mEntries.begin(), mEntries.end(),
                       [y](const Entry& e) { return RowFactor(e.clip, y) >= 1.0f; });
}

void SoftClipCoverage::MultiplyRow(int y, int first, int end, float* values) const {
    const auto count = static_cast<std::size_t>(std::max(0, end - first));
    if (mEntries.size() == 1) {
        const Entry& e = mEntries.front();
        const float row = RowFactorOf(e, y);
        const float* columns = e.columns.data() + (first - mFirst);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] *= std::min(columns[i], row);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        values[i] *= Factor(first + static_cast<int>(i), y);
    }
}

void SoftClipCoverage::Row(int y, int first, int end, std::uint8_t* out) const {
    const auto count = static_cast<std::size_t>(std::max(0, end - first));
    if (mEntries.size() == 1) {
        const Entry& e = mEntries.front();
        const float row = RowFactorOf(e, y);
        const float* columns = e.columns.data() + (first - mFirst);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = static_cast<std::uint8_t>(ToAlpha(std::min(columns[i], row)));
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(ToAlpha(Factor(first + static_cast<int>(i), y)));
    }
}

}  // namespace engine::canvas_rows
