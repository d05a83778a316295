/*
 * Plays sound effects and music through SDL_mixer, with one shared device object. Loading a clip
 * or track opens the device on demand; if that fails, loading still returns an object, but one
 * without sound data. gCurrentMusic records the track started last, so stopping, destroying or
 * changing the volume of another track leaves the playing one alone.
 */
#include "engine/audio/audio_device.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/system/log.hpp"

namespace engine {

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// The music that plays now (SDL_mixer has one music stream).
const MusicClip* gCurrentMusic = nullptr;

}  // namespace

AudioDevice& AudioDevice::Instance() {
    static AudioDevice device;
    return device;
}

bool AudioDevice::EnsureOpen() {
    if (mTried) {
        return mOpen;
    }
    // Set before the attempt, so a failed open is remembered and later calls return false without
    // another try or warning.
    mTried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("audio: no audio device, sound is off: ") + SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        LogWarning(std::string("audio: no audio device, sound is off: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Uint16 format = 0;
    // Reads back the format in use, from which clip lengths are computed; it may differ from the
    // one asked for.
    Mix_QuerySpec(&mFrequency, &format, &mChannels);
    mBytesPerSample = static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8;
    mAllocated = Mix_AllocateChannels(16);
    mOpen = true;
    return true;
}

void AudioDevice::Close() {
    if (mOpen) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    gCurrentMusic = nullptr;
    mTried = false;
    mOpen = false;
    mAllocated = 0;
}

int AudioDevice::AllocateChannel() {
    if (!mOpen) {
        return -1;
    }
    for (int channel = 0; channel < mAllocated; ++channel) {
        if (Mix_Playing(channel) == 0) {
            return channel;
        }
    }
    // With 16 busy channels this asks for 32, and the second search then finds one of the new ones
    // or an older one that has fallen idle meanwhile.
    mAllocated = Mix_AllocateChannels(mAllocated * 2);
    for (int channel = 0; channel < mAllocated; ++channel) {
        if (Mix_Playing(channel) == 0) {
            return channel;
        }
    }
    return -1;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string* error) {
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->mName = path.stem().string();
    AudioDevice& device = AudioDevice::Instance();
    if (!device.EnsureOpen()) {
        // The file has not been looked at here, so a missing one goes unreported while sound is
        // off.
        return clip;  // silent
    }
    clip->mChunk = Mix_LoadWAV(path.string().c_str());
    if (clip->mChunk == nullptr) {
        SetError(error, "sound not readable: " + path.string() + ": " + Mix_GetError());
        return nullptr;
    }
    // alen is a byte count, so it is divided by the bytes of one frame and by the frames per
    // second. At 44100 Hz with two channels of 2 bytes, 176400 / 4 / 44100 gives 1 second.
    const int frameBytes = device.BytesPerSample() * device.Channels();
    if (frameBytes > 0 && device.Frequency() > 0) {
        clip->mLength = static_cast<float>(static_cast<double>(clip->mChunk->alen) / frameBytes /
                                           device.Frequency());
    }
    return clip;
}

AudioClip::~AudioClip() {
    if (mChunk != nullptr) {
        Mix_FreeChunk(mChunk);
    }
}

std::shared_ptr<MusicClip> MusicClip::Load(const std::filesystem::path& path, std::string* error) {
    auto music = std::shared_ptr<MusicClip>(new MusicClip());
    music->mName = path.stem().string();
    if (!AudioDevice::Instance().EnsureOpen()) {
        return music;
    }
    music->mMusic = Mix_LoadMUS(path.string().c_str());
    if (music->mMusic == nullptr) {
        SetError(error, "music not readable: " + path.string() + ": " + Mix_GetError());
        return nullptr;
    }
    const double duration = Mix_MusicDuration(music->mMusic);
    music->mLength = duration > 0.0 ? static_cast<float>(duration) : 0.0f;
    return music;
}

MusicClip::~MusicClip() {
    if (mMusic != nullptr) {
        // Playback must end before the track is freed, but a different current track keeps
        // playing.
        if (gCurrentMusic == this) {
            Mix_HaltMusic();
            gCurrentMusic = nullptr;
        }
        Mix_FreeMusic(mMusic);
    }
}

void MusicClip::Play(bool loop) {
    if (mMusic == nullptr || !AudioDevice::Instance().IsOpen()) {
        return;
    }
    Mix_VolumeMusic(static_cast<int>(mVolume * MIX_MAX_VOLUME));
    if (Mix_PlayMusic(mMusic, loop ? -1 : 1) == 0) {
        gCurrentMusic = this;
    }
}

void MusicClip::Stop() {
    if (gCurrentMusic == this) {
        Mix_HaltMusic();
        gCurrentMusic = nullptr;
    }
}

bool MusicClip::IsPlaying() const {
    // gCurrentMusic stays set after a track ends by itself, so the mixer is asked as well.
    return gCurrentMusic == this && Mix_PlayingMusic() != 0;
}

void MusicClip::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    // While this track is not current the value is only stored, and Play applies it later. A
    // volume of 0.5 becomes 64 of MIX_MAX_VOLUME (128).
    if (gCurrentMusic == this) {
        Mix_VolumeMusic(static_cast<int>(mVolume * MIX_MAX_VOLUME));
    }
}

}  // namespace engine
