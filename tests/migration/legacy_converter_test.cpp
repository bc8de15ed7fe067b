/*
 * Converts legacy databases with convertDatabase and checks the outcome, the reported problems and
 * the resulting JSON. A test builds its file in a temporary directory, may alter it with SQL or by
 * writing raw bytes, and then converts it. The outcomes differ by how much could be read: Invalid
 * comes with a null document, Partial with a usable document and problems. Databases are closed
 * before conversion so that the changes are in the file; the crash test instead copies a file
 * whose transaction is still open.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "fixtures.h"
#include "golden.h"
#include "migration/legacy_converter.h"
#include "migration/sqlite_connection.h"

using fixtures::null;
using fixtures::s;
using legacy_schema::LegacyDatabase;
using migration::ConversionOutcome;
using migration::convertDatabase;
using migration::SqliteConnection;

namespace {

class LegacyConverterTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Opens and closes its own connection for one statement, so the change is in the file when the
    // conversion starts. A failed ASSERT_TRUE only leaves this helper; the test itself goes on.
    void exec(const QString& file, const char* sql) {
        SqliteConnection connection(file, SqliteConnection::Mode::ReadWrite);
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec(s(sql))) << sql;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LegacyConverterTest, WeekOneMatchesTheGoldenDocument) {
    fixtures::buildWeekOne(path("Week 1.vpb"));
    const auto result = convertDatabase(path("Week 1.vpb"), s("fallback"));
    EXPECT_EQ(result.outcome, ConversionOutcome::Converted)
        << result.problems.join(s("; ")).toStdString();
    golden::expectMatches(result.document, s("week1-expected.json"));
}

TEST_F(LegacyConverterTest, OlderOrUnreadableDatabasesAreInvalid) {
    ASSERT_TRUE(LegacyDatabase::create(path("v1.vpb"), 1, s("Old")));
    {  // version 2 tables, but the metadata says 1
        auto db = LegacyDatabase::create(path("says1.vpb"), 2, s("Old"));
        ASSERT_TRUE(db && db->exec(s("UPDATE metadata SET version = 1")));
    }
    {  // no metadata table at all
        auto db = LegacyDatabase::create(path("nometa.vpb"), 2, s("x"));
        ASSERT_TRUE(db && db->exec(s("DROP TABLE metadata")));
    }
    {  // a metadata table without rows
        auto db = LegacyDatabase::create(path("norow.vpb"), 2, s("x"));
        ASSERT_TRUE(db && db->exec(s("DELETE FROM metadata")));
    }
    // 4096 bytes without SQLite's header are rejected as no database, while the zero-length file
    // below counts as a valid empty database and fails only at the missing table.
    fixtures::writeFile(path("text.vpb"), QByteArray(4096, 'x'));
    fixtures::writeFile(path("empty.vpb"), QByteArray());
    ASSERT_TRUE(QDir(dir.path()).mkdir(s("folder.vpb")));
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"v1.vpb", "schema version 1 is not converted"},
        {"says1.vpb", "schema version 1 is not converted"},
        {"nometa.vpb", "no readable metadata: no such table: metadata"},
        {"norow.vpb", "the metadata has no id"},
        {"text.vpb", "no readable metadata: file is not a database"},
        {"empty.vpb", "no readable metadata: no such table: metadata"},
        {"absent.vpb", "cannot be opened"},
        {"folder.vpb", "cannot be opened"},
    };
    for (const auto& [name, reason] : cases) {
        const auto result = convertDatabase(path(name), s("x"));
        EXPECT_EQ(result.outcome, ConversionOutcome::Invalid) << name;
        ASSERT_EQ(result.problems.size(), 1) << name;
        EXPECT_TRUE(result.problems[0].startsWith(s(reason)))
            << name << ": " << result.problems[0].toStdString();
        EXPECT_TRUE(result.document.is_null()) << name;
    }
    // SQLite creates a missing file on an ordinary open, so this catches a conversion that leaves
    // an empty database behind.
    EXPECT_FALSE(QFile::exists(path("absent.vpb")));
}

TEST_F(LegacyConverterTest, LastMetadataRowCountsAndVersionsAboveTwoConvert) {
    auto db = LegacyDatabase::create(path("two.vpb"), 2, s("First"));
    ASSERT_TRUE(db);
    // Now there are two rows, "First" and "Second"; the later one supplies both id and name, and
    // its version 2.5 is accepted.
    ASSERT_TRUE(
        db->insert(s("metadata"), {{s("id"), 7}, {s("name"), s("Second")}, {s("version"), 2.5}}));
    db.reset();
    const auto result = convertDatabase(path("two.vpb"), s("x"));
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted);
    EXPECT_EQ(result.document["id"], 7);
    EXPECT_EQ(result.document["name"], "Second");
}

TEST_F(LegacyConverterTest, EmptyMetadataNameFallsBackToTheGivenName) {
    ASSERT_TRUE(LegacyDatabase::create(path("x.vpb.vpb"), 2, s("")));
    const auto result = convertDatabase(path("x.vpb.vpb"), s("x.vpb"));
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted);
    // The fallback is the caller's second argument, used as given: "x.vpb" keeps its extension.
    // The three lists appear even when their tables are empty.
    EXPECT_EQ(result.document.dump(),
              R"({"id":1,"name":"x.vpb","backgrounds":[],"categories":[],"plays":[]})");
}

TEST_F(LegacyConverterTest, TextIdsBecomeNumbersAndOtherTextsAreDropped) {
    // Older files declared the reference columns without a numeric type, so texts stay texts.
    auto db = LegacyDatabase::create(path("text.vpb"), 2, s("T"));
    ASSERT_TRUE(db);
    // SQLite cannot change a column's declared type in place, so the table is dropped and made
    // anew.
    ASSERT_TRUE(db->exec(s("DROP TABLE plays")));
    ASSERT_TRUE(
        db->exec(s("CREATE TABLE plays (id INTEGER PRIMARY KEY, name TEXT, categoryId "
                   "TEXT, backgroundId TEXT, showRoutes TEXT)")));
    // Numeric text is converted even with a leading blank, and a whole value loses its fraction: "
    // 2.0" gives 2. The flag text "0" gives false.
    fixtures::insert(*db, "plays",
                     {{s("id"), 1},
                      {s("categoryId"), s("3")},
                      {s("backgroundId"), s(" 2.0")},
                      {s("showRoutes"), s("0")}});
    // "abc" is no number, so its key disappears; "2.5" stays a fraction, and "false" counts as
    // false.
    fixtures::insert(*db, "plays",
                     {{s("id"), 2},
                      {s("categoryId"), s("abc")},
                      {s("backgroundId"), s("2.5")},
                      {s("showRoutes"), s("false")}});
    // The TEXT column stores this 0 as the text "0", and it must come out as the number 0 instead
    // of being dropped. "yes" gives true; the NULL background has no key.
    fixtures::insert(*db, "plays",
                     {{s("id"), 3}, {s("categoryId"), 0}, {s("showRoutes"), s("yes")}});
    db.reset();
    const auto result = convertDatabase(path("text.vpb"), s("x"));
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted);
    EXPECT_EQ(
        result.document["plays"].dump(),
        R"([{"id":1,"categoryId":3,"backgroundId":2,"showRoutes":false,"notes":[],"players":[]},)"
        R"({"id":2,"backgroundId":2.5,"showRoutes":false,"notes":[],"players":[]},)"
        R"({"id":3,"categoryId":0,"showRoutes":true,"notes":[],"players":[]}])");
}

// A missing table is not a problem: the outcome stays Converted. The players keep their passes
// although the routes are gone.
TEST_F(LegacyConverterTest, MissingChildTablesGiveEmptyLists) {
    fixtures::buildWeekOne(path("w.vpb"));
    exec(path("w.vpb"), "DROP TABLE routes");
    exec(path("w.vpb"), "DROP TABLE notes");
    const auto result = convertDatabase(path("w.vpb"), s("x"));
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted);
    const Json& play = result.document["plays"][0];
    EXPECT_EQ(play["notes"], Json::array());
    ASSERT_EQ(play["players"].size(), 3u);
    for (const Json& player : play["players"]) EXPECT_EQ(player["routes"], Json::array());
    EXPECT_EQ(play["players"][0]["playPasses"].size(), 2u);
}

TEST_F(LegacyConverterTest, UnusualColumnsAreReadAsNamesAndAMissingKeyColumnIsReported) {
    fixtures::buildWeekOne(path("w.vpb"));
    // The name holds a parenthesis, a semicolon and a comment mark, so a SELECT built without
    // quoting it would break apart. The default fills the rows that already exist.
    exec(path("w.vpb"),
         R"(ALTER TABLE players ADD COLUMN "x) FROM players; --" TEXT DEFAULT 'kept')");
    // Without playId no note can be matched to a play. Unlike a missing table, this lowers the
    // outcome to Partial.
    exec(path("w.vpb"), "ALTER TABLE notes RENAME COLUMN playId TO play");
    const auto result = convertDatabase(path("w.vpb"), s("x"));
    EXPECT_EQ(result.outcome, ConversionOutcome::Partial);
    EXPECT_EQ(result.problems, QStringList{s("notes has no column playId")});
    const Json& players = result.document["plays"][0]["players"];
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0]["x) FROM players; --"], "kept");
    EXPECT_EQ(result.document["plays"][0]["notes"], Json::array());
}

TEST_F(LegacyConverterTest, WrongValueTypesAreKeptAsRead) {
    auto db = LegacyDatabase::create(path("types.vpb"), 2, s("T"));
    ASSERT_TRUE(db);
    fixtures::insert(*db, "plays", {{s("id"), 1}, {s("animationSpeed"), s("fast")}});
    // The literal is split because a B right after \xff would be read as another hex digit.
    fixtures::insert(*db, "players",
                     {{s("id"), 1},
                      {s("type"), QByteArray("Q\xff"
                                             "B")},
                      {s("x"), s("left")},
                      {s("y"), 0.5},
                      {s("playId"), 1}});
    fixtures::insert(*db, "players",
                     {{s("id"), 2},
                      {s("type"), s("WR")},
                      {s("x"), 0.5},
                      {s("y"), 0.5},
                      {s("playId"), s("one")}});
    db.reset();
    const auto result = convertDatabase(path("types.vpb"), s("x"));
    // Player 2 finds no play, yet this does not lower the outcome: it is still Converted.
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted);
    const Json& play = result.document["plays"][0];
    EXPECT_EQ(play["animationSpeed"], "fast");
    ASSERT_EQ(play["players"].size(), 1u);  // "one" names no play
    const Json& player = play["players"][0];
    EXPECT_EQ(player["type"],
              "Q\xef\xbf\xbd"
              "B");  // an undecodable byte is replaced
    EXPECT_EQ(player["x"], "left");
}

TEST_F(LegacyConverterTest, DamagedDatabasesAreSetAsideOrReadAsFarAsTheyGo) {
    for (const char* name : {"cut.vpb", "holes.vpb"}) {
        auto db = LegacyDatabase::create(path(name), 2, s("Big"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(legacy_schema::fillSample(*db, {.plays = 40}));
    }
    // SQLite refuses a file shorter than its header says: nothing can be read.
    QFile cut(path("cut.vpb"));
    ASSERT_GT(cut.size(), 200000);
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    const auto truncated = convertDatabase(path("cut.vpb"), s("x"));
    EXPECT_EQ(truncated.outcome, ConversionOutcome::Invalid);
    EXPECT_TRUE(truncated.problems.join(QString()).contains(s("malformed")));

    // Pages overwritten in the second half: the metadata and the first pages still read.
    QFile holes(path("holes.vpb"));
    ASSERT_TRUE(holes.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    // Rounded down to a page start by integer division: 400000 bytes give 240000, page 58 and
    // offset 237568.
    const qint64 first = holes.size() * 6 / 10 / page * page;
    ASSERT_TRUE(holes.seek(first));
    // 0xff is not a valid b-tree page type, so reading such a page fails. Overwriting in place
    // keeps the file's length, so SQLite still opens it, unlike the cut one.
    holes.write(QByteArray(static_cast<int>(8 * page), '\xff'));
    holes.close();
    const auto damaged = convertDatabase(path("holes.vpb"), s("x"));
    ASSERT_EQ(damaged.outcome, ConversionOutcome::Partial)
        << damaged.problems.join(s("; ")).toStdString();
    EXPECT_EQ(damaged.document["name"], "Big");
    EXPECT_GT(damaged.document["plays"].size(), 0u);
}

TEST_F(LegacyConverterTest, InterruptedWriteOfTheOldAppIsRolledBackBeforeReading) {
    auto db = LegacyDatabase::create(path("live.vpb"), 2, s("Saved"));
    ASSERT_TRUE(db);
    // A tiny page cache makes SQLite write pages of the open transaction into the file.
    ASSERT_TRUE(db->exec(s("PRAGMA cache_size=1")));
    ASSERT_TRUE(db->transaction());
    ASSERT_TRUE(db->exec(s("UPDATE metadata SET name = 'half-written'")));
    // 2000 names of 200 characters are about 400000 bytes, far beyond the tiny cache, so pages
    // spill to the file before any commit.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(db->insert(s("plays"), {{s("name"), QString(200, QLatin1Char('p'))}}));
    }
    // Copying the file and its journal now gives what a crash leaves behind.
    ASSERT_TRUE(QFile::exists(path("live.vpb-journal")));
    ASSERT_TRUE(QFile::copy(path("live.vpb"), path("crash.vpb")));
    // SQLite looks for a journal under the database's name plus "-journal", so both copies need
    // matching names.
    ASSERT_TRUE(QFile::copy(path("live.vpb-journal"), path("crash.vpb-journal")));
    // Only after copying: closing rolls the open transaction back and removes the journal.
    db.reset();

    const auto result = convertDatabase(path("crash.vpb"), s("x"));
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted)
        << result.problems.join(s("; ")).toStdString();
    EXPECT_EQ(result.document["name"], "Saved");
    EXPECT_EQ(result.document["plays"], Json::array());
    // The journal goes once its old pages are played back, which restores the name "Saved" and
    // drops the 2000 plays.
    EXPECT_FALSE(QFile::exists(path("crash.vpb-journal")));
}
