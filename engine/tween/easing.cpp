/*
 * Maps tween progress to eased progress and layout names to curves. Evaluate clamps its input and
 * settles the end point before it picks a curve, so the formulas only see values below 1.
 */
#include "engine/tween/easing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// A damped oscillation around 1, scaled so that it ends exactly on 1.
float SpringCurve(float t) {
    const double decay = 6.0;
    const double wobble = 3.0 * std::numbers::pi;
    // The raw curve's value at t = 1: cos(3 pi) is -1, so this is 1 + e^-6, about 1.0025. Dividing
    // by it brings the end to 1, while the start stays at 0.
    const double end = 1.0 - std::exp(-decay) * std::cos(wobble);
    const double td = static_cast<double>(t);
    const double value = 1.0 - std::exp(-decay * td) * std::cos(wobble * td);
    return static_cast<float>(value / end);
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    if (t >= 1.0f) {
        return 1.0f;
    }
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::Spring:
            return SpringCurve(t);
        case Ease::CubicOut: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::CubicIn:
            return t * t * t;
        case Ease::InOut:
            if (t < 0.5f) {
                return 4.0f * t * t * t;
            } else {
                // u falls from 1 to 0 over the second half, and both halves meet at 0.5. At t =
                // 0.75, u is 0.5 and the result 0.9375.
                const float u = -2.0f * t + 2.0f;
                return 1.0f - u * u * u * 0.5f;
            }
    }
    return t;
}

bool ParseEase(std::string_view name, Ease* ease) {
    struct Entry {
        std::string_view name;
        Ease ease;
    };
    static constexpr Entry kEntries[] = {{"linear", Ease::Linear},
                                         {"spring", Ease::Spring},
                                         {"cubic-out", Ease::CubicOut},
                                         {"cubic-in", Ease::CubicIn},
                                         {"in-out", Ease::InOut}};
    // The match is exact and case-sensitive; an unknown name leaves *ease untouched.
    for (const auto& entry : kEntries) {
        if (entry.name == name) {
            *ease = entry.ease;
            return true;
        }
    }
    return false;
}

}  // namespace engine
