#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/rules/game_ui_port.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/hud/hud_rules.hpp"

namespace engine {
class Label;
}  // namespace engine

namespace pallamore {

// What the HUD needs of the world controller and of the services that arrive with other parts of
// the game (world, sound, adverts, chat). The world and the online code fill the hooks they own
// when they start; an empty hook is skipped (queries answer false / 0).
struct HudServices {
    // World (GameScene).
    std::function<bool()> isLocateMode;
    std::function<void()> cancelChefLocateMode;
    std::function<std::uint64_t()> totalGoldInStores;
    std::function<void()> collectAll;
    std::function<void()> setAllStoresFull;
    std::function<void(bool)> enableScroll;
    // Sound effects by FX number (Button 0, Collect_Btn 1, Collect_Coin 2) and the mute switch.
    std::function<void(int fx, float delaySeconds)> playFx;
    std::function<void(bool muted)> setMuted;
    // Adverts: a reward video is on screen.
    std::function<bool()> isShowingRewardVideo;
    // Running boost skills: the value of the player's level of the guest-up / price-up skill, or
    // empty when that skill does not run.
    std::function<std::optional<float>()> guestUpValue;
    std::function<std::optional<float>()> priceUpValue;
    // The chat window: open (active) and closing it.
    std::function<bool()> isChatWindowActive;
    std::function<void()> closeChatWindow;
    // Local notifications (default: the platform facade) and leaving the application.
    std::function<void(const std::string& key, const std::string& date, const std::string& msg)>
        addLocalPush;
    std::function<void(const std::string& key)> removeLocalPush;
    std::function<void()> quitApplication;
    std::function<void(const std::string& url)> openUrl;

    static HudServices& Current();
};

// The HUD controller on "UI Root": labels, money, menus, settings, the dialog root and its depth
// rule, the back key and the quit dialog.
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
    bool IsMenuShowing() const;
    bool IsDialogShowing() const;
    engine::GameObject* ShowDialog(const std::string& title, const std::string& msg);
    void SetLoadingVisible(bool visible, const char* msg);

    // ---- Money -------------------------------------------------------------------------------
    void GainMoney(std::uint64_t amount);
    void SpendMoney(std::uint64_t amount);
    void GainDia(std::uint64_t amount) override;

    // ---- Badges and the swap button (what the game rules call) -------------------------------
    void SetShowQuestBadge(bool show) override;
    void SetSwapButtonBlink(bool blink) override;
    void CheckChefHireBadge() override;
    // Until its own resource arrives the quest-complete notice is the single-button dialog.
    void ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) override;
    void UpdateGoldLabel();
    void UpdateDiaLabel();
    void UpdateRevenuePerSecond(std::uint64_t val);
    void OnBtnCollect(engine::GameObject* btn);
    // The coin shower: 64 pooled coins under the coin root over 17 frames. `onCoinShower`, when
    // set, replaces it (tests).
    engine::Task ShowCoinEffect();
    std::function<void()> onCoinShower;

    // ---- Settings, notifications, pause ----------------------------------------------------
    void OnBtnSetting();
    void HideSettingMenu();
    void OnBtnGameCenter();
    void HideGameCenterMenu();
    void OnBtnEnableCoinFx();
    void OnBtnEnableSound();
    void OnBtnEnablePush();
    void CheckCoinFxBtnImage();
    void CheckSoundBtnImage();
    void CheckPushBtnImage();
    void AddLocalPush();

    // ---- Tutorial ----------------------------------------------------------------------------
    // The tutorial overlay arrives later: StartTutorial is where it will be created. Until then
    // the HUD starts with the tutorial not running.
    void StartTutorial();
    bool mIsTutorialShowing = false;

    // ---- Back key and quit -------------------------------------------------------------------
    void RunBackKeyLadder();
    void ShowQuitDialog();
    bool mIsSkillMode = false;
    // Leaves skill mode (the skill buttons arrive with the skill panel).
    void OnBtnSwap();

    // Menu buttons whose panels arrive later do nothing yet.
    void OnBtnFood() {}
    void OnBtnChef() {}
    void OnBtnSkill() {}
    void OnBtnStore() {}
    void OnBtnQuest() {}
    void OnBtnShop() {}

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

  private:
    engine::Task ChangeMoney(std::uint64_t amount);
    engine::Task DisableButton(engine::Handle<engine::GameObject> button, float duration);
    engine::GameObject* RootDialog();
    void ToggleMenu(engine::Handle<engine::GameObject>& menu, std::string_view hideMethod);
    void RearmSettingHide();
    void SetToggleImage(std::string_view button, const std::string& sprite);
    void PlayFx(int fx, float delay = 0.0f) const;
    void OnAppPaused();
    void OnAppResumed();
    void ResetSocialNetworkData();

    engine::Handle<engine::Label> mMoneyLabel;
    engine::Handle<engine::Label> mDiaLabel;
    engine::Handle<engine::Label> mRevenuePerSecondLabel;
    engine::Handle<engine::GameObject> mRootDialog;
    engine::Handle<engine::GameObject> mRootCoin;
    engine::Handle<engine::GameObject> mRootSkillBtn;
    engine::Handle<engine::GameObject> mRootMenuBtn;
    engine::Handle<engine::GameObject> mCollectBtn;
    engine::Handle<engine::GameObject> mBtnLocateCancel;
    engine::Handle<engine::GameObject> mGamecenterMenu;
    engine::Handle<engine::GameObject> mSettingMenu;
    engine::Handle<engine::GameObject> mMenuPanels[6];
    engine::Handle<engine::GameObject> mDarkPanel;
    engine::Handle<engine::GameObject> mQuitDialog;
    float mTimeScaleOnTutorial = 1.0f;
    bool mShowQuestBadge = false;
};

void RegisterHudComponents();

}  // namespace pallamore
