// Kills during writes: a child process saving a large playbook, running a full synchronisation
// or converting legacy databases is killed with SIGKILL at random moments. Afterwards every
// playbook opens and holds a whole state, the registry names files that exist, and the next
// run finishes the work without losing or doubling anything.
#include <csignal>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <random>

#include "document/document_shape.h"
#include "migration/legacy_schema.h"
#include "reliability/driver/large_playbook.h"
#include "reliability/reliability.h"
#include "support/network_fixture.h"
#include "support/program_run.h"

using network_test::Device;
using network_test::waitFor;
using reliability::readDocument;
using reliability::s;

namespace {

// Runs `program` and kills it with SIGKILL after `killAfterMs` unless it ended before.
struct ChildRun {
    // Standard output only, including what was read while waiting for `armed`.
    QByteArray out;
    bool killed = false;
    // Stays -1 when the child was killed, so a check for exit code 0 also fails for a run that hit
    // its time limit.
    int exitCode = -1;
};
// With `armed`, the time counts from the first output that holds it.
ChildRun runAndKill(const char* program, const QStringList& arguments, int killAfterMs,
                    const QMap<QString, QString>& environment = {}, const QByteArray& armed = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No bus exists at this path, so the child cannot reach the session bus of the machine that
    // runs the test.
    env.insert(s("DBUS_SESSION_BUS_ADDRESS"), s("unix:path=/nonexistent/vantrel-test-bus"));
    // The caller's entries go in last and win over the inherited ones.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(programPath(program), arguments);
    EXPECT_TRUE(process.waitForStarted()) << program;
    ChildRun run;
    QByteArray early;
    // The marker is searched in everything read so far, so one split over two reads is still
    // found. The wait also ends when the child closes or stays silent for 30 seconds; the kill
    // timer then starts without the marker.
    while (!armed.isEmpty() && !early.contains(armed) && process.waitForReadyRead(30000))
        early += process.readAllStandardOutput();
    if (!process.waitForFinished(killAfterMs)) {
        ::kill(pid_t(process.processId()), SIGKILL);
        run.killed = true;
        // The child must be gone before the caller looks at the folder, or files could still
        // change under the checks.
        EXPECT_TRUE(process.waitForFinished(20000));
    } else {
        run.exitCode = process.exitCode();
    }
    // What the loop above took is no longer in the process buffer, so it is put back in front;
    // `lastSaved` needs the lines in their order.
    run.out = early + process.readAllStandardOutput();
    return run;
}

// The registry's rows, read straight from the settings database; nothing when it cannot be read.
std::optional<std::vector<Json>> registryRows(const QString& documents) {
    // Stays without a value when opening or the query fails; a registry that reads well but has no
    // rows gives an empty vector instead. `checkRegistry` counts only the first as damage.
    std::optional<std::vector<Json>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(s("QSQLITE"), s("reliability_registry"));
        // Opened for writing, as the next start opens it: a transaction the kill cut short is
        // rolled back first (a read-only connection cannot, and would read nothing).
        db.setDatabaseName(QDir(documents).filePath(s("settings/settings.db")));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(s("SELECT id, filename, friendlyName, status, sync, networkId FROM "
                             "Playbooks"))) {
                rows.emplace();
                while (query.next())
                    rows->push_back(Json{{"id", query.value(0).toLongLong()},
                                         {"filename", query.value(1).toString().toStdString()},
                                         {"friendlyName", query.value(2).toString().toStdString()},
                                         {"status", query.value(3).toInt()},
                                         {"sync", query.value(4).toInt()},
                                         {"networkId", query.value(5).toLongLong()}});
            }
        }
    }
    // The connection can be removed only once the `QSqlDatabase` and the query on it are
    // destroyed, which is why both live in the inner block. The name is then free for the next
    // call.
    QSqlDatabase::removeDatabase(s("reliability_registry"));
    return rows;
}

// Damage the registry and files show: a row whose file does not open, a playbook file in the
// root that does not open. Files without a row and rows without a file are counted apart.
struct RegistryCheck {
    // Counts findings, not files: a playbook in the root that has a row and does not open is found
    // by both loops and adds 2.
    int damaged = 0;
    int unregistered = 0;
    int rowsWithoutFile = 0;
    std::string detail;
};
RegistryCheck checkRegistry(const QString& documents) {
    RegistryCheck check;
    QSet<QString> named;
    const auto rows = registryRows(documents);
    // Without rows there is nothing to match files against, so the check ends here with one damage
    // and the other counts at 0.
    if (!rows) {
        ++check.damaged;
        check.detail += "the registry cannot be read\n";
        return check;
    }
    for (const Json& row : *rows) {
        const QString file = QString::fromStdString(row["filename"].get<std::string>());
        // Noted before the file is looked at, so that a damaged file with a row is not also
        // counted as unregistered.
        named.insert(file);
        if (!QFile::exists(QDir(documents).filePath(file))) {
            // A playbook being created when the app stopped: the next start drops the row.
            ++check.rowsWithoutFile;
            check.detail += "row without its file: " + file.toStdString() + "\n";
        } else if (!readDocument(QDir(documents).filePath(file))) {
            ++check.damaged;
            check.detail += "row whose file does not open: " + file.toStdString() + "\n";
        }
    }
    // Looks from the files' side, in the root folder only. The two checks are independent: an
    // unreadable file without a row adds to both counts.
    for (const QString& file : QDir(documents).entryList({s("*.json")}, QDir::Files)) {
        if (!readDocument(QDir(documents).filePath(file))) {
            ++check.damaged;
            check.detail += "unreadable file: " + file.toStdString() + "\n";
        }
        if (!named.contains(file)) {
            ++check.unregistered;
            check.detail += "file without a row: " + file.toStdString() + "\n";
        }
    }
    return check;
}

// The number in the last "saved " line, or `before` when the child announced nothing. With "saved
// 7" and then "saved 8" the result is 8, the text after the six characters of the prefix.
int lastSaved(const QByteArray& out, int before) {
    int last = before;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("saved ")) last = line.mid(6).toInt();
    return last;
}

}  // namespace

// All kills hit the same folder one after another, so each run starts on what the previous kill
// left. Inside the loop the playbook and the registry are only read, through `checkRegistry`; the
// repair is left to the next start. Rows without a file are therefore tolerated between kills and
// must be gone only after the `vantrel-tool` run at the end.
TEST(KillDuringSave, EverySaveIsWholeAndTheRegistryMatchesTheFiles) {
    QTemporaryDir documents;
    // This run is meant to end by itself; the 60 seconds are only a limit, and reaching it fails
    // the test.
    const ChildRun prepared =
        runAndKill("reliability-save-driver", {documents.path(), s("--prepare")}, 60000);
    ASSERT_FALSE(prepared.killed);
    ASSERT_EQ(prepared.exitCode, 0) << prepared.out.toStdString();

    const int kills = reliability::scaled(20, 220);
    // The fixed seed draws the same delays each time the test runs; where in the child's work they
    // land still depends on the machine.
    std::mt19937 random(19);
    std::uniform_int_distribution<int> moment(30, 900);
    // `saved` is the revision last read from the file, the fallback for a run that is killed
    // before it announces one. It starts at 1 for the prepared playbook.
    int saved = 1, survived = 0, damaged = 0, unregistered = 0, rowsWithoutFile = 0, midSave = 0;
    for (int k = 0; k < kills; ++k) {
        // Most kills come while saves follow one another; every fifth one during the start.
        const bool duringStart = k % 5 == 4;
        // A normal round waits for the first announced save and then 10 to 300 ms (30 / 3 to 900 /
        // 3). A start round, k = 4, 9, 14 and so on, has no marker and counts 30 to 900 ms from
        // the launch.
        const ChildRun run = runAndKill("reliability-save-driver", {documents.path()},
                                        duringStart ? moment(random) : moment(random) / 3, {},
                                        duringStart ? QByteArray() : QByteArray("saved "));
        // The driver has to be at work until the signal comes; an exit of its own, even a clean
        // one, would mean that nothing was interrupted.
        ASSERT_TRUE(run.killed) << "the driver stopped by itself: " << run.out.toStdString();
        const int announced = lastSaved(run.out, saved);
        const auto season = readDocument(documents.filePath(s("Season.json")));
        // No value both when the file does not open and when it opens without one consistent
        // revision. With 12 announced, 12 and 13 pass: 13 was written but its line had not come
        // out. 11 would be a lost save.
        const auto revision = season ? large_playbook::revisionOf(*season) : std::nullopt;
        // The file holds the last announced save or the one under way when the kill came.
        const bool whole = revision && (*revision == announced || *revision == announced + 1);
        EXPECT_TRUE(whole) << "kill " << k << ": announced " << announced << ", file holds "
                           << (revision ? std::to_string(*revision) : "no whole revision");
        if (revision && *revision == announced + 1) ++midSave;
        const RegistryCheck registry = checkRegistry(documents.path());
        EXPECT_EQ(registry.damaged, 0) << "kill " << k << "\n" << registry.detail;
        // One bad round can add several damages but takes away only one survival, so the two
        // figures need not add up to the number of kills.
        damaged += (whole ? 0 : 1) + registry.damaged;
        unregistered += registry.unregistered;
        rowsWithoutFile += registry.rowsWithoutFile;
        survived += whole && registry.damaged == 0 ? 1 : 0;
        // Taken from the file, not from the output: after "saved 12" with 13 in the file, a next
        // run killed during its start must be measured against 13.
        if (revision) saved = *revision;
    }
    // The app starts on what is left, with one active playbook.
    const ProgramRun list =
        runProgram("vantrel-tool", {s("--documents"), documents.path(), s("list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // With exceptions off, output that is not JSON gives a discarded value, and the search for the
    // file name below fails instead of the parser throwing.
    const Json listed = Json::parse(list.out.toStdString(), nullptr, false);
    // Counts rows whose lowest status bit is set. A registry that cannot be read gives no rows,
    // hence 0, and fails the check too.
    int active = 0;
    for (const Json& row : registryRows(documents.path()).value_or(std::vector<Json>()))
        active += row["status"].get<int>() & 1;
    EXPECT_EQ(active, 1);
    // Stricter than in the loop: after a complete start even a row without its file is an error.
    const RegistryCheck started = checkRegistry(documents.path());
    EXPECT_EQ(started.damaged + started.unregistered + started.rowsWithoutFile, 0)
        << started.detail;
    EXPECT_TRUE(listed.dump().find("Season.json") != std::string::npos) << listed.dump();
    // The sum over all kills, judged once here; the loop itself does not fail on such a file.
    EXPECT_EQ(unregistered, 0) << "files left without a registry row";
    reliability::figure("save.kills", kills);
    reliability::figure("save.killsSurvived", survived);
    reliability::figure("save.killsFoundANewerFileThanAnnounced", midSave);
    reliability::figure("save.playbooksDamaged", damaged);
    reliability::figure("save.filesWithoutRow", unregistered);
    reliability::figure("save.rowsWithoutFileUntilTheNextStart", rowsWithoutFile);
}

class KillDuringSync : public network_test::NetworkTest {};

// Two devices share one account: `other` lives in the test process and talks to the service
// directly, while the device under test is the folder that the killed `vantrel-tool` runs work on.
// The service itself is not killed.
TEST_F(KillDuringSync, AKilledFullSyncLeavesWholeCopiesAndTheNextOneConverges) {
    registerUser("coach");
    // The coach's other device puts five playbooks on the service and changes them between kills.
    Device other(endPoint);
    other.signIn("coach", "pw-coach");
    std::vector<qint64> ids;
    for (int b = 1; b <= 5; ++b) {
        Playbook book = other.manager().createPlaybook(QStringLiteral("Book %1").arg(b));
        Json plays = large_playbook::plays(b);
        // Keeps the first 30 plays; the generator must supply at least that many for this iterator
        // to be valid.
        plays.erase(plays.begin() + 30, plays.end());
        book.set({{"plays", plays}});
        for (Json& play : book.data()["plays"])
            play["name"] = "B" + std::to_string(b) + " " + play["name"].get<std::string>();
        ASSERT_TRUE(book.save());
        std::optional<SyncResult> final;
        // The callback can also report results that are not final, so only a final one ends the
        // wait. The active playbook is taken to be the one just created.
        other.manager().keepPlaybook(*other.manager().activeId(), [&](const SyncResult& r) {
            if (r.isFinal()) final = r;
        });
        ASSERT_TRUE(waitFor([&] { return final.has_value(); }));
        ASSERT_TRUE(final->succeeded());
        // The order matters: position b - 1 belongs to "Book b", and the file names below are
        // worked out from it.
        ids.push_back(jsonutil::integer(final->data, "id"));
    }

    QTemporaryDir documents;
    const QMap<QString, QString> password{{s("VANTREL_PASSWORD"), s("pw-coach")}};
    const QStringList base{s("--documents"), documents.path(), s("--api"), endPoint};
    const ChildRun login =
        runAndKill("vantrel-tool", base + QStringList{s("login"), s("coach")}, 60000, password);
    ASSERT_EQ(login.exitCode, 0) << login.out.toStdString();
    const QStringList sync = base + QStringList{s("sync"), s("--mode"), s("all")};
    // One undisturbed synchronisation first, so that all five files are on the device before the
    // loop opens and edits them.
    const ChildRun first = runAndKill("vantrel-tool", sync, 120000, password);
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();

    std::map<qint64, std::set<std::string>> added;  // plays added since, by service id
    const int kills = reliability::scaled(10, 200);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> moment(40, 1500);
    int survived = 0, damaged = 0, midSync = 0;
    for (int k = 0; k < kills; ++k) {
        // A play added on the other device, one on this device (every third kill).
        const qint64 id = ids[std::size_t(k) % ids.size()];
        const std::string otherPlay = "Other " + std::to_string(k);
        // Sends only the new play, not the whole list.
        const Json change{{"plays", Json::array({Json{{"_new", true}, {"name", otherPlay}}})}};
        ASSERT_EQ(other.last([&](auto cb) { other.network().update(id, change, cb); })["success"],
                  true);
        // Recorded only after the service accepted it, so that a play counted as lost later was
        // really there.
        added[id].insert(otherPlay);
        if (k % 3 == 0) {
            const QString file =
                QStringLiteral("Book_%1.json").arg(std::size_t(k) % ids.size() + 1);
            // The file can be edited here because the previous child has ended; `runAndKill` waits
            // for that.
            auto opened = Playbook::open(documents.filePath(file), documents.path());
            ASSERT_TRUE(opened.playbook) << file.toStdString();
            const std::string devicePlay = "Device " + std::to_string(k);
            opened.playbook->newPlay({{"name", devicePlay}});
            ASSERT_TRUE(opened.playbook->save());
            added[id].insert(devicePlay);
        }
        // The time counts from the launch, and a quick synchronisation may finish first. Such a
        // round is still checked for damage but does not count as a kill.
        const ChildRun run = runAndKill("vantrel-tool", sync, moment(random), password);
        midSync += run.killed ? 1 : 0;
        const RegistryCheck registry = checkRegistry(documents.path());
        EXPECT_EQ(registry.damaged, 0) << "kill " << k << "\n" << registry.detail;
        damaged += registry.damaged;
        survived += run.killed && registry.damaged == 0 ? 1 : 0;
    }
    // Whatever the kills left half done has to be settled by this single complete run.
    const ChildRun last = runAndKill("vantrel-tool", sync, 120000, password);
    ASSERT_EQ(last.exitCode, 0) << last.out.toStdString();

    int lost = 0, duplicates = 0, diverged = 0;
    for (std::size_t b = 0; b < ids.size(); ++b) {
        const Json service = other.last([&](auto cb) { other.network().get(ids[b], cb); })["data"];
        const auto device =
            readDocument(documents.filePath(QStringLiteral("Book_%1.json").arg(b + 1)));
        ASSERT_TRUE(device);
        // `lost` and `duplicates` are measured on the service's copy only; the comparison of
        // contents below carries the result over to the device. 33 plays with 32 different names
        // make one duplicate.
        const auto names = reliability::playNames(service);
        for (const std::string& name : added[ids[b]]) lost += names.contains(name) ? 0 : 1;
        duplicates += int(service["plays"].size() - names.size());
        const bool same = reliability::content(service) == reliability::content(*device);
        diverged += same ? 0 : 1;
        EXPECT_TRUE(same) << "Book " << b + 1;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(duplicates, 0);
    const RegistryCheck registry = checkRegistry(documents.path());
    EXPECT_EQ(registry.damaged + registry.unregistered, 0) << registry.detail;
    // Each service playbook once, nothing numbered beside it.
    EXPECT_EQ(QDir(documents.path()).entryList({s("Book_*.json")}, QDir::Files).size(), 5u)
        << QDir(documents.path()).entryList({s("*.json")}).join(s(", ")).toStdString();
    // Reports the kills that met a running child, not the number of rounds.
    reliability::figure("sync.kills", midSync);
    reliability::figure("sync.killsSurvived", survived);
    reliability::figure("sync.playbooksDamaged", damaged);
    reliability::figure("sync.editsLost", lost);
    reliability::figure("sync.duplicatePlays", duplicates);
    reliability::figure("sync.notConverged", diverged);
}

// An undisturbed conversion of the same files sets the expected contents. The kills then work on a
// copy that is carried from one kill to the next until its conversion is done, when a new copy
// takes its place.
TEST(KillDuringConversion, NoLegacyFileGoesBeforeItsDocumentIsWholeAndTheNextRunFinishes) {
    // Six large legacy playbooks and their conversion by an undisturbed run.
    QTemporaryDir pristine, reference;
    const int files = 6;
    for (int i = 1; i <= files; ++i) {
        const QString name = QStringLiteral("Week %1").arg(i);
        auto db =
            legacy_schema::LegacyDatabase::create(pristine.filePath(name + s(".vpb")), 2, name);
        ASSERT_TRUE(db);
        ASSERT_TRUE(legacy_schema::fillSample(*db, {.plays = 25, .shuffleSeed = unsigned(i)}));
    }
    // `QFile::copy` does not overwrite, so the target must not hold these names yet; each caller
    // passes a new folder.
    const auto copyAll = [&](const QString& into) {
        for (const QString& file : QDir(pristine.path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(pristine.filePath(file), QDir(into).filePath(file)));
    };
    copyAll(reference.path());
    const QStringList migrate{s("migrate")};
    const ChildRun whole = runAndKill(
        "vantrel-tool", QStringList{s("--documents"), reference.path()} + migrate, 120000);
    ASSERT_EQ(whole.exitCode, 0) << whole.out.toStdString();
    // Keyed by the name of the converted file, so that the loop can compare each document by its
    // own name.
    std::map<QString, Json> expected;
    for (int i = 1; i <= files; ++i) {
        const QString json = QStringLiteral("Week_%1.json").arg(i);
        const auto doc = readDocument(reference.filePath(json));
        ASSERT_TRUE(doc) << json.toStdString();
        expected[json] = reliability::content(*doc);
    }

    const int kills = reliability::scaled(12, 200);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> moment(20, 1200);
    int survived = 0, damaged = 0, midConversion = 0, rounds = 0;
    // Held by pointer because a finished round replaces the folder; the old one is deleted with
    // its object.
    auto work = std::make_unique<QTemporaryDir>();
    copyAll(work->path());
    for (int k = 0; k < kills; ++k) {
        const ChildRun run = runAndKill(
            "vantrel-tool", QStringList{s("--documents"), work->path()} + migrate, moment(random));
        int broken = 0;
        int left = 0;
        // Three states are allowed for each playbook: only the legacy file, both files, or only
        // the document. Neither file means the playbook is lost.
        for (int i = 1; i <= files; ++i) {
            const QString legacy = QStringLiteral("Week %1.vpb").arg(i);
            const QString json = QStringLiteral("Week_%1.json").arg(i);
            const bool legacyThere = QFile::exists(work->filePath(legacy));
            left += legacyThere ? 1 : 0;
            if (QFile::exists(work->filePath(json))) {
                const auto doc = readDocument(work->filePath(json));
                // A document is whole once written; the legacy file may still be there.
                if (!doc || reliability::content(*doc) != expected[json]) {
                    ++broken;
                    ADD_FAILURE() << "kill " << k << ": " << json.toStdString() << " is not whole";
                }
            } else if (!legacyThere) {
                ++broken;
                ADD_FAILURE() << "kill " << k << ": " << legacy.toStdString()
                              << " went before its document was written";
            }
            // A conversion cut short must not make the next run take the legacy file for a bad one
            // and move it to this folder.
            if (QFile::exists(work->filePath(s("invalid/") + legacy))) {
                ++broken;
                ADD_FAILURE() << "kill " << k << ": " << legacy.toStdString() << " set aside";
            }
        }
        damaged += broken;
        // A kill that comes after the last legacy file has gone interrupted no conversion and is
        // left out of both figures.
        if (run.killed && left > 0) {
            ++midConversion;
            survived += broken == 0 ? 1 : 0;
        }
        // Also reached by a kill that lands just after the last legacy file went, so by then each
        // document must already have its row.
        if (left == 0 || !run.killed) {
            // Done: every playbook once, registered, and nothing numbered beside it.
            ++rounds;
            const RegistryCheck registry = checkRegistry(work->path());
            EXPECT_EQ(registry.damaged + registry.unregistered, 0) << registry.detail;
            const QStringList converted = QDir(work->path()).entryList({s("*.json")}, QDir::Files);
            // More than six means that a repeated conversion wrote a second document instead of
            // recognising the first.
            EXPECT_EQ(converted.size(), files) << converted.join(s(", ")).toStdString();
            work = std::make_unique<QTemporaryDir>();
            copyAll(work->path());
        }
    }
    reliability::figure("conversion.kills", midConversion);
    reliability::figure("conversion.killsSurvived", survived);
    reliability::figure("conversion.playbooksDamaged", damaged);
    reliability::figure("conversion.roundsFinished", rounds);
}
