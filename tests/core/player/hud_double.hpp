#pragma once

#include <cstdint>
#include <functional>

#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"

namespace pallamore::testing {

// The base of the tests' HUD doubles: registered as the HUD for its lifetime; gems go straight
// into the wallet, badges do nothing and a quest-complete notice is dismissed at once. Doubles
// override what their tests look at.
class HudDouble : public GameUiPort {
  public:
    HudDouble() { mPrevious = SetGameUI(this); }
    ~HudDouble() override { SetGameUI(mPrevious); }
    HudDouble(const HudDouble&) = delete;
    HudDouble& operator=(const HudDouble&) = delete;

    void GainDia(std::uint64_t amount) override {
        UserDataManager::instance().userEnc()->Gem += amount;
    }
    void SetShowQuestBadge(bool) override {}
    void SetSwapButtonBlink(bool) override {}
    void CheckChefHireBadge() override {}
    void ShowQuestCompleteDialog(const MsgQuest&, std::function<void()> onDismiss) override {
        if (onDismiss) {
            onDismiss();
        }
    }

  private:
    GameUiPort* mPrevious = nullptr;
};

}  // namespace pallamore::testing
