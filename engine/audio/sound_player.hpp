#pragma once

#include <memory>

#include "engine/audio/audio_device.hpp"

namespace engine {

// Plays one effect clip at a time on its own mixing channel: play (from the start, restarting
// when it still plays), stop, loop, volume and whether it plays. Silent when the device is
// closed or no clip is set. Main thread only.
class SoundPlayer {
  public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& Clip() const { return mClip; }

    void Play();
    void Stop();
    bool IsPlaying() const;

    void SetLoop(bool loop) { mLoop = loop; }
    bool Loop() const { return mLoop; }
    void SetVolume(float volume);  // 0..1, applies at once to a playing sound
    float Volume() const { return mVolume; }

  private:
    std::shared_ptr<AudioClip> mClip;
    int mChannel = -1;  // the channel of the last Play, -1 = none
    bool mLoop = false;
    float mVolume = 1.0f;
};

}  // namespace engine
