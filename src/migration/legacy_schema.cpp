#include "migration/legacy_schema.h"

#include <algorithm>
#include <numeric>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <random>

#include "document/backgrounds.h"
#include "migration/db_migration.h"

namespace legacy_schema {

namespace {

// SQLite's current UTC time with fractional seconds, the timestamp default of version 2.
#define VANTREL_NOW "(strftime('%Y-%m-%d %H:%M:%f', 'now'))"

const std::vector<Table> kVersion1 = {
    {"Play",
     {{"ID", "INTEGER PRIMARY KEY"},
      {"playName", "TEXT"},
      {"Category", "TEXT"},
      {"bgType", "TEXT"}}},
    {"Player",
     {{"ID", "INTEGER PRIMARY KEY"},
      {"Name", "TEXT NOT NULL"},
      {"Team", "TEXT NOT NULL DEFAULT 'Offense'"},
      {"X", "INTEGER NOT NULL"},
      {"Y", "INTEGER NOT NULL"},
      {"Routed", "BOOLEAN NOT NULL DEFAULT false"},
      {"PlayID", "INTEGER NOT NULL"},
      {"playerName", "TEXT NOT NULL DEFAULT 'noPlayer'"},
      {"rColor", "TEXT NOT NULL DEFAULT '255'"},
      {"gColor", "TEXT NOT NULL DEFAULT '255'"},
      {"bColor", "TEXT NOT NULL DEFAULT '255'"}}},
    {"Route",
     {{"ID", "INTEGER PRIMARY KEY"},
      {"PlayerID", "INTEGER NOT NULL"},
      {"lineType", "TEXT NOT NULL"},
      {"routeTip", "TEXT NOT NULL"},
      {"tipX", "INTEGER NOT NULL"},
      {"tipY", "INTEGER NOT NULL"},
      {"tipA", "INTEGER NOT NULL"},
      {"PlayID", "INTEGER NOT NULL"},
      {"routeColor", "TEXT NOT NULL DEFAULT 'noColor'"},
      {"rColor", "TEXT NOT NULL DEFAULT '255'"},
      {"gColor", "TEXT NOT NULL DEFAULT '255'"},
      {"bColor", "TEXT NOT NULL DEFAULT '255'"}}},
    {"motionRoute",
     {{"ID", "INTEGER PRIMARY KEY"},
      {"playerID", "INTEGER NOT NULL"},
      {"playerNewPoints", "INTEGER"},
      {"motionTip", "TEXT"},
      {"motionTipX", "INTEGER"},
      {"motionTipY", "INTEGER"},
      {"motionTipA", "INTEGER"},
      {"PlayID", "INTEGER"}}},
    {"routePoints",
     {{"ID", "INTEGER PRIMARY KEY"},
      {"pointNum", "INTEGER NOT NULL"},
      {"X", "INTEGER NOT NULL"},
      {"Y", "INTEGER NOT NULL"},
      {"RouteID", "INTEGER NOT NULL"},
      {"PlayID", "INTEGER"},
      {"pointCount", "INTEGER"}}},
    {"playNotes",
     {{"ID", "INTEGER PRIMARY KEY"}, {"Notes", "TEXT"}, {"PlayID", "INTEGER NOT NULL"}}},
    {"metadata",
     {{"id", "INTEGER PRIMARY KEY"},
      {"username", "TEXT"},
      {"name", "TEXT NOT NULL"},
      {"version", "INTEGER NOT NULL DEFAULT 1"},
      {"created", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
      {"modified", "TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"}}},
    {"playPasses",
     {{"PlayID", "INTEGER"},
      {"PassOrd", "INTEGER"},
      {"PlayerID", "INTEGER"},
      {"TargetX", "INTEGER"},
      {"TargetY", "INTEGER"},
      {"isRun", "BOOLEAN"},
      {"moveType", "INTEGER"},
      {"ballOrigin", "INTEGER"}},
     "PlayID, PassOrd"},
};

const std::vector<Table> kVersion2 = {
    {"backgrounds", {{"id", "INTEGER PRIMARY KEY"}, {"name", "TEXT NOT NULL DEFAULT 'default'"}}},
    {"categories", {{"id", "INTEGER PRIMARY KEY"}, {"name", "TEXT NOT NULL"}}},
    {"plays",
     {{"id", "INTEGER PRIMARY KEY"},
      {"name", "TEXT NOT NULL DEFAULT 'My Play'"},
      {"categoryId", "INTEGER"},
      {"backgroundId", "INTEGER"},
      {"animationSpeed", "REAL NOT NULL DEFAULT 0.5"},
      {"showRoutes", "BOOLEAN NOT NULL DEFAULT 1"},
      {"createdAt", "DATETIME NOT NULL DEFAULT " VANTREL_NOW},
      {"updatedAt", "DATETIME NOT NULL DEFAULT " VANTREL_NOW}}},
    {"players",
     {{"id", "INTEGER PRIMARY KEY"},
      {"type", "TEXT NOT NULL"},
      {"team", "TEXT NOT NULL DEFAULT 'offense'"},
      {"x", "REAL NOT NULL"},
      {"y", "REAL NOT NULL"},
      {"playId", "INTEGER NOT NULL"},
      {"name", "TEXT"},
      {"color", "TEXT NOT NULL DEFAULT '255,255,255'"}}},
    {"routes",
     {{"id", "INTEGER PRIMARY KEY"},
      {"playerId", "INTEGER NOT NULL"},
      {"order", "INTEGER NOT NULL"},
      {"type", "TEXT NOT NULL"},
      {"color", "TEXT"}}},
    {"routePoints",
     {{"id", "INTEGER PRIMARY KEY"},
      {"order", "INTEGER NOT NULL"},
      {"x", "REAL NOT NULL"},
      {"y", "REAL NOT NULL"},
      {"routeId", "INTEGER NOT NULL"},
      {"pointCount", "INTEGER"}}},
    {"notes",
     {{"id", "INTEGER PRIMARY KEY"},
      {"text", "TEXT"},
      {"title", "TEXT"},
      {"playId", "INTEGER NOT NULL"},
      {"createdAt", "DATETIME NOT NULL DEFAULT " VANTREL_NOW},
      {"updatedAt", "DATETIME NOT NULL DEFAULT " VANTREL_NOW}}},
    {"metadata",
     {{"id", "INTEGER PRIMARY KEY"},
      {"username", "TEXT"},
      {"name", "TEXT NOT NULL"},
      {"version", "REAL NOT NULL DEFAULT 2"},
      {"created", "DATETIME NOT NULL DEFAULT " VANTREL_NOW},
      {"modified", "DATETIME NOT NULL DEFAULT " VANTREL_NOW}}},
    {"playPasses",
     {{"PlayID", "INTEGER"},
      {"PassOrd", "INTEGER"},
      {"PlayerID", "INTEGER"},
      {"TargetX", "REAL"},
      {"TargetY", "REAL"},
      {"isRun", "BOOLEAN"},
      {"moveType", "INTEGER"},
      {"ballOrigin", "INTEGER"}},
     "PlayID, PassOrd"},
};

#undef VANTREL_NOW

const std::vector<Table> kNone;

}  // namespace

const std::vector<Table>& tables(int version) {
    if (version == 1) return kVersion1;
    if (version == 2) return kVersion2;
    return kNone;
}

QString createStatement(const Table& table) {
    QStringList parts;
    for (const Column& column : table.columns) {
        parts << DbMigration::quoteIdentifier(QString::fromLatin1(column.name)) + QLatin1Char(' ') +
                     QString::fromLatin1(column.type);
    }
    if (table.compositeKey != nullptr) {
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(QString::fromLatin1(table.compositeKey));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(QString::fromLatin1(table.name), parts.join(QStringLiteral(", ")));
}

std::unique_ptr<LegacyDatabase> LegacyDatabase::create(const QString& path, int version,
                                                       const QString& name) {
    if (tables(version).empty() || QFile::exists(path)) return nullptr;
    auto db = std::make_unique<LegacyDatabase>(path);
    if (!db->isOpen() || !db->transaction()) return nullptr;
    for (const Table& table : tables(version)) {
        if (!db->exec(createStatement(table))) return nullptr;
    }
    if (!db->insert(QStringLiteral("metadata"), {{QStringLiteral("name"), name}})) return nullptr;
    if (!db->commit()) return nullptr;
    return db;
}

LegacyDatabase::LegacyDatabase(const QString& path)
    : m_connection(path, migration::SqliteConnection::Mode::ReadWrite) {
    if (!m_connection.isOpen()) m_lastError = m_connection.errorText();
}

LegacyDatabase::~LegacyDatabase() {
    m_inserts.clear();
}

bool LegacyDatabase::isOpen() const {
    return m_connection.isOpen();
}

std::optional<qint64> LegacyDatabase::insert(const QString& table, const Fields& fields) {
    QStringList columns;
    QStringList marks;
    for (const auto& field : fields) {
        columns << DbMigration::quoteIdentifier(field.first);
        marks << QStringLiteral("?");
    }
    const QString sql = fields.empty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES")
                                             .arg(DbMigration::quoteIdentifier(table))
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                             .arg(DbMigration::quoteIdentifier(table),
                                                  columns.join(QStringLiteral(", ")),
                                                  marks.join(QStringLiteral(", ")));
    auto& query = m_inserts[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(m_connection.database());
        if (!query->prepare(sql)) {
            m_lastError = query->lastError().text();
            m_inserts.erase(sql);
            return std::nullopt;
        }
    }
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        query->bindValue(i, fields[static_cast<size_t>(i)].second);
    }
    if (!query->exec()) {
        m_lastError = query->lastError().text();
        return std::nullopt;
    }
    return query->lastInsertId().toLongLong();
}

bool LegacyDatabase::exec(const QString& sql) {
    QSqlQuery query(m_connection.database());
    if (query.exec(sql)) return true;
    m_lastError = query.lastError().text();
    return false;
}

bool LegacyDatabase::transaction() {
    if (m_connection.database().transaction()) return true;
    m_lastError = m_connection.database().lastError().text();
    return false;
}

bool LegacyDatabase::commit() {
    if (m_connection.database().commit()) return true;
    m_lastError = m_connection.database().lastError().text();
    return false;
}

namespace {
struct PendingRow {
    QString table;
    Fields fields;
};
}  // namespace

bool fillSample(LegacyDatabase& db, const SampleSize& size) {
    if (!db.transaction()) return false;
    // Rows to shuffle are collected per table; otherwise each row is written at once.
    std::vector<std::vector<PendingRow>> tablesRows(8);
    bool ok = true;
    auto add = [&](size_t slot, const char* table, Fields fields) {
        if (size.shuffleSeed != 0) {
            tablesRows[slot].push_back({QString::fromLatin1(table), std::move(fields)});
        } else if (ok) {
            ok = db.insert(QString::fromLatin1(table), fields).has_value();
        }
    };
    const auto text = [](const char* value) { return QVariant(QString::fromLatin1(value)); };
    qint64 id = 1;
    for (const char* name : backgrounds::kDefaultNames) {
        add(0, "backgrounds", {{QStringLiteral("id"), id++}, {QStringLiteral("name"), text(name)}});
    }
    for (int c = 1; c <= 5; ++c) {
        add(1, "categories",
            {{QStringLiteral("id"), c},
             {QStringLiteral("name"), QStringLiteral("Category %1").arg(c)}});
    }
    std::mt19937 random(size.shuffleSeed);
    // With a seed, the ids of a table are a permutation of 1..n, so that siblings are not
    // neighbours in the table.
    auto permutation = [&](qint64 count) {
        std::vector<qint64> ids(static_cast<size_t>(std::max<qint64>(count, 0)));
        std::iota(ids.begin(), ids.end(), 1);
        if (size.shuffleSeed != 0) std::shuffle(ids.begin(), ids.end(), random);
        return [ids = std::move(ids)](qint64 logical) {
            return ids[static_cast<size_t>(logical - 1)];
        };
    };
    const qint64 players = static_cast<qint64>(size.plays) * size.playersPerPlay;
    const qint64 routes = players * size.routesPerPlayer;
    const auto playIds = permutation(size.plays);
    const auto noteIds = permutation(size.plays);
    const auto playerIds = permutation(players);
    const auto routeIds = permutation(routes);
    const auto pointIds = permutation(routes * size.pointsPerRoute);
    qint64 playerId = 0;
    qint64 routeId = 0;
    qint64 pointId = 0;
    static const char* const kTypes[] = {"QB", "WR", "TE", "RB", "C", "G",
                                         "T",  "LB", "CB", "S",  "DE"};
    for (qint64 play = 1; play <= size.plays; ++play) {
        add(2, "plays",
            {{QStringLiteral("id"), playIds(play)},
             {QStringLiteral("name"), QStringLiteral("Play %1").arg(play)},
             {QStringLiteral("categoryId"), play % 6 == 0 ? QVariant() : QVariant(play % 6)},
             {QStringLiteral("backgroundId"), 1 + play % 9},
             {QStringLiteral("animationSpeed"), 0.25 + 0.125 * static_cast<double>(play % 5)},
             {QStringLiteral("showRoutes"), play % 2},
             {QStringLiteral("createdAt"), QStringLiteral("2015-03-01 12:00:00.000")},
             {QStringLiteral("updatedAt"), QStringLiteral("2015-03-02 08:30:00.500")}});
        add(3, "notes",
            {{QStringLiteral("id"), noteIds(play)},
             {QStringLiteral("text"), QStringLiteral("Note of play %1").arg(play)},
             {QStringLiteral("title"), QStringLiteral("Play %1").arg(play)},
             {QStringLiteral("playId"), playIds(play)},
             {QStringLiteral("createdAt"), QStringLiteral("2015-03-01 12:00:00.000")},
             {QStringLiteral("updatedAt"), QStringLiteral("2015-03-01 12:00:00.000")}});
        const qint64 firstPlayer = playerId + 1;
        for (int p = 0; p < size.playersPerPlay; ++p) {
            ++playerId;
            const bool offense = p < (size.playersPerPlay + 1) / 2;
            add(4, "players",
                {{QStringLiteral("id"), playerIds(playerId)},
                 {QStringLiteral("type"), text(kTypes[p % 11])},
                 {QStringLiteral("team"), offense ? text("offense") : text("defense")},
                 {QStringLiteral("x"), static_cast<double>(p + 1) / (size.playersPerPlay + 1)},
                 {QStringLiteral("y"), offense ? 0.55 : 0.45},
                 {QStringLiteral("playId"), playIds(play)},
                 {QStringLiteral("name"),
                  p % 3 == 0 ? text("noPlayer") : QVariant(QStringLiteral("P%1").arg(p))},
                 {QStringLiteral("color"), offense ? text("255,255,255") : text("255,160,0")}});
            for (int r = 1; r <= size.routesPerPlayer; ++r) {
                ++routeId;
                add(5, "routes",
                    {{QStringLiteral("id"), routeIds(routeId)},
                     {QStringLiteral("playerId"), playerIds(playerId)},
                     {QStringLiteral("order"), r},
                     {QStringLiteral("type"), r == 1 ? text("normal") : text("t")},
                     {QStringLiteral("color"), r == 1 ? QVariant() : text("0,206,76")}});
                for (int o = 1; o <= size.pointsPerRoute; ++o) {
                    ++pointId;
                    add(6, "routePoints",
                        {{QStringLiteral("id"), pointIds(pointId)},
                         {QStringLiteral("order"), o},
                         {QStringLiteral("x"),
                          0.01 * static_cast<double>(o) + 0.001 * static_cast<double>(p)},
                         {QStringLiteral("y"), 0.5 - 0.02 * static_cast<double>(o)},
                         {QStringLiteral("routeId"), routeIds(routeId)},
                         {QStringLiteral("pointCount"), o % 4 == 0 ? QVariant(3) : QVariant()}});
                }
            }
        }
        for (int s = 1; s <= size.passesPerPlay && size.playersPerPlay > 0; ++s) {
            add(7, "playPasses",
                {{QStringLiteral("PlayID"), playIds(play)},
                 {QStringLiteral("PassOrd"), s},
                 {QStringLiteral("PlayerID"),
                  playerIds(firstPlayer + (s - 1) % size.playersPerPlay)},
                 {QStringLiteral("TargetX"), 0.5},
                 {QStringLiteral("TargetY"), 0.25 + 0.05 * s},
                 {QStringLiteral("isRun"), s == 2 ? 1 : 0},
                 {QStringLiteral("moveType"), s == 1 ? 0 : (s == 2 ? 1 : 4)},
                 {QStringLiteral("ballOrigin"), s == 1 ? 1 : 3}});
        }
    }
    for (auto& rows : tablesRows) {
        std::shuffle(rows.begin(), rows.end(), random);
        for (const PendingRow& row : rows) {
            if (ok) ok = db.insert(row.table, row.fields).has_value();
        }
    }
    return ok && db.commit();
}

}  // namespace legacy_schema
