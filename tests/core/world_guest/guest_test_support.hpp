#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/tip.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/random.hpp"
#include "tests/core/player/hud_double.hpp"
#include "tests/core/player/test_world.hpp"

namespace pallamore {
class Guest;
class Store;
}  // namespace pallamore

namespace pallamore::testing {

// The fixture's in-memory assets (data documents, sprites) first, then the game's layout files
// and pictures under resources/.
class LayoutProvider final : public ResourceProvider {
  public:
    LayoutProvider();
    std::shared_ptr<const Asset> Find(std::string_view path, AssetKind kind) override;
    engine::GameObject* Instantiate(const Asset& objectTemplate,
                                    engine::GameObject* parent) override;

  private:
    std::shared_ptr<MemoryResourceProvider> mMemory;
    std::unique_ptr<ResourceProvider> mEngine;
};

// A HUD double with the real arithmetic of the money gain (straight into the wallet) and a
// tutorial whose step the test sets; it records every step change and the tutorial's end.
class FakeHud final : public HudDouble, public TutorialFinisher {
  public:
    bool IsTutorialShowing() const override { return tutorialShowing; }
    TUTORIAL_STEP GetTutorialStep() const override { return step; }
    void StartTutorialStep(TUTORIAL_STEP next) override {
        step = next;
        steps.push_back(next);
    }
    void GainMoney(std::uint64_t amount) override {
        UserDataManager::instance().userEnc()->Gold += amount;
        gains.push_back(amount);
    }
    void FinishTutorial() override {
        tutorialShowing = false;
        ++finished;
    }

    bool tutorialShowing = false;
    TUTORIAL_STEP step = TUTORIAL_STEP::FIRST_COMMENT;
    std::vector<TUTORIAL_STEP> steps;
    std::vector<std::uint64_t> gains;
    int finished = 0;
};

// The fixture's game data and a player who owns the first Korean dish at `foodLevel` (0: not
// owned), a scene world that finds the game's layout files, the HUD double and a fixed seed.
class GuestWorldTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 0.125f;  // exact in binary: frame counts are exact times

    GuestWorldTest();
    ~GuestWorldTest() override;

    // Replaces the game data with the fixture's, changed by `edit`.
    void ReloadData(const std::function<void(MsgGameData&)>& edit);
    void SetFoodLevel(std::uint32_t level);
    MsgUser& User() { return *UserDataManager::instance().user(); }
    void Step(int frames = 1, float seconds = kFrame) {
        for (int i = 0; i < frames; ++i)
            mScene.Step(static_cast<double>(seconds));
    }
    // Steps until `done` holds; false when it still does not after `limit` frames.
    bool StepUntil(const std::function<bool()>& done, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            mScene.Step(static_cast<double>(kFrame));
        }
        return done();
    }
    engine::GameObject* Instantiate(std::string_view path, engine::GameObject* parent = nullptr);

    // A store on floor 1 of the first region selling the first Korean dish (its till holds
    // nothing, so it brings in no guests of its own), with its "RootGuest".
    Store& MakeStore();
    // A guest of the first kind ordering the first Korean dish, brought into `store` (or, without
    // a store, put under a bare "RootGuest") as a store brings a guest in.
    Guest& BringInGuest(Store* store, float waitingTime);
    // The object pool over the game's templates, with the guest kind "guest_1" in the game data;
    // filled by a first (empty) frame.
    void MakePool(const std::function<void(MsgGameData&)>& edit = {});

    ScopedTestWorld mData;
    std::shared_ptr<ResourceProvider> mPreviousProvider;
    engine::World mScene;
    FakeHud mHud;
};

}  // namespace pallamore::testing
