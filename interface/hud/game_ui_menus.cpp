// The HUD controller: Menus, badges, skill and locate modes, and the dialogs the world opens.
#include "data/records/text_keys.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"

namespace pallamore {

using namespace hud_detail;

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
    const std::string title = StringTable::GetText(quest.title);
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
    const std::string heading = UiText(text_keys::kStrTitleQuestComplete);
    const std::string message = Utils::FormatText(UiText(text_keys::kStrMsgQuestComplete), {title});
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
        engine::GameObject* review =
            Utils::ShowDialog("UI/Dialog_TxtButton", UiText(text_keys::kStrNotice).c_str(),
                              UiText(text_keys::kStrMsgGoReviewFloor3).c_str(),
                              UiText(text_keys::kStrButtonGoReview).c_str(),
                              UiText(text_keys::kStrCancel).c_str(), false, false);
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

}  // namespace pallamore
