/*
 * Tests sound and music playback on SDL's dummy driver, so no sound hardware is needed. Each test
 * writes short silent WAV files into its own directory, loads them as clips and checks what the
 * players report. The audio device is a single shared instance and the driver is chosen through an
 * environment variable, so the fixture closes the device around each test to make the next opening
 * read the variable again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/audio_device.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/sound_player.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// WAV stores numbers with the low byte first; writing single bytes gives that order on machines of
// either byte order.
void Put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}
void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// A silent 16-bit stereo WAV of `seconds` at 44100 Hz.
fs::path WriteWav(const fs::path& path, double seconds) {
    const std::uint32_t frames = static_cast<std::uint32_t>(44100 * seconds);
    // One frame is two channels of two bytes. For 0.5 s that is 22050 frames and 88200 bytes.
    const std::uint32_t bytes = frames * 4;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus the
    // samples.
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    // The format block is 16 bytes: PCM, two channels, sample rate, bytes per second, bytes per
    // frame and bits per sample.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 2);
    Put32(out, 44100);
    Put32(out, 44100 * 4);
    Put16(out, 4);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) {
        out.put('\0');
    }
    // The stream closes as the function returns, so the file is complete when a caller passes the
    // result straight to Load.
    return path;
}

class AudioTest : public testing::Test {
  protected:
    void SetUp() override {
        mDir = fs::temp_directory_path() /
               ("pallamore_audio_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Drops a device left open earlier, so that the next opening uses the driver set above.
        AudioDevice::Instance().Close();
    }
    void TearDown() override {
        AudioDevice::Instance().Close();
        // Puts the dummy driver back, since one test switches to a name that does not exist.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::remove_all(mDir);
    }
    fs::path mDir;
};

TEST_F(AudioTest, ClipPlaysStopsLoopsAndReportsItsLength) {
    ASSERT_TRUE(AudioDevice::Instance().EnsureOpen()) << "the dummy driver should open";
    auto clip = AudioClip::Load(WriteWav(mDir / "beep.wav", 0.5));
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->Length(), 0.5f, 0.01f);
    EXPECT_EQ(clip->Name(), "beep");

    SoundPlayer player;
    player.SetClip(clip);
    EXPECT_FALSE(player.IsPlaying());
    player.Play();
    EXPECT_TRUE(player.IsPlaying());
    player.Play();  // restarts, still one sound
    EXPECT_TRUE(player.IsPlaying());
    player.SetVolume(3.0f);
    // Volumes above 1 are held at 1.
    EXPECT_FLOAT_EQ(player.Volume(), 1.0f);
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());

    // A second player of the same clip plays on its own channel.
    SoundPlayer other;
    other.SetClip(clip);
    other.SetLoop(true);
    player.Play();
    other.Play();
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(other.IsPlaying());
    // Stopping one player must not silence the other, although both use the same clip.
    player.Stop();
    EXPECT_TRUE(other.IsPlaying());
}

TEST_F(AudioTest, MissingFileIsAnErrorNotACrash) {
    ASSERT_TRUE(AudioDevice::Instance().EnsureOpen());
    std::string error;
    // The device is open here, so the null result comes from the missing file and not from a
    // missing device.
    EXPECT_EQ(AudioClip::Load(mDir / "none.wav", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(MusicClip::Load(mDir / "none.ogg", &error), nullptr);
}

TEST_F(AudioTest, NoDeviceMeansSilenceWithOneDiagnostic) {
    // Set before the first load, which is where the device would be opened.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ScopedLogCapture log;
    auto clip = AudioClip::Load(WriteWav(mDir / "beep.wav", 0.2));
    ASSERT_NE(clip, nullptr) << "callers go on with a silent clip";
    SoundPlayer player;
    player.SetClip(clip);
    player.Play();
    EXPECT_FALSE(player.IsPlaying());
    auto music = MusicClip::Load(mDir / "beep.wav");
    ASSERT_NE(music, nullptr);
    // Playing without a device is allowed and has no effect.
    music->Play(true);
    EXPECT_FALSE(music->IsPlaying());
    int diagnostics = 0;
    for (const auto& record : log.Records()) {
        diagnostics += record.line.find("no audio device") != std::string::npos ? 1 : 0;
    }
    // Two loads and two plays ran without a device, yet the message may appear just once.
    EXPECT_EQ(diagnostics, 1);
}

TEST_F(AudioTest, MusicPlaysOneAtATime) {
    ASSERT_TRUE(AudioDevice::Instance().EnsureOpen());
    auto first = MusicClip::Load(WriteWav(mDir / "a.wav", 1.0));
    auto second = MusicClip::Load(WriteWav(mDir / "b.wav", 1.0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->Play(true);
    EXPECT_TRUE(first->IsPlaying());
    second->Play(true);
    // Starting the second piece ends the first without a call to Stop.
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying());
    second->SetVolume(0.0f);
    EXPECT_TRUE(second->IsPlaying()) << "volume 0 keeps it playing";
    second->Stop();
    EXPECT_FALSE(second->IsPlaying());
}

TEST_F(AudioTest, SourceOnAnObjectByResourcePath) {
    fs::create_directories(mDir / "Sound");
    WriteWav(mDir / "Sound" / "coin.wav", 0.25);
    // The search roots belong to the shared default Resources, so they are reset at the end of the
    // test, before its directory is removed.
    Resources::Default().SetSearchRoots({mDir});
    World world;
    auto& object = GameObject::Create("Sfx");
    auto& source = object.AddComponent<AudioSource>();
    // The path is relative to a search root and has no extension; coin.wav is found for it.
    source.SetClipPath("Sound/coin");
    EXPECT_NEAR(source.ClipLength(), 0.25f, 0.01f);
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());

    ScopedLogCapture log;
    auto& missing = object.AddComponent<AudioSource>();
    missing.SetClipPath("Sound/none");
    // With no file behind the path, playing stays silent, the length is 0 and the log names the
    // path.
    missing.Play();
    missing.Play();
    EXPECT_FALSE(missing.IsPlaying());
    EXPECT_FLOAT_EQ(missing.ClipLength(), 0.0f);
    EXPECT_TRUE(log.Contains("Sound/none"));
    Resources::Default().SetSearchRoots({});
}

}  // namespace
}  // namespace engine
