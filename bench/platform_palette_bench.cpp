// The palette strip's glide (one frame of the timeline while the strip eases out after a fling)
// against an idle frame.
#include <benchmark/benchmark.h>

#include "gui_bench.h"
#include "platform/stage.h"
#include "platform/widgets/swipe_strip.h"
#include "play/players_list.h"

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

BENCHMARK(BM_StripGlide);
BENCHMARK(BM_IdleFrames);

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv);
}
