/*
 * Checks that the easing curves map progress 0 to 0 and 1 to 1, that they differ in between, and
 * that a curve can be looked up by its layout name.
 */
#include "engine/tween/easing.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

class EaseCurve : public testing::TestWithParam<Ease> {};

TEST_P(EaseCurve, StartsAtZeroAndEndsOnOne) {
    EXPECT_FLOAT_EQ(Evaluate(GetParam(), 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(GetParam(), 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Evaluate(GetParam(), -3.0f), 0.0f) << "progress is clamped";
    EXPECT_FLOAT_EQ(Evaluate(GetParam(), 7.0f), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(All, EaseCurve,
                         testing::Values(Ease::Linear, Ease::Spring, Ease::CubicOut, Ease::CubicIn,
                                         Ease::InOut));

TEST(Ease, ShapesDiffer) {
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
    // Cubic out is 1 - (1 - t)^3, so 0.5 gives 1 - 0.125 = 0.875; cubic in is t^3 = 0.125.
    EXPECT_FLOAT_EQ(Evaluate(Ease::CubicOut, 0.5f), 0.875f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::CubicIn, 0.5f), 0.125f);
    // The spring passes its end on the way and settles back.
    float peak = 0.0f;
    for (int i = 1; i < 100; ++i) {
        peak = std::max(peak, Evaluate(Ease::Spring, static_cast<float>(i) / 100.0f));
    }
    EXPECT_GT(peak, 1.0f);
    EXPECT_LT(peak, 1.3f);
}

TEST(Ease, ParsesLayoutNames) {
    Ease ease = Ease::Linear;
    EXPECT_TRUE(ParseEase("cubic-out", &ease));
    EXPECT_EQ(ease, Ease::CubicOut);
    // A failed parse must leave the output alone, so ease still holds the value from the
    // successful call above.
    EXPECT_FALSE(ParseEase("bounce", &ease));
    EXPECT_EQ(ease, Ease::CubicOut);
}

}  // namespace
}  // namespace engine
