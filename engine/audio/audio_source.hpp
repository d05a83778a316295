#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_device.hpp"
#include "engine/audio/sound_player.hpp"
#include "engine/scene/component.hpp"

namespace engine {

// A sound on a scene object: an effect clip (or, with `music`, a streamed music track) by
// resource path ("Sound/button" -> Sound/button.wav/.ogg/.mp3 under the resource roots). Play,
// stop, loop, volume, whether it plays and the clip's length. With no audio device, or a
// missing clip (one diagnostic), everything is silent and IsPlaying stays false.
class AudioSource : public Component {
  public:
    static constexpr std::string_view kTypeName = "engine.AudioSource";
    static void Describe(TypeBuilder<AudioSource>& type);

    const std::string& ClipPath() const { return mClip; }
    void SetClipPath(std::string path);
    bool IsMusic() const { return mMusic; }
    void SetMusic(bool music);

    void Play();
    void Stop();
    bool IsPlaying() const;
    bool Loop() const { return mLoop; }
    void SetLoop(bool loop);
    float Volume() const { return mVolume; }
    void SetVolume(float volume);
    // Seconds; 0 when unknown or silent.
    float ClipLength() const;

  protected:
    void OnStart() override;
    void OnDestroy() override;

  private:
    void Load() const;

    std::string mClip;
    bool mMusic = false;
    bool mLoop = false;
    float mVolume = 1.0f;
    bool mPlayOnStart = false;
    mutable bool mLoaded = false;
    mutable std::shared_ptr<AudioClip> mEffect;
    mutable std::shared_ptr<MusicClip> mTrack;
    mutable SoundPlayer mPlayer;
};

// Registers engine.AudioSource for layout files. Idempotent.
inline void RegisterAudioComponents() {
    TypeRegistry::Instance().Register<AudioSource>();
}

}  // namespace engine
