// Converting a large legacy playbook against the floor of reading every row once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "migration/legacy_converter.h"
#include "migration/legacy_schema.h"
#include "migration/legacy_update.h"
#include "migration/sqlite_connection.h"

namespace {

// Builds one sample legacy database on first use and times work on it: plain reads of its tables,
// conversion to a JSON document, conversion with an atomic write, and encoding alone. The
// benchmarks share the database through fixture() and only read it; output goes to a second file
// in the same temporary directory. Each one asks for the fixture before its timed loop, so
// building the sample is not measured. The sizes multiply: 1000 plays with 22 players, 2 routes
// and 10 points ask for 440,000 route points, but 3 passes per play for only 3,000 passes.
const legacy_schema::SampleSize kSize{.plays = 1000,
                                      .playersPerPlay = 22,
                                      .routesPerPlayer = 2,
                                      .pointsPerRoute = 10,
                                      .passesPerPlay = 3};

struct Fixture {
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, hence the
    // statics. It is created only if none exists yet, and before the first database is opened, as
    // Qt's SQL drivers expect. A sample that cannot be built aborts the program, since no figure
    // would mean anything without it.
    Fixture() {
        static int argc = 1;
        static char name[] = "legacy_convert_bench";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) app = new QCoreApplication(argc, argv);
        path = dir.filePath(QStringLiteral("Large.vpb"));
        auto db = legacy_schema::LegacyDatabase::create(path, 2, QStringLiteral("Large"));
        if (!db || !legacy_schema::fillSample(*db, kSize)) std::abort();
    }
    QCoreApplication* app = nullptr;
    QTemporaryDir dir;
    QString path;
};

// The static is built by the first caller and destroyed at program exit, which also removes the
// temporary directory.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Every value of every row of the nine tables, read once: the floor of any conversion.
qint64 readEveryRow(const QString& path) {
    static const char* const tables[] = {"backgrounds", "categories", "plays",
                                         "players",     "routes",     "routePoints",
                                         "notes",       "metadata",   "playPasses"};
    migration::SqliteConnection connection(path, migration::SqliteConnection::Mode::ReadOnly);
    qint64 rows = 0;
    for (const char* table : tables) {
        QSqlQuery query(connection.database());
        // Forward-only lets the driver drop each row after it is read instead of caching the
        // result, which would add memory work to the floor.
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(table)));
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i) benchmark::DoNotOptimize(query.value(i));
            ++rows;
        }
    }
    return rows;
}

// With a null target the document is only built. Otherwise success also needs the write to
// succeed; the error text is dropped, as callers report just a failed conversion.
bool convert(const QString& path, const QString* target) {
    auto result = migration::convertDatabase(path, QStringLiteral("Large"));
    if (result.outcome != migration::ConversionOutcome::Converted) return false;
    QString error;
    return target == nullptr || migration::writeJsonAtomically(*target, result.document, error);
}

void BM_ReadEveryRowOnce(benchmark::State& state) {
    const QString path = fixture().path;
    qint64 rows = 0;
    for (auto _ : state) rows = readEveryRow(path);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ConvertDatabase(benchmark::State& state) {
    const QString path = fixture().path;
    for (auto _ : state) {
        if (!convert(path, nullptr)) state.SkipWithError("not converted");
    }
}

void BM_ConvertAndWriteDocument(benchmark::State& state) {
    // Every iteration writes to the same path, so from the second one on the write replaces an
    // existing file.
    const QString target = fixture().dir.filePath(QStringLiteral("Large.json"));
    const QString path = fixture().path;
    for (auto _ : state) {
        if (!convert(path, &target)) state.SkipWithError("not converted");
    }
}

void BM_EncodeDocument(benchmark::State& state) {
    const auto result = migration::convertDatabase(fixture().path, QStringLiteral("Large"));
    size_t bytes = 0;
    // The document is converted once, outside the loop. The replace handler puts U+FFFD in place
    // of invalid UTF-8, where the default handler would throw.
    for (auto _ : state) {
        const std::string text =
            result.document.dump(-1, ' ', false, Json::error_handler_t::replace);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Reading and converting alternate within each iteration, so that the ratios see the same
// machine load.
void BM_RatioToReadingOnce(benchmark::State& state) {
    const QString path = fixture().path;
    const QString target = fixture().dir.filePath(QStringLiteral("Large.json"));
    double read = 0;
    double converted = 0;
    double written = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        readEveryRow(path);
        read += seconds(start);
        start = Clock::now();
        if (!convert(path, nullptr)) state.SkipWithError("not converted");
        converted += seconds(start);
        start = Clock::now();
        // This converts again before writing, so written / read covers conversion plus write. With
        // totals of 2 s reading, 6 s converting and 7 s for this step, the ratios are 3 and 3.5.
        if (!convert(path, &target)) state.SkipWithError("not converted");
        written += seconds(start);
    }
    state.counters["convert_to_read"] = converted / read;
    state.counters["convert_write_to_read"] = written / read;
}

}  // namespace

BENCHMARK(BM_ReadEveryRowOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertDatabase)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ConvertAndWriteDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// A fixed count is used because one iteration already holds a read and two conversions; the ratios
// come from the sums over all five.
BENCHMARK(BM_RatioToReadingOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
