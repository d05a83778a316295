#pragma once

// A recorded frame drawn a band of rows at a time: in each band, every operation is drawn only
// where no later operation of the frame covers the pixels with its own (see canvas_ops::Cover),
// in recording order. A band's rows stay in the processor's caches while all its operations
// draw into them.

#include <vector>

#include "engine/render/canvas_ops.hpp"
#include "engine/render/image.hpp"

namespace engine::canvas_frame {

// Rows per band.
inline constexpr int kBandRows = 32;

class FrameDrawer {
  public:
    // Draws `ops` into `target` and marks the filtered rows they filled as filled.
    void Draw(std::vector<canvas_ops::Op>& ops, Image& target);

  private:
    // What one band draws of one operation: the operation and its visible columns.
    struct Visible {
        std::size_t op;
        canvas_ops::Span cols;
    };
    std::vector<Visible> mVisible;
    std::vector<canvas_ops::Span> mCovered;
};

}  // namespace engine::canvas_frame
