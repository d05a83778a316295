#pragma once

// A recorded frame drawn a band of rows at a time: in each band, every operation is drawn only
// where no later operation of the frame covers the pixels with its own (see canvas_ops::Cover),
// in recording order. A band's rows stay in the processor's caches while all its operations
// draw into them. Bands share no pixels, so several threads may draw them side by side, each
// band whole on one thread: the pixels are the same whatever the number of threads.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/render/band_workers.hpp"
#include "engine/render/canvas_ops.hpp"
#include "engine/render/image.hpp"

namespace engine::canvas_frame {

// Rows per band.
inline constexpr int kBandRows = 32;

class FrameDrawer {
  public:
    FrameDrawer();
    ~FrameDrawer();

    // The threads that draw the bands, the caller's included (at least 1, the default).
    void SetThreads(int count);
    int Threads() const;

    // Draws `ops` into `target` and marks the filtered rows they filled as filled.
    void Draw(std::vector<canvas_ops::Op>& ops, Image& target);

  private:
    // What one band draws of one operation: the operation and its visible columns.
    struct Visible {
        std::size_t op;
        canvas_ops::Span cols;
    };
    // One drawing thread's lists, kept between frames.
    struct BandScratch {
        std::vector<Visible> visible;
        std::vector<canvas_ops::Span> covered;
    };
    // Draws band `band` (rows [band.first, band.end)).
    static void DrawBand(const std::vector<canvas_ops::Op>& ops, Image& target,
                         canvas_ops::Span band, BandScratch& scratch);

    // A column map for the next draw that shares one: the frames' maps are used again, with the
    // room they have, once no operation holds them.
    std::shared_ptr<canvas_ops::SharedColumnMap> NextColumnMap(std::size_t& used);

    std::vector<BandScratch> mScratch;  // one per thread
    std::vector<std::shared_ptr<canvas_ops::SharedColumnMap>> mColumnMaps;
    std::unique_ptr<BandWorkers> mWorkers;  // null when drawing on the caller's thread alone
};

}  // namespace engine::canvas_frame
