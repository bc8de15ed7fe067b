// Editing a field while its physics world is paused: a round takes the bodies of 22 players
// away and gives them new ones where they stand, as loading or undoing a play does, after
// `range(0)` such rounds. A round must cost the same however long the coach has been editing.
#include <benchmark/benchmark.h>

#include "gui_bench.h"
#include "platform/physics.h"
#include "platform/stage.h"

namespace {

constexpr int kPlayers = 22;

void BM_PausedEditRound(benchmark::State& state) {
    runtime::Timeline timeline;
    platform::Stage stage{timeline};
    platform::PhysicsWorld world{timeline};
    std::vector<platform::DisplayObject*> players;
    for (int i = 0; i < kPlayers; ++i)
        players.push_back(platform::display::newRect(stage.root(), 60 + 40 * i, 400, 38, 38));
    const auto round = [&] {
        for (platform::DisplayObject* player : players) world.removeBody(player);
        for (platform::DisplayObject* player : players) world.addBody(player, {});
        for (platform::DisplayObject* player : players)
            world.setPosition(player, player->x(), player->y() + 1);
    };
    for (int64_t i = 0; i < state.range(0); ++i) round();
    for (auto _ : state) round();
    state.counters["bodies"] = world.bodyCount();
}
BENCHMARK(BM_PausedEditRound)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv);
}
