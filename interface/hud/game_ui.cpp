#include "interface/hud/game_ui.hpp"

#include <algorithm>
#include <array>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/rules/quest_manager.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "data/records/quest_records.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "platform/component_extensions.hpp"
#include "platform/device_facades.hpp"
#include "platform/kobal_game_property.hpp"

namespace pallamore {
namespace {

constexpr std::array<std::string_view, 6> kMenuPanels = {"MenuPanel_Food",  "MenuPanel_Chef",
                                                         "MenuPanel_Skill", "MenuPanel_Store",
                                                         "MenuPanel_Quest", "MenuPanel_Shop"};
constexpr std::string_view kSettingMenu = "TopBar/RootSetting/SettingMenu/";

MsgUser* User() {
    return UserDataManager::instance().user();
}
UserEncData* Wallet() {
    return UserDataManager::instance().userEnc();
}

engine::Label* LabelAt(engine::GameObject& root, std::string_view path) {
    engine::GameObject* child = root.FindChild(path);
    return child != nullptr ? child->GetComponent<engine::Label>() : nullptr;
}

std::optional<std::string> SettingText(std::string_view key) {
    const MsgSetting* setting = GameDataManager::GetSetting(key);
    if (setting == nullptr) {
        return std::nullopt;
    }
    return setting->v_string.Str();
}

void AddPush(const std::string& key, const std::string& date, const std::string& msg) {
    if (const auto& hook = HudServices::Current().addLocalPush) {
        hook(key, date, msg);
    } else {
        KobalGameLocalPush::AddLocalPush(key, date, msg, 1, "");
    }
}

void RemovePush(const std::string& key) {
    if (const auto& hook = HudServices::Current().removeLocalPush) {
        hook(key);
    } else {
        KobalGameLocalPush::RemoveLocalPush(key);
    }
}

template <typename F, typename R>
R Ask(const F& hook, R fallback) {
    return hook ? hook() : fallback;
}

}  // namespace

HudServices& HudServices::Current() {
    static HudServices services;
    return services;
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
        .Method("OnBtnSetting", &GameUI::OnBtnSetting)
        .Method("OnBtnGameCenter", &GameUI::OnBtnGameCenter)
        .Method("HideSettingMenu", &GameUI::HideSettingMenu)
        .Method("HideGameCenterMenu", &GameUI::HideGameCenterMenu)
        .Method("OnBtnEnableSound", &GameUI::OnBtnEnableSound)
        .Method("OnBtnEnablePush", &GameUI::OnBtnEnablePush)
        .Method("OnBtnEnableCoinFx", &GameUI::OnBtnEnableCoinFx);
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
    mBtnLocateCancel = root.FindChild("BottomMenu/BtnCancelLocate");
    mGamecenterMenu = root.FindChild("TopBar/RootGameCenter/GameCenterMenu");
    mSettingMenu = root.FindChild("TopBar/RootSetting/SettingMenu");
    for (std::size_t i = 0; i < kMenuPanels.size(); ++i) {
        mMenuPanels[i] = root.FindChild(kMenuPanels[i]);
    }
    mDarkPanel = root.FindChild("DarkPanel");
    SetGameUI(this);
    UserDataManager::instance().Services().isTutorialShowing = [] {
        const DialogHost* host = FindDialogHost();
        return host != nullptr && host->IsTutorialShowing();
    };
    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        skills->SetLocalPosition({0, 0, 0});
        skills->SetActive(false);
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
        {"TopBar/RootGameCenter/BtnGameCenter", "OnBtnGameCenter"},
        {"TopBar/RootSetting/BtnSetting", "OnBtnSetting"},
        {"TopBar/RootSetting/SettingMenu/BtnSound", "OnBtnEnableSound"},
        {"TopBar/RootSetting/SettingMenu/BtnPush", "OnBtnEnablePush"},
        {"TopBar/RootSetting/SettingMenu/BtnFx", "OnBtnEnableCoinFx"},
    };
    for (const auto& [path, method] : kBindings) {
        ComponentExtensions::SetBtnHandler(*this, path, method);
    }
    ResetSocialNetworkData();
}

void GameUI::ResetSocialNetworkData() {
    MsgUser* user = User();
    if (user == nullptr) {
        return;
    }
    // One-time reset of the social-network data of older saves.
    if (!user->cleared_facebook_data) {
        user->recieved_facebook_reward = false;
        user->facebook_friends_saved = false;
        user->facebook_friends.clear();
        for (auto* chefs : {&user->chefs, &user->applied_chefs}) {
            for (MsgUserChef& chef : *chefs) {
                if (chef.is_facebook_friend) {
                    chef.is_facebook_friend = false;
                    chef.facebook_uid = "";
                }
            }
        }
        user->cleared_facebook_data = true;
        UserDataManager::instance().SaveUser();
    }
    // Already connected: the button goes and the social-network quests count as done. A uid
    // already in the list is not added again, so the list does not grow at every start.
    if (user->recieved_facebook_reward && user->facebook_friends_saved &&
        !user->facebook_friends.empty()) {
        if (engine::GameObject* button = Owner().FindChild("TopBar/BtnFacebook")) {
            button->SetActive(false);
        }
        for (const MsgQuest& quest : GameDataManager::instance().quests()) {
            if (quest.type != MsgQuest::QuestType::Facebook) {
                continue;
            }
            auto& done = user->completed_quest;
            if (std::find(done.begin(), done.end(), quest.uid) == done.end()) {
                done.push_back(quest.uid);
            }
        }
    }
}

void GameUI::OnStart() {
    CheckCoinFxBtnImage();
    CheckSoundBtnImage();
    CheckPushBtnImage();
    UpdateGoldLabel();
    UpdateDiaLabel();
    HideGameCenterMenu();
    HideSettingMenu();
    if (engine::GameObject* cancel = mBtnLocateCancel.Get()) {
        cancel->SetActive(false);
    }
    AddLocalPush();
    const MsgUser* user = User();
    if (user != nullptr && !user->tutorial_finished) {
        StartTutorial();
    }
}

void GameUI::OnUpdate() {
    // "UI Root" is updated before its children (the panels and the dialogs), so the ladder sees
    // the state of the frame before any of them handles the same key press.
    if (GetWorld().Input().BackPressed()) {
        RunBackKeyLadder();
    }
}

void GameUI::OnDestroy() {
    if (FindGameUI() == this) {
        SetGameUI(nullptr);
    }
}

// ---- Badges ------------------------------------------------------------------------------------

void GameUI::SetShowQuestBadge(bool show) {
    mShowQuestBadge = show;
    if (engine::GameObject* badge =
            Owner().FindChild("BottomMenu/RootMenuBtn/BtnMenuQuest/Badge")) {
        badge->SetActive(show && !mIsTutorialShowing && !mIsSkillMode);
    }
}

void GameUI::SetSwapButtonBlink(bool blink) {
    engine::GameObject* swap = Owner().FindChild("BottomMenu/BtnSwap");
    if (swap == nullptr) {
        return;
    }
    const bool on = blink && !mIsTutorialShowing;
    for (auto* animation : swap->GetComponentsInChildren<engine::SpriteAnimation>(true)) {
        animation->SetEnabled(on);
    }
    if (!blink) {
        if (auto* sprite = swap->GetComponent<engine::Sprite>()) {
            sprite->SetSpriteName("bttn_swpBG_1");
        }
        if (engine::GameObject* img = swap->FindChild("Img")) {
            if (auto* sprite = img->GetComponent<engine::Sprite>()) {
                sprite->SetSpriteName("bttn_swpArrow1");
            }
        }
    }
}

void GameUI::CheckChefHireBadge() {
    const engine::GameObject* chefPanel = mMenuPanels[1].Get();
    if ((chefPanel != nullptr && chefPanel->ActiveSelf()) || mIsTutorialShowing || mIsSkillMode) {
        return;
    }
    if (engine::GameObject* badge = Owner().FindChild("BottomMenu/RootMenuBtn/BtnMenuChef/Badge")) {
        badge->SetActive(UserDataManager::instance().IsWaitingForNegotiate());
    }
}

void GameUI::ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) {
    std::string title;
    try {
        title = StringTable::Get(quest.title);
    } catch (const StringTableError&) {
        title = StringTable::TryGet(quest.title);
    }
    const std::string heading = UiText("str.title.quest.complete");
    const std::string message = Utils::FormatText(UiText("str.msg.quest.complete"), {title});
    engine::GameObject* dialog = Utils::ShowDialog("UI/Dialog_Single", heading.c_str(),
                                                   message.c_str(), nullptr, nullptr, false, false);
    auto* component = dialog != nullptr ? dialog->GetComponent<Dialog>() : nullptr;
    if (component == nullptr) {
        if (onDismiss) {
            onDismiss();
        }
        return;
    }
    component->OnDissMiss = [onDismiss = std::move(onDismiss)](bool) {
        if (onDismiss) {
            onDismiss();
        }
    };
}

// ---- DialogHost
// ----------------------------------------------------------------------------------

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
    if (Ask(HudServices::Current().isChatWindowActive, false)) {
        if (const auto& close = HudServices::Current().closeChatWindow) {
            close();
        }
    }
}

// The badges arrive with the menu panels.
void GameUI::CheckAllBadegeToShow() {}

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
    if (Ask(HudServices::Current().isChatWindowActive, false)) {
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

// ---- Money -------------------------------------------------------------------------------------

void GameUI::GainMoney(std::uint64_t amount) {
    if (Owner().ActiveInHierarchy()) {
        StartTask(ChangeMoney(amount));
    }
}

engine::Task GameUI::ChangeMoney(std::uint64_t amount) {
    GoldGainSteps steps(amount);
    while (!steps.Done()) {
        const std::uint64_t step = steps.Next();
        if (UserEncData* wallet = Wallet()) {
            wallet->Gold += step;
            UserDataManager::instance().CalculateUserGold();
        }
        UpdateGoldLabel();
        co_await engine::EndOfFrame{};
    }
    CheckAllBadegeToShow();
}

void GameUI::SpendMoney(std::uint64_t amount) {
    if (UserEncData* wallet = Wallet()) {
        // Never below 0: the lower word does not borrow here.
        wallet->Gold -= amount <= wallet->Gold ? amount : wallet->Gold;
    }
    UpdateGoldLabel();
}

void GameUI::GainDia(std::uint64_t amount) {
    if (UserEncData* wallet = Wallet()) {
        wallet->Gem += amount;
    }
    UpdateDiaLabel();
    UserDataManager::instance().SaveUser();
}

void GameUI::UpdateGoldLabel() {
    const UserEncData* wallet = Wallet();
    if (engine::Label* label = mMoneyLabel.Get(); label != nullptr && wallet != nullptr) {
        label->SetText(Utils::ConvertUserGoldToString(wallet->GoldUpper, wallet->Gold));
    }
}

void GameUI::UpdateDiaLabel() {
    const UserEncData* wallet = Wallet();
    if (engine::Label* label = mDiaLabel.Get(); label != nullptr && wallet != nullptr) {
        label->SetText(Utils::ConvertToStringWithComma(wallet->Gem, 6, false));
    }
}

void GameUI::UpdateRevenuePerSecond(std::uint64_t val) {
    if (engine::Label* label = mRevenuePerSecondLabel.Get()) {
        label->SetText(Utils::ConvertToStringWithComma(val, 4, false));
    }
    const auto& services = HudServices::Current();
    const std::uint64_t q =
        QuestRevenueValue(val, services.guestUpValue ? services.guestUpValue() : std::nullopt,
                          services.priceUpValue ? services.priceUpValue() : std::nullopt);
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->RevenuePerSecUpdated(q);
    }
}

void GameUI::OnBtnCollect(engine::GameObject* btn) {
    if (mIsTutorialShowing) {
        // The tutorial's collect step arrives with the tutorial.
        return;
    }
    if (Ask(HudServices::Current().totalGoldInStores, std::uint64_t{0}) == 0) {
        return;
    }
    PlayFx(kFxCollectBtn);
    PlayFx(kFxCollectCoin, 0.15f);
    if (const auto& collect = HudServices::Current().collectAll) {
        collect();
    }
    if (KobalGameProperty::Instance().GetBool("show_coin_fx", true)) {
        if (onCoinShower) {
            onCoinShower();
        } else {
            StartTask(ShowCoinEffect());
        }
    }
    if (btn != nullptr) {
        StartTask(DisableButton(btn, 1.0f));
    }
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->CollectBtnClicked();
    }
}

engine::Task GameUI::ShowCoinEffect() {
    auto& random = engine::DefaultRandom();
    for (int i = 0; i < 64; ++i) {
        ObjectPoolManager* pool = ObjectPoolManager::instance;
        engine::GameObject* parent = mRootCoin.Get();
        if (pool == nullptr || parent == nullptr) {
            co_return;
        }
        if (engine::GameObject* coin =
                pool->GetReusableObject(ObjectPoolManager::ObjectType::Coin)) {
            coin->SetParent(parent, false);
            const float side = i % 2 == 1 ? -1.0f : 1.0f;
            const float x = random.Range(0.0f, 360.0f);
            const float y = random.Range(-228.0f, 654.0f);
            coin->SetLocalPosition({side * x, y, 0});
            coin->SetLocalScale({1, 1, 1});
            // Restarts the coin's flight toward the gold label (the coin's own component).
            for (std::size_t c = 0; c < coin->ComponentCount(); ++c) {
                engine::Component* part = coin->ComponentAt(c);
                if (part->Type().FindMethod("Reset") != nullptr) {
                    part->CallMethod("Reset");
                }
            }
        }
        if (i % 4 == 0) {
            co_await engine::EndOfFrame{};
        }
    }
}

engine::Task GameUI::DisableButton(engine::Handle<engine::GameObject> button, float duration) {
    auto setEnabled = [&](bool enabled) {
        if (engine::GameObject* object = button.Get()) {
            if (auto* control = object->GetComponent<engine::Button>()) {
                control->SetEnabled(enabled);
            }
        }
    };
    setEnabled(false);
    co_await engine::WaitSeconds{duration};
    setEnabled(true);
}

// ---- Settings ----------------------------------------------------------------------------------

void GameUI::PlayFx(int fx, float delay) const {
    if (const auto& play = HudServices::Current().playFx) {
        play(fx, delay);
    } else if (SoundManager* sound = SoundManager::instance) {
        const auto clip = static_cast<SoundManager::FX>(fx);
        if (delay > 0.0f) {
            sound->PlayFxAfterDelay(clip, delay);
        } else {
            sound->PlayFx(clip, false);
        }
    }
}

void GameUI::ToggleMenu(engine::Handle<engine::GameObject>& menu, std::string_view hideMethod) {
    if (mIsTutorialShowing) {
        return;
    }
    engine::GameObject* object = menu.Get();
    if (object == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    object->SetActive(!object->ActiveSelf());
    if (object->ActiveSelf()) {
        CallLater(hideMethod, 3.0f);
    } else {
        CancelCall(hideMethod);
    }
}

void GameUI::OnBtnSetting() {
    ToggleMenu(mSettingMenu, "HideSettingMenu");
}
void GameUI::OnBtnGameCenter() {
    ToggleMenu(mGamecenterMenu, "HideGameCenterMenu");
}

void GameUI::HideSettingMenu() {
    CancelCall("HideSettingMenu");
    if (engine::GameObject* menu = mSettingMenu.Get(); menu != nullptr && menu->ActiveSelf()) {
        menu->SetActive(false);
    }
}

void GameUI::HideGameCenterMenu() {
    CancelCall("HideGameCenterMenu");
    if (engine::GameObject* menu = mGamecenterMenu.Get(); menu != nullptr && menu->ActiveSelf()) {
        menu->SetActive(false);
    }
}

void GameUI::RearmSettingHide() {
    CancelCall("HideSettingMenu");
    CallLater("HideSettingMenu", 3.0f);
}

void GameUI::SetToggleImage(std::string_view button, const std::string& sprite) {
    engine::GameObject* object = Owner().FindChild(std::string(kSettingMenu) + std::string(button));
    if (object == nullptr) {
        return;
    }
    if (auto* image = object->GetComponent<engine::Sprite>()) {
        image->SetSpriteName(sprite);
    }
    if (auto* control = object->GetComponent<engine::Button>()) {
        for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                           engine::Button::State::Pressed, engine::Button::State::Disabled}) {
            control->SetStateSprite(state, sprite);
        }
    }
}

void GameUI::OnBtnEnableCoinFx() {
    if (IsDialogShowing()) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    auto& property = KobalGameProperty::Instance();
    property.SetBool("show_coin_fx", !property.GetBool("show_coin_fx", true), true);
    CheckCoinFxBtnImage();
}

void GameUI::OnBtnEnableSound() {
    MsgUser* user = User();
    if (IsDialogShowing() || user == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    user->is_muted = !user->is_muted;
    UserDataManager::instance().SaveUser();
    if (const auto& mute = HudServices::Current().setMuted) {
        mute(user->is_muted);
    } else if (SoundManager* sound = SoundManager::instance) {
        sound->SetMuted(user->is_muted);
    }
    CheckSoundBtnImage();
}

void GameUI::OnBtnEnablePush() {
    MsgUser* user = User();
    if (IsDialogShowing() || user == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    user->refused_localpush = !user->refused_localpush;
    UserDataManager::instance().SaveUser();
    if (user->refused_localpush) {
        RemovePush("localpush_full");
        RemovePush("localpush_search_finished");
    }
    CheckPushBtnImage();
}

void GameUI::CheckCoinFxBtnImage() {
    SetToggleImage("BtnFx", KobalGameProperty::Instance().GetBool("show_coin_fx", true)
                                ? "icn_fxOn"
                                : "icn_fxOff");
}

void GameUI::CheckSoundBtnImage() {
    const MsgUser* user = User();
    SetToggleImage("BtnSound", user != nullptr && user->is_muted ? "icn_soundOff" : "icn_soundOn");
}

void GameUI::CheckPushBtnImage() {
    const MsgUser* user = User();
    SetToggleImage("BtnPush",
                   user != nullptr && user->refused_localpush ? "icn_alarmOff" : "icn_alarmOn");
}

// ---- Notifications and the pause rule ----------------------------------------------------------

void GameUI::AddLocalPush() {
    if (!Utils::HasText("str.localpush.weekday")) {
        return;
    }
    const PushFireTimes times{
        SettingText("localpush_fire_time_weekday1"), SettingText("localpush_fire_time_weekday2"),
        SettingText("localpush_fire_time_weekend1"), SettingText("localpush_fire_time_weekend2")};
    const auto entries =
        BuildWeekSchedule(engine::DefaultClock().Now(), times, UiText("str.localpush.weekday"),
                          UiText("str.localpush.weekend"));
    for (const LocalPushEntry& entry : entries) {
        RemovePush(entry.key);
    }
    for (const LocalPushEntry& entry : entries) {
        AddPush(entry.key, entry.date, entry.text);
    }
}

void GameUI::OnPause(bool paused) {
    if (paused) {
        OnAppPaused();
    } else {
        OnAppResumed();
    }
}

void GameUI::OnAppPaused() {
    MsgUser* user = User();
    if (mIsTutorialShowing || user == nullptr) {
        return;
    }
    const engine::LocalDateTime now = engine::DefaultClock().Now();
    user->enter_background_time = now.ToText();
    if (user->refused_localpush) {
        return;
    }
    RemovePush("localpush_full");
    AddPush("localpush_full", FormatPushTime(now.AddSeconds(kGoldFullPushDelaySeconds)),
            UiText("str.localpush.gold.full"));
}

void GameUI::OnAppResumed() {
    MsgUser* user = User();
    if (user != nullptr && !user->enter_background_time.IsNullOrEmpty()) {
        if (auto left = engine::LocalDateTime::Parse(user->enter_background_time.Str())) {
            const double away =
                static_cast<double>(engine::DefaultClock().UtcUnixMillis() -
                                    engine::DefaultTimeZone().ToUnix(*left) * 1000) /
                1000.0;
            if (IsAwayLongEnough(away) && !mIsTutorialShowing) {
                if (const auto& fill = HudServices::Current().setAllStoresFull) {
                    fill();
                }
            }
        }
        user->enter_background_time = "";
    }
    RemovePush("localpush_full");
}

// ---- Tutorial, back key, quit ------------------------------------------------------------------

void GameUI::StartTutorial() {
    // The tutorial overlay ("UI/Tutorial") arrives later; until then the tutorial counts as not
    // running and nothing is created here.
}

void GameUI::OnBtnSwap() {
    mIsSkillMode = !mIsSkillMode;
}

void GameUI::RunBackKeyLadder() {
    const auto& services = HudServices::Current();
    engine::GameObject* root = RootDialog();
    if (mIsTutorialShowing && mQuitDialog) {
        if (auto* quit = mQuitDialog->GetComponent<DialogThreeButton>()) {
            quit->OnCancel();
        }
        engine::Time::SetTimeScale(mTimeScaleOnTutorial);
        return;
    }
    if (mIsTutorialShowing && !IsDialogShowing()) {
        ShowQuitDialog();
        return;
    }
    if (root != nullptr && root->ChildCount() == 1 &&
        root->Child(0)->Name().find("Dialog_BuyRegion") != std::string::npos) {
        ShowQuitDialog();
        return;
    }
    if (!IsDialogShowing() && !IsMenuShowing() && mIsSkillMode) {
        OnBtnSwap();
        return;
    }
    if (Ask(services.isLocateMode, false)) {
        if (services.cancelChefLocateMode) {
            services.cancelChefLocateMode();
        }
        return;
    }
    if (Ask(services.isShowingRewardVideo, false)) {
        return;
    }
    if (Ask(services.isChatWindowActive, false)) {
        if (services.closeChatWindow) {
            services.closeChatWindow();
        }
        return;
    }
    if (IsMenuShowing() || IsDialogShowing() || mIsSkillMode) {
        return;
    }
    UserDataManager::instance().SaveUser();
    ShowQuitDialog();
}

void GameUI::ShowQuitDialog() {
    mTimeScaleOnTutorial = engine::Time::TimeScale();
    engine::GameObject* dialog = Utils::ShowDialogThreeButton(
        UiText("str.notice"), UiText("str.msg.quit.app"), UiText("str.button.go.review"),
        UiText("str.ok"), UiText("str.cancel"), true, false);
    mQuitDialog = dialog;
    if (dialog == nullptr) {
        return;
    }
    dialog->GetComponent<DialogThreeButton>()->OnDissMiss = [](bool confirmed, int index) {
        const auto& services = HudServices::Current();
        if (!confirmed) {
            return;
        }
        if (index == 0) {
            if (services.openUrl) {
                services.openUrl("market://details?id=" + std::string(Constants::AppID()));
            }
            if (services.quitApplication) {
                services.quitApplication();
            }
            return;
        }
        // Quits at once, or when the running save has been written.
        UserDataManager::instance().RequestQuit();
    };
}

void RegisterHudComponents() {
    RegisterDialogComponents();
    engine::TypeRegistry::Instance().Register<GameUI>();
}

}  // namespace pallamore
