/*
 * Checks how DbMigration reads the structure of a SQLite file and quotes names for SQL. The
 * file-based tests first write a database into the fixture's temporary directory, then reopen it
 * through a read-only SqliteConnection and hand its database to a DbMigration, which does the
 * queries. A named connection is declared before the inspector that uses it, so it is destroyed
 * after it.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "fixtures.h"
#include "migration/db_migration.h"
#include "migration/sqlite_connection.h"

using fixtures::s;
using legacy_schema::LegacyDatabase;
using migration::SqliteConnection;

TEST(DbMigrationTest, QuoteIdentifierQuotesReservedAndUnusualNamesOnly) {
    // The reserved word is matched in any letter case, but only as a whole: orders stays bare. A
    // space, a leading digit or punctuation also forces quotes, and an inner quote is doubled, so
    // a"b becomes "a""b".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"order", "\"order\""},
        {"Order", "\"Order\""},
        {"ORDER", "\"ORDER\""},
        {"orders", "orders"},
        {"playerId", "playerId"},
        {"_x1", "_x1"},
        {"team name", "\"team name\""},
        {"a\"b", "\"a\"\"b\""},
        {"x) FROM players; --", "\"x) FROM players; --\""},
        {"1st", "\"1st\""},
    };
    for (const auto& [name, quoted] : cases) {
        EXPECT_EQ(DbMigration::quoteIdentifier(s(name)), s(quoted)) << name;
    }
}

// Each test gets a fresh directory, so file names such as v2.vpb can repeat between tests.
class DbMigrationFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(DbMigrationFileTest, ColumnNamesOfRoutesWithAndWithoutQuoting) {
    ASSERT_TRUE(LegacyDatabase::create(path("v2.vpb"), 2, s("Week 1")));
    SqliteConnection connection(path("v2.vpb"), SqliteConnection::Mode::ReadOnly);
    DbMigration inspector(connection.database());
    // Only the reserved column name differs between the two calls; without the second argument the
    // names come back raw.
    EXPECT_EQ(inspector.getColumnNames(s("routes"), true),
              QStringList({s("id"), s("playerId"), s("\"order\""), s("type"), s("color")}));
    EXPECT_EQ(inspector.getColumnNames(s("routes")),
              QStringList({s("id"), s("playerId"), s("order"), s("type"), s("color")}));
}

TEST_F(DbMigrationFileTest, TableInfoDescribesEachColumnAsDeclared) {
    ASSERT_TRUE(LegacyDatabase::create(path("v2.vpb"), 2, s("Week 1")));
    SqliteConnection connection(path("v2.vpb"), SqliteConnection::Mode::ReadOnly);
    const std::vector<ColumnInfo> players =
        DbMigration(connection.database()).getTableInfo(s("players"));
    // Stops the test before players[7] could index past the end.
    ASSERT_EQ(players.size(), 8u);
    // A default is compared as SQL text, so 'offense' keeps its own quotes, while nullopt stands
    // for a column without a default.
    auto expectColumn = [&](size_t i, const char* name, const char* type, bool notNull,
                            std::optional<QString> defaultValue, bool key) {
        EXPECT_EQ(players[i].name, s(name));
        EXPECT_EQ(players[i].type, s(type)) << name;
        EXPECT_EQ(players[i].notNull, notNull) << name;
        EXPECT_EQ(players[i].defaultValue, defaultValue) << name;
        EXPECT_EQ(players[i].primaryKey, key) << name;
    };
    // The key is expected with notNull false: SQLite does not report an INTEGER PRIMARY KEY as NOT
    // NULL unless the column declares it.
    expectColumn(0, "id", "INTEGER", false, std::nullopt, true);
    expectColumn(2, "team", "TEXT", true, s("'offense'"), false);
    expectColumn(3, "x", "REAL", true, std::nullopt, false);
    expectColumn(6, "name", "TEXT", false, std::nullopt, false);
    expectColumn(7, "color", "TEXT", true, s("'255,255,255'"), false);
    const std::vector<ColumnInfo> plays =
        DbMigration(connection.database()).getTableInfo(s("plays"));
    ASSERT_EQ(plays.size(), 8u);
    EXPECT_EQ(plays[6].defaultValue, s("strftime('%Y-%m-%d %H:%M:%f', 'now')"));
}

TEST_F(DbMigrationFileTest, MetadataExistsInEveryLegacyDatabaseOnly) {
    ASSERT_TRUE(LegacyDatabase::create(path("v1.vpb"), 1, s("a")));
    ASSERT_TRUE(LegacyDatabase::create(path("v2.vpb"), 2, s("b")));
    {
        // ReadWrite lets the file be created, and the block closes this connection before the file
        // is opened again read-only.
        SqliteConnection other(path("other.db"), SqliteConnection::Mode::ReadWrite);
        ASSERT_TRUE(QSqlQuery(other.database()).exec(s("CREATE TABLE Playbooks (id INTEGER)")));
    }
    fixtures::writeFile(path("text.vpb"), "this is not a database, only some text\n");
    for (const char* name : {"v1.vpb", "v2.vpb"}) {
        SqliteConnection connection(path(name), SqliteConnection::Mode::ReadOnly);
        EXPECT_TRUE(DbMigration(connection.database()).tableExists(s("metadata"))) << name;
    }
    for (const char* name : {"other.db", "text.vpb"}) {
        SqliteConnection connection(path(name), SqliteConnection::Mode::ReadOnly);
        EXPECT_FALSE(DbMigration(connection.database()).tableExists(s("metadata"))) << name;
    }
    // SQLite reads the file only at the first query, so the text file shows its failure there and
    // not on opening. An empty list alone could also mean a database without tables; lastError
    // tells that the listing failed.
    SqliteConnection text(path("text.vpb"), SqliteConnection::Mode::ReadOnly);
    DbMigration inspector(text.database());
    EXPECT_TRUE(inspector.getTableNames().isEmpty());
    EXPECT_FALSE(inspector.lastError().isEmpty());
}

TEST_F(DbMigrationFileTest, MissingTableHasNoColumnsAndNothingIsCreated) {
    ASSERT_TRUE(LegacyDatabase::create(path("v2.vpb"), 2, s("b")));
    SqliteConnection connection(path("v2.vpb"), SqliteConnection::Mode::ReadOnly);
    DbMigration inspector(connection.database());
    // The legacy table is called plays; a name that matches no table gives empty results.
    EXPECT_TRUE(inspector.getTableInfo(s("Play")).empty());
    EXPECT_TRUE(inspector.getColumnNames(s("Play"), true).isEmpty());
    // Inspecting a path that does not exist must not leave a new empty database behind.
    {
        SqliteConnection missing(path("missing.vpb"), SqliteConnection::Mode::ReadOnly);
        EXPECT_TRUE(DbMigration(missing.database()).getTableNames().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path("missing.vpb")));
}
