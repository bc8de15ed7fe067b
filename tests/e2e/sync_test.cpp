// Two-way synchronisation of devices with a real vantrel-network on a loopback port.
#include <httplib.h>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "play_rows.h"
#include "store.h"
#include "support/console_capture.h"
#include "support/network_fixture.h"
#include "sync/playbook_sync.h"

using network_test::Device;
using network_test::waitFor;

namespace {

// Judges a sync by its last result alone, because progress results come before the final one. An
// empty list counts as failure, so a sync that reported nothing cannot pass.
bool succeeded(const std::vector<SyncResult>& results) {
    return !results.empty() && results.back().succeeded();
}

}  // namespace

// The helpers look at a sync from both ends: row() and modified() read what the device holds,
// serviceCopy() asks the service, and keep() and renamePlay() set up the state to be synchronised.
// Most tests that need two sides keep playbooks from one device and then synchronise a second one
// signed in as the same coach.
class SyncTest : public network_test::CoachTest {
protected:
    // Creates a playbook with `plays` plays on the device and keeps it on the service.
    qint64 keep(Device& d, const QString& name, int plays = 2) {
        // createPlaybook also makes the new playbook the active one. keepActive below relies on
        // that, since it is given only the device. After keep() the playbook stays active, so a
        // renamePlay that follows edits the one kept last.
        Playbook created = d.manager().createPlaybook(name);
        // Numbering starts at 1, so two plays are "Play 1" and "Play 2", the names that later
        // renames and set comparisons look for.
        for (int i = 1; i <= plays; ++i)
            created.newPlay({{"name", QStringLiteral("Play %1").arg(i).toStdString()}});
        created.save();
        return network_test::keepActive(d);
    }

    // "Book 1" to "Book `count`", one play each, kept on the service; their service ids.
    std::vector<qint64> keepBooks(Device& d, int count) {
        // The ids are in book order: ids[0] belongs to "Book 1". An index i therefore matches the
        // device file Book_(i+1).json, which the download tests depend on.
        std::vector<qint64> ids;
        for (int n = 1; n <= count; ++n)
            ids.push_back(keep(d, QStringLiteral("Book %1").arg(n), 1));
        return ids;
    }

    // Goes through the device's own network object, so the service must be running and the device
    // signed in. Only the "data" part of the answer is returned, which holds the plays and
    // updatedAt.
    Json serviceCopy(Device& d, qint64 networkId) {
        return d.last([&](auto cb) { d.network().get(networkId, cb); })["data"];
    }

    // Gives a null Json when no row has this file name, which the tests use to show that a
    // playbook is no longer registered. The file itself has to be checked separately.
    static Json row(Device& d, const QString& filename) {
        const auto rows = d.context->settings.rows(
            QStringLiteral("SELECT * FROM Playbooks WHERE filename = ?"), {filename});
        return rows.empty() ? Json() : rows.back();
    }

    // Comparing two of these times tells whether a sync rewrote the file or only touched its row.
    static QDateTime modified(Device& d, const QString& file) {
        return QFileInfo(d.dir.filePath(file)).lastModified();
    }

    // Renames play `playName` of the active document and saves it.
    static void renamePlay(Device& d, const std::string& playName, const std::string& newName) {
        // The document is edited in place through this pointer. The ASSERT macros need a void
        // function and leave only this helper: the test is marked as failed, but the caller runs
        // on.
        Playbook* active = d.manager().getActivePlaybook();
        ASSERT_TRUE(active);
        bool found = false;
        // There is no break, so each play with this name is renamed. In books made by keep() the
        // names are unique and exactly one changes.
        for (Json& play : active->data()["plays"])
            if (play["name"] == playName) {
                play["name"] = newName;
                found = true;
            }
        // A misspelt play name stops here. Otherwise the unchanged document would be saved and the
        // test would go on without the edit it is about.
        ASSERT_TRUE(found) << playName;
        ASSERT_TRUE(active->save());
    }

    // Puts `document` in the service's store as the playbook's content, as a faulty or hostile
    // client could have left it, with a later time so that devices fetch it.
    void storeOnService(qint64 id, const QByteArray& document) {
        // Opens the service's database file directly instead of sending a request, so content that
        // a normal client would not send can be put in place while the server is running.
        service::Store store(serviceDir.filePath(QStringLiteral("network.db")));
        ASSERT_TRUE(store.open(nullptr));
        service::rows::replaceDocument(store, id, document);
        // The number of changed rows must be 1, so an id unknown to the service fails here and
        // does not leave the test running against the old content.
        ASSERT_EQ(store.exec(QStringLiteral("UPDATE playbooks SET revision = revision + 1, "
                                            "updated_at = '2099-01-01 00:00:00.000' WHERE id = ?"),
                             {id}),
                  1);
    }

    // A set ignores the order of the plays, which a merge may change. It also folds equal names
    // together, so it cannot show that a play was doubled.
    static std::set<std::string> playNames(const Json& document) {
        std::set<std::string> names;
        for (const Json& play : document["plays"]) names.insert(play["name"]);
        return names;
    }
};

TEST_F(SyncTest, WithoutAPasswordNothingIsAskedAndTheAnswerComesLater) {
    auto d = device();
    // The answer waits 50 ms of the app's own time.
    const double start = d->timeline.now();
    const auto results = d->sync();
    EXPECT_GE(d->timeline.now() - start, 50);
    // Exactly one result is expected: the failure is the final answer and no progress comes before
    // it.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, SyncResult::Kind::failure);
    // The empty action sets this case apart from a refused log-in, which reports "login".
    EXPECT_TRUE(results[0].action.isEmpty());
    EXPECT_FALSE(d->manager().isBusy());
}

TEST_F(SyncTest, ARefusedLogInSaysWhySoTheCoachCanSignInAgain) {
    auto d = device();
    // The credentials are put straight into the session without signing in, so the sync itself
    // makes the log-in attempt that the service refuses.
    d->session().username = QStringLiteral("coach");
    d->session().password = QStringLiteral("changed elsewhere");
    const auto results = d->sync();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, SyncResult::Kind::failure);
    EXPECT_EQ(results[0].action, QStringLiteral("login"));
    EXPECT_EQ(results[0].errorCode, QStringLiteral("UnauthorizedError"));
    EXPECT_FALSE(d->manager().isBusy());
}

TEST_F(SyncTest, AFullSyncBringsEveryServicePlaybookAndSkipsTheUnchanged) {
    auto first = coachDevice();
    const qint64 trips = keep(*first, QStringLiteral("Trips"), 3);
    keep(*first, QStringLiteral("Goal Line"), 1);

    auto second = coachDevice();
    // Sampled from the callback that runs during the sync. By the time sync() returns the manager
    // is idle again, so looking afterwards would only ever show false.
    bool sawBusy = false;
    const auto results = second->sync(QStringLiteral("all"),
                                      [&] { sawBusy = sawBusy || second->manager().isBusy(); });
    ASSERT_TRUE(succeeded(results));
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(second->manager().isBusy());
    bool sawProgress = false;
    for (const SyncResult& r : results)
        if (!r.isFinal()) {
            sawProgress = true;
            // The total is the number of playbooks on the service, here Trips and Goal Line. The
            // current value is compared as a double because progress can lie between whole steps.
            EXPECT_EQ(r.total, 2);
            EXPECT_LE(r.current, 2.0);
        }
    EXPECT_TRUE(sawProgress);
    const Json tripsRow = row(*second, QStringLiteral("Trips.json"));
    EXPECT_EQ(tripsRow["sync"], 1);
    EXPECT_EQ(tripsRow["networkId"], trips);
    EXPECT_EQ(tripsRow["owner"], "coach");
    auto opened = second->manager().openPlaybook(QStringLiteral("Trips.json"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(playNames(opened->data()), (std::set<std::string>{"Play 1", "Play 2", "Play 3"}));

    // Same second on both sides: the copy stays as it is, the row is refreshed.
    const QDateTime before = modified(*second, QStringLiteral("Trips.json"));
    // The wrong value is planted on purpose: the service says the playbook is not shared. When it
    // returns to 0 while the file time stays the same, the row was refreshed without a download.
    second->context->settings.exec(
        QStringLiteral("UPDATE Playbooks SET shared = 1 WHERE filename = 'Trips.json'"));
    ASSERT_TRUE(succeeded(second->sync()));
    EXPECT_EQ(modified(*second, QStringLiteral("Trips.json")), before);
    EXPECT_EQ(row(*second, QStringLiteral("Trips.json"))["shared"], 0);

    // A time SQLite cannot read counts as a change.
    second->context->settings.exec(
        QStringLiteral("UPDATE Playbooks SET updatedAt = 'soon' WHERE filename = 'Trips.json'"));
    // With an unreadable time in the row the two versions cannot be compared, so the playbook is
    // fetched again: the file gets a new time and the row a proper updatedAt.
    ASSERT_TRUE(succeeded(second->sync()));
    EXPECT_NE(modified(*second, QStringLiteral("Trips.json")), before);
    EXPECT_NE(row(*second, QStringLiteral("Trips.json"))["updatedAt"], "soon");
}

TEST_F(SyncTest, RenamedOnTheServiceMovesTheCopyAndVanishedOnesGoSilently) {
    auto first = coachDevice();
    const qint64 trips = keep(*first, QStringLiteral("Trips"));
    const qint64 spread = keep(*first, QStringLiteral("Spread"));
    auto second = coachDevice();
    ASSERT_TRUE(succeeded(second->sync()));
    // Makes sure Spread really reached the second device, so that its absence at the end is the
    // work of the next sync.
    ASSERT_FALSE(row(*second, QStringLiteral("Spread.json")).is_null());

    // Both changes are made through the first device. The second learns of them only from the list
    // it gets in its next sync.
    EXPECT_EQ(first->last([&](auto cb) {
        first->network().rename(trips, QStringLiteral("Trips Right"), cb);
    })["success"],
              true);
    EXPECT_EQ(first->last([&](auto cb) { first->network().deletePlaybook(spread, cb); })["success"],
              true);

    // Counted before the sync because earlier steps may have shown alerts; only a new one would
    // break the rule that vanished playbooks go without a question.
    const std::size_t alertsBefore = second->alerts.shown().size();
    ASSERT_TRUE(succeeded(second->sync()));
    EXPECT_EQ(second->alerts.shown().size(), alertsBefore);
    // The space in the name becomes an underscore in the file name. The networkId is what ties the
    // renamed playbook to the copy the device already had.
    EXPECT_EQ(row(*second, QStringLiteral("Trips_Right.json"))["networkId"], trips);
    EXPECT_EQ(row(*second, QStringLiteral("Trips_Right.json"))["friendlyName"], "Trips Right");
    // One device copy per service playbook: the copy under the old name moved.
    EXPECT_TRUE(row(*second, QStringLiteral("Trips.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(second->dir.filePath(QStringLiteral("Trips.json"))));
    EXPECT_TRUE(row(*second, QStringLiteral("Spread.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(second->dir.filePath(QStringLiteral("Spread.json"))));
}

TEST_F(SyncTest, ThreeConflictsAreAskedOneAfterTheOther) {
    auto first = coachDevice();
    for (const char* name : {"Red", "Blue", "Gold"}) keep(*first, QString::fromLatin1(name));
    auto second = coachDevice();
    // These playbooks exist only on the device but have the names, and so the file names, of those
    // on the service. Each download therefore meets a file that is not its copy.
    for (const char* name : {"Red", "Blue", "Gold"})
        second->manager().createPlaybook(QString::fromLatin1(name));

    std::vector<QString> asked;
    bool twoOpen = false;
    const auto results = second->sync(QStringLiteral("all"), [&] {
        ScriptedAlerts& alerts = second->alerts;
        // At most one alert may be waiting beyond those already answered. After one answer, two
        // shown alerts are fine; a third would mean that two questions were open together.
        if (alerts.shown().size() > asked.size() + 1) twoOpen = true;
        if (const auto* open = alerts.current()) {
            EXPECT_EQ(open->title, QStringLiteral("Problem downloading playbook"));
            EXPECT_EQ(open->buttons,
                      (QStringList{QStringLiteral("Overwrite"), QStringLiteral("Delete"),
                                   QStringLiteral("Cancel")}));
            asked.push_back(open->text);
            alerts.press(QStringLiteral("Cancel"));
        }
    });
    EXPECT_FALSE(twoOpen);
    ASSERT_EQ(asked.size(), 3u);
    // The questions come in the order in which the playbooks were kept: Red first and Gold last.
    EXPECT_TRUE(asked[0].startsWith(
        QStringLiteral("Your Vantrel® Network playbook 'Red' already exists on this device")));
    EXPECT_TRUE(asked[2].contains(QStringLiteral("'Gold'")));
    ASSERT_TRUE(succeeded(results));
    // Cancel is not an error for the sync as a whole. It leaves the device's playbook as it was,
    // still unlinked from the service.
    EXPECT_EQ(row(*second, QStringLiteral("Blue.json"))["sync"], 0);
}

TEST_F(SyncTest, OverwriteAndDeleteAnswers) {
    auto first = coachDevice();
    const qint64 red = keep(*first, QStringLiteral("Red"), 3);
    const qint64 blue = keep(*first, QStringLiteral("Blue"));
    auto second = coachDevice();
    second->manager().createPlaybook(QStringLiteral("Red"));
    second->manager().createPlaybook(QStringLiteral("Blue"));
    // The answer depends on the playbook named in the text: Overwrite replaces the device's Red
    // with the service's, while Delete removes Blue from the service and leaves the device's Blue
    // alone.
    const auto results = second->sync(QStringLiteral("all"), [&] {
        if (const auto* open = second->alerts.current())
            second->alerts.press(open->text.contains(QStringLiteral("'Red'"))
                                     ? QStringLiteral("Overwrite")
                                     : QStringLiteral("Delete"));
    });
    ASSERT_TRUE(succeeded(results)) << results.back().errorCode.toStdString();
    EXPECT_EQ(row(*second, QStringLiteral("Red.json"))["networkId"], red);
    EXPECT_EQ(row(*second, QStringLiteral("Red.json"))["sync"], 1);
    // The device's own Red was created without adding a play, so three plays can only have come
    // from the service.
    EXPECT_EQ(second->manager().openPlaybook(QStringLiteral("Red.json"))->data()["plays"].size(),
              3u);
    EXPECT_EQ(row(*second, QStringLiteral("Blue.json"))["sync"], 0);
    EXPECT_EQ(second->last([&](auto cb) { second->network().get(blue, cb); })["error"],
              "NotFoundError");
}

TEST_F(SyncTest, EditsSavedWhileTheServiceWasDownGoUpWithTheNextActiveSync) {
    auto d = coachDevice();
    const qint64 id = keep(*d, QStringLiteral("Trips"), 2);
    // The server stops before the edit is saved, so "Slant" cannot have reached the service by the
    // time the sync fails.
    stopServer();
    renamePlay(*d, "Play 1", "Slant");
    const auto failed = d->sync(QStringLiteral("active"));
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(failed.back().status, 113);
    EXPECT_FALSE(d->manager().isBusy());
    // A second edit after the failed attempt. The next sync has to carry both, not just the one
    // that was pending when the service went away.
    renamePlay(*d, "Play 2", "Post");

    startServer(true);
    const auto results = d->sync(QStringLiteral("active"));
    ASSERT_TRUE(succeeded(results)) << results.back().errorCode.toStdString();
    // The sync sends edits up, yet its final result comes from the "get" step, which brings the
    // service's version back to the device.
    EXPECT_EQ(results.back().action, QStringLiteral("get"));
    EXPECT_EQ(playNames(serviceCopy(*d, id)), (std::set<std::string>{"Slant", "Post"}));
    EXPECT_EQ(playNames(d->manager().getActivePlaybook()->data()),
              (std::set<std::string>{"Slant", "Post"}));
    // The row takes over the service's time. With equal times, a later full sync sees the playbook
    // as unchanged and does not fetch it again.
    EXPECT_EQ(row(*d, QStringLiteral("Trips.json"))["updatedAt"], serviceCopy(*d, id)["updatedAt"]);
}

TEST_F(SyncTest, AfterAnUploadTheActiveDocumentIsTheFileAndNothingIsLeftToSend) {
    auto d = coachDevice();
    keep(*d, QStringLiteral("Trips"), 2);
    renamePlay(*d, "Play 1", "Slant");
    ASSERT_TRUE(succeeded(d->sync(QStringLiteral("active"))));
    // Asked for after the sync, so the comparison uses the document that the sync left active.
    Playbook* active = d->manager().getActivePlaybook();
    ASSERT_NE(active, nullptr);
    const auto file = d->manager().openPlaybook(QStringLiteral("Trips.json"));
    ASSERT_TRUE(file.has_value());
    // Compares the whole documents, not just the play names: any field that differs between memory
    // and disk fails here.
    EXPECT_EQ(active->data(), file->data());
    EXPECT_EQ(active->filename(), QStringLiteral("Trips.json"));
    EXPECT_EQ(playNames(active->data()), (std::set<std::string>{"Slant", "Play 2"}));
    // The confirmed version is the copy taken: with no edit since, nothing goes up.
    network_test::expectNothingToSend(*d);
}

TEST_F(SyncTest, AFullSyncUploadsUnsentEditsBeforeItDownloads) {
    auto d = coachDevice();
    const qint64 id = keep(*d, QStringLiteral("Trips"), 2);
    auto other = coachDevice();
    // Both devices start from the same version with "Play 1" and "Play 2", so that each can later
    // change a different play.
    ASSERT_TRUE(succeeded(other->sync()));

    stopServer();
    renamePlay(*d, "Play 1", "Slant");
    EXPECT_EQ(d->sync(QStringLiteral("active")).back().status, 113);
    startServer(true);
    // Meanwhile the other device changed the playbook on the service.
    other->manager().activatePlaybook(
        row(*other, QStringLiteral("Trips.json"))["id"].get<qint64>());
    // This edit reaches the service while the first device still holds "Slant" unsent, so both
    // sides now differ from the version they shared.
    renamePlay(*other, "Play 2", "Post");
    ASSERT_TRUE(succeeded(other->sync(QStringLiteral("active"))));

    // The session is offline after the failure: the full sync signs in again first.
    const auto results = d->sync();
    ASSERT_TRUE(succeeded(results)) << results.back().errorCode.toStdString();
    // The order matters here. Downloading first would replace the unsent edit and leave "Play 1"
    // and "Post"; uploading first lets the service combine both changes into "Slant" and "Post".
    EXPECT_EQ(playNames(d->manager().openPlaybook(QStringLiteral("Trips.json"))->data()),
              (std::set<std::string>{"Slant", "Post"}));
    EXPECT_EQ(playNames(serviceCopy(*d, id)), (std::set<std::string>{"Slant", "Post"}));
}

TEST_F(SyncTest, TwoDevicesEditingDifferentPlaysBothEndWithBoth) {
    auto a = coachDevice();
    keep(*a, QStringLiteral("Trips"), 2);
    auto b = coachDevice();
    ASSERT_TRUE(succeeded(b->sync()));
    // activatePlaybook takes the id of the device's own row, not the networkId of the playbook on
    // the service.
    b->manager().activatePlaybook(row(*b, QStringLiteral("Trips.json"))["id"].get<qint64>());

    renamePlay(*a, "Play 1", "Slant");
    renamePlay(*b, "Play 2", "Post");
    ASSERT_TRUE(succeeded(a->sync(QStringLiteral("active"))));
    ASSERT_TRUE(succeeded(b->sync(QStringLiteral("active"))));
    // The first device uploaded before "Post" was on the service, so it needs another sync to see
    // it. The second already received the combined version with its own upload.
    ASSERT_TRUE(succeeded(a->sync()));
    const std::set<std::string> both{"Slant", "Post"};
    EXPECT_EQ(playNames(a->manager().getActivePlaybook()->data()), both);
    EXPECT_EQ(playNames(b->manager().getActivePlaybook()->data()), both);
}

TEST_F(SyncTest, LogOutKeepsPlaybooksWithUnsentEditsOnThisDeviceAndSaysSoOnce) {
    auto d = coachDevice();
    const qint64 trips = keep(*d, QStringLiteral("Trips"), 2);
    keep(*d, QStringLiteral("Spread"));
    // Gold is kept last and is therefore active, so the rename below edits it through the active
    // document. Trips is edited through its file instead, and Spread stays unedited. This covers
    // an active and an inactive playbook with unsent edits, and one without.
    keep(*d, QStringLiteral("Gold"), 2);
    // Edits saved and not synchronised yet: neither playbook's copy on the service has them.
    renamePlay(*d, "Play 1", "Gold Slant");
    auto tripsCopy = d->manager().openPlaybook(QStringLiteral("Trips.json"));
    ASSERT_TRUE(tripsCopy);
    // The first play of the document is "Play 1". The edit is saved through an opened copy, so
    // Trips never becomes active.
    tripsCopy->data()["plays"][0]["name"] = "Trips Slant";
    ASSERT_TRUE(tripsCopy->save());
    const std::size_t alertsBefore = d->alerts.shown().size();

    d->manager().logOut();
    // Two playbooks are kept back, but only one message is shown for both.
    ASSERT_EQ(d->alerts.shown().size(), alertsBefore + 1);
    EXPECT_EQ(d->alerts.shown().back().text,
              QStringLiteral("Some playbooks had changes that were not yet on Vantrel® Network. "
                             "They were kept on this device."));
    // Spread had nothing unsent, so logging out removes both its row and its file.
    EXPECT_TRUE(row(*d, QStringLiteral("Spread.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(d->dir.filePath(QStringLiteral("Spread.json"))));
    for (const char* file : {"Trips.json", "Gold.json"}) {
        const Json kept = row(*d, QString::fromLatin1(file));
        ASSERT_FALSE(kept.is_null()) << file;
        EXPECT_EQ(kept["sync"], 0) << file;
        // A kept playbook loses its link: with sync 0 and networkId -1 it is a plain device
        // playbook, though its name and content stay.
        EXPECT_EQ(kept["networkId"], -1) << file;
    }
    EXPECT_EQ(row(*d, QStringLiteral("Trips.json"))["friendlyName"], "Trips");
    auto after = d->manager().openPlaybook(QStringLiteral("Trips.json"));
    ASSERT_TRUE(after);
    EXPECT_TRUE(playNames(after->data()).count("Trips Slant"));
    // The next scan, signed out, leaves them where they are.
    d->manager().getPlaybookList();
    EXPECT_FALSE(row(*d, QStringLiteral("Gold.json")).is_null());

    // Signed in again, the service's copy meets the device one and the coach is asked.
    d->signIn("coach", "pw-coach");
    // The unlinked copies now clash with the service's playbooks of the same names, as any device
    // playbook would. Each question is cancelled, which must leave both sides as they are.
    const auto results = d->sync(QStringLiteral("all"), [&] {
        if (d->alerts.current()) d->alerts.press(QStringLiteral("Cancel"));
    });
    ASSERT_TRUE(succeeded(results));
    EXPECT_TRUE(d->alerts.shown().back().text.contains(QStringLiteral("'Trips'")) ||
                d->alerts.shown().back().text.contains(QStringLiteral("'Gold'")));
    EXPECT_EQ(row(*d, QStringLiteral("Trips.json"))["sync"], 0);
    // The service still has the original names, which shows that "Trips Slant" was sent neither by
    // the log-out nor by the cancelled conflict.
    EXPECT_EQ(playNames(serviceCopy(*d, trips)), (std::set<std::string>{"Play 1", "Play 2"}));
}

TEST_F(SyncTest, CancellingTheLastConflictStillEndsTheSyncInFull) {
    auto first = coachDevice();
    keep(*first, QStringLiteral("Blue"));
    const qint64 spread = keep(*first, QStringLiteral("Spread"));
    auto second = coachDevice();
    second->manager().createPlaybook(QStringLiteral("Blue"));
    const auto cancel = [&] {
        if (second->alerts.current()) second->alerts.press(QStringLiteral("Cancel"));
    };
    // The first sync downloads Spread and leaves Blue unlinked, so the next one has a linked copy
    // to remove and a conflict to ask about.
    ASSERT_TRUE(succeeded(second->sync(QStringLiteral("all"), cancel)));
    ASSERT_EQ(row(*second, QStringLiteral("Spread.json"))["networkId"], spread);
    ASSERT_EQ(first->last([&](auto cb) { first->network().deletePlaybook(spread, cb); })["success"],
              true);

    // The service lists only Blue now, and its question is the last step.
    const auto results = second->sync(QStringLiteral("all"), cancel);
    ASSERT_TRUE(succeeded(results));
    EXPECT_EQ(results.back().kind, SyncResult::Kind::success);
    // Removing vanished copies is part of finishing a sync. It must still happen when the last
    // step is a cancelled question and not a download.
    EXPECT_TRUE(row(*second, QStringLiteral("Spread.json")).is_null());
    EXPECT_FALSE(QFileInfo::exists(second->dir.filePath(QStringLiteral("Spread.json"))));
    EXPECT_EQ(row(*second, QStringLiteral("Blue.json"))["sync"], 0);
    EXPECT_FALSE(second->manager().isBusy());
}

TEST_F(SyncTest, AFailedDownloadEndsTheSyncOnceWhenTheOthersAreWritten) {
    auto first = coachDevice();
    // Four more books than may be handed out in advance. If downloadsAhead were 8, there would be
    // 12 books: Book 9 at index 8 is lost and Books 10 to 12 follow it.
    constexpr int kBooks = PlaybookSync::downloadsAhead + 4;
    const std::vector<qint64> ids = keepBooks(*first, kBooks);
    auto second = coachDevice();
    // A separate blocking client lets the deletion finish inside the callback, before the sync can
    // go on. It uses the first device's session, since that coach owns the books.
    httplib::Client service("127.0.0.1", server->port());
    const httplib::Headers headers{
        {"Accept-Version", "2.0.0"},
        {"Vantrel-Application-Id", network_test::kAppId},
        {"Vantrel-Session-Id", first->session().sessionToken.toStdString()}};

    // By the first result the downloads handed to the workers are at most downloadsAhead: the
    // service loses the next one before it is asked for, with three to follow it.
    std::optional<std::size_t> lost;
    std::vector<SyncResult> finals;
    bool busyMeanwhile = true;
    std::vector<QString> missingAtTheEnd;
    second->manager().syncPlaybooks(QStringLiteral("all"), [&](const SyncResult& r) {
        // An empty value also means that the deletion has not been done yet, so it happens at the
        // first result only.
        if (!lost) {
            lost = PlaybookSync::downloadsAhead;
            // Checks that the sync has not got far yet. An ASSERT in this lambda leaves only the
            // lambda, not the test.
            ASSERT_LE(r.current, PlaybookSync::maxParallelDownloads);
            auto deleted = service.Delete("/api/playbooks/" + std::to_string(ids[*lost]), headers);
            ASSERT_TRUE(deleted && deleted->status == 200);
        }
        if (!r.isFinal()) {
            busyMeanwhile = busyMeanwhile && second->manager().isBusy();
            return;
        }
        finals.push_back(r);
        // The files are checked inside the callback, at the moment the final result arrives.
        // Looking after the wait would hide a sync that reports its end while other downloads are
        // still being written.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QString file = QStringLiteral("Book_%1.json").arg(i + 1);
            if (i != *lost && !QFileInfo::exists(second->dir.filePath(file)))
                missingAtTheEnd.push_back(file);
        }
    });
    ASSERT_TRUE(waitFor([&] { return !finals.empty(); }));
    // Anything still under way would answer within this time.
    waitFor([] { return false; }, 500);
    // One failed download gives one final result, even though other playbooks finish around it.
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].kind, SyncResult::Kind::failure);
    // The index counts from 0 and the book names from 1, hence the added 1.
    EXPECT_EQ(finals[0].failedPlaybooks, QStringList{QStringLiteral("Book %1").arg(*lost + 1)});
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(missingAtTheEnd.empty()) << missingAtTheEnd.size();
    EXPECT_FALSE(second->manager().isBusy());
}

TEST_F(SyncTest, ProgressMovesOnAfterEachPlaybookHeldUnchangedOrDownloaded) {
    auto first = coachDevice();
    keep(*first, QStringLiteral("Alpha"));
    keep(*first, QStringLiteral("Bravo"));
    keep(*first, QStringLiteral("Charlie"));
    auto second = coachDevice();
    ASSERT_TRUE(succeeded(second->sync()));
    // Bravo held on the device, Charlie changed on the service, Alpha as it was.
    second->context->settings.exec(
        QStringLiteral("UPDATE Playbooks SET status = 2 WHERE filename = 'Bravo.json'"));
    // Charlie was kept last and is still active on the first device, so this rename changes
    // Charlie and not Alpha or Bravo.
    renamePlay(*first, "Play 1", "Slant");
    ASSERT_TRUE(succeeded(first->sync(QStringLiteral("active"))));

    const auto results = second->sync();
    ASSERT_TRUE(succeeded(results));
    std::vector<double> steps;
    double before = 0;
    for (const SyncResult& r : results) {
        if (r.isFinal()) continue;
        EXPECT_EQ(r.total, 3);
        // Equal values are allowed, since several results may report the same position; only a
        // step back is wrong.
        EXPECT_GE(r.current, before) << "progress went back";
        before = r.current;
        // Keeps whole positions and drops repeats: 2.5 is cut to 2, differs from itself and is
        // skipped, while 2 reported twice is stored once. A whole 0 would be stored too, so the
        // expected 1, 2, 3 also means that no progress is reported at 0.
        if (r.current == double(qint64(r.current)) && (steps.empty() || steps.back() != r.current))
            steps.push_back(r.current);
    }
    EXPECT_EQ(steps, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(playNames(second->manager().openPlaybook(QStringLiteral("Charlie.json"))->data())
                    .count("Slant"));
}

TEST_F(SyncTest, AnActiveSyncWritesThePlaybookItSentWhateverIsActiveWhenTheAnswerComes) {
    auto d = coachDevice();
    Playbook notes = d->manager().createPlaybook(QStringLiteral("Notes"));
    notes.newPlay({{"name", "Reminder"}});
    ASSERT_TRUE(notes.save());
    // Must be read before Trips is kept, because that makes Trips the active playbook.
    const qint64 notesId = *d->manager().activeId();
    const qint64 trips = keep(*d, QStringLiteral("Trips"), 2);
    renamePlay(*d, "Play 1", "Slant");

    std::optional<SyncResult> final;
    // Called on the manager directly and not through sync(), which returns only when the sync has
    // ended. The switch to Notes has to fall between the request and its answer.
    d->manager().syncPlaybooks(QStringLiteral("active"), [&](const SyncResult& r) {
        if (r.isFinal()) final = r;
    });
    // Another playbook becomes active while the answer is on its way.
    d->manager().activatePlaybook(notesId);
    ASSERT_TRUE(waitFor([&] { return final.has_value(); }));
    ASSERT_TRUE(final->succeeded());

    // Notes would hold the plays of Trips if the answer were written into whichever playbook is
    // active when it comes.
    EXPECT_EQ(playNames(d->manager().openPlaybook(QStringLiteral("Notes.json"))->data()),
              (std::set<std::string>{"Reminder"}));
    EXPECT_EQ(playNames(d->manager().openPlaybook(QStringLiteral("Trips.json"))->data()),
              (std::set<std::string>{"Slant", "Play 2"}));
    // The sync writes Trips in the background and does not make it active again.
    EXPECT_EQ(d->manager().getActivePlaybookName(), QStringLiteral("Notes"));
    EXPECT_EQ(playNames(d->manager().getActivePlaybook()->data()),
              (std::set<std::string>{"Reminder"}));
    EXPECT_EQ(row(*d, QStringLiteral("Trips.json"))["updatedAt"],
              serviceCopy(*d, trips)["updatedAt"]);
}

TEST_F(SyncTest, TheRowOfADownloadedPlaybookIsStoredBeforeTheSyncGoesOn) {
    auto first = coachDevice();
    for (int n = 1; n <= 6; ++n) keep(*first, QStringLiteral("Book %1").arg(n), 1);
    auto second = coachDevice();
    std::vector<QString> unregistered;
    bool looked = false;
    second->manager().syncPlaybooks(QStringLiteral("all"), [&](const SyncResult& r) {
        // Waits for the first whole position of at least 1, when one playbook is finished and
        // others may still be on their way. After that one look, later results are ignored.
        if (looked || r.isFinal() || r.current < 1 || r.current != double(qint64(r.current)))
            return;
        looked = true;
        // Another connection sees what an exit at this moment would leave on the device.
        QSqlDatabase observer =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("observer"));
        // SQLite shows a second connection only committed data, so a row still waiting in an open
        // transaction counts as absent here.
        observer.setDatabaseName(second->dir.filePath(QStringLiteral("settings/settings.db")));
        ASSERT_TRUE(observer.open());
        for (int n = 1; n <= 6; ++n) {
            const QString file = QStringLiteral("Book_%1.json").arg(n);
            // A book not downloaded yet has neither file nor row, which is fine. Only a file
            // without a row is reported.
            if (!QFileInfo::exists(second->dir.filePath(file))) continue;
            QSqlQuery query(observer);
            query.prepare(QStringLiteral("SELECT count(*) FROM Playbooks WHERE filename = ?"));
            query.addBindValue(file);
            ASSERT_TRUE(query.exec() && query.next());
            if (query.value(0).toInt() == 0) unregistered.push_back(file);
        }
        observer.close();
    });
    ASSERT_TRUE(waitFor([&] { return !second->manager().isBusy(); }));
    // Done outside the callback because Qt wants no QSqlDatabase or QSqlQuery object of a
    // connection left when it is removed; those above ended with the lambda.
    QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    // Without this, a sync that never reached a whole position would pass with an empty list and
    // nothing checked.
    EXPECT_TRUE(looked);
    EXPECT_TRUE(unregistered.empty()) << unregistered.size() << " downloaded, not registered";
}

TEST_F(SyncTest, AFileWrittenBeforeItsRowIsTakenAgainRatherThanCopied) {
    auto first = coachDevice();
    const qint64 trips = keep(*first, QStringLiteral("Trips"));
    auto second = coachDevice();
    ASSERT_TRUE(succeeded(second->sync()));
    // As if the app had stopped between writing the file and registering it.
    second->context->settings.exec(QStringLiteral("DELETE FROM Playbooks WHERE networkId = ?"),
                                   {trips});
    ASSERT_TRUE(succeeded(second->sync()));
    EXPECT_EQ(row(*second, QStringLiteral("Trips.json"))["networkId"], trips);
    // Trips_1.json is the name a second copy would get if the file without a row were taken for a
    // different playbook.
    EXPECT_FALSE(QFileInfo::exists(second->dir.filePath(QStringLiteral("Trips_1.json"))));
}

TEST_F(SyncTest, ADownloadWithoutTheShapeOfAPlaybookIsRefusedAndTheOthersGoOn) {
    auto first = coachDevice();
    const qint64 trips = keep(*first, QStringLiteral("Trips"), 2);
    keep(*first, QStringLiteral("Spread"), 1);
    auto second = coachDevice();
    ASSERT_TRUE(succeeded(second->sync()));
    // Changes Spread, the playbook kept last. The second device then has one good download to take
    // next to the broken one.
    renamePlay(*first, "Play 1", "Curl");
    ASSERT_TRUE(succeeded(first->sync(QStringLiteral("active"))));
    // This is valid JSON, but "plays" is a number and not a list, so it is the shape and not the
    // parsing that must stop it.
    storeOnService(trips, R"({"plays":5})");

    // The second round shows that a refused version is not recorded as taken. If the row had
    // received its time, the playbook would count as unchanged and the second sync would succeed.
    for (int round = 1; round <= 2; ++round) {
        ConsoleCapture console;
        const auto results = second->sync();
        ASSERT_FALSE(results.empty());
        const SyncResult& final = results.back();
        EXPECT_EQ(final.kind, SyncResult::Kind::failure) << round;
        EXPECT_EQ(final.failedPlaybooks, QStringList{QStringLiteral("Trips")}) << round;
        EXPECT_TRUE(console.contains(QStringLiteral("(E) "))) << console.text().toStdString();
        // The refused download must not touch the copy on the device, which keeps its two plays
        // from the first sync.
        EXPECT_EQ(playNames(second->manager().openPlaybook(QStringLiteral("Trips.json"))->data()),
                  (std::set<std::string>{"Play 1", "Play 2"}));
        EXPECT_EQ(playNames(second->manager().openPlaybook(QStringLiteral("Spread.json"))->data()),
                  (std::set<std::string>{"Curl"}));
        EXPECT_FALSE(second->manager().isBusy());
    }
}

TEST_F(SyncTest, TheServiceGoneMidwayLeavesEveryCopyWholeAndTheNextSyncTakesTheRest) {
    auto first = coachDevice();
    constexpr int kBooks = PlaybookSync::downloadsAhead + 4;
    const std::vector<qint64> ids = keepBooks(*first, kBooks);
    auto second = coachDevice();
    ASSERT_TRUE(succeeded(second->sync()));
    // Each book had the single play "Play 1" and now has "Changed", so the name alone tells an old
    // copy from a new one.
    for (qint64 id : ids) storeOnService(id, R"({"plays":[{"id":1,"name":"Changed"}]})");

    // The service stops at the first result: at least the downloads not yet asked for fail.
    std::optional<SyncResult> final;
    bool stopped = false;
    second->manager().syncPlaybooks(QStringLiteral("all"), [&](const SyncResult& r) {
        if (!stopped) {
            stopped = true;
            stopServer();
        }
        if (r.isFinal()) final = r;
    });
    ASSERT_TRUE(waitFor([&] { return final.has_value(); }));
    EXPECT_EQ(final->kind, SyncResult::Kind::failure);
    // kBooks is downloadsAhead + 4, so at the first result at least four books have not been
    // requested and cannot arrive any more.
    EXPECT_GE(final->failedPlaybooks.size(), 4);
    EXPECT_TRUE(second->session().offline);
    EXPECT_FALSE(second->manager().isBusy());
    // Every device copy is the old one or the new one, and keeps its row.
    const auto copies = [&] {
        // Groups the device copies by their set of play names. For example, nine new and three old
        // copies give two entries with the counts 9 and 3.
        std::map<std::set<std::string>, int> count;
        for (int n = 1; n <= kBooks; ++n) {
            const QString file = QStringLiteral("Book_%1.json").arg(n);
            const auto copy = second->manager().openPlaybook(file);
            EXPECT_TRUE(copy) << file.toStdString();
            EXPECT_TRUE(row(*second, file).is_object()) << file.toStdString();
            if (copy) ++count[playNames(copy->data())];
        }
        return count;
    };
    const auto after = copies();
    // count() on a map is 0 or 1, so the sum is the number of expected groups present. A copy with
    // any other content would add another entry and make size() larger.
    EXPECT_EQ(after.size(), after.count({"Changed"}) + after.count({"Play 1"}));
    // The copies that kept the old play must be as many as the playbooks reported as failed: none
    // is lost unreported, and none is reported although it was written.
    EXPECT_EQ(after.count({"Play 1"}) ? after.at({"Play 1"}) : 0, final->failedPlaybooks.size());

    startServer(true);
    ASSERT_TRUE(succeeded(second->sync()));
    // One group holding all the books means that the second sync fetched what was left and kept
    // what the first had already written.
    EXPECT_EQ(copies(), (std::map<std::set<std::string>, int>{{{"Changed"}, kBooks}}));
}
