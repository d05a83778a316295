/*
 * Plays music and effects through a sound manager that holds two music sources and one button
 * source, and checks what PlayingBG and the volume report. The manager reads the mute flag from
 * the player record, which is absent until a test calls NewPlayer. The last test adds a second
 * manager beside the first.
 */
#include "core/world/sound_manager.hpp"

#include <gtest/gtest.h>

#include "engine/scene/world.hpp"
#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {
namespace {

using BG = SoundManager::BG;
using FX = SoundManager::FX;

class SoundManagerTest : public PlayerTest {
  protected:
    void SetUp() override {
        auto& object = engine::GameObject::Create("SoundManager");
        mSound = &object.AddComponent<SoundManager>();
        mSound->SetUserDataManager(mManager.get());
        mSound->BGM_Noraml = Music(object, "BGM_Normal");
        mSound->BGM_Boost = Music(object, "BGM_Boost");
        mSound->Button = Music(object, "Button");
        mScene.Step(0.0);
    }
    static engine::AudioSource& Music(engine::GameObject& parent, const char* name) {
        auto& child = engine::GameObject::Create(name, &parent);
        return child.AddComponent<engine::AudioSource>();
    }

    engine::World mScene;
    SoundManager* mSound = nullptr;
};

TEST_F(SoundManagerTest, NothingBeforeThePlayerRecordExists) {
    mSound->PlayFx(FX::Button, false);
    mSound->PlayBG(BG::BG_NORMAL);
    EXPECT_EQ(mSound->PlayingBG(), nullptr);
    mSound->SetMuted(false);  // no music: nothing
    EXPECT_EQ(mSound->PlayingBG(), nullptr);
}

TEST_F(SoundManagerTest, MusicSwitchesObeyTheMuteSwitch) {
    NewPlayer();
    mManager->user()->is_muted = false;
    mSound->PlayBG(BG::BG_NORMAL);
    engine::AudioSource* normal = mSound->PlayingBG();
    ASSERT_EQ(normal, mSound->BGM_Noraml.Get());
    // Asking for the track that already plays keeps the same source as the current one.
    mSound->PlayBG(BG::BG_NORMAL);
    EXPECT_EQ(mSound->PlayingBG(), normal);

    // Muting sets the record's flag first and then tells the manager. The track stays the current
    // one at volume 0, so unmuting only has to raise the volume again.
    mManager->user()->is_muted = true;
    mSound->SetMuted(true);
    EXPECT_EQ(normal->Volume(), 0.0f);
    mSound->PlayBG(BG::BG_BOOST);  // ignored while muted
    EXPECT_EQ(mSound->PlayingBG(), normal);

    mManager->user()->is_muted = false;
    mSound->SetMuted(false);
    EXPECT_EQ(normal->Volume(), 1.0f);
    mSound->PlayBG(BG::BG_BOOST);
    EXPECT_EQ(mSound->PlayingBG(), mSound->BGM_Boost.Get());
    mSound->StopBG();
    EXPECT_EQ(mSound->PlayingBG(), nullptr);
}

TEST_F(SoundManagerTest, EffectWithoutSourceAndDelayedEffectAreSafe) {
    NewPlayer();
    mSound->PlayFx(FX::Bulldozer, false);  // no source set up
    mSound->PlayFx(FX::Button, true);
    // The five steps cover 0.5 s, well past the 0.15 s delay, so the waiting task must have ended
    // by the check.
    mSound->PlayFxAfterDelay(FX::Button, 0.15f);
    for (int i = 0; i < 5; ++i)
        mScene.Step(0.1);
    EXPECT_EQ(mSound->RunningTaskCount(), 0u);
}

TEST_F(SoundManagerTest, SecondManagerDestroysItsOwnObject) {
    auto& other = engine::GameObject::Create("SoundManager2");
    other.AddComponent<SoundManager>();
    // After this step the newcomer's object is gone, while the shared instance still points at the
    // fixture's manager.
    mScene.Step(0.0);
    EXPECT_EQ(mScene.FindPath("SoundManager2"), nullptr);
    EXPECT_EQ(SoundManager::instance, mSound);
}

}  // namespace
}  // namespace pallamore::testing
