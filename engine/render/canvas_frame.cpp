#include "engine/render/canvas_frame.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace engine::canvas_ops {

namespace {

// The pixels whose centres lie in [lo, hi] on one axis.
Span CentresIn(float lo, float hi, int limit) {
    if (!(hi >= lo)) {
        return Span{0, 0};
    }
    const float first = std::ceil(lo - 0.5f);
    const float last = std::floor(hi - 0.5f);
    const int a = static_cast<int>(std::clamp(first, 0.0f, static_cast<float>(limit)));
    const int b = static_cast<int>(std::clamp(last + 1.0f, 0.0f, static_cast<float>(limit)));
    return Span{a, std::max(a, b)};
}

// A shape's colour drawn at full strength replaces the pixels (where no soft clip fades it).
bool Solid(float baseAlpha) {
    return canvas_rows::ToAlpha(baseAlpha) == 255;
}

// The safety margin on the edges of a covered part (float rounding of the coverage near its
// border).
constexpr float kCoverMargin = 1.0e-3f;

}  // namespace

void Bound(Op& op, const Image& target) {
    const Span allRows{0, target.Height()};
    const Span allCols{0, target.Width()};
    op.cover.reset();
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, ClearOp>) {
                op.rows = allRows;
                op.cols = allCols;
                op.cover = Cover{allRows, allCols};
            } else if constexpr (std::is_same_v<T, RectOp>) {
                op.cols = PixelSpan(data.area.x, data.area.Right(), target.Width());
                op.rows = PixelSpan(data.area.y, data.area.Bottom(), target.Height());
                if (Solid(data.baseAlpha)) {
                    op.cover = Cover{op.rows, op.cols};
                }
            } else if constexpr (std::is_same_v<T, ShapeOp>) {
                const RectF area = data.bounds.Normalized().Intersect(op.state.clip);
                op.cols = PixelSpan(area.x, area.Right(), target.Width());
                op.rows = PixelSpan(area.y, area.Bottom(), target.Height());
                if (!Solid(data.color.AlphaF() * data.opacity)) {
                    return;
                }
                if (data.kind == ShapeOp::Kind::Solid) {
                    op.cover = Cover{op.rows, op.cols};
                } else if (data.kind == ShapeOp::Kind::RoundedRect) {
                    // Full coverage where the distance to the border is at least half a pixel:
                    // between the straight sides, |x - centre| <= half width - 0.5, and between
                    // the corners' arcs, |y - centre| <= half height - max(radius, 0.5).
                    const float dx = data.halfWidth - 0.5f - kCoverMargin;
                    const float dy = data.halfHeight - std::max(data.radius, 0.5f) - kCoverMargin;
                    const Span cols = Intersect(
                        CentresIn(data.centre.x - dx, data.centre.x + dx, target.Width()), op.cols);
                    const Span rows = Intersect(
                        CentresIn(data.centre.y - dy, data.centre.y + dy, target.Height()),
                        op.rows);
                    if (!cols.IsEmpty() && !rows.IsEmpty()) {
                        op.cover = Cover{rows, cols};
                    }
                }
            } else if constexpr (std::is_same_v<T, ImageOp>) {
                op.cols = data.cols;
                op.rows = data.rows;
                if (!data.Plain()) {
                    return;
                }
                // Opaque texels at full strength replace the target: every source row the draw
                // reads must be opaque.
                for (int y = data.yAxis.lo; y <= data.yAxis.hi; ++y) {
                    if (!data.texels->Opaque(y)) {
                        return;
                    }
                }
                op.cover = Cover{op.rows, op.cols};
            } else {
                int x0 = data.clipX.end;
                int x1 = data.clipX.first;
                int y0 = data.clipY.end;
                int y1 = data.clipY.first;
                for (const GlyphDraw& glyph : data.glyphs) {
                    x0 = std::min(x0, glyph.x);
                    x1 = std::max(x1, glyph.x + glyph.width);
                    y0 = std::min(y0, glyph.y);
                    y1 = std::max(y1, glyph.y + glyph.height);
                }
                op.cols = Intersect(Span{x0, x1}, data.clipX);
                op.rows = Intersect(Span{y0, y1}, data.clipY);
            }
        },
        op.data);
    op.state.softCoverage.reset();
    if (op.state.softClips.empty() || op.rows.IsEmpty() || op.cols.IsEmpty()) {
        return;
    }
    // The fading worked out once for every piece the operation is drawn in; where it fades, the
    // operation covers nothing.
    auto soft = std::make_shared<canvas_rows::SoftClipCoverage>();
    soft->Prepare(op.state.softClips, op.cols.first, op.cols.end, op.rows.first, op.rows.end);
    if (op.cover) {
        op.cover->rows =
            Intersect(op.cover->rows, Span{soft->InnerRowFirst(), soft->InnerRowEnd()});
        op.cover->cols = Intersect(op.cover->cols, Span{soft->InnerFirst(), soft->InnerEnd()});
        if (op.cover->rows.IsEmpty() || op.cover->cols.IsEmpty()) {
            op.cover.reset();
        }
    }
    op.state.softCoverage = std::move(soft);
}

}  // namespace engine::canvas_ops

namespace engine::canvas_frame {

using canvas_ops::ImageOp;
using canvas_ops::Op;
using canvas_ops::Piece;
using canvas_ops::Span;

namespace {

// A draw that fills filtered rows to keep: it draws its whole part in every band, so that every
// row is filled.
bool FillsKeptRows(const Op& op) {
    const auto* image = std::get_if<ImageOp>(&op.data);
    return image != nullptr && image->kept != nullptr && !image->readKept;
}

// Adds [span) to the sorted, disjoint spans of `covered`.
void AddCovered(std::vector<Span>& covered, Span span) {
    auto it = covered.begin();
    while (it != covered.end() && it->end < span.first) {
        ++it;
    }
    auto last = it;
    while (last != covered.end() && last->first <= span.end) {
        span.first = std::min(span.first, last->first);
        span.end = std::max(span.end, last->end);
        ++last;
    }
    it = covered.erase(it, last);
    covered.insert(it, span);
}

}  // namespace

FrameDrawer::FrameDrawer() : mScratch(1) {}

FrameDrawer::~FrameDrawer() = default;

void FrameDrawer::SetThreads(int count) {
    const int helpers = std::max(count, 1) - 1;
    if (helpers == Threads() - 1) {
        return;
    }
    mWorkers.reset();  // joins the old helpers
    if (helpers > 0) {
        mWorkers = std::make_unique<BandWorkers>(helpers);
    }
    mScratch.resize(static_cast<std::size_t>(helpers + 1));
}

int FrameDrawer::Threads() const {
    return mWorkers ? mWorkers->Count() : 1;
}

void FrameDrawer::DrawBand(const std::vector<Op>& ops, Image& target, Span band,
                           BandScratch& scratch) {
    std::vector<Visible>& visible = scratch.visible;
    std::vector<Span>& coveredCols = scratch.covered;
    visible.clear();
    coveredCols.clear();
    for (std::size_t i = ops.size(); i-- > 0;) {
        const Op& op = ops[i];
        const Span rows{std::max(op.rows.first, band.first), std::min(op.rows.end, band.end)};
        if (rows.IsEmpty()) {
            continue;
        }
        if (FillsKeptRows(op)) {
            visible.push_back(Visible{i, op.cols});
        } else {
            // The columns no later operation covers in the whole band.
            int from = op.cols.first;
            for (const Span& covered : coveredCols) {
                if (covered.end <= from) {
                    continue;
                }
                if (covered.first >= op.cols.end) {
                    break;
                }
                if (covered.first > from) {
                    visible.push_back(Visible{i, Span{from, covered.first}});
                }
                from = std::max(from, covered.end);
            }
            if (from < op.cols.end) {
                visible.push_back(Visible{i, Span{from, op.cols.end}});
            }
        }
        if (op.cover && op.cover->rows.first <= band.first && op.cover->rows.end >= band.end &&
            !op.cover->cols.IsEmpty()) {
            AddCovered(coveredCols, op.cover->cols);
        }
    }
    for (std::size_t v = visible.size(); v-- > 0;) {
        const Visible& part = visible[v];
        const Op& op = ops[part.op];
        const Span rows{std::max(op.rows.first, band.first), std::min(op.rows.end, band.end)};
        canvas_ops::Execute(op, target, Piece{rows, part.cols});
    }
}

std::shared_ptr<canvas_ops::SharedColumnMap> FrameDrawer::NextColumnMap(std::size_t& used) {
    while (used < mColumnMaps.size()) {
        std::shared_ptr<canvas_ops::SharedColumnMap>& map = mColumnMaps[used++];
        if (map.use_count() == 1) {
            map->Reset();
            return map;
        }
    }
    mColumnMaps.push_back(std::make_shared<canvas_ops::SharedColumnMap>());
    ++used;
    return mColumnMaps.back();
}

void FrameDrawer::Draw(std::vector<Op>& ops, Image& target) {
    // A picture drawn over several bands works its column maps out once (in the band that needs
    // them first).
    std::size_t usedMaps = 0;
    for (Op& op : ops) {
        if (auto* image = std::get_if<ImageOp>(&op.data);
            image != nullptr && op.rows.Size() > static_cast<std::size_t>(kBandRows)) {
            if (!image->ReadsKeptPixels() && image->columns == nullptr) {
                image->columns = NextColumnMap(usedMaps);
            }
            if (image->maskTexels != nullptr && image->maskColumns == nullptr) {
                image->maskColumns = NextColumnMap(usedMaps);
            }
        }
    }
    // A frame using fewer than half of the maps lets the rest go (one frame with many draws
    // leaves no lasting room behind).
    if (usedMaps < mColumnMaps.size() / 2) {
        mColumnMaps.resize(usedMaps);
    }
    // From here on the operations are only read: each band is drawn whole by one thread.
    const std::vector<Op>& recorded = ops;
    const int bands = (target.Height() + kBandRows - 1) / kBandRows;
    auto bandRows = [&target](int index) {
        const int first = index * kBandRows;
        return Span{first, std::min(target.Height(), first + kBandRows)};
    };
    if (!mWorkers || bands < 2) {
        for (int index = 0; index < bands; ++index) {
            DrawBand(recorded, target, bandRows(index), mScratch.front());
        }
    } else {
        std::atomic<int> next{0};
        mWorkers->Run([&](int thread) {
            BandScratch& scratch = mScratch[static_cast<std::size_t>(thread)];
            for (int index = next.fetch_add(1, std::memory_order_relaxed); index < bands;
                 index = next.fetch_add(1, std::memory_order_relaxed)) {
                DrawBand(recorded, target, bandRows(index), scratch);
            }
        });
    }
    for (Op& op : ops) {
        if (FillsKeptRows(op)) {
            std::get<ImageOp>(op.data).kept->MarkFilled();
        }
    }
}

}  // namespace engine::canvas_frame
