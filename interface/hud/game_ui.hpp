#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/game_ui_port.hpp"
#include "core/world/tip.hpp"
#include "engine/input/gestures.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog_build.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/hud/hud_port.hpp"
#include "interface/hud/hud_rules.hpp"
#include "interface/ports/online_ports.hpp"
#include "interface/prompts/share_dialog.hpp"

namespace engine {
class Label;
}  // namespace engine

namespace pallamore {

struct MsgStore;
struct MsgUser;
struct MsgUserChef;
class GameScene;

// The tutorial overlay's side the HUD drives ("UI/Tutorial").
class TutorialOverlay {
  public:
    virtual ~TutorialOverlay() = default;
    virtual TUTORIAL_STEP CurrentStep() const = 0;
    virtual void GoToStep(TUTORIAL_STEP step) = 0;
    virtual void SetArrowPosition(float x, float y, float z) = 0;
    virtual void SetTextBoxActive(bool active) = 0;
    // True until the first step has shown; touches wait for it.
    virtual bool IsWaitingForFirstStep() const { return false; }
    // The current step was shown in this frame (by a button released with the same touch).
    virtual bool ShowedStepThisFrame() const { return false; }
};

// The dialogs' text check (the string table) and button sound (the HUD's) as the game has them.
// The HUD installs it when the start-up installed no dialog port; the start-up derives from it to
// add the platform's link opener.
class GameDialogPort : public DialogPort {
  public:
    bool HasText(std::string_view key) override;
    void PlayButtonFx() override;
};

// The HUD controller on "UI Root": labels, money, menus, settings, the dialog root and its depth
// rule, the back key and the quit dialog, and every operation the world calls on the HUD.
class GameUI : public engine::Component,
               public DialogHost,
               public GameUiPort,
               public TutorialFinisher,
               public ShareHost {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.GameUI";
    static void Describe(engine::TypeBuilder<GameUI>& type);

    static constexpr int kFxButton = 0;
    static constexpr int kFxCollectBtn = 1;
    static constexpr int kFxCollectCoin = 2;

    // ---- DialogHost ---------------------------------------------------------------------------
    int GetDialogDepth(engine::GameObject& dialog) override;
    int GetMaxDialogDepth() override;
    void HideAllMenu() override;
    void CheckAllBadegeToShow() override;
    bool IsTutorialShowing() const override { return mIsTutorialShowing; }

    // ---- Queries -----------------------------------------------------------------------------
    bool IsMenuShowing() const override;
    bool IsDialogShowing() const override;
    engine::GameObject* ShowDialog(const std::string& title, const std::string& msg);
    void SetLoadingVisible(bool visible, const char* msg) override;
    void SetButtonsEnabled(bool enable);
    // The ground marker "BottomMenu/GroundEdge" through the UI camera into the world camera.
    engine::Vec3 GetGroundEdge() const override;

    // ---- Money -------------------------------------------------------------------------------
    void GainMoney(std::uint64_t amount) override;
    void LandGoldInFlight() override;
    void SpendMoney(std::uint64_t amount);
    void GainDia(std::uint64_t amount) override;
    void UpdateGoldLabel() override;
    void UpdateDiaLabel() override;
    void UpdateRevenuePerSecond(std::uint64_t val) override;
    void GainResource();
    void OnBtnCollect(engine::GameObject* btn);
    void BlinkCollectBtn() override;
    // The coin shower: 64 pooled coins under the coin root over 17 frames. `onCoinShower`, when
    // set, replaces it (tests).
    engine::Task ShowCoinEffect() override;
    std::function<void()> onCoinShower;

    // ---- Badges, menus, skill mode, locate mode --------------------------------------------
    void SetShowQuestBadge(bool show) override;
    void SetSwapButtonBlink(bool blink) override;
    bool CheckChefHireBadge() override;
    // The badge rules; each is skipped (its badge left as it was) while the tutorial shows or
    // skill mode is on, the chef rules also while the chef panel is open.
    void CheckFoodBadge();
    void CheckChefLevelupBadge();
    void CheckStoreBadge();
    void CheckSkillBade();
    void CheckQuestBadge();
    void CheckSkillButtons() override;
    void ShowLocateCancelBtn(bool show) override;
    void OnBtnCancelLocate();
    void ShowChefList() override;
    void RefreshFoodList();
    void RefreshFoodList(int index);
    void RefreshStoreList() override;
    void RefreshStoreList(int index);
    void ReloadStoreList() override;
    void RefreshChefList() override;
    void RefreshChefList(int index);
    void RefreshSkillList();
    void HideAllBadges();

    // ---- Dialogs the world opens -------------------------------------------------------------
    void ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) override;
    void ShowBuildDialog() override;
    void OnStoreBuild(const MsgStore& store);
    void ShowChefLevelupDialog(MsgUserChef& chef) override;

    // ---- Settings, notifications, pause ----------------------------------------------------
    void OnBtnSetting();
    void HideSettingMenu();
    void OnBtnGameCenter();
    void HideGameCenterMenu();
    void OnBtnEnableCoinFx();
    void OnBtnEnableSound();
    void OnBtnEnablePush();
    void OnBtnEnableChat();
    void CheckCoinFxBtnImage();
    void CheckSoundBtnImage();
    void CheckPushBtnImage();
    void CheckChatBtnImage();
    void AddLocalPush();
    // Brings the HUD in line with a replaced player record.
    void Reset();

    // ---- Tutorial ----------------------------------------------------------------------------
    // The overlay is the resource "UI/Tutorial" under "UI Root".
    void StartTutorial();
    void FinishTutorial() override;
    TUTORIAL_STEP GetTutorialStep() const override;
    void StartTutorialStep(TUTORIAL_STEP step) override;
    void SetTutorialArrowPos(float x, float y, float z) override;
    void OnTouchUp();
    bool mIsTutorialShowing = false;

    // ---- Back key and quit -------------------------------------------------------------------
    void RunBackKeyLadder();
    void ShowQuitDialog();
    // The quit dialog cancelled in the tutorial: the overlay, the panel the dialog closed and the
    // step's time come back, so the step can still be played.
    void ReturnToTutorial();
    bool mIsSkillMode = false;
    void OnBtnSwap();
    // A skill button: the skill starts, or (cooling down) starts at once for gems.
    void OnSkill(engine::GameObject* obj);

    // Menu buttons whose panels arrive later only toggle their panel.
    void OnBtnFood();
    void OnBtnChef();
    void OnBtnSkill();
    void OnBtnStore();
    void OnBtnQuest();
    void OnBtnShop();
    // ---- Online hooks ----------------------------------------------------------------------
    // The start's check for a richer cloud copy of the player, and the choice between the two.
    void CheckCloudData();
    void ShowCloudDataExistDialog(const MsgUser& serverUserData);
    // The one-time social warning; `done` runs when it is over.
    void ShowSocialWarning(std::function<void()> done);
    // The age gate: `callback(old enough)` after OK; nothing after cancel.
    void ShowDatePicker(std::function<void(bool isEligible)> callback);
    void EnableChat(bool bEnable);
    void UpdateChat();
    void OnBtnChat();
    void OnBtnFacebook();
    void LoginToFacebook() override;
    void RequestBannerAd();
    void CheckAdReady();
    void OnBtnAd();
    void OnBtnAchievement();
    void ShowAchievementUI(std::function<void()> callback);
    void OnBtnRanking();
    // The one-time swipe hint.
    void ShowScrollTutorial();
    // Takes the swipe hint away (a panel opened over it: the hint has done its part).
    void DismissScrollTutorial();
    // A game-center sign-in started from the HUD is under way.
    bool bProcessedLogin = false;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

  private:
    // The switches' images, the wallet labels, the closed top menus, the skill buttons, the
    // badges and the hidden cancel-placement button, as OnStart and Reset leave them.
    void RefreshControls();
    engine::Task ChangeMoney(std::uint64_t amount);
    // Adds gold to the wallet's lower word and carries whole upper units.
    void AddToWallet(std::uint64_t amount);
    engine::Task DisableButton(engine::Handle<engine::GameObject> button, float duration);
    engine::GameObject* RootDialog();
    engine::GameObject* Panel(std::size_t index) const;
    // Refreshes the menu panel when it is open; false when it is not.
    bool RefreshPanelIfShown(std::size_t index);
    // The chef hire rule; true when it lit the badge (false also when skipped).
    bool UpdateChefHireBadge();
    bool BadgeChecksSkipped() const;
    void SetBadge(std::size_t badge, bool lit);
    void ToggleMenuPanel(std::size_t index, std::string_view openingCall);
    void ToggleMenu(engine::Handle<engine::GameObject>& menu, std::string_view hideMethod);
    void RearmSettingHide();
    void SetToggleImage(std::string_view button, const std::string& sprite);
    void SetChildActive(std::string_view path, bool active);
    void PlayFx(int fx, float delay = 0.0f) const;
    void OnAppPaused();
    void OnAppResumed();
    void ResetSocialNetworkData();
    // The player manager's next message about the save, when nothing else is open.
    void ShowSaveNotice();
    TutorialOverlay* Tutorial() const;
    engine::Task CheckCloudDataTask();
    void SettleCloudCheck();
    void ConfirmCloudChoice(engine::Handle<engine::GameObject> choice, bool useLocalData,
                            MsgUser cloudData);
    engine::Task AfterRealSeconds(double seconds, std::function<void()> then);
    engine::Task StartChatDialog();
    engine::Task ShowChatDialog();
    // The chat window is active, or asked for and opening within the next two frames.
    bool IsChatWindowUp() const;
    // Takes back a chat window still opening, as closing it would (the world drags again).
    void CancelChatOpening();
    engine::Task LoginProcess();
    engine::Task CheckAdReadyEverySecond();
    ChatSettings ChatSettingsFromGameData();

    // The gold the running gains have still to add, and the count of LandGoldInFlight calls (a
    // gain started before the last one stops adding).
    std::uint64_t mGoldInFlight = 0;
    std::uint64_t mGoldGainGeneration = 0;
    engine::Handle<engine::Label> mMoneyLabel;
    engine::Handle<engine::Label> mDiaLabel;
    engine::Handle<engine::Label> mRevenuePerSecondLabel;
    engine::Handle<engine::GameObject> mRootDialog;
    engine::Handle<engine::GameObject> mRootCoin;
    engine::Handle<engine::GameObject> mRootSkillBtn;
    engine::Handle<engine::GameObject> mRootMenuBtn;
    engine::Handle<engine::GameObject> mCollectBtn;
    engine::Handle<engine::GameObject> mBtnAd;
    engine::Handle<engine::GameObject> mBtnLocateCancel;
    engine::Handle<engine::GameObject> mGamecenterMenu;
    engine::Handle<engine::GameObject> mSettingMenu;
    engine::Handle<engine::GameObject> mBtnSwap;
    engine::Handle<engine::GameObject> mMenuPanels[6];
    engine::Handle<engine::GameObject> mBadges[5];
    engine::Handle<engine::GameObject> mTutorial;
    engine::Handle<engine::GameObject> mQuitDialog;
    engine::Handle<engine::GameObject> mMenuOnTutorialQuit;
    engine::Handle<engine::GameObject> mDarkPanel;
    engine::Handle<engine::GameObject> mChatDialog;
    engine::Handle<engine::GameObject> mChatPopup;
    float mTimeScaleOnTutorial = 1.0f;
    bool mShowQuestBadge = false;
    bool mChatWindowOpening = false;
    double mGameClock = 0.0;
    float mNextResourceGainTime = 0.0f;
    float mResourceGainInterval = 0.0f;
    engine::GestureSubscription mTouchUp;
};

void RegisterHudComponents();

}  // namespace pallamore
