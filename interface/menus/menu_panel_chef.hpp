#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/managers/hire_manager.hpp"
#include "data/records/records.hpp"
#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

class DialogHost;
class MenuChef_SearchFinish;
class MenuChef_Searching;
class MenuChef_SelectedChefInfo;
class UIInfiniteTableView;
enum class ChefListBtn;

// The chef menu of the HUD ("MenuPanel_Chef"): the hire tab ("RootHire", the three hiring views
// chosen by the chef-search state) and the list tab ("RootList": the hired chefs in a recycling
// list filtered by region tabs, one row per chef slot and a row to buy one more slot), with the
// badges of the two tab buttons.
class MenuPanel_Chef : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Chef";
    static void Describe(engine::TypeBuilder<MenuPanel_Chef>& type);

    using HIRE_STATE = HireManager::HIRE_STATE;

    void OnBtnHireMenu();
    void OnBtnListMenu(bool forceClick);
    void ChangeUI(HIRE_STATE state);
    void CheckShowBadge();
    void SetSelectedChef(MsgUserChef& selected);
    void SetShowDetailInfo(bool show);
    // `region` null: every hired chef.
    void LoadItems(const MsgRegion* region, bool showAll, bool resetPosition);
    void Refresh();
    void RefreshCell(int index);
    void ScrollListToLast();
    void Close() { OnBtnClose(); }
    void OnBtnClose();
    // Opens the list tab (the HUD's "show the chef list").
    void ShowListMenu();

    void SelectRegion(int idx);
    int SelectedTab() const { return mSelectedTabIdx; }
    bool IsHireMode() const { return mIsHireMode; }
    bool ShowListMenuFromStart = false;

    MenuChef_Searching* Searching() const;
    MenuChef_SearchFinish* SearchFinished() const;
    MenuChef_SelectedChefInfo* SelectedChefInfo() const;

    // The chef rows of a list of `chefs` chefs: one per chef slot, and one more for every chef
    // past the slots (a chef won with every slot taken), so that every hired chef can be seen,
    // placed and fired.
    static int ChefRows(std::uint32_t cap, std::size_t chefs);
    // The rows of the list of every hired chef: its chef rows and one that buys a slot, none once
    // the slots reach `maxSlots`.
    static int SlotRows(std::uint32_t cap, std::uint32_t maxSlots, std::size_t chefs);
    // The rows of a list load: the slot rows for every chef; for a region's `chefs` placed chefs
    // at least five rows and one more than its chefs. Row i below the chef rows shows the i-th
    // chef of the list (or a free slot), every row from there on a buy-slot row.
    static int RowCount(std::uint32_t cap, std::uint32_t maxSlots, bool showAll, std::size_t chefs);

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;

  private:
    void OnBtnListMenuTap() { OnBtnListMenu(false); }
    void OnRegionBtn(engine::GameObject* btn);
    void LoadRegionBtn(bool showAll);
    void SetTabLook(bool hire);
    void OnChefButton(MsgUserChef& chef, ChefListBtn btn);
    void OnSlotButton(ChefListBtn btn);
    // Asks `msg` and, when confirmed, runs `action` on the chef (found again by its place).
    void ConfirmForChef(const MsgUserChef& chef, const std::string& msg,
                        void (MenuPanel_Chef::*action)(MsgUserChef&));
    void FireChef(MsgUserChef& chef);
    void GradeUpChef(MsgUserChef& chef);
    void BuySlot();
    void ReloadShown();
    MsgUserChef* ShownChef(std::size_t row);
    // The number of chefs the player has hired, and of the loaded list.
    static std::size_t HiredCount();
    std::size_t ShownCount() const;
    UIInfiniteTableView* TableView();
    HireManager* Hire() const { return HireManager::instance; }
    HIRE_STATE HireState();
    bool DialogShowing() const;
    bool TutorialShowing() const;

    DialogHost* mGameUI = nullptr;
    engine::Handle<engine::GameObject> mRootHire;
    engine::Handle<engine::GameObject> mRootList;
    engine::Handle<UIInfiniteTableView> mTableView;
    HIRE_STATE mState = HIRE_STATE::NONE;
    bool mIsHireMode = true;
    int mCellCount = 0;
    int mSelectedTabIdx = 0;
    // The list load: every chef (live) or the indices into MsgUser.chefs of a region's placed
    // chefs, taken at the load.
    bool mShowAll = true;
    const MsgRegion* mRegion = nullptr;
    std::vector<std::size_t> mShown;
    bool mPendingLoad = false;
};

// The chef and quest panels' types (RegisterMenuComponents registers them with the others).
void RegisterChefMenuComponents();

}  // namespace pallamore
