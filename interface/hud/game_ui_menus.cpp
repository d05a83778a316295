// The HUD controller: Menus, badges, skill and locate modes, and the dialogs the world opens.
#include "data/records/text_keys.hpp"
#include "engine/scene/service_slots.hpp"
#include "interface/dialogs/dialog_build.hpp"
#include "interface/dialogs/dialog_levelup.hpp"
#include "interface/dialogs/tutorial_gate.hpp"
#include "interface/hud/game_ui.hpp"
#include "interface/hud/game_ui_internal.hpp"
#include "interface/menus/badge_rules.hpp"
#include "interface/menus/menu_panel_food.hpp"
#include "interface/menus/menu_panel_store.hpp"

namespace pallamore {

using namespace hud_detail;

// ---- Badges, menus, skill and locate modes -----------------------------------------------------

engine::GameObject* GameUI::Panel(std::size_t index) const {
    // The index is a PanelIndex value and is not range-checked. The result can be null, so the
    // code that asks for a panel tests it first or hands it to CallOn, which ignores null.
    return mMenuPanels[index].Get();
}

// The wish is kept in mShowQuestBadge even when the badge cannot light now, so a later
// CheckQuestBadge can still show it once the tutorial or skill mode is over.
void GameUI::SetShowQuestBadge(bool show) {
    mShowQuestBadge = show;
    CheckQuestBadge();
}

// Starting the blink is refused during the tutorial, while stopping it works at any time.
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
    // A disabled animation leaves the sprite on whatever frame it had reached, so the resting
    // images are put back by name.
    if (!blink) {
        if (auto* sprite = swap->GetComponent<engine::Sprite>()) {
            sprite->SetSpriteName("bttn_swpBG_1");
        }
        if (auto* sprite = swap->FindChildComponent<engine::Sprite>("Img")) {
            sprite->SetSpriteName("bttn_swpArrow1");
        }
    }
}

// The food, chef, store and skill checks return early on this and leave their badge as it was; the
// quest check turns its badge off instead.
bool GameUI::BadgeChecksSkipped() const {
    return mIsTutorialShowing || mIsSkillMode;
}

void GameUI::SetBadge(std::size_t badge, bool lit) {
    if (engine::GameObject* object = mBadges[badge].Get()) {
        object->SetActive(lit);
    }
}

void GameUI::CheckFoodBadge() {
    if (BadgeChecksSkipped()) {
        return;
    }
    SetBadge(kBadgeFood,
             BadgeRules::FoodBadge(UserDataManager::instance(), GameDataManager::instance()));
}

bool GameUI::CheckChefHireBadge() {
    return UpdateChefHireBadge();
}

// Returns true when a waiting negotiation has lit the chef badge. False can also mean that the
// check was skipped; callers then run CheckChefLevelupBadge, which repeats the same tests and so
// changes nothing either.
bool GameUI::UpdateChefHireBadge() {
    const engine::GameObject* chefPanel = Panel(kChef);
    if ((chefPanel != nullptr && chefPanel->ActiveSelf()) || BadgeChecksSkipped()) {
        return false;
    }
    const bool waiting = UserDataManager::instance().IsWaitingForNegotiate();
    SetBadge(kBadgeChef, waiting);
    return waiting;
}

// Writes the same badge as the hire check, so run it after UpdateChefHireBadge has returned false;
// otherwise it could put out the light for a waiting negotiation.
void GameUI::CheckChefLevelupBadge() {
    const engine::GameObject* chefPanel = Panel(kChef);
    if ((chefPanel != nullptr && chefPanel->ActiveSelf()) || BadgeChecksSkipped()) {
        return;
    }
    SetBadge(kBadgeChef, BadgeRules::ChefLevelupBadge(UserDataManager::instance(),
                                                      GameDataManager::instance()));
}

void GameUI::CheckStoreBadge() {
    if (BadgeChecksSkipped()) {
        return;
    }
    SetBadge(kBadgeStore,
             BadgeRules::StoreBadge(UserDataManager::instance(), GameDataManager::instance()));
}

void GameUI::CheckSkillBade() {
    if (BadgeChecksSkipped()) {
        return;
    }
    SetBadge(kBadgeSkill,
             BadgeRules::SkillBadge(UserDataManager::instance(), GameDataManager::instance()));
}

// There is no early return here: in the tutorial or skill mode the badge is switched off, while
// mShowQuestBadge keeps its value for later.
void GameUI::CheckQuestBadge() {
    SetBadge(kBadgeQuest, mShowQuestBadge && !BadgeChecksSkipped());
}

// Hides the objects but leaves mShowQuestBadge alone, so the quest badge can return with the next
// full check.
void GameUI::HideAllBadges() {
    for (auto& badge : mBadges) {
        if (engine::GameObject* object = badge.Get()) {
            object->SetActive(false);
        }
    }
}

// Does nothing under a dialog or an open menu, because opening a menu hides the badges and a check
// at that point would light them again.
void GameUI::CheckAllBadegeToShow() {
    if (IsDialogShowing() || IsMenuShowing() || BadgeChecksSkipped()) {
        return;
    }
    CheckFoodBadge();
    // Hiring and level-up share one badge, and hiring wins: the level-up rule is asked when no
    // negotiation is waiting.
    if (!UpdateChefHireBadge()) {
        CheckChefLevelupBadge();
    }
    CheckStoreBadge();
    CheckSkillBade();
    CheckQuestBadge();
}

// Each direct child of the skill root is asked by name to update itself; a child without a
// CheckState method is passed over.
void GameUI::CheckSkillButtons() {
    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        for (engine::GameObject* button : skills->Children()) {
            CallOn(button, "CheckState");
        }
    }
}

// During the tutorial the button stays hidden even when show is true.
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

// Opens the chef panel whether or not it was open before, unlike the toggle behind the menu
// button. HideAllMenu has to come before SetActive(true), or it would close the panel just opened.
void GameUI::ShowChefList() {
    HideAllMenu();
    HideAllBadges();
    DismissScrollTutorial();
    if (engine::GameObject* panel = Panel(kChef)) {
        panel->SetActive(true);
        // The chef panel opens on its list tab, from the start of the list.
        CallOn(panel, "ShowListMenu");
    }
    if (GameScene* scene = GameScene::Find()) {
        scene->SetSelectedChef(nullptr);
    }
}

void GameUI::RefreshFoodList() {
    RefreshPanelIfShown(kFood);
}

// One row needs the concrete panel type, because CallOn passes no arguments. A closed panel is
// left alone.
void GameUI::RefreshFoodList(int index) {
    engine::GameObject* panel = Panel(kFood);
    if (auto* food = panel != nullptr && panel->ActiveSelf() ? panel->GetComponent<MenuPanel_Food>()
                                                             : nullptr) {
        food->RefreshCell(index);
    }
}

void GameUI::RefreshStoreList() {
    RefreshPanelIfShown(kStore);
}

void GameUI::RefreshStoreList(int index) {
    engine::GameObject* panel = Panel(kStore);
    if (auto* store = panel != nullptr && panel->ActiveSelf()
                          ? panel->GetComponent<MenuPanel_Store>()
                          : nullptr) {
        store->RefreshCell(index);
    }
    // The badge is worked out again when no menu is showing, so a purchase or income change made
    // with the panels closed still reaches it.
    if (!IsMenuShowing()) {
        CheckStoreBadge();
    }
}

// Unlike the refresh calls, this reaches the panel even while it is closed.
void GameUI::ReloadStoreList() {
    CallOn(Panel(kStore), "Reload");
}

// The result says whether the panel was open, not whether a component had a Refresh method.
// RefreshChefList uses it to choose between redrawing the list and updating the badge.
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
    // With another menu open neither the list nor the badge is touched; closing that menu is left
    // to bring the badges up to date.
    if (!IsMenuShowing() && !UpdateChefHireBadge()) {
        CheckChefLevelupBadge();
    }
}

void GameUI::RefreshChefList(int index) {
    // The chef panel redraws one row through its own RefreshCell; by name only the whole list
    // can be asked for.
    (void)index;
    RefreshPanelIfShown(kChef);
}

void GameUI::RefreshSkillList() {
    RefreshPanelIfShown(kSkill);
}

// Opens the panel if it is closed and closes it if it is open. openingCall names a method run on
// the panel's components after activation; an empty name means no call.
void GameUI::ToggleMenuPanel(std::size_t index, std::string_view openingCall) {
    if (mIsTutorialShowing) {
        // Each menu button acts only at its own steps, and moves the tutorial on first.
        const std::optional<TUTORIAL_STEP> next = TutorialMenuStep(index, GetTutorialStep());
        // An empty step means this button is not due at the current tutorial step, so the tap is
        // dropped without sound or change.
        if (!next) {
            return;
        }
        StartTutorialStep(*next);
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
        // All menus are closed before the chosen panel is activated, so one panel replaces
        // another; in the reverse order the new panel would be closed too.
        HideAllMenu();
        HideAllBadges();
        // The menu buttons open their panels whatever dialog shows; the swipe hint would draw
        // over the panel, so it goes as it goes with a swipe.
        DismissScrollTutorial();
        panel->SetActive(true);
        if (!openingCall.empty()) {
            CallOn(panel, openingCall);
        }
        // Opening the quest panel counts as having seen the news. The flag is cleared so that the
        // badge check on closing does not light it again until SetShowQuestBadge(true).
        if (index == kQuest) {
            mShowQuestBadge = false;
        }
        if (GameScene* scene = GameScene::Find()) {
            scene->CancelChefLocateMode();
        }
    }
    // Reads the state after the toggle: an open panel stops the scene from scrolling, and closing
    // it lets the scene scroll again.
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

// Switches the bottom bar between menu buttons and skill buttons. In the tutorial the tap counts
// only where TutorialSwapStep gives a next step, which is started before the switch.
void GameUI::OnBtnSwap() {
    std::optional<TUTORIAL_STEP> tutorialNext;
    if (mIsTutorialShowing) {
        tutorialNext = TutorialSwapStep(GetTutorialStep());
        if (!tutorialNext) {
            return;
        }
        StartTutorialStep(*tutorialNext);
    }
    PlayFx(kFxButton);
    // The flag flips first, because the visibility of both button groups and the arrow's direction
    // are derived from it. The two groups are thus set to opposite states.
    mIsSkillMode = !mIsSkillMode;
    if (engine::GameObject* skills = mRootSkillBtn.Get()) {
        skills->SetActive(mIsSkillMode);
    }
    if (engine::GameObject* menu = mRootMenuBtn.Get()) {
        menu->SetActive(!mIsSkillMode);
    }
    if (engine::GameObject* img = Owner().FindChild("BottomMenu/BtnSwap/Img")) {
        // A y scale of -1 mirrors the arrow vertically in skill mode; 1 restores it.
        img->SetLocalScale({1, mIsSkillMode ? -1.0f : 1.0f, 1});
    }
    // Entering skill mode in the tutorial: the arrow goes onto the first skill button.
    engine::GameObject* skills = mRootSkillBtn.Get();
    // Outside the tutorial the optional is empty and compares unequal to any step, so the arrow is
    // not moved.
    if (tutorialNext == TUTORIAL_STEP::TAP_SKILL_USE_BTN1 && skills != nullptr &&
        skills->ChildCount() > 0) {
        const engine::Vec3 at = skills->Child(0)->Position();
        SetTutorialArrowPos(at.x, at.y, at.z);
    }
}

// The button's place among the skill root's children selects the skill: the third button has index
// 2 and uses active[2]. The children must therefore stay in the order of GetActiveSkills. Taps are
// ignored while a dialog hangs under the dialog root.
void GameUI::OnSkill(engine::GameObject* obj) {
    engine::GameObject* skills = mRootSkillBtn.Get();
    engine::GameObject* root = RootDialog();
    if (obj == nullptr || skills == nullptr || (root != nullptr && root->ChildCount() > 0)) {
        return;
    }
    const auto children = skills->Children();
    const auto found = std::find(children.begin(), children.end(), obj);
    if (mIsTutorialShowing) {
        // An unknown button gives an index equal to the child count here; the test that follows
        // rejects it before the step is started.
        const std::optional<TUTORIAL_STEP> next = TutorialSkillStep(
            static_cast<std::size_t>(found - children.begin()), GetTutorialStep());
        if (found == children.end() || !next) {
            return;
        }
        StartTutorialStep(*next);
    }
    const auto active = GameDataManager::instance().GetActiveSkills();
    const auto index = static_cast<std::size_t>(found - children.begin());
    ActiveSkillManager* manager = ActiveSkillManager::instance;
    // Checked before indexing: a button beyond the list of active skills does nothing.
    if (found == children.end() || index >= active.size() || manager == nullptr) {
        return;
    }
    const MsgSkill& skill = *active[index];
    const bool ready = manager->IsSkillReady(skill);
    if (!ready) {
        // A skill cooling down starts at once for gems.
        const MsgSetting* setting = GameDataManager::GetSetting("cost_skill_use");
        // A missing, zero or negative setting gives a cost of 0. Testing the sign before the cast
        // matters, since a negative number would become a huge unsigned cost.
        const std::uint64_t cost = setting != nullptr && setting->v_int > 0
                                       ? static_cast<std::uint64_t>(setting->v_int)
                                       : 0;
        UserEncData* wallet = Wallet();
        // The balance is compared before the subtraction because the amounts are unsigned: 4 gems
        // less a cost of 10 would wrap round to an enormous balance.
        if (wallet == nullptr || wallet->Gem < cost) {
            return;
        }
        wallet->Gem -= cost;
        UpdateDiaLabel();
        KobalGameWebLog::Log(
            "use_diamond",
            std::vector<WebLogText>{
                "type", "use_" + GameDataManager::instance().GetStrByUid(skill.uid), "amount",
                std::to_string(cost), "playtime", UserDataManager::instance().PlaytimeText()});
    }
    // The second argument is true when the skill was still cooling down and the gem path above was
    // taken.
    manager->UseSkill(skill, !ready);
    PlayFx(kFxButton);
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->SkillUsed();
    }
}

// ---- Dialogs the world opens -------------------------------------------------------------------

void GameUI::ShowQuestCompleteDialog(const MsgQuest& quest, std::function<void()> onDismiss) {
    const std::string title = StringTable::GetText(quest.title);
    // Turns a callback without arguments into the bool handler a dialog expects. The button
    // pressed is ignored, and an empty callback is accepted.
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
                // onDismiss is moved away just before returning, so when this branch is not
                // reached the notice below still has the callback intact.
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
    // With no dialog to dismiss, the callback runs at once, so whatever waits for the dismissal
    // still happens.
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
        // The handler holds a handle instead of a raw pointer, so a build reported after this
        // controller is gone is ignored.
        engine::Handle<GameUI> self(this);
        build->OnStoreBuild = [self](const MsgStore& store) {
            if (GameUI* ui = self.Get()) {
                ui->OnStoreBuild(store);
            }
        };
    }
}

// Pays for and records the store first, then updates the scene, saves, and goes on to the chat
// message, dialogs and quest count. Without a current region nothing is charged.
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
    // The store must stand in the scene before the revenue is calculated, or the new floor would
    // be left out of the sum.
    scene->BuildStore(*userStore, region);
    scene->CalculateRevenuePerSecond();
    users.SaveUser();
    // The chat hears of the new floor.
    const std::string storeName = store.upgrade_list.empty()
                                      ? std::string()
                                      : StringTable::GetText(store.upgrade_list[0].name);
    const ChatUserInfo* chatUser = engine::Services().Get<PlayerChatPort>().ChatUser();
    engine::Services().Get<WorldOnlinePort>().SendSystemMessage(Utils::FormatText(
        UiText("str.system.msg.build.region"),
        {chatUser != nullptr ? chatUser->userName : std::string(),
         StringTable::GetText(region->title), std::to_string(userStore->floor), storeName}));
    const auto& regions = GameDataManager::instance().regions();
    // The review request comes in the first region of the list and when the new floor is exactly
    // 3; floor 2, floor 4 or another region does not trigger it.
    if (!regions.empty() && regions.front().uid == region->uid && userStore->floor == 3) {
        engine::GameObject* review =
            Utils::ShowDialog("UI/Dialog_TxtButton", UiText(text_keys::kStrNotice).c_str(),
                              UiText(text_keys::kStrMsgGoReviewFloor3).c_str(),
                              UiText(text_keys::kStrButtonGoReview).c_str(),
                              UiText(text_keys::kStrCancel).c_str(), false, false);
        if (auto* dialog = review != nullptr ? review->GetComponent<Dialog>() : nullptr) {
            dialog->OnDissMiss = [](bool confirmed) {
                // Cancelling closes the request without opening the page.
                if (confirmed) {
                    OpenUrl(ReviewUrl());
                }
            };
        }
    }
    // The share offer is held back during the tutorial. Its message takes the store name and the
    // reward amount, its caption just the name.
    if (!mIsTutorialShowing) {
        const std::string reward = std::to_string(SettingInt("reward_facebook_share"));
        Utils::ShowFacebookShareDialog(
            ShareType::BUILD,
            Utils::FormatText(UiText("str.msg.fb.share.build"), {storeName, reward}),
            Utils::FormatText(UiText("str.fb.caption.build"), {storeName}));
    }
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->BuiltStore();
    }
    scene->AdjstScrollContents(GameScene::POSITION::TOP);
}

// The chef is taken by mutable reference because SetChef changes it straight away, before the
// player dismisses the dialog.
void GameUI::ShowChefLevelupDialog(MsgUserChef& chef) {
    engine::GameObject* object =
        engine::Resources::Default().Instantiate("UI/Dialog_LevelUp_Success", RootDialog());
    auto* dialog = object != nullptr ? object->GetComponent<Dialog_Levelup_Success>() : nullptr;
    if (dialog == nullptr) {
        engine::LogError("GameUI: UI/Dialog_LevelUp_Success is missing or has no level-up view");
        // An object without the expected view is destroyed; left under the dialog root, it would
        // make OnSkill refuse every tap.
        if (object != nullptr) {
            object->Destroy();
        }
        return;
    }
    object->SetLocalPosition({0, 0, 0});
    object->SetLocalScale({1, 1, 1});
    // The dialog rolls, applies and saves the level-up at once; its dismissal lets the world
    // pick up the new stats.
    dialog->SetChef(chef);
    engine::Handle<GameUI> self(this);
    // The button pressed makes no difference. The list is refreshed if this controller still
    // exists, while guest intervals and revenue are updated in either case.
    dialog->OnDissMiss = [self](bool) {
        if (GameUI* ui = self.Get()) {
            ui->RefreshChefList();
        }
        UpdateStoresAfterChefLevelup();
    };
    // Floor 0 means there is no store to look up. For a placed chef, the store on that floor of
    // the chef's region shows the new data at once, without waiting for the dismissal.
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
