/*
 * Plays sound effects and one background music at a time through audio sources held in the
 * component's fields. WireChildren fills the empty fields from child objects, and the two Source
 * functions then map a clip to its field for the play and stop methods. PlayFx and PlayBG first
 * ask the player's record for the mute switch and play nothing while there is no record.
 * mPlayingBG remembers the current music, so PlayBG, StopBG and SetMuted act on the same source.
 * Delays, fades and the removal of temporary copies run as tasks.
 */
#include "core/world/sound_manager.hpp"

#include <utility>

#include "core/player/user_data_manager.hpp"
#include "engine/scene/game_object.hpp"

namespace pallamore {

SoundManager* SoundManager::instance = nullptr;

void SoundManager::Describe(engine::TypeBuilder<SoundManager>& type) {
    type.Field("BGM_Noraml", &SoundManager::BGM_Noraml)
        .Field("BGM_Boost", &SoundManager::BGM_Boost)
        .Field("Button", &SoundManager::Button)
        .Field("Collect_Btn", &SoundManager::Collect_Btn)
        .Field("Collect_Coin", &SoundManager::Collect_Coin)
        .Field("Build", &SoundManager::Build)
        .Field("Chef_Succ", &SoundManager::Chef_Succ)
        .Field("Chef_Fail", &SoundManager::Chef_Fail)
        .Field("Skill_Gold", &SoundManager::Skill_Gold)
        .Field("Bulldozer", &SoundManager::Bulldozer);
}

void SoundManager::OnCreate() {
    WireChildren();
    ClaimInstance(instance, *this);
}

void SoundManager::OnStart() {
    // Second pass for children that could not be found at creation; fields already filled are
    // kept.
    WireChildren();
}

void SoundManager::WireChildren() {
    // A source not set up by the layout is the one on the child named after the field.
    const std::pair<const char*, engine::Handle<engine::AudioSource>*> slots[] = {
        {"BGM_Noraml", &BGM_Noraml},   {"BGM_Boost", &BGM_Boost},       {"Button", &Button},
        {"Collect_Btn", &Collect_Btn}, {"Collect_Coin", &Collect_Coin}, {"Build", &Build},
        {"Chef_Succ", &Chef_Succ},     {"Chef_Fail", &Chef_Fail},       {"Skill_Gold", &Skill_Gold},
        {"Bulldozer", &Bulldozer}};
    for (const auto& [name, slot] : slots) {
        if (!*slot) {
            if (engine::GameObject* child = Owner().FindChild(name)) {
                *slot = child->GetComponent<engine::AudioSource>();
            }
        }
    }
}

void SoundManager::OnDestroy() {
    ReleaseInstance(instance, *this);
}

const bool* SoundManager::Muted() const {
    const MsgUser* user = RulesPlayer(mUsers).user();
    return user != nullptr ? &user->is_muted : nullptr;
}

engine::AudioSource* SoundManager::Source(FX clip) const {
    switch (clip) {
        case FX::Button:
            return Button.Get();
        case FX::Collect_Btn:
            return Collect_Btn.Get();
        case FX::Collect_Coin:
            return Collect_Coin.Get();
        case FX::Build:
            return Build.Get();
        case FX::Chef_Succ:
            return Chef_Succ.Get();
        case FX::Chef_Fail:
            return Chef_Fail.Get();
        case FX::Skill_Gold:
            return Skill_Gold.Get();
        case FX::Bulldozer:
            return Bulldozer.Get();
    }
    return nullptr;
}

engine::AudioSource* SoundManager::Source(BG clip) const {
    return clip == BG::BG_NORMAL  ? BGM_Noraml.Get()
           : clip == BG::BG_BOOST ? BGM_Boost.Get()
                                  : nullptr;
}

void SoundManager::PlayFx(FX clip, bool duplicate) {
    const bool* muted = Muted();
    if (muted == nullptr || *muted) {
        return;
    }
    engine::AudioSource* source = Source(clip);
    if (source == nullptr) {
        return;
    }
    // With duplicate false a sound still playing is cut off and starts again. With duplicate true
    // it is left to finish, and the new one plays over it on a temporary object below.
    if (!duplicate || !source->IsPlaying()) {
        source->Stop();
        source->Play();
        return;
    }
    auto& sfx = engine::GameObject::Create("Sfx");
    auto& copy = sfx.AddComponent<engine::AudioSource>();
    copy.SetClipPath(source->ClipPath());
    copy.SetVolume(source->Volume());
    copy.Play();
    // The copy lives as long as its clip; without this task each overlapping sound would leave an
    // object behind.
    StartTask(DropAfter(engine::Handle<engine::GameObject>(sfx), copy.ClipLength()));
}

engine::Task SoundManager::DropAfter(engine::Handle<engine::GameObject> object, float seconds) {
    co_await engine::WaitSeconds{static_cast<double>(seconds)};
    // The object may be destroyed by others during the wait, so the handle is resolved again
    // afterwards.
    if (engine::GameObject* o = object.Get()) {
        o->Destroy();
    }
}

void SoundManager::StopFx(FX clip) {
    engine::AudioSource* source = Source(clip);
    if (source != nullptr && source->IsPlaying()) {
        source->Stop();
    }
}

void SoundManager::PlayBG(BG clip) {
    // Without a player record yet there is no mute switch to obey: the music waits.
    const bool* muted = Muted();
    if (muted == nullptr || *muted) {
        return;
    }
    engine::AudioSource* chosen = Source(clip);
    if (engine::AudioSource* playing = mPlayingBG.Get()) {
        // Asking for the music already chosen must not restart it from the beginning.
        if (playing == chosen) {
            return;
        }
        playing->Stop();
    }
    mPlayingBG = chosen;
    if (chosen != nullptr) {
        chosen->Play();
    }
}

void SoundManager::StopBG() {
    if (engine::AudioSource* playing = mPlayingBG.Get()) {
        playing->Stop();
    }
    mPlayingBG.Reset();
}

void SoundManager::SetMuted(bool muted) {
    // Changes only the volume, so muted music runs on silently. The player's record is not written
    // here; PlayFx and PlayBG read the switch from there.
    if (engine::AudioSource* playing = mPlayingBG.Get()) {
        playing->SetVolume(muted ? 0.0f : 1.0f);
    }
}

void SoundManager::PlayFxAfterDelay(FX clip, float delay) {
    StartTask(PlayAfter(clip, delay));
}

engine::Task SoundManager::PlayAfter(FX clip, float delay) {
    co_await engine::WaitSeconds{static_cast<double>(delay)};
    // The mute switch is read when the delay is over, not when the sound was ordered.
    PlayFx(clip, false);
}

engine::Task SoundManager::FadeOut(engine::Handle<engine::AudioSource> source) {
    engine::AudioSource* s = source.Get();
    if (s == nullptr) {
        co_return;
    }
    // A tenth of the starting volume per step, with a wait of twice the step in seconds: volume
    // 1.0 falls by 0.1 every 0.2 seconds and takes about two seconds, volume 0.5 about one.
    const float step = s->Volume() / 10.0f;
    while ((s = source.Get()) != nullptr && s->Volume() > 0.0f) {
        // A step that is not positive would never bring the volume down and the loop would not
        // end.
        if (!(step > 0.0f)) {
            break;
        }
        s->SetVolume(s->Volume() - step);
        co_await engine::WaitSeconds{2.0 * static_cast<double>(step)};
    }
    if ((s = source.Get()) != nullptr) {
        s->Stop();
    }
}

}  // namespace pallamore
