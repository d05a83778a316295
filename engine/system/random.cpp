/*
 * Turns one 64-bit seed into a repeatable stream of words and shapes those words into floats and
 * integers. The draws all take their words from the one source behind mBits, so the order of calls
 * decides the results, and reseeding swaps that source for a new one. An integer draw may use up
 * several words, because words that would favour some results are thrown away.
 */
#include "engine/system/random.hpp"

#include <random>

namespace engine {
namespace {

std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Xoshiro256Bits::Xoshiro256Bits(std::uint64_t seed) : mState{} {
    std::uint64_t s = seed;
    for (std::uint64_t& word : mState) {
        word = SplitMix64(s);
    }
}

std::uint64_t Xoshiro256Bits::NextU64() {
    const std::uint64_t result = Rotl(mState[1] * 5, 7) * 9;
    // Saved before the mixing below changes mState[1]; the later XOR into mState[2] needs the old
    // word.
    const std::uint64_t t = mState[1] << 17;
    mState[2] ^= mState[0];
    mState[3] ^= mState[1];
    mState[1] ^= mState[2];
    mState[0] ^= mState[3];
    mState[2] ^= t;
    mState[3] = Rotl(mState[3], 45);
    return result;
}

std::uint32_t Xoshiro256Bits::NextU32() {
    return static_cast<std::uint32_t>(NextU64() >> 32);
}

Random::Random(std::uint64_t seed) : mBits(std::make_unique<Xoshiro256Bits>(seed)) {}

Random::Random(std::unique_ptr<RandomBits> bits) : mBits(std::move(bits)) {
    // A null source becomes a generator with seed 0, so the draws can use mBits without checking
    // it.
    if (!mBits) {
        mBits = std::make_unique<Xoshiro256Bits>(0);
    }
}

float Random::Value01() {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 maps the largest draw to exactly 1.
    constexpr float kMax = 16777215.0f;
    const std::uint32_t k = mBits->NextU32() >> 8;
    return static_cast<float>(k) / kMax;
}

float Random::Range(float min, float max) {
    const float t = Value01();
    if (t >= 1.0f) {
        return max;  // exact upper end despite rounding in the product below
    }
    return min + (max - min) * t;
}

std::int32_t Random::Below(std::int32_t n) {
    if (n <= 0) {
        return 0;
    }
    // Rejection: accept only words below the largest multiple of n, so every residue is equally
    // likely.
    const auto range = static_cast<std::uint32_t>(n);
    // The largest accepted word. For n = 3, UINT32_MAX % 3 is 0, so limit is UINT32_MAX - 1 and
    // just one word is rejected; for n = 4 the outer remainder is 0 and no word is.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1) % range;
    std::uint32_t word = mBits->NextU32();
    while (word > limit) {
        word = mBits->NextU32();
    }
    return static_cast<std::int32_t>(word % range);
}

std::int32_t Random::Range(std::int32_t min, std::int32_t max) {
    if (max <= min) {
        return min;
    }
    // Subtracted in 64 bits because the distance can exceed an int32, for example from -2^31 to
    // 2^31 - 1.
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    if (span <= INT32_MAX) {
        return static_cast<std::int32_t>(min + Below(static_cast<std::int32_t>(span)));
    }
    // A span wider than 2^31 - 1: rejection over the full word range.
    const auto range = static_cast<std::uint32_t>(span);
    std::uint32_t word = mBits->NextU32();
    // The span is at least 2^31 here, so at least half of the words pass and two draws or fewer
    // are needed on average.
    while (word >= range) {
        word = mBits->NextU32();
    }
    return static_cast<std::int32_t>(min + static_cast<std::int64_t>(word));
}

void Random::Seed(std::uint64_t seed) {
    mBits = std::make_unique<Xoshiro256Bits>(seed);
}

Random& DefaultRandom() {
    static Random random([] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }());
    return random;
}

void SeedDefaultRandom(std::uint64_t seed) {
    DefaultRandom().Seed(seed);
}

}  // namespace engine
