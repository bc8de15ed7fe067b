// The two table layouts of legacy ".vpb" playbook databases, and a writer that creates such a
// database and fills it; tests and benchmarks build their fixtures with it. The writer owns
// its connection.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

#include "migration/sqlite_connection.h"

class QSqlQuery;

namespace legacy_schema {

struct Column {
    const char* name;
    const char* type;  // the SQL type with its constraints and default, as declared
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    const char* compositeKey = nullptr;  // columns of a composite primary key, or none
};

// The tables of schema version 1 or 2, in creation order; any other version gives none.
const std::vector<Table>& tables(int version);

// The CREATE TABLE statement of one table.
QString createStatement(const Table& table);

// Column values of one row, in the order they are written.
using Fields = std::vector<std::pair<QString, QVariant>>;

class LegacyDatabase {
public:
    // Creates the file with the tables of `version` and one metadata row named `name`, whose
    // version, created and modified come from the column defaults. Nothing when it fails.
    static std::unique_ptr<LegacyDatabase> create(const QString& path, int version,
                                                  const QString& name);

    // Opens an existing database for writing.
    explicit LegacyDatabase(const QString& path);
    ~LegacyDatabase();
    LegacyDatabase(const LegacyDatabase&) = delete;
    LegacyDatabase& operator=(const LegacyDatabase&) = delete;

    bool isOpen() const;
    // Inserts one row; every value is bound. Returns the new rowid, or nothing on failure.
    std::optional<qint64> insert(const QString& table, const Fields& fields);
    bool exec(const QString& sql);
    bool transaction();
    bool commit();
    QString lastError() const { return m_lastError; }

private:
    migration::SqliteConnection m_connection;
    // Prepared inserts by statement text, so that filling a large fixture prepares each once.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_inserts;
    QString m_lastError;
};

// The shape of a generated version-2 playbook.
struct SampleSize {
    int plays = 1;
    int playersPerPlay = 22;
    int routesPerPlayer = 2;
    int pointsPerRoute = 10;
    int passesPerPlay = 3;
    // 0 inserts every table in id order; any other value shuffles the rows of each table
    // (explicit ids) with that seed, so that children of one parent are not adjacent.
    unsigned shuffleSeed = 0;
};

// Fills a version-2 database with the nine default backgrounds, five categories and the
// plays of `size`, each with one note, its players, their routes and points, and its pass
// steps. False (and lastError()) when an insert fails.
bool fillSample(LegacyDatabase& db, const SampleSize& size);

}  // namespace legacy_schema
