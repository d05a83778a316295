// The HUD controller: set-up, frame loop, dialog host, back key and quit.
#include "interface/hud/game_ui.hpp"

#include "data/records/text_keys.hpp"
#include "interface/dialogs/dialog_buy_region.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

namespace {

// The world's dialogs through the generic dialog builder.
class GameWorldDialogs final : public WorldDialogPort {
  public:
    engine::GameObject* ShowDialog(WorldDialogRequest request) override {
        engine::GameObject* object =
            Utils::ShowDialog(request.templatePath, request.title.c_str(), request.msg.c_str(),
                              request.okTitle ? request.okTitle->c_str() : nullptr,
                              request.cancelTitle ? request.cancelTitle->c_str() : nullptr,
                              request.pauseOnShow, request.blockTouch);
        if (auto* dialog = object != nullptr ? object->GetComponent<Dialog>() : nullptr) {
            dialog->OnDissMiss = std::move(request.onDismiss);
        }
        return object;
    }
};

// The player manager's HUD hooks: the tutorial's state from the dialog host (an absent HUD counts
// as "not showing"), the share offers through the share dialog, and the quit after the last save,
// asked of the main loop on its thread.
class HudPlayerPort final : public PlayerHudPort {
  public:
    bool IsTutorialShowing() override {
        const DialogHost* host = FindDialogHost();
        return host != nullptr && host->IsTutorialShowing();
    }
    void ShowShareDialog(ShareType type, const std::string& message,
                         const std::string& caption) override {
        Utils::ShowFacebookShareDialog(type, message, caption);
    }
    void QuitApplication() override {
        engine::PostToMainThread([] { hud_detail::QuitApplication(); });
    }
};

}  // namespace

bool GameDialogPort::HasText(std::string_view key) {
    try {
        return StringTable::ExistString(key);
    } catch (const StringTableError&) {
        return false;
    }
}

void GameDialogPort::PlayButtonFx() {
    if (dynamic_cast<GameUI*>(FindGameUI()) != nullptr) {
        Hud().PlayFx(GameUI::kFxButton, 0.0f);
    }
}

void GameUI::Describe(engine::TypeBuilder<GameUI>& type) {
    using engine::MethodAccess;
    type.Method("OnBtnFood", &GameUI::OnBtnFood)
        .Method("OnBtnChef", &GameUI::OnBtnChef)
        .Method("OnBtnSkill", &GameUI::OnBtnSkill)
        .Method("OnBtnStore", &GameUI::OnBtnStore)
        .Method("OnBtnQuest", &GameUI::OnBtnQuest)
        .Method("OnBtnShop", &GameUI::OnBtnShop)
        .Method("OnBtnCollect", &GameUI::OnBtnCollect, MethodAccess::NonPublic)
        .Method("OnBtnSwap", &GameUI::OnBtnSwap)
        .Method("OnSkill", &GameUI::OnSkill, MethodAccess::NonPublic)
        .Method("OnBtnCancelLocate", &GameUI::OnBtnCancelLocate)
        .Method("OnBtnGameCenter", &GameUI::OnBtnGameCenter)
        .Method("OnBtnSetting", &GameUI::OnBtnSetting)
        .Method("OnBtnAchievement", &GameUI::OnBtnAchievement)
        .Method("OnBtnFacebook", &GameUI::OnBtnFacebook)
        .Method("OnBtnAd", &GameUI::OnBtnAd)
        .Method("CheckAdReady", &GameUI::CheckAdReady, MethodAccess::NonPublic)
        .Method("OnBtnChat", &GameUI::OnBtnChat)
        .Method("HideSettingMenu", &GameUI::HideSettingMenu)
        .Method("HideGameCenterMenu", &GameUI::HideGameCenterMenu)
        .Method("OnBtnEnableSound", &GameUI::OnBtnEnableSound)
        .Method("OnBtnEnableChat", &GameUI::OnBtnEnableChat)
        .Method("OnBtnEnablePush", &GameUI::OnBtnEnablePush)
        .Method("OnBtnEnableCoinFx", &GameUI::OnBtnEnableCoinFx)
        .Field("mResourceGainInterval", &GameUI::mResourceGainInterval);
}

// ---- Set-up and frame --------------------------------------------------------------------------

void GameUI::OnCreate() {
    engine::GameObject& root = Owner();
    mMoneyLabel = LabelAt(root, "BottomMenu/RootMoney/Txt");
    mDiaLabel = LabelAt(root, "TopBar/RootDia/DiaLabel");
    mRevenuePerSecondLabel = LabelAt(root, "TopBar/RootRevenuePerSecond/Txt");
    mRootDialog = root.FindChild("RootDialog");
    mRootCoin = root.FindChild("RootCoin");
    mRootSkillBtn = root.FindChild("BottomMenu/RootSkillBtn");
    mRootMenuBtn = root.FindChild("BottomMenu/RootMenuBtn");
    mCollectBtn = root.FindChild("BottomMenu/RootMoney/BtnCollect");
    mBtnAd = root.FindChild("TopBar/BtnAd");
    mBtnLocateCancel = root.FindChild("BottomMenu/BtnCancelLocate");
    mGamecenterMenu = root.FindChild("TopBar/RootGameCenter/GameCenterMenu");
    mSettingMenu = root.FindChild("TopBar/RootSetting/SettingMenu");
    mBtnSwap = root.FindChild("BottomMenu/BtnSwap");
    for (std::size_t i = 0; i < kMenuPanels.size(); ++i) {
        mMenuPanels[i] = root.FindChild(kMenuPanels[i]);
    }
    if (engine::GameObject* menu = mRootMenuBtn.Get()) {
        for (std::size_t i = 0; i < kBadges.size(); ++i) {
            mBadges[i] = menu->FindChild(kBadges[i]);
        }
    }
    mDarkPanel = root.FindChild("DarkPanel");
    SetGameUI(this);
    // The player manager's HUD hooks, and the text check and the button sound of the dialogs,
    // come from the game's own services unless an owner installed its own before (texts already
    // fall back to the string table).
    auto& slots = engine::Services();
    if (slots.Find<PlayerHudPort>() == nullptr) {
        slots.Install<PlayerHudPort>(std::make_shared<HudPlayerPort>());
    }
    if (slots.Find<DialogPort>() == nullptr) {
        slots.Install<DialogPort>(std::make_shared<GameDialogPort>());
    }
    // The world's dialogs go through the generic dialog builder.
    slots.Install<WorldDialogPort>(std::make_shared<GameWorldDialogs>());

    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        skills->SetLocalPosition({0, 0, 0});
        skills->SetActive(false);
        for (engine::GameObject* button : skills->Children()) {
            ComponentExtensions::SetBtnHandler(*this, button, "OnSkill");
        }
    }
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"BottomMenu/RootMoney/BtnCollect/TxtCollect", text_keys::kStrBtnCollect},
        {"BottomMenu/BtnCancelLocate/Txt", text_keys::kStrCancel},
        {"BottomMenu/RootMenuBtn/BtnMenuFood/Title", text_keys::kStrTitleFood},
        {"BottomMenu/RootMenuBtn/BtnMenuChef/Title", text_keys::kStrTitleChef},
        {"BottomMenu/RootMenuBtn/BtnMenuStore/Title", text_keys::kStrTitleManage},
        {"BottomMenu/RootMenuBtn/BtnMenuSkill/Title", text_keys::kStrTitleSkill},
        {"BottomMenu/RootMenuBtn/BtnMenuQuest/Title", text_keys::kStrTitleQuest},
        {"BottomMenu/RootMenuBtn/BtnMenuShop/Title", text_keys::kStrTitleShop},
    };
    for (const auto& [path, key] : kTexts) {
        Utils::SetLabelText(&root, path, key);
    }
    static constexpr std::pair<std::string_view, std::string_view> kBindings[] = {
        {"BottomMenu/RootMenuBtn/BtnMenuFood", "OnBtnFood"},
        {"BottomMenu/RootMenuBtn/BtnMenuChef", "OnBtnChef"},
        {"BottomMenu/RootMenuBtn/BtnMenuSkill", "OnBtnSkill"},
        {"BottomMenu/RootMenuBtn/BtnMenuStore", "OnBtnStore"},
        {"BottomMenu/RootMenuBtn/BtnMenuQuest", "OnBtnQuest"},
        {"BottomMenu/RootMenuBtn/BtnMenuShop", "OnBtnShop"},
        {"BottomMenu/RootMoney/BtnCollect", "OnBtnCollect"},
        {"BottomMenu/BtnSwap", "OnBtnSwap"},
        {"BottomMenu/BtnCancelLocate", "OnBtnCancelLocate"},
        {"TopBar/RootGameCenter/BtnGameCenter", "OnBtnGameCenter"},
        {"TopBar/RootSetting/BtnSetting", "OnBtnSetting"},
        {"TopBar/RootGameCenter/GameCenterMenu/BtnAchievement", "OnBtnAchievement"},
        {"TopBar/BtnFacebook", "OnBtnFacebook"},
        {"TopBar/BtnAd", "OnBtnAd"},
        {"TopBar/DlgChatControl/BtnChat", "OnBtnChat"},
        {"TopBar/RootSetting/SettingMenu/BtnSound", "OnBtnEnableSound"},
        {"TopBar/RootSetting/SettingMenu/BtnChat", "OnBtnEnableChat"},
        {"TopBar/RootSetting/SettingMenu/BtnPush", "OnBtnEnablePush"},
        {"TopBar/RootSetting/SettingMenu/BtnFx", "OnBtnEnableCoinFx"},
    };
    for (const auto& [path, method] : kBindings) {
        ComponentExtensions::SetBtnHandler(*this, path, method);
    }
    ResetSocialNetworkData();
}

void GameUI::OnStart() {
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayBG(SoundManager::BG::BG_NORMAL);
    }
    CheckCoinFxBtnImage();
    CheckPushBtnImage();
    RefreshControls();
    AddLocalPush();
    engine::Handle<GameUI> self(this);
    mTouchUp = engine::TouchGestures::Of(GetWorld())
                   .Subscribe(engine::GestureKind::TouchUp, [self](const engine::Gesture&) {
                       if (GameUI* ui = self.Get()) {
                           ui->OnTouchUp();
                       }
                   });
    StartTask(CheckAdReadyEverySecond());
    const MsgUser* user = User();
    if (user != nullptr && !user->tutorial_finished) {
        HideAllBadges();
        StartTutorial();
    } else {
        RequestBannerAd();
        ShowScrollTutorial();
        OnlinePorts::Adverts().CacheRewardVideo();
    }
    // The chat: its window and ticker, the switch as the player left it, the window's set-up.
    mChatDialog = Owner().FindChild("TopBar/Dialog_Chat");
    OnlinePorts::Chat().SetOnWindowDismiss([] {
        if (GameScene* scene = GameScene::Find()) {
            scene->EnableScroll(true);
        }
    });
    EnableChat(KobalGameProperty::Instance().GetBool("chat_activate", false));
    CheckChatBtnImage();
    StartTask(StartChatDialog());
    UpdateChat();
    // The world lays itself out and builds its stores at the end of its first frame; asking it
    // again here is the same routine and runs once.
    if (GameScene* scene = GameScene::Find()) {
        scene->CheckPosition();
    }
    // The first resource drop comes when the game time passes one interval. A layout value is
    // kept when the game data has no such setting.
    if (const MsgSetting* setting = GameDataManager::GetSetting("interval_resource")) {
        mResourceGainInterval = setting->v_float;
    }
    mNextResourceGainTime = mResourceGainInterval;
    CheckCloudData();
}

void GameUI::OnUpdate() {
    mGameClock += static_cast<double>(engine::Time::DeltaTime());
    // A drop per frame at most; without an interval there are none.
    if (mResourceGainInterval > 0.0f && mGameClock > static_cast<double>(mNextResourceGainTime)) {
        GainResource();
        mNextResourceGainTime += mResourceGainInterval;
    }
    // "UI Root" is updated before its children (the panels and the dialogs), so the ladder sees
    // the state of the frame before any of them handles the same key press.
    if (GetWorld().Input().BackPressed()) {
        RunBackKeyLadder();
    }
    ShowSaveNotice();
}

void GameUI::ShowSaveNotice() {
    if (IsDialogShowing()) {
        return;
    }
    const std::optional<PlayerNotice> notice = UserDataManager::instance().TakeNotice();
    if (!notice) {
        return;
    }
    const std::string title = UiText(text_keys::kStrNotice);
    const std::string message = Utils::FormatText(UiText(notice->key), notice->args);
    const std::string ok = UiText(text_keys::kStrOk);
    Utils::ShowDialog("UI/Dialog_Single", title.c_str(), message.c_str(), ok.c_str(), nullptr,
                      false, false);
}

void GameUI::OnLateUpdate() {
    // After every dialog opened or closed this frame.
    if (engine::GameObject* root = RootDialog()) {
        DialogDepth::ShowOnlyTopDim(*root);
    }
}

void GameUI::OnDestroy() {
    mTouchUp.Reset();
    if (FindGameUI() == this) {
        SetGameUI(nullptr);
    }
}

void GameUI::SetChildActive(std::string_view path, bool active) {
    if (engine::GameObject* child = Owner().FindChild(path)) {
        child->SetActive(active);
    }
}

// ---- DialogHost --------------------------------------------------------------------------------

engine::GameObject* GameUI::RootDialog() {
    if (!mRootDialog) {
        mRootDialog = Owner().FindChild("RootDialog");
    }
    return mRootDialog.Get();
}

int GameUI::GetDialogDepth(engine::GameObject& dialog) {
    engine::GameObject* root = RootDialog();
    return root != nullptr ? DialogDepth::NextDepth(*root, &dialog) : 1;
}

int GameUI::GetMaxDialogDepth() {
    engine::GameObject* root = RootDialog();
    return root != nullptr ? DialogDepth::MaxDepth(*root) : 0;
}

void GameUI::HideAllMenu() {
    for (auto& panel : mMenuPanels) {
        if (engine::GameObject* object = panel.Get()) {
            object->SetActive(false);
        }
    }
    if (OnlinePorts::Chat().IsWindowActive()) {
        OnlinePorts::Chat().CloseWindow();
    }
}

bool GameUI::IsMenuShowing() const {
    for (const auto& panel : mMenuPanels) {
        if (const engine::GameObject* object = panel.Get();
            object != nullptr && object->ActiveSelf()) {
            return true;
        }
    }
    return false;
}

bool GameUI::IsDialogShowing() const {
    if (IsChatWindowUp()) {
        return true;
    }
    const engine::GameObject* root = mRootDialog.Get();
    return root != nullptr && root->ChildCount() > 0;
}

engine::GameObject* GameUI::ShowDialog(const std::string& title, const std::string& msg) {
    return Utils::ShowDialog("UI/Dialog", title.c_str(), msg.c_str(), nullptr, nullptr, false,
                             false);
}

void GameUI::SetLoadingVisible(bool visible, const char* msg) {
    engine::GameObject* dark = mDarkPanel.Get();
    if (dark == nullptr) {
        return;
    }
    if (engine::Label* label = LabelAt(*dark, "Bg/Txt")) {
        label->SetText(msg != nullptr ? msg : "Loading...");
    }
    dark->SetActive(visible);
}

void GameUI::SetButtonsEnabled(bool enable) {
    for (auto* button : Owner().GetComponentsInChildren<engine::Button>(false)) {
        button->SetEnabled(enable);
    }
}

engine::Vec3 GameUI::GetGroundEdge() const {
    const engine::GameObject* marker = Owner().FindChild("BottomMenu/GroundEdge");
    if (marker == nullptr) {
        return {};
    }
    engine::Vec3 point = engine::Camera::UiToWorld(GetWorld(), marker->Position());
    point.z = 0.0f;
    return point;
}

// ---- Back key and quit -------------------------------------------------------------------------

void GameUI::RunBackKeyLadder() {
    engine::GameObject* root = RootDialog();
    GameScene* scene = GameScene::Find();
    if (mIsTutorialShowing && mQuitDialog) {
        if (auto* quit = mQuitDialog->GetComponent<DialogThreeButton>()) {
            quit->OnCancel();  // its answer returns to the tutorial
        } else {
            ReturnToTutorial();
        }
        return;
    }
    if (mIsTutorialShowing && !IsDialogShowing()) {
        if (engine::GameObject* overlay = mTutorial.Get()) {
            overlay->SetActive(false);
        }
        ShowQuitDialog();
        return;
    }
    if (root != nullptr && root->ChildCount() == 1 &&
        root->Child(0)->Name().find("Dialog_BuyRegion") != std::string::npos) {
        // The region offer alone: the back key closes it, as its close button does (the quit
        // dialog would only open above it, and the offer has no other way out but a swipe).
        if (auto* offer = root->Child(0)->GetComponent<Dialog_BuyRegion>()) {
            offer->OnBtnClose();
        }
        return;
    }
    if (!IsDialogShowing() && !IsMenuShowing() && mIsSkillMode) {
        OnBtnSwap();
        return;
    }
    if (scene != nullptr && scene->IsLocateMode) {
        scene->CancelChefLocateMode();
        return;
    }
    if (OnlinePorts::Adverts().IsShowingRewardVideo()) {
        return;
    }
    if (IsChatWindowUp()) {
        // A window still opening counts as open: the key takes it back rather than opening the
        // quit dialog under it.
        if (OnlinePorts::Chat().IsWindowActive()) {
            OnlinePorts::Chat().CloseWindow();
        } else {
            CancelChatOpening();
        }
        return;
    }
    if (IsMenuShowing() || IsDialogShowing() || mIsSkillMode) {
        return;
    }
    UserDataManager::instance().SaveUser();
    ShowQuitDialog();
}

void GameUI::ReturnToTutorial() {
    if (engine::GameObject* overlay = mTutorial.Get()) {
        overlay->SetActive(true);
    }
    if (engine::GameObject* panel = mMenuOnTutorialQuit.Get()) {
        panel->SetActive(true);
    }
    mMenuOnTutorialQuit = {};
    engine::Time::SetTimeScale(mTimeScaleOnTutorial);
}

void GameUI::ShowQuitDialog() {
    mTimeScaleOnTutorial = engine::Time::TimeScale();
    // Every dialog closes the menus, but a tutorial step played in a panel (a dish, the store,
    // a chef) has no other way back into it: the panel comes back when the quit is cancelled.
    mMenuOnTutorialQuit = {};
    if (mIsTutorialShowing) {
        for (const auto& panel : mMenuPanels) {
            if (engine::GameObject* object = panel.Get();
                object != nullptr && object->ActiveSelf()) {
                mMenuOnTutorialQuit = object;
            }
        }
    }
    engine::GameObject* dialog = Utils::ShowDialogThreeButton(
        UiText(text_keys::kStrNotice), UiText(text_keys::kStrMsgQuitApp),
        UiText(text_keys::kStrButtonGoReview), UiText(text_keys::kStrOk),
        UiText(text_keys::kStrCancel), true, false);
    mQuitDialog = dialog;
    auto* buttons = dialog != nullptr ? dialog->GetComponent<DialogThreeButton>() : nullptr;
    if (buttons == nullptr) {
        return;
    }
    engine::Handle<GameUI> self(this);
    buttons->OnDissMiss = [self](bool confirmed, int index) {
        if (!confirmed) {
            // Cancelled in the tutorial (button or back key): the overlay and its time come back.
            GameUI* ui = self.Get();
            if (ui != nullptr && ui->mIsTutorialShowing) {
                ui->ReturnToTutorial();
            }
            return;
        }
        if (index == 0) {
            auto& property = KobalGameProperty::Instance();
            property.SetInt("review", 1, true);
            property.Save();
            OpenUrl(ReviewUrl());
            QuitApplication();
            return;
        }
        // Quits at once, or when the running save has been written.
        UserDataManager::instance().RequestQuit();
    };
}

void RegisterHudComponents() {
    RegisterDialogComponents();
    // The HUD lives in the restaurant scene: the world's components come with it.
    RegisterWorldComponents();
    engine::TypeRegistry::Instance().Register<GameUI>();
}

}  // namespace pallamore
