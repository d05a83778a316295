/*
 * Gives a scene object a sound that is loaded on the first Play or ClipLength, not when the path
 * is set. Load fills mTrack for music, or mEffect and mPlayer for an effect, and the later calls
 * pick the branch by whether mTrack is set. SetClipPath drops both, so the next use loads again.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <set>

#include "engine/scene/resources.hpp"
#include "engine/system/log.hpp"

namespace engine {

namespace {

// One set serves all sources, so a key is logged once per run however many objects share the clip.
void ReportOnce(const std::string& key, const std::string& message) {
    static std::set<std::string> reported;
    if (reported.insert(key).second) {
        LogWarning("audio: " + message);
    }
}

}  // namespace

void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
    type.Field("clip", &AudioSource::mClip)
        .Field("music", &AudioSource::mMusic)
        .Field("loop", &AudioSource::mLoop)
        .Field("volume", &AudioSource::mVolume)
        .Field("playOnStart", &AudioSource::mPlayOnStart)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

void AudioSource::SetClipPath(std::string path) {
    // Stop comes first, while mTrack still points at the track that may be playing.
    Stop();
    mClip = std::move(path);
    mLoaded = false;
    mEffect.reset();
    mTrack.reset();
}

void AudioSource::SetMusic(bool music) {
    if (music != mMusic) {
        Stop();
        mMusic = music;
        mLoaded = false;
    }
}

void AudioSource::Load() const {
    if (mLoaded) {
        return;
    }
    // Set before the attempt, so a failed load is not repeated on each Play; a new path or a
    // changed music flag allows another try.
    mLoaded = true;
    if (mClip.empty() || !AudioDevice::Instance().EnsureOpen()) {
        return;
    }
    const auto file = Resources::Default().ResolveSound(mClip);
    if (!file) {
        ReportOnce(mClip, "sound \"" + mClip + "\" not found");
        return;
    }
    std::string error;
    if (mMusic) {
        mTrack = MusicClip::Load(*file, &error);
        if (mTrack != nullptr) {
            mTrack->SetVolume(mVolume);
        }
    } else {
        mEffect = AudioClip::Load(*file, &error);
        mPlayer.SetClip(mEffect);
        mPlayer.SetLoop(mLoop);
        mPlayer.SetVolume(mVolume);
    }
    if (!error.empty()) {
        ReportOnce(mClip, error);
    }
}

void AudioSource::Play() {
    Load();
    if (mTrack != nullptr) {
        mTrack->Play(mLoop);
    } else {
        mPlayer.Play();
    }
}

void AudioSource::Stop() {
    if (mTrack != nullptr) {
        mTrack->Stop();
    }
    mPlayer.Stop();
}

bool AudioSource::IsPlaying() const {
    return mTrack != nullptr ? mTrack->IsPlaying() : mPlayer.IsPlaying();
}

void AudioSource::SetLoop(bool loop) {
    mLoop = loop;
    // Reaches the effect player only; a track is given mLoop when Play starts it.
    mPlayer.SetLoop(loop);
}

void AudioSource::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    mPlayer.SetVolume(mVolume);
    if (mTrack != nullptr) {
        mTrack->SetVolume(mVolume);
    }
}

float AudioSource::ClipLength() const {
    Load();
    if (mTrack != nullptr) {
        return mTrack->Length();
    }
    return mEffect != nullptr ? mEffect->Length() : 0.0f;
}

void AudioSource::OnStart() {
    if (mPlayOnStart) {
        Play();
    }
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
