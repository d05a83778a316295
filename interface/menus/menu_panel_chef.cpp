/*
 * Runs the chef menu: switches between its hire and list tabs and carries out what the player asks
 * of a row. A tab tap swaps the two roots and mIsHireMode, then either passes the hire state to
 * ChangeUI or goes through Refresh to SelectRegion and LoadItems, which fills the table view. Row
 * buttons come back through OnChefButton and OnSlotButton, and firing, grading up and buying a
 * slot wait for a confirmation dialog before player data changes. LoadItems sets mShowAll, mRegion
 * and mShown together, and the row callback reads them later, so firing a chef is followed by a
 * new load.
 */
#include "interface/menus/menu_panel_chef.hpp"

#include <algorithm>

#include "core/gamedata/game_data_manager.hpp"
#include "core/gamedata/text_format.hpp"
#include "core/managers/quest_manager.hpp"
#include "core/player/user_data_manager.hpp"
#include "core/ports/game_ui_port.hpp"
#include "core/world/game_scene.hpp"
#include "core/world/store.hpp"
#include "engine/scene/game_object.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/widget.hpp"
#include "interface/dialogs/chef_display.hpp"
#include "interface/dialogs/dialog.hpp"
#include "interface/dialogs/dialog_host.hpp"
#include "interface/dialogs/dialog_utils.hpp"
#include "interface/menus/chef_hire_views.hpp"
#include "interface/menus/menu_cell_chef.hpp"
#include "interface/menus/menu_panel_quest.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"
#include "platform/properties/kobal_game_web_log.hpp"
#include "platform/support/component_extensions.hpp"

namespace pallamore {
namespace {

// SelectRegion lays the region tabs from this x to the right. With tab 0 selected they start at
// -240, -130.5 and -47: the first step is 108 + 1.5, the next 82 + 1.5.
constexpr float kTabStartX = -240.0f;
constexpr float kTabSelectedWidth = 108.0f;
constexpr float kTabWidth = 82.0f;
constexpr float kTabGap = 1.5f;

// A confirmation over the open panel (the panel stays open under it).
engine::GameObject* ShowNotice(std::string_view title, const std::string& msg) {
    engine::GameObject* dialog = Utils::ShowDialog("UI/Dialog", UiText(title).c_str(), msg.c_str(),
                                                   nullptr, nullptr, false, false);
    // The result may be null or lack a Dialog component, so callers check both again before they
    // attach an answer to it.
    if (auto* component = dialog != nullptr ? dialog->GetComponent<pallamore::Dialog>() : nullptr) {
        component->HideAllMenu = false;
    }
    return dialog;
}

// Sets the button's Normal and Pressed sprites as well as the sprite shown at the moment. With the
// widget alone changed, the next press or release could bring the old picture back.
void SetButtonLook(engine::GameObject* object, const std::string& sprite) {
    if (object == nullptr) {
        return;
    }
    if (auto* button = object->GetComponent<engine::Button>()) {
        button->SetStateSprite(engine::Button::State::Normal, sprite);
        button->SetStateSprite(engine::Button::State::Pressed, sprite);
    }
    if (auto* widget = object->GetComponent<engine::Sprite>()) {
        widget->SetSpriteName(sprite);
    }
}

// The pointer is dereferenced unchecked, so the player data must be loaded before this is called.
// The result is a reference to the live record: BuySlot changes gems and slots through it.
UserEncData& Wallet() {
    return *UserDataManager::instance().userEnc();
}

// A negative setting is raised to 0 before the cast; -1 would otherwise become 4294967295 slots.
std::uint32_t MaxChefSlots() {
    return static_cast<std::uint32_t>(std::max(0, SettingInt("max_chef_slot")));
}

}  // namespace

// The button handlers are bound by these strings in OnCreate and LoadRegionBtn, so a name changed
// here has to change there too. OnBtnListMenuTap is the form of OnBtnListMenu that takes no
// argument, which is what a tap needs.
void MenuPanel_Chef::Describe(engine::TypeBuilder<MenuPanel_Chef>& type) {
    type.Method("OnBtnHireMenu", &MenuPanel_Chef::OnBtnHireMenu)
        .Method("OnBtnListMenuTap", &MenuPanel_Chef::OnBtnListMenuTap,
                engine::MethodAccess::NonPublic)
        .Method("OnBtnClose", &MenuPanel_Chef::OnBtnClose)
        .Method("OnRegionBtn", &MenuPanel_Chef::OnRegionBtn, engine::MethodAccess::NonPublic)
        .Method("Refresh", &MenuPanel_Chef::Refresh)
        .Method("ShowListMenu", &MenuPanel_Chef::ShowListMenu)
        .Method("Close", &MenuPanel_Chef::Close);
}

// With 4 slots, 2 chefs give 4 rows (two of them free) and 6 chefs give 6 rows.
int MenuPanel_Chef::ChefRows(std::uint32_t cap, std::size_t chefs) {
    return static_cast<int>(std::max<std::size_t>(cap, chefs));
}

// With 4 slots of at most 10 and 6 chefs this is 6 + 1 = 7 rows; with 10 of 10 slots and 6 chefs
// it is 10, with no buying row.
int MenuPanel_Chef::SlotRows(std::uint32_t cap, std::uint32_t maxSlots, std::size_t chefs) {
    return ChefRows(cap, chefs) + (cap == maxSlots ? 0 : 1);
}

// A region with 2 placed chefs gets max(5, 3) = 5 rows and one with 7 gets 8. The slot numbers
// play no part in the region count.
int MenuPanel_Chef::RowCount(std::uint32_t cap, std::uint32_t maxSlots, bool showAll,
                             std::size_t chefs) {
    return showAll ? SlotRows(cap, maxSlots, chefs) : std::max(5, static_cast<int>(chefs) + 1);
}

MenuChef_Searching* MenuPanel_Chef::Searching() const {
    return Owner().FindChildComponent<MenuChef_Searching>("RootHire/RootSearching");
}

MenuChef_SearchFinish* MenuPanel_Chef::SearchFinished() const {
    return Owner().FindChildComponent<MenuChef_SearchFinish>("RootHire/RootSearchFinish");
}

MenuChef_SelectedChefInfo* MenuPanel_Chef::SelectedChefInfo() const {
    return Owner().FindChildComponent<MenuChef_SelectedChefInfo>("RootHire/RootSelectedChefInfo");
}

// The view is looked up on first use and kept in a handle. A failed lookup is not remembered, so
// the next call tries again, and callers have to accept null.
UIInfiniteTableView* MenuPanel_Chef::TableView() {
    if (!mTableView) {
        if (engine::GameObject* list = Owner().FindChild("RootList/Panel/List")) {
            mTableView = list->GetComponent<UIInfiniteTableView>();
        }
    }
    return mTableView.Get();
}

// Asks the UI port afresh at each call, while TutorialShowing uses the host kept in mGameUI. Both
// answer false when there is no UI.
bool MenuPanel_Chef::DialogShowing() const {
    const GameUiPort* ui = FindGameUI();
    return ui != nullptr && ui->IsDialogShowing();
}

bool MenuPanel_Chef::TutorialShowing() const {
    return mGameUI != nullptr && mGameUI->IsTutorialShowing();
}

// Without a hire manager the state is NONE, for which ChangeUI shows neither the searching nor the
// finished view.
MenuPanel_Chef::HIRE_STATE MenuPanel_Chef::HireState() {
    return Hire() != nullptr ? Hire()->GetHireState() : HIRE_STATE::NONE;
}

// Finds the roots and binds the buttons, but loads no rows and picks no tab; that waits for
// OnStart. The two search views are hidden here until ChangeUI has a state to show.
void MenuPanel_Chef::OnCreate() {
    engine::GameObject& root = Owner();
    mGameUI = FindDialogHost();
    mRootHire = root.FindChild("RootHire");
    mRootList = root.FindChild("RootList");
    ChefDisplay::SetText(root, "Title", UiText("str.title.chef"));
    ComponentExtensions::SetBtnHandler(*this, "BtnHireMenu", "OnBtnHireMenu");
    ComponentExtensions::SetBtnHandler(*this, "BtnListMenu", "OnBtnListMenuTap");
    ComponentExtensions::SetBtnHandler(*this, "BtnClose", "OnBtnClose");
    ChefDisplay::SetActive(root, "RootHire/RootSearching", false);
    ChefDisplay::SetActive(root, "RootHire/RootSearchFinish", false);
    mState = HIRE_STATE::NONE;
}

// On a later showing the search may have moved on and regions may have been gained, so the hire
// tab reads its state again and the list tab updates its region buttons. Passing false keeps the
// selected region.
void MenuPanel_Chef::OnEnable() {
    if (!HasStarted()) {
        return;  // the first showing is set up by OnStart
    }
    CheckShowBadge();
    if (!mIsHireMode) {
        LoadRegionBtn(false);
    } else {
        mState = HireState();
        ChangeUI(mState);
    }
}

void MenuPanel_Chef::OnStart() {
    // A second try, for the case that the host was not found in OnCreate.
    if (mGameUI == nullptr) {
        mGameUI = FindDialogHost();
    }
    CheckShowBadge();
    // Selects tab 0 through SelectRegion. If the list root is still hidden, LoadItems just marks
    // the load as pending, and the Refresh made by OnBtnListMenu below or by a later tap completes
    // it.
    LoadRegionBtn(true);
    if (ShowListMenuFromStart) {
        OnBtnListMenu(false);
    } else {
        OnBtnHireMenu();
    }
}

// The back key is left alone while a dialog is up, so one press does not also close the panel
// beneath it. OnBtnClose adds the tutorial check.
void MenuPanel_Chef::OnUpdate() {
    if (mGameUI != nullptr && GetWorld().Input().BackPressed() && !DialogShowing()) {
        OnBtnClose();
    }
}

// The selected tab takes the category2 sprite and the other the plain one; both are set on each
// switch, so neither keeps its former look.
void MenuPanel_Chef::SetTabLook(bool hire) {
    SetButtonLook(Owner().FindChild("BtnHireMenu"),
                  hire ? "ui_bttn_category2" : "ui_bttn_category");
    SetButtonLook(Owner().FindChild("BtnListMenu"),
                  hire ? "ui_bttn_category" : "ui_bttn_category2");
}

// Ignored while a dialog is up, since the tab under it must not change before the question is
// answered.
void MenuPanel_Chef::OnBtnHireMenu() {
    if (DialogShowing()) {
        return;
    }
    PlayButtonFx();
    ChefDisplay::SetActive(Owner(), "RootList", false);
    ChefDisplay::SetActive(Owner(), "RootHire", true);
    mIsHireMode = true;
    SetTabLook(true);
    // The state is read at the moment of the tap, because a search can finish while the list tab
    // is open.
    mState = HireState();
    ChangeUI(mState);
}

// forceClick skips the dialog check: ShowListMenu passes true so that a request from code gets
// through, and a tap passes false.
void MenuPanel_Chef::OnBtnListMenu(bool forceClick) {
    if (DialogShowing() && !forceClick) {
        return;
    }
    PlayButtonFx();
    // The root is activated and mIsHireMode cleared before Refresh. In hire mode Refresh returns
    // at once, and under an inactive root LoadItems would put the rows off again.
    ChefDisplay::SetActive(Owner(), "RootList", true);
    ChefDisplay::SetActive(Owner(), "RootHire", false);
    mIsHireMode = false;
    SetTabLook(false);
    Refresh();
}

// Before the start there is nothing to switch yet, so the wish is kept in a flag that OnStart
// reads in place of opening the hire tab.
void MenuPanel_Chef::ShowListMenu() {
    if (!HasStarted()) {
        ShowListMenuFromStart = true;
        return;
    }
    OnBtnListMenu(true);
}

// Both search views are hidden first, so at most one is visible afterwards. In states other than
// SEARCHING and SEARCH_FINISHED both stay hidden and the detail view is left as it was.
void MenuPanel_Chef::ChangeUI(HIRE_STATE state) {
    engine::GameObject& root = Owner();
    ChefDisplay::SetActive(root, "RootHire/RootSearching", false);
    ChefDisplay::SetActive(root, "RootHire/RootSearchFinish", false);
    if (state == HIRE_STATE::SEARCH_FINISHED) {
        ChefDisplay::SetActive(root, "RootHire/RootSearchFinish", true);
        if (MenuChef_SearchFinish* view = SearchFinished()) {
            view->Refresh();
        }
        SetShowDetailInfo(false);
    } else if (state == HIRE_STATE::SEARCHING) {
        ChefDisplay::SetActive(root, "RootHire/RootSearching", true);
        SetShowDetailInfo(false);
    }
    // Run last so that the hire tab's badge follows the same change of state as the views.
    CheckShowBadge();
}

// During the tutorial the badges are left exactly as they are. Otherwise both are switched off and
// then on again where a reason still holds, so an outdated badge cannot remain.
void MenuPanel_Chef::CheckShowBadge() {
    if (TutorialShowing()) {
        return;
    }
    engine::GameObject& root = Owner();
    ChefDisplay::SetActive(root, "BtnHireMenu/Badge", false);
    ChefDisplay::SetActive(root, "BtnListMenu/Badge", false);
    if (HireState() == HIRE_STATE::SEARCH_FINISHED) {
        ChefDisplay::SetActive(root, "BtnHireMenu/Badge", true);
    }
    const MsgUser* user = UserDataManager::instance().user();
    if (user == nullptr) {
        return;
    }
    auto& data = GameDataManager::instance();
    for (const MsgUserChef& chef : user->chefs) {
        const MsgChefGrade* grade = data.GetChefGradeByStar(chef.star);
        // The list badge means that a chef can be graded up now: below 3 stars, at the top level
        // of its grade, with a price set and payable. A 2-star chef one level short does not
        // count. One match settles the badge, so the loop stops there.
        if (chef.star < 3 && grade != nullptr && chef.lev == grade->max_lv && grade->cost_gradeUp &&
            UserDataManager::instance().CanPay(*grade->cost_gradeUp)) {
            ChefDisplay::SetActive(root, "BtnListMenu/Badge", true);
            break;
        }
    }
}

// The info is switched on before the chef is handed over, as ChangeUI may have hidden it. The view
// receives the address of the caller's record, not a copy.
void MenuPanel_Chef::SetSelectedChef(MsgUserChef& selected) {
    if (MenuChef_SelectedChefInfo* view = SelectedChefInfo()) {
        view->SetShowInfo(true);
        view->SetChefInfo(&selected);
    }
}

void MenuPanel_Chef::SetShowDetailInfo(bool show) {
    if (MenuChef_SelectedChefInfo* view = SelectedChefInfo()) {
        view->SetShowInfo(show);
    }
}

// ---- Region tabs -------------------------------------------------------------------------------

void MenuPanel_Chef::LoadRegionBtn(bool showAll) {
    // Child 0 is the tab for all chefs and child k stands for regions[k - 1], the same mapping
    // that SelectRegion uses. The order of the tabs in the scene therefore has to follow the order
    // of the regions in the game data.
    engine::GameObject* tabs = Owner().FindChild("RootList/RootRegionBtn");
    if (tabs == nullptr) {
        return;
    }
    const auto& regions = GameDataManager::instance().regions();
    const auto& children = tabs->Children();
    for (std::size_t k = 0; k < children.size(); ++k) {
        engine::GameObject& tab = *children[k];
        engine::GameObject* bg = tab.FindChild("Bg");
        ComponentExtensions::SetBtnHandler(*this, bg, "OnRegionBtn");
        // The test for k >= 1 comes first because k - 1 would wrap around at 0. With 2 regions,
        // child 3 gives index 2, which is past the end, so that tab is left without a region and
        // disabled.
        const MsgRegion* region = k >= 1 && k - 1 < regions.size() ? &regions[k - 1] : nullptr;
        ChefDisplay::SetText(tab, "Bg/Txt",
                             k == 0              ? UiText("str.all")
                             : region != nullptr ? ChefDisplay::UidText(region->title)
                                                 : "");
        // The tab for all chefs can be used from the start; a region's tab needs the region among
        // the player's own.
        const bool owned = k == 0 || (region != nullptr &&
                                      UserDataManager::instance().GetUserRegionByUid(region->uid));
        ChefDisplay::SetButtonEnabled(tab, "Bg", owned);
    }
    if (showAll) {
        SelectRegion(0);
    }
}

// The handler is bound to the "Bg" child, so it is the parent of the button that is compared with
// the tabs. The position found is the index SelectRegion expects.
void MenuPanel_Chef::OnRegionBtn(engine::GameObject* btn) {
    engine::GameObject* tabs = Owner().FindChild("RootList/RootRegionBtn");
    if (btn == nullptr || tabs == nullptr) {
        return;
    }
    const auto& children = tabs->Children();
    for (std::size_t k = 0; k < children.size(); ++k) {
        if (btn->Parent() == children[k]) {
            SelectRegion(static_cast<int>(k));
            return;
        }
    }
}

// Lays out and colours the tabs, then loads the rows. The index is stored first because Refresh
// and RefreshCell call back with it to reload the same tab.
void MenuPanel_Chef::SelectRegion(int idx) {
    mSelectedTabIdx = idx;
    engine::GameObject* tabs = Owner().FindChild("RootList/RootRegionBtn");
    if (tabs != nullptr) {
        // x runs along as the tabs are placed, since the wide tab pushes those after it. With tab
        // 1 selected the starts are -240, -156.5 and -47.
        float x = kTabStartX;
        const auto& children = tabs->Children();
        for (std::size_t k = 0; k < children.size(); ++k) {
            engine::GameObject& tab = *children[k];
            const bool selected = static_cast<int>(k) == idx;
            const float width = selected ? kTabSelectedWidth : kTabWidth;
            const engine::Vec3 at = tab.LocalPosition();
            tab.SetLocalPosition({x, at.y, at.z});
            for (auto* widget : tab.GetComponentsInChildren<engine::Widget>(true)) {
                widget->SetWidth(width);
            }
            const engine::Color button =
                selected ? engine::Color{245, 196, 25, 255} : engine::Color{171, 201, 206, 255};
            const engine::Color text =
                selected ? engine::Color{248, 242, 242, 255} : engine::Color{42, 40, 40, 255};
            if (engine::GameObject* bg = tab.FindChild("Bg")) {
                if (auto* control = bg->GetComponent<engine::Button>()) {
                    // The three states share one colour, so hovering or pressing does not make a
                    // tab look selected or unselected.
                    control->SetStateColor(engine::Button::State::Normal, button);
                    control->SetStateColor(engine::Button::State::Hover, button);
                    control->SetStateColor(engine::Button::State::Pressed, button);
                }
                if (auto* sprite = bg->GetComponent<engine::Sprite>()) {
                    sprite->SetColor(button);
                }
                if (auto* label = bg->FindChildComponent<engine::Label>("Txt")) {
                    label->SetColor(text);
                }
            }
            x += width + kTabGap;
        }
    }
    const auto& regions = GameDataManager::instance().regions();
    // Tab 0 and an index without a region load the full list; with 2 regions, index 3 does so too.
    // Index 2 takes regions[1].
    if (idx <= 0 || static_cast<std::size_t>(idx) > regions.size()) {
        LoadItems(nullptr, true, true);
    } else {
        LoadItems(&regions[static_cast<std::size_t>(idx) - 1], false, true);
    }
}

// ---- The list ----------------------------------------------------------------------------------

void MenuPanel_Chef::ReloadShown() {
    // For the full list mShown stays empty on purpose, as ShownCount and ShownChef then read the
    // user's chefs directly. For a region it holds indices, which stay usable when the vector
    // reallocates, unlike pointers.
    mShown.clear();
    MsgUser* user = UserDataManager::instance().user();
    if (user == nullptr || mShowAll || mRegion == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < user->chefs.size(); ++i) {
        const MsgUserChef& chef = user->chefs[i];
        // A chef on floor 0 has no store and is left out. If chefs 1 and 3 belong to the region
        // and have floors 2 and 0, mShown becomes {1}.
        if (chef.region == mRegion->uid && chef.floor != 0) {
            mShown.push_back(i);
        }
    }
}

std::size_t MenuPanel_Chef::HiredCount() {
    const MsgUser* user = UserDataManager::instance().user();
    return user != nullptr ? user->chefs.size() : 0;
}

std::size_t MenuPanel_Chef::ShownCount() const {
    return mShowAll ? HiredCount() : mShown.size();
}

// Returns null for a row without a chef. On a region tab the stored index is checked as well,
// because the chef list may have become shorter since the load. The pointer leads into the user's
// vector and must not be kept across a change of that vector.
MsgUserChef* MenuPanel_Chef::ShownChef(std::size_t row) {
    MsgUser* user = UserDataManager::instance().user();
    if (user == nullptr) {
        return nullptr;
    }
    if (mShowAll) {
        return row < user->chefs.size() ? &user->chefs[row] : nullptr;
    }
    if (row >= mShown.size() || mShown[row] >= user->chefs.size()) {
        return nullptr;
    }
    return &user->chefs[mShown[row]];
}

void MenuPanel_Chef::LoadItems(const MsgRegion* region, bool showAll, bool resetPosition) {
    // A missing region counts as the full list, so mRegion is null whenever mShowAll is set and
    // the two cannot disagree.
    mShowAll = showAll || region == nullptr;
    mRegion = mShowAll ? nullptr : region;
    // Has to come before the row count, which reads mShown through ShownCount.
    ReloadShown();
    const std::uint32_t cap = Wallet().ChefCap;
    const std::uint32_t maxSlots = MaxChefSlots();
    const int rows = RowCount(cap, maxSlots, mShowAll, ShownCount());
    // This is the row count of the full list even when a region is shown. Refresh works out the
    // same number and compares, so going from 4 to 5 slots of 10 with 2 chefs (5 to 6 rows) is
    // noticed on a region tab too.
    mCellCount = SlotRows(cap, maxSlots, HiredCount());
    UIInfiniteTableView* view = TableView();
    if (view == nullptr) {
        engine::LogError("MenuPanel_Chef: RootList/Panel/List has no table view");
        return;
    }
    // Rows are built only on the shown list tab: rows made under a hidden tab would take their
    // button looks before their buttons are set up. The tab's next showing builds them.
    engine::GameObject* listRoot = mRootList.Get();
    mPendingLoad = listRoot == nullptr || !listRoot->ActiveInHierarchy();
    if (mPendingLoad) {
        return;
    }
    // The callbacks run after this method has ended, so they hold a handle and check it, not a
    // bare pointer to the panel.
    engine::Handle<MenuPanel_Chef> self(this);
    view->Init(rows, [self](UIInfiniteTableCellItem& item, int index) {
        MenuPanel_Chef* panel = self.Get();
        engine::GameObject* target = item.TargetObject();
        auto* cell = target != nullptr ? target->GetComponent<MenuCell_Chef>() : nullptr;
        if (panel == nullptr || cell == nullptr || index < 0) {
            return;
        }
        const auto row = static_cast<std::size_t>(index);
        // The slots are counted again for each cell. For a region with 2 chefs and 4 slots, the 5
        // rows become chefs at 0 and 1, free slots at 2 and 3, and the buying row at 4.
        const auto slots = static_cast<std::size_t>(
            ChefRows(UserDataManager::instance().userEnc()->ChefCap, panel->ShownCount()));
        MsgUserChef* chef = row < slots ? panel->ShownChef(row) : nullptr;
        if (chef != nullptr) {
            const MsgUser* owner = UserDataManager::instance().user();
            // The distance from the start of the vector is the chef's place among all hired chefs,
            // which on a region tab differs from the row.
            const auto number = static_cast<std::size_t>(chef - owner->chefs.data());
            cell->SetData(*chef, number, [self](MsgUserChef* c, ChefListBtn btn) {
                if (MenuPanel_Chef* p = self.Get(); p != nullptr && c != nullptr) {
                    p->OnChefButton(*c, btn);
                }
            });
        } else if (row < slots) {
            cell->SetEmpty(index);
        } else {
            cell->SetBuySlot(index, [self](MsgUserChef*, ChefListBtn btn) {
                if (MenuPanel_Chef* p = self.Get()) {
                    p->OnSlotButton(btn);
                }
            });
        }
    });
    if (resetPosition) {
        view->ResetPosition();
    }
}

// While the row count of the full list is unchanged, redrawing the cells is enough. A changed
// count, a missing view or a pending load goes through SelectRegion, which reloads the selected
// tab and so keeps its filter.
void MenuPanel_Chef::Refresh() {
    if (mIsHireMode) {
        return;
    }
    const int slotRows = SlotRows(Wallet().ChefCap, MaxChefSlots(), HiredCount());
    UIInfiniteTableView* view = TableView();
    if (slotRows == mCellCount && view != nullptr && !mPendingLoad) {
        view->RefreshAllCells();
    } else {
        SelectRegion(mSelectedTabIdx);
    }
}

void MenuPanel_Chef::RefreshCell(int index) {
    if (mIsHireMode) {
        return;
    }
    engine::LogInfo("Refresh Cell " + std::to_string(index));
    const MsgUser* user = UserDataManager::instance().user();
    UIInfiniteTableView* view = TableView();
    if (user != nullptr && view != nullptr &&
        static_cast<std::size_t>(mCellCount) == user->chefs.size()) {
        view->RefreshCell(index);
    } else {
        SelectRegion(mSelectedTabIdx);
    }
}

void MenuPanel_Chef::ScrollListToLast() {
    if (UIInfiniteTableView* view = TableView()) {
        view->ScrollToEnd(false);
    }
}

// The chef must be an element of the user's chef vector, because its index is found by subtracting
// addresses. No reference is kept while the dialog is open, since the vector could move in the
// meantime.
void MenuPanel_Chef::ConfirmForChef(const MsgUserChef& chef, const std::string& msg,
                                    void (MenuPanel_Chef::*action)(MsgUserChef&)) {
    engine::GameObject* dialog = ShowNotice("str.notice", msg);
    auto* confirm = dialog != nullptr ? dialog->GetComponent<pallamore::Dialog>() : nullptr;
    if (confirm == nullptr) {
        return;
    }
    // The chef is found again by its place in the list when the answer comes.
    const MsgUser* user = UserDataManager::instance().user();
    const auto index = static_cast<std::size_t>(&chef - user->chefs.data());
    engine::Handle<MenuPanel_Chef> self(this);
    confirm->OnDissMiss = [self, index, action](bool confirmed) {
        MsgUser* owner = UserDataManager::instance().user();
        MenuPanel_Chef* panel = self.Get();
        // The action runs on a yes, with the panel still alive and the index still inside the
        // list; otherwise the answer has no effect.
        if (confirmed && panel != nullptr && owner != nullptr && index < owner->chefs.size()) {
            (panel->*action)(owner->chefs[index]);
        }
    };
}

void MenuPanel_Chef::OnChefButton(MsgUserChef& chef, ChefListBtn btn) {
    PlayButtonFx();
    switch (btn) {
        case ChefListBtn::Fire: {
            ConfirmForChef(chef, UiText("str.msg.fire"), &MenuPanel_Chef::FireChef);
            return;
        }
        case ChefListBtn::Locate: {
            if (mGameUI != nullptr) {
                // The menus are hidden before the scene is asked, so the floors are not covered
                // while the chef is being placed.
                mGameUI->HideAllMenu();
            }
            GameScene* scene = GameScene::Find();
            if (scene == nullptr) {
                return;
            }
            // The scene's floor selection decides who takes the chef: with a floor selected
            // OnChefSelect is called at once, otherwise the locate mode is started for this chef.
            if (scene->SelectedFloor() != nullptr) {
                scene->OnChefSelect(chef);
            } else {
                scene->SetChefLocateMode(chef);
            }
            return;
        }
        case ChefListBtn::GradeUp: {
            // A grade without a cost has nothing to confirm, so no dialog opens. For a 1-star chef
            // the message receives the price and the number 2.
            const MsgChefGrade* grade = GameDataManager::instance().GetChefGradeByStar(chef.star);
            if (grade == nullptr || !grade->cost_gradeUp) {
                return;
            }
            const std::string msg = Utils::FormatText(
                UiText("str.msg.chef.grade.up"),
                {std::to_string(grade->cost_gradeUp->price), std::to_string(chef.star + 1)});
            ConfirmForChef(chef, msg, &MenuPanel_Chef::GradeUpChef);
            return;
        }
        // Neither value starts anything here; a slot purchase arrives through OnSlotButton from a
        // row without a chef.
        case ChefListBtn::Levelup:
        case ChefListBtn::BuySlot:
            return;
    }
}

// The store is cleared first, while the chef's region and floor can still be read. After the user
// data call the reference may no longer name this chef, so it is not used again. Revenue is worked
// out last, from the changed store.
void MenuPanel_Chef::FireChef(MsgUserChef& chef) {
    auto& data = GameDataManager::instance();
    GameScene* scene = GameScene::Find();
    const MsgRegion* region = data.GetRegion(chef.region);
    if (scene != nullptr && region != nullptr && chef.floor != 0) {
        if (Store* store = scene->GetStoreInfo(static_cast<std::int32_t>(chef.floor), region)) {
            store->SetChef(nullptr);
        }
    }
    UserDataManager::instance().FireChef(chef);
    if (QuestManager::instance != nullptr) {
        QuestManager::instance->ChefFired();
    }
    if (scene != nullptr) {
        scene->CalculateRevenuePerSecond();
    }
    // The indices in mShown date from before the firing. With {1, 3}, removing chef 1 would move
    // chef 3 to place 2, so the same selection is loaded anew.
    LoadItems(mShowAll ? nullptr : mRegion, mShowAll, true);
}

// Star, grade and price are tested again because time has passed since the dialog opened. Payment
// comes before the upgrade, so a refused payment leaves the chef unchanged.
void MenuPanel_Chef::GradeUpChef(MsgUserChef& chef) {
    auto& data = GameDataManager::instance();
    auto& users = UserDataManager::instance();
    const MsgChefGrade* grade = data.GetChefGradeByStar(chef.star);
    if (grade == nullptr || chef.star >= 3 || !grade->cost_gradeUp) {
        return;
    }
    // Taken as a copy by the star the chef has now; the log at the end reports this amount
    // although the star has changed by then.
    const MsgPrice price = *grade->cost_gradeUp;
    if (!users.Pay(price)) {
        return;
    }
    users.GradeUpChef(chef);
    GameScene* scene = GameScene::Find();
    const MsgRegion* region = data.GetRegion(chef.region);
    if (scene != nullptr && region != nullptr && chef.floor != 0) {
        if (Store* store = scene->GetStoreInfo(static_cast<std::int32_t>(chef.floor), region)) {
            store->RefreshChefInfo();
        }
    }
    // The price carries its own currency, which is not looked at here, so both labels are updated.
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateDiaLabel();
        ui->UpdateGoldLabel();
    }
    if (scene != nullptr) {
        scene->CalculateRevenuePerSecond();
    }
    // Grading up adds or removes no rows, so the cells are redrawn without a new load.
    if (UIInfiniteTableView* view = TableView()) {
        view->RefreshAllCells();
    }
    // Nothing is saved here: the new grade reaches the file with the next save.
    KobalGameWebLog::Log("use_diamond", std::vector<WebLogText>{"type", "chef_star_up", "amount",
                                                                std::to_string(price.price)});
}

void MenuPanel_Chef::OnSlotButton(ChefListBtn btn) {
    if (btn != ChefListBtn::BuySlot) {
        return;
    }
    PlayButtonFx();
    const std::int32_t price = SettingInt("cost_buy_slot");
    engine::GameObject* dialog = ShowNotice(
        "str.notice", Utils::FormatText(UiText("str.msg.buy.slot"), {std::to_string(price)}));
    auto* confirm = dialog != nullptr ? dialog->GetComponent<pallamore::Dialog>() : nullptr;
    if (confirm == nullptr) {
        return;
    }
    // The sign is tested before the cast, since a negative price would turn into a huge unsigned
    // one. At a price of 50, 49 gems leave the button disabled and 50 enable it.
    ChefDisplay::SetButtonEnabled(*dialog, "BtnOK",
                                  price >= 0 && Wallet().Gem >= static_cast<std::uint64_t>(price));
    engine::Handle<MenuPanel_Chef> self(this);
    confirm->OnDissMiss = [self](bool confirmed) {
        if (MenuPanel_Chef* panel = self.Get(); panel != nullptr && confirmed) {
            panel->BuySlot();
        }
    };
}

// Price and limits are read again here, not carried over from the dialog. The check also ensures
// that the subtraction below cannot take the gems under zero.
void MenuPanel_Chef::BuySlot() {
    const std::int32_t setting = SettingInt("cost_buy_slot");
    const auto price = static_cast<std::uint64_t>(std::max(0, setting));
    UserEncData& wallet = Wallet();
    // The gems may have gone since the dialog opened, and the slots may have reached the most.
    if (wallet.Gem < price || wallet.ChefCap >= MaxChefSlots()) {
        return;
    }
    wallet.Gem -= price;
    wallet.ChefCap += 1;
    // Called after the slot is added, so that the hire manager judges its state with the new
    // number of slots.
    if (Hire() != nullptr) {
        Hire()->CheckState();
    }
    UserDataManager::instance().SaveUser();
    // Counts the rows again for the larger number of slots and updates mCellCount. The false
    // leaves out the return to the top, unlike the reload after a firing.
    LoadItems(nullptr, true, false);
    if (GameUiPort* ui = FindGameUI()) {
        ui->UpdateDiaLabel();
    }
    KobalGameWebLog::Log("use_diamond", std::vector<WebLogText>{"type", "extend_slot", "amount",
                                                                std::to_string(price)});
}

// The back key and Close also end up here, so the dialog and tutorial checks cover those ways as
// well.
void MenuPanel_Chef::OnBtnClose() {
    if (DialogShowing() || TutorialShowing()) {
        return;
    }
    PlayButtonFx();
    GameScene* scene = GameScene::Find();
    if (scene != nullptr) {
        // The floor selection is dropped along with the panel. Left in place, it would make a
        // later Locate act on that floor at once and skip the locate mode.
        scene->SetSelectedFloor(nullptr);
    }
    Owner().SetActive(false);
    if (scene != nullptr) {
        scene->EnableScroll(true);
    }
    if (mGameUI != nullptr) {
        mGameUI->CheckAllBadegeToShow();
    }
}

}  // namespace pallamore

namespace pallamore {

// Registers the chef panel with its cell and views, then has the quest menu register its own
// types, so one call covers both menus.
void RegisterChefMenuComponents() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<MenuPanel_Chef>();
    registry.Register<MenuCell_Chef>();
    registry.Register<MenuChef_Searching>();
    registry.Register<MenuChef_SearchFinish>();
    registry.Register<MenuChef_SelectedChefInfo>();
    registry.Register<MenuChef_Full>();
    RegisterQuestMenuComponents();
}

}  // namespace pallamore
