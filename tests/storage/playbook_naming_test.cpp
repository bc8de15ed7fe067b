/*
 * Drives the playbook manager through creating, renaming, deleting and session resets, and checks
 * three things that must stay in step: the files on disk, the rows of the Playbooks table and what
 * the user is told. The tests begin after a complete startup, with three registered playbooks: the
 * active myPlayBook, Starter Offense and Starter Defense. Refusals arrive by two routes, as alerts
 * with a title and text or as events with a phase, so both are examined. Where a deletion asks
 * first, it goes on only once the test presses Yes.
 */
#include "storage_fixture.h"

namespace {

class PlaybookNamingTest : public StorageFixture {
protected:
    void SetUp() override {
        StorageFixture::SetUp();
        ASSERT_TRUE(startup::run(*context));
        waitForUnpacking();
        // Startup can raise alerts and events of its own; dropping them once the unpacking has
        // finished lets a test expect no alert at all, or exactly one event.
        alerts = {};
        events.clear();
    }
    // The name must be registered, since front() needs at least one row.
    qint64 idOf(const QString& name) {
        return settings()
            .rows(QStringLiteral("SELECT id FROM Playbooks WHERE friendlyName = ?"), {name})
            .front()["id"];
    }
    // With no alert shown the result is a pair of empty strings, so a comparison fails cleanly
    // instead of reading the back of an empty list.
    std::pair<QString, QString> lastAlert() const {
        if (alerts.shown().empty()) return {};
        return {alerts.shown().back().title, alerts.shown().back().text};
    }
    // Bit 0 of the status marks the active playbook and the other bits are masked off, so statuses
    // 1, 0 and 2 add up to 1. A sum of 2 would mean that a switch left the previous playbook
    // marked.
    int activeRows() {
        int active = 0;
        for (const Json& row : registry()) active += row["status"].get<int>() & 1;
        return active;
    }
};

}  // namespace

TEST_F(PlaybookNamingTest, CreationFromATypedNameRefusesWhatTheRulesForbid) {
    const std::size_t before = registry().size();
    EXPECT_FALSE(manager().createPlaybookFromName(QString()));
    EXPECT_EQ(lastAlert(), std::make_pair(QStringLiteral("Can't create playbook"),
                                          QStringLiteral("The new playbook name is required!")));
    EXPECT_FALSE(manager().createPlaybookFromName(QStringLiteral("Sam's book")));
    // One event in total: the empty name before it raised an alert alone, while the apostrophe is
    // reported as an event. The ASSERT guards the reads of events[0] below.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, QStringLiteral("badChars"));
    EXPECT_EQ(events[0].fields["context"], "the playbook name");
    EXPECT_FALSE(manager().createPlaybookFromName(QStringLiteral("Starter Offense")));
    EXPECT_EQ(lastAlert().second, QStringLiteral("That name already exists!"));
    EXPECT_EQ(registry().size(), before);

    // This differs from the refused name only in case and is accepted, so existing names are
    // matched case-sensitively. The new playbook becomes the active one and the old one must lose
    // its mark.
    ASSERT_TRUE(manager().createPlaybookFromName(QStringLiteral("starter offense")));
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("starter offense"));
    EXPECT_EQ(activeRows(), 1);
}

TEST_F(PlaybookNamingTest, RenameMovesTheFileTheRowAndTheNameInside) {
    manager().createPlaybook(QStringLiteral("Run Game"));
    const qint64 id = idOf(QStringLiteral("Run Game"));
    // Drops whatever the creation reported, so that the last event examined below belongs to the
    // rename.
    events.clear();
    ASSERT_TRUE(
        manager().renamePlaybookFromName(QStringLiteral("Run Game"), QStringLiteral("Pass Game")));
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(exists(QStringLiteral("Run_Game.json")));
    EXPECT_EQ(readDocument(QStringLiteral("Pass_Game.json"))["name"], "Pass Game");
    // The unchanged id shows that the row was updated in place, not deleted and inserted again.
    EXPECT_EQ(idOf(QStringLiteral("Pass Game")), id);
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("Pass Game"));
    EXPECT_EQ(phases().back(), QStringLiteral("loadPlaybookName"));
    EXPECT_FALSE(events.back().fields.contains("clear"));

    // An inactive playbook, and a name ending in "json" without a dot.
    ASSERT_TRUE(manager().renamePlaybookFromName(QStringLiteral("Starter Defense"),
                                                 QStringLiteral("Playsjson")));
    // The extension is still appended to the whole name; taking the bare ending for an extension
    // would give a file without one.
    EXPECT_EQ(readDocument(QStringLiteral("Playsjson.json"))["name"], "Playsjson");
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("Pass Game"));
}

TEST_F(PlaybookNamingTest, RenameNeverOverwritesAnotherPlaybooksFile) {
    // Different friendly names can lead to the same file: the space, '?' and '!' all turn into
    // underscores, so "Pass Game?" and "Pass Game!" both give Pass_Game_.json. Comparing friendly
    // names alone would let the rename through and overwrite the first playbook.
    manager().createPlaybook(QStringLiteral("Pass Game?"));
    manager().createPlaybook(QStringLiteral("Run Game"));
    // The call returns true although the rename is refused, so the return value doesn't tell the
    // outcome here; the alert and the unchanged files do.
    ASSERT_TRUE(
        manager().renamePlaybookFromName(QStringLiteral("Run Game"), QStringLiteral("Pass Game!")));
    EXPECT_EQ(lastAlert(),
              std::make_pair(QStringLiteral("Can't rename playbook"),
                             QStringLiteral("You already have a playbook with that name!")));
    EXPECT_EQ(readDocument(QStringLiteral("Pass_Game_.json"))["name"], "Pass Game?");
    EXPECT_EQ(readDocument(QStringLiteral("Run_Game.json"))["name"], "Run Game");
    EXPECT_EQ(settings()
                  .rows(QStringLiteral("SELECT filename FROM Playbooks WHERE friendlyName = ?"),
                        {QStringLiteral("Run Game")})
                  .front()["filename"],
              "Run_Game.json");

    EXPECT_FALSE(
        manager().renamePlaybook(QStringLiteral("Run Game"), QStringLiteral("Pass Game?")).ok);
}

TEST_F(PlaybookNamingTest, RenameDialogRefusals) {
    EXPECT_FALSE(manager().renamePlaybookFromName(QStringLiteral("Nowhere"), QStringLiteral("X")));
    EXPECT_EQ(lastAlert().first, QStringLiteral("Can't rename playbook"));
    EXPECT_TRUE(lastAlert().second.startsWith(QStringLiteral("The playbook can't be found")));
    EXPECT_FALSE(manager().renamePlaybookFromName(QStringLiteral("myPlayBook"), QString()));
    EXPECT_EQ(lastAlert(), std::make_pair(QStringLiteral("Can't rename playbook"),
                                          QStringLiteral("The new playbook name is required!")));
    EXPECT_FALSE(
        manager().renamePlaybookFromName(QStringLiteral("myPlayBook"), QStringLiteral("a\\b")));
    EXPECT_EQ(phases().back(), QStringLiteral("badChars"));

    // Marking the row directly in the database needs no network. The new name breaks no rule, so
    // this refusal, with its different alert title, comes from sync alone.
    settings().exec(
        QStringLiteral("UPDATE Playbooks SET sync = 1 WHERE friendlyName = 'myPlayBook'"));
    EXPECT_FALSE(
        manager().renamePlaybookFromName(QStringLiteral("myPlayBook"), QStringLiteral("New")));
    EXPECT_EQ(lastAlert().first, QStringLiteral("Rename playbook"));
    EXPECT_TRUE(exists(QStringLiteral("myPlayBook.json")));
}

TEST_F(PlaybookNamingTest, DeletingAsksAndActivatesTheNewestRemainingPlaybook) {
    const qint64 active = *manager().activeId();
    manager().deletePlaybook(active);
    ASSERT_TRUE(alerts.current());
    EXPECT_EQ(alerts.current()->text,
              QStringLiteral("Are you sure you want to delete playbook 'myPlayBook'?"));
    int closed = 0;
    // Connected after the question was raised, so the count covers only the answer: No closes the
    // edit window once and leaves the file alone.
    QObject::connect(&manager(), &PlaybookManager::editWindowClosed, [&] { ++closed; });
    ASSERT_TRUE(alerts.press(QStringLiteral("No")));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(exists(QStringLiteral("myPlayBook.json")));

    manager().deletePlaybook(active);
    ASSERT_TRUE(alerts.press(QStringLiteral("Yes")));
    EXPECT_FALSE(exists(QStringLiteral("myPlayBook.json")));
    EXPECT_EQ(registry().size(), 2u);
    EXPECT_EQ(manager().getActivePlaybookName(), QStringLiteral("Starter Offense"));
    EXPECT_EQ(activeRows(), 1);
}

TEST_F(PlaybookNamingTest, DeletingTheLastPlaybookLeavesANewDefaultOne) {
    // The second argument skips the question, which is why no alert has been shown at the end.
    for (const Json& row : registry()) manager().deletePlaybook(row["id"].get<qint64>(), true);
    const auto rows = registry();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["friendlyName"], "myPlayBook");
    EXPECT_EQ(rows[0]["status"], 1);
    EXPECT_TRUE(exists(QStringLiteral("myPlayBook.json")));
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(PlaybookNamingTest, SynchronisedPlaybooksAreNotDeletedOfflineNorByOthers) {
    const qint64 id = idOf(QStringLiteral("Starter Defense"));
    settings().exec(QStringLiteral("UPDATE Playbooks SET sync = 1, owner = 'coach' WHERE id = ?"),
                    {id});
    manager().deletePlaybook(id);
    EXPECT_EQ(lastAlert().second,
              QStringLiteral("You can't delete a playbook that's kept on Vantrel® Network without "
                             "an internet connection."));
    // The user name is all that changes between the two calls, so it alone turns the offline
    // refusal into the ownership one: 'assistant' isn't the 'coach' stored in the row.
    context->networkSession.username = QStringLiteral("assistant");
    manager().deletePlaybook(id);
    EXPECT_EQ(lastAlert().second,
              QStringLiteral("You can't delete a shared playbook not owned by you."));
    EXPECT_TRUE(exists(QStringLiteral("Starter_Defense.json")));
    EXPECT_EQ(registry().size(), 3u);
}

TEST_F(PlaybookNamingTest, AFileThatCannotBeDeletedKeepsItsRow) {
    const qint64 id = idOf(QStringLiteral("Starter Defense"));
    QFile::remove(path(QStringLiteral("Starter_Defense.json")));
    // A directory in the file's place makes the deletion fail without depending on file
    // permissions. The entry inside it keeps even a directory removal from succeeding.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Starter_Defense.json")));
    QDir(dir.path()).mkdir(QStringLiteral("Starter_Defense.json/inside"));
    manager().deletePlaybook(id);
    ASSERT_TRUE(alerts.press(QStringLiteral("Yes")));
    EXPECT_EQ(lastAlert().first, QStringLiteral("Can't remove playbook"));
    EXPECT_TRUE(lastAlert().second.startsWith(QStringLiteral("An error ocurred: ")));
    EXPECT_EQ(registry().size(), 3u);
}

TEST_F(PlaybookNamingTest, SessionDocumentIsResetInItsOwnFile) {
    Playbook* session = manager().openSessionPlaybook();
    ASSERT_TRUE(session);
    session->newPlay({{"id", 0}, {"name", "savedSessionPlay"}});
    ASSERT_TRUE(session->save());
    // The play has to be on disk first, or the empty list after the reset would prove nothing.
    EXPECT_EQ(readDocument(QStringLiteral("settings/session.json"))["plays"].size(), 1u);
    Playbook* fresh = manager().resetSession();
    EXPECT_EQ(fresh->getFilePath(), path(QStringLiteral("settings/session.json")));
    EXPECT_EQ(readDocument(QStringLiteral("settings/session.json"))["plays"], Json::array());
    // The reset must keep the path under settings/; using the bare file name would leave a second
    // document in the root.
    EXPECT_FALSE(exists(QStringLiteral("session.json")));
}
