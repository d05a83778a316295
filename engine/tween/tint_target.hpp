#pragma once

#include "engine/render/geometry.hpp"

namespace engine {

// A component whose colour the colour and alpha tweens can change (widgets, canvas images and
// texts).
class TintTarget {
  public:
    virtual ~TintTarget() = default;
    virtual Color TintColor() const = 0;
    virtual void SetTintColor(Color color) = 0;
};

}  // namespace engine
