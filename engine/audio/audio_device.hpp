#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

// The sound output (SDL2_mixer). Opened on first use; when no audio device opens, every sound
// operation is a silent no-op and one diagnostic says why. Main thread only.
class AudioDevice {
  public:
    static AudioDevice& Instance();

    // Opens the device when not tried yet; true when sound plays.
    bool EnsureOpen();
    bool IsOpen() const { return mOpen; }
    // Closes the device (tests; the next EnsureOpen tries again).
    void Close();

    // The output format (valid while open).
    int Frequency() const { return mFrequency; }
    int Channels() const { return mChannels; }
    int BytesPerSample() const { return mBytesPerSample; }

    // A free mixing channel is allocated per source; the count grows on demand.
    int AllocateChannel();

  private:
    AudioDevice() = default;
    bool mTried = false;
    bool mOpen = false;
    int mFrequency = 0;
    int mChannels = 0;
    int mBytesPerSample = 0;
    int mAllocated = 0;
};

// A decoded sound effect (WAV, OGG, ...), shared by the sources that play it.
class AudioClip {
  public:
    // Loads a sound file. Empty on failure (with `error`); with the device closed the clip
    // keeps only its name and length 0, so callers can go on silently.
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& path,
                                           std::string* error = nullptr);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return mName; }
    // Length in seconds.
    float Length() const { return mLength; }
    Mix_Chunk* Chunk() const { return mChunk; }

  private:
    AudioClip() = default;
    std::string mName;
    float mLength = 0.0f;
    Mix_Chunk* mChunk = nullptr;  // owned; freed in the destructor
};

// A music track streamed from a file; one plays at a time.
class MusicClip {
  public:
    static std::shared_ptr<MusicClip> Load(const std::filesystem::path& path,
                                           std::string* error = nullptr);
    ~MusicClip();
    MusicClip(const MusicClip&) = delete;
    MusicClip& operator=(const MusicClip&) = delete;

    const std::string& Name() const { return mName; }
    float Length() const { return mLength; }  // seconds, 0 when unknown

    // Plays from the start (looping when asked), replacing any other music.
    void Play(bool loop);
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float volume);  // 0..1
    float Volume() const { return mVolume; }

  private:
    MusicClip() = default;
    std::string mName;
    float mLength = 0.0f;
    float mVolume = 1.0f;
    _Mix_Music* mMusic = nullptr;  // owned
};

}  // namespace engine
