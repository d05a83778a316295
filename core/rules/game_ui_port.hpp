#pragma once

#include <cstdint>
#include <functional>

namespace pallamore {

struct MsgQuest;

// What the game rules and the world need of the HUD ("UI Root" with its GameUI). The HUD
// registers itself with SetGameUI when it starts and unregisters when it goes; while none is
// registered the calls are skipped (FindGameUI returns null).
class GameUiPort {
  public:
    virtual ~GameUiPort() = default;

    // Adds gems to the wallet, refreshes the gem label and saves the player record.
    virtual void GainDia(std::uint64_t amount) = 0;
    // The quest badge of the HUD's quest button.
    virtual void SetShowQuestBadge(bool show) = 0;
    // Makes the skill swap button blink (or stop).
    virtual void SetSwapButtonBlink(bool blink) = 0;
    // Refreshes the chef hire badge.
    virtual void CheckChefHireBadge() = 0;
    // Opens the quest-complete dialog; `onDismiss` runs once when it closes, whatever the result.
    virtual void ShowQuestCompleteDialog(const MsgQuest& quest,
                                         std::function<void()> onDismiss) = 0;
};

// The registered HUD, or null.
GameUiPort* FindGameUI();
// Registers (or with null, forgets) the HUD. Returns the previous one.
GameUiPort* SetGameUI(GameUiPort* ui);

// What the skill rules need of the world (GameScene): a skill starts or ends.
class SkillListener {
  public:
    virtual ~SkillListener() = default;
    virtual void SkillActivated(std::uint32_t skillUid) = 0;
    virtual void SkillDeactivated(std::uint32_t skillUid) = 0;
};

SkillListener* FindSkillListener();
SkillListener* SetSkillListener(SkillListener* listener);

}  // namespace pallamore
