/*
 * Checks the databases that LegacyDatabase writes for schema versions 1 and 2, the same kind the
 * other migration tests convert. Tests that look at tables or values create a file, close it and
 * open it again through SqliteConnection, so they see what reached the disk and not the writer's
 * view. Table and key layout is read with DbMigration, and values are read as text with row(). A
 * path can be used once only, because create refuses an existing file.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

#include "fixtures.h"
#include "migration/db_migration.h"
#include "migration/sqlite_connection.h"

using fixtures::s;
using legacy_schema::LegacyDatabase;
using migration::SqliteConnection;

namespace {

class LegacySchemaTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// One row of a query as text values, for comparing with literal expectations.
QStringList row(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    QStringList values;
    // Only the first row is taken, and no row gives an empty list. NULL and empty text look the
    // same here, as both become an empty string.
    if (query.next()) {
        for (int i = 0; i < query.record().count(); ++i) values << query.value(i).toString();
    }
    return values;
}

}  // namespace

TEST_F(LegacySchemaTest, VersionTwoHasNineTablesInOrderWithTheCompositePassKey) {
    ASSERT_TRUE(LegacyDatabase::create(path("v2.vpb"), 2, s("Week 1")));
    SqliteConnection connection(path("v2.vpb"), SqliteConnection::Mode::ReadOnly);
    DbMigration inspector(connection.database());
    EXPECT_EQ(inspector.getTableNames(),
              QStringList({s("backgrounds"), s("categories"), s("plays"), s("players"), s("routes"),
                           s("routePoints"), s("notes"), s("metadata"), s("playPasses")}));
    QStringList keyColumns;
    for (const ColumnInfo& column : inspector.getTableInfo(s("playPasses"))) {
        if (column.primaryKey) keyColumns << column.name;
    }
    // The converter matches passes to players by PlayerID, which is not part of this key.
    EXPECT_EQ(keyColumns, QStringList({s("PlayID"), s("PassOrd")}));
    // A composite key gives the table its own key index; a plain rowid table has none.
    EXPECT_EQ(
        row(connection.database(), s("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                     "tbl_name='playPasses'")),
        QStringList{s("1")});
}

TEST_F(LegacySchemaTest, VersionOneHasItsEightTablesAndOldDefaults) {
    ASSERT_TRUE(LegacyDatabase::create(path("v1.vpb"), 1, s("Old")));
    SqliteConnection connection(path("v1.vpb"), SqliteConnection::Mode::ReadWrite);
    DbMigration inspector(connection.database());
    EXPECT_EQ(inspector.getTableNames(),
              QStringList({s("Play"), s("Player"), s("Route"), s("motionRoute"), s("routePoints"),
                           s("playNotes"), s("metadata"), s("playPasses")}));
    QSqlQuery insert(connection.database());
    // Only four columns are given; the others read below can only come from the table's defaults.
    ASSERT_TRUE(insert.exec(s("INSERT INTO Player (Name, X, Y, PlayID) VALUES ('QB', 1, 2, 3)")));
    EXPECT_EQ(row(connection.database(),
                  s("SELECT Team, Routed, playerName, rColor, gColor, bColor FROM Player")),
              QStringList({s("Offense"), s("0"), s("noPlayer"), s("255"), s("255"), s("255")}));
}

TEST_F(LegacySchemaTest, MetadataVersionDefaultsToTheSchemaVersion) {
    for (int version : {1, 2}) {
        // The version is appended to the path, giving m.vpb1 and m.vpb2, because create refuses a
        // file that exists.
        const QString file = path("m.vpb") + QString::number(version);
        ASSERT_TRUE(LegacyDatabase::create(file, version, s("Book")));
        SqliteConnection connection(file, SqliteConnection::Mode::ReadOnly);
        // typeof is needed because a real 2 also prints as "2": only it shows that version 1
        // stores an integer and version 2 a real.
        EXPECT_EQ(
            row(connection.database(), s("SELECT name, version, typeof(version) FROM metadata")),
            QStringList(
                {s("Book"), QString::number(version), version == 1 ? s("integer") : s("real")}))
            << "version " << version;
    }
}

TEST_F(LegacySchemaTest, EmptyPlayRowTakesTheDefaultsAndTheFractionalUtcNow) {
    auto db = LegacyDatabase::create(path("v2.vpb"), 2, s("Week 1"));
    ASSERT_TRUE(db);
    // Two seconds on either side leave room for rounding and for SQLite reading the clock
    // separately from Qt.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    // No column is given a value, so what is read later comes from the table's defaults.
    ASSERT_TRUE(db->insert(s("plays"), {}));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
    db.reset();

    SqliteConnection connection(path("v2.vpb"), SqliteConnection::Mode::ReadOnly);
    const QStringList values =
        row(connection.database(),
            s("SELECT name, animationSpeed, showRoutes, createdAt, updatedAt FROM plays"));
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values.mid(0, 3), QStringList({s("My Play"), s("0.5"), s("1")}));
    static const QRegularExpression form(s("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    for (const QString& stamp : values.mid(3)) {
        EXPECT_TRUE(form.match(stamp).hasMatch()) << stamp.toStdString();
        QDateTime when = QDateTime::fromString(stamp, s("yyyy-MM-dd HH:mm:ss.zzz"));
        // The stamp names no zone, so it parses as local time. This keeps the digits and changes
        // only their meaning to UTC; without it the comparison would be off by the local offset.
        when.setTimeZone(QTimeZone::utc());
        EXPECT_TRUE(when >= before && when <= after) << stamp.toStdString();
    }
}

TEST_F(LegacySchemaTest, CreateRefusesAnExistingFileAndUnknownVersions) {
    fixtures::writeFile(path("taken.vpb"), "keep me");
    EXPECT_FALSE(LegacyDatabase::create(path("taken.vpb"), 2, s("x")));
    // The refusal must come before anything is written: the old bytes are still there.
    EXPECT_EQ(fixtures::readFile(path("taken.vpb")), QByteArray("keep me"));
    EXPECT_FALSE(LegacyDatabase::create(path("v3.vpb"), 3, s("x")));
}

TEST_F(LegacySchemaTest, SampleHasTheRequestedNumberOfRows) {
    auto db = LegacyDatabase::create(path("sample.vpb"), 2, s("Sample"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(legacy_schema::fillSample(*db, {.plays = 3,
                                                .playersPerPlay = 4,
                                                .routesPerPlayer = 2,
                                                .pointsPerRoute = 5,
                                                .passesPerPlay = 2,
                                                .shuffleSeed = 7}))
        << db->lastError().toStdString();
    db.reset();
    SqliteConnection connection(path("sample.vpb"), SqliteConnection::Mode::ReadOnly);
    // The options multiply down the tree: 3 plays with 4 players give 12, with 2 routes each 24,
    // with 5 points each 120. Passes count per play, 3 x 2 = 6. One note per play and 9
    // backgrounds come without an option.
    EXPECT_EQ(row(connection.database(),
                  s("SELECT (SELECT count(*) FROM plays), (SELECT count(*) FROM notes), "
                    "(SELECT count(*) FROM players), (SELECT count(*) FROM routes), "
                    "(SELECT count(*) FROM routePoints), (SELECT count(*) FROM playPasses), "
                    "(SELECT count(*) FROM backgrounds)")),
              QStringList({s("3"), s("3"), s("12"), s("24"), s("120"), s("6"), s("9")}));
}
