#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_testing.hpp"
#include "engine/ui/widget.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"

namespace pallamore {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::UiTesting;

fs::path SourceDir() {
    const char* dir = std::getenv("PALLAMORE_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::current_path();
}

engine::Vec2 Screen(float x, float y) {
    return {360.0f + x, 640.0f - y};
}

constexpr float kRow = 50.0f;

// A one-column list of 200 x 50 rows (the template "UI/Cell_Row") whose clip is exactly five rows
// high; the fill callback writes the item number into the row's label and counts the calls.
class TableView : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTableViewComponents();
        engine::Resources::Default().SetSearchRoots(
            {SourceDir() / "tests/interface/tableview/fixtures"});
        engine::Resources::Default().ClearCache();
        root = &GameObject::Create("UI Root");
        list = &GameObject::Create("List", root);
        auto& panel = list->AddComponent<engine::Panel>();
        panel.SetClipping(true);
        panel.SetClipSize({200.0f, 5 * kRow});
        view = &list->AddComponent<UIInfiniteTableView>();
        view->CellWidth = 200.0f;
        view->CellHeight = kRow;
        view->LineCount = 1;
        view->CellTemplate = "UI/Cell_Row";
        view->SpringPanelStrength = 0.0f;
    }

    UIInfiniteTableView::ChangeIndexDelegate Fill() {
        return [this](UIInfiniteTableCellItem& item, int index) {
            ++fills[index];
            auto* label = item.TargetObject()->FindChild("Txt")->GetComponent<engine::Label>();
            label->SetText(std::to_string(index));
        };
    }

    std::vector<int> Indices() const {
        std::vector<int> out;
        for (const auto& cell : view->List()) {
            out.push_back(cell->Index);
        }
        return out;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) {
            out.push_back(i);
        }
        return out;
    }
    // Every row that shows through the clip is drawn by a cell at its place with its text.
    void ExpectVisibleRowsShown() {
        const float scrolled = list->LocalPosition().y;
        const int first = static_cast<int>(scrolled / kRow);
        const int last =
            std::min(view->ItemCount() - 1, static_cast<int>((scrolled + 5 * kRow - 0.01f) / kRow));
        for (int row = std::max(0, first); row <= last; ++row) {
            const UIInfiniteTableCellItem* cell = view->CellForIndex(row);
            ASSERT_NE(cell, nullptr) << "row " << row << " at offset " << scrolled;
            const GameObject* object = cell->TargetObject();
            EXPECT_FLOAT_EQ(object->LocalPosition().y, 100.0f - kRow * static_cast<float>(row));
            EXPECT_EQ(object->FindChild("Txt")->GetComponent<engine::Label>()->Text(),
                      std::to_string(row));
        }
    }
    std::size_t LiveCells() const {
        std::size_t count = 0;
        for (GameObject* child : list->Children()) {
            if (child->ActiveSelf() && !child->IsDestroyPending()) {
                ++count;
            }
        }
        return count;
    }

    engine::World world;
    GameObject* root = nullptr;
    GameObject* list = nullptr;
    UIInfiniteTableView* view = nullptr;
    std::map<int, int> fills;
};

TEST_F(TableView, HundredItemsInFiveRowsRecycleSixCells) {
    view->Init(100, Fill());
    UiTesting::RunFrames(world, 1);
    EXPECT_EQ(Indices(), Range(0, 5));
    EXPECT_EQ(LiveCells(), 6u);
    EXPECT_EQ(list->FindChild("item index:0")->LocalPosition().y, 100.0f);

    // Forward by exactly three rows, back to one and a half rows from the start.
    view->MoveRelative({0.0f, 3 * kRow});
    EXPECT_EQ(Indices(), Range(2, 7));
    ExpectVisibleRowsShown();
    view->MoveRelative({0.0f, -1.5f * kRow});
    EXPECT_EQ(Indices(), Range(1, 6));
    ExpectVisibleRowsShown();
    EXPECT_EQ(LiveCells(), 6u) << "moving creates and destroys nothing";

    // The bound templates span the whole virtual list.
    const engine::Box2 bounds = view->Bounds();
    EXPECT_FLOAT_EQ(bounds.max.y, 125.0f);
    EXPECT_FLOAT_EQ(bounds.min.y, 125.0f - 100 * kRow);
}

TEST_F(TableView, DragAndMomentumKeepTheWindowOnTheVisibleRows) {
    view->Init(100, Fill());
    UiTesting::RunFrames(world, 1);
    UiTesting::Drag(world, Screen(0, -100), Screen(0, 120), 6);
    EXPECT_NEAR(list->LocalPosition().y, 220.0f, 0.01f);
    ExpectVisibleRowsShown();
    UiTesting::Release(world, Screen(0, 120));
    for (int frame = 0; frame < 60; ++frame) {
        UiTesting::RunFrames(world, 1);
        ExpectVisibleRowsShown();
    }
    EXPECT_GT(list->LocalPosition().y, 220.0f) << "momentum carried the list on";
    EXPECT_EQ(LiveCells(), 6u);

    // A long fling to the end springs back onto the last row.
    view->MoveRelative({0.0f, 10000.0f});
    EXPECT_EQ(Indices(), Range(94, 99));
    view->RestrictWithinBounds(false);
    UiTesting::RunFrames(world, 120);
    EXPECT_NEAR(list->LocalPosition().y, 95 * kRow, 0.5f);
    EXPECT_EQ(Indices(), Range(94, 99));
}

TEST_F(TableView, FewItemsMakeFewCellsAndCannotBeDragged) {
    view->Init(3, Fill());
    UiTesting::RunFrames(world, 1);
    EXPECT_EQ(Indices(), Range(0, 2));
    UiTesting::Drag(world, Screen(0, 0), Screen(0, 80), 4);
    EXPECT_FLOAT_EQ(list->LocalPosition().y, 0.0f);
    UiTesting::Release(world, Screen(0, 80));

    // No items: no cells, both bound templates on the first row.
    view->Init(0, Fill());
    EXPECT_TRUE(view->List().empty());
    EXPECT_EQ(list->FindChild("first rect")->LocalPosition().y,
              list->FindChild("last rect")->LocalPosition().y);
}

TEST_F(TableView, GridThatFitsCannotBeDragged) {
    // Six items in two columns are three rows: everything fits, though there are more cells
    // than rows in view.
    view->LineCount = 2;
    view->CellWidth = 100.0f;
    view->Init(6, Fill());
    UiTesting::RunFrames(world, 1);
    EXPECT_EQ(Indices(), Range(0, 5));
    UiTesting::Drag(world, Screen(-50, 0), Screen(-50, 80), 4);
    EXPECT_FLOAT_EQ(list->LocalPosition().y, 0.0f);
    UiTesting::Release(world, Screen(-50, 80));
    // The last rect stands on the third row.
    EXPECT_FLOAT_EQ(list->FindChild("last rect")->LocalPosition().y, 100.0f - 2 * kRow);
}

TEST_F(TableView, PerItemHeights) {
    // Rows of 40 and 80 alternate: centre distances 60 each.
    auto height = [](int index) { return index % 2 == 0 ? 40.0f : 80.0f; };
    view->Init(50, Fill(), height);
    UiTesting::RunFrames(world, 1);
    EXPECT_TRUE(view->IsDynamicHeight());
    EXPECT_FLOAT_EQ(view->MinCellHeight(), 40.0f);
    EXPECT_FLOAT_EQ(view->MaxCellHeight(), 80.0f);
    // ceil(250 / 40) + 1 + 1 cells.
    EXPECT_EQ(Indices(), Range(0, 8));
    EXPECT_FLOAT_EQ(view->GetCellPositionY(0), 0.0f);
    EXPECT_FLOAT_EQ(view->GetCellPositionY(1), 60.0f);
    EXPECT_FLOAT_EQ(view->GetCellPositionY(4), 240.0f);
    const float top = 125.0f - 40.0f;  // the first centre sits half the tallest row down
    EXPECT_FLOAT_EQ(list->FindChild("item index:3")->LocalPosition().y, top - 180.0f);

    // Forward by 600 units: rows 9 to 13 show; the window ends one past the last row above the
    // clip's far edge.
    view->MoveRelative({0.0f, 600.0f});
    EXPECT_EQ(Indices(), Range(7, 15));
    // Back toward the start: it begins at the row before the one past the clip's centre line.
    view->MoveRelative({0.0f, -300.0f});
    EXPECT_EQ(Indices(), Range(5, 13));
    // The bound rects carry the first and the last item's heights.
    EXPECT_FLOAT_EQ(list->FindChild("first rect")->GetComponent<engine::Widget>()->Height(), 40);
    EXPECT_FLOAT_EQ(list->FindChild("last rect")->GetComponent<engine::Widget>()->Height(), 80);
}

TEST_F(TableView, AddItemBackWhileScrolled) {
    view->Init(100, Fill());
    UiTesting::RunFrames(world, 1);
    view->MoveRelative({0.0f, 20 * kRow});
    const std::vector<int> before = Indices();
    const float lastBefore = list->FindChild("last rect")->LocalPosition().y;
    // The pool is full: no new cell, only the count and the last rect grow.
    EXPECT_EQ(view->AddItemBack(), nullptr);
    EXPECT_EQ(view->ItemCount(), 101);
    EXPECT_EQ(Indices(), before);
    EXPECT_FLOAT_EQ(list->FindChild("last rect")->LocalPosition().y, lastBefore - kRow);
    EXPECT_NEAR(list->LocalPosition().y, 20 * kRow, 0.01f) << "the list stays where it was";
    view->MoveRelative({0.0f, 1000 * kRow});
    UiTesting::RunFrames(world, 2);
    EXPECT_EQ(Indices().back(), 100);

    // A pool that is not yet full gets a new cell for the new item, unfilled.
    view->Init(2, Fill());
    fills.clear();
    UIInfiniteTableCellItem* added = view->AddItemBack();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Index, 2);
    EXPECT_TRUE(fills.empty());
    EXPECT_EQ(Indices(), Range(0, 2));
    EXPECT_FLOAT_EQ(added->TargetObject()->LocalPosition().y, 100.0f - 2 * kRow);
}

TEST_F(TableView, RemoveFirstDynamicItem) {
    // Fixed heights: nothing happens.
    view->Init(10, Fill());
    view->RemoveFirstDynamicItem();
    EXPECT_EQ(view->ItemCount(), 10);

    auto height = [](int index) { return 30.0f + 10.0f * static_cast<float>(index); };
    view->Init(4, Fill(), height);
    fills.clear();
    view->RemoveFirstDynamicItem();
    EXPECT_EQ(view->ItemCount(), 3);
    // The stored heights now start at the old item 1 (40): centre distance 40/2 + 50/2.
    EXPECT_FLOAT_EQ(view->GetCellHeightForIndex(0), 40.0f);
    EXPECT_FLOAT_EQ(view->GetCellPositionY(1), 45.0f);
    EXPECT_TRUE(fills.empty()) << "no cell is refilled; the owner does that";
    EXPECT_EQ(Indices(), Range(0, 3)) << "no cell is destroyed or renumbered";
}

TEST_F(TableView, RefreshAllAndOneCell) {
    view->Init(100, Fill());
    fills.clear();
    view->RefreshAllCells();
    EXPECT_EQ(fills.size(), 6u);
    fills.clear();
    view->RefreshCell(3);
    view->RefreshCell(40);
    EXPECT_EQ(fills, (std::map<int, int>{{3, 1}}));
}

TEST_F(TableView, ScrollToEnd) {
    view->Init(3, Fill());
    view->ScrollToEnd(false);
    EXPECT_FLOAT_EQ(list->LocalPosition().y, 0.0f) << "fewer items than rows";
    view->ScrollToEnd(true);
    EXPECT_FLOAT_EQ(list->LocalPosition().y, 0.0f) << "the end lies inside the clip";

    view->Init(40, Fill());
    view->ScrollToEnd(true);
    EXPECT_NEAR(list->LocalPosition().y, 35 * kRow, 0.01f);
    EXPECT_EQ(Indices(), Range(34, 39));
    ExpectVisibleRowsShown();
}

TEST_F(TableView, HorizontalWithoutLineCountDoesNotDivideByZero) {
    view->Arrangement = UIInfiniteTableView::EArrangement::Horizontal;
    view->LineCount = 0;
    view->CellWidth = 50.0f;
    list->GetComponent<engine::Panel>()->SetClipSize({250.0f, 50.0f});
    view->Init(20, Fill());
    EXPECT_EQ(view->MaxRow(), 1);
    EXPECT_EQ(Indices(), Range(0, 5));
    view->MoveRelative({-3 * 50.0f, 0.0f});
    EXPECT_EQ(Indices(), Range(2, 7));
    EXPECT_FLOAT_EQ(list->FindChild("item index:2")->LocalPosition().x, -100.0f + 100.0f);
}

TEST_F(TableView, RemoveItemsKeepsTheWindowContiguous) {
    view->Init(10, Fill());
    view->RemoveTailItem();
    EXPECT_EQ(view->ItemCount(), 9);
    EXPECT_EQ(Indices(), Range(0, 5));
    view->RemoveItem(view->List()[2]);
    EXPECT_EQ(view->ItemCount(), 8);
    EXPECT_EQ(Indices(), Range(0, 5));
    view->InitOrRefresh(3, Fill());
    EXPECT_EQ(view->ItemCount(), 3);
    EXPECT_EQ(Indices(), Range(0, 2));
    UiTesting::RunFrames(world, 2);
    EXPECT_EQ(LiveCells(), 3u);
}

TEST_F(TableView, ScrollToNearByIndexPutsTheItemInTheMiddleRowWithinTheEnds) {
    view->Init(100, Fill());
    UiTesting::RunFrames(world, 1);
    struct Case {
        int index;
        float offset;  // the list's local y afterwards
        const char* what;
    };
    const Case cases[] = {
        {20, 18 * kRow, "row 20 in the third of the five rows"},
        {1, 0.0f, "near the start: the start"},
        {99, 95 * kRow, "near the end: the last row at the bottom"},
        {50, 48 * kRow, "and back"},
    };
    for (const Case& c : cases) {
        view->ScrollToNearByIndex(c.index, c.index == 20);
        EXPECT_NEAR(list->LocalPosition().y, c.offset, 0.01f) << c.what;
        ExpectVisibleRowsShown();
    }
    EXPECT_EQ(LiveCells(), 6u);
}

// More items than before: new cells while the pool is short of a screenful, then only the count
// and the bounds grow; every cell is filled again.
TEST_F(TableView, InitOrRefreshGrowsThePoolUpToAScreenful) {
    view->Init(3, Fill());
    UiTesting::RunFrames(world, 1);
    fills.clear();
    view->InitOrRefresh(8, Fill());
    EXPECT_EQ(view->ItemCount(), 8);
    EXPECT_EQ(Indices(), Range(0, 5));
    EXPECT_EQ(LiveCells(), 6u);
    for (int index = 0; index <= 5; ++index) {
        EXPECT_GE(fills[index], 1) << index;
    }
    EXPECT_FLOAT_EQ(list->FindChild("last rect")->LocalPosition().y, 100.0f - 7 * kRow);
    ExpectVisibleRowsShown();
    view->MoveRelative({0.0f, 10000.0f});
    view->RestrictWithinBounds(true);
    EXPECT_NEAR(list->LocalPosition().y, 3 * kRow, 0.01f);
    EXPECT_EQ(Indices(), Range(2, 7));
    ExpectVisibleRowsShown();
}

// A list that shrinks while scrolled to its end lies past its new end: it comes back inside at
// once without a spring strength, over frames with one.
TEST_F(TableView, ContentPastItsEndSpringsBackWithTheStrengthGiven) {
    for (const float strength : {0.0f, 13.0f}) {
        SCOPED_TRACE(strength);
        view->SpringPanelStrength = strength;
        view->Init(100, Fill());
        view->ResetPosition();
        UiTesting::RunFrames(world, 1);
        view->ScrollToEnd(true);
        ASSERT_NEAR(list->LocalPosition().y, 95 * kRow, 0.01f);
        view->InitOrRefresh(10, Fill());
        EXPECT_EQ(view->ItemCount(), 10);
        if (strength > 0.0f) {
            EXPECT_GT(list->LocalPosition().y, 5 * kRow + 1.0f) << "still on its way back";
            UiTesting::RunFrames(world, 90);
        }
        EXPECT_NEAR(list->LocalPosition().y, 5 * kRow, 0.5f);
        EXPECT_EQ(Indices(), Range(4, 9));
        ExpectVisibleRowsShown();
    }
}

}  // namespace
}  // namespace pallamore
