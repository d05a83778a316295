#pragma once

#include <string_view>

namespace engine {

// How a tween's progress in [0, 1] maps to the share of the way covered.
enum class Ease {
    Linear,    // constant speed
    Spring,    // fast start, overshoots the end a little and settles on it
    CubicOut,  // fast start, slows down towards the end
    CubicIn,   // slow start
    InOut,     // smooth start and end (cubic)
};

// The eased value for progress `t` (clamped to [0, 1]). Every curve gives 0 at 0 and exactly 1
// at 1; only Spring leaves [0, 1] on the way.
float Evaluate(Ease ease, float t);

// "linear", "spring", "cubic-out", "cubic-in", "in-out" (layout files); false when unknown.
bool ParseEase(std::string_view name, Ease* ease);

}  // namespace engine
