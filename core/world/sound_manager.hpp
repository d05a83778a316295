#pragma once

#include <string_view>

#include "core/managers/scene_manager.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/task.hpp"

namespace pallamore {

class UserDataManager;

// The game's eight sound effects and its two background musics. The ten audio sources (clips,
// volumes, looping) are set up with the scene object; the mute switch is the player record's
// `is_muted`.
class SoundManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SoundManager";
    static void Describe(engine::TypeBuilder<SoundManager>& type);

    enum class FX {
        Button = 0,
        Collect_Btn = 1,
        Collect_Coin = 2,
        Build = 3,
        Chef_Succ = 4,
        Chef_Fail = 5,
        Skill_Gold = 6,
        Bulldozer = 7
    };
    enum class BG { BG_NORMAL = 0, BG_BOOST = 1 };

    static SoundManager* instance;

    // The player manager whose record holds the mute switch (tests); null = the game's.
    void SetUserDataManager(UserDataManager* users) { mUsers = users; }

    void PlayFx(FX clip, bool duplicate);
    void StopFx(FX clip);
    void PlayBG(BG clip);
    void StopBG();
    void SetMuted(bool muted);
    void PlayFxAfterDelay(FX clip, float delay);
    engine::Task FadeOut(engine::Handle<engine::AudioSource> source);
    void PlaySingle(FX clip) { (void)clip; }

    engine::AudioSource* Source(FX clip) const;
    engine::AudioSource* Source(BG clip) const;
    engine::AudioSource* PlayingBG() const { return mPlayingBG.Get(); }

    engine::Handle<engine::AudioSource> BGM_Noraml;
    engine::Handle<engine::AudioSource> BGM_Boost;
    engine::Handle<engine::AudioSource> Button;
    engine::Handle<engine::AudioSource> Collect_Btn;
    engine::Handle<engine::AudioSource> Collect_Coin;
    engine::Handle<engine::AudioSource> Build;
    engine::Handle<engine::AudioSource> Chef_Succ;
    engine::Handle<engine::AudioSource> Chef_Fail;
    engine::Handle<engine::AudioSource> Skill_Gold;
    engine::Handle<engine::AudioSource> Bulldozer;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    // Takes the source of the child named after each field that the layout left empty.
    void WireChildren();
    // The player record's mute switch; null when there is no record yet.
    const bool* Muted() const;
    engine::Task PlayAfter(FX clip, float delay);
    engine::Task DropAfter(engine::Handle<engine::GameObject> object, float seconds);

    engine::Handle<engine::AudioSource> mPlayingBG;
    UserDataManager* mUsers = nullptr;
};

}  // namespace pallamore
