// One full synchronisation: lists the service playbooks, downloads the new and changed ones (at
// most PlaybookSync::maxParallelDownloads at once), asks about playbooks that would overwrite a
// device-only one, removes device copies the service no longer lists, and reports progress and
// one final result. Shared by the callbacks of its requests, which keep it alive; it borrows
// the PlaybookSync that started it.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <QSet>
#include <vector>

#include "document/playbook.h"
#include "storage/playbook_registry.h"
#include "sync/playbook_sync.h"

class FullSync : public std::enable_shared_from_this<FullSync> {
public:
    static void start(PlaybookSync& sync, PlaybookSync::Callback callback);

    FullSync(PlaybookSync& sync, PlaybookSync::Callback callback);

private:
    // Work started in list order.
    struct Job {
        std::size_t item = 0;
        std::optional<PlaybookSync::Edits> changes;  // edits of the device copy to upload first
        bool deleteOnService = false;
    };

    // Where a service playbook goes on the device: its name there and its file.
    struct Target {
        QString name;
        QString filename;
    };

    void listed(const Json& playbooks);
    // The registry row of a listed playbook: the kept row of its service id, else the row of its
    // name's file unless another service playbook keeps that file.
    std::optional<PlaybookRow> deviceRow(const Json& entry);
    Target target(std::size_t item) const;
    // The target of a downloaded playbook and, in `staged`, the hidden file that holds it until
    // the end of the run; nothing when it could not be written (the device copy and its row
    // stay as they were). writeDownload takes the parsed answer, placeDownload the record of
    // prepareDownload (the body already written as received).
    std::optional<Target> writeDownload(std::size_t item, const Json& data, QString* staged);
    std::optional<Target> placeDownload(std::size_t item, const Json& prepared, QString* staged);
    // Saves `document` under `into`'s name into a new hidden file, named in `staged`.
    bool stage(document::Playbook& document, const Target& into, QString* staged);
    // At the end of the run: renames every staged download over its device copy (and links its
    // confirmed copy), syncs the directories, then registers them all in one transaction. A file
    // placed whose row was never stored (the app stopped) is found again (see target).
    void registerAnswered();
    void pumpDownloads();
    // The workers of this run's downloads, started with the first.
    VantrelNetwork::Downloads& downloads();
    // `prepared`: the answer of a download whose body writeAsReceived wrote to a file.
    void itemResult(std::size_t item, const Json& result, bool prepared);
    // One more service playbook is done with: progress, and the end after the last one.
    void itemHandled();
    SyncResult failure() const;
    // The one end of a run: with `tidy`, device copies the service no longer lists go and the
    // registry is scanned; then busy clears and the final result goes out. Later calls do
    // nothing.
    void end(const SyncResult& result, bool tidy);
    void showNextConflict();
    bool serviceMovedOn(const PlaybookRow& row, const Json& listed);
    void report(const SyncResult& result);

    PlaybookSync& m_sync;
    PlaybookSync::Callback m_callback;
    std::size_t m_total = 0;
    std::size_t m_handled = 0;
    Json m_playbooks = Json::array();
    std::deque<Job> m_waiting;
    int m_running = 0;  // uploads and deletions under way
    int m_ahead = 0;    // downloads handed to the workers whose results have not come
    std::unique_ptr<VantrelNetwork::Downloads> m_downloads;
    std::deque<std::size_t> m_conflicts;
    bool m_conflictOpen = false;
    // Per item: the registry row found for it and whether it changed on the service.
    std::vector<std::optional<PlaybookRow>> m_rows;
    std::vector<bool> m_changed;
    QStringList m_failed;  // names of the playbooks whose download failed
    bool m_ended = false;
    struct Answered {
        std::size_t item = 0;
        std::optional<Target> written;  // where the download goes, when one was written
        QString staged;                 // the hidden file that holds it meanwhile
    };
    std::vector<Answered> m_answered;
    QSet<QString> m_claimed;        // the files the downloads of this run will take
    QSet<QString> m_registryFiles;  // the files the registry named when the list came
    QSet<QString> m_placed;         // the files this run's downloads were placed in
};
