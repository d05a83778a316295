#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.hpp"
#include "engine/scene/object.hpp"
#include "engine/scene/type_registry.hpp"
#include "engine/ui/scroll_view.hpp"

namespace pallamore {

class UIInfiniteTableCell;

// A node of the cell chain.
class UIInfiniteTableCellItemBase {
  public:
    virtual ~UIInfiniteTableCellItemBase() = default;
    UIInfiniteTableCellItemBase* Prev = nullptr;
    UIInfiniteTableCellItemBase* Next = nullptr;
};

// One live cell: the logical item it shows (-1 when new) and its scene object.
class UIInfiniteTableCellItem : public UIInfiniteTableCellItemBase {
  public:
    int Index = -1;
    engine::Handle<engine::GameObject> Target;

    engine::GameObject* TargetObject() const { return Target.Get(); }
    // Stores a different index and points the target's cell component back at this record.
    void SetIndex(int index);
};

// The component every cell object carries: the record that owns the object.
class UIInfiniteTableCell : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.UIInfiniteTableCell";
    static void Describe(engine::TypeBuilder<UIInfiniteTableCell>& type);

    UIInfiniteTableCellItem* ListItem = nullptr;
};

// A recycling list on the kit's scroll view. It shows ItemCount logical items with only as many
// cell objects as fill the visible area plus one line: cells that leave one end while the content
// moves go to the other end, are renumbered and refilled through the owner's callback. Two
// inactive instances of the cell template ("first rect", "last rect") stand at the first and the
// last logical position, so the content bounds (and with them the kit's scroll limits and
// spring-back) cover the whole virtual list.
//
// Items form a grid: Vertical scrolls vertically with LineCount columns, Horizontal scrolls
// horizontally with LineCount rows. Rows have the fixed pitch CellHeight unless the owner gives a
// height callback (dynamic heights, one column): row offsets then come from prefix sums of the
// heights and the first and last visible rows from a binary search over them.
//
// Geometry comes from the view's clip panel (centre, size and softness in the panel's local
// space, fixed while scrolling). The cell template is the layout at CellTemplate; each cell gets
// a drag forwarder so that dragging a cell drags the list.
class UIInfiniteTableView : public engine::ScrollView {
  public:
    static constexpr std::string_view kTypeName = "Pallamore.UIInfiniteTableView";
    static void Describe(engine::TypeBuilder<UIInfiniteTableView>& type);

    enum class EArrangement { Vertical = 0, Horizontal = 1 };

    using ChangeIndexDelegate = std::function<void(UIInfiniteTableCellItem& item, int index)>;
    using CellHeightForIndexDelegate = std::function<float(int index)>;

    // ---- Set-up (normally from the layout) -----------------------------------------------------
    EArrangement Arrangement = EArrangement::Vertical;
    float CellWidth = 100.0f;
    float CellHeight = 100.0f;
    int LineCount = 1;
    // The resource path of the cell template (an object template with a UIInfiniteTableCell).
    std::string CellTemplate;
    float SpringPanelStrength = 13.0f;

    // ---- Owner operations -----------------------------------------------------------------------
    // Rebuilds the table for `count` items; with a height callback every item has its own height.
    void Init(int count, ChangeIndexDelegate callback,
              CellHeightForIndexDelegate cellHeightCallback = {});
    // Keeps the cells and adapts the item count (adding or removing at the tail), then refills.
    void InitOrRefresh(int count, ChangeIndexDelegate callback,
                       CellHeightForIndexDelegate cellHeightCallback = {});
    // Refills every live cell, head first; nothing without a fill callback.
    void RefreshAllCells();
    // Refills the cell that shows `index`; nothing when no cell shows it.
    void RefreshCell(int index);
    // Appends one logical item. Returns the new cell (unfilled: the caller fills it), or null when
    // the pool is full.
    UIInfiniteTableCellItem* AddItemBack();
    // Drops the first `count` logical items (dynamic heights only) in one step; no cell is
    // renumbered or refilled.
    void RemoveFirstDynamicItem(int count = 1);
    // Moves the content to its end: with `force` only when the items reach past the clip, without
    // it only when there are at least maxRow items.
    void ScrollToEnd(bool force);
    // Moves the content so that `index` comes near the middle, clamped to the content.
    void ScrollToNearByIndex(int index, bool isSetFirstPosition);
    void UpdateItemCount(int increase);
    void RemoveTailItem();
    void RemoveItem(UIInfiniteTableCellItem* item);
    // Destroys every cell; the item count, the callbacks and the bound templates stay.
    void RemoveAll();
    // Recycles the cells for the content's present position (run after every move).
    void UpdateCurrentPosition();

    // ---- Reading
    // ---------------------------------------------------------------------------------
    int ItemCount() const { return mItemCount; }
    int CellCount() const { return mItemCount; }
    const std::vector<UIInfiniteTableCellItem*>& List() const { return mList; }
    UIInfiniteTableCellItem* Head() const { return mList.empty() ? nullptr : mList.front(); }
    UIInfiniteTableCellItem* Tail() const { return mList.empty() ? nullptr : mList.back(); }
    float MinCellHeight() const;
    float MaxCellHeight() const;
    float GetCellHeightForIndex(int index) const;
    int MaxCol() const;
    int MaxRow() const;
    bool IsDynamicHeight() const { return mIsUseDynamicCellHeight; }
    // The centre-to-centre distance of item `index` from item 0 along the rows.
    float GetCellPositionY(int index) const;
    // The cell that shows `index`, or null.
    UIInfiniteTableCellItem* CellForIndex(int index) const;

    // ---- Scroll view hooks --------------------------------------------------------------------
    engine::Box2 Bounds() override;
    void MoveRelative(engine::Vec2 delta) override;
    void SetDragAmount(float x, float y, bool updateScrollbars) override;

  protected:
    void OnStart() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    struct Geometry {
        float cx = 0.0f, cy = 0.0f, cw = 0.0f, ch = 0.0f, sx = 0.0f, sy = 0.0f;
    };
    Geometry Clip() const;
    // The line count the grid divides by: at least 1.
    int Lines() const { return LineCount < 1 ? 1 : LineCount; }
    float Left() const;
    float GetFirstPositionY() const;
    float PitchHeight() const;
    int GetHeadIndex(float y) const;
    int GetTailIndex(float y) const;
    void UpdatePosition();
    void UpdateDisplayCount();
    void SetTemplate(int count);
    void RecomputeBounds();
    void BeginSpringPanel();
    void RecordFirstPosition();
    UIInfiniteTableCellItem* CreateCell(int index);
    void TailToHead();
    void HeadToTail();
    void SetIndexHeadtoTail(int head);
    void SetIndexTailtoHead(int tail);
    void Fill(UIInfiniteTableCellItem& cell);
    void Relink();
    void StoreHeight(float height);
    void RebuildPrefix();
    engine::Vec3 Offsets() const;

    int mItemCount = 0;
    engine::Handle<engine::GameObject> mFirstTemplate;
    engine::Handle<engine::GameObject> mLastTemplate;
    engine::Vec3 mFirstPosition;
    engine::Vec3 mPrevPosition;
    bool mIsSetFirstPosition = false;
    engine::Vec3 mInitPosition;
    // The cells in display order, head first; `mCells` owns them.
    std::vector<UIInfiniteTableCellItem*> mList;
    std::vector<std::unique_ptr<UIInfiniteTableCellItem>> mCells;
    int mMinShowCount = 0;
    int mMaxShowCount = 0;
    ChangeIndexDelegate mCallback;
    CellHeightForIndexDelegate mCellHeightCallback;
    bool mIsUseDynamicCellHeight = false;
    float mMinCellHeight = 3.4028235e38f;
    float mMaxCellHeight = -3.4028235e38f;
    std::vector<float> mDicCellHeight;
    // mPrefix[i]: the centre-to-centre distance of item i from item 0 (dynamic heights).
    std::vector<float> mPrefix;
    bool mIsChangeHeight = false;
    engine::Box2 mContentBounds;
    bool mHasContentBounds = false;
};

void RegisterTableViewComponents();

}  // namespace pallamore
