// Opening and saving a large playbook, against nlohmann::json parsing and writing the same bytes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "document/document_shape.h"
#include "document/playbook.h"

namespace {

// 1,000 plays of 22 players, each with two routes of 10 points and 3 pass steps.
Json largeDocument() {
    // Ids restart at 1 inside each parent, so a route is identified only together with its player
    // and play. In all this gives 22,000 players, 44,000 routes and 440,000 points.
    Json plays = Json::array();
    for (int p = 1; p <= 1000; ++p) {
        Json players = Json::array();
        for (int i = 1; i <= 22; ++i) {
            Json routes = Json::array();
            for (int r = 1; r <= 2; ++r) {
                Json points = Json::array();
                // Coordinates stay between 0 and 1. The first point of player 1 is x = 0.1 + 0.037
                // + 0.001 = 0.138, y = 0.479; the last of player 22 is x = 0.492, y = 0.11.
                for (int k = 1; k <= 10; ++k)
                    points.push_back({{"id", k},
                                      {"order", k},
                                      {"routeId", r},
                                      {"x", 0.1 + 0.037 * k + 0.001 * i},
                                      {"y", 0.52 - 0.041 * k}});
                // Moving the finished array into its parent avoids a deep copy at each level; the
                // moved-from variable is declared afresh on the next turn of the loop.
                routes.push_back({{"id", r},
                                  {"playerId", i},
                                  {"order", r},
                                  {"type", "normal"},
                                  {"color", ""},
                                  {"routePoints", std::move(points)}});
            }
            Json passes = Json::array();
            // The steps are added for every player, not once per play, so a play holds 66 of them.
            for (int s = 1; s <= 3; ++s)
                passes.push_back({{"id", s},
                                  {"PassOrd", s},
                                  {"PlayerID", i},
                                  {"moveType", 4},
                                  {"ballOrigin", 3},
                                  {"TargetX", 0.4 + 0.01 * s},
                                  {"TargetY", 0.2}});
            players.push_back({{"id", i},
                               {"type", "WR"},
                               {"team", i <= 11 ? "offense" : "defense"},
                               {"x", 0.03 * i},
                               {"y", 0.52},
                               {"color", "255,255,255"},
                               {"routes", std::move(routes)},
                               {"playPasses", std::move(passes)}});
        }
        plays.push_back({{"id", p},
                         {"name", "Play " + std::to_string(p)},
                         {"categoryId", 1},
                         {"animationSpeed", 0.5},
                         {"showRoutes", true},
                         {"createdAt", "2026-12-01 09:00:00+0000"},
                         {"updatedAt", "2026-12-01 09:00:00+0000"},
                         {"players", std::move(players)},
                         {"notes", Json::array()}});
    }
    // The additional braces around the category make it a list with one object. Its id 1 is the
    // categoryId that every play carries.
    return {{"name", "Large"},
            {"version", 2},
            {"categories", {{{"id", 1}, {"name", "Pass"}}}},
            {"plays", std::move(plays)}};
}

// Saves the generated document through Playbook itself, then reads the file back, so the plain
// JSON benchmarks work on exactly the text that Playbook writes. The in-memory copy feeds the
// parse benchmarks, and its size is the basis of every throughput figure.
struct Fixture {
    Fixture() {
        document::Playbook playbook(largeDocument(), dir.path());
        playbook.save();
        // The path is asked of the playbook, which chooses its own file within the directory.
        path = playbook.getFilePath();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

// Built on the first call. Each benchmark makes that call before its loop, which keeps generating
// and saving the document out of the timings.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenPlaybook(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The result dies at the end of each iteration, so freeing the opened playbook is part of
        // the measured time.
        auto opened = document::Playbook::open(f.path, f.dir.path());
        benchmark::DoNotOptimize(opened.playbook);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_NlohmannReadAndParse(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // The file is read anew in every iteration to match BM_OpenPlaybook, which starts from a
        // path too.
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        Json parsed = Json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The depth-bounded parse the reader uses, and the shape check on its result.
void BM_BoundedParse(benchmark::State& state) {
    Fixture& f = fixture();
    // Parses the bytes already in memory, so unlike the two benchmarks above it includes no file
    // access.
    for (auto _ : state) benchmark::DoNotOptimize(document::parseJson(f.bytes));
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// Parsing happens once before the loop, leaving only the check in the timing. The rate is still
// given in bytes of text, so that it can be set beside the parse rates.
void BM_ShapeCheck(benchmark::State& state) {
    Fixture& f = fixture();
    const Json parsed = Json::parse(f.bytes.begin(), f.bytes.end());
    for (auto _ : state) benchmark::DoNotOptimize(document::shapeError(parsed));
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_SavePlaybook(benchmark::State& state) {
    Fixture& f = fixture();
    // One opened playbook is saved again and again, so loading is not timed. The rate uses the
    // size read when the fixture was built, not what each save writes.
    auto opened = document::Playbook::open(f.path, f.dir.path());
    for (auto _ : state) benchmark::DoNotOptimize(opened.playbook->save());
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_NlohmannDumpAndWrite(benchmark::State& state) {
    Fixture& f = fixture();
    const Json parsed = Json::parse(f.bytes.begin(), f.bytes.end());
    const QString path = f.dir.filePath(QStringLiteral("plain.json"));
    for (auto _ : state) {
        const std::string text = parsed.dump();
        // WriteOnly truncates the file left by the previous iteration. The destructor closes it at
        // the end of the turn, so flushing Qt's buffer is timed as well.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        benchmark::DoNotOptimize(file.write(text.data(), static_cast<qint64>(text.size())));
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The same with the atomic write the app uses, to show what the durable rename costs.
void BM_NlohmannDumpAndAtomicWrite(benchmark::State& state) {
    Fixture& f = fixture();
    const Json parsed = Json::parse(f.bytes.begin(), f.bytes.end());
    const QString path = f.dir.filePath(QStringLiteral("atomic.json"));
    for (auto _ : state) {
        const std::string text = parsed.dump();
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
        // QSaveFile writes to a temporary file, and only commit() renames it over the target.
        // Without this call the target would stay as it was; after a failed write it returns
        // false.
        benchmark::DoNotOptimize(file.commit());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

}  // namespace

// No minimum time is set here, so the library's default decides the number of iterations. Each
// Playbook operation is registered near its plain JSON counterpart, which places the figures to
// compare close together in the report.
BENCHMARK(BM_OpenPlaybook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannReadAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundedParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlaybook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDumpAndAtomicWrite)->Unit(benchmark::kMillisecond);
