/*
 * Fills the skill panel's recycled rows from the game's skill records and runs the skill buttons
 * with their cooldown and running time. LoadItems gives the table a callback that hands a skill to
 * each row it draws; a touch on the row goes back through that callback's delegate to
 * OnSkillTouch, which upgrades, refreshes rows and labels, and saves. Rows and buttons keep plain
 * pointers to the game data's records, so those records must stay in place while the interface
 * lives. A skill button works out its state in CheckState and then follows the running and cooling
 * times each frame in OnUpdate.
 */
#include "interface/menus/menu_panel_skill.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/active_skill_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/widget.hpp"
#include "interface/menus/menu_support.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {

namespace {

using namespace MenuView;

// Rounds down to a whole number, so 12.9 gives "12".
std::string Floored(float value) {
    return std::to_string(static_cast<long long>(std::floor(value)));
}

// Turns a fraction into whole percent and rounds down after the multiplication: 0.25 gives "25"
// and 0.125 gives "12". The percent sign is not added here.
std::string Percent(float value) {
    return std::to_string(static_cast<long long>(std::floor(value * 100.0f)));
}

// Wraps the text in a colour tag pair for black; the tag needs the closing [-] so the colour ends
// with this text.
std::string Black(const std::string& text) {
    return Utils::FormatText("[000000]{0}[-]", {text});
}

}  // namespace

// ---- Cell
// ----------------------------------------------------------------------------------------

void MenuCell_Skill::Describe(engine::TypeBuilder<MenuCell_Skill>& type) {
    // The name must stay the same as the string that OnCreate gives to SetBtnHandler.
    type.Method("OnTouch", &MenuCell_Skill::OnTouch);
}

void MenuCell_Skill::OnCreate() {
    ComponentExtensions::SetBtnHandler(*this, "Btn", "OnTouch");
}

// Draws one skill into a row that may have shown another skill before, so each path below sets the
// button's texts, icon, positions and enabled state again. The row keeps the address of `skill`,
// not a copy, for OnTouch to hand back later.
void MenuCell_Skill::SetData(const MsgSkill& skill, int idx, MenuCell_Marketing_OnTouch dele) {
    const engine::GameObject& root = Owner();
    mDeleOnTouch = std::move(dele);
    mSkill = &skill;
    // The first level is read unconditionally further down, so a skill without levels must stop
    // here.
    if (skill.upgrade_list.empty()) {
        return;
    }
    SetSprite(root, "Bg", idx % 2 == 0 ? "ui_skillBG_bl" : "ui_skillBG_bg");
    auto& users = UserDataManager::instance();
    const MsgUserSkill* learned = users.GetUserSkillByUid(skill.uid);
    const std::size_t levels = skill.upgrade_list.size();
    // These are the values for a skill not learned yet: the row describes the first level, and
    // `next` is null when there is no second one.
    const MsgSkillUpgrade* cur = &skill.upgrade_list[0];
    const MsgSkillUpgrade* next = levels > 1 ? &skill.upgrade_list[1] : nullptr;
    bool top = false;
    if (learned != nullptr) {
        // Levels count from 1 and the list from 0. With 5 levels, a learned level 2 reads index 1
        // as the current level and index 2 as the next; level 5 reads index 4, has no next and is
        // the top. The clamp keeps a saved level of 0 or above 5 inside the list.
        const std::size_t lev = std::clamp<std::size_t>(learned->lev, 1, levels);
        cur = &skill.upgrade_list[lev - 1];
        next = lev < levels ? &skill.upgrade_list[lev] : nullptr;
        top = lev == levels;
    }
    SetActive(root, "Lock", learned == nullptr);
    // The next level's line is of use only once the skill is learned.
    SetActive(root, "DescNext", learned != nullptr);
    SetSprite(root, "Icon", skill.icon.Str());
    // A skill not learned yet has no level: its row says that the button learns it.
    SetText(root, "Title",
            learned != nullptr ? "Lv." + std::to_string(cur->lev) + " " + Text(skill.name)
                               : Text(skill.name));
    // An active skill's description takes its duration, a passive one's its value as a percentage.
    SetText(
        root, "Desc",
        Black(Utils::FormatText(Text(skill.desc), {skill.isActive ? Utils::FloatText(cur->duration)
                                                                  : Percent(cur->value)})));
    SetText(root, "Type", skill.isActive ? "Active" : "Passive");

    // At the top level there is no price: cost and icon are hidden, the caption moves to the
    // middle and the button is disabled. The lower path shows and places all of these again when
    // the row is reused.
    if (top) {
        SetText(root, "DescNext", Utils::FormatText("[ff0000]{0}[-]", {Text("str.level.max")}));
        SetText(root, "Btn/CostLabel", "");
        SetActive(root, "Btn/CostLabel", false);
        SetText(root, "Btn/Txt", Text("str.btn.skill.max"));
        SetSprite(root, "Btn/Icon", "icn_gold");
        SetActive(root, "Btn/Icon", false);
        SetLocalPosition(root, "Btn/Txt", {0.0f, 0.0f, 0.0f});
        SetButtonEnabled(root, "Btn", false);
        SetLocalPosition(root, "Btn/Icon", {-37.0f, -57.0f, 0.0f});
        SetLocalPosition(root, "Btn/CostLabel", {-17.3f, -57.0f, 0.0f});
        return;
    }
    // A learned skill has a next level here, because the top level has returned above. The "0"
    // serves only an unlearned skill with a single level, whose DescNext is hidden.
    const std::string nextText =
        skill.isActive ? Utils::FormatText(Text("str.skill.next.level.active"),
                                           {Floored(cur->duration),
                                            next != nullptr ? Floored(next->duration) : "0"})
                       : Utils::FormatText(
                             Text("str.skill.next.level.passive"),
                             {Percent(cur->value), next != nullptr ? Percent(next->value) : "0"});
    SetText(root, "DescNext", Black(nextText));
    // Learning costs the price of the first level, levelling up the price of the level being
    // reached. Going from level 2 to 3 therefore reads the cost at index 2.
    const std::optional<MsgPrice>& cost =
        learned != nullptr && next != nullptr ? next->cost : cur->cost;
    // A level without a cost is shown and checked with a default price.
    const MsgPrice price = cost.value_or(MsgPrice{});
    SetText(root, "Btn/CostLabel", PriceText(price, false));
    SetActive(root, "Btn/CostLabel", true);
    SetActive(root, "Btn/Icon", true);
    SetLocalPosition(root, "Btn/Txt", {0.0f, 12.0f, 0.0f});
    SetText(root, "Btn/Txt", Text(learned != nullptr ? "str.btn.level.up" : "str.btn.skill.learn"));
    // This is the state at drawing time only; OnSkillTouch still depends on the result of
    // UpgradeSkill.
    SetButtonEnabled(root, "Btn", users.CanPay(price));
    // The gem icon and its amount sit further right than the gold ones, so both branches must set
    // both positions, or a reused row would keep those of the other currency.
    if (price.type == PriceType::P_Gem) {
        SetSprite(root, "Btn/Icon", "ui_icn_dia");
        SetLocalPosition(root, "Btn/Icon", {-12.0f, -57.0f, 0.0f});
        SetLocalPosition(root, "Btn/CostLabel", {7.0f, -57.0f, 0.0f});
    } else {
        SetSprite(root, "Btn/Icon", "icn_gold");
        SetLocalPosition(root, "Btn/Icon", {-37.0f, -57.0f, 0.0f});
        SetLocalPosition(root, "Btn/CostLabel", {-17.3f, -57.0f, 0.0f});
    }
}

void MenuCell_Skill::OnTouch() {
    // A row that has not been given a skill yet ignores the touch.
    if (mDeleOnTouch && mSkill != nullptr) {
        mDeleOnTouch(*mSkill);
    }
}

// ---- Panel
// ---------------------------------------------------------------------------------------

void MenuPanel_Skill::Describe(engine::TypeBuilder<MenuPanel_Skill>& type) {
    type.Method("Refresh", &MenuPanel_Skill::Refresh)
        .Method("OnBtnClose", &MenuPanel_Skill::OnBtnClose);
}

// Finds the list and its table on first use and keeps handles to them. A handle that gives null is
// looked up again, so callers may use this at any time but must check for null.
UIInfiniteTableView* MenuPanel_Skill::TableView() {
    if (mList.Get() == nullptr) {
        mList = Owner().FindChild("Panel/List");
    }
    if (mTableView.Get() == nullptr && mList.Get() != nullptr) {
        mTableView = mList->GetComponent<UIInfiniteTableView>();
    }
    return mTableView.Get();
}

void MenuPanel_Skill::OnCreate() {
    TableView();
    SetText(Owner(), "Title", Text("str.title.skill"));
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
    // The "Active" and "Passive" buttons have no action: the list always holds every skill.
    // They show so.
    SetButtonEnabled(Owner(), "BtnActive", false);
    SetButtonEnabled(Owner(), "BtnPassive", false);
}

void MenuPanel_Skill::OnStart() {
    LoadItems(true);
}

void MenuPanel_Skill::OnUpdate() {
    const GameUiPort* ui = FindGameUI();
    // The back key closes the panel only while no dialog is showing, so one press does not act on
    // both.
    if (BackKeyPressed(*this) && ui != nullptr && !ui->IsDialogShowing()) {
        OnBtnClose();
    }
}

void MenuPanel_Skill::LoadItems(bool resetPosition) {
    UIInfiniteTableView* view = TableView();
    if (view == nullptr) {
        return;
    }
    // The callback shares ownership of this list, so the list lives as long as the table keeps the
    // callback. It holds addresses of the game data's records, hence the loop by reference: a copy
    // in the loop would leave dangling pointers.
    auto list = std::make_shared<std::vector<const MsgSkill*>>();
    for (const MsgSkill& skill : GameDataManager::instance().skills()) {
        list->push_back(&skill);
    }
    // The panel is held by handle in both callbacks, so a touch that comes after the panel is gone
    // finds null and does nothing.
    engine::Handle<MenuPanel_Skill> self(this);
    view->Init(
        static_cast<int>(list->size()), [self, list](UIInfiniteTableCellItem& item, int index) {
            engine::GameObject* target = item.TargetObject();
            auto* cell = target != nullptr ? target->GetComponent<MenuCell_Skill>() : nullptr;
            // The index is tested for a negative value first, since the cast to an unsigned type
            // would turn it into a huge number.
            if (cell == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->size()) {
                return;
            }
            cell->SetData(*(*list)[static_cast<std::size_t>(index)], index,
                          [self](const MsgSkill& skill) {
                              if (MenuPanel_Skill* owner = self.Get()) {
                                  owner->OnSkillTouch(skill);
                              }
                          });
        });
    if (resetPosition) {
        view->ResetPosition();
    }
}

void MenuPanel_Skill::Refresh() {
    // Redraws rows without building the list again, which is enough after an upgrade because the
    // set of skills shown does not depend on the player.
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshAllCells();
    }
}

void MenuPanel_Skill::OnBtnClose() {
    CloseMenuPanel(Owner());
}

void MenuPanel_Skill::OnSkillTouch(const MsgSkill& skill) {
    auto& users = UserDataManager::instance();
    if (const MsgUserSkill* learned = users.GetUserSkillByUid(skill.uid);
        learned != nullptr && learned->lev >= skill.upgrade_list.size()) {
        return;  // the top level has no price
    }
    // When the upgrade is refused, nothing is played, redrawn or saved.
    if (!users.UpgradeSkill(skill)) {
        return;
    }
    PlayFx(SoundManager::FX::Button);
    GameScene* scene = GameScene::Find();
    // Only a passive skill of this type makes the scene work out the guest intervals again, and
    // that comes before the revenue is calculated below.
    if (!skill.isActive && skill.type == SkillType::Guest_Up && scene != nullptr) {
        scene->UpdateAllStoreGuestInterval();
    }
    Refresh();
    if (scene != nullptr) {
        scene->CalculateRevenuePerSecond();
    }
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateGoldLabel();
        ui->UpdateDiaLabel();
        ui->CheckSkillButtons();
    }
    // Saving comes last, after the upgrade has been applied.
    users.SaveUser();
}

// ---- Skill button
// --------------------------------------------------------------------------------

void SkillButton::Describe(engine::TypeBuilder<SkillButton>& type) {
    type.Field("Index", &SkillButton::Index).Method("CheckState", &SkillButton::CheckState);
}

// Finds the button's skill once and keeps it. While none is found the search runs again on the
// next CheckState, so game data that arrives late is still picked up.
void SkillButton::Bind() {
    if (mSkill != nullptr) {
        return;
    }
    const auto active = GameDataManager::instance().GetActiveSkills();
    // With Index at -1, the third child of the row takes the active skill at index 2. An index
    // past the end leaves the button without a skill, which CheckState treats as not learned.
    const int index = Index >= 0 ? Index : static_cast<int>(Owner().SiblingIndex());
    if (index >= 0 && static_cast<std::size_t>(index) < active.size()) {
        mSkill = active[static_cast<std::size_t>(index)];
    }
}

void SkillButton::SetButtonEnabled(bool enabled) {
    if (auto* button = GetComponent<engine::Button>()) {
        button->SetInteractable(enabled);
    }
}

void SkillButton::OnStart() {
    Bind();
    const engine::GameObject& root = Owner();
    SetText(root, "RootDim/Txt", Text("str.btn.skill.quick"));
    SetText(root, "RootDim/Cost", std::to_string(SettingCount("cost_skill_use")));
    if (mSkill != nullptr) {
        SetText(root, "Desc", Text(mSkill->name));
        // The button shows its skill's icon in every state.
        if (auto* button = GetComponent<engine::Button>();
            button != nullptr && !mSkill->icon.Str().empty()) {
            for (auto state : {engine::Button::State::Normal, engine::Button::State::Hover,
                               engine::Button::State::Pressed, engine::Button::State::Disabled}) {
                button->SetStateSprite(state, mSkill->icon.Str());
            }
            // The cooldown's grey layer and the running time's frame take the icon's own shape,
            // tinted, so that they fill over a round icon as a round gauge.
            SetSprite(root, "RootDim/Dim", mSkill->icon.Str());
            SetSprite(root, "Border", mSkill->icon.Str());
        }
    }
    CheckState();
}

void SkillButton::CheckState() {
    Bind();
    const engine::GameObject& root = Owner();
    const ActiveSkillManager* manager = ActiveSkillManager::instance;
    const bool owned =
        mSkill != nullptr && UserDataManager::instance().GetUserSkillByUid(mSkill->uid) != nullptr;
    // The order decides the state: ownership comes first, and running is asked before ready. With
    // no manager, an owned skill counts as not ready.
    if (!owned) {
        mState = SKILL_STATE::NOT_LEARNED;
    } else if (manager != nullptr && manager->IsSkillActive(*mSkill)) {
        mState = SKILL_STATE::ACTIVE;
    } else if (manager != nullptr && manager->IsSkillReady(*mSkill)) {
        mState = SKILL_STATE::READY;
    } else {
        mState = SKILL_STATE::NOT_READY;
    }
    SetActive(root, "Lock", mState == SKILL_STATE::NOT_LEARNED);
    SetActive(root, "RootDim", mState == SKILL_STATE::NOT_READY);
    SetActive(root, "Border", mState == SKILL_STATE::ACTIVE);
    // The button stays enabled while cooling down, since a tap then has its own use; it is
    // disabled only while the skill is locked or running.
    SetButtonEnabled(mState == SKILL_STATE::NOT_READY || mState == SKILL_STATE::READY);
}

void SkillButton::OnUpdate() {
    // Ready and not learned have no time to follow. A button leaves these two states only when
    // CheckState is called from elsewhere, for example after a skill is learned or used.
    if (mState == SKILL_STATE::READY || mState == SKILL_STATE::NOT_LEARNED || mSkill == nullptr) {
        return;
    }
    const ActiveSkillManager* manager = ActiveSkillManager::instance;
    if (manager == nullptr) {
        return;
    }
    const engine::GameObject& root = Owner();
    if (manager->IsSkillActive(*mSkill)) {
        mState = SKILL_STATE::ACTIVE;
        SetFill(root, "Border", manager->GetRemainingActiveTimeRatio(*mSkill));
        SetButtonEnabled(false);
        return;
    }
    mState = SKILL_STATE::NOT_READY;
    const float ratio = manager->GetRemainingCoolTimeRatio(*mSkill);
    SetFill(root, "RootDim/Dim", ratio);
    SetButtonEnabled(true);
    // The cooldown is over at exactly zero, and CheckState then asks the manager again and
    // switches the layers to match the new state.
    if (ratio == 0.0f) {
        CheckState();
    }
}

}  // namespace pallamore
