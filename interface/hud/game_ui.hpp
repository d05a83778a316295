#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/game_ui_port.hpp"
#include "engine/input/gestures.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/hud/hud_port.hpp"
#include "interface/hud/hud_rules.hpp"

namespace engine {
class Label;
}  // namespace engine

namespace pallamore {

struct MsgStore;
struct MsgUserChef;
class GameScene;

// The build dialog's side the HUD drives ("UI/Dialog_Build"): the component on the dialog's
// object that implements it calls OnStoreBuild with the chosen store.
class StoreBuildDialog {
  public:
    virtual ~StoreBuildDialog() = default;
    std::function<void(const MsgStore& store)> OnStoreBuild;
};

// The chef level-up dialog's side the HUD drives ("UI/Dialog_LevelUp_Success"): SetChef applies
// the level-up at once and saves; OnDissMiss runs when it is confirmed.
class ChefLevelupDialog {
  public:
    virtual ~ChefLevelupDialog() = default;
    virtual void SetChef(MsgUserChef& userChef) = 0;
    std::function<void(bool confirmed)> OnDissMiss;
};

// The tutorial overlay's side the HUD drives ("UI/Tutorial").
class TutorialOverlay {
  public:
    virtual ~TutorialOverlay() = default;
    virtual TUTORIAL_STEP CurrentStep() const = 0;
    virtual void GoToStep(TUTORIAL_STEP step) = 0;
    virtual void SetArrowPosition(float x, float y, float z) = 0;
    virtual void SetTextBoxActive(bool active) = 0;
};

// The HUD controller on "UI Root": labels, money, menus, settings, the dialog root and its depth
// rule, the back key and the quit dialog, and every operation the world calls on the HUD.
class GameUI : public engine::Component, public DialogHost, public GameUiPort {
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
    void SetLoadingVisible(bool visible, const char* msg);
    void SetButtonsEnabled(bool enable);
    // The ground marker "BottomMenu/GroundEdge" through the UI camera into the world camera.
    engine::Vec3 GetGroundEdge() const override;

    // ---- Money -------------------------------------------------------------------------------
    void GainMoney(std::uint64_t amount) override;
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
    void CheckChefHireBadge() override;
    void CheckSkillButtons() override;
    void ShowLocateCancelBtn(bool show) override;
    void OnBtnCancelLocate();
    void ShowChefList() override;
    void RefreshFoodList();
    void RefreshStoreList() override;
    void ReloadStoreList() override;
    void RefreshChefList() override;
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
    // The overlay is the resource "UI/Tutorial"; while the layout has none the tutorial does not
    // run (nothing is created and the flag stays off).
    void StartTutorial();
    void FinishTutorial();
    TUTORIAL_STEP GetTutorialStep() const override;
    void StartTutorialStep(TUTORIAL_STEP step) override;
    void SetTutorialArrowPos(float x, float y, float z);
    void OnTouchUp();
    bool mIsTutorialShowing = false;

    // ---- Back key and quit -------------------------------------------------------------------
    void RunBackKeyLadder();
    void ShowQuitDialog();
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
    // Online hooks of later parts: nothing yet.
    void OnBtnFacebook() {}
    void OnBtnAd() {}
    void OnBtnChat() {}
    void OnBtnAchievement() {}

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

  private:
    // The switches' images, the wallet labels, the closed top menus, the skill buttons, the
    // badges and the hidden cancel-placement button, as OnStart and Reset leave them.
    void RefreshControls();
    engine::Task ChangeMoney(std::uint64_t amount);
    engine::Task DisableButton(engine::Handle<engine::GameObject> button, float duration);
    engine::GameObject* RootDialog();
    engine::GameObject* Panel(std::size_t index) const;
    // Refreshes the menu panel when it is open; false when it is not.
    bool RefreshPanelIfShown(std::size_t index);
    void ToggleMenuPanel(std::size_t index, std::string_view openingCall);
    void ToggleMenu(engine::Handle<engine::GameObject>& menu, std::string_view hideMethod);
    void RearmSettingHide();
    void SetToggleImage(std::string_view button, const std::string& sprite);
    void SetChildActive(std::string_view path, bool active);
    void PlayFx(int fx, float delay = 0.0f) const;
    void OnAppPaused();
    void OnAppResumed();
    void ResetSocialNetworkData();
    TutorialOverlay* Tutorial() const;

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
    engine::Handle<engine::GameObject> mDarkPanel;
    float mTimeScaleOnTutorial = 1.0f;
    bool mShowQuestBadge = false;
    double mGameClock = 0.0;
    float mNextResourceGainTime = 0.0f;
    float mResourceGainInterval = 0.0f;
    engine::GestureSubscription mTouchUp;
};

void RegisterHudComponents();

}  // namespace pallamore
