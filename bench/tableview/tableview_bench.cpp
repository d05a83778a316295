// One frame of scrolling a recycling list of 1,000 rows whose heights mix 80, 120 and 200 units
// in a 640 x 900 clip: a frame of dragging (the finger moves 40 pixels) and a frame of momentum
// after a fling, headless and without drawing. Besides the time per frame it reports the live
// cells of the list and the most rows seen through the clip at once over a long scroll.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "engine/scene/game_object.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/world.hpp"
#include "engine/system/log.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widget.hpp"
#include "interface/tableview/ui_infinite_table_view.hpp"

namespace pallamore {
namespace {

constexpr int kRows = 1000;
constexpr float kClipHeight = 900.0f;
constexpr double kFrame = 1.0 / 30.0;

float RowHeight(int index) {
    static constexpr float kHeights[] = {80.0f, 120.0f, 200.0f, 120.0f, 80.0f, 80.0f, 200.0f};
    return kHeights[static_cast<unsigned>(index) % 7u];
}

class ListBench {
  public:
    explicit ListBench(bool mixedHeights) {
        engine::SetMinLogLevel(engine::LogLevel::Error);
        RegisterTableViewComponents();
        engine::Resources::Default().SetSearchRoots({PALLAMORE_BENCH_FIXTURES_DIR});
        auto& root = engine::GameObject::Create("UI Root");
        mList = &engine::GameObject::Create("List", &root);
        auto& panel = mList->AddComponent<engine::Panel>();
        panel.SetClipping(true);
        panel.SetClipSize({640.0f, kClipHeight});
        mView = &mList->AddComponent<UIInfiniteTableView>();
        mView->CellWidth = 640.0f;
        mView->CellHeight = 120.0f;
        mView->CellTemplate = "UI/Cell_Bench";
        auto fill = [](UIInfiniteTableCellItem& item, int index) {
            engine::GameObject* target = item.TargetObject();
            target->FindChild("Title")->GetComponent<engine::Label>()->SetText(
                "Row " + std::to_string(index));
            target->FindChild("Desc")->GetComponent<engine::Label>()->SetText(
                std::to_string(index * 37 % 1000) + " gold");
        };
        if (mixedHeights) {
            mView->Init(kRows, fill, RowHeight);
        } else {
            mView->Init(kRows, fill);
        }
        mWorld.Step(kFrame);
    }

    // One frame with the finger moving by `dy` pixels (pressed on the first call).
    void DragFrame(float dy) {
        if (!mPressed) {
            mFinger = {360.0f, 640.0f};
            mWorld.Input().PushPointerDown(mFinger);
            mWorld.Step(kFrame);
            mPressed = true;
        }
        mFinger.y += dy;
        mWorld.Input().PushPointerMove(mFinger);
        mWorld.Step(kFrame);
    }
    void Release() {
        if (mPressed) {
            mWorld.Input().PushPointerUp(mFinger);
            mWorld.Step(kFrame);
            mPressed = false;
        }
    }
    void Frame() { mWorld.Step(kFrame); }
    // A quick flick of 300 pixels in three frames in direction `sign`.
    void Fling(float sign) {
        for (int i = 0; i < 3; ++i) {
            DragFrame(-100.0f * sign);
        }
        Release();
    }

    float Offset() const { return mList->LocalPosition().y; }
    bool Moving() const { return mView->Velocity().y != 0.0f || mView->IsSpringing(); }
    std::size_t LiveCells() const { return mView->List().size(); }
    // Rows whose extent meets the clip, from their objects' positions.
    int VisibleRows() const {
        const float top = Offset() + kClipHeight * 0.5f;
        const float bottom = Offset() - kClipHeight * 0.5f;
        int rows = 0;
        for (const auto& cell : mView->List()) {
            const float y = cell->TargetObject()->LocalPosition().y;
            const float half = mView->IsDynamicHeight()
                                   ? mView->GetCellHeightForIndex(cell->Index) * 0.5f
                                   : mView->CellHeight * 0.5f;
            // The clip's y in the content's space runs from -top to -bottom.
            if (y - half < -bottom && y + half > -top) {
                ++rows;
            }
        }
        return rows;
    }

  private:
    engine::World mWorld;
    engine::GameObject* mList = nullptr;
    UIInfiniteTableView* mView = nullptr;
    engine::Vec2 mFinger;
    bool mPressed = false;
};

// The most rows seen at once while scrolling the whole list down and back.
int MaxVisibleRows(ListBench& bench) {
    int most = 0;
    for (float sign : {1.0f, -1.0f}) {
        for (int frame = 0; frame < 800; ++frame) {
            bench.DragFrame(-35.0f * sign);
            most = std::max(most, bench.VisibleRows());
        }
        bench.Release();
        for (int frame = 0; frame < 60; ++frame) {
            bench.Frame();
        }
    }
    return most;
}

void Report(benchmark::State& state, ListBench& bench) {
    const int visible = MaxVisibleRows(bench);
    state.counters["live_cells"] = static_cast<double>(bench.LiveCells());
    state.counters["max_visible_rows"] = visible;
}

void BM_DragFrame(benchmark::State& state) {
    ListBench bench(state.range(0) != 0);
    float sign = 1.0f;
    int frames = 0;
    for (auto _ : state) {
        bench.DragFrame(-40.0f * sign);
        if (++frames % 600 == 0) {
            sign = -sign;  // down the list and back up again
        }
    }
    bench.Release();
    Report(state, bench);
}

void BM_MomentumFrame(benchmark::State& state) {
    ListBench bench(state.range(0) != 0);
    float sign = 1.0f;
    for (auto _ : state) {
        if (!bench.Moving()) {
            state.PauseTiming();
            if (bench.Offset() > 100000.0f) {
                sign = -1.0f;
            } else if (bench.Offset() < 1000.0f) {
                sign = 1.0f;
            }
            bench.Fling(sign);
            state.ResumeTiming();
        }
        bench.Frame();
    }
    Report(state, bench);
}

BENCHMARK(BM_DragFrame)->ArgName("mixed_heights")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MomentumFrame)
    ->ArgName("mixed_heights")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pallamore

BENCHMARK_MAIN();
