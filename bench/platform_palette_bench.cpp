// The palette strip's glide (one frame of the timeline while the strip eases out after a fling)
// against an idle frame, and finishing a drawn route (smoothRoute) on a route of 10 and of 1,000
// points drawn as the editor draws it: a line in the route's group.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <QApplication>

#include "platform/stage.h"
#include "platform/widgets/swipe_strip.h"
#include "play/players_list.h"
#include "play/smooth_curve.h"

namespace {

constexpr double kFrameMs = 1000.0 / runtime::Timeline::kFramesPerSecond;
constexpr int kGlideFrames = 30;  // 500 ms

// The offensive palette as letters on a strip, as the editor lays it out.
struct Palette {
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
    platform::widgets::SwipeStrip* strip = new platform::widgets::SwipeStrip(stage.root());

    Palette() {
        for (const Json& entry : players_list::offense()) {
            strip->addSlide(platform::display::newText(
                nullptr,
                {.text = entry["type"].get<QString>(), .y = 725, .fontSize = 38, .bold = true}));
        }
    }
    // A fling to the left from the start, released at 3000 units per second.
    void fling() {
        strip->reset();
        auto& touches = stage.touches();
        touches.began(1, 600, 725, timeline.now());
        timeline.advance(10);
        touches.moved(1, 570, 725, timeline.now());
        touches.ended(1, 570, 725, timeline.now());
    }
};

void BM_StripGlide(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) {
        state.PauseTiming();
        palette.fling();
        state.ResumeTiming();
        for (int i = 0; i < kGlideFrames; ++i) palette.timeline.advance(kFrameMs);
        benchmark::DoNotOptimize(palette.strip->strip()->x());
    }
    state.counters["per_frame"] = benchmark::Counter(
        kGlideFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IdleFrames(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) {
        for (int i = 0; i < kGlideFrames; ++i) palette.timeline.advance(kFrameMs);
    }
    state.counters["per_frame"] = benchmark::Counter(
        kGlideFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SmoothRoute(benchmark::State& state) {
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
    platform::Group* route = platform::display::newGroup(stage.root());
    platform::Line* line = platform::display::newLine(route, 100, 300, 101, 300);
    for (int i = 2; i < state.range(0); ++i) line->append(100 + i, 300 + (i % 7) * 3);
    for (auto _ : state) {
        route->setAlpha(smooth_curve::kDrawingAlpha);
        benchmark::DoNotOptimize(&smooth_curve::smoothRoute<platform::Group>({.route = route}));
    }
    state.SetLabel(std::to_string(line->numPoints()) + " points");
}

BENCHMARK(BM_StripGlide);
BENCHMARK(BM_IdleFrames);
BENCHMARK(BM_SmoothRoute)->Arg(10)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
