/*
 * Checks what opening the settings database does to the directory it finds: creating the tables,
 * upgrading older layouts, removing duplicate playbook rows, moving a stored password out, falling
 * back to another place and reporting failure. A test first prepares the directory, then
 * constructs a SettingsDb on it, calls get() and examines the result with plain SQL through
 * rows(). The credential store is handed in and outlives the database object, so a test can open
 * the same directory again and see what the earlier opening left in both.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "storage/settings_db.h"
#include "support/console_capture.h"

namespace {

// Builds a database as an earlier version left it, on its own connection.
void buildDatabase(const QString& path, const QStringList& statements) {
    {
        // The connection and the query live in an inner block because Qt wants no object still
        // using a connection when removeDatabase() is called on it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements) ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        db.close();
    }
    // Removing the connection frees the name, so the next test can add "fixture" again.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

QStringList columns(SettingsDb& db, const QString& table) {
    QStringList names;
    for (const Json& row : db.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << jsonutil::text(row, "name");
    return names;
}

// The oldest layout: Application has no version columns, owner ends at email, and Playbooks lacks
// networkId, shared and readOnly. Its one playbook, A.json, is active. Tests that need more rows
// append to a copy, after the statements that create the tables.
const QStringList kVersion0 = {
    QStringLiteral("CREATE TABLE owner (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
                   "username TEXT NOT NULL, password TEXT NOT NULL, displayUsername TEXT, "
                   "fullname TEXT, email TEXT)"),
    QStringLiteral("CREATE TABLE Playbooks (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
                   "filename TEXT NOT NULL, friendlyName TEXT NOT NULL, updatedAt TEXT NOT NULL "
                   "DEFAULT CURRENT_TIMESTAMP, status INTEGER, sync INTEGER, owner TEXT)"),
    QStringLiteral("CREATE TABLE Application (newInstall INTEGER NOT NULL)"),
    QStringLiteral("INSERT INTO Application VALUES (0)"),
    QStringLiteral("INSERT INTO Playbooks (filename, friendlyName, status, sync) VALUES "
                   "('A.json', 'A', 1, 0)"),
};

class SettingsDbTest : public ::testing::Test {
protected:
    QString dbPath() const { return dir.filePath(QStringLiteral("settings/settings.db")); }
    // SQLite creates a missing database file but not a missing directory, so buildDatabase() needs
    // settings/ to exist. Tests about creating that directory, or failing to, don't use this
    // fixture.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("settings"))); }
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
};

}  // namespace

TEST(SettingsDbCreate, FirstStartCreatesTheTablesAndOneApplicationRow) {
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    SettingsDb db(dir.path(), credentials);
    ASSERT_TRUE(db.get());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("settings/settings.db"))));
    const auto application = db.rows(QStringLiteral("SELECT * FROM Application"));
    ASSERT_EQ(application.size(), 1u);
    // The whole row is compared, so an additional column fails the test just as a wrong value
    // does.
    EXPECT_EQ(application[0],
              Json::parse(R"({"newInstall": 1, "settingsVersion": 3, "usersListVersion": 2})"));
    EXPECT_TRUE(db.rows(QStringLiteral("SELECT * FROM owner")).empty());
    EXPECT_TRUE(db.rows(QStringLiteral("SELECT * FROM Playbooks")).empty());
    EXPECT_EQ(
        columns(db, QStringLiteral("Playbooks")),
        QStringList({QStringLiteral("id"), QStringLiteral("networkId"), QStringLiteral("filename"),
                     QStringLiteral("friendlyName"), QStringLiteral("updatedAt"),
                     QStringLiteral("status"), QStringLiteral("sync"), QStringLiteral("shared"),
                     QStringLiteral("readOnly"), QStringLiteral("owner")}));

    // Closed and reopened: the same file, still one Application row.
    db.close();
    // Opening an existing database mustn't insert the Application row again.
    ASSERT_TRUE(db.get());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM Application")).size(), 1u);
}

TEST_F(SettingsDbTest, UpgradesVersion0AndKeepsItsRows) {
    buildDatabase(dbPath(), kVersion0);
    SettingsDb db(dir.path(), credentials);
    ASSERT_TRUE(db.get());
    // The six original columns keep their places and the five new ones follow, eleven in all.
    EXPECT_EQ(
        columns(db, QStringLiteral("owner")),
        QStringList({QStringLiteral("id"), QStringLiteral("username"), QStringLiteral("password"),
                     QStringLiteral("displayUsername"), QStringLiteral("fullname"),
                     QStringLiteral("email"), QStringLiteral("networkId"), QStringLiteral("role"),
                     QStringLiteral("teamId"), QStringLiteral("teamRole"),
                     QStringLiteral("teamName")}));
    // Only presence is checked here: SQLite puts an added column last, so an upgraded Playbooks
    // table needn't have the column order of a fresh one, where networkId comes second.
    EXPECT_TRUE(columns(db, QStringLiteral("Playbooks")).contains(QStringLiteral("readOnly")));
    // newInstall keeps its 0; an upgrade mustn't make an existing installation look new.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM Application"))[0],
              Json::parse(R"({"newInstall": 0, "settingsVersion": 3, "usersListVersion": 2})"));
    const auto rows = db.rows(QStringLiteral("SELECT filename, status FROM Playbooks"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], Json::parse(R"({"filename": "A.json", "status": 1})"));
}

TEST_F(SettingsDbTest, UpgradesVersion2WithoutAddingColumns) {
    {
        // A fresh database already has all the columns; only its version number is set back to 2.
        // An upgrade that added columns again would meet SQLite's duplicate column error. The
        // block ends this object before the second one opens the file.
        SettingsDb fresh(dir.path(), credentials);
        ASSERT_TRUE(fresh.get());
        fresh.exec(QStringLiteral("UPDATE Application SET settingsVersion = 2, newInstall = 0"));
    }
    SettingsDb db(dir.path(), credentials);
    ASSERT_TRUE(db.get());
    EXPECT_EQ(
        db.rows(QStringLiteral("SELECT settingsVersion FROM Application"))[0]["settingsVersion"],
        3);
    // Eleven is the length of the owner list in the version 0 test, so both ways lead to the same
    // number of columns.
    EXPECT_EQ(columns(db, QStringLiteral("owner")).size(), 11);
}

TEST_F(SettingsDbTest, KeepsOneRowPerFileName) {
    QStringList statements = kVersion0;
    // With the row already in kVersion0 this makes three for A.json, the first active and the
    // others not. Together with B.json, four rows go in and two must remain.
    for (int i = 0; i < 2; ++i)
        statements << QStringLiteral(
            "INSERT INTO Playbooks (filename, friendlyName, status, sync) "
            "VALUES ('A.json', 'A', 0, 0)");
    statements << QStringLiteral(
        "INSERT INTO Playbooks (filename, friendlyName, status, sync) "
        "VALUES ('B.json', 'B', 0, 0)");
    buildDatabase(dbPath(), statements);
    SettingsDb db(dir.path(), credentials);
    ASSERT_TRUE(db.get());
    const auto rows = db.rows(QStringLiteral("SELECT filename FROM Playbooks ORDER BY filename"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["filename"], "A.json");
    EXPECT_EQ(rows[1]["filename"], "B.json");
}

TEST_F(SettingsDbTest, MovesALegacyPasswordIntoTheCredentialStore) {
    QStringList statements = kVersion0;
    // The doubled apostrophe is SQL quoting for a single one, so the stored password is "it's
    // secret". It also shows that the move copes with a quote in the value.
    statements << QStringLiteral(
        "INSERT INTO owner (username, password) VALUES ('coach', 'it''s secret')");
    buildDatabase(dbPath(), statements);
    // The first round moves the password. The second finds the column already blank and must still
    // load the password from the store, not replace it with the empty text.
    for (int open = 0; open < 2; ++open) {
        SettingsDb db(dir.path(), credentials);
        ASSERT_TRUE(db.get());
        EXPECT_EQ(db.loadPassword(), QStringLiteral("it's secret"));
        // The column is NOT NULL, so it's emptied rather than set to null.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT password FROM owner"))[0]["password"], "");
    }
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SQLite can leave old content in the unused parts of its pages after an update, so a blank
    // column doesn't prove that the text is gone; the raw bytes are searched as well.
    EXPECT_FALSE(file.readAll().contains("it's secret"));
}

TEST(SettingsDbFallback, UsesTheRootWhenSettingsCannotBeMadeAndKeepsOneApplicationRow) {
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    QFile blocker(dir.filePath(QStringLiteral("settings")));  // a file where the directory goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ConsoleCapture console;
    // The second start has to find the settings.db that the first one made in the root, and
    // mustn't add another Application row to it.
    for (int start = 0; start < 2; ++start) {
        SettingsDb db(dir.path(), credentials);
        ASSERT_TRUE(db.get());
        EXPECT_EQ(db.path(), dir.filePath(QStringLiteral("settings.db")));
        EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM Application")).size(), 1u);
    }
    EXPECT_TRUE(console.contains(
        QStringLiteral("(W) Can't create 'settings' directory... falling back to Documents root")));
}

TEST(SettingsDbFailure, ReportsADatabaseThatCannotBeOpened) {
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    // A directory with the database's own name can't be opened as a file, while settings/ itself
    // exists, so the fallback to the root isn't what is tested here.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("settings/settings.db")));  // a directory
    ConsoleCapture console;
    SettingsDb db(dir.path(), credentials);
    EXPECT_FALSE(db.get());
    EXPECT_TRUE(console.contains(QStringLiteral("(E) Can't open settings database in ")));
    // A query after the failed opening gives no rows, so callers that read the first row must
    // check for an empty result.
    EXPECT_TRUE(db.rows(QStringLiteral("SELECT * FROM Application")).empty());
}

namespace {
// A store that cannot keep anything, like a keychain that is not reachable.
class RefusingStore : public CredentialStore {
public:
    // False tells the caller that nothing was kept, which is what must stop it from blanking the
    // column.
    bool savePassword(const QString&) override { return false; }
    std::optional<QString> loadPassword() override { return std::nullopt; }
    bool removePassword() override { return false; }
};
}  // namespace

TEST_F(SettingsDbTest, KeepsALegacyPasswordThatTheStoreCouldNotTake) {
    QStringList statements = kVersion0;
    statements << QStringLiteral("INSERT INTO owner (username, password) VALUES ('coach', 'pw')");
    buildDatabase(dbPath(), statements);
    RefusingStore refusing;
    SettingsDb db(dir.path(), refusing);
    ASSERT_TRUE(db.get());
    // The column holds the only copy once the store has refused, so clearing it would lose the
    // password. The refusal doesn't make the opening fail either.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT password FROM owner"))[0]["password"], "pw");
}
