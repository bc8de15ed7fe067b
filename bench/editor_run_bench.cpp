// One frame of a running play as the app draws it: the timeline advanced by a display frame
// (the run's tweens and the physics world that pushes players the runners meet), then the whole
// stage painted at 1024 x 768. The play has 22 players with two routes each, one of them in
// motion before the snap, and a ball sequence of three steps. Reported: the mean and the 99th
// percentile of a frame and their share of the 16.7 ms a 60 Hz display allows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "editor_bench_support.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"

namespace {

using editor_bench::Editor;
using editor_bench::editor;
using editor_bench::paint;

constexpr double kFrameMs = 1000.0 / 60;

// The field of 22 with the HB-like player 3 in motion, and the ball from the first offensive
// player to two receivers in turn.
bool buildPlay(Editor& field) {
    // A run left from an earlier round is rewound first, as every edit of the field does.
    field.editor().rewindPlay();
    field.players().clearField();
    PassManager& pass = *field.editor().feature<PassManager>();
    pass.removeStep(1);
    field.buildField(3);
    const std::vector<FieldPlayer*> offense = field.players().team(QStringLiteral("offense"));
    if (offense.size() < 11) return false;
    for (FieldPlayer* player : {offense[5], offense[8], offense[10]})
        pass.addStep(PassMode::Origin::player, player);
    return pass.steps().size() == 3;
}

bool running(Editor& field) {
    const Json run = field.editor().dumpState()["run"];
    return run["state"] == "playing";
}

void BM_RunFrame(benchmark::State& state) {
    Editor& field = editor();
    if (!buildPlay(field)) {
        state.SkipWithError("the play could not be built");
        return;
    }
    PlayAnimation& animation = *field.editor().feature<PlayAnimation>();
    std::vector<double> frames;
    int runs = 0;
    double advancing = 0;  // of which the timeline's advance (tweens and physics)
    for (auto _ : state) {
        if (!running(field)) {
            state.PauseTiming();
            // An ended run is rewound and started again by the Run switch.
            animation.toggleRun();
            ++runs;
            if (!running(field)) state.SkipWithError("the run did not start");
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        field.timeline.advance(kFrameMs);
        const auto advanced = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(paint(field.stage.scene()));
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begin;
        advancing += std::chrono::duration<double, std::milli>(advanced - begin).count();
        frames.push_back(took.count());
        state.SetIterationTime(took.count() / 1000);
    }
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    double sum = 0;
    for (double frame : frames) sum += frame;
    const double mean = sum / static_cast<double>(frames.size());
    const double p99 = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["mean_ms"] = mean;
    state.counters["p99_ms"] = p99;
    state.counters["mean_of_budget"] = mean / kFrameMs;
    state.counters["p99_of_budget"] = p99 / kFrameMs;
    state.counters["advance_ms"] = advancing / static_cast<double>(frames.size());
    state.counters["runs"] = runs;
    state.counters["players"] =
        static_cast<double>(field.players().team(QStringLiteral("offense")).size() +
                            field.players().team(QStringLiteral("defense")).size());
}
BENCHMARK(BM_RunFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv);
}
