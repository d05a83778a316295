/*
 * Computes each game sound from formulas and writes it as a WAV file. WriteSounds walks
 * SoundNames, and for each name SynthesizeSound fills a Mix with tones and noise, which Samples
 * turns into 16-bit values and EncodeWav wraps in a header. The music goes through Loop, which
 * places notes on a grid of equal steps. Random noise starts from a fixed seed in each Mix, so
 * repeated runs give the same samples.
 */
#include "tools/artgen/sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/system/file_system.hpp"

namespace pallamore::art {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A mono mix buffer in [-1, 1] that notes are added into.
class Mix {
  public:
    // The length is fixed here: a 1.5 second mix has 33,075 samples. Notes that run past the end
    // are cut off, not given more room.
    explicit Mix(double seconds) : mSamples(static_cast<std::size_t>(seconds * kSoundRate), 0.0) {}

    // A tone from `start` for `length` seconds: frequency gliding from f0 to f1, a waveform
    // (0 sine, 1 triangle, 2 square, 3 saw), an attack and an exponential decay.
    void Tone(double start, double length, double f0, double f1, double gain, int wave = 0,
              double decay = 6.0, double attack = 0.004) {
        const auto first = static_cast<std::size_t>(start * kSoundRate);
        const auto count = static_cast<std::size_t>(length * kSoundRate);
        double phase = 0.0;
        for (std::size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            const double t = static_cast<double>(i) / kSoundRate;
            const double f = f0 + (f1 - f0) * (t / length);
            // The phase is summed sample by sample instead of computed as frequency times time, so
            // that a glide stays continuous and reaches f1 at the end.
            phase += f / kSoundRate;
            const double p = phase - std::floor(phase);
            double v = 0.0;
            switch (wave) {
                case 1:
                    v = 4.0 * std::abs(p - 0.5) - 1.0;
                    break;
                case 2:
                    // The square wave stays at 0.6 because at equal height it sounds louder than
                    // the other shapes.
                    v = p < 0.5 ? 0.6 : -0.6;
                    break;
                case 3:
                    v = 2.0 * p - 1.0;
                    break;
                default:
                    v = std::sin(kTwoPi * p);
                    break;
            }
            // Three factors shape the note: a linear rise over `attack`, the exponential decay,
            // and a linear fade over the last 10 ms. The rise and the fade bring both ends to
            // about zero, which avoids clicks. With decay 12, a note of 0.08 seconds has fallen to
            // about 0.38 before the final fade.
            const double envelope = std::min(1.0, t / attack) * std::exp(-decay * t) *
                                    std::min(1.0, (length - t) / 0.01);
            mSamples[first + i] += gain * envelope * v;
        }
    }

    // Noise (a fixed-seed generator) through a one-pole low-pass, for thuds and rumbles.
    void Noise(double start, double length, double gain, double smoothing, double decay) {
        const auto first = static_cast<std::size_t>(start * kSoundRate);
        const auto count = static_cast<std::size_t>(length * kSoundRate);
        double low = 0.0;
        for (std::size_t i = 0; i < count && first + i < mSamples.size(); ++i) {
            // The generator wraps at 32 bits and its state carries on between calls, so the three
            // hits of "build" get different noise.
            mSeed = mSeed * 1'103'515'245u + 12'345u;
            // The lowest bits of such a generator repeat quickly, so 16 higher ones are used; they
            // map 0..65535 onto -1 up to just below 1.
            const double white = static_cast<double>((mSeed >> 8) & 0xffff) / 32'768.0 - 1.0;
            // A smaller `smoothing` follows the noise more slowly and sounds duller: "build" uses
            // 0.25, the deeper "bulldozer" 0.05.
            low += (white - low) * smoothing;
            const double t = static_cast<double>(i) / kSoundRate;
            mSamples[first + i] +=
                gain * low * std::exp(-decay * t) * std::min(1.0, (length - t) / 0.01);
        }
    }

    std::vector<std::int16_t> Samples() const {
        std::vector<std::int16_t> out(mSamples.size());
        std::transform(mSamples.begin(), mSamples.end(), out.begin(), [](double v) {
            // Overlapping notes may add up beyond 1, so the sum is clamped before the conversion,
            // which would otherwise leave the 16-bit range. Full scale is 32,000.
            return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32'000.0));
        });
        return out;
    }

  private:
    std::vector<double> mSamples;
    std::uint32_t mSeed = 20'261'227u;
};

// Equal temperament, twelve steps to a doubling: 0 gives 440 Hz, 12 gives 880 Hz and 3 gives about
// 523 Hz, the C above.
double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// A music loop: a melody over a bass line, `beat` seconds a step; -99 is a rest.
std::vector<std::int16_t> Loop(const std::vector<int>& melody, const std::vector<int>& bass,
                               double beat) {
    // The melody alone sets the length, rests included: 16 steps of 0.3 seconds make 4.8 seconds.
    Mix mix(beat * static_cast<double>(melody.size()));
    for (std::size_t i = 0; i < melody.size(); ++i) {
        const double at = beat * static_cast<double>(i);
        if (melody[i] != -99) {
            mix.Tone(at, beat * 0.95, Note(melody[i]), Note(melody[i]), 0.22, 1, 3.0, 0.01);
        }
        if (i % 2 == 0 && !bass.empty()) {
            // A bass note falls on every second step and the line repeats as needed, so four notes
            // under 16 melody steps play twice. The rest value is checked for the melody only.
            const int b = bass[(i / 2) % bass.size()];
            // Lasting 1.9 of its two steps, the bass fades out before the next one begins and,
            // with an even number of steps, before the loop wraps round.
            mix.Tone(at, beat * 1.9, Note(b), Note(b), 0.20, 0, 1.5, 0.01);
        }
    }
    return mix.Samples();
}

}  // namespace

const std::vector<std::string>& SoundNames() {
    // A name added here needs a branch in SynthesizeSound; without one, WriteSounds would write a
    // WAV that is only its 44-byte header.
    static const std::vector<std::string> names = {
        "button",    "collect_btn", "collect_coin", "build",      "chef_succ",
        "chef_fail", "skill_gold",  "bulldozer",    "bgm_normal", "bgm_boost"};
    return names;
}

std::vector<std::int16_t> SynthesizeSound(const std::string& name) {
    if (name == "button") {
        Mix mix(0.06);
        mix.Tone(0.0, 0.06, 1'300.0, 900.0, 0.5, 0, 60.0, 0.001);
        return mix.Samples();
    }
    if (name == "collect_btn") {
        Mix mix(0.2);
        mix.Tone(0.0, 0.08, Note(7), Note(7), 0.4, 1, 12.0);
        mix.Tone(0.08, 0.12, Note(14), Note(14), 0.4, 1, 12.0);
        return mix.Samples();
    }
    if (name == "collect_coin") {
        Mix mix(0.35);
        mix.Tone(0.0, 0.35, Note(22), Note(22), 0.35, 0, 10.0, 0.001);
        mix.Tone(0.05, 0.30, Note(27), Note(27), 0.35, 0, 10.0, 0.001);
        return mix.Samples();
    }
    if (name == "build") {
        Mix mix(0.7);
        for (int hit = 0; hit < 3; ++hit) {
            const double at = 0.22 * hit;
            mix.Noise(at, 0.12, 0.9, 0.25, 30.0);
            mix.Tone(at, 0.12, 180.0, 90.0, 0.5, 0, 30.0, 0.001);
        }
        return mix.Samples();
    }
    if (name == "chef_succ") {
        Mix mix(0.6);
        // A rising C major chord; the last note starts at 0.3 and rings for 0.3 seconds, up to the
        // end of the mix.
        const int steps[] = {3, 7, 10, 15};
        for (int i = 0; i < 4; ++i) {
            mix.Tone(0.1 * i, i == 3 ? 0.3 : 0.12, Note(steps[i]), Note(steps[i]), 0.35, 1, 6.0);
        }
        return mix.Samples();
    }
    if (name == "chef_fail") {
        Mix mix(0.6);
        const int steps[] = {10, 6, 3};
        for (int i = 0; i < 3; ++i) {
            // Each note slides down a semitone, the first from about 392 to 370 Hz.
            mix.Tone(0.16 * i, i == 2 ? 0.28 : 0.15, Note(steps[i] - 12), Note(steps[i] - 13), 0.3,
                     2, 4.0);
        }
        return mix.Samples();
    }
    if (name == "skill_gold") {
        Mix mix(0.6);
        mix.Tone(0.0, 0.5, 800.0, 2'400.0, 0.3, 0, 3.0);
        for (int i = 0; i < 5; ++i) {
            mix.Tone(0.08 * i + 0.1, 0.15, Note(24 + 3 * i), Note(24 + 3 * i), 0.18, 0, 14.0,
                     0.001);
        }
        return mix.Samples();
    }
    if (name == "bulldozer") {
        Mix mix(1.5);
        mix.Tone(0.0, 1.5, 55.0, 48.0, 0.35, 3, 0.6, 0.05);
        mix.Noise(0.0, 1.5, 0.7, 0.05, 0.5);
        return mix.Samples();
    }
    if (name == "bgm_normal") {
        // A calm tune at 100 beats a minute, C major.
        return Loop({3, 7, 10, 7, 5, 8, 12, 8, 3, 7, 10, 15, 14, 10, 7, -99}, {-21, -16, -19, -14},
                    0.3);
    }
    if (name == "bgm_boost") {
        // The same mood, faster and brighter while a boost runs.
        return Loop({15, 14, 10, 14, 15, 19, 17, 14, 12, 14, 15, 10, 12, 7, 10, -99},
                    {-21, -17, -14, -16}, 0.2);
    }
    return {};
}

std::vector<std::uint8_t> EncodeWav(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine.
    auto word = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
        }
    };
    // The array type admits only four-character literals, so a chunk name of the wrong length does
    // not compile; "fmt " needs its space.
    auto text = [&](const char(&four)[5]) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(four[i]));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36. For 33,075
    // samples the data is 66,150 bytes and this field 66,186.
    word(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    word(16, 4);
    word(1, 2);  // PCM
    word(1, 2);  // mono
    word(kSoundRate, 4);
    word(kSoundRate * 2, 4);
    word(2, 2);
    word(16, 2);
    text("data");
    word(dataBytes, 4);
    for (std::int16_t s : samples) {
        word(static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

bool WriteSounds(const std::filesystem::path& assetsDir, std::string& error) {
    const std::filesystem::path folder = assetsDir / "Sound";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const std::string& name : SoundNames()) {
        const pallamore::Status status =
            engine::AtomicReplaceFile(folder / (name + ".wav"), EncodeWav(SynthesizeSound(name)));
        // The first failure ends the run; sounds written before it stay in place.
        if (!status) {
            error = status.Error();
            return false;
        }
    }
    return true;
}

}  // namespace pallamore::art
