/*
 * Tests the life of playbooks on the device: start-up and first install, creation, the registry
 * scan and its repairs, activation, the stored account, and removal of play data. The fixture
 * supplies a context over a temporary documents directory, and makeContext builds a fresh one over
 * the same files, which stands for the next start of the app. Most tests set up files and registry
 * rows, run one manager call, and compare the rows with the documents on disk, since the two must
 * agree afterwards. Work that unpacks the archive runs on after start-up, so tests that need its
 * playbooks wait for it.
 */
#include <QDir>
#include <QSqlDatabase>

#include "storage/first_install.h"
#include "storage_fixture.h"
#include "support/console_capture.h"

namespace {
// A name is enough for a document that the scan accepts.
Json doc(const char* name) {
    return Json{{"name", name}};
}
}  // namespace

using PlaybookManagerTest = StorageFixture;

TEST_F(PlaybookManagerTest, FirstStartMakesTheDefaultPlaybookThenRegistersTheArchive) {
    ASSERT_TRUE(startup::run(*context));
    EXPECT_TRUE(manager().isReady());
    EXPECT_FALSE(manager().isBusy());
    EXPECT_TRUE(exists(QStringLiteral("settings/session.json")));
    EXPECT_TRUE(exists(QStringLiteral("invalid")));
    // The archive has not been registered at this point, so the default playbook stands alone and
    // is active. The user can work before the unpacking ends.
    auto rows = registry();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["friendlyName"], "myPlayBook");
    EXPECT_EQ(rows[0]["filename"], "myPlayBook.json");
    EXPECT_EQ(rows[0]["status"], 1);
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("myPlayBook"));

    waitForUnpacking();
    rows = registry();
    ASSERT_EQ(rows.size(), 3u);
    // Index 0 is the default playbook, which stays the active one; the starters arrive inactive.
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i]["status"], 0);
    EXPECT_EQ(rows[1]["filename"], "Starter_Defense.json");
    EXPECT_EQ(rows[2]["filename"], "Starter_Offense.json");
    auto offense = manager().openPlaybook(QStringLiteral("Starter_Offense.json"));
    ASSERT_TRUE(offense);
    EXPECT_GE(offense->data()["plays"].size(), 2u);
    // This flag is what keeps later starts from repeating the first install.
    EXPECT_EQ(
        settings().rows(QStringLiteral("SELECT newInstall FROM Application"))[0]["newInstall"], 0);

    // The next start runs no first-install step again.
    makeContext();
    ASSERT_TRUE(startup::run(*context));
    // Neither a new unpacking nor a second set of rows may appear.
    EXPECT_FALSE(manager().isUnpacking());
    EXPECT_EQ(registry().size(), 3u);
}

TEST_F(PlaybookManagerTest, LegacyDatabasesStopTheStartBeforeTheSplash) {
    writeFile(QStringLiteral("debugPB.vpb"), "x");
    EXPECT_TRUE(startup::run(*context));  // the temporary copy alone does not count
    makeContext();
    // The content is no database at all, and the start stops nevertheless: the file's presence
    // decides. Unlike debugPB.vpb, this name is not one of the temporary copies.
    writeFile(QStringLiteral("Week 1.vpb"), "x");
    EXPECT_FALSE(startup::run(*context));
}

TEST_F(PlaybookManagerTest, ADamagedSettingsDatabaseStillGivesAnActivePlaybook) {
    QDir().mkpath(path(QStringLiteral("settings")));
    // Here the file exists but cannot be opened as a database, so the registry is of no use and
    // the default playbook has to come about without it.
    writeFile(QStringLiteral("settings/settings.db"), "not a database at all");
    ConsoleCapture console(false);
    ASSERT_TRUE(startup::run(*context));
    ASSERT_NE(manager().getActivePlaybook(), nullptr);
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("myPlayBook"));
    EXPECT_TRUE(exists(QStringLiteral("myPlayBook.json")));
    // A numbered second file would mean that the default playbook was created twice on the way.
    EXPECT_FALSE(exists(QStringLiteral("myPlayBook_1.json")));
}

TEST_F(PlaybookManagerTest, CreationStepsAroundTakenFileNames) {
    // Creating a playbook also registers it, so the database must be available first.
    ASSERT_TRUE(settings().get());
    writeDocument(QStringLiteral("myPlayBook.json"), doc("myPlayBook"));
    writeDocument(QStringLiteral("myPlayBook_1.json"), doc("myPlayBook 1"));
    // The plain name and number 1 are taken on disk, though by no registry row, which leaves
    // number 2. The friendly name joins the number with a blank, the filename with an underscore.
    const Playbook created = manager().createPlaybook();
    EXPECT_EQ(created.name(), QStringLiteral("myPlayBook 2"));
    EXPECT_EQ(created.filename(), QStringLiteral("myPlayBook_2.json"));
    EXPECT_EQ(readDocument(QStringLiteral("myPlayBook.json"))["name"], "myPlayBook");
    // The row added last belongs to the new playbook, which becomes the active one at once.
    EXPECT_EQ(manager().activeId(), registry().back()["id"].get<qint64>());

    const Playbook session = manager().createPlaybook(QStringLiteral("session"));
    EXPECT_EQ(session.filename(), QStringLiteral("settings/session.json"));
    EXPECT_EQ(registry().size(), 1u);  // the session is never registered
}

TEST_F(PlaybookManagerTest, ScanRepairsTheRegistry) {
    ASSERT_TRUE(settings().get());
    for (const char* name : {"A", "B", "C", "D"})
        writeDocument(QString::fromLatin1(name) + QStringLiteral(".json"), doc(name));
    writeFile(QStringLiteral("Short.json"), "{");
    // Insertion order sets the ids: C gets 1, A gets 2 and B gets 3. The list and the rows below
    // come back in that order and not by name.
    const qint64 c = insertRow(QStringLiteral("C"), QStringLiteral("C.json"), 7);
    const qint64 a = insertRow(QStringLiteral("A"), QStringLiteral("A.json"), 1);
    const qint64 b = insertRow(QStringLiteral("B"), QStringLiteral("B.json"), 1);
    // The next three rows must go: one has no file, one names a document of a single byte, and one
    // names an "_invalid" file that is not there. D.json itself exists but does not bring its row
    // back.
    insertRow(QStringLiteral("Gone"), QStringLiteral("Gone.json"), 0);
    insertRow(QStringLiteral("Short"), QStringLiteral("Short.json"), 0);
    insertRow(QStringLiteral("D"), QStringLiteral("D_invalid.json"), 0);
    const Json list = toListRecords(manager().scanRegistry());
    ASSERT_EQ(list.size(), 3u);
    // The unreadable document leaves the root together with its row.
    EXPECT_FALSE(exists(QStringLiteral("Short.json")));
    const auto rows = registry();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["id"], c);
    EXPECT_EQ(rows[0]["status"], 0);  // 7 is out of range
    EXPECT_EQ(rows[1]["id"], a);
    EXPECT_EQ(rows[1]["status"], 0);  // only the newest local active row stays active
    EXPECT_EQ(rows[2]["id"], b);
    EXPECT_EQ(rows[2]["status"], 1);
    // In the list, shared and readOnly are booleans, while sync and status stay numbers.
    EXPECT_EQ(list[2], Json::parse(R"({"id": 3, "filename": "B.json", "friendlyName": "B",
        "sync": 0, "networkId": -1, "shared": false, "readOnly": false, "owner": null,
        "status": 1})"));
}

TEST_F(PlaybookManagerTest, WithNoActiveLocalRowTheSmallestIdBecomesActive) {
    ASSERT_TRUE(settings().get());
    for (const char* name : {"A", "B", "C"})
        writeDocument(QString::fromLatin1(name) + QStringLiteral(".json"), doc(name));
    // The last argument of the other two rows marks them as synchronised. Their active status does
    // not count for the local choice, so the scan leaves no active row at all.
    const qint64 local = insertRow(QStringLiteral("A"), QStringLiteral("A.json"), 0);
    insertRow(QStringLiteral("B"), QStringLiteral("B.json"), 1, 1);
    insertRow(QStringLiteral("C"), QStringLiteral("C.json"), 1, 1);
    manager().scanRegistry();
    for (const Json& row : registry()) EXPECT_EQ(row["status"], 0) << row.dump();
    // With nothing marked active, loading falls back to the row with the smallest id, here the
    // local playbook A.
    manager().loadActivePlaybook();
    EXPECT_EQ(manager().activeId(), local);
    EXPECT_EQ(manager().getActivePlaybook()->name(), QStringLiteral("A"));
}

TEST_F(PlaybookManagerTest, AfterSignOutSynchronisedPlaybooksLeaveTheDevice) {
    ASSERT_TRUE(startup::run(*context));
    writeDocument(QStringLiteral("Shared.json"), doc("Shared"));
    insertRow(QStringLiteral("Shared"), QStringLiteral("Shared.json"), 0, 1);
    // Signed in by a log-in whose account is not stored yet: nobody has signed out.
    context->networkSession.username = QStringLiteral("coach");
    // The username alone keeps the synchronised file here, since no account has been stored.
    manager().scanRegistry();
    EXPECT_TRUE(exists(QStringLiteral("Shared.json")));
    // An empty username is the state after a sign-out; from here on the scan may remove
    // synchronised playbooks.
    context->networkSession.username.clear();
    manager().scanRegistry();
    EXPECT_FALSE(exists(QStringLiteral("Shared.json")));
    EXPECT_TRUE(exists(QStringLiteral("myPlayBook.json")));
    // The test does not wait for the archive, so the default playbook is the one row left.
    EXPECT_EQ(registry().size(), 1u);
}

TEST_F(PlaybookManagerTest, WithoutAReadablePasswordTheAccountAndItsKeptPlaybooksStay) {
    ASSERT_TRUE(startup::run(*context));
    // The account goes into the settings database and its password into the separate credential
    // store, so the password can be lost on its own.
    ASSERT_TRUE(storeAccount(Json::parse(R"({"id": 12, "username": "coach", "password": "pw"})")));
    writeDocument(QStringLiteral("Kept.json"), doc("Kept"));
    insertRow(QStringLiteral("Kept"), QStringLiteral("Kept.json"), 0, 1);
    // The next start finds no password, as without a keychain.
    credentials.removePassword();
    makeContext();
    ASSERT_TRUE(startup::run(*context));
    // The flag gathers the result over the whole list, because the row's position does not matter.
    bool listed = false;
    for (const PlaybookRow& row : manager().getPlaybookList())
        listed = listed || (row.filename == QStringLiteral("Kept.json") && row.isKept());
    EXPECT_TRUE(listed);
    EXPECT_TRUE(exists(QStringLiteral("Kept.json")));
    // The name and id still come from the database. They keep the scan from treating the missing
    // password as a sign-out, which would remove Kept.json.
    EXPECT_EQ(context->networkSession.username, QStringLiteral("coach"));
    EXPECT_EQ(context->networkSession.id, 12);
    // Knowing the account is not the same as being logged in: without a password no session can be
    // opened.
    EXPECT_FALSE(context->network.hasValidSession());
}

TEST_F(PlaybookManagerTest, NameRepairWritesOnlyIntoTheRowsOwnFile) {
    ASSERT_TRUE(settings().get());
    // The two files differ in a blank and an underscore. Turning the name "Week 1" into a filename
    // gives Week_1.json, so a repair that saved under the derived name would overwrite the other
    // playbook.
    writeDocument(QStringLiteral("Week 1.json"), doc("Old name"));
    writeDocument(QStringLiteral("Week_1.json"), doc("Other"));
    insertRow(QStringLiteral("Old name"), QStringLiteral("Week 1.json"), 1);
    insertRow(QStringLiteral("Week_1"), QStringLiteral("Week_1.json"), 0);
    ConsoleCapture console;
    manager().scanRegistry();
    EXPECT_TRUE(console.contains(QStringLiteral(
        "(W) Playbook's friendly name doesn't match the filename: Old name, Week 1.json")));
    // The row's own filename is the authority: the friendly name and the name in the document are
    // both set from "Week 1.json".
    EXPECT_EQ(registry()[0]["friendlyName"], "Week 1");
    EXPECT_EQ(readDocument(QStringLiteral("Week 1.json"))["name"], "Week 1");
    // This document's name differs from its file too, but its row already agrees with the
    // filename, so the document is left alone.
    EXPECT_EQ(readDocument(QStringLiteral("Week_1.json"))["name"], "Other");
}

TEST_F(PlaybookManagerTest, NeighbouringCategoriesOfOneNameAreMerged) {
    ASSERT_TRUE(settings().get());
    // Categories 1, 2 and 3 are neighbours with one name and become category 1. Category 5 has the
    // same name but stands behind B, so it stays separate.
    writeDocument(QStringLiteral("Cats.json"), Json::parse(R"({"name": "Cats",
        "categories": [{"id": 1, "name": "A"}, {"id": 2, "name": "A"}, {"id": 3, "name": "A"},
                       {"id": 4, "name": "B"}, {"id": 5, "name": "A"}],
        "plays": [{"id": 1, "categoryId": 2}, {"id": 2, "categoryId": 3}, {"id": 3, "categoryId": 4},
                  {"id": 4, "categoryId": 5}]})"));
    insertRow(QStringLiteral("Cats"), QStringLiteral("Cats.json"), 1);
    // Loading does the merge and also saves it, which is why the test can read the result from
    // disk.
    manager().loadActivePlaybook();
    const Json saved = readDocument(QStringLiteral("Cats.json"));
    EXPECT_EQ(saved["categories"], Json::parse(R"([{"id": 1, "name": "A"}, {"id": 4, "name": "B"},
        {"id": 5, "name": "A"}])"));
    Json categoryIds = Json::array();
    for (const Json& play : saved["plays"]) categoryIds.push_back(play["categoryId"]);
    // Plays that pointed to 2 or 3 now point to 1; the references to 4 and 5 are unchanged.
    EXPECT_EQ(categoryIds, Json::parse("[1, 1, 4, 5]"));
}

TEST_F(PlaybookManagerTest, ReadOnlyFollowsTheSharings) {
    context->networkSession.id = 7;
    // Each call builds a playbook in memory, owned by user 99 unless told otherwise, while the
    // session belongs to user 7.
    const auto readOnly = [&](const char* sharings, int ownerId = 99) {
        Json data{{"name", "p"}, {"ownerId", ownerId}, {"sharings", Json::parse(sharings)}};
        return manager().isSharedReadOnly(Playbook(data, dir.path()));
    };
    // A sharing with the user personally outweighs one with a team, in both directions. The order
    // of this pair and the next shows that the more generous permission does not simply win.
    EXPECT_FALSE(readOnly(R"([{"withUser": 7, "permission": "Can edit"},
                              {"withTeam": 3, "permission": "Read only"}])"));
    EXPECT_TRUE(readOnly(R"([{"withUser": 7, "permission": "Read only"},
                             {"withTeam": 3, "permission": "Can edit"}])"));
    // With no personal sharing, the team's permission decides.
    EXPECT_TRUE(readOnly(R"([{"withTeam": 3, "permission": "Read only"}])"));
    EXPECT_FALSE(readOnly(R"([{"withTeam": 3, "permission": "Can edit"}])"));
    // The owner may edit whatever the sharings say.
    EXPECT_FALSE(readOnly(R"([{"withTeam": 3, "permission": "Read only"}])", 7));
    EXPECT_FALSE(readOnly("[]"));
}

TEST_F(PlaybookManagerTest, ActivationTellsTheEditorOnlyWhileItIsCurrent) {
    ASSERT_TRUE(startup::run(*context));
    // The starters must be registered before the last row can be Starter Offense.
    waitForUnpacking();
    const qint64 offense = registry().back()["id"];
    // Events sent during start-up are dropped, so that the comparison sees those of the activation
    // alone.
    events.clear();
    manager().activatePlaybook(offense);
    // The order is part of the contract: the editor resets its play before it gets the new
    // playbook's name, and the editing state comes last.
    EXPECT_EQ(phases(), (std::vector<QString>{QStringLiteral("resetPlayId"),
                                              QStringLiteral("loadPlaybookName"),
                                              QStringLiteral("setPlaybookEdit")}));
    EXPECT_EQ(events[1].fields["clear"], true);
    EXPECT_EQ(events[2].fields["isEditable"], true);
    EXPECT_EQ(events[0].sender, QStringLiteral("playbookManager"));
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("Starter Offense"));
    int active = 0;
    // Only the lowest bit of the status says active, so the mask counts a row with status 3 as
    // well. The sum must be 1, since the activation has to switch the former playbook off.
    for (const Json& row : registry()) active += row["status"].get<int>() & 1;
    EXPECT_EQ(active, 1);

    events.clear();
    // When another screen is current, the activation must not send anything to the editor.
    editorIsCurrent = false;
    manager().activatePlaybook(registry().front()["id"]);
    EXPECT_TRUE(events.empty());
}

TEST_F(PlaybookManagerTest, RegistrationUpdatesTheRowOfTheSameFile) {
    ASSERT_TRUE(settings().get());
    // The apostrophe in the owner has to reach the table unchanged. The document's id is the one
    // on the service and lands in networkId, apart from the row's own id.
    Playbook playbook(Json::parse(R"({"name": "Net", "id": 42, "owner": "o'neil", "shared": true,
                                      "updatedAt": "2026-01-02 03:04:05+0000"})"),
                      dir.path());
    const qint64 id = manager().registerPlaybook(playbook, false);
    // Status 3 is the active bit 1 plus the bit 2. Registering the same file again returns the
    // same row id, keeps the first bit and clears the second.
    settings().exec(QStringLiteral("UPDATE Playbooks SET status = 3 WHERE id = ?"), {id});
    EXPECT_EQ(manager().registerPlaybook(playbook, true), id);
    const auto rows = settings().rows(QStringLiteral("SELECT * FROM Playbooks"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["owner"], "o'neil");
    EXPECT_EQ(rows[0]["networkId"], 42);
    // The second argument of registerPlaybook ends up here: the first call passed false, the
    // second true.
    EXPECT_EQ(rows[0]["sync"], 1);
    EXPECT_EQ(rows[0]["shared"], 1);
    EXPECT_EQ(rows[0]["status"], 1);
    EXPECT_EQ(rows[0]["updatedAt"], "2026-01-02 03:04:05+0000");
}

TEST_F(PlaybookManagerTest, SessionFillsFromAStoredAccountWithAPassword) {
    ASSERT_TRUE(settings().get());
    // This owner row has an email but neither username nor password, so it does not count as an
    // account, and the email must not reach the session either.
    settings().exec(
        QStringLiteral("INSERT INTO owner (username, password, networkId, email, "
                       "displayUsername, fullname) VALUES ('', '', NULL, 'a@b.c', '', '')"));
    startup::configureNetwork(context->networkSession, settings(), manager());
    EXPECT_TRUE(context->networkSession.offline);
    EXPECT_FALSE(context->networkSession.isSignedIn());
    EXPECT_TRUE(context->networkSession.email.isEmpty());

    ASSERT_TRUE(storeAccount(Json::parse(R"({"id": 12, "username": "coach", "password": "pw'1",
        "email": "c@example.org", "fullname": "Pat O'Brien", "sessionToken": "t"})")));
    // A fresh context starts with an empty session, so the values below can come just from what
    // was stored.
    makeContext();
    ASSERT_TRUE(settings().get());
    startup::configureNetwork(context->networkSession, settings(), manager());
    const NetworkSession& session = context->networkSession;
    EXPECT_EQ(session.id, 12);
    EXPECT_EQ(session.username, QStringLiteral("coach"));
    EXPECT_EQ(session.password, QStringLiteral("pw'1"));
    // The account has no display name, and the username takes its place.
    EXPECT_EQ(session.displayUsername, QStringLiteral("coach"));
    EXPECT_TRUE(session.fullname.isEmpty());
    // Filling the session from the store contacts no service, so it remains offline.
    EXPECT_TRUE(session.offline);
}

TEST_F(PlaybookManagerTest, AccountIsStoredWithBoundValuesAndThePasswordOnlyInTheStore) {
    ASSERT_TRUE(settings().get());
    ConsoleCapture console;
    // The username carries a quote and a piece of SQL. Placed in the statement as text it would
    // end the string early, while a bound value keeps it as plain data.
    const char* user = R"({"id": 3, "username": "x', teamId = 99 --", "password": "secret",
                           "fullname": "Pat O'Brien", "teamId": 5, "teamName": "Owls"})";
    EXPECT_TRUE(storeAccount(Json::parse(user)));
    // The second store replaces the single owner row and does not add another. It has no password,
    // and the one saved before must survive that.
    EXPECT_TRUE(storeAccount(Json::parse(R"({"id": 3, "username": "coach", "fullname": "Pat"})")));
    const auto owners = settings().rows(QStringLiteral("SELECT * FROM owner"));
    ASSERT_EQ(owners.size(), 1u) << console.text().toStdString();
    EXPECT_EQ(owners[0]["username"], "coach");
    EXPECT_EQ(owners[0]["networkId"], 3);
    // The column stays empty because the password is kept in the credential store.
    EXPECT_EQ(owners[0]["password"], "");
    EXPECT_TRUE(owners[0]["teamId"].is_null());  // cleared before the new values
    EXPECT_EQ(credentials.loadPassword(), QStringLiteral("secret"));

    // Log-out keeps the team and forgets the rest, password included.
    settings().exec(QStringLiteral("UPDATE owner SET teamName = 'Owls'"));
    EXPECT_TRUE(settings().clearAccount());
    const Json blank = settings().rows(QStringLiteral("SELECT * FROM owner")).front();
    // Text columns become empty while the networkId becomes null; the row itself remains.
    EXPECT_EQ(blank["username"], "");
    EXPECT_EQ(blank["fullname"], "");
    EXPECT_TRUE(blank["networkId"].is_null());
    EXPECT_EQ(blank["teamName"], "Owls");
    EXPECT_EQ(credentials.loadPassword(), std::nullopt);
}

TEST(FirstInstallArchive, RefusesEntriesThatLeaveTheTargetAndKeepsExistingFiles) {
    QTemporaryDir dir;
    // The target is a subdirectory, so an entry such as "../Evil.json" would land in the temporary
    // directory, where the check below can find it.
    const QString target = dir.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString archive = QStringLiteral(VANTREL_TEST_DATA "/storage/escaping.zip");
    QFile existing(target + QStringLiteral("/Kept.json"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("{\"name\": \"Kept\"}");
    existing.close();
    const FirstInstallResult result = extractPlaybooks(archive, target);
    // Refused and skipped entries do not make the extraction fail. They are reported in their own
    // lists, and Good.json is still extracted.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.files, QStringList{QStringLiteral("Good.json")});
    EXPECT_EQ(result.refused,
              QStringList({QStringLiteral("../Evil.json"), QStringLiteral("/tmp/Abs.json")}));
    EXPECT_EQ(result.skipped, QStringList{QStringLiteral("Kept.json")});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Evil.json"))));
    QFile kept(target + QStringLiteral("/Kept.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"name\": \"Kept\"}"));

    // An archive that cannot be found is a failure, unlike the refused entries above.
    EXPECT_FALSE(extractPlaybooks(dir.filePath(QStringLiteral("none.zip")), target).ok);
}

TEST_F(PlaybookManagerTest, DebugModeAdoptsUnregisteredFilesWithoutOverwriting) {
    // The mode has to be set before the context is built from the configuration.
    config.debugMode = true;
    makeContext();
    ASSERT_TRUE(settings().get());
    // With the first install marked as done, init adds no default or starter playbooks, and the
    // registry shows just the adopted files.
    settings().exec(QStringLiteral("UPDATE Application SET newInstall = 0"));
    // The file's name does not match the name in the document. Adoption goes by the document, so
    // this one moves to Loose.json.
    writeDocument(QStringLiteral("loose file.json"),
                  Json::parse(R"({"name": "Loose", "id": 5, "owner": "x", "shared": true})"));
    writeDocument(QStringLiteral("Taken.json"), doc("Taken"));
    writeDocument(QStringLiteral("copy of taken.json"), doc("Taken"));
    manager().init();
    const Json adopted = readDocument(QStringLiteral("Loose.json"));
    // An adopted playbook becomes a local one: its sharing is switched off, and the id and owner
    // it had before are dropped.
    EXPECT_EQ(adopted["shared"], false);
    EXPECT_FALSE(adopted.contains("id"));
    EXPECT_FALSE(adopted.contains("owner"));
    EXPECT_FALSE(exists(QStringLiteral("loose file.json")));
    EXPECT_TRUE(exists(QStringLiteral("copy of taken.json")));  // its name's file is taken
    EXPECT_EQ(readDocument(QStringLiteral("Taken.json"))["name"], "Taken");
    Json files = Json::array();
    for (const Json& row : registry()) files.push_back(row["filename"]);
    // The copy was neither moved nor registered, so "Taken" appears once.
    EXPECT_EQ(files, Json::parse(R"(["Loose.json", "Taken.json"])"));
}

TEST_F(PlaybookManagerTest, DeletePlayDataSavesOnlyWhatRemovesWholePlays) {
    const Json plays = Json::parse(R"([{"id": 1, "players": [{"id": 1}], "notes": [{"id": 1}]},
                                        {"id": 2, "players": [{"id": 1}]}])");
    Playbook playbook(Json{{"name", "Plays"}, {"plays", plays}}, dir.path());
    ASSERT_TRUE(playbook.save());
    // Without the second argument set, the play itself stays and loses its players and notes, and
    // that happens in memory alone.
    manager().deletePlayData(1, false, playbook);
    EXPECT_EQ((*playbook.getPlay(1))["players"], Json::array());
    EXPECT_EQ((*playbook.getPlay(1))["notes"], Json::array());
    // The document on disk still has the player, since no save took place.
    EXPECT_EQ(readDocument(QStringLiteral("Plays.json"))["plays"][0]["players"].size(), 1u);
    // Removing a whole play does save: the document drops from two plays to one.
    manager().deletePlayData(2, true, playbook);
    EXPECT_EQ(readDocument(QStringLiteral("Plays.json"))["plays"].size(), 1u);
    // No id means every play in the playbook.
    manager().deletePlayData(std::nullopt, true, playbook);
    EXPECT_EQ(readDocument(QStringLiteral("Plays.json"))["plays"], Json::array());
}
