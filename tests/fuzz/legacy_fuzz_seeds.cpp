// Writes small legacy databases (512-byte pages) as seeds for the legacy converter's fuzzing:
// an empty version-2 playbook, a filled one, a version-1 one and one without metadata.
#include <cstdio>
#include <QCoreApplication>
#include <QDir>

#include "migration/legacy_schema.h"

namespace {

// SQLite applies a new page size to an existing database only when VACUUM rebuilds the file, and
// not in WAL mode, so the journal mode is changed before the VACUUM. The chain stops at the first
// statement that fails.
bool compact(legacy_schema::LegacyDatabase& db) {
    return db.exec(QStringLiteral("PRAGMA page_size = 512")) &&
           db.exec(QStringLiteral("PRAGMA journal_mode = DELETE")) &&
           db.exec(QStringLiteral("VACUUM"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: legacy_fuzz_seeds DIRECTORY\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    using legacy_schema::LegacyDatabase;
    // Compacting comes after the fill, so that pages freed by it, as by the dropped table below,
    // leave the file too.
    const auto make = [&](const char* file, int version, auto&& fill) {
        const QString path = out.filePath(QString::fromLatin1(file));
        // The result is ignored: on a first run there is nothing to remove.
        QFile::remove(path);
        auto db = LegacyDatabase::create(path, version, QStringLiteral("Seed"));
        if (!db || !fill(*db) || !compact(*db)) {
            std::fprintf(stderr, "legacy_fuzz_seeds: %s failed\n", file);
            return false;
        }
        return true;
    };
    // The first seed that fails ends the chain: later ones are not written and the exit code is 1.
    const bool ok = make("empty.vpb", 2, [](LegacyDatabase&) { return true; }) &&
                    make("filled.vpb", 2,
                         [](LegacyDatabase& db) {
                             // The counts multiply downwards: 1 play with 3 players, each with 1
                             // route of 3 points, asks for 9 route points.
                             return legacy_schema::fillSample(db, {.plays = 1,
                                                                   .playersPerPlay = 3,
                                                                   .routesPerPlayer = 1,
                                                                   .pointsPerRoute = 3,
                                                                   .passesPerPlay = 2,
                                                                   .shuffleSeed = 7});
                         }) &&
                    make("version1.vpb", 1, [](LegacyDatabase&) { return true; }) &&
                    make("nometadata.vpb", 2, [](LegacyDatabase& db) {
                        return db.exec(QStringLiteral("DROP TABLE metadata"));
                    });
    return ok ? 0 : 1;
}
