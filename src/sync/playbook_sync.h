// Synchronises the playbooks kept on Vantrel Network with their device copies: the active
// synchronisation (upload the active playbook's edits, download it again), the full one (run by
// FullSync) and keeping a device playbook on the service. Owns the active playbook's version
// history; borrows the playbook manager, the registry, the client, the files, the alerts and
// the timeline, which must outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <QString>
#include <QtGlobal>

#include "document/playbook.h"
#include "network/vantrel_network.h"
#include "runtime/timeline.h"
#include "shell/alerts.h"
#include "shell/json.h"
#include "storage/file_manager.h"
#include "storage/playbook_registry.h"
#include "sync/sync_result.h"
#include "sync/version_manager.h"

class FlushBehind;
class PlaybookManager;

class PlaybookSync {
public:
    using Callback = std::function<void(const SyncResult& result)>;

    PlaybookSync(PlaybookManager& playbooks, PlaybookRegistry& registry, VantrelNetwork& network,
                 FileManager& files, AlertService& alerts, runtime::Timeline& timeline);
    PlaybookSync(const PlaybookSync&) = delete;
    PlaybookSync& operator=(const PlaybookSync&) = delete;

    // "active" or "all" (an empty mode too); every result goes to `callback`.
    void syncPlaybooks(const QString& mode, Callback callback);
    bool isBusy() const { return m_busy; }

    // Takes a snapshot of the active playbook.
    void takeSnapshot();
    // A new version base from the active document; uploads start from the copy the service
    // confirmed last, which may be older than the file when an upload did not get through.
    void startVersionBase();
    VersionManager& versionManager() { return m_versions; }

    // Creates the device playbook `id` on the service, marks its row kept, then takes the
    // service's copy (with the service's ids) as the device copy. The callback gets the results
    // of the creation and, on success, the final result of the download.
    void keepPlaybook(qint64 id, Callback callback);

    // What the device copy of a kept row holds that the service has not confirmed (the confirmed
    // copy against the device document); nothing when the two agree. Rows without a confirmed
    // copy cannot tell and give nothing.
    struct Edits {
        Json changes;      // from the confirmed copy with `sent` applied; may be empty
        QString uploadId;  // see confirmed_copies::uploadId
        Json sent;         // change sets sent before without a confirmed answer
    };
    std::optional<Edits> unconfirmedEdits(const PlaybookRow& row);
    // The edits that take `confirmed` to `device` for service playbook `networkId`. Plays that
    // `confirmedPrints` and `devicePrints` show alike are not compared.
    std::optional<Edits> editsFrom(qint64 networkId, const Json& confirmed, const Json& device,
                                   const document::PlayPrints* confirmedPrints = nullptr,
                                   const document::PlayPrints* devicePrints = nullptr) const;
    // Sends `edits` (those sent before again, under their ids, then the new ones); `done` gets
    // the final answer of the last update, or the first failure.
    void sendEdits(qint64 networkId, const Edits& edits, const VantrelNetwork::Callback& done);

    // On a worker thread: the downloaded body checked for the shape of a playbook document and
    // written as received into a new file made from `fileTemplate`, on the disk before anyone
    // renames it into place. The record {file, name, id, updatedAt}, or {refused: reason} /
    // {unwritten: reason}. The parsed tree dies there, off the app's thread.
    // With `read`, the checked document is also kept there as a playbook of `documentsDirectory`
    // (the caller reads it once the record has arrived).
    // With `later`, the file is not synced here: the disk only starts on it, `later` hears of
    // it, and the caller makes it durable (makeDurable) before it renames it.
    static Json writeAsReceived(const QByteArray& body, const QString& fileTemplate,
                                std::optional<document::Playbook>* read = nullptr,
                                const QString& documentsDirectory = {},
                                FlushBehind* later = nullptr);
    // Waits until the contents of the file at `path` are on the disk; false when they may not be.
    static bool makeDurable(const QString& path);
    // A file written for a later sync (see writeAsReceived's `later`) and where it goes.
    struct Move {
        QString staged;
        QString path;
        bool placed = false;  // set by placeDurably
    };
    // Makes every staged file durable, all at once so that their syncs overlap, and only then
    // renames each onto its path (a rename in between makes the syncs after it slower: its
    // journal commit waits for the disk). A file that could not be synced is not placed.
    static void placeDurably(std::vector<Move>& moves);
    // Makes the renames and links made in `directory` durable.
    static void syncDirectory(const QString& directory);

    // At most this many downloads of a full synchronisation run at once.
    static constexpr int maxParallelDownloads = 4;
    // A full synchronisation hands at most this many downloads to its workers ahead of their
    // results: enough for the disk to sync many files at once, few bodies held in memory.
    static constexpr int downloadsAhead = 16;

private:
    friend class FullSync;

    void syncActive(const Callback& callback);
    // Sends the edits of registry row `id` (service id `networkId`) and downloads it again.
    void upload(qint64 id, qint64 networkId, const Edits& edits, const Callback& callback);
    // After a successful update of the active playbook: when the answer says the service merged
    // exactly this change set into the confirmed copy and the set adds no records (whose ids
    // the service picks), the same merge brings the confirmed copy up to date and nothing is
    // downloaded; false (nothing changed) when a download must take the service's copy.
    bool confirmWithoutDownload(qint64 id, qint64 networkId, const Edits& edits,
                                const Json& answer);
    // Clears busy and hands a final result to the callback.
    void finish(const Callback& callback, const SyncResult& result);
    // True when the service's copy of `listed` has the shape of a playbook document; otherwise
    // the reason is logged and the device copy must stay as it is.
    bool acceptDownload(const Json& listed, const Json& data) const;
    // Logs why the service's copy of `listed` is not taken.
    static void refuseDownload(const Json& listed, const QString& reason);
    // Puts the service's copy written as received in `file` in place of `row`'s device copy,
    // under the device's name for it; false (the device copy as it was) when it cannot.
    bool placeCopy(const QString& file, const QString& serviceName, const PlaybookRow& row);
    // The service's answer, or a failure in its place when its copy cannot be taken.
    SyncResult answerOrRefusal(const Json& answer, bool taken) const;

    PlaybookManager& m_playbooks;
    PlaybookRegistry& m_registry;
    VantrelNetwork& m_network;
    FileManager& m_files;
    AlertService& m_alerts;
    runtime::Timeline& m_timeline;
    VersionManager m_versions;
    std::uint64_t m_historyStarts = 0;  // tells an upload whether its history is still current
    bool m_busy = false;
};
