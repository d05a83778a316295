#pragma once

#include <cstdint>
#include <functional>

#include "engine/scene/task.hpp"
#include "engine/scene/vector3.hpp"

namespace pallamore {

struct MsgQuest;
struct MsgUserChef;

// The tutorial's fixed script, in order.
enum class TUTORIAL_STEP : int {
    FIRST_COMMENT,
    WAIT_FOR_GUEST,
    GUEST_ENTERED,
    WAIT_FOR_BUBBLE,
    TAP_BUBBLE,
    WAIT_FOR_GO_OUT,
    TAP_COLLECT_BTN,
    WAIT_FOR_COLLECT,
    TAP_FOOD_MENU_1,
    TAP_FOOD_UPGRADE,
    TAP_FOOD_UPGRADE2,
    TAP_STORE_MENU,
    TAP_STORE_UPGRADE,
    TAP_FOOD_MENU_2,
    TAP_FOOD_LEARN,
    TAP_CHEF_MENU,
    TAP_CHEF_TO_HIRE,
    TAP_NEGOTIATE_BTN,
    SLIDE_TO_MAX,
    TAP_NEGOTIATE_CONFIRM,
    WAIT_FOR_NEGO_RESULT,
    TAP_CHEF_LOCATE_BTN,
    TAP_STORE_TO_LOCATE,
    TAP_BUILD_BTN,
    TAP_BUILD_CONFIRM,
    TAP_SKILL_SWAP_BTN,
    TAP_SKILL_USE_BTN1,
    TAP_SKILL_USE_BTN2,
    TAP_SKILL_SWAP_BTN2,
    EXPLAIN_SKILL_MENU,
    EXPLAIN_QUEST_MENU,
    TAP_BALLON,
    LAST_COMMENT,
};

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
    // Refreshes the chef hire badge; whether applicants wait (false while it is not checked).
    virtual bool CheckChefHireBadge() = 0;
    // Opens the quest-complete dialog; `onDismiss` runs once when it closes, whatever the result.
    virtual void ShowQuestCompleteDialog(const MsgQuest& quest,
                                         std::function<void()> onDismiss) = 0;

    // ---- What the restaurant world needs of the HUD --------------------------------------------
    // The HUD overrides every one of these; the defaults are what the world sees of an absent
    // HUD (nothing showing, nothing done).

    // The tutorial overlay runs (no guests spawn, no saves, swipes ignored).
    virtual bool IsTutorialShowing() const { return false; }
    // One of the six menu panels is open.
    virtual bool IsMenuShowing() const { return false; }
    // The chat dialog is open, or "RootDialog" has a child.
    virtual bool IsDialogShowing() const { return false; }
    // The tutorial's current step (FIRST_COMMENT without an overlay); moving it to `step`
    // (nothing without an overlay).
    virtual TUTORIAL_STEP GetTutorialStep() const { return TUTORIAL_STEP::FIRST_COMMENT; }
    virtual void StartTutorialStep(TUTORIAL_STEP step) { (void)step; }
    // Puts the tutorial's arrow at a world position.
    virtual void SetTutorialArrowPos(float x, float y, float z) {
        (void)x;
        (void)y;
        (void)z;
    }
    // Opens the build dialog (unless a dialog shows).
    virtual void ShowBuildDialog() {}
    // Re-evaluates every active-skill button.
    virtual void CheckSkillButtons() {}
    // Shows the cancel-placement button exactly when `show` and the tutorial does not show.
    virtual void ShowLocateCancelBtn(bool show) { (void)show; }
    // Opens the chef panel on its list and clears the world's selected chef.
    virtual void ShowChefList() {}
    // Revenue label and the revenue quest (running boost skills divided out).
    virtual void UpdateRevenuePerSecond(std::uint64_t value) { (void)value; }
    virtual void UpdateGoldLabel() {}
    virtual void UpdateDiaLabel() {}
    // The animated wallet gain: about 25 steps, one per frame; no save.
    virtual void GainMoney(std::uint64_t amount) { (void)amount; }
    // Adds at once what the running animated gains have still to add (before a last save).
    virtual void LandGoldInFlight() {}
    // The collect button starts blinking.
    virtual void BlinkCollectBtn() {}
    // The coin-shower routine, for the caller to run as its own task.
    virtual engine::Task ShowCoinEffect() { co_return; }
    // Store and chef panels: refresh when open (the chef list also re-checks its badges).
    virtual void RefreshStoreList() {}
    virtual void ReloadStoreList() {}
    virtual void RefreshChefList() {}
    // The chef level-up dialog; it applies the level-up at once and saves.
    virtual void ShowChefLevelupDialog(MsgUserChef& chef) { (void)chef; }
    // The HUD's ground marker in the world camera's space (z = 0).
    virtual engine::Vec3 GetGroundEdge() const { return {}; }
};

// The registered HUD (the GameUiPort slot of engine::Services()), or null.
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
