// Two-way synchronisation of the playbooks kept on Vantrel Network.
#include <deque>
#include <QSet>
#include <QTimer>

#include "document/file_key.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"
#include "sync/confirmed_copies.h"

namespace {

// Carries both keys because callers test them separately: isSuccess reads "success" and isFailure
// reads "error", so an answer lacking the second would count as unfinished.
Json failure() {
    return Json{{"success", false}, {"error", true}};
}

// A missing "success" counts as false.
bool isSuccess(const Json& result) {
    return result.value("success", Json(false)) == Json(true);
}

// An "error" holding a text counts as a failure too; a missing, false or null one does not. An
// answer that is neither success nor failure is an interim one, such as download progress, and the
// final answer is still to come.
bool isFailure(const Json& result) {
    const auto error = result.find("error");
    return error != result.end() && *error != Json(false) && !error->is_null();
}

}  // namespace

// One running full synchronisation; shared by the callbacks of its requests.
struct PlaybookManager::FullSync {
    SyncCallback callback;
    std::size_t total = 0;
    // Items that are finished, whether downloaded, skipped, cancelled or failed. The run ends when
    // this reaches `total`.
    std::size_t handled = 0;
    // The service's list as received. Its positions are the item numbers used by the jobs,
    // `conflicts`, `rows` and `changed`.
    Json playbooks = Json::array();
    // Work started in list order, at most maxParallelDownloads at once.
    struct Job {
        std::size_t item;
        std::optional<Json> changes;  // edits of the device copy to upload first
        bool deleteOnService = false;
    };
    std::deque<Job> waiting;
    // Jobs started whose final answer has not come: pumpDownloads adds one, itemResult takes it
    // off again.
    int running = 0;
    // Items whose file belongs to a row with `sync` 0. They enter `waiting` after the user has
    // chosen to overwrite or delete.
    std::deque<std::size_t> conflicts;
    bool conflictOpen = false;
    // Per item: the registry row found by file name (or null), whether it changed on the
    // service, and the document made from the list record.
    std::vector<Json> rows;
    std::vector<bool> changed;

    // The registry writes of downloads share one transaction while nothing waits for the user;
    // it is committed before a question, at a failure and at the end.
    SettingsDb* settings = nullptr;
    // True only after transaction() reported success, so commitBatch does not commit a transaction
    // this run did not open.
    bool batchOpen = false;
    // Can be called before any write: it does nothing while a batch is open, and while a question
    // is open the writes go through one by one.
    void beginBatch() {
        if (!batchOpen && !conflictOpen && settings) batchOpen = settings->transaction();
    }
    void commitBatch() {
        if (batchOpen) settings->commit();
        batchOpen = false;
    }
    // The callbacks of the requests share ownership of this object. If the last of them is dropped
    // before the run has ended, the grouped writes are still committed here.
    ~FullSync() { commitBatch(); }
};

// Needs the active playbook and, for a kept one, the confirmed copy on disk, so callers replace
// both before they call it. With no active playbook it leaves the versions as they were.
void PlaybookManager::startVersionBase() {
    Playbook* active = getActivePlaybook();
    if (!active) return;
    const Json state = active->convertToTable();
    m_versions.start(state);
    // Uploads start from what the service confirmed last, which may be older than the file
    // when an earlier upload did not get through.
    if (m_activeId) {
        const auto found = row(*m_activeId);
        if (found && jsonutil::integer(*found, "sync") == 1) {
            if (auto copy = confirmed_copies::load(m_files.documentsDirectory(),
                                                   jsonutil::integer(*found, "networkId")))
                m_versions.setConfirmed(*copy);
        }
    }
}

void PlaybookManager::takeSnapshot() {
    if (Playbook* active = getActivePlaybook()) m_versions.takeSnapshot(active->convertToTable());
}

// Puts a device playbook on the service in three steps: create it there, mark the row as kept,
// then fetch the service's copy over the local file. The row is marked before the fetch, so a
// failed fetch leaves it linked to its service id.
void PlaybookManager::keepPlaybook(qint64 id, SyncCallback callback) {
    const auto rows = m_settings.rows(
        QStringLiteral("SELECT friendlyName name, filename FROM Playbooks WHERE id = ?"), {id});
    auto opened =
        rows.empty() ? std::nullopt : openPlaybook(jsonutil::scalarText(rows.front(), "filename"));
    if (!opened) {
        // Deferred to the event loop so that the callback runs after keepPlaybook has returned, as
        // it would for a network answer. Passing `this` as context drops the call if the manager
        // is destroyed first.
        QTimer::singleShot(0, this, [callback] {
            if (callback) callback(Json{{"success", false}, {"error", true}});
        });
        return;
    }
    const QString filename = jsonutil::scalarText(rows.front(), "filename");
    // Sharing and ownership details are taken out of the document before it is sent, so the new
    // service playbook does not inherit them from an earlier one.
    opened->unset({QStringLiteral("sharings"), QStringLiteral("shared"), QStringLiteral("owner"),
                   QStringLiteral("ownerId")});
    m_network.create(opened->convertToTable(), [this, id, filename, callback](const Json& result) {
        if (!isSuccess(result)) {
            if (callback) callback(result);
            return;
        }
        const qint64 networkId = jsonutil::integer(result["data"], "id");
        m_settings.exec(
            QStringLiteral("UPDATE Playbooks SET sync = 1, owner = ?, networkId = ? WHERE id = ?"),
            {m_session.username, networkId, id});
        // The device copy still carries its local ids: the service's copy replaces it, so that
        // later change sets name the service's records.
        m_network.get(networkId, [this, id, filename, networkId, callback](const Json& answer) {
            if (isSuccess(answer) && answer["data"].is_object() &&
                answer["data"].contains("name")) {
                const Json& data = answer["data"];
                Playbook copy(data, m_files.documentsDirectory());
                // The row still names this file, so the service's copy must be written under the
                // same name and not under one made from its data.
                copy.setFilename(filename);
                // The confirmed copy is taken from the saved file, so it is renewed only after the
                // save succeeded.
                if (copy.save())
                    confirmed_copies::keepSaved(m_files.documentsDirectory(), networkId,
                                                copy.getFilePath());
                // Stored as the service wrote it, because serviceMovedOn later compares this text
                // exactly.
                m_settings.exec(QStringLiteral("UPDATE Playbooks SET updatedAt = ? WHERE id = ?"),
                                {jsonutil::scalarText(data, "updatedAt"), id});
                // The active playbook in memory still has the local ids. It is dropped first,
                // since startVersionBase takes its state from getActivePlaybook.
                if (m_activeId && *m_activeId == id) {
                    m_active.reset();
                    startVersionBase();
                }
            }
            if (callback && (isSuccess(answer) || isFailure(answer))) callback(answer);
        });
    });
}

// Removes the playbooks kept on the service from the device along with the account; rows whose
// `sync` is not 1 stay.
void PlaybookManager::logOut() {
    m_network.logout();
    m_settings.clearAccount();
    for (const Json& kept :
         m_settings.rows(QStringLiteral("SELECT id FROM Playbooks WHERE sync = 1;")))
        deletePlaybook(jsonutil::integer(kept, "id"), true);
}

// m_busy is set here and cleared by whichever path ends the synchronisation, so a new way out of
// the functions below must clear it too. Any mode other than "active" means a full
// synchronisation.
void PlaybookManager::syncPlaybooks(const QString& mode, SyncCallback callback) {
    if (!m_network.hasValidSession()) {
        m_timeline.performWithDelay(50, [callback] {
            if (callback) callback(Json{{"error", true}});
        });
        return;
    }
    m_busy = true;
    // Holds its own copies of the mode and callback, because it may run after the login has been
    // answered, when this call is long over.
    const auto run = [this, mode, callback] {
        if (mode == QStringLiteral("active"))
            syncActive(callback);
        else
            syncAll(callback);
    };
    if (!m_session.offline) {
        run();
        return;
    }
    // An interim login answer does nothing and leaves m_busy set until the final one arrives.
    m_network.login(m_session, [this, run, callback](const Json& result) {
        if (isSuccess(result)) {
            run();
        } else if (isFailure(result)) {
            m_busy = false;
            if (callback) callback(Json{{"error", true}});
        }
    });
}

void PlaybookManager::syncActive(const SyncCallback& callback) {
    Playbook* active = getActivePlaybook();
    std::optional<Json> record;
    if (active && m_activeId) {
        takeSnapshot();
        for (const Json& entry : m_playbookList)
            if (jsonutil::integer(entry, "id") == *m_activeId) record = entry;
        // The list in memory may lack the active playbook; the registry row then supplies `sync`
        // and `networkId`.
        if (!record) record = row(*m_activeId);
    }
    // `record` is set only when `active` is not null, so past this check `active` can be
    // dereferenced.
    if (!record || jsonutil::integer(*record, "sync") != 1) {
        m_busy = false;
        if (callback) callback(Json{{"error", true}});
        return;
    }
    // The whole difference from the confirmed version, not only the newest snapshot: edits
    // saved while an earlier upload failed go up too.
    auto changes = m_versions.pendingChanges(active->convertToTable());
    // Without changes no request is made, and the callback gets an error answer rather than a
    // success.
    if (!changes) {
        m_busy = false;
        if (callback) callback(Json{{"error", true}});
        return;
    }
    upload(jsonutil::integer(*record, "networkId"), *changes, callback);
}

// Sends the changes, then fetches the whole document back, so that the device holds what the
// service made of them. The callback receives the answer of the last request made.
void PlaybookManager::upload(qint64 networkId, const Json& changes, const SyncCallback& callback) {
    auto passOn = [this, callback](const Json& result) {
        m_busy = false;
        if (callback) callback(result);
    };
    m_network.update(networkId, changes, [this, networkId, passOn](const Json& result) {
        if (!isSuccess(result)) {
            passOn(result);
            return;
        }
        m_network.get(networkId, [this, networkId, passOn](const Json& answer) {
            if (!isSuccess(answer)) {
                if (isFailure(answer)) passOn(answer);
                return;
            }
            const Json& data = answer["data"];
            if (data.is_object() && data.contains("name") && data["name"].is_string()) {
                Playbook downloaded(data, m_files.documentsDirectory());
                downloaded.setFilename(m_activeFile);
                if (downloaded.save())
                    confirmed_copies::keepSaved(m_files.documentsDirectory(), networkId,
                                                downloaded.getFilePath());
                // The memory copy is replaced even when the save failed. The move comes last
                // because getFilePath above still needs the document.
                m_active = std::move(downloaded);
            }
            m_settings.exec(
                QStringLiteral("UPDATE Playbooks SET updatedAt = ? WHERE networkId = ?"),
                {jsonutil::scalarText(data, "updatedAt"), networkId});
            // Must follow the replacement of m_active and the writing of the confirmed copy, since
            // it reads both to set the base for the next upload.
            startVersionBase();
            passOn(answer);
        });
    });
}

void PlaybookManager::syncAll(const SyncCallback& callback) {
    if (m_session.offline) {
        m_busy = false;
        if (callback) callback(failure());
        return;
    }
    auto sync = std::make_shared<FullSync>();
    sync->callback = callback;
    sync->settings = &m_settings;
    m_network.list([this, sync](const Json& result) {
        if (isSuccess(result)) {
            // A successful answer whose data is not an array is treated as an empty list.
            handleListed(sync, result["data"].is_array() ? result["data"] : Json::array());
        } else if (isFailure(result)) {
            m_busy = false;
            if (sync->callback) sync->callback(failure());
        }
    });
}

// Finds what the device copy has that the service has not confirmed. Gives nothing when the row is
// not linked to this service id, when there is no confirmed copy to compare with, or when the
// document cannot be opened.
std::optional<Json> PlaybookManager::pendingEdits(const Json& found, qint64 networkId) {
    if (jsonutil::integer(found, "sync") != 1 || jsonutil::integer(found, "networkId") != networkId)
        return std::nullopt;
    const auto copy = confirmed_copies::load(m_files.documentsDirectory(), networkId);
    if (!copy) return std::nullopt;
    const qint64 id = jsonutil::integer(found, "id");
    std::optional<Json> device;
    // For the active playbook the state in memory is compared, not its file.
    if (m_activeId && *m_activeId == id && getActivePlaybook())
        device = getActivePlaybook()->convertToTable();
    else if (auto opened = openPlaybook(jsonutil::scalarText(found, "filename")))
        device = opened->convertToTable();
    if (!device) return std::nullopt;
    return version_manager::contentDifference(*copy, *device);
}

// Catches changes that timeDiff misses: a row at 10:00:05.2 and a listed time of 10:00:05.9 differ
// by 0 whole seconds, but their texts differ, so this returns true.
bool PlaybookManager::serviceMovedOn(const Json& found, const Json& listed) {
    // Whole seconds cannot tell two changes within one second apart. Once a confirmed copy
    // exists, the row holds the service's exact time, which can.
    const qint64 networkId = jsonutil::integer(listed, "id");
    if (jsonutil::integer(found, "sync") != 1 || jsonutil::integer(found, "networkId") != networkId)
        return false;
    if (!confirmed_copies::exists(m_files.documentsDirectory(), networkId)) return false;
    return jsonutil::scalarText(found, "updatedAt") != jsonutil::scalarText(listed, "updatedAt");
}

// Sorts the listed playbooks by the registry row that has their file name: a question for the
// user, a job, or handled at once. The order of the tests matters: a row with `sync` 0 leads to a
// question even when it is held, and a held row is passed over even when it has edits.
void PlaybookManager::handleListed(const std::shared_ptr<FullSync>& sync, const Json& playbooks) {
    sync->playbooks = playbooks;
    sync->total = playbooks.size();
    // An empty list ends the run before progressStep, so it removes no kept playbook from the
    // device.
    if (sync->total == 0) {
        m_busy = false;
        if (sync->callback) sync->callback(Json{{"success", true}});
        return;
    }
    sync->rows.assign(sync->total, Json());
    sync->changed.assign(sync->total, false);
    sync->beginBatch();
    for (std::size_t i = 0; i < sync->total; ++i) {
        const Json& listed = playbooks[i];
        const QString name = jsonutil::text(listed, "name");
        const QString filename = document::fileKey(name) + QStringLiteral(".json");
        // timeDiff is the row's time minus the listed time in seconds. It is NULL when SQLite
        // cannot read one of them, and the test below then counts the playbook as changed.
        const auto rows = m_settings.rows(
            QStringLiteral("SELECT id, sync, status, networkId, friendlyName, filename, updatedAt, "
                           "(strftime('%s', updatedAt) - strftime('%s', ?)) AS timeDiff FROM "
                           "Playbooks WHERE filename = ?"),
            {jsonutil::scalarText(listed, "updatedAt"), filename});
        if (rows.empty()) {
            sync->changed[i] = true;
            sync->waiting.push_back({i, std::nullopt, false});
            continue;
        }
        // Where several rows name the file the last one is used, as in the registry's own lookup
        // by file.
        const Json& found = rows.back();
        sync->rows[i] = found;
        const qint64 status = jsonutil::integer(found, "status");
        const Json timeDiff = found.value("timeDiff", Json());
        // The sign does not matter: a row 60 seconds older (-60) or newer (60) than the service
        // counts as changed, and so does a different name that leads to the same file.
        const bool changed = !timeDiff.is_number() || timeDiff.get<double>() != 0 ||
                             jsonutil::scalarText(found, "friendlyName") != name;
        sync->changed[i] = changed || serviceMovedOn(found, listed);
        if (jsonutil::integer(found, "sync") == 0) {
            sync->conflicts.push_back(i);
        } else if (status == 2 || status == 3) {
            ++sync->handled;
        } else if (auto edits = pendingEdits(found, jsonutil::integer(listed, "id"))) {
            // Edits that never reached the service go up before the download replaces the copy.
            sync->changed[i] = true;
            sync->waiting.push_back({i, std::move(edits), false});
        } else if (sync->changed[i]) {
            sync->waiting.push_back({i, std::nullopt, false});
        } else {
            // Nothing to download: the row is registered again from the list record and the item
            // is finished.
            Playbook document(listed, m_files.documentsDirectory());
            registerPlaybook(document, true);
            ++sync->handled;
        }
    }
    // Asked before the downloads start, so that the batch of this loop is committed and
    // conflictOpen keeps their writes out of a new one.
    showNextConflict(sync);
    pumpDownloads(sync);
    // With no job and no question left, no later answer would end the run, so it is ended here.
    if (sync->waiting.empty() && sync->running == 0 && sync->conflicts.empty() &&
        !sync->conflictOpen)
        progressStep(sync);
    else if (sync->handled > 0)
        if (sync->callback)
            sync->callback(
                Json{{"syncing", true}, {"total", sync->total}, {"current", sync->handled}});
}

// Fills the free slots from the front of `waiting`. It is called again after each finished job and
// after a question that adds one.
void PlaybookManager::pumpDownloads(const std::shared_ptr<FullSync>& sync) {
    while (sync->running < maxParallelDownloads && !sync->waiting.empty()) {
        FullSync::Job job = std::move(sync->waiting.front());
        sync->waiting.pop_front();
        ++sync->running;
        const std::size_t item = job.item;
        const qint64 networkId = jsonutil::integer(sync->playbooks[item], "id");
        // Holds the shared pointer, which keeps the run alive while its request is under way.
        auto done = [this, sync, item](const Json& result) { itemResult(sync, item, result); };
        if (job.deleteOnService) {
            m_network.deletePlaybook(networkId, done);
        } else if (job.changes) {
            // A successful update is not passed to `done`, because the item would then be counted
            // twice; its download reports for both.
            m_network.update(networkId, *job.changes, [this, networkId, done](const Json& r) {
                if (isSuccess(r))
                    m_network.get(networkId, done);
                else if (isFailure(r))
                    done(r);
            });
        } else {
            m_network.get(networkId, done);
        }
    }
}

void PlaybookManager::itemResult(const std::shared_ptr<FullSync>& sync, std::size_t item,
                                 const Json& result) {
    // Progress within one download moves no counter. With 3 items handled and 50 of 200 received,
    // the callback gets 3 + 50 / 200 = 3.25. A total of 0 is not reported, which avoids the
    // division.
    if (!isSuccess(result) && !isFailure(result)) {
        const double total = result.value("total", 0.0);
        if (total > 0 && sync->callback)
            sync->callback(
                Json{{"syncing", true},
                     {"total", sync->total},
                     {"current", double(sync->handled) + result.value("current", 0.0) / total}});
        return;
    }
    --sync->running;
    ++sync->handled;
    if (isFailure(result)) {
        // Keeps the registry writes of the downloads that did succeed. The jobs still waiting are
        // started below all the same.
        sync->commitBatch();
        m_busy = false;
        if (sync->callback) sync->callback(failure());
        pumpDownloads(sync);
        return;
    }
    // The answer to a deletion on the service brings no document, so it only counts as handled.
    if (result.value("action", std::string()) == "get") {
        sync->beginBatch();
        const Json& listed = sync->playbooks[item];
        const Json& data = result["data"];
        Playbook document(listed, m_files.documentsDirectory());
        // Registered before the downloaded data is merged in, so the row is made from the list
        // record, which is also what the next run compares it with.
        const qint64 id = registerPlaybook(document, true);
        if (data.is_object()) document.set(data);
        // Set after the merge, which could bring another file name. This is the name by which
        // handleListed looks up the row.
        document.setFilename(document::fileKey(jsonutil::text(listed, "name")) +
                             QStringLiteral(".json"));
        if (document.save())
            confirmed_copies::keepSaved(m_files.documentsDirectory(),
                                        jsonutil::integer(listed, "id"), document.getFilePath());
        // The file on disk is newer than the active playbook in memory, so that one is dropped and
        // fetched again before the version base is set from it.
        if (m_activeId && *m_activeId == id) {
            m_active.reset();
            getActivePlaybook();
            startVersionBase();
            if (sync->changed[item]) {
                m_activeName = document.name();
                m_settings.exec(
                    QStringLiteral("UPDATE Playbooks SET friendlyName = ? WHERE id = ?"),
                    {m_activeName, id});
                notifyEditor(QStringLiteral("loadPlaybookName"), {{"clear", true}});
            }
        }
    }
    // The freed slot is filled first. Waiting and running jobs are not yet in `handled`, so
    // progressStep cannot end the run too early.
    pumpDownloads(sync);
    progressStep(sync);
}

// Reports the count and, once the last item is handled, finishes the run: it removes kept
// playbooks the service no longer lists, scans the registry and reports success.
void PlaybookManager::progressStep(const std::shared_ptr<FullSync>& sync) {
    if (sync->callback)
        sync->callback(Json{{"syncing", true}, {"total", sync->total}, {"current", sync->handled}});
    if (sync->handled != sync->total) return;
    sync->commitBatch();
    QSet<qint64> listed;
    for (const Json& playbook : sync->playbooks) listed.insert(jsonutil::integer(playbook, "id"));
    std::vector<qint64> vanished;
    // With 4 and 9 listed, entries with the service ids 4, 7 and -1 lose only the one with 7;
    // local entries have no positive id. The ids are collected first so that the list is not
    // changed while it is being walked.
    for (const Json& entry : m_playbookList) {
        const qint64 networkId = jsonutil::integer(entry, "networkId");
        if (networkId > 0 && !listed.contains(networkId))
            vanished.push_back(jsonutil::integer(entry, "id"));
    }
    for (qint64 id : vanished) deletePlaybook(id, true);
    m_busy = false;
    // Runs before the callback, so that the caller is told of success after the registry has been
    // scanned.
    scanRegistry();
    if (sync->callback) sync->callback(Json{{"success", true}});
}

void PlaybookManager::showNextConflict(const std::shared_ptr<FullSync>& sync) {
    // One question at a time: the next waits until the open one is answered.
    if (sync->conflictOpen || sync->conflicts.empty()) return;
    // The answer may take any length of time, and an exit meanwhile would roll back an open
    // transaction.
    sync->commitBatch();
    const std::size_t item = sync->conflicts.front();
    sync->conflicts.pop_front();
    // Also stops beginBatch, so downloads that finish while the question is open write without a
    // batch.
    sync->conflictOpen = true;
    const QString name = jsonutil::text(sync->playbooks[item], "name");
    m_alerts.showAlert(
        QStringLiteral("Problem downloading playbook"),
        QStringLiteral("Your Vantrel® Network playbook '%1' already exists on this device and it "
                       "is not being synced.\nDo you wish to download the playbook and Overwrite "
                       "the copy on this device or just Delete the playbook on Vantrel® Network?")
            .arg(name),
        {QStringLiteral("Overwrite"), QStringLiteral("Delete"), QStringLiteral("Cancel")},
        [this, sync, item](int pressed) {
            sync->conflictOpen = false;
            // 1 is Overwrite and 2 is Delete; both become a job and are counted when its answer
            // comes. Any other value leaves both copies alone.
            if (pressed == 1 || pressed == 2) {
                sync->waiting.push_back({item, std::nullopt, pressed == 2});
                pumpDownloads(sync);
            } else {
                // A cancelled item has no request to count it, so it is counted here. If it is the
                // last one, say the fourth of 4, the run also ends here.
                ++sync->handled;
                if (sync->handled == sync->total) {
                    sync->commitBatch();
                    m_busy = false;
                    if (sync->callback) sync->callback(Json{{"success", true}});
                }
            }
            // conflictOpen is false again by now, so the next question can open; with none left
            // this does nothing.
            showNextConflict(sync);
        });
}
