#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// A source of uniformly distributed raw 32-bit words.
class RandomBits {
  public:
    virtual ~RandomBits() = default;
    virtual std::uint32_t NextU32() = 0;
};

// xoshiro256** seeded through splitmix64: the same seed gives the same words on every machine.
class Xoshiro256Bits final : public RandomBits {
  public:
    explicit Xoshiro256Bits(std::uint64_t seed);
    std::uint64_t NextU64();
    std::uint32_t NextU32() override;  // upper half of NextU64

  private:
    std::uint64_t mState[4];
};

// Uniform draws with our own distribution code (bit-exact on every platform for one seed).
class Random {
  public:
    // A generator seeded with `seed` (xoshiro256**).
    explicit Random(std::uint64_t seed);
    // A generator over any raw source (tests inject fixed words).
    explicit Random(std::unique_ptr<RandomBits> bits);

    // Uniform float in [0, 1] with BOTH ends included: a 24-bit draw k gives k / (2^24 - 1), so a
    // raw word of all zeros gives exactly 0.0f and one of all ones exactly 1.0f.
    float Value01();

    // Uniform float in [min, max], both ends included (min + (max - min) * Value01()).
    float Range(float min, float max);

    // Uniform integer in [0, n), unbiased (rejection sampling). 0 for n <= 0.
    std::int32_t Below(std::int32_t n);

    // Uniform integer in [min, max): max excluded. Returns min when max <= min.
    std::int32_t Range(std::int32_t min, std::int32_t max);

    // Raw word, for callers that need bits.
    std::uint32_t NextU32() { return mBits->NextU32(); }

    // Re-seeds with a new xoshiro256** source.
    void Seed(std::uint64_t seed);

  private:
    std::unique_ptr<RandomBits> mBits;
};

// The process-wide generator used by game code (main thread only). Seeded from the machine's
// entropy at start unless SeedDefaultRandom is called (the app does so for "--seed N").
Random& DefaultRandom();
void SeedDefaultRandom(std::uint64_t seed);

}  // namespace engine
