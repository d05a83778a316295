/*
 * Maps target columns to source texels for picture draws, filters source rows for those columns,
 * and keeps the filtered rows of draws that repeat. ColumnMap::Build works out a texel and a
 * weight per column and notes which shortcuts hold. FetchRow blends two source rows vertically
 * where needed and hands over to PickColumns, which copies, gathers or filters horizontally
 * according to those shortcuts, so Build has to run before either. FilteredRowCache computes no
 * pixels itself: it finds or makes an entry for the caller to fill, and its frame number, clock
 * and byte count decide what may be dropped.
 */
#include "engine/render/picture_rows.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/render/canvas_rows.hpp"

#if PALLAMORE_FILTER_AVX2
#include <immintrin.h>
#endif

namespace engine::picture_rows {

namespace {

#if PALLAMORE_FILTER_AVX2
// Four 64-bit words, each a 32-bit word of `v` twice.
PALLAMORE_AVX2 inline __m256i Four(__m128i v) {
    // Widening leaves the upper half of each word zero, so OR-ing in the copy shifted by 32 cannot
    // disturb the lower one: 0x40C040C0 becomes 0x40C040C040C040C0.
    const __m256i wide = _mm256_cvtepu32_epi64(v);
    return _mm256_or_si256(wide, _mm256_slli_epi64(wide, 32));
}

// AxisMap::Map of eight pixels at a time, with the same float operations in the same order (so
// the same texels and fractions), its fractions as column weights. Returns the pixels done: it
// stops at a block whose positions are not all well inside the range of int (Map does the rest).
PALLAMORE_AVX2 std::size_t MapColumnsAvx2(const AxisMap& axis, int first, std::size_t count,
                                          std::uint32_t* texels, std::uint64_t* weights) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 boxStart = _mm256_set1_ps(axis.boxStart);
    const __m256 boxSize = _mm256_set1_ps(axis.boxSize);
    const __m256 start = _mm256_set1_ps(axis.start);
    const __m256 size = _mm256_set1_ps(axis.size);
    const __m256 kOne = _mm256_set1_ps(static_cast<float>(canvas_rows::kFilterOne));
    // Two to the 30th leaves room in an int both for the truncated position and for the + 1 that
    // names the next texel.
    const __m256 limit = _mm256_set1_ps(static_cast<float>(1 << 30));
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256i lo = _mm256_set1_epi32(axis.lo);
    const __m256i hi = _mm256_set1_epi32(axis.hi);
    const __m256i full = _mm256_set1_epi32(static_cast<int>(canvas_rows::kFilterOne));
    auto clamp = [lo, hi](__m256i v)
                     PALLAMORE_AVX2 { return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi); };
    __m256i pixel =
        _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    std::size_t i = 0;
    // Fewer than eight remaining pixels end the loop; the caller goes on one by one from the count
    // returned.
    for (; i + 8 <= count; i += 8, pixel = _mm256_add_epi32(pixel, _mm256_set1_epi32(8))) {
        const __m256 t = _mm256_div_ps(
            _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(pixel), half), boxStart), boxSize);
        const __m256 st = axis.flip ? _mm256_sub_ps(_mm256_set1_ps(1.0f), t) : t;
        const __m256 pos = _mm256_sub_ps(_mm256_add_ps(start, _mm256_mul_ps(st, size)), half);
        // Clearing the sign bit gives the absolute position. A single lane that fails the test
        // makes the mask differ from 0xFF, and the whole block is then left undone.
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, pos), limit, _CMP_LT_OQ)) !=
            0xFF) {
            break;  // also NaN
        }
        __m256i texel;
        __m256i frac = _mm256_setzero_si256();
        if (!axis.bilinear) {
            // The half subtracted above is added back, not skipped, because Map does the same and
            // another float rounding could pick another texel.
            texel = clamp(_mm256_cvttps_epi32(_mm256_floor_ps(_mm256_add_ps(pos, half))));
        } else {
            const __m256 fl = _mm256_floor_ps(pos);
            const __m256i whole = _mm256_cvttps_epi32(fl);
            texel = clamp(whole);
            // Built from the unclamped floor, as in Map. With lo = 0 and a position of -0.25 the
            // floor is -1, so texel and next both clamp to 0 and the last step below drops the
            // fraction.
            const __m256i next = clamp(_mm256_add_epi32(whole, _mm256_set1_epi32(1)));
            const __m256 f = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(pos, fl), kOne), half);
            frac = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), kOne));
            // A fraction that rounds up to the full weight, as for a position a hair under 4,
            // becomes texel 4 with a fraction of 0. This keeps the fraction below kFilterOne.
            const __m256i atNext = _mm256_cmpeq_epi32(frac, full);
            texel = _mm256_blendv_epi8(texel, next, atNext);
            frac = _mm256_andnot_si256(atNext, frac);
            // Where both texels are the same, at the clamped edges or after the step above, there
            // is nothing to blend. Zeroing the fraction lets Build see such a column as whole.
            frac = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, next), frac);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + i), texel);
        // ColumnWeight: the lane (frac << 8) | (-frac & 0xFF), four times.
        const __m256i lane =
            _mm256_or_si256(_mm256_slli_epi32(frac, 8),
                            _mm256_and_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), frac),
                                             _mm256_set1_epi32(0xFF)));
        // A fraction of 64 makes the lane 0x40C0 (64 and 192) and this word 0x40C040C0. A fraction
        // of 0 gives 256 & 0xFF = 0, so the whole weight is 0, which Build tests for.
        const __m256i two = _mm256_or_si256(lane, _mm256_slli_epi32(lane, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + i),
                            Four(_mm256_castsi256_si128(two)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weights + i + 4),
                            Four(_mm256_extracti128_si256(two, 1)));
    }
    return i;
}
#endif

}  // namespace

// Fills index and weights first, then derives the range of texels read and the shortcut flags from
// them. The vectors are resized and the other fields overwritten, so a map can be built again for
// another draw.
void ColumnMap::Build(const AxisMap& axis, Span cols) {
    const std::size_t count = cols.Size();
    index.resize(count);
    weights.resize(count);
    std::size_t done = 0;
#if PALLAMORE_FILTER_AVX2
    if (canvas_rows::HasAvx2()) {
        done = MapColumnsAvx2(axis, cols.first, count, index.data(), weights.data());
    }
#endif
    // Does the columns the vector path left over, or all of them when it did not run. Both ways
    // must give equal results, or the picture would change with the processor.
    for (std::size_t i = done; i < count; ++i) {
        int texel = 0;
        std::uint32_t frac = 0;
        axis.Map(cols.first + static_cast<int>(i), &texel, &frac);
        index[i] = static_cast<std::uint32_t>(texel);
        weights[i] = canvas_rows::ColumnWeight(frac);
    }
    // A weight is 0 exactly for a fraction of 0.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    whole = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t t = index[i];
        // The last texel a column reads: its own, or the next one when that has a weight.
        const std::uint32_t reach = t + (weights[i] != 0 ? 1 : 0);
        whole = whole && weights[i] == 0;
        first = i == 0 ? t : std::min(first, t);
        last = i == 0 ? reach : std::max(last, reach);
    }
    // Columns on texels 5, 5 and 6, the last with a weight, give first = 5 and last = 7, so lo is
    // 5, span is 3 and the index becomes 0, 0, 1. No columns at all give a span of 0.
    lo = first;
    span = count == 0 ? 0 : last - first + 1;
    identity = whole;
    for (std::size_t i = 0; i < count; ++i) {
        index[i] -= lo;
        // Can hold only when column 0 sits on the lowest texel and each later column one further,
        // so a mirrored or repeating map fails here.
        identity = identity && index[i] == i;
    }
    // Runs last because it reads the final index and weights as well as the whole flag.
    FindStepped();
}

void ColumnMap::FindStepped() {
    // Shorter runs are left to the general filter (they would not pay for the split).
    constexpr int kShortest = 32;
    // The result is reset before the early return, so a rebuilt map cannot keep the run of its
    // former columns.
    stepped = Span{0, 0};
    perTexel = 0;
    const auto count = static_cast<int>(index.size());
    if (whole || count < kShortest) {
        return;
    }
    auto at = [this](int i) { return index[static_cast<std::size_t>(i)]; };
    auto weight = [this](int i) { return weights[static_cast<std::size_t>(i)]; };
    // At double size positions run -0.25, 0.25, 0.75, 1.25, 1.75, so the texels are 0, 0, 0, 1, 1
    // with the first one clamped. The run with two columns a texel then starts at column 1, not 0.
    for (const unsigned period : {1u, 2u}) {
        // A run starts on a period's first column (for two a texel, the first of a texel's two)
        // within the first few columns: only a row's ends fall on the part's clamped edges.
        const auto p = static_cast<int>(period);
        for (int first = 0; first < 4 && first + kShortest <= count; ++first) {
            if (period == 2 && at(first + 1) != at(first)) {
                continue;
            }
            int end = first + p;
            // Compares with the column one period back: the texel must be exactly one further and
            // the weight equal. The end may fall in the middle of a period.
            while (end < count && at(end) == at(end - p) + 1 && weight(end) == weight(end - p)) {
                ++end;
            }
            // Only a longer run replaces the one held, so on a tie the earlier start, and one
            // column a texel, wins.
            if (end - first > static_cast<int>(stepped.Size())) {
                stepped = Span{first, end};
                perTexel = period;
            }
        }
    }
    if (stepped.Size() < static_cast<std::size_t>(kShortest)) {
        stepped = Span{0, 0};
        perTexel = 0;
    }
}

// Results stand at their column's own position in the returned row, whatever `need` starts at. The
// pointer may be `texels` itself, `direct` or the data of `out`, so it lasts only as long as that
// storage does.
const std::uint32_t* PickColumns(const std::uint32_t* texels, const ColumnMap& columns,
                                 std::vector<std::uint32_t>& out, std::uint32_t* direct,
                                 Span need) {
    const auto from = static_cast<std::size_t>(need.first);
    const std::size_t needed = need.Size();
    if (columns.identity) {
        if (direct == nullptr) {
            return texels;
        }
        std::memcpy(direct + from, texels + from, needed * 4);
        return direct;
    }
    std::uint32_t* to = direct;
    if (to == nullptr) {
        // Sized for every column of the draw, not just the needed ones, since positions are not
        // shifted by need.first.
        out.resize(columns.index.size());
        to = out.data();
    }
    if (needed == 0) {
        return to;
    }
    // With no weights set, the texels are gathered by index and the filter is skipped.
    if (columns.whole) {
        canvas_rows::GatherColumns(texels, columns.index.data() + from, needed, to + from);
        return to;
    }
    auto general = [&](int a, int b) {
        if (a < b) {
            const auto at = static_cast<std::size_t>(a);
            canvas_rows::FilterColumns(texels, columns.index.data() + at,
                                       columns.weights.data() + at, static_cast<std::size_t>(b - a),
                                       to + at);
        }
    };
    // The stepped run's part of the needed columns, from a period's first column.
    const int period = static_cast<int>(columns.perTexel);
    // The needed part may begin inside a period, so the start moves on to the next whole one. With
    // a run from column 1, two columns a texel and need.first = 4, the offset 3 is odd and the
    // start becomes 5.
    int first = std::max(need.first, columns.stepped.first);
    first += period != 0 ? (first - columns.stepped.first) % period : 0;
    const int end = std::min(need.end, columns.stepped.end);
    // The split needs at least eight periods, that is 8 or 16 columns; a shorter overlap, or none,
    // is filtered in one go.
    if (period == 0 || end - first < period * 8) {
        general(need.first, need.end);
        return to;
    }
    // The columns before the run and after it go through the general filter, so the three calls
    // together cover the needed span once.
    general(need.first, first);
    const auto at = static_cast<std::size_t>(first);
    canvas_rows::FilterSteppedColumns(texels, columns.index.data() + at,
                                      columns.weights.data() + at, columns.perTexel,
                                      static_cast<std::size_t>(end - first), to + at);
    general(end, need.end);
    return to;
}

// Blends vertically before horizontally, so each texel is blended once however many columns read
// it. Rows and columns that need no blending skip their step.
const std::uint32_t* FetchRow(const Image::PremultipliedRows& rows, const ColumnMap& columns,
                              int y0, int y1, std::uint32_t fy,
                              std::vector<std::uint32_t>& filtered, std::vector<std::uint32_t>& out,
                              std::uint32_t* direct, bool* opaque, Span need) {
    const auto from = static_cast<std::size_t>(need.first);
    const std::size_t needed = need.Size();
    // Moved on by columns.lo because the map's indices count from there.
    const std::uint32_t* row0 = rows.Row(y0) + columns.lo;
    *opaque = rows.Opaque(y0) && (fy == 0 || rows.Opaque(y1));
    if (needed == 0) {
        return direct != nullptr ? direct : row0;
    }
    if (fy == 0 && (columns.identity || columns.whole)) {
        // Whole texels are read where they are.
        return PickColumns(row0, columns, out, direct, need);
    }
    if (columns.identity) {
        // Column i is texel i: only the needed ones are filtered.
        if (direct != nullptr) {
            canvas_rows::LerpRows(row0 + from, rows.Row(y1) + columns.lo + from, fy, needed,
                                  direct + from);
            return direct;
        }
        // One more than span, to leave room for the spare texel after the last one read.
        filtered.resize(columns.span + 1);
        canvas_rows::LerpRows(row0 + from, rows.Row(y1) + columns.lo + from, fy, needed,
                              filtered.data() + from);
        return filtered.data();
    }
    // The texels the needed columns read (a mirrored map reads them right to left), filtered
    // vertically; the filter may read a spare texel (of weight 0) past the part.
    const std::uint32_t a = columns.index[from];
    // Indices run one way across a row, so the first and last needed columns bound the texels read
    // by those between them.
    const std::uint32_t b = columns.index[from + needed - 1];
    const std::size_t lo = std::min(a, b);
    // The + 1 takes in the next texel that a weight may refer to, held to the last texel of the
    // part. Needed columns on texels 3 to 7 of a span of 20 blend texels 3 to 8.
    const std::size_t hi = std::min<std::size_t>(std::max(a, b) + 1, columns.span - 1);
    filtered.resize(columns.span + 1);
    canvas_rows::LerpRows(row0 + lo, rows.Row(y1) + columns.lo + lo, fy, hi - lo + 1,
                          filtered.data() + lo);
    filtered[columns.span] = 0;
    return PickColumns(filtered.data(), columns, out, direct, need);
}

namespace {

// The slots of the draws seen once (a power of two; at most half of them are taken), and the
// marks of an empty and a removed one (no key's hash: hashes are moved past them).
constexpr std::size_t kSeenSlots = 2048;
constexpr std::size_t kSeenEmpty = 0;
constexpr std::size_t kSeenRemoved = 1;

// Each value is mixed with the hash so far, so the same values in another order give another hash.
void Mix(std::size_t& hash, std::uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
}

void MixAxis(std::size_t& hash, const AxisMap& a) {
    Mix(hash, std::bit_cast<std::uint32_t>(a.boxStart));
    Mix(hash, std::bit_cast<std::uint32_t>(a.boxSize));
    Mix(hash, std::bit_cast<std::uint32_t>(a.start));
    Mix(hash, std::bit_cast<std::uint32_t>(a.size));
    Mix(hash, (a.flip ? 1u : 0u) | (a.bilinear ? 2u : 0u));
}

}  // namespace

std::size_t FilteredRowCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<const void*>{}(key.source);
    MixAxis(hash, key.x);
    MixAxis(hash, key.y);
    Mix(hash, static_cast<std::uint32_t>(key.cols.first));
    Mix(hash, static_cast<std::uint32_t>(key.cols.end));
    Mix(hash, static_cast<std::uint32_t>(key.rows.first));
    Mix(hash, static_cast<std::uint32_t>(key.rows.end));
    Mix(hash, key.vertical ? 1u : 0u);
    return hash;
}

// The order of the checks matters: size first, then a kept entry, then the record of draws seen
// once, and only then room is made. A refused draw therefore allocates no texels and usually
// evicts nothing.
FilteredRowCache::Entry* FilteredRowCache::Find(
    const Key& key, const std::shared_ptr<const Image::PremultipliedRows>& source) {
    const std::size_t width = key.cols.Size();
    const std::size_t height = key.rows.Size();
    // Four bytes a texel and one opacity byte a row, the same sum as Entry::Bytes: 100 columns by
    // 10 rows take 4010 bytes.
    const std::size_t bytes = width * height * 4 + height;
    if (width == 0 || height == 0 || bytes > mBudget) {
        return nullptr;
    }
    ++mClock;
    if (auto it = mEntries.find(key); it != mEntries.end()) {
        // The address names the same picture only while that picture's rows live (the weak
        // reference keeps their address from being reused).
        if (it->second.mSource.lock() == source) {
            Entry& entry = it->second;
            if (mFrame != 0 && entry.mFrame == mFrame && !entry.mFilled) {
                return nullptr;  // an earlier draw of this frame fills it
            }
            entry.mLastUse = mClock;
            entry.mFrame = mFrame;
            return &entry;
        }
        // The outdated entry was handed out in this frame, so it cannot be erased yet.
        if (mFrame != 0 && it->second.mFrame == mFrame) {
            return nullptr;
        }
        Erase(it);
    }
    if (!TakeSeen(KeyHash{}(key))) {
        return nullptr;
    }
    // The sighting is already used up here. When no room can be made, the draw has to be seen
    // twice again before the next try.
    if (!Evict(bytes)) {
        return nullptr;
    }
    // Pointers to elements of an unordered_map survive later insertions and rehashing, so entries
    // handed out earlier in the frame stay valid until erased.
    Entry& entry = mEntries[key];
    entry.mSource = source;
    entry.mTexels.resize(width * height);
    entry.mOpaque.assign(height, 0);
    entry.mWidth = width;
    entry.mLastUse = mClock;
    entry.mFrame = mFrame;
    entry.mFilled = false;
    mUsed += entry.Bytes();
    return &entry;
}

bool FilteredRowCache::TakeSeen(std::size_t hash) {
    // Hashes 0 and 1 become 2 and 3, so that no stored hash looks like a slot mark.
    hash = hash <= kSeenRemoved ? hash + 2 : hash;
    if (mSeen.empty()) {
        mSeen.assign(kSeenSlots, kSeenEmpty);
    }
    constexpr std::size_t kMask = kSeenSlots - 1;
    std::size_t free = kSeenSlots;
    // Steps over removed slots, since the hash may lie behind them, and remembers the first for
    // reuse. Only an empty slot proves that the hash is not there.
    for (std::size_t i = hash & kMask;; i = (i + 1) & kMask) {
        std::size_t& slot = mSeen[i];
        if (slot == hash) {
            slot = kSeenRemoved;
            return true;
        }
        if (slot == kSeenRemoved && free == kSeenSlots) {
            free = i;
        }
        if (slot == kSeenEmpty) {
            free = free == kSeenSlots ? i : free;
            break;
        }
    }
    // The count rises with each insertion and does not fall on removal, so it is never below the
    // number of non-empty slots. Clearing at half keeps empty slots around, without which the
    // probe above could run forever.
    if (mSeenTaken >= kSeenSlots / 2) {
        std::fill(mSeen.begin(), mSeen.end(), kSeenEmpty);
        mSeenTaken = 0;
        free = hash & kMask;
    }
    mSeen[free] = hash;
    ++mSeenTaken;
    return false;
}

void FilteredRowCache::BeginFrame() {
    // A second call inside a frame changes nothing. Counting before use keeps frame numbers above
    // 0, which stands for no frame.
    if (mFrame == 0) {
        mFrame = ++mFrames;
    }
}

void FilteredRowCache::EndFrame() {
    // Clearing the number first releases the frame's entries, so the trim can drop any of them if
    // the budget was lowered meanwhile.
    mFrame = 0;
    Evict(0);
}

void FilteredRowCache::SetBudget(std::size_t bytes) {
    mBudget = bytes;
    Evict(0);
    if (mBudget == 0) {
        mSeen.clear();
        mSeenTaken = 0;
    }
}

// With a budget of 10000, 9000 used and 4010 needed, entries go until at most 5990 bytes are used.
// A false result may still have dropped some entries on the way.
bool FilteredRowCache::Evict(std::size_t needed) {
    while (mUsed + needed > mBudget) {
        // The entries of pictures that are gone first, then the least recently used; never one
        // the frame being recorded holds.
        auto victim = mEntries.end();
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            if (mFrame != 0 && it->second.mFrame == mFrame) {
                continue;
            }
            const bool gone = it->second.mSource.expired();
            if (victim == mEntries.end() || gone || it->second.mLastUse < victim->second.mLastUse) {
                victim = it;
                if (gone) {
                    break;
                }
            }
        }
        if (victim == mEntries.end()) {
            return false;
        }
        Erase(victim);
    }
    return true;
}

void FilteredRowCache::Erase(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
    // The size is taken off first, because erasing destroys the entry it is read from.
    mUsed -= it->second.Bytes();
    mEntries.erase(it);
}

}  // namespace engine::picture_rows
