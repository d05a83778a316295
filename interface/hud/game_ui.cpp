#include "interface/hud/game_ui.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/gamedata/constants.hpp"
#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/resource_manager.hpp"
#include "core/gamedata/string_table.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/rules/active_skill_manager.hpp"
#include "core/rules/hire_manager.hpp"
#include "core/rules/quest_manager.hpp"
#include "core/world/effects.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/guest.hpp"
#include "core/world/object_pool_manager.hpp"
#include "core/world/sound_manager.hpp"
#include "core/world/store.hpp"
#include "core/world/world_components.hpp"
#include "core/world/world_services.hpp"
#include "data/records/quest_records.hpp"
#include "engine/anim/animator.hpp"
#include "engine/canvas/canvas_ui.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/main_thread_queue.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/time.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/clock.hpp"
#include "engine/system/log.hpp"
#include "engine/system/random.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/camera.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "platform/component_extensions.hpp"
#include "platform/device_facades.hpp"
#include "platform/kobal_game_property.hpp"
#include "platform/kobal_game_web_log.hpp"

namespace pallamore {
namespace {

// The six menu panels, in the order the menu queries test them, and their badges (the shop has
// none).
enum PanelIndex : std::size_t { kFood, kChef, kSkill, kStore, kQuest, kShop };
constexpr std::array<std::string_view, 6> kMenuPanels = {"MenuPanel_Food",  "MenuPanel_Chef",
                                                         "MenuPanel_Skill", "MenuPanel_Store",
                                                         "MenuPanel_Quest", "MenuPanel_Shop"};
constexpr std::array<std::string_view, 5> kBadges = {"BtnMenuFood/Badge", "BtnMenuChef/Badge",
                                                     "BtnMenuSkill/Badge", "BtnMenuStore/Badge",
                                                     "BtnMenuQuest/Badge"};
enum BadgeIndex : std::size_t { kBadgeFood, kBadgeChef, kBadgeSkill, kBadgeStore, kBadgeQuest };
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

void QuitApplication() {
    engine::LogInfo("pallamore: the player quit the game at frame " +
                    std::to_string(engine::Time::FrameCount()));
    if (const auto& quit = HudServices::Current().quitApplication) {
        quit();
    } else {
        engine::Application::Quit();
    }
}

void OpenUrl(const std::string& url) {
    if (const auto& open = HudServices::Current().openUrl) {
        open(url);
    } else if (const auto& fallback = DialogServices::Current().openUrl) {
        fallback(url);
    }
}

template <typename F, typename R>
R Ask(const F& hook, R fallback) {
    return hook ? hook() : fallback;
}

// The first component of `object` that implements I.
template <typename I>
I* FindPart(engine::GameObject* object) {
    return object != nullptr ? object->GetComponent<I>() : nullptr;
}

// Calls `method` on every component of `object` that has it (the panels and skill buttons are
// bound by name: they arrive with their own parts of the game).
void CallOn(engine::GameObject* object, std::string_view method) {
    if (object == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        engine::Component* part = object->ComponentAt(i);
        if (part->Type().FindMethod(method) != nullptr) {
            part->CallMethod(method);
        }
    }
}

// The value of the player's level of a running boost skill; empty when it does not run or the
// player's level has no entry.
std::optional<float> RunningBoostValue(bool running, std::uint32_t skillUid) {
    if (!running) {
        return std::nullopt;
    }
    const MsgSkill* skill = GameDataManager::instance().GetSkill(skillUid);
    const MsgUserSkill* owned = UserDataManager::instance().GetUserSkillByUid(skillUid);
    if (skill == nullptr || owned == nullptr || owned->lev == 0 ||
        owned->lev > skill->upgrade_list.size()) {
        return std::nullopt;
    }
    return skill->upgrade_list[owned->lev - 1].value;
}

// The store page the review links open.
std::string ReviewUrl() {
    return "market://details?id=" + std::string(Constants::AppID());
}

// What a chef's level-up changes in the running restaurant.
void UpdateStoresAfterChefLevelup() {
    if (GameScene* scene = GameScene::Find()) {
        scene->UpdateAllStoreGuestInterval();
        scene->CalculateRevenuePerSecond();
    }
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
        .Method("OnSkill", &GameUI::OnSkill, MethodAccess::NonPublic)
        .Method("OnBtnCancelLocate", &GameUI::OnBtnCancelLocate)
        .Method("OnBtnGameCenter", &GameUI::OnBtnGameCenter)
        .Method("OnBtnSetting", &GameUI::OnBtnSetting)
        .Method("OnBtnAchievement", &GameUI::OnBtnAchievement)
        .Method("OnBtnFacebook", &GameUI::OnBtnFacebook)
        .Method("OnBtnAd", &GameUI::OnBtnAd)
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
    auto& players = UserDataManager::instance().Services();
    players.isTutorialShowing = [] {
        const DialogHost* host = FindDialogHost();
        return host != nullptr && host->IsTutorialShowing();
    };
    // Share offers of the economy operations open the share dialog.
    if (!players.showShareDialog) {
        players.showShareDialog = [](ShareType type, const std::string& msg,
                                     const std::string& caption) {
            Utils::ShowFacebookShareDialog(type, msg, caption);
        };
    }
    // The save worker quits after the save it is writing: the main loop is asked on its thread.
    if (!players.quitApplication) {
        players.quitApplication = [] { engine::PostToMainThread([] { QuitApplication(); }); };
    }
    // The text check and the button sound of the dialogs come from the game's own services
    // unless an owner set them before (texts already fall back to the string table).
    auto& dialogs = DialogServices::Current();
    if (!dialogs.hasText) {
        dialogs.hasText = [](std::string_view key) {
            try {
                return StringTable::ExistString(key);
            } catch (const StringTableError&) {
                return false;
            }
        };
    }
    if (!dialogs.playButtonFx) {
        dialogs.playButtonFx = [] {
            if (GameUI* ui = dynamic_cast<GameUI*>(FindGameUI())) {
                ui->PlayFx(kFxButton);
            }
        };
    }
    // The world's dialogs go through the generic dialog builder.
    WorldServices::Current().showDialog = [](WorldDialogRequest request) -> engine::GameObject* {
        engine::GameObject* object =
            Utils::ShowDialog(request.templatePath, request.title.c_str(), request.msg.c_str(),
                              request.okTitle ? request.okTitle->c_str() : nullptr,
                              request.cancelTitle ? request.cancelTitle->c_str() : nullptr,
                              request.pauseOnShow, request.blockTouch);
        if (auto* dialog = object != nullptr ? object->GetComponent<Dialog>() : nullptr) {
            dialog->OnDissMiss = std::move(request.onDismiss);
        }
        return object;
    };

    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        skills->SetLocalPosition({0, 0, 0});
        skills->SetActive(false);
        for (engine::GameObject* button : skills->Children()) {
            ComponentExtensions::SetBtnHandler(*this, button, "OnSkill");
        }
    }
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"BottomMenu/RootMoney/BtnCollect/TxtCollect", "str.btn.collect"},
        {"BottomMenu/BtnCancelLocate/Txt", "str.cancel"},
        {"BottomMenu/RootMenuBtn/BtnMenuFood/Title", "str.title.food"},
        {"BottomMenu/RootMenuBtn/BtnMenuChef/Title", "str.title.chef"},
        {"BottomMenu/RootMenuBtn/BtnMenuStore/Title", "str.title.manage"},
        {"BottomMenu/RootMenuBtn/BtnMenuSkill/Title", "str.title.skill"},
        {"BottomMenu/RootMenuBtn/BtnMenuQuest/Title", "str.title.quest"},
        {"BottomMenu/RootMenuBtn/BtnMenuShop/Title", "str.title.shop"},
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
        SetChildActive("TopBar/BtnFacebook", false);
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
    if (SoundManager* sound = SoundManager::instance) {
        sound->PlayBG(SoundManager::BG::BG_NORMAL);
    }
    CheckCoinFxBtnImage();
    CheckSoundBtnImage();
    CheckPushBtnImage();
    CheckChatBtnImage();
    UpdateGoldLabel();
    UpdateDiaLabel();
    HideGameCenterMenu();
    HideSettingMenu();
    CheckSkillButtons();
    CheckAllBadegeToShow();
    ShowLocateCancelBtn(false);
    AddLocalPush();
    engine::Handle<GameUI> self(this);
    mTouchUp = engine::TouchGestures::Of(GetWorld())
                   .Subscribe(engine::GestureKind::TouchUp, [self](const engine::Gesture&) {
                       if (GameUI* ui = self.Get()) {
                           ui->OnTouchUp();
                       }
                   });
    const MsgUser* user = User();
    if (user != nullptr && !user->tutorial_finished) {
        HideAllBadges();
        StartTutorial();
    }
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

// ---- Badges, menus, skill and locate modes -----------------------------------------------------

engine::GameObject* GameUI::Panel(std::size_t index) const {
    return mMenuPanels[index].Get();
}

void GameUI::SetShowQuestBadge(bool show) {
    mShowQuestBadge = show;
    if (engine::GameObject* badge = mBadges[kBadgeQuest].Get()) {
        badge->SetActive(show && !mIsTutorialShowing && !mIsSkillMode);
    }
}

void GameUI::SetSwapButtonBlink(bool blink) {
    engine::GameObject* swap = mBtnSwap.Get();
    if (swap == nullptr) {
        return;
    }
    for (auto* animation : swap->GetComponentsInChildren<engine::SpriteAnimation>(false)) {
        if (!blink) {
            animation->SetEnabled(false);
        } else if (!mIsTutorialShowing) {
            animation->SetEnabled(true);
        }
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
    const engine::GameObject* chefPanel = Panel(kChef);
    if ((chefPanel != nullptr && chefPanel->ActiveSelf()) || mIsTutorialShowing || mIsSkillMode) {
        return;
    }
    if (engine::GameObject* badge = mBadges[kBadgeChef].Get()) {
        badge->SetActive(UserDataManager::instance().IsWaitingForNegotiate());
    }
}

void GameUI::HideAllBadges() {
    for (auto& badge : mBadges) {
        if (engine::GameObject* object = badge.Get()) {
            object->SetActive(false);
        }
    }
}

// The badge rules arrive with the menu panels; until then only the rules the game core drives
// (the chef hire badge and the quest badge) run.
void GameUI::CheckAllBadegeToShow() {
    if (IsDialogShowing() || IsMenuShowing() || mIsTutorialShowing || mIsSkillMode) {
        return;
    }
    CheckChefHireBadge();
    SetShowQuestBadge(mShowQuestBadge);
}

void GameUI::CheckSkillButtons() {
    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        for (engine::GameObject* button : skills->Children()) {
            CallOn(button, "CheckState");
        }
    }
}

void GameUI::ShowLocateCancelBtn(bool show) {
    if (engine::GameObject* cancel = mBtnLocateCancel.Get()) {
        cancel->SetActive(show && !mIsTutorialShowing);
    }
}

void GameUI::OnBtnCancelLocate() {
    if (GameScene* scene = GameScene::Find()) {
        scene->CancelChefLocateMode();
    }
}

void GameUI::ShowChefList() {
    HideAllMenu();
    HideAllBadges();
    if (engine::GameObject* panel = Panel(kChef)) {
        panel->SetActive(true);
        CallOn(panel, "Refresh");
    }
    if (GameScene* scene = GameScene::Find()) {
        scene->SetSelectedChef(nullptr);
    }
}

void GameUI::RefreshFoodList() {
    RefreshPanelIfShown(kFood);
}

void GameUI::RefreshStoreList() {
    RefreshPanelIfShown(kStore);
}

void GameUI::ReloadStoreList() {
    CallOn(Panel(kStore), "Reload");
}

bool GameUI::RefreshPanelIfShown(std::size_t index) {
    engine::GameObject* panel = Panel(index);
    if (panel == nullptr || !panel->ActiveSelf()) {
        return false;
    }
    CallOn(panel, "Refresh");
    return true;
}

void GameUI::RefreshChefList() {
    if (RefreshPanelIfShown(kChef)) {
        return;
    }
    if (!IsMenuShowing()) {
        CheckChefHireBadge();
    }
}

void GameUI::RefreshSkillList() {
    RefreshPanelIfShown(kSkill);
}

void GameUI::ToggleMenuPanel(std::size_t index, std::string_view openingCall) {
    if (mIsTutorialShowing) {
        // The tutorial's menu steps arrive with the tutorial overlay.
        return;
    }
    engine::GameObject* panel = Panel(index);
    if (panel == nullptr) {
        return;
    }
    PlayFx(kFxButton);
    if (panel->ActiveSelf()) {
        panel->SetActive(false);
        if (index != kShop) {
            CheckAllBadegeToShow();
        }
    } else {
        HideAllMenu();
        HideAllBadges();
        panel->SetActive(true);
        if (!openingCall.empty()) {
            CallOn(panel, openingCall);
        }
        if (index == kQuest) {
            mShowQuestBadge = false;
        }
        if (GameScene* scene = GameScene::Find()) {
            scene->CancelChefLocateMode();
        }
    }
    if (GameScene* scene = GameScene::Find()) {
        scene->EnableScroll(!panel->ActiveSelf());
    }
}

void GameUI::OnBtnFood() {
    ToggleMenuPanel(kFood, "Refresh");
}
void GameUI::OnBtnChef() {
    ToggleMenuPanel(kChef, "Refresh");
}
void GameUI::OnBtnSkill() {
    ToggleMenuPanel(kSkill, "");
}
void GameUI::OnBtnStore() {
    ToggleMenuPanel(kStore, "Refresh");
}
void GameUI::OnBtnQuest() {
    ToggleMenuPanel(kQuest, "Refresh");
}
void GameUI::OnBtnShop() {
    ToggleMenuPanel(kShop, "LoadItems");
}

void GameUI::OnBtnSwap() {
    if (mIsTutorialShowing) {
        // The tutorial's swap steps arrive with the tutorial overlay.
        return;
    }
    PlayFx(kFxButton);
    mIsSkillMode = !mIsSkillMode;
    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        skills->SetActive(mIsSkillMode);
    }
    if (engine::GameObject* menu = mRootMenuBtn.Get()) {
        menu->SetActive(!mIsSkillMode);
    }
    if (engine::GameObject* img = Owner().FindChild("BottomMenu/BtnSwap/Img")) {
        img->SetLocalScale({1, mIsSkillMode ? -1.0f : 1.0f, 1});
    }
}

void GameUI::OnSkill(engine::GameObject* obj) {
    engine::GameObject* skills = mRootSkillBtn.Get();
    engine::GameObject* root = RootDialog();
    if (obj == nullptr || skills == nullptr || (root != nullptr && root->ChildCount() > 0)) {
        return;
    }
    if (mIsTutorialShowing) {
        // The tutorial's skill steps arrive with the tutorial overlay.
        return;
    }
    const auto children = skills->Children();
    const auto found = std::find(children.begin(), children.end(), obj);
    const auto active = GameDataManager::instance().GetActiveSkills();
    const auto index = static_cast<std::size_t>(found - children.begin());
    ActiveSkillManager* manager = ActiveSkillManager::instance;
    if (found == children.end() || index >= active.size() || manager == nullptr) {
        return;
    }
    const MsgSkill& skill = *active[index];
    const bool ready = manager->IsSkillReady(skill);
    if (!ready) {
        // A skill cooling down starts at once for gems.
        const MsgSetting* setting = GameDataManager::GetSetting("cost_skill_use");
        const std::uint64_t cost = setting != nullptr && setting->v_int > 0
                                       ? static_cast<std::uint64_t>(setting->v_int)
                                       : 0;
        UserEncData* wallet = Wallet();
        if (wallet == nullptr || wallet->Gem < cost) {
            return;
        }
        wallet->Gem -= cost;
        UpdateDiaLabel();
        const MsgUser* user = User();
        char playtime[32];
        std::snprintf(playtime, sizeof playtime, "%.7g",
                      user != nullptr ? static_cast<double>(user->playtime) : 0.0);
        KobalGameWebLog::Log(
            "use_diamond", std::vector<WebLogText>{
                               "type", "use_" + GameDataManager::instance().GetStrByUid(skill.uid),
                               "amount", std::to_string(cost), "playtime", playtime});
    }
    manager->UseSkill(skill, !ready);
    PlayFx(kFxButton);
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->SkillUsed();
    }
}

// ---- Dialogs the world opens -------------------------------------------------------------------

void GameUI::ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) {
    std::string title;
    try {
        title = StringTable::Get(quest.title);
    } catch (const StringTableError&) {
        title = StringTable::TryGet(quest.title);
    }
    auto chain = [](std::function<void()> done) {
        return [done = std::move(done)](bool) {
            if (done) {
                done();
            }
        };
    };
    // The quest's own dialog when the layouts carry it, else the single-button notice.
    if (engine::Resources::Default().LoadTemplate("UI/Dialog_Quest_Complete") != nullptr) {
        if (engine::GameObject* own = Utils::ShowQuestCompleteDialog(quest)) {
            if (auto* component = own->GetComponent<Dialog>()) {
                component->OnDissMiss = chain(std::move(onDismiss));
                return;
            }
            // A view that reports no result would drop the reward that follows it.
            own->Destroy();
        }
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
    component->OnDissMiss = chain(std::move(onDismiss));
}

void GameUI::ShowBuildDialog() {
    if (IsDialogShowing()) {
        return;
    }
    engine::GameObject* dialog =
        engine::Resources::Default().Instantiate("UI/Dialog_Build", RootDialog());
    if (dialog == nullptr) {
        return;
    }
    dialog->SetLocalPosition({0, 0, 0});
    dialog->SetLocalScale({1, 1, 1});
    if (auto* build = FindPart<StoreBuildDialog>(dialog)) {
        engine::Handle<GameUI> self(this);
        build->OnStoreBuild = [self](const MsgStore& store) {
            if (GameUI* ui = self.Get()) {
                ui->OnStoreBuild(store);
            }
        };
    }
}

void GameUI::OnStoreBuild(const MsgStore& store) {
    GameScene* scene = GameScene::Find();
    const MsgRegion* region = scene != nullptr ? scene->CurrentRegion() : nullptr;
    if (region == nullptr) {
        return;
    }
    auto& users = UserDataManager::instance();
    // The build dialog offers only what the player can pay; a refused payment builds nothing.
    MsgUserStore* userStore = users.BuildNewStore(store, *region);
    if (userStore == nullptr) {
        return;
    }
    UpdateGoldLabel();
    scene->BuildStore(*userStore, region);
    scene->CalculateRevenuePerSecond();
    users.SaveUser();
    const auto& regions = GameDataManager::instance().regions();
    if (!regions.empty() && regions.front().uid == region->uid && userStore->floor == 3) {
        engine::GameObject* review = Utils::ShowDialog(
            "UI/Dialog_TxtButton", UiText("str.notice").c_str(),
            UiText("str.msg.go.review.floor3").c_str(), UiText("str.button.go.review").c_str(),
            UiText("str.cancel").c_str(), false, false);
        if (auto* dialog = review != nullptr ? review->GetComponent<Dialog>() : nullptr) {
            dialog->OnDissMiss = [](bool confirmed) {
                if (confirmed) {
                    OpenUrl(ReviewUrl());
                }
            };
        }
    }
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->BuiltStore();
    }
    scene->AdjstScrollContents(GameScene::POSITION::TOP);
}

void GameUI::ShowChefLevelupDialog(MsgUserChef& chef) {
    auto& users = UserDataManager::instance();
    engine::GameObject* object =
        engine::Resources::Default().Instantiate("UI/Dialog_LevelUp_Success", RootDialog());
    auto* dialog = FindPart<ChefLevelupDialog>(object);
    if (dialog != nullptr) {
        object->SetLocalPosition({0, 0, 0});
        object->SetLocalScale({1, 1, 1});
        dialog->SetChef(chef);
        engine::Handle<GameUI> self(this);
        dialog->OnDissMiss = [self](bool) {
            if (GameUI* ui = self.Get()) {
                ui->RefreshChefList();
            }
            UpdateStoresAfterChefLevelup();
        };
    } else {
        if (object != nullptr) {
            object->Destroy();
        }
        // Without the dialog the level-up is applied here the way the dialog applies it: rolled
        // stat points, the cuisine bonus step, sales from 0, one level up, saved; then what its
        // dismissal does.
        users.LevelupChef(chef);
        if (const MsgChefGrade* grade = GameDataManager::instance().GetChefGradeByStar(chef.star)) {
            chef.stat_type_bonus += grade->type_bonus_inc;
        }
        users.SaveUser();
        RefreshChefList();
        UpdateStoresAfterChefLevelup();
    }
    if (chef.floor != 0) {
        if (GameScene* scene = GameScene::Find()) {
            if (Store* store =
                    scene->GetStoreInfo(static_cast<std::int32_t>(chef.floor),
                                        GameDataManager::instance().GetRegion(chef.region))) {
                store->RefreshChefInfo();
            }
        }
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
    if (Ask(HudServices::Current().isChatWindowActive, false)) {
        if (const auto& close = HudServices::Current().closeChatWindow) {
            close();
        }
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
    RefreshFoodList();
    RefreshChefList();
    RefreshStoreList();
    RefreshSkillList();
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
    const ActiveSkillManager* skills = ActiveSkillManager::instance;
    const std::uint64_t q =
        QuestRevenueValue(val,
                          RunningBoostValue(skills != nullptr && skills->IsGuestUpActive(),
                                            Constants::GuestUpActiveSkillUid()),
                          RunningBoostValue(skills != nullptr && skills->IsPriceUpActive(),
                                            Constants::PriceUpActiveSkillUid()));
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->RevenuePerSecUpdated(q);
    }
}

void GameUI::GainResource() {
    const auto& resources = GameDataManager::instance().resources();
    const std::optional<std::size_t> index =
        PickResourceDrop(resources, engine::DefaultRandom().Value01());
    if (!index) {
        return;
    }
    const MsgResource& resource = resources[*index];
    UserDataManager::instance().GainResouce(resource);
    engine::GameObject* effect =
        ResourceManager::instance().LoadAndInstantiate("Effect/Fx_ResourceGain", mRootCoin.Get());
    if (effect == nullptr) {
        return;
    }
    effect->SetLocalScale({1.5f, 1.5f, 1});
    if (engine::GameObject* img = effect->FindChild("Img")) {
        if (auto* sprite = img->GetComponent<engine::Sprite>()) {
            sprite->SetSpriteName(resource.icon.Str());
        }
    }
    if (auto* animator = effect->GetComponent<engine::Animator>()) {
        animator->SetSpeed(2.0f);
    }
}

void GameUI::OnBtnCollect(engine::GameObject* btn) {
    if (mIsTutorialShowing) {
        // Only the tutorial's collect step takes the tap; it moves on even with empty tills.
        if (GetTutorialStep() != TUTORIAL_STEP::TAP_COLLECT_BTN) {
            return;
        }
        engine::Time::SetTimeScale(1.0f);
        if (TutorialOverlay* tutorial = Tutorial()) {
            tutorial->SetTextBoxActive(false);
        }
        StartTutorialStep(TUTORIAL_STEP::TAP_FOOD_MENU_1);
    }
    GameScene* scene = GameScene::Find();
    if (scene == nullptr || scene->GetTotalGoldInStores() == 0) {
        return;
    }
    if (engine::GameObject* collect = mCollectBtn.Get()) {
        if (auto* blink = collect->GetComponent<BlinkColor>()) {
            blink->Stop(false);
        }
    }
    PlayFx(kFxCollectBtn);
    PlayFx(kFxCollectCoin, 0.15f);
    scene->CollectAll();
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

void GameUI::BlinkCollectBtn() {
    if (engine::GameObject* collect = mCollectBtn.Get()) {
        if (auto* blink = collect->GetComponent<BlinkColor>()) {
            blink->StartAnim();
        }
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
            if (auto* flight = coin->GetComponent<Fx_Coin>()) {
                flight->Reset();
                flight->ShowFx = i % 10 == 0;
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
        Utils::SetButtonState(control, sprite, control->Enabled());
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

void GameUI::OnBtnEnableChat() {
    if (IsDialogShowing()) {
        return;
    }
    PlayFx(kFxButton);
    RearmSettingHide();
    auto& property = KobalGameProperty::Instance();
    const bool on = !property.GetBool("chat_activate", false);
    property.SetBool("chat_activate", on, true);
    // The chat itself arrives with the online services.
    if (const auto& enable = HudServices::Current().enableChat) {
        enable(on);
    }
    CheckChatBtnImage();
}

void GameUI::CheckChatBtnImage() {
    SetToggleImage("BtnChat", KobalGameProperty::Instance().GetBool("chat_activate", false)
                                  ? "icn_chatOn"
                                  : "icn_chatOff");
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
    if (ActiveSkillManager* skills = ActiveSkillManager::instance) {
        StartTask(skills->CheckCooltimes());
    }
    if (HireManager* hire = HireManager::instance) {
        hire->CheckState();
    }
    MsgUser* user = User();
    if (user != nullptr && !user->enter_background_time.IsNullOrEmpty()) {
        if (auto left = engine::LocalDateTime::Parse(user->enter_background_time.Str())) {
            const double away =
                static_cast<double>(engine::DefaultClock().UtcUnixMillis() -
                                    engine::DefaultTimeZone().ToUnix(*left) * 1000) /
                1000.0;
            if (IsAwayLongEnough(away) && !mIsTutorialShowing) {
                if (GameScene* scene = GameScene::Find()) {
                    scene->SetAllStoretoFull();
                }
            }
        }
        user->enter_background_time = "";
    }
    RemovePush("localpush_full");
}

void GameUI::Reset() {
    CheckSoundBtnImage();
    CheckChatBtnImage();
    UpdateGoldLabel();
    UpdateDiaLabel();
    HideGameCenterMenu();
    HideSettingMenu();
    CheckSkillButtons();
    CheckAllBadegeToShow();
    ShowLocateCancelBtn(false);
    UserDataManager::instance().UpdateChatUserInfo();
    if (HireManager* hire = HireManager::instance) {
        hire->CheckState();
    }
    if (mIsTutorialShowing) {
        FinishTutorial();
        mIsTutorialShowing = false;
    }
    SetChildActive("TopBar/BtnFacebook", true);
    RemovePush("localpush_full");
    RemovePush("localpush_search_finished");
}

// ---- Tutorial ----------------------------------------------------------------------------------

TutorialOverlay* GameUI::Tutorial() const {
    return FindPart<TutorialOverlay>(mTutorial.Get());
}

void GameUI::StartTutorial() {
    if (mIsTutorialShowing) {
        return;
    }
    engine::GameObject* overlay =
        ResourceManager::instance().LoadAndInstantiate("UI/Tutorial", &Owner());
    if (overlay == nullptr) {
        return;
    }
    mIsTutorialShowing = true;
    mTutorial = overlay;
    SetChildActive("TopBar/BtnFacebook", false);
    SetChildActive("TopBar/BtnAd", false);
}

void GameUI::FinishTutorial() {
    if (engine::GameObject* overlay = mTutorial.Get()) {
        overlay->Destroy();
    }
    mTutorial = nullptr;
    engine::Time::SetTimeScale(1.0f);
    mIsTutorialShowing = false;
    if (MsgUser* user = User()) {
        user->tutorial_finished = true;
    }
    UserDataManager::instance().SaveUser();
    SetChildActive("TopBar/BtnFacebook", true);
    SetChildActive("TopBar/BtnAd", true);
}

TUTORIAL_STEP GameUI::GetTutorialStep() const {
    const TutorialOverlay* tutorial = Tutorial();
    return tutorial != nullptr ? tutorial->CurrentStep() : TUTORIAL_STEP::FIRST_COMMENT;
}

void GameUI::StartTutorialStep(TUTORIAL_STEP step) {
    if (TutorialOverlay* tutorial = Tutorial()) {
        tutorial->GoToStep(step);
    }
}

void GameUI::SetTutorialArrowPos(float x, float y, float z) {
    if (TutorialOverlay* tutorial = Tutorial()) {
        tutorial->SetArrowPosition(x, y, z);
    }
}

void GameUI::OnTouchUp() {
    const engine::GameObject* dark = mDarkPanel.Get();
    if ((dark != nullptr && dark->ActiveSelf()) || IsDialogShowing() || !mIsTutorialShowing) {
        return;
    }
    const TouchUpAction action = TutorialTouchUp(GetTutorialStep());
    if (action.finish) {
        FinishTutorial();
    } else if (action.next) {
        StartTutorialStep(*action.next);
    }
}

// ---- Back key and quit -------------------------------------------------------------------------

void GameUI::RunBackKeyLadder() {
    const auto& services = HudServices::Current();
    engine::GameObject* root = RootDialog();
    GameScene* scene = GameScene::Find();
    if (mIsTutorialShowing && mQuitDialog) {
        if (auto* quit = mQuitDialog->GetComponent<DialogThreeButton>()) {
            quit->OnCancel();
        }
        if (engine::GameObject* overlay = mTutorial.Get()) {
            overlay->SetActive(true);
        }
        engine::Time::SetTimeScale(mTimeScaleOnTutorial);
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
        ShowQuitDialog();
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
        if (!confirmed) {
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
