#pragma once

// How the canvas reads a picture for a draw: target pixels mapped to texels on each axis, a
// source row filtered for the mapped columns, and the kept filtered rows of draws that repeat.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/canvas_rows.hpp"
#include "engine/render/image.hpp"

namespace engine::picture_rows {

// Pixel indices [first, end).
struct Span {
    int first;
    int end;

    bool IsEmpty() const { return first >= end; }
    std::size_t Size() const { return static_cast<std::size_t>(end > first ? end - first : 0); }
    friend bool operator==(const Span&, const Span&) = default;
};

// One axis of a picture drawn into a box: target pixel -> source texel and filter fraction.
struct AxisMap {
    float boxStart = 0.0f;  // the box in target pixels
    float boxSize = 1.0f;
    bool flip = false;
    float start = 0.0f;  // the source part in texels
    float size = 1.0f;
    int lo = 0;  // texels the filter may read (the source part's whole texels)
    int hi = 0;
    bool bilinear = true;

    // Texel `i0` of the pixel and the weight `frac` (of kFilterOne) of texel i0 + 1; with a
    // fraction of 0 only i0 counts.
    void Map(int pixel, int* i0, std::uint32_t* frac) const {
        const float t = (static_cast<float>(pixel) + 0.5f - boxStart) / boxSize;
        const float st = flip ? 1.0f - t : t;
        const float pos = start + st * size - 0.5f;  // in pixel-centre space
        if (!bilinear) {
            *i0 = std::clamp(static_cast<int>(std::floor(pos + 0.5f)), lo, hi);
            *frac = 0;
            return;
        }
        constexpr std::uint32_t kOne = canvas_rows::kFilterOne;
        const float fl = std::floor(pos);
        int a = std::clamp(static_cast<int>(fl), lo, hi);
        const int b = std::clamp(static_cast<int>(fl) + 1, lo, hi);
        auto f = static_cast<std::uint32_t>(std::clamp((pos - fl) * static_cast<float>(kOne) + 0.5f,
                                                       0.0f, static_cast<float>(kOne)));
        if (f == kOne) {
            a = b;
            f = 0;
        }
        if (a == b) {
            f = 0;
        }
        *i0 = a;
        *frac = f;
    }

    // False when the pixels from `first` on fall on consecutive whole texels, one each (nothing
    // to filter or gather).
    bool Scales(int first) const {
        if (flip || boxSize != size) {
            return true;
        }
        int texel = 0;
        std::uint32_t frac = 0;
        Map(first, &texel, &frac);
        return frac != 0;
    }

    // The whole texels of a source part on this axis.
    static AxisMap For(float boxStart, float boxSize, bool flip, float start, float size,
                       bool bilinear) {
        AxisMap m{boxStart, boxSize, flip, start, size, 0, 0, bilinear};
        m.lo = static_cast<int>(std::floor(start));
        m.hi = std::max(m.lo, static_cast<int>(std::ceil(start + size)) - 1);
        return m;
    }

    friend bool operator==(const AxisMap&, const AxisMap&) = default;
};

// Target columns of a draw mapped to the texels of one source row.
struct ColumnMap {
    std::vector<std::uint32_t> index;    // per column: texel, counted from `lo`
    std::vector<std::uint64_t> weights;  // per column: weight of the next texel (ColumnWeight)
    std::uint32_t lo = 0;                // first texel read
    std::size_t span = 0;                // texels read
    bool identity = false;               // consecutive whole texels, left to right
    bool whole = false;                  // every column on one whole texel
    // Columns [stepped.first, stepped.end) step evenly through the texels, `perTexel` (1 or 2)
    // columns to a texel from index[stepped.first], their weights repeating with that period
    // (empty when no long enough run does).
    Span stepped{0, 0};
    unsigned perTexel = 0;

    // Maps target columns `cols` through `axis`.
    void Build(const AxisMap& axis, Span cols);

  private:
    // Finds the longest run of stepped columns.
    void FindStepped();
};

// A source row of a picture for the mapped columns, filtered: premultiplied texels (`rows` are
// the picture's premultiplied rows). `opaque` tells whether every texel given is opaque. The
// filtered texels go to `direct` when given (it must hold one per column), else to a buffer.
// Only the columns [need.first, need.end) (counted from the draw's first) are sure to be filled.
// The texels of one source row (premultiplied, texel `columns.lo` first, a spare entry after
// the last one the map reads) picked or filtered for the mapped columns, as FetchRow does.
const std::uint32_t* PickColumns(const std::uint32_t* texels, const ColumnMap& columns,
                                 std::vector<std::uint32_t>& out, std::uint32_t* direct, Span need);

const std::uint32_t* FetchRow(const Image::PremultipliedRows& rows, const ColumnMap& columns,
                              int y0, int y1, std::uint32_t fy,
                              std::vector<std::uint32_t>& filtered, std::vector<std::uint32_t>& out,
                              std::uint32_t* direct, bool* opaque, Span need);

// The filtered rows of picture draws that repeat from frame to frame: the same picture (the same
// premultiplied rows), source part, box and drawn spans. Such a draw filters its texels once and
// reads them back on the next draws. A draw is kept from the second time it is seen, so one-off
// draws cost nothing; entries are held within a byte budget, the least recently used dropped
// first. A kept row holds exactly what FetchRow gives for it, so drawing from it changes no pixel.
// A draw that moves sideways keeps its rows filtered vertically only (the `vertical` entries: the
// texels of the source part, the vertical map and the drawn rows name them; its x map and spans
// are left out; each row keeps whether it is opaque), so that each of its frames filters
// horizontally alone.
class FilteredRowCache {
  public:
    struct Key {
        const Image::PremultipliedRows* source = nullptr;
        AxisMap x;
        AxisMap y;
        Span cols{0, 0};
        Span rows{0, 0};
        bool vertical = false;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // The key of a draw's rows filtered vertically only: per drawn row, texels
    // [x.lo, x.hi] and a spare one.
    static Key VerticalKey(const Image::PremultipliedRows* source, const AxisMap& x,
                           const AxisMap& y, Span rows) {
        AxisMap texels;
        texels.lo = x.lo;
        texels.hi = x.hi;
        return Key{source, texels, y, Span{x.lo, x.hi + 2}, rows, true};
    }

    class Entry {
      public:
        // Row y of the draw (counted from its first row): `cols.Size()` texels.
        const std::uint32_t* Row(int y) const { return mTexels.data() + Offset(y); }
        std::uint32_t* MutableRow(int y) { return mTexels.data() + Offset(y); }
        bool Opaque(int y) const { return mOpaque[static_cast<std::size_t>(y)] != 0; }
        void SetOpaque(int y, bool opaque) {
            mOpaque[static_cast<std::size_t>(y)] = opaque ? 1 : 0;
        }
        // False until every row has been written (then MarkFilled).
        bool Filled() const { return mFilled; }
        void MarkFilled() { mFilled = true; }

      private:
        friend class FilteredRowCache;
        std::size_t Offset(int y) const { return static_cast<std::size_t>(y) * mWidth; }
        std::size_t Bytes() const { return mTexels.size() * 4 + mOpaque.size(); }

        std::weak_ptr<const Image::PremultipliedRows> mSource;
        std::vector<std::uint32_t> mTexels;
        std::vector<std::uint8_t> mOpaque;
        std::size_t mWidth = 0;
        std::uint64_t mLastUse = 0;
        std::uint64_t mFrame = 0;  // the frame that last found it
        bool mFilled = false;
    };

    explicit FilteredRowCache(std::size_t budgetBytes) : mBudget(budgetBytes) {}

    // The kept entry of a draw of `source` (Filled()), a new entry to fill (not Filled(): write
    // every row, then MarkFilled), or null when the draw is not kept. The entry stays valid until
    // the next call, or inside a frame until the frame ends. Inside a frame an entry found
    // unfilled is given to one draw only (a later equal draw of the frame is not kept).
    Entry* Find(const Key& key, const std::shared_ptr<const Image::PremultipliedRows>& source);

    // Inside a recorded frame the entries found stay until the frame ends (the frame's draws
    // hold them): a draw that does not fit beside them is not kept.
    void BeginFrame();
    void EndFrame();

    // Drops what does not fit in `bytes` (0 keeps nothing).
    void SetBudget(std::size_t bytes);
    std::size_t Budget() const { return mBudget; }
    std::size_t BytesUsed() const { return mUsed; }
    std::size_t EntryCount() const { return mEntries.size(); }

  private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // False when `needed` does not fit beside the entries the frame holds.
    bool Evict(std::size_t needed);
    void Erase(std::unordered_map<Key, Entry, KeyHash>::iterator it);

    std::unordered_map<Key, Entry, KeyHash> mEntries;
    // True when a draw of key hash `hash` was seen once (it is then forgotten), else remembers it.
    bool TakeSeen(std::size_t hash);

    // Draws seen once, by their keys' hashes (two keys of one hash pass for one draw, which only
    // keeps a draw a sighting early): open addressing, emptied when half of it is taken.
    std::vector<std::size_t> mSeen;
    std::size_t mSeenTaken = 0;
    std::size_t mBudget = 0;
    std::size_t mUsed = 0;
    std::uint64_t mClock = 0;
    std::uint64_t mFrame = 0;  // the frame being recorded (0 outside frames)
    std::uint64_t mFrames = 0;
};

}  // namespace engine::picture_rows
