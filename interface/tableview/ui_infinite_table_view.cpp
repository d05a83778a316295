/*
 * Shows a long list with only as many cells as cover the visible area and moves them along while
 * it scrolls. Init stores the heights, places two hidden bound objects at the first and last item
 * and creates the cells; their corners give the content bounds. Scrolling goes through
 * UpdateCurrentPosition, which compares the offset with the previous one, turns the cell list
 * round, renumbers it and calls the owner's callback for each cell. mList holds the cells in index
 * order and mCells owns them, while mPrefix runs parallel to mDicCellHeight and must be rebuilt
 * whenever a height is removed.
 */
#include "interface/tableview/ui_infinite_table_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/ui_kit.hpp"
#include "engine/ui/widget.hpp"

namespace pallamore {

namespace {

// Seeds for running minima and maxima: the first finite value compared with them takes their
// place.
constexpr float kNoMin = 3.4028235e38f;
constexpr float kNoMax = -3.4028235e38f;

int CeilToInt(float x) {
    return static_cast<int>(std::ceil(x));
}

// Rounds toward zero, so -0.5 gives 0 where a floor would give -1; a slight pull past the start
// still means the first line.
int TruncToInt(float x) {
    return static_cast<int>(std::trunc(x));
}

// Divisors pass through here, so a cell size of zero or less cannot cause a division by zero.
float SafePitch(float pitch) {
    return pitch > 1e-3f ? pitch : 1e-3f;
}

}  // namespace

// ---- Cells
// ---------------------------------------------------------------------------------------

void UIInfiniteTableCellItem::SetIndex(int index) {
    // The link back from the cell component is set only when the number changes. Target must
    // therefore be in place before the first SetIndex, as CreateCell arranges.
    if (index == Index) {
        return;
    }
    Index = index;
    if (engine::GameObject* target = Target.Get()) {
        if (auto* cell = target->GetComponent<UIInfiniteTableCell>()) {
            cell->ListItem = this;
        }
    }
}

void UIInfiniteTableCell::Describe(engine::TypeBuilder<UIInfiniteTableCell>& type) {
    (void)type;
}

// ---- Set-up
// --------------------------------------------------------------------------------------

void UIInfiniteTableView::Describe(engine::TypeBuilder<UIInfiniteTableView>& type) {
    type.Base<engine::ScrollView>()
        .Field("arrangement", &UIInfiniteTableView::Arrangement)
        .Field("cellWidth", &UIInfiniteTableView::CellWidth)
        .Field("cellHeight", &UIInfiniteTableView::CellHeight)
        .Field("lineCount", &UIInfiniteTableView::LineCount)
        .Field("cellTemplate", &UIInfiniteTableView::CellTemplate)
        .Field("springPanelStrength", &UIInfiniteTableView::SpringPanelStrength)
        .Method("RefreshAllCells", &UIInfiniteTableView::RefreshAllCells);
}

void UIInfiniteTableView::OnStart() {
    // Has no effect if Init ran earlier and already recorded the origin.
    RecordFirstPosition();
}

void UIInfiniteTableView::OnEnable() {
    mMovement = Arrangement == EArrangement::Horizontal ? Movement::Horizontal : Movement::Vertical;
    // Refills the cells with data that may have changed while the list was disabled. Before Init
    // there is no callback and nothing happens.
    RefreshAllCells();
}

void UIInfiniteTableView::OnUpdate() {
    // Dragging is allowed only while the items reach past the visible area along the scrolling
    // axis (the bounds span the first and the last item).
    if (!mHasContentBounds) {
        SetShouldMove(false);
        return;
    }
    const Geometry g = Clip();
    const float content =
        Arrangement == EArrangement::Horizontal ? mContentBounds.Width() : mContentBounds.Height();
    const float view =
        Arrangement == EArrangement::Horizontal ? g.cw - 2.0f * g.sx : g.ch - 2.0f * g.sy;
    // With a clip height of 600 and a softness of 10 the view is 580, so content of 1000 can be
    // dragged and content of 580 cannot. The half unit absorbs rounding.
    SetShouldMove(content > view + 0.5f);
}

void UIInfiniteTableView::OnDestroy() {
    RemoveAll();
}

void UIInfiniteTableView::RecordFirstPosition() {
    // Only the first call counts. Later scroll offsets are measured from this origin, so recording
    // it again would make a scrolled list look unscrolled.
    if (mIsSetFirstPosition) {
        return;
    }
    mFirstPosition = Owner().LocalPosition();
    mPrevPosition = Owner().LocalPosition();
    mIsSetFirstPosition = true;
}

// ---- Geometry
// ------------------------------------------------------------------------------------

UIInfiniteTableView::Geometry UIInfiniteTableView::Clip() const {
    Geometry g;
    if (const engine::Panel* panel = GetPanel()) {
        const engine::ClipArea area = panel->BaseClipRegion();
        g.cx = area.center.x;
        g.cy = area.center.y;
        g.cw = area.size.x;
        g.ch = area.size.y;
        g.sx = area.softness.x;
        g.sy = area.softness.y;
    } else {
        // Without a panel the whole screen serves as the visible area.
        g.cw = static_cast<float>(GetWorld().ScreenSize().width);
        g.ch = static_cast<float>(GetWorld().ScreenSize().height);
    }
    return g;
}

float UIInfiniteTableView::MinCellHeight() const {
    // The empty test keeps the seed value of mMinCellHeight out of the layout while no height is
    // stored.
    return mIsUseDynamicCellHeight && !mDicCellHeight.empty() ? mMinCellHeight : CellHeight;
}

float UIInfiniteTableView::MaxCellHeight() const {
    return mIsUseDynamicCellHeight && !mDicCellHeight.empty() ? mMaxCellHeight : CellHeight;
}

float UIInfiniteTableView::GetCellHeightForIndex(int index) const {
    // With fixed heights the table stays empty, so each index gets CellHeight.
    if (index < 0 || static_cast<std::size_t>(index) >= mDicCellHeight.size()) {
        return CellHeight;
    }
    return mDicCellHeight[static_cast<std::size_t>(index)];
}

float UIInfiniteTableView::PitchHeight() const {
    return MaxCellHeight();
}

int UIInfiniteTableView::MaxCol() const {
    if (Arrangement == EArrangement::Horizontal) {
        // Counts the columns needed to cover the clip: a width of 500 with cells of 120 gives
        // 4.17, rounded up to 5.
        return std::max(1, CeilToInt(Clip().cw / SafePitch(CellWidth)));
    }
    return Lines();
}

int UIInfiniteTableView::MaxRow() const {
    if (Arrangement == EArrangement::Horizontal) {
        return Lines();
    }
    // Uses the smallest height so that there are enough cells even where only low rows are in
    // view: 600 over a minimum of 100 gives 6 rows.
    return std::max(1, CeilToInt(Clip().ch / SafePitch(MinCellHeight())));
}

float UIInfiniteTableView::Left() const {
    const Geometry g = Clip();
    // Gives the centre of the first column, not its edge. With the clip centred on 0, 500 wide and
    // cells of 100, it is -200.
    return g.cx + (g.cw - CellWidth) * -0.5f;
}

float UIInfiniteTableView::GetFirstPositionY() const {
    const Geometry g = Clip();
    // Gives the centre of the first row; y grows upwards. A clip centred on 0 with height 600,
    // pitch 100 and softness 10 gives 255.
    return g.cy + (g.ch - PitchHeight() + g.sy) * 0.5f;
}

float UIInfiniteTableView::GetCellPositionY(int index) const {
    if (!mIsUseDynamicCellHeight) {
        // The result is a distance downwards from the first row's centre. With fixed heights the
        // argument counts rows: row 3 of height 100 is at 300.
        return index >= 1 ? CellHeight * static_cast<float>(index) : 0.0f;
    }
    if (mPrefix.empty()) {
        return 0.0f;
    }
    // An index past the end gets the last row's offset; ScrollToEnd relies on this when it passes
    // the item count.
    const int last = static_cast<int>(mPrefix.size()) - 1;
    return mPrefix[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

int UIInfiniteTableView::GetHeadIndex(float y) const {
    const int cells = static_cast<int>(mList.size());
    int head = 0;
    if (mIsUseDynamicCellHeight) {
        // The row before the first one whose offset passes below the clip centre line.
        const Geometry g = Clip();
        // Row offsets rise, so they can be searched by halving. With offsets 0, 100, 200, 300, a
        // clip centre of 0 and y of -150, the first offset above 150 is row 2 and the head is row
        // 1.
        const int n = std::min(mItemCount, static_cast<int>(mPrefix.size()));
        const auto end = mPrefix.begin() + n;
        const auto first = std::upper_bound(mPrefix.begin(), end, g.cy - y);
        const int i = static_cast<int>(first - mPrefix.begin());
        head = i == n ? n - 1 : std::max(0, i - 1);
    } else {
        // y falls below zero as the list scrolls on. With y at -250, height 100 and two columns,
        // two rows have passed and the head is item 4.
        head = MaxCol() * TruncToInt(-y / SafePitch(CellHeight));
    }
    // Stops the head where the cells still end on the last item: 20 items in 8 cells allow at most
    // 12.
    return std::clamp(head, 0, std::max(0, mItemCount - cells));
}

int UIInfiniteTableView::GetTailIndex(float y) const {
    int tail = 0;
    const Geometry g = Clip();
    if (mIsUseDynamicCellHeight) {
        // One past the last row whose offset still lies above the clip's far edge.
        const int n = std::min(mItemCount, static_cast<int>(mPrefix.size()));
        const auto end = mPrefix.begin() + n;
        // With offsets in steps of 100, a centre of 0, a clip height of 300 and y of -150, the
        // limit is 450 and the tail is row 5.
        const auto first = std::lower_bound(mPrefix.begin(), end, g.cy + g.ch - y);
        tail = static_cast<int>(first - mPrefix.begin());
    } else {
        // With a clip height of 600, y at -250, height 100 and one column, 8.5 is rounded up to 9
        // rows, so the tail is item 8.
        tail = CeilToInt((g.ch - y) / SafePitch(CellHeight)) * MaxCol() - 1;
    }
    return std::clamp(tail, 0, std::max(0, mItemCount - 1));
}

engine::Vec3 UIInfiniteTableView::Offsets() const {
    const engine::Vec3 local = Owner().LocalPosition();
    // Origin minus present position, so the signs differ by axis: content moved up by 250 gives y
    // = -250, content moved left by 250 gives x = 250.
    return {mFirstPosition.x - local.x, mFirstPosition.y - local.y, mFirstPosition.z - local.z};
}

// ---- Layout
// --------------------------------------------------------------------------------------

void UIInfiniteTableView::UpdatePosition() {
    const float left = Left();
    const float top = GetFirstPositionY();
    const bool horizontal = Arrangement == EArrangement::Horizontal;
    const int r = MaxRow();
    const int c = MaxCol();
    for (const auto& cell : mList) {
        engine::GameObject* target = cell->Target.Get();
        if (target == nullptr) {
            continue;
        }
        // The place follows from the index alone, whatever the cell's slot in mList, so this can
        // run after any renumbering.
        const int n = std::max(0, cell->Index);
        engine::Vec3 position;
        if (horizontal) {
            // Horizontal lists fill each column from top to bottom first: with 3 rows, item 7
            // lands in column 2, row 1.
            position.x = left + CellWidth * static_cast<float>(n / r);
            position.y = top - CellHeight * static_cast<float>(n - r * (n / r));
        } else {
            // Vertical lists fill each row first: with 3 columns, item 7 lands in column 1, row 2.
            // Dynamic heights look up an offset per item instead of per row.
            position.x = left + CellWidth * static_cast<float>(n - c * (n / c));
            position.y = mIsUseDynamicCellHeight ? top - GetCellPositionY(n)
                                                 : top - CellHeight * static_cast<float>(n / c);
        }
        target->SetLocalPosition(position);
        target->SetName("item index:" + std::to_string(n));
    }
}

void UIInfiniteTableView::UpdateDisplayCount() {
    const engine::Panel* panel = GetPanel();
    const engine::Vec2 view =
        panel != nullptr ? panel->ViewSize() : engine::Vec2{Clip().cw, Clip().ch};
    if (Arrangement == EArrangement::Vertical) {
        // One spare line is added because a partly scrolled view cuts a row at both ends, and
        // dynamic heights get one more. With 6 rows in one column that makes 7 cells, or 8 with
        // dynamic heights.
        mMinShowCount = MaxCol() * (MaxRow() + 1 + (mIsUseDynamicCellHeight ? 1 : 0));
        mMaxShowCount = CeilToInt(view.y / SafePitch(PitchHeight()));
    } else {
        mMinShowCount = MaxRow() * (MaxCol() + 1);
        mMaxShowCount = CeilToInt(view.x / SafePitch(CellWidth));
    }
}

void UIInfiniteTableView::SetTemplate(int count) {
    // The two bound objects are created once and then only moved, so later calls with a new count
    // are cheap. If the template cannot be loaded, the loop stops after one error message.
    for (auto* slot : {&mFirstTemplate, &mLastTemplate}) {
        if (slot->Get() != nullptr || CellTemplate.empty()) {
            continue;
        }
        engine::GameObject* bound =
            engine::Resources::Default().Instantiate(CellTemplate, &Owner());
        if (bound == nullptr) {
            engine::LogError("table view " + Owner().Path() + ": no cell template at " +
                             CellTemplate);
            break;
        }
        bound->SetActive(false);
        bound->SetName(slot == &mFirstTemplate ? "first rect" : "last rect");
        *slot = engine::Handle<engine::GameObject>(bound);
    }
    engine::GameObject* first = mFirstTemplate.Get();
    engine::GameObject* last = mLastTemplate.Get();
    const float left = Left();
    const float top = GetFirstPositionY();
    if (first != nullptr) {
        first->SetLocalPosition({left, top, 0.0f});
    }
    if (last != nullptr) {
        if (Arrangement == EArrangement::Horizontal) {
            // Takes the last item's column but the lowest line, so the bounds span the whole grid
            // even when the last column is not full. With 7 items in 3 lines this is column 2.
            const int q = (count - 1) / Lines();
            last->SetLocalPosition({left + CellWidth * static_cast<float>(std::max(0, q)),
                                    top - CellHeight * static_cast<float>(Lines() - 1), 0.0f});
        } else {
            // The last item's row: with several columns the rows hold MaxCol items each.
            const int lastIndex = count - 1;
            // An empty list has lastIndex -1 and is treated as row 0, so both bound objects then
            // stand in the first row.
            const float y = mIsUseDynamicCellHeight
                                ? GetCellPositionY(lastIndex)
                                : GetCellPositionY(lastIndex < 0 ? 0 : lastIndex / MaxCol());
            last->SetLocalPosition(
                {left + CellWidth * static_cast<float>(MaxCol() - 1), top - y, 0.0f});
            if (mIsUseDynamicCellHeight && !mDicCellHeight.empty()) {
                if (auto* widget =
                        first != nullptr ? first->GetComponent<engine::Widget>() : nullptr) {
                    // The outer edges depend on the real heights of the first and last item, not
                    // on the template's, so both bound widgets are resized before the bounds are
                    // measured.
                    widget->SetHeight(std::trunc(mDicCellHeight.front()));
                }
                if (auto* widget = last->GetComponent<engine::Widget>()) {
                    widget->SetHeight(std::trunc(mDicCellHeight.back()));
                }
            }
        }
    }
    // The order matters: the bounds are read from the positions set above, and the spring reads
    // the bounds.
    RecomputeBounds();
    BeginSpringPanel();
}

void UIInfiniteTableView::RecomputeBounds() {
    engine::GameObject* first = mFirstTemplate.Get();
    engine::GameObject* last = mLastTemplate.Get();
    InvalidateBounds();
    // Without both objects there are no bounds; OnUpdate then forbids dragging and
    // BeginSpringPanel does nothing.
    if (first == nullptr || last == nullptr) {
        mContentBounds = engine::Box2{};
        mHasContentBounds = false;
        return;
    }
    const engine::Vec3 origin = Owner().Position();
    const engine::Vec3 scale = Owner().WorldScale();
    // Turns world corners into the list's own space, so the box does not change while the content
    // scrolls. With origin 200 and scale 2, a corner at 300 becomes 50. A scale near zero is not
    // divided by.
    auto toLocal = [&](float value, float from, float s) {
        return std::fabs(s) < 1e-6f ? value - from : (value - from) / s;
    };
    engine::Box2 box{{kNoMin, kNoMin}, {kNoMax, kNoMax}};
    bool any = false;
    for (engine::GameObject* bound : {first, last}) {
        for (engine::Widget* widget : bound->GetComponentsInChildren<engine::Widget>(true)) {
            for (const engine::Vec3& corner : widget->WorldCorners()) {
                const float x = toLocal(corner.x, origin.x, scale.x);
                const float y = toLocal(corner.y, origin.y, scale.y);
                box.min.x = std::min(box.min.x, x);
                box.min.y = std::min(box.min.y, y);
                box.max.x = std::max(box.max.x, x);
                box.max.y = std::max(box.max.y, y);
                any = true;
            }
        }
    }
    // If no widget was found the box is still inverted from its seeds, so an empty one is stored
    // instead.
    mContentBounds = any ? box : engine::Box2{};
    mHasContentBounds = any;
}

engine::Box2 UIInfiniteTableView::Bounds() {
    // Answers from the first and last item, because the cells present cover only a small part of
    // the content.
    return mContentBounds;
}

void UIInfiniteTableView::BeginSpringPanel() {
    if (!mHasContentBounds) {
        return;
    }
    const engine::Vec2 offset = ConstrainOffset(mContentBounds.min, mContentBounds.max);
    // An offset this small counts as being inside; only the window of cells is brought up to date.
    if (std::fabs(offset.x) <= 0.01f && std::fabs(offset.y) <= 0.01f) {
        UpdateCurrentPosition();
        return;
    }
    if (IsDragging()) {
        return;  // the release brings the content back inside
    }
    if (SpringPanelStrength > 0.0f) {
        const engine::Vec3 local = Owner().LocalPosition();
        // The spring may outlast the list, so its callback goes through a handle.
        engine::Handle<UIInfiniteTableView> self(this);
        SpringTo({local.x + offset.x, local.y + offset.y, local.z}, SpringPanelStrength, [self] {
            if (UIInfiniteTableView* view = self.Get()) {
                view->UpdateCurrentPosition();
            }
        });
    } else {
        // A strength of zero or less jumps at once. The base move is used because the next line
        // updates the cells itself.
        engine::ScrollView::MoveRelative(offset);
        UpdateCurrentPosition();
    }
}

// ---- Cells
// ---------------------------------------------------------------------------------------

UIInfiniteTableCellItem* UIInfiniteTableView::CreateCell(int index) {
    if (CellTemplate.empty()) {
        engine::LogError("table view " + Owner().Path() + " has no cell template");
        return nullptr;
    }
    engine::GameObject* object = engine::Resources::Default().Instantiate(CellTemplate, &Owner());
    if (object == nullptr) {
        engine::LogError("table view " + Owner().Path() + ": no cell template at " + CellTemplate);
        return nullptr;
    }
    // A template without the component gets a plain one, so that SetIndex still finds a cell to
    // link to its list entry.
    if (object->GetComponent<UIInfiniteTableCell>() == nullptr) {
        engine::LogError("cell template " + CellTemplate + " carries no table cell component");
        object->AddComponent<UIInfiniteTableCell>();
    }
    // Dragging the cell, or any control in it, drags the list.
    std::vector<engine::GameObject*> touchables{object};
    for (engine::Widget* widget : object->GetComponentsInChildren<engine::Widget>(true)) {
        // The root is already in the list, so it is left out here and not entered twice.
        if (widget->Touchable() && &widget->Owner() != object) {
            touchables.push_back(&widget->Owner());
        }
    }
    for (engine::GameObject* target : touchables) {
        // An object that already has a drag component keeps it and its target.
        if (target->GetComponent<engine::DragScrollView>() == nullptr) {
            target->AddComponent<engine::DragScrollView>().SetTarget(this);
        }
    }
    auto cell = std::make_unique<UIInfiniteTableCellItem>();
    cell->Target = engine::Handle<engine::GameObject>(object);
    cell->SetIndex(index);
    // The raw pointer has to be taken before the move on the next line, which leaves `cell` empty.
    mList.push_back(cell.get());
    mCells.push_back(std::move(cell));
    Relink();
    return mList.back();
}

// Rebuilds the neighbour links from the order in mList, so it must follow each insertion, removal
// or rotation.
void UIInfiniteTableView::Relink() {
    UIInfiniteTableCellItemBase* prev = nullptr;
    for (const auto& cell : mList) {
        cell->Prev = prev;
        cell->Next = nullptr;
        if (prev != nullptr) {
            prev->Next = cell;
        }
        prev = cell;
    }
}

void UIInfiniteTableView::Fill(UIInfiniteTableCellItem& cell) {
    // Cells whose object has been destroyed are passed over.
    if (mCallback && cell.Target.Get() != nullptr) {
        mCallback(cell, cell.Index);
    }
}

UIInfiniteTableCellItem* UIInfiniteTableView::CellForIndex(int index) const {
    for (const auto& cell : mList) {
        if (cell->Index == index) {
            return cell;
        }
    }
    // The item is outside the window. RefreshCell then does nothing, and the item is filled with
    // current data when it scrolls in.
    return nullptr;
}

void UIInfiniteTableView::TailToHead() {
    const int line = Arrangement == EArrangement::Horizontal ? MaxRow() : MaxCol();
    // Moves one whole line, a cell at a time: with lines of 2, cells 0 1 2 3 4 5 become 4 5 0 1 2
    // 3. The size test keeps the rotation off an empty list.
    for (int i = 0; i < line && mList.size() > 1; ++i) {
        std::rotate(mList.rbegin(), mList.rbegin() + 1, mList.rend());
    }
    Relink();
}

void UIInfiniteTableView::HeadToTail() {
    const int line = Arrangement == EArrangement::Horizontal ? MaxRow() : MaxCol();
    // The reverse of TailToHead: with lines of 2, cells 0 1 2 3 4 5 become 2 3 4 5 0 1.
    for (int i = 0; i < line && mList.size() > 1; ++i) {
        std::rotate(mList.begin(), mList.begin() + 1, mList.end());
    }
    Relink();
}

void UIInfiniteTableView::SetIndexHeadtoTail(int head) {
    int index = head;
    // Every cell gets a new number and is filled again. One rotated line is therefore enough even
    // after a jump over many rows.
    for (const auto& cell : mList) {
        cell->SetIndex(index++);
        Fill(*cell);
    }
}

void UIInfiniteTableView::SetIndexTailtoHead(int tail) {
    // Counts down from the tail, so the front cell gets tail minus cells plus 1: tail 8 with 7
    // cells puts item 2 in front. Callers check that this does not fall below zero.
    int index = tail;
    for (auto it = mList.rbegin(); it != mList.rend(); ++it) {
        (*it)->SetIndex(index--);
        Fill(**it);
    }
}

// ---- Heights
// -------------------------------------------------------------------------------------

void UIInfiniteTableView::StoreHeight(float height) {
    mDicCellHeight.push_back(height);
    mMinCellHeight = std::min(mMinCellHeight, height);
    mMaxCellHeight = std::max(mMaxCellHeight, height);
    if (mPrefix.empty()) {
        mPrefix.push_back(0.0f);
    } else {
        const float before = mDicCellHeight[mDicCellHeight.size() - 2];
        // Offsets run from centre to centre, hence half of each neighbour. Heights 100, 60 and 80
        // give 0, 80 and 150.
        mPrefix.push_back(mPrefix.back() + before * 0.5f + height * 0.5f);
    }
}

void UIInfiniteTableView::RebuildPrefix() {
    mPrefix.clear();
    mMinCellHeight = kNoMin;
    mMaxCellHeight = kNoMax;
    std::vector<float> heights;
    // StoreHeight appends to mDicCellHeight, so the old values are moved out first. Minimum and
    // maximum start afresh because a removed row may have been the extreme one.
    heights.swap(mDicCellHeight);
    for (float height : heights) {
        StoreHeight(height);
    }
}

// ---- Owner operations
// ----------------------------------------------------------------------------

void UIInfiniteTableView::Init(int count, ChangeIndexDelegate callback,
                               CellHeightForIndexDelegate cellHeightCallback) {
    count = std::max(0, count);
    // Also switches dynamic heights off, so a list rebuilt without a height callback returns to
    // CellHeight.
    RemoveAll();
    mMovement = Arrangement == EArrangement::Horizontal ? Movement::Horizontal : Movement::Vertical;
    if (cellHeightCallback) {
        mIsUseDynamicCellHeight = true;
        mCellHeightCallback = std::move(cellHeightCallback);
        mDicCellHeight.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The heights must be complete before SetTemplate and UpdateDisplayCount below, which
            // work from the last offset and from the smallest and largest height.
            StoreHeight(mCellHeightCallback(i));
        }
    }
    mInitPosition = Owner().Position();
    mCallback = std::move(callback);
    mItemCount = count;
    // On a rebuild the first origin stays, which is why the scroll offset is still known further
    // down.
    RecordFirstPosition();
    SetTemplate(count);
    mList.clear();
    UpdateDisplayCount();
    // With 50 items and a window of 7 there are 7 cells; with 3 items there are 3.
    const int cells = std::min(count, mMinShowCount);
    for (int i = 0; i < cells; ++i) {
        if (UIInfiniteTableCellItem* cell = CreateCell(i)) {
            Fill(*cell);
        }
    }
    UpdatePosition();
    // A list rebuilt while the content stands away from its start shows the items there.
    if (!mList.empty()) {
        const engine::Vec3 o = Offsets();
        const int head = Arrangement == EArrangement::Horizontal
                             ? std::clamp(MaxRow() * TruncToInt(o.x / SafePitch(CellWidth)), 0,
                                          std::max(0, mItemCount - static_cast<int>(mList.size())))
                             : GetHeadIndex(o.y);
        if (head != 0) {
            // The cells were created for items 0 onwards and filled as such; here they are
            // renumbered and filled for the place in view.
            SetIndexHeadtoTail(head);
            UpdatePosition();
        }
        mPrevPosition = o;
    }
}

void UIInfiniteTableView::InitOrRefresh(int count, ChangeIndexDelegate callback,
                                        CellHeightForIndexDelegate cellHeightCallback) {
    count = std::max(0, count);
    // An unchanged count only swaps the callback and refills. A changed one adds or removes items
    // one by one, which keeps the scroll position, while a list without items or cells is built
    // anew.
    if (count != mItemCount || count <= 0) {
        if (mItemCount == 0 || mList.empty()) {
            Init(count, std::move(callback), std::move(cellHeightCallback));
            ResetPosition();
            return;
        }
        mCallback = std::move(callback);
        if (cellHeightCallback) {
            mCellHeightCallback = std::move(cellHeightCallback);
        }
        while (mItemCount < count) {
            AddItemBack();
        }
        // Each round lowers the count by one. The second test ends the loop when no cell is left
        // to remove.
        while (mItemCount > count && !mList.empty()) {
            RemoveTailItem();
        }
        UpdatePosition();
    } else {
        mCallback = std::move(callback);
    }
    // Needed after growing too, because AddItemBack creates cells without filling them.
    RefreshAllCells();
}

void UIInfiniteTableView::RefreshAllCells() {
    if (!mCallback) {
        return;
    }
    for (const auto& cell : mList) {
        Fill(*cell);
    }
}

void UIInfiniteTableView::RefreshCell(int index) {
    if (!mCallback) {
        return;
    }
    if (UIInfiniteTableCellItem* cell = CellForIndex(index)) {
        Fill(*cell);
    }
}

UIInfiniteTableCellItem* UIInfiniteTableView::AddItemBack() {
    if (mIsUseDynamicCellHeight) {
        // The number of stored heights is the new item's index, so the height goes in before the
        // count rises.
        const int index = static_cast<int>(mDicCellHeight.size());
        StoreHeight(mCellHeightCallback ? mCellHeightCallback(index) : CellHeight);
    }
    UpdateDisplayCount();
    UIInfiniteTableCellItem* added = nullptr;
    // A cell is created only while the window is not full. Otherwise the result is null, and the
    // item appears when an existing cell scrolls to it.
    if (static_cast<int>(mList.size()) < mMinShowCount) {
        added = CreateCell(mItemCount);
    }
    ++mItemCount;
    SetTemplate(mItemCount);
    UpdatePosition();
    return added;
}

void UIInfiniteTableView::RemoveFirstDynamicItem(int count) {
    count = std::min(count, static_cast<int>(mDicCellHeight.size()));
    if (!mIsUseDynamicCellHeight || count <= 0) {
        return;
    }
    mDicCellHeight.erase(mDicCellHeight.begin(), mDicCellHeight.begin() + count);
    // All later offsets were measured from the removed rows, so they are worked out again from the
    // first remaining one.
    RebuildPrefix();
    mItemCount = std::max(0, mItemCount - count);
    SetTemplate(mItemCount);
    UpdatePosition();
}

void UIInfiniteTableView::ScrollToEnd(bool force) {
    if (mList.empty() || mFirstTemplate.Get() == nullptr || mLastTemplate.Get() == nullptr) {
        return;
    }
    const Geometry g = Clip();
    if (force) {
        // A forced scroll is skipped while the last row lies within one clip height, since there
        // is nothing to scroll to.
        if (GetCellPositionY(mItemCount) < g.cy + g.ch) {
            return;
        }
    } else if (mItemCount < MaxRow()) {
        return;
    }
    RecordFirstPosition();
    const engine::Vec3 local = Owner().LocalPosition();
    const engine::Box2 bounds = mContentBounds;
    if (Arrangement == EArrangement::Vertical) {
        // The end position is the mirrored sum of the edges. With a clip from 300 to -300 and
        // content from 300 to -900 it is 600, which lifts the bottom edge to -300.
        MoveRelative({0.0f, -(bounds.min.y + bounds.max.y) - local.y});
    } else {
        MoveRelative({-(bounds.max.x + bounds.min.x) - local.x, 0.0f});
    }
    SetTemplate(mItemCount);
    RefreshAllCells();
}

void UIInfiniteTableView::ScrollToNearByIndex(int index, bool isSetFirstPosition) {
    if (mList.empty()) {
        return;
    }
    if (isSetFirstPosition) {
        // Makes the present position the new origin from which later offsets are measured.
        mFirstPosition = Owner().LocalPosition();
        mPrevPosition = Owner().LocalPosition();
        mIsSetFirstPosition = true;
    }
    const engine::Vec3 local = Owner().LocalPosition();
    const engine::Box2 bounds = mContentBounds;
    if (Arrangement == EArrangement::Vertical) {
        // Aims to show the item about half a window down. With height 100 and 6 rows, item 10
        // gives 700, while item 1 gives -200 and is held at 0; `end` limits the other side.
        const float p = GetCellPositionY(index) - PitchHeight() * static_cast<float>(MaxRow() / 2);
        const float end = -(bounds.min.y + bounds.max.y);
        const float y = p < 0.0f ? 0.0f : (p > end ? end : p);
        MoveRelative({0.0f, y - local.y});
    } else {
        // The same with signs reversed, as the content moves left: with width 100 and 5 columns,
        // item 10 gives -800, held between `end` and 0.
        const float p =
            -CellWidth * static_cast<float>(index) + CellWidth * static_cast<float>(MaxCol() / 2);
        const float end = -(bounds.max.x + bounds.min.x);
        const float x = p > 0.0f ? 0.0f : (p < end ? end : p);
        MoveRelative({x - local.x, 0.0f});
    }
    SetTemplate(mItemCount);
    RefreshAllCells();
}

void UIInfiniteTableView::UpdateItemCount(int increase) {
    // Changes only the count and the bounds; no cell is created, removed or filled.
    mItemCount = std::max(0, mItemCount + increase);
    SetTemplate(mItemCount);
}

void UIInfiniteTableView::RemoveTailItem() {
    if (!mList.empty()) {
        RemoveItem(mList.back());
    }
}

void UIInfiniteTableView::RemoveItem(UIInfiniteTableCellItem* item) {
    auto it = std::find(mList.begin(), mList.end(), item);
    if (it == mList.end()) {
        return;
    }
    const bool wasTail = std::next(it) == mList.end();
    // The cells after it take the indices of their predecessors.
    int index = item->Index;
    // Removing 4 from cells 3 4 5 6 turns 5 into 4 and 6 into 5. The old number is saved before
    // SetIndex overwrites it, because the next cell takes it.
    for (auto next = std::next(it); next != mList.end(); ++next) {
        const int own = (*next)->Index;
        (*next)->SetIndex(index);
        Fill(**next);
        index = own;
    }
    if (mIsUseDynamicCellHeight && item->Index >= 0 &&
        static_cast<std::size_t>(item->Index) < mDicCellHeight.size()) {
        // The removed cell still has its old index here, so it names the right height.
        mDicCellHeight.erase(mDicCellHeight.begin() + item->Index);
        RebuildPrefix();
    }
    UIInfiniteTableCellItem* removed = *it;
    mList.erase(it);
    Relink();
    mItemCount = std::max(0, mItemCount - 1);
    if (mItemCount < mMinShowCount || mList.empty()) {
        if (engine::GameObject* target = removed->Target.Get()) {
            target->SetParent(nullptr, false);
            target->Destroy();
        }
        // This frees the cell, so it comes after the last use of `removed`; the caller's pointer
        // is invalid from here on.
        std::erase_if(mCells, [removed](const auto& cell) { return cell.get() == removed; });
    } else {
        // Reused at the other end so that the window stays full.
        UIInfiniteTableCellItem* head = mList.front();
        UIInfiniteTableCellItem* tail = mList.back();
        // Picks the end that still has an item to show. With 19 items left, cells 3 to 8 continue
        // with 9 at the back, while cells 13 to 18 have reached the end and get 12 in front.
        if ((wasTail && head->Index != 0) || tail->Index >= mItemCount - 1) {
            removed->SetIndex(head->Index - 1);
            // Put in front: to the end, then one place around.
            mList.push_back(removed);
            std::rotate(mList.rbegin(), mList.rbegin() + 1, mList.rend());
            Relink();
            Fill(*mList.front());
            // The content has become shorter and the view may now lie past its end.
            BeginSpringPanel();
        } else {
            removed->SetIndex(tail->Index + 1);
            mList.push_back(removed);
            Relink();
            Fill(*mList.back());
        }
    }
    SetTemplate(mItemCount);
    UpdatePosition();
}

void UIInfiniteTableView::RemoveAll() {
    for (const auto& cell : mList) {
        if (engine::GameObject* target = cell->Target.Get()) {
            // Out of the list at once: a rebuilt list's new cells are the only ones below it.
            target->SetParent(nullptr, false);
            target->Destroy();
        }
    }
    mIsUseDynamicCellHeight = false;
    // Emptied before mCells, because its pointers refer to the objects mCells owns. The scroll
    // origin and the two bound objects stay for the next Init.
    mList.clear();
    mCells.clear();
    mDicCellHeight.clear();
    mPrefix.clear();
    mMinCellHeight = kNoMin;
    mMaxCellHeight = kNoMax;
}

// ---- Moving
// --------------------------------------------------------------------------------------

void UIInfiniteTableView::MoveRelative(engine::Vec2 delta) {
    engine::ScrollView::MoveRelative(delta);
    // The base class only moves the content; without this call the cells would scroll out of view
    // and not be replaced.
    UpdateCurrentPosition();
}

void UIInfiniteTableView::SetDragAmount(float x, float y, bool updateScrollbars) {
    engine::ScrollView::SetDragAmount(x, y, updateScrollbars);
    UpdateCurrentPosition();
}

void UIInfiniteTableView::UpdateCurrentPosition() {
    const engine::Vec3 o = Offsets();
    const int cells = static_cast<int>(mList.size());
    UIInfiniteTableCellItem* head = Head();
    UIInfiniteTableCellItem* tail = Tail();
    if (Arrangement == EArrangement::Vertical) {
        // A rising offset means scrolling back to the start, so the head decides; otherwise the
        // tail does. With 7 cells of height 100, a clip of 600 and an offset of -250, the tail
        // becomes 8 and the cells show items 2 to 8.
        if (o.y > mPrevPosition.y) {
            const int h = GetHeadIndex(o.y);
            // Renumbers only when the head changes or a height change was flagged, and only if the
            // cells still end within the item count.
            if (head != nullptr && (h != head->Index || mIsChangeHeight) &&
                h <= mItemCount - cells) {
                TailToHead();
                SetIndexHeadtoTail(h);
                UpdatePosition();
            }
        } else {
            const int t = GetTailIndex(o.y);
            // The last condition keeps the front cell's number from falling below zero when
            // counting back from the tail.
            if (tail != nullptr && (t != tail->Index || mIsChangeHeight) && t >= cells) {
                HeadToTail();
                SetIndexTailtoHead(t);
                UpdatePosition();
            }
        }
    } else {
        const int r = MaxRow();
        const float cw = Clip().cw;
        // The x offset grows toward the end, so the comparison is the reverse of the vertical one.
        if (o.x < mPrevPosition.x) {
            const int h = std::clamp(r * TruncToInt(o.x / SafePitch(CellWidth)), 0,
                                     std::max(0, mItemCount - r));
            if (head != nullptr && h != head->Index && h <= mItemCount - cells) {
                TailToHead();
                SetIndexHeadtoTail(h);
                UpdatePosition();
            }
        } else {
            // With 2 rows, width 100, a clip of 300 and an offset of 150, 4.5 columns are rounded
            // up to 5 and the tail is item 9.
            const int t = std::clamp(r * CeilToInt((o.x + cw) / SafePitch(CellWidth)) - 1, 0,
                                     std::max(0, mItemCount - 1));
            if (tail != nullptr && t != tail->Index && t >= cells) {
                HeadToTail();
                SetIndexTailtoHead(t);
                UpdatePosition();
            }
        }
    }
    // Stored only now, since both branches compare against the previous offset to find the
    // direction.
    mPrevPosition = o;
    mIsChangeHeight = false;
}

void RegisterTableViewComponents() {
    // The table view is described with ScrollView as its base, so the engine's UI types are
    // registered first.
    engine::RegisterUiComponents();
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<UIInfiniteTableCell>();
    registry.Register<UIInfiniteTableView>();
}

}  // namespace pallamore
