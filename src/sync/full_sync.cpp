#include "sync/full_sync.h"

#include <memory>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <QTemporaryFile>

#include "document/document_shape.h"
#include "document/file_key.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"
#include "sync/confirmed_copies.h"
#include "sync/flush_behind.h"

void FullSync::start(PlaybookSync& sync, PlaybookSync::Callback callback) {
    auto run = std::make_shared<FullSync>(sync, std::move(callback));
    if (sync.m_network.networkSession.offline) {
        run->end(SyncResult::failure(), false);
        return;
    }
    sync.m_network.list([run](const Json& result) {
        if (VantrelNetwork::isSuccess(result))
            run->listed(result["data"].is_array() ? result["data"] : Json::array());
        else if (VantrelNetwork::isFailure(result))
            run->end(SyncResult::failure(), false);
    });
}

FullSync::FullSync(PlaybookSync& sync, PlaybookSync::Callback callback)
    : m_sync(sync), m_callback(std::move(callback)) {}

void FullSync::report(const SyncResult& result) {
    if (m_callback) m_callback(result);
}

bool FullSync::serviceMovedOn(const PlaybookRow& row, const Json& listed) {
    // Whole seconds cannot tell two changes within one second apart. Once a confirmed copy
    // exists, the row holds the service's exact time, which can.
    const qint64 networkId = jsonutil::integer(listed, "id");
    if (!row.isKept() || row.networkId != networkId) return false;
    if (!confirmed_copies::exists(m_sync.m_files.documentsDirectory(), networkId)) return false;
    return row.updatedAt != jsonutil::scalarText(listed, "updatedAt");
}

void FullSync::listed(const Json& playbooks) {
    m_playbooks = playbooks;
    m_total = playbooks.size();
    // An empty list removes nothing from the device.
    if (m_total == 0) {
        end(SyncResult::success(), false);
        return;
    }
    PlaybookRegistry& registry = m_sync.m_registry;
    // The registry's files, read once for naming the new copies. A row written while the run
    // goes on names a file that is on the disk, which naming checks as well.
    m_registryFiles = registry.fileNames();
    m_rows.assign(m_total, std::nullopt);
    m_changed.assign(m_total, false);
    std::size_t doneNow = 0;
    {
        // The registrations of unchanged playbooks share one transaction, within this callback.
        const auto batch = registry.batch();
        for (std::size_t i = 0; i < m_total; ++i) {
            const Json& entry = playbooks[i];
            const QString name = jsonutil::text(entry, "name");
            const auto row = deviceRow(entry);
            if (!row) {
                m_changed[i] = true;
                m_waiting.push_back({i, std::nullopt, false});
                continue;
            }
            m_rows[i] = row;
            const auto timeDiff =
                registry.timeDiff(row->id, jsonutil::scalarText(entry, "updatedAt"));
            const bool changed = !timeDiff || *timeDiff != 0 ||
                                 !playbook_names::isNumberedName(row->friendlyName, name);
            m_changed[i] = changed || serviceMovedOn(*row, entry);
            if (row->sync == 0) {
                m_conflicts.push_back(i);
            } else if (row->status.isHeld()) {
                ++doneNow;
            } else if (auto edits = m_sync.unconfirmedEdits(*row)) {
                // Edits that never reached the service go up before the download replaces the
                // copy.
                m_changed[i] = true;
                m_waiting.push_back({i, std::move(edits), false});
            } else if (m_changed[i]) {
                m_waiting.push_back({i, std::nullopt, false});
            } else {
                m_sync.m_playbooks.registerRecord(entry, name, row->filename, true);
                ++doneNow;
            }
        }
    }
    showNextConflict();
    pumpDownloads();
    for (std::size_t i = 0; i < doneNow; ++i) itemHandled();
}

void FullSync::pumpDownloads() {
    VantrelNetwork& network = m_sync.m_network;
    // In list order: uploads and deletions at most maxParallelDownloads at once, downloads at
    // most downloadsAhead ahead of their results (the workers take them as they are free).
    while (!m_waiting.empty()) {
        const bool download = !m_waiting.front().deleteOnService && !m_waiting.front().changes;
        if (download ? m_ahead >= PlaybookSync::downloadsAhead
                     : m_running >= PlaybookSync::maxParallelDownloads)
            break;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        const std::size_t item = job.item;
        const qint64 networkId = jsonutil::integer(m_playbooks[item], "id");
        if (download) {
            ++m_ahead;
            downloads().add(item, networkId);
            continue;
        }
        ++m_running;
        auto done = [self = shared_from_this(), item](const Json& result) {
            self->itemResult(item, result, false);
        };
        if (job.deleteOnService) {
            network.deletePlaybook(networkId, done);
        } else {
            m_sync.sendEdits(networkId, *job.changes, [&network, networkId, done](const Json& r) {
                if (VantrelNetwork::isSuccess(r))
                    network.get(networkId, done);
                else if (VantrelNetwork::isFailure(r))
                    done(r);
            });
        }
    }
}

VantrelNetwork::Downloads& FullSync::downloads() {
    if (!m_downloads) {
        // Each worker checks and writes the bodies it fetched; the app's thread hears of the
        // finished ones together.
        const QString fileTemplate = m_sync.m_files.downloadTemplate();
        m_downloads = m_sync.m_network.downloadMany(
            [fileTemplate, flush = std::make_shared<FlushBehind>()](const QByteArray& body) {
                return PlaybookSync::writeAsReceived(body, fileTemplate, nullptr, {}, flush.get());
            },
            [self = shared_from_this()](VantrelNetwork::Records& records) {
                for (const auto& [item, result] : records) self->itemResult(item, result, true);
            },
            PlaybookSync::maxParallelDownloads);
    }
    return *m_downloads;
}

void FullSync::itemResult(std::size_t item, const Json& result, bool prepared) {
    if (m_ended) {
        if (prepared && VantrelNetwork::isSuccess(result))
            QFile::remove(jsonutil::text(result["data"], "file"));
        return;
    }
    if (!VantrelNetwork::isFinal(result)) {
        const double total = result.value("total", 0.0);
        if (total > 0)
            report(SyncResult::progress(double(m_handled) + result.value("current", 0.0) / total,
                                        double(m_total)));
        return;
    }
    if (prepared)
        --m_ahead;
    else
        --m_running;
    const Json& entry = m_playbooks[item];
    std::optional<Target> written;
    QString staged;
    if (VantrelNetwork::isFailure(result)) {
        // The device copy stays as it was; the next synchronisation tries again.
        m_failed << jsonutil::text(entry, "name");
    } else if (result.value("action", std::string()) == "get") {
        written = prepared ? placeDownload(item, result["data"], &staged)
                           : writeDownload(item, result["data"], &staged);
        if (written)
            m_claimed.insert(written->filename);
        else
            m_failed << jsonutil::text(entry, "name");
    }
    // The answered playbooks are placed and registered together at the end of the run.
    m_answered.push_back({item, std::move(written), staged});
    itemHandled();
    if (!m_ended) pumpDownloads();
}

std::optional<PlaybookRow> FullSync::deviceRow(const Json& entry) {
    PlaybookRegistry& registry = m_sync.m_registry;
    // By the service id first: two service playbooks may share a name, and so a file name.
    if (auto kept = registry.keptRow(jsonutil::integer(entry, "id"))) return kept;
    auto byFile = registry.rowByFile(document::fileKey(jsonutil::text(entry, "name")) +
                                     QStringLiteral(".json"));
    // A file another service playbook keeps is not this one's.
    if (byFile && byFile->isKept() && byFile->serviceId()) return std::nullopt;
    return byFile;
}

FullSync::Target FullSync::target(std::size_t item) const {
    const QString name = jsonutil::text(m_playbooks[item], "name");
    const auto& row = m_rows[item];
    if (row && playbook_names::isNumberedName(row->friendlyName, name))
        return {row->friendlyName, row->filename};
    // New on the device, or renamed on the service: the name's own file, else the first
    // numbered one that no other playbook holds (on the disk, in the registry or among the
    // downloads of this run). A file no row names that holds this very playbook was written by
    // a download whose row never got stored.
    const QString own = row ? row->filename : QString();
    const qint64 networkId = jsonutil::integer(m_playbooks[item], "id");
    const QString unused = playbook_names::numberedName(name, [&](const QString& file) {
        if (file == own) return false;
        if (m_claimed.contains(file) || m_registryFiles.contains(file)) return true;
        if (!QFileInfo::exists(m_sync.m_files.path(file))) return false;
        const auto found = m_sync.m_playbooks.openPlaybook(file);
        return !found || jsonutil::integer(found->data(), "id") != networkId;
    });
    return {unused, document::fileKey(unused) + QStringLiteral(".json")};
}

bool FullSync::stage(Playbook& document, const Target& into, QString* staged) {
    // Saved under a hidden name of its own; placed with the others at the end of the run.
    QTemporaryFile file(m_sync.m_files.downloadTemplate());
    file.setAutoRemove(false);
    if (!file.open()) return false;
    *staged = file.fileName();
    file.close();
    document.set({{"name", into.name.toStdString()}});
    document.setFilename(QFileInfo(*staged).fileName());
    if (document.save()) return true;
    QFile::remove(*staged);
    return false;
}

std::optional<FullSync::Target> FullSync::writeDownload(std::size_t item, const Json& data,
                                                        QString* staged) {
    const Json& entry = m_playbooks[item];
    if (!m_sync.acceptDownload(entry, data)) return std::nullopt;
    const Target into = target(item);
    Playbook document(entry, m_sync.m_files.documentsDirectory());
    if (data.is_object()) document.set(data);
    if (!stage(document, into, staged)) return std::nullopt;
    return into;
}

std::optional<FullSync::Target> FullSync::placeDownload(std::size_t item, const Json& prepared,
                                                        QString* staged) {
    const Json& entry = m_playbooks[item];
    if (prepared.contains("refused")) {
        PlaybookSync::refuseDownload(entry, jsonutil::text(prepared, "refused"));
        return std::nullopt;
    }
    const QString file = jsonutil::text(prepared, "file");
    if (file.isEmpty()) {
        debug::consolePrint(
            QStringLiteral("(E) Can't write the downloaded playbook '%1': %2")
                .arg(jsonutil::text(entry, "name"), jsonutil::text(prepared, "unwritten")));
        return std::nullopt;
    }
    const Target into = target(item);
    if (prepared.contains("name") && jsonutil::text(prepared, "name") == into.name) {
        *staged = file;
        return into;
    }
    // The device knows the playbook under a numbered name: the copy carries that one.
    QFile in(file);
    std::optional<Json> data;
    if (in.open(QIODevice::ReadOnly)) data = document::parseJson(in.readAll());
    in.close();
    QFile::remove(file);
    if (!data) return std::nullopt;
    Playbook document(entry, m_sync.m_files.documentsDirectory());
    document.set(*data);
    if (!stage(document, into, staged)) return std::nullopt;
    return into;
}

void FullSync::registerAnswered() {
    if (m_ended) return;
    std::vector<Answered> answered;
    answered.swap(m_answered);
    // The downloads replace their device copies only now, each in one step (rename(2); a crash
    // leaves the old copy or the new one), and are on the disk before any row names them.
    const QString directory = m_sync.m_files.documentsDirectory();
    // The disk has been writing each download since it arrived: they are synced together, and
    // then renamed.
    std::vector<PlaybookSync::Move> moves;
    std::vector<Answered*> moved;
    for (Answered& a : answered) {
        if (!a.written) continue;
        moves.push_back({a.staged, m_sync.m_files.path(a.written->filename)});
        moved.push_back(&a);
    }
    PlaybookSync::placeDurably(moves);
    bool placed = false;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        Answered& a = *moved[k];
        if (moves[k].placed) {
            placed = true;
            m_placed.insert(a.written->filename);
            confirmed_copies::keepSaved(directory, jsonutil::integer(m_playbooks[a.item], "id"),
                                        moves[k].path);
            continue;
        }
        debug::consolePrint(
            QStringLiteral("(E) Can't place the downloaded playbook '%1'").arg(a.written->name));
        QFile::remove(a.staged);
        m_failed << jsonutil::text(m_playbooks[a.item], "name");
        a.written.reset();
    }
    if (placed) {
        PlaybookSync::syncDirectory(directory);
        PlaybookSync::syncDirectory(m_sync.m_files.path(QStringLiteral("settings/network")));
    }
    PlaybookManager& playbooks = m_sync.m_playbooks;
    std::vector<qint64> ids(answered.size(), 0);
    {
        const auto batch = m_sync.m_registry.batch();
        std::vector<PlaybookManager::Listed> listed;
        std::vector<std::size_t> positions;
        for (std::size_t i = 0; i < answered.size(); ++i) {
            const auto& into = answered[i].written;
            const std::size_t item = answered[i].item;
            if (!into) continue;
            const auto& row = m_rows[item];
            if (row && (row->filename != into->filename || row->friendlyName != into->name))
                m_sync.m_registry.setNameAndFile(row->id, into->name, into->filename);
            // The list's record carries the service's time, which the row keeps.
            listed.push_back({&m_playbooks[item], into->name, into->filename});
            positions.push_back(i);
        }
        const std::vector<qint64> registered = playbooks.registerRecords(listed);
        for (std::size_t k = 0; k < registered.size(); ++k) ids[positions[k]] = registered[k];
    }
    for (std::size_t i = 0; i < answered.size(); ++i) {
        const auto& into = answered[i].written;
        const std::size_t item = answered[i].item;
        const auto& row = m_rows[item];
        // Renamed on the service: the copy under the old name goes.
        if (into && row && row->filename != into->filename)
            QFile::remove(m_sync.m_files.path(row->filename));
        if (into && playbooks.activeId() == ids[i]) playbooks.reloadActivePlaybook(m_changed[item]);
    }
}

void FullSync::itemHandled() {
    ++m_handled;
    report(SyncResult::progress(double(m_handled), double(m_total)));
    if (m_handled != m_total) return;
    registerAnswered();
    end(m_failed.isEmpty() ? SyncResult::success() : failure(), true);
}

SyncResult FullSync::failure() const {
    SyncResult result = SyncResult::failure();
    result.failedPlaybooks = m_failed;
    return result;
}

void FullSync::end(const SyncResult& result, bool tidy) {
    // Every path ends here, once: busy stays set until nothing of this run writes any more.
    if (m_ended) return;
    m_ended = true;
    if (tidy) {
        // One transaction for the scan's many small statements.
        const auto batch = m_sync.m_registry.batch();
        QSet<qint64> listedIds;
        for (const Json& entry : m_playbooks) listedIds.insert(jsonutil::integer(entry, "id"));
        std::vector<qint64> vanished;
        for (const PlaybookRow& entry : m_sync.m_playbooks.playbookList())
            if (const auto networkId = entry.serviceId();
                networkId && !listedIds.contains(*networkId))
                vanished.push_back(entry.id);
        for (qint64 id : vanished) m_sync.m_playbooks.deletePlaybook(id, true);
        m_sync.m_playbooks.scanRegistry(m_placed);
    }
    // The downloads' handler keeps this run alive: it goes, with their workers.
    auto keep = shared_from_this();
    m_downloads.reset();
    m_sync.finish(m_callback, result);
}

void FullSync::showNextConflict() {
    // One question at a time: the next waits until the open one is answered.
    if (m_conflictOpen || m_conflicts.empty()) return;
    const std::size_t item = m_conflicts.front();
    m_conflicts.pop_front();
    m_conflictOpen = true;
    const QString name = jsonutil::text(m_playbooks[item], "name");
    m_sync.m_alerts.showAlert(
        QStringLiteral("Problem downloading playbook"),
        QStringLiteral("Your Vantrel® Network playbook '%1' already exists on this device and it "
                       "is not being synced.\nDo you wish to download the playbook and Overwrite "
                       "the copy on this device or just Delete the playbook on Vantrel® Network?")
            .arg(name),
        {QStringLiteral("Overwrite"), QStringLiteral("Delete"), QStringLiteral("Cancel")},
        [self = shared_from_this(), item](int pressed) {
            self->m_conflictOpen = false;
            if (pressed == 1 || pressed == 2) {
                self->m_waiting.push_back({item, std::nullopt, pressed == 2});
                self->pumpDownloads();
            } else {
                self->itemHandled();
            }
            self->showNextConflict();
        });
}
