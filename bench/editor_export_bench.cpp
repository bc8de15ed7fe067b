// Sharing and printing plays: a 6-second play of 22 players run offscreen and encoded as a GIF
// and an MP4 at once (the time against the play's own six seconds), and the PDF of a playbook
// of 100 plays, one a page (the time per page).
#include <benchmark/benchmark.h>

#include <cmath>
#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "app/editor_features.h"
#include "platform/animation_encoder.h"
#include "scenes/editor/animation_export.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/offscreen_editor.h"
#include "scenes/editor/play_frames.h"
#include "scenes/editor/playbook_export.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "ui/playbook_print.h"

namespace {

// A player covers 179.2 units a second at the default speed: six seconds of route.
constexpr double kPlaySeconds = 6;
constexpr double kRouteLength = 179.2 * kPlaySeconds;

// The app's editor on a stage of its own, over a private documents directory.
struct Editor : OffscreenEditor {
    Editor() : OffscreenEditor(AppConfig{}, editor_features::all()) {}

    // Eleven a side; every player zigzags up and down, 10 units to the right a leg, for six
    // seconds.
    void buildSixSecondPlay() {
        Players& players = *editor().feature<Players>();
        Routes& routes = *editor().feature<Routes>();
        players.clearField();
        for (int i = 0; i < 22; ++i) {
            const bool offense = i < 11;
            FieldPlayer* player = players.createPlayer(
                {{"type", offense ? "WR" : "LB"},
                 {"x", 0.05 + 0.07 * (i % 11)},
                 {"y", offense ? 0.7 : 0.3}},
                offense ? QStringLiteral("offense") : QStringLiteral("defense"));
            Route& route = routes.newRoute(*player, 1);
            constexpr int kLegs = 20;
            constexpr double kAcross = 10;
            const double leg = kRouteLength / kLegs;
            const double rise = std::sqrt(leg * leg - kAcross * kAcross);
            for (int n = 1; n <= kLegs; ++n)
                routes.addRoutePoint(route,
                                     {player->x() + kAcross * n, player->y() - (n % 2 ? rise : 0)});
            routes.finishRoute(route);
        }
    }
};

Editor& editor() {
    static Editor* shared = new Editor;  // one editor for the whole run, as in the app
    return *shared;
}

void BM_ShareSixSecondPlayAsGifAndMp4(benchmark::State& state) {
    const bool half = state.range(0) == 50;
    Editor& field = editor();
    field.buildSixSecondPlay();
    QTemporaryDir dir;
    int frames = 0;
    for (auto _ : state) {
        // As Share Animation does: the run counted, then each frame dressed as a shared
        // picture and handed to both encoders.
        AnimationExport clip(field.editor(), {.outputs = {dir.filePath(QStringLiteral("p.gif")),
                                                          dir.filePath(QStringLiteral("p.mp4"))},
                                              .halfSize = half});
        if (!clip.start()) state.SkipWithError("the play did not run");
        while (clip.step()) {
        }
        const platform::EncodeResult result = clip.wait();
        if (!result.ok) state.SkipWithError("encoding failed");
        frames = result.frames;
    }
    // The play's own length: the frames of the run, without the held end.
    const double playSeconds =
        static_cast<double>(frames - PlayFrames::kHoldFrames) / PlayFrames::kFramesPerSecond;
    state.counters["frames"] = frames;
    state.counters["play_s"] = playSeconds;
    // Seconds of exporting per second of play: below 1 the clips are ready before the play
    // would have ended.
    state.counters["time_per_play_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * playSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShareSixSecondPlayAsGifAndMp4)
    ->ArgName("size_pct")
    ->Arg(100)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// A playbook of 100 plays of 22 players printed one play a page, as Print PlayBook and
// vantrel-tool do: each play loaded on the hidden field, drawn into its page as vectors.
void BM_PrintHundredPlays(benchmark::State& state) {
    Editor& field = editor();
    field.buildSixSecondPlay();
    playbook_export::FieldCopy copy =
        playbook_export::copyField(field.editor(), field.documentsDirectory());
    document::Playbook& book = *copy.playbook;
    const Json play = *book.getPlay(copy.playId);
    for (int i = 2; i <= 100; ++i) {
        Json another = play;
        another["id"] = i;
        another["name"] = QStringLiteral("Play %1").arg(i).toStdString();
        book.plays().add(another);
    }
    QTemporaryDir dir;
    for (auto _ : state) {
        const playbook_print::PrintResult result = playbook_export::printPlaybook(
            field.editor(), book, dir.filePath(QStringLiteral("book.pdf")), {});
        if (!result.ok || result.pages != 100) state.SkipWithError("the PDF was not written");
    }
    state.counters["s_per_page"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrintHundredPlays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
