/*
 * Tests how converting old playbook databases into JSON documents is reflected in the registry of
 * playbooks kept in the settings database. A typical test inserts registry rows, builds an old
 * database file, runs the conversion and then compares the summary, the rows and the files on
 * disk. Rows that named the old file must follow it to the new document, other rows must keep
 * their files, and the session database is converted without being registered. One test calls
 * SettingsLegacyRegistry directly to reach cases that a whole conversion would not produce.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "migration/fixtures.h"
#include "storage/legacy_registry.h"
#include "storage_fixture.h"

using fixtures::s;

namespace {

class LegacyRegistryTest : public StorageFixture {
protected:
    // Converts the documents directory as the update screen does; returns the summary.
    Json convert() {
        // The conversion object lives just for this call, so a later context or scan does not meet
        // one that is still open.
        LegacyConversion conversion(*context);
        EXPECT_TRUE(conversion.registryOpen());
        conversion.update().runAll();
        return conversion.update().summary();
    }
    std::vector<Json> rows() {
        return settings().rows(QStringLiteral(
            "SELECT friendlyName, filename, status, sync, networkId FROM Playbooks ORDER BY id"));
    }
    void buildWeekOne() { fixtures::buildWeekOne(path(s("Week 1.vpb"))); }
};

// Runs statements on the settings database file as an earlier version of the app left it.
void buildSettings(const QString& file, const QStringList& statements) {
    {
        // The inner block matters: Qt wants the database and query objects gone before
        // removeDatabase is called, and both end with it. The connection has its own name so that
        // it does not replace the default one.
        QSqlDatabase db = QSqlDatabase::addDatabase(s("QSQLITE"), s("earlier_settings"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements) ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(s("earlier_settings"));
}

}  // namespace

TEST_F(LegacyRegistryTest, TheRowNamingTheLegacyFileNowNamesTheDocument) {
    // The first row is active and names the old file, the second is an unrelated playbook. Both
    // must keep their place: the conversion changes the filename of the first, "Week 1.vpb" to
    // "Week_1.json", and leaves its friendly name and status alone.
    insertRow(s("Week 1"), s("Week 1.vpb"), 1);
    insertRow(s("Other"), s("Other.json"), 0);
    buildWeekOne();
    EXPECT_EQ(convert(), Json::parse(R"({"converted": ["Week_1.json"], "invalid": []})"));
    EXPECT_EQ(rows()[0], Json::parse(R"({"friendlyName": "Week 1", "filename": "Week_1.json",
                                         "status": 1, "sync": 0, "networkId": -1})"));
    EXPECT_EQ(rows()[1]["filename"], "Other.json");
    EXPECT_FALSE(exists(s("Week 1.vpb")));

    // The next scan keeps the row: its file exists and its name matches the file.
    writeDocument(s("Other.json"), {{"name", "Other"}});
    makeContext();
    const auto& list = manager().getPlaybookList();
    // Had Other.json not been written above, the scan would drop its row and the list would hold
    // one entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].friendlyName, s("Week 1"));
    EXPECT_EQ(readDocument(s("Week_1.json"))["name"], "Week 1");
}

TEST_F(LegacyRegistryTest, AConvertedPlaybookNoRowNamesIsRegisteredOnThisDevice) {
    buildWeekOne();
    // No session database on this device: the playbook converts as usual.
    EXPECT_EQ(convert(), Json::parse(R"({"converted": ["Week_1.json"], "invalid": []})"));
    // The legacy database's own id (1) is not taken for an id on the service.
    EXPECT_EQ(readDocument(s("Week_1.json"))["id"], 1);
    EXPECT_EQ(rows(), std::vector<Json>{Json::parse(R"({"friendlyName": "Week 1",
        "filename": "Week_1.json", "status": 0, "sync": 0, "networkId": -1})")});
}

TEST_F(LegacyRegistryTest, ARegisteredPlaybooksFileIsNeverTaken) {
    // Registered playbooks whose files are not in the root (yet): the names stay theirs,
    // whatever the letter case.
    for (const char* registered : {"Week_1.json", "week_1.JSON"}) {
        SCOPED_TRACE(registered);
        // Rows and the document of the previous round are cleared first; otherwise Week_1_1.json
        // would be taken as well and the expected name would no longer hold.
        settings().exec(s("DELETE FROM Playbooks"));
        QFile::remove(path(s("Week_1_1.json")));
        insertRow(s("Week 1"), s(registered), 0, 1);
        insertRow(s("Week 1"), s("Week 1.vpb"), 1);
        buildWeekOne();
        // Week_1.json belongs to the first row although no such file exists, so the conversion
        // steps on to Week_1_1.json. The friendly name and the name in the document follow the new
        // file: "Week 1 1".
        EXPECT_EQ(convert(), Json::parse(R"({"converted": ["Week_1_1.json"], "invalid": []})"));
        const std::vector<Json> after = rows();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0]["filename"], registered);
        EXPECT_EQ(after[0]["sync"], 1);
        EXPECT_EQ(after[1]["filename"], "Week_1_1.json");
        EXPECT_EQ(after[1]["friendlyName"], "Week 1 1");
        EXPECT_EQ(readDocument(s("Week_1_1.json"))["name"], "Week 1 1");
    }
}

TEST_F(LegacyRegistryTest, TheLinkRefusesAFileAnotherRowNames) {
    const qint64 other = insertRow(s("Game Plan"), s("Game_Plan.json"), 0, 1);
    insertRow(s("Old"), s("Old.vpb"), 1);
    SettingsLegacyRegistry registry(*context);
    EXPECT_TRUE(registry.registeredFileNames().contains(s("Game_Plan.json")));
    // The row for Old.vpb exists, but the new name differs from a registered one just in letter
    // case. The next call has no row for its old file and meets the registered name exactly.
    // Neither may change a row or add one.
    registry.playbookConverted(s("Old.vpb"), s("game_plan.json"), {{"name", "Game Plan"}});
    registry.playbookConverted(s("Lost.vpb"), s("Game_Plan.json"), {{"name", "Game Plan"}});
    const std::vector<Json> after = rows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["filename"], "Game_Plan.json");
    EXPECT_EQ(after[1]["filename"], "Old.vpb");
    // Comparing the id shows that the row is still the original one and was not replaced by a new
    // row with the same filename.
    EXPECT_EQ(settings()
                  .rows(s("SELECT id FROM Playbooks WHERE filename = 'Game_Plan.json'"))
                  .front()["id"],
              other);
}

TEST_F(LegacyRegistryTest, TheSettingsDatabaseIsMadeCurrentBeforeTheRegistryIsTouched) {
    // An earlier version's database: Playbooks without networkId, shared and readOnly, which
    // registering a playbook writes.
    context.reset();
    // The context is dropped before this database is written and made again afterwards, so the
    // conversion works on this file and not on a database set up earlier.
    ASSERT_TRUE(QDir(dir.path()).mkpath(s("settings")));
    buildSettings(
        path(s("settings/settings.db")),
        {s("CREATE TABLE owner (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, username "
           "TEXT NOT NULL, password TEXT NOT NULL, displayUsername TEXT, fullname TEXT, email "
           "TEXT)"),
         s("CREATE TABLE Playbooks (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
           "filename TEXT NOT NULL, friendlyName TEXT NOT NULL, updatedAt TEXT NOT NULL DEFAULT "
           "CURRENT_TIMESTAMP, status INTEGER, sync INTEGER, owner TEXT)"),
         s("CREATE TABLE Application (newInstall INTEGER NOT NULL)"),
         s("INSERT INTO Application VALUES (0)")});
    makeContext();
    buildWeekOne();
    convert();
    EXPECT_EQ(rows(), std::vector<Json>{Json::parse(R"({"friendlyName": "Week 1",
        "filename": "Week_1.json", "status": 0, "sync": 0, "networkId": -1})")});
    // Bringing the database up to date adds the two version columns but keeps the stored
    // newInstall value of 0.
    EXPECT_EQ(settings().rows(s("SELECT * FROM Application")),
              std::vector<Json>{Json::parse(
                  R"({"newInstall": 0, "settingsVersion": 3, "usersListVersion": 2})")});
}

TEST_F(LegacyRegistryTest, WithoutASettingsDatabaseOneIsCreatedForTheConvertedPlaybooks) {
    buildWeekOne();
    convert();
    EXPECT_TRUE(exists(s("settings/settings.db")));
    ASSERT_EQ(rows().size(), 1u);
    // A first install all the same: the splash screen's start-up adds its playbooks and keeps
    // the converted one.
    startup::configureNetwork(context->networkSession, settings(), manager());
    // The starter playbooks come from an archive that is unpacked after the call returns. Without
    // the wait the list below could lack them.
    waitForUnpacking();
    Json names = Json::array();
    for (const PlaybookRow& record : manager().getPlaybookList())
        names.push_back(record.friendlyName);
    // The converted playbook was registered first and so leads the list; the default and the
    // starters follow.
    EXPECT_EQ(names, Json::parse(R"(["Week 1", "myPlayBook", "Starter Defense",
                                     "Starter Offense"])"));
    // The converted playbook was registered with status 0, so the default one becomes active.
    EXPECT_EQ(manager().getActivePlaybookName(), s("myPlayBook"));
}

TEST_F(LegacyRegistryTest, TheSessionDatabaseBecomesTheSessionDocumentUnregistered) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(s("settings")));
    // The session is an ordinary playbook database in a fixed place under "settings". Its document
    // stays there too, and no registry row is made for it.
    fixtures::buildWeekOne(path(s("settings/session.db")), s("session"));
    EXPECT_EQ(convert(), Json::parse(R"({"converted": ["settings/session.json"], "invalid": []})"));
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(exists(s("settings/session.db")));
    EXPECT_EQ(readDocument(s("settings/session.json"))["plays"].size(), 3u);
}
