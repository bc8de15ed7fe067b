// The converter reads each table once; this checks it against the plain reading of one query
// per parent row, on a playbook whose rows were inserted in shuffled order.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "fixtures.h"
#include "migration/legacy_converter.h"
#include "migration/sqlite_connection.h"

using fixtures::s;
using migration::SqliteConnection;

namespace {

// One table of the expected tree. column is null for a top-level table, whose rows are all read
// with the condition 1; for a child it is pasted into that child's WHERE clause.
struct Level {
    const char* table;
    const char* column;  // the child's column naming the parent
    std::vector<Level> children;
};

// Integers and reals stay JSON numbers; anything else goes through text.
Json value(const QVariant& v) {
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    if (v.typeId() == QMetaType::Double) return v.toDouble();
    return v.toString().toStdString();
}

// Runs one SELECT for the rows matching where, then calls itself for each child table of each row,
// so the number of queries grows with the number of parents. There is no ORDER BY: siblings come
// in the order SQLite scans them, and the converter has to give that same order.
Json readPerParent(QSqlDatabase& db, const Level& level, const QString& where) {
    Json list = Json::array();
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(QString::fromLatin1(level.table), where)));
    while (query.next()) {
        Json row = Json::object();
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            // A NULL column leaves no key at all, rather than a JSON null.
            if (!query.value(i).isNull())
                row[record.fieldName(i).toStdString()] = value(query.value(i));
        }
        // "noPlayer" counts as no name only in players; the same text in another table stays.
        if (row.value("name", "") == "noPlayer" && std::string(level.table) == "players") {
            row.erase("name");
        }
        for (const char* key : {"showRoutes", "isRun"}) {
            if (row.contains(key)) row[key] = row[key] != 0;
        }
        // The child list is set even when it is empty. A row with children needs an integer id:
        // the player with id 3 reads its routes with "playerId = 3".
        for (const Level& child : level.children) {
            row[child.table] = readPerParent(db, child,
                                             QStringLiteral("%1 = %2")
                                                 .arg(QString::fromLatin1(child.column))
                                                 .arg(row["id"].get<qint64>()));
        }
        list.push_back(std::move(row));
    }
    return list;
}

}  // namespace

TEST(LegacyConverterOrderTest, OneReadPerTableGivesTheDocumentOfOneQueryPerParent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(s("shuffled.vpb"));
    {
        auto db = legacy_schema::LegacyDatabase::create(path, 2, s("Shuffled"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(legacy_schema::fillSample(*db, {.plays = 12,
                                                    .playersPerPlay = 5,
                                                    .routesPerPlayer = 2,
                                                    .pointsPerRoute = 4,
                                                    .passesPerPlay = 3,
                                                    .shuffleSeed = 42}));
        // Rows no parent selects, and a route that lives under a player of another play.
        ASSERT_TRUE(
            db->exec(s("INSERT INTO players (type, x, y, playId) VALUES ('QB', 0, 0, 500)")));
        ASSERT_TRUE(db->exec(
            s("INSERT INTO routes (playerId, \"order\", type) VALUES (9999, 1, 'normal')")));
        ASSERT_TRUE(db->exec(s("UPDATE routes SET playerId = 3 WHERE id = 40")));
    }
    // Key order counts in the final comparison, so the tables stand here in the order the document
    // lists them, with child lists after the row's own columns.
    const Level tree[] = {
        {"backgrounds", nullptr, {}},
        {"categories", nullptr, {}},
        {"plays",
         nullptr,
         {{"notes", "playId", {}},
          {"players",
           "playId",
           {{"routes", "playerId", {{"routePoints", "routeId", {}}}},
            {"playPasses", "PlayerID", {}}}}}},
    };
    Json expected = {{"id", 1}, {"name", "Shuffled"}};
    {
        SqliteConnection connection(path, SqliteConnection::Mode::ReadOnly);
        for (const Level& level : tree)
            expected[level.table] = readPerParent(connection.database(), level, s("1"));
    }
    const auto result = migration::convertDatabase(path, s("x"));
    ASSERT_EQ(result.outcome, migration::ConversionOutcome::Converted);
    ASSERT_EQ(expected["plays"].size(), 12u);
    // The shuffle must really have separated siblings, or this test shows nothing.
    std::vector<qint64> siblings;
    for (const Json& player : expected["plays"][0]["players"]) siblings.push_back(player["id"]);
    ASSERT_EQ(siblings.size(), 5u);
    // Five neighbouring ids, such as 6 to 10, span exactly 4; a larger span means the ids are not
    // consecutive.
    EXPECT_GT(*std::max_element(siblings.begin(), siblings.end()) -
                  *std::min_element(siblings.begin(), siblings.end()),
              4);
    // Text is compared so that key order and 1 versus 1.0 count too.
    EXPECT_EQ(result.document.dump(1), expected.dump(1));
}
