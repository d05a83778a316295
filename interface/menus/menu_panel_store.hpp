#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"

namespace pallamore {

struct MsgRegion;
struct MsgUserStore;
class Store;
class UIInfiniteTableView;

enum class StoreBtn { Levelup = 0, Destroy = 1 };

// One row of the store panel: a restaurant's floor, name, level, sales toward the next level,
// guest rate and till, with the level-up (gold) and demolish (gems) buttons.
class MenuCell_Store : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuCell_Store";
    static void Describe(engine::TypeBuilder<MenuCell_Store>& type);

    using MenuCell_Store_OnTouch = std::function<void(MsgUserStore& store, StoreBtn btn)>;

    // `storeInfo` is the restaurant's world object (null when the world has none).
    void SetData(MsgUserStore& userStore, const Store* storeInfo, MenuCell_Store_OnTouch dele);
    void OnLevelUp();
    void OnDestroyStore();

  protected:
    void OnCreate() override;

  private:
    MenuCell_Store_OnTouch mDeleOnTouch;
    MsgUserStore* mUserStore = nullptr;
};

// The restaurant management panel on "MenuPanel_Store": one tab per region and, for the selected
// region, a recycling list of the player's restaurants there.
class MenuPanel_Store : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.MenuPanel_Store";
    static void Describe(engine::TypeBuilder<MenuPanel_Store>& type);

    void LoadRegionBtn();
    void SelectRegion(int idx);
    void OnRegionBtn(engine::GameObject* btn);
    void LoadItems(const MsgRegion& region, bool resetPosition);
    void Reload();
    void Refresh();
    void RefreshCell(int index);
    void OnBtnClose();
    // The cells' callback: level up or demolish.
    void OnCellTouch(MsgUserStore& store, StoreBtn btn);

    int SelectedTabIndex() const { return mSelectedTabIdx; }
    UIInfiniteTableView* TableView();

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;

  private:
    void LevelUp(MsgUserStore& store);
    void AskDestroy(MsgUserStore& store);
    void ConfirmDestroy(std::uint32_t region, std::uint32_t floor);
    std::size_t TotalStoreCount() const;

    engine::Handle<engine::GameObject> mList;
    engine::Handle<UIInfiniteTableView> mTableView;
    std::size_t mCellCount = 0;
    int mSelectedTabIdx = 0;
    // The rows of the last build, as (region uid, floor): the records are looked up when a row
    // is drawn, so a record list that moved in memory never leaves a stale row.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mRows;
};

}  // namespace pallamore
