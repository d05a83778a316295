/*
 * Plays an effect clip through SDL_mixer, remembering the channel of the last Play. Channels are
 * shared, so a remembered number proves nothing by itself: IsPlaying also compares the chunk, and
 * the other methods ask it before touching the channel.
 */
#include "engine/audio/sound_player.hpp"

#include <SDL_mixer.h>

#include <algorithm>

namespace engine {

SoundPlayer::~SoundPlayer() {
    Stop();
}

void SoundPlayer::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip != mClip) {
        Stop();
        mClip = std::move(clip);
    }
}

bool SoundPlayer::IsPlaying() const {
    if (mChannel < 0 || mClip == nullptr || mClip->Chunk() == nullptr ||
        !AudioDevice::Instance().IsOpen()) {
        return false;
    }
    // The channel may have been taken over by another player once this sound ended.
    return Mix_Playing(mChannel) != 0 && Mix_GetChunk(mChannel) == mClip->Chunk();
}

void SoundPlayer::Play() {
    if (mClip == nullptr || mClip->Chunk() == nullptr || !AudioDevice::Instance().IsOpen()) {
        return;
    }
    // A sound still playing restarts on its own channel; otherwise the old number may belong to
    // another player and a new one is allocated.
    if (IsPlaying()) {
        Mix_HaltChannel(mChannel);
    } else {
        mChannel = AudioDevice::Instance().AllocateChannel();
    }
    if (mChannel < 0) {
        return;
    }
    Mix_Volume(mChannel, static_cast<int>(mVolume * MIX_MAX_VOLUME));
    // SDL_mixer repeats without end for -1 and plays once for 0.
    if (Mix_PlayChannel(mChannel, mClip->Chunk(), mLoop ? -1 : 0) < 0) {
        mChannel = -1;
    }
}

void SoundPlayer::Stop() {
    if (IsPlaying()) {
        Mix_HaltChannel(mChannel);
    }
    mChannel = -1;
}

void SoundPlayer::SetVolume(float volume) {
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (IsPlaying()) {
        Mix_Volume(mChannel, static_cast<int>(mVolume * MIX_MAX_VOLUME));
    }
}

}  // namespace engine
