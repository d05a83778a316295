/*
 * Shows a list of sprite names one after another on a canvas image or, without one, on a sprite.
 * OnUpdate moves mIndex once the time in mUpdate has passed, and UpdateSprite shows that frame and
 * sets the next due time. The sign of framerate gives the direction, and the component's enabled
 * flag serves as the running state that Play and Pause switch.
 */
#include <cmath>

#include "core/world/effects.hpp"
#include "engine/world_canvas/canvas_ui.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/ui/sprite.hpp"

namespace pallamore {

void SpriteFrameAnimation::Describe(engine::TypeBuilder<SpriteFrameAnimation>& type) {
    type.Field("framerate", &SpriteFrameAnimation::framerate)
        .Field("ignoreTimeScale", &SpriteFrameAnimation::ignoreTimeScale)
        .Field("loop", &SpriteFrameAnimation::loop)
        .Field("frames", &SpriteFrameAnimation::frames)
        .Field("hideWhenFinished", &SpriteFrameAnimation::hideWhenFinished)
        .Method("Play", &SpriteFrameAnimation::Play)
        .Method("Pause", &SpriteFrameAnimation::Pause)
        .Method("ResetToBeginning", &SpriteFrameAnimation::ResetToBeginning);
}

std::int32_t SpriteFrameAnimation::FirstIndex() const {
    return framerate < 0 ? static_cast<std::int32_t>(frames.size()) - 1 : 0;
}

double SpriteFrameAnimation::Now() const {
    return ignoreTimeScale ? engine::Time::RealTimeSeconds() : engine::Time::GameTimeSeconds();
}

void SpriteFrameAnimation::OnStart() {
    // The first run starts at the first frame of its direction (the last for a negative rate).
    mIndex = FirstIndex();
    Play();
}

void SpriteFrameAnimation::Play() {
    if (frames.empty()) {
        return;
    }
    // A finished run leaves the index outside the list, and a pause on the last frame leaves it
    // one step from there; both start over. A pause in the middle goes on from the frame it
    // stopped at.
    if (!Enabled() && !loop) {
        const std::int32_t next = framerate > 0 ? mIndex + 1 : mIndex - 1;
        if (next < 0 || next >= static_cast<std::int32_t>(frames.size())) {
            mIndex = FirstIndex();
        }
    }
    SetEnabled(true);
    UpdateSprite();
}

void SpriteFrameAnimation::Pause() {
    SetEnabled(false);
}

void SpriteFrameAnimation::ResetToBeginning() {
    mIndex = FirstIndex();
    UpdateSprite();
}

void SpriteFrameAnimation::UpdateSprite() {
    // The components are looked up once, so an image or sprite added after the first call is not
    // noticed.
    if (!mSearched) {
        mSearched = true;
        mImage = engine::Handle<engine::CanvasImage>(GetComponent<engine::CanvasImage>());
        mSprite = engine::Handle<engine::Sprite>(GetComponent<engine::Sprite>());
    }
    engine::CanvasImage* image = mImage.Get();
    engine::Sprite* sprite = mSprite.Get();
    if (image == nullptr && sprite == nullptr) {
        SetEnabled(false);
        return;
    }
    if (frames.empty()) {
        return;
    }
    // The rate may have changed its sign since the index was set: start over inside the frames.
    if (mIndex < 0 || mIndex >= static_cast<std::int32_t>(frames.size())) {
        mIndex = FirstIndex();
    }
    if (framerate != 0) {
        // The rate is in frames per second and its sign does not matter here: 10 and -10 both give
        // 0.1 seconds.
        mUpdate = Now() + std::fabs(1.0 / static_cast<double>(framerate));
    }
    mShown = frames[static_cast<std::size_t>(mIndex)];
    if (image != nullptr) {
        image->SetSprite(mShown);
    } else {
        sprite->SetSpriteName(mShown);
    }
}

void SpriteFrameAnimation::OnUpdate() {
    if (frames.empty() || framerate == 0) {
        return;
    }
    const double time = Now();
    if (time <= mUpdate) {
        return;
    }
    // Moves by one frame per update however late it is, so a long delay slows the animation
    // instead of skipping frames.
    mUpdate = time;
    const auto count = static_cast<std::int32_t>(frames.size());
    mIndex += framerate > 0 ? 1 : -1;
    if (loop) {
        // The remainder of a negative number is negative in C++, hence the added count. With 3
        // frames, -1 becomes 2 and 3 becomes 0.
        mIndex = ((mIndex % count) + count) % count;
    } else if (mIndex < 0 || mIndex >= count) {
        SetEnabled(false);
        if (hideWhenFinished) {
            Owner().SetActive(false);
        }
        return;
    }
    UpdateSprite();
}

}  // namespace pallamore
