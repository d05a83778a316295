#pragma once

// The canvas's row kernels: every drawing kind ends in one of these, called once per row span of
// target pixels. Pixels are RGBA8 in memory order (R, G, B, A), handled as 32-bit words. The
// kernels work on groups of four pixels in 16-bit lanes, which the compiler turns into SIMD
// instructions; nothing in them calls a function or divides per pixel except the blend onto a
// see-through target pixel (rare: the window and screenshot targets are opaque).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/geometry.hpp"

// The kernels are built twice, for the baseline instruction set and for AVX2, and the loader
// picks the one the processor runs. They use integers (and exact float operations) only, so both
// give the same pixels. ThreadSanitizer builds keep one version: the loader's choice runs before
// the sanitizer's runtime is up and crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define PALLAMORE_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define PALLAMORE_ROW_KERNEL
#endif

// The horizontal filter and the column maps also have hand-written AVX2 forms (the same integers
// and float operations, so the same pixels), picked at run time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define PALLAMORE_FILTER_AVX2 1
#define PALLAMORE_AVX2 __attribute__((target("avx2")))
#else
#define PALLAMORE_FILTER_AVX2 0
#endif

namespace engine::canvas_rows {

#if PALLAMORE_FILTER_AVX2
// True when the processor runs the AVX2 forms.
inline bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// Bilinear filter weights are fractions of this.
inline constexpr std::uint32_t kFilterOne = 128;

// x / 255 rounded to nearest (exact for 0 <= x <= 65025).
constexpr std::uint32_t Div255(std::uint32_t x) {
    return (x + 127) / 255;
}

// Alpha 0..255 from a factor in [0, 1] (rounded; 0 for NaN).
inline std::uint32_t ToAlpha(float a) {
    if (!(a > 0.0f)) {  // also NaN
        return 0;
    }
    return static_cast<std::uint32_t>((a < 1.0f ? a : 1.0f) * 255.0f + 0.5f);
}

// Straight RGBA texels to premultiplied (alpha unchanged).
void Premultiply(const std::uint8_t* straight, std::size_t count, std::uint32_t* out);

// True when every pixel of the row is opaque.
bool RowOpaque(const std::uint8_t* row, std::size_t count);

// Two texel rows filtered vertically into premultiplied texels: `row1` weighs `fy` (of
// kFilterOne), `row0` the rest; with fy == 0 only `row0` is read. True when every texel read
// was opaque (so is every texel written, and any mix of them).
bool FilterRows(const std::uint8_t* row0, const std::uint8_t* row1, std::uint32_t fy,
                std::size_t count, std::uint32_t* out);

// Two rows of premultiplied texels filtered vertically, as FilterRows filters their straight
// forms: `row1` weighs `fy` (of kFilterOne), `row0` the rest.
void LerpRows(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t fy,
              std::size_t count, std::uint32_t* out);

// The weight `frac` (of kFilterOne, below it) of a column's second texel as FilterColumns takes
// it: four equal 16-bit lanes, each the bytes -frac (low) and frac (high).
constexpr std::uint64_t ColumnWeight(std::uint32_t frac) {
    const std::uint64_t lane = ((frac & 0xFFu) << 8) | ((256u - frac) & 0xFFu);
    return lane * 0x0001000100010001u;
}

// Horizontal filter of premultiplied texels: out[i] mixes texels[index[i]] and
// texels[index[i] + 1] with the weight weights[i] (a ColumnWeight) of the second.
// `texels` holds a spare entry at the end for a weight of 0 at the last texel; `out` lies apart
// from it (a column may be written twice, with the same pixel).
void FilterColumns(const std::uint32_t* texels, const std::uint32_t* index,
                   const std::uint64_t* weights, std::size_t count, std::uint32_t* out);

// FilterColumns for columns that step evenly through the texels, `perTexel` (1 or 2) columns to
// a texel: index[i] = index[0] + i / perTexel and weights[i] = weights[i % perTexel] for every
// column. The maps are read only where the stepping kernel does not reach (the last few columns,
// or every column without AVX2).
void FilterSteppedColumns(const std::uint32_t* texels, const std::uint32_t* index,
                          const std::uint64_t* weights, unsigned perTexel, std::size_t count,
                          std::uint32_t* out);

// out[i] = texels[index[i]] (nearest texels, or columns that fall on whole texels).
void GatherColumns(const std::uint32_t* texels, const std::uint32_t* index, std::size_t count,
                   std::uint32_t* out);

// The scaling of a sprite's premultiplied texels: tint and alpha folded into one factor per
// channel (x/256).
struct Modulation {
    std::uint16_t r = 256;
    std::uint16_t g = 256;
    std::uint16_t b = 256;
    std::uint16_t a = 256;

    // From the draw's alpha (x/256) and a tint colour (x/255 per channel).
    static Modulation From(std::uint32_t alpha256, Color tint);
    bool IsIdentity() const { return r == 256 && g == 256 && b == 256 && a == 256; }
};

// "Source over" of a row of texels onto the target row `dst`: texels (premultiplied, or straight
// with `straight`) scaled by `modulation`, then by `mask` (coverage 0..255 per pixel, or null).
// `opaqueTarget`: the caller knows every target pixel is opaque.
void BlendSprite(const std::uint32_t* texels, bool straight, const Modulation& modulation,
                 const std::uint8_t* mask, std::uint8_t* dst, std::size_t count,
                 bool opaqueTarget = false);

// "Source over" of one straight colour (its alpha ignored) onto the target row: with `mask`
// null at the constant `alpha`, otherwise at mask[i] per pixel.
void BlendColour(Color colour, std::uint32_t alpha, const std::uint8_t* mask, std::uint8_t* dst,
                 std::size_t count, bool opaqueTarget = false);

// A glyph row: the colour at coverage[i] * alpha256 / 256 per pixel, exactly like BlendColour
// with that mask, skipping the empty pixels one by one (glyph rows are short and mostly empty).
void BlendGlyphRow(Color colour, std::uint32_t alpha256, const std::uint8_t* coverage,
                   std::uint8_t* dst, std::size_t count);

// mask[i] = mask[i] * by[i] / 255, rounded.
void MultiplyMask(std::uint8_t* mask, const std::uint8_t* by, std::size_t count);

// A soft-edged clip rectangle in target pixels.
struct SoftClip {
    RectF rect;
    float softEdge = 0.0f;  // > 0
};

// The fading of the soft-edged clips as coverage per pixel, a row at a time. The factor of a pixel
// is the product over the clips of its distance to the nearest clip border over the clip's soft
// edge (clamped to [0, 1]); rows and columns far enough inside every clip are left out, so their
// pixels draw exactly as without the clips. Prepared once for a draw's pixels, it is only read
// while drawing (by any number of threads at once).
class SoftClipCoverage {
  public:
    // Prepares columns [first, end) and rows [firstRow, endRow) of the target for the clips.
    void Prepare(std::span<const SoftClip> clips, int first, int end, int firstRow, int endRow);

    bool Active() const { return !mEntries.empty(); }
    // Columns [InnerFirst(), InnerEnd()) lie fully inside every clip's fading (may be empty).
    int InnerFirst() const { return mInnerFirst; }
    int InnerEnd() const { return mInnerEnd; }
    // Rows [InnerRowFirst(), InnerRowEnd()) of the prepared ones lie fully inside every clip's
    // fading (may be empty).
    int InnerRowFirst() const { return mInnerRowFirst; }
    int InnerRowEnd() const { return mInnerRowEnd; }
    // True when row y lies fully inside every clip's fading.
    bool RowInside(int y) const;
    // values[i] *= the factor of pixel (first + i, y), for columns [first, end) of the prepared
    // ones.
    void MultiplyRow(int y, int first, int end, float* values) const;
    // Coverage 0..255 of row y, columns [first, end) of the prepared ones, into `out`.
    void Row(int y, int first, int end, std::uint8_t* out) const;

  private:
    struct Entry {
        SoftClip clip;
        std::vector<float> columns;  // factor of each prepared column
        std::vector<float> rows;     // factor of each prepared row
    };
    // The factor of row y for one clip.
    float RowFactorOf(const Entry& entry, int y) const;
    // The factor of pixel (x, y) of the prepared columns over every clip.
    float Factor(int x, int y) const;

    std::vector<Entry> mEntries;
    int mFirst = 0;
    int mFirstRow = 0;
    int mEndRow = 0;
    int mInnerFirst = 0;
    int mInnerEnd = 0;
    int mInnerRowFirst = 0;
    int mInnerRowEnd = 0;
};

}  // namespace engine::canvas_rows
