#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "engine/scene/world.hpp"
#include "tests/core/player/player_test_base.hpp"

namespace pallamore::testing {

// A HUD double that keeps the real arithmetic of the few operations the rules rely on: gems go
// into the wallet and the record is saved; dialogs are held open until the test closes them.
class FakeGameUi final : public GameUiPort {
  public:
    explicit FakeGameUi(UserDataManager& users) : mUsers(users) { mPrevious = SetGameUI(this); }
    ~FakeGameUi() override { SetGameUI(mPrevious); }

    void GainDia(std::uint64_t amount) override {
        mUsers.userEnc()->Gem += amount;
        mUsers.SaveUser();
    }
    void SetShowQuestBadge(bool show) override { questBadge = show; }
    void SetSwapButtonBlink(bool blink) override { blinks.push_back(blink); }
    void CheckChefHireBadge() override { ++hireBadgeChecks; }
    void ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) override {
        dialogs.push_back(quest.uid);
        dismiss.push_back(std::move(onDismiss));
    }

    bool questBadge = false;
    std::vector<bool> blinks;
    int hireBadgeChecks = 0;
    std::vector<std::uint32_t> dialogs;
    std::vector<std::function<void()>> dismiss;

  private:
    UserDataManager& mUsers;
    GameUiPort* mPrevious = nullptr;
};

// A new player over the fixture world, a scene world and the HUD double.
class RulesTest : public PlayerTest {
  protected:
    void SetUp() override {
        NewPlayer();
        mServices.events->clear();
    }
    // Replaces the game data with the fixture's, changed by `edit`.
    void ReloadData(const std::function<void(MsgGameData&)>& edit) {
        MsgGameData doc = MakeGameData();
        edit(doc);
        auto status = GameDataManager::instance().LoadGameDataFromDocument(std::move(doc));
        ASSERT_TRUE(status) << status.Error();
    }
    MsgUser& User() { return *mManager->user(); }
    std::vector<std::string> EventIds() const {
        std::vector<std::string> ids;
        for (const auto& e : Events())
            ids.push_back(e.id);
        return ids;
    }

    engine::World mScene;
    FakeGameUi mUi{*mManager};
};

}  // namespace pallamore::testing
