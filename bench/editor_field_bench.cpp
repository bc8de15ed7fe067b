// The play editor's field: a freehand route of 1,000 moves from the touch to the painted line,
// a field of 22 players with two routes each built from records and painted once offscreen,
// against painting the same number of plain QGraphicsItems with the same content, and the
// redraw of a ball sequence of 15 steps; a play of 22 players loaded, and undone and redone,
// against loading it, and the memory of a hundred steps of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

#include "editor_bench_support.h"
#include "play/virtual_stage.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_flip.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/undo_redo.h"

namespace {

using editor_bench::Editor;
using editor_bench::editor;
using editor_bench::paint;

constexpr int kMoves = 1000;

// The i-th point of a scribble that runs along rows 40 units apart, turning at the field's sides.
QPointF scribble(int i) {
    constexpr double kStep = 11;
    constexpr double kLeft = 60;
    constexpr int kPerRow = 80;  // 880 units
    const int row = (i - 1) / kPerRow;
    const int along = (i - 1) % kPerRow;
    const double x = kLeft + kStep * (row % 2 == 0 ? along : kPerRow - 1 - along);
    return {x, 100 + 40.0 * row};
}

void BM_FreehandRouteOfThousandMoves(benchmark::State& state) {
    Editor& field = editor();
    for (auto _ : state) {
        field.players().clearField();
        FieldPlayer* player = field.players().createPlayer(
            {{"type", "X"}}, QStringLiteral("offense"), QPointF(60, 80 + Players::kPaletteLift));
        field.chooseTool("normalLine");
        platform::TouchDispatcher& touches = field.stage.touches();
        double t = field.timeline.now();
        touches.began(1, player->x(), player->y(), t);
        // A scribble across the field, row after row, 11 units a move: every move is a point.
        QPointF at;
        for (int i = 1; i <= kMoves; ++i) {
            at = scribble(i);
            touches.moved(1, at.x(), at.y(), t += 1);
        }
        touches.ended(1, at.x(), at.y(), t += 1);
        benchmark::DoNotOptimize(field.stage.capture());
        if (player->route(1) == nullptr || player->route(1)->points.size() < kMoves + 1)
            state.SkipWithError("the route did not keep every move");
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
    state.counters["us_per_move"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kMoves,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_FreehandRouteOfThousandMoves)->Unit(benchmark::kMillisecond);

void BM_FieldBuiltFromRecordsAndPainted(benchmark::State& state) {
    Editor& field = editor();
    for (auto _ : state) {
        field.players().clearField();
        field.buildField();
        benchmark::DoNotOptimize(paint(field.stage.scene()));
    }
}
BENCHMARK(BM_FieldBuiltFromRecordsAndPainted)->Unit(benchmark::kMillisecond);

// Painting the built field alone: players and routes, nothing else on the stage.
void BM_FieldPaint(benchmark::State& state) {
    Editor& field = editor();
    field.players().clearField();
    field.buildField();
    field.showFieldOnly();
    for (auto _ : state) benchmark::DoNotOptimize(paint(field.stage.scene()));
}
BENCHMARK(BM_FieldPaint)->Unit(benchmark::kMicrosecond);

// The same content as plain Qt items: a pixmap per picture, a simple text per text, a path per
// line, at the same places.
void BM_PlainItemsPaint(benchmark::State& state) {
    Editor& field = editor();
    field.players().clearField();
    field.buildField();
    QGraphicsScene plain(0, 0, 1024, 768);
    int items = 0;
    std::vector<platform::DisplayObject*> open;
    for (EditorLayer layer : {EditorLayer::defensiveRoutes, EditorLayer::dPlayersGroup,
                              EditorLayer::offensiveRoutes, EditorLayer::oPlayersGroup})
        open.push_back(field.editor().layer(layer));
    while (!open.empty()) {
        platform::DisplayObject* object = open.back();
        open.pop_back();
        if (auto* group = qobject_cast<platform::Group*>(object)) {
            open.insert(open.end(), group->children().begin(), group->children().end());
            continue;
        }
        if (auto* picture = qobject_cast<platform::Picture*>(object)) {
            // The same file, scaled to the picture's size and turned as it is, smoothly.
            const QPixmap pixmap = field.stage.pictures().load(picture->path());
            auto* item = plain.addPixmap(pixmap);
            item->setTransformationMode(Qt::SmoothTransformation);
            item->setOffset(-pixmap.width() / 2.0, -pixmap.height() / 2.0);
            item->setPos(picture->localToContent(QPointF(0, 0)));
            item->setRotation(picture->rotation());
            item->setScale(picture->width() / pixmap.width());
        } else if (auto* text = qobject_cast<platform::Text*>(object)) {
            QFont font;
            font.setPixelSize(static_cast<int>(text->fontSize()));
            font.setBold(true);
            auto* item = plain.addSimpleText(text->text(), font);
            item->setBrush(text->fillColor());
            item->setPos(text->contentBounds().topLeft());
        } else if (auto* line = qobject_cast<platform::Line*>(object)) {
            QPainterPath path;
            const QPointF origin = line->localToContent(QPointF(0, 0));
            for (const QPointF& point : line->points())
                path.elementCount() == 0 ? path.moveTo(origin + point)
                                         : path.lineTo(origin + point);
            QPen pen(line->strokeColor(), line->strokeWidth());
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            plain.addPath(path, pen);
        } else {
            continue;
        }
        ++items;
    }
    for (auto _ : state) benchmark::DoNotOptimize(paint(plain));
    state.counters["items"] = items;
}
BENCHMARK(BM_PlainItemsPaint)->Unit(benchmark::kMicrosecond);

// Redrawing a full ball sequence: a holder and 14 passes zigzagging across the field, every
// redraw removing and making the ball's place, the dashed lines and the labels.
void BM_DrawPassesOfFifteenSteps(benchmark::State& state) {
    Editor& field = editor();
    field.players().clearField();
    PassManager& pass = *field.editor().feature<PassManager>();
    pass.removeStep(1);
    for (int i = 0; i < pass_rules::kMaxSteps; ++i) {
        const QPointF at(80 + 60 * i, i % 2 == 0 ? 600 : 200);
        FieldPlayer* player = field.players().createPlayer(
            {{"type", "X"}}, QStringLiteral("offense"), at + QPointF(0, Players::kPaletteLift));
        pass.addStep(PassMode::Origin::player, player);
    }
    if (pass.steps().size() != static_cast<size_t>(pass_rules::kMaxSteps))
        state.SkipWithError("the sequence was refused");
    for (auto _ : state) {
        pass.drawPasses();
        benchmark::DoNotOptimize(field.editor().layer(EditorLayer::passLines)->numChildren());
        // The scene indexes new items from the event loop, as it does between frames in the
        // app; left waiting, every removal would search a growing list.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["objects"] = field.editor().layer(EditorLayer::passLines)->numChildren();
}
BENCHMARK(BM_DrawPassesOfFifteenSteps)->Unit(benchmark::kMicrosecond);

// A play of 22 players with two routes each and a ball sequence of a holder and two passes to
// route ends, saved into the active playbook; its id.
qint64 savedPlayOf22Players(Editor& field) {
    field.players().clearField();
    field.buildField();
    const std::vector<FieldPlayer*> offense = field.players().team(QStringLiteral("offense"));
    PassManager& pass = *field.editor().feature<PassManager>();
    pass.removeStep(1);
    pass.addStep(PassMode::Origin::player, offense[5]);
    pass.addStep(PassMode::Origin::routeEnd, offense[2]->route(2)->tip);
    pass.addStep(PassMode::Origin::routeEnd, offense[7]->route(1)->tip);
    PlayRecords& records = *field.editor().feature<PlayRecords>();
    if (pass.steps().size() != 3 || !records.savePlay(QStringLiteral("Undo bench"))) return -1;
    return field.editor().currentPlay().id.value_or(-1);
}

// Between iterations the scene indexes the items made, as it does between frames in the app.
void settle(benchmark::State& state) {
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// The reference for undo and redo: the same play loaded from its record.
void BM_LoadPlayOf22Players(benchmark::State& state) {
    Editor& field = editor();
    const qint64 id = savedPlayOf22Players(field);
    if (id < 0) state.SkipWithError("the play was not saved");
    PlayRecords& records = *field.editor().feature<PlayRecords>();
    for (auto _ : state) {
        records.loadPlay(id);
        settle(state);
    }
    if (field.players().players().size() != 22) state.SkipWithError("the play did not load");
}
BENCHMARK(BM_LoadPlayOf22Players)->Unit(benchmark::kMillisecond);

// One undo (back == true) or one redo of a flip of that play: the whole field comes back.
void undoOrRedo(benchmark::State& state, bool back) {
    Editor& field = editor();
    if (savedPlayOf22Players(field) < 0) state.SkipWithError("the play was not saved");
    UndoRedo& history = *field.editor().feature<UndoRedo>();
    field.editor().feature<PlayFlip>()->flipPlay(QStringLiteral("horizontal"));
    if (history.undoDepth() < 1) state.SkipWithError("the flip is no step");
    for (auto _ : state) {
        if (!back) {
            state.PauseTiming();
            history.undo();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        if (back)
            history.undo();
        else
            history.redo();
        settle(state);
        if (back) {
            state.PauseTiming();
            history.redo();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    if (field.players().players().size() != 22) state.SkipWithError("the field lost players");
}
void BM_UndoOf22Players(benchmark::State& state) {
    undoOrRedo(state, true);
}
BENCHMARK(BM_UndoOf22Players)->Unit(benchmark::kMillisecond);
void BM_RedoOf22Players(benchmark::State& state) {
    undoOrRedo(state, false);
}
BENCHMARK(BM_RedoOf22Players)->Unit(benchmark::kMillisecond);

// A full history: 100 flips of that play, each a step (the time is that of all 100); what the
// kept states take.
void BM_HundredStepsOf22Players(benchmark::State& state) {
    Editor& field = editor();
    if (savedPlayOf22Players(field) < 0) state.SkipWithError("the play was not saved");
    UndoRedo& history = *field.editor().feature<UndoRedo>();
    PlayFlip& flip = *field.editor().feature<PlayFlip>();
    for (auto _ : state) {
        history.reset();
        for (int i = 0; i < UndoHistory::kDefaultLimit; ++i)
            flip.flipPlay(i % 2 == 0 ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
        settle(state);
    }
    if (history.undoDepth() != UndoHistory::kDefaultLimit) state.SkipWithError("steps were lost");
    const auto bytes = static_cast<double>(history.history().bytes());
    state.counters["bytes"] = bytes;
    state.counters["bytes_per_step"] = bytes / UndoHistory::kDefaultLimit;
}
BENCHMARK(BM_HundredStepsOf22Players)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runGuiBenchmarks(argc, argv);
}
