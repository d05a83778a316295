#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pallamore::art {

// The game's sounds, synthesised at build time like its pictures: short effects and two music
// loops, written as 16-bit mono WAV files "Sound/<name>.wav" into the assets folder.
const std::vector<std::string>& SoundNames();

// The samples of one sound (22,050 per second); empty for an unknown name. Deterministic.
std::vector<std::int16_t> SynthesizeSound(const std::string& name);

// A WAV file (RIFF, PCM, one channel) of the samples.
std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples);

constexpr int kSoundRate = 22'050;

// Writes every sound; false with the reason in `error` when a file cannot be written.
bool WriteSounds(const std::filesystem::path& assetsDir, std::string& error);

}  // namespace pallamore::art
