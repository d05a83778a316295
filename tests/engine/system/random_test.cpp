/*
 * Pins down the random source at its exact end values, in its integer ranges, in its repeatability
 * by seed and in its rough uniformity. Scripted raw words enter through FixedBits, so the tests on
 * rounding and rejection know which value must come out. The other tests use fixed seeds and so
 * draw the same numbers on each run. The default generator keeps its state between calls, so its
 * test seeds it before drawing.
 */
#include "engine/system/random.hpp"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>
#include <vector>

namespace engine {
namespace {

// Hands out the given raw words in order (then zeros).
class FixedBits final : public RandomBits {
  public:
    explicit FixedBits(std::vector<std::uint32_t> words) : mWords(words.begin(), words.end()) {}
    std::uint32_t NextU32() override {
        // An exhausted script yields zeros, so drawing more words than were listed never reads an
        // empty queue.
        if (mWords.empty()) {
            return 0;
        }
        const std::uint32_t w = mWords.front();
        mWords.pop_front();
        return w;
    }

  private:
    std::deque<std::uint32_t> mWords;
};

Random FromWords(std::vector<std::uint32_t> words) {
    return Random(std::make_unique<FixedBits>(std::move(words)));
}

TEST(RandomEnds, ExtremeRawWordsGiveExactlyZeroAndOne) {
    Random r = FromWords({0u, 0xFFFFFFFFu, 0x000000FFu, 0xFFFFFF00u});
    EXPECT_EQ(r.Value01(), 0.0f);
    EXPECT_EQ(r.Value01(), 1.0f);
    EXPECT_EQ(r.Value01(), 0.0f);  // only the top 24 bits count
    EXPECT_EQ(r.Value01(), 1.0f);
}

TEST(RandomEnds, FloatRangeIncludesBothBounds) {
    struct Case {
        float min;
        float max;
    };
    for (const Case& c :
         {Case{-1.88f, 3.75f}, Case{0.4f, 0.6f}, Case{-360.0f, 360.0f}, Case{1.0f, 1.2f}}) {
        Random r = FromWords({0u, 0xFFFFFFFFu});
        EXPECT_EQ(r.Range(c.min, c.max), c.min);
        EXPECT_EQ(r.Range(c.min, c.max), c.max);
    }
}

TEST(RandomIntegers, StayInHalfOpenRanges) {
    Random r(7);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t v = r.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        seen.insert(v);
        const std::int32_t b = r.Below(5);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 5);
    }
    EXPECT_EQ(seen.size(), 7u);  // every value of [-3, 4) appears, 4 never
}

TEST(RandomIntegers, DegenerateAndExtremeRanges) {
    Random r(1);
    EXPECT_EQ(r.Below(0), 0);
    EXPECT_EQ(r.Below(-5), 0);
    EXPECT_EQ(r.Below(1), 0);
    EXPECT_EQ(r.Range(3, 3), 3);
    EXPECT_EQ(r.Range(5, 2), 5);
    for (int i = 0; i < 100; ++i) {
        // The span is 2^32 - 1, which does not fit in int32_t, so the width has to be computed
        // unsigned or wider.
        const std::int32_t v = r.Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
    }
}

TEST(RandomIntegers, RejectsTheBiasedTopOfTheWordRange) {
    // 2^32 is not a multiple of 3: the top word would favour residue 0 and is drawn again.
    Random r = FromWords({0xFFFFFFFFu, 5u});
    // The word 2^32 - 1 is divisible by 3 and is skipped; the next word gives 5 % 3 = 2. Without
    // the rejection the result would be 0.
    EXPECT_EQ(r.Below(3), 2);
}

TEST(RandomDeterminism, SameSeedSameSequenceEverywhere) {
    Random a(12345);
    Random b(12345);
    Random c(12346);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float va = a.Value01();
        EXPECT_EQ(va, b.Value01());
        // The short circuit stops drawing from c once a difference is found; c is compared no
        // further, so its position no longer matters.
        differs = differs || va != c.Value01();
        EXPECT_EQ(a.Below(1000), b.Below(1000));
        c.Below(1000);
    }
    EXPECT_TRUE(differs);

    // Re-seeding starts the seed's sequence again.
    Random reseeded(1);
    reseeded.Seed(42);
    EXPECT_EQ(reseeded.NextU32(), static_cast<std::uint32_t>(Xoshiro256Bits(42).NextU64() >> 32));

    // The generator is xoshiro256** over splitmix64 (value from an independent reference
    // implementation): a change here changes every seeded run and every recorded test script.
    EXPECT_EQ(Xoshiro256Bits(0).NextU64(), 0x99EC5F36CB75F2B4ull);
}

TEST(RandomDistribution, RoughlyUniform) {
    Random r(99);
    std::array<int, 10> buckets{};
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const float v = r.Value01();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Value01 can return exactly 1, which would index bucket 10, so min folds it into bucket
        // 9.
        buckets[static_cast<std::size_t>(std::min(9, static_cast<int>(v * 10.0f)))]++;
    }
    for (int count : buckets) {
        // Each bucket expects 10000 hits and may be off by 1000, about ten standard deviations
        // (sqrt(100000 * 0.1 * 0.9) is roughly 95).
        EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
    }
}

TEST(RandomDefault, SeedingMakesItRepeatable) {
    SeedDefaultRandom(2026);
    const float first = DefaultRandom().Value01();
    const std::int32_t second = DefaultRandom().Below(100);
    SeedDefaultRandom(2026);
    EXPECT_EQ(DefaultRandom().Value01(), first);
    EXPECT_EQ(DefaultRandom().Below(100), second);
}

}  // namespace
}  // namespace engine
