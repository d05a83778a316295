// The synthesised sounds: every clip a scene names exists, each is a short, bounded, repeatable
// signal, and the WAV container is what audio libraries read.

#include "tools/artgen/sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/system/file_system.hpp"
#include "tests/tools/test_support.hpp"

namespace pallamore::art {
namespace {

TEST(Sounds, EveryClipTheScenesNameIsSynthesised) {
    const std::set<std::string> made(SoundNames().begin(), SoundNames().end());
    int named = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(content::test::RepoPath("resources"))) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        // A file that cannot be read counts as empty and adds no names.
        const std::string text = engine::ReadAllText(entry.path()).value_or("");
        // Every text "Sound/<name>" in a layout names a clip.
        for (std::size_t at = text.find("\"Sound/"); at != std::string::npos;
             at = text.find("\"Sound/", at + 1)) {
            // Skips the seven characters of the search text, opening quote included, so
            // "Sound/abc" yields abc.
            const std::size_t begin = at + 7;
            const std::string name = text.substr(begin, text.find('"', begin) - begin);
            ++named;
            EXPECT_TRUE(made.count(name)) << entry.path() << " names " << name;
        }
    }
    // Guards against a search that finds nothing, which would otherwise let the test pass without
    // checking a single name.
    EXPECT_GE(named, 10);
}

TEST(Sounds, AreAudibleBoundedAndRepeatable) {
    for (const std::string& name : SoundNames()) {
        // Adds the clip's name to each failure below.
        SCOPED_TRACE(name);
        const auto samples = SynthesizeSound(name);
        ASSERT_FALSE(samples.empty());
        // At most ten seconds of samples.
        EXPECT_LE(samples.size(), static_cast<std::size_t>(10 * kSoundRate));
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        // Measures from the lowest to the highest sample, out of a 16-bit range of 65,535.
        EXPECT_GT(*high - *low, 2'000) << "silent";
        // A second synthesis must match sample for sample, so no state or randomness may carry
        // over between calls.
        EXPECT_EQ(samples, SynthesizeSound(name));
    }
    // An unknown name gives an empty clip instead of an error.
    EXPECT_TRUE(SynthesizeSound("no_such_sound").empty());
}

TEST(Sounds, WavHeaderDescribesTheSamples) {
    const std::vector<std::int16_t> samples = {0, 1, -1, 32'000};
    const auto wav = EncodeWav(samples);
    // A 44-byte header, then four samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    // Reads four bytes with the lowest first, the byte order of WAV fields.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                                          wav[at + 3] << 24);
    };
    EXPECT_EQ(u32(4), 44u);                            // RIFF size: file minus 8
    EXPECT_EQ(u32(24), static_cast<std::uint32_t>(kSoundRate));
    EXPECT_EQ(u32(40), 8u);                            // data bytes
    // The fourth sample starts at 44 + 3 x 2 = 50.
    EXPECT_EQ(wav[50], 0x00);                          // 32,000 little-endian: 0x7d00
    EXPECT_EQ(wav[51], 0x7d);
}

}  // namespace
}  // namespace pallamore::art
