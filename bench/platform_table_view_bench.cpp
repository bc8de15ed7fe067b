// The table view: filling a 300-row list (a category row before every ten rows, as the plays
// list fills it), one frame of a glide after a fling, and one drag step under the finger.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <QApplication>

#include "platform/stage.h"
#include "platform/widgets/table_view.h"

namespace {

using platform::widgets::TableRow;
using platform::widgets::TableView;

constexpr double kFrameMs = 1000.0 / runtime::Timeline::kFramesPerSecond;
constexpr int kRows = 300;

struct List {
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
    TableView* view = nullptr;

    void make() {
        view = new TableView(
            {.parent = stage.root(), .left = 362, .top = 184, .onRowRender = [](TableRow& row) {
                 platform::display::newText(&row, {.text = row.title(),
                                                   .x = 150,
                                                   .y = row.rowHeight() / 2,
                                                   .fontSize = 16,
                                                   .bold = true});
             }});
        for (int i = 0; i < kRows; ++i) {
            if (i % 10 == 0)
                view->insertRow({.height = 32,
                                 .isCategory = true,
                                 .title = QStringLiteral("Category %1").arg(i / 10)});
            view->insertRow({.id = QString::number(i), .title = QStringLiteral("Play %1").arg(i)});
        }
    }
    // A fling upwards from the top of the list, released at 2500 units per second.
    void fling() {
        view->scrollToY(0);
        auto& touches = stage.touches();
        touches.began(1, 512, 500, timeline.now());
        timeline.advance(16);
        touches.moved(1, 512, 460, timeline.now());
        touches.ended(1, 512, 460, timeline.now());
    }
};

void BM_Fill300Rows(benchmark::State& state) {
    List list;
    for (auto _ : state) {
        list.make();
        benchmark::DoNotOptimize(list.view->contentHeight());
        state.PauseTiming();
        list.view->removeSelf();
        state.ResumeTiming();
    }
}

// One frame of the timeline while the list glides; a stopped list is flung again untimed.
void BM_GlideFrame(benchmark::State& state) {
    List list;
    list.make();
    for (auto _ : state) {
        if (!list.view->isScrolling()) {
            state.PauseTiming();
            list.fling();
            state.ResumeTiming();
        }
        list.timeline.advance(kFrameMs);
        benchmark::DoNotOptimize(list.view->scrollY());
    }
}

void BM_DragStep(benchmark::State& state) {
    List list;
    list.make();
    auto& touches = list.stage.touches();
    touches.began(1, 512, 560, 0);
    double y = 560;
    double step = -8;
    double time = 0;
    for (auto _ : state) {
        // Up and down over 400 units, so the rows coming into view change at every step.
        if (y < 200 || y > 560) step = -step;
        y += step;
        time += kFrameMs;
        touches.moved(1, 512, y, time);
        benchmark::DoNotOptimize(list.view->scrollY());
    }
}

BENCHMARK(BM_Fill300Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlideFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
