#include "sync/playbook_sync.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include "document/change_set.h"
#include "document/document_shape.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"
#include "sync/confirmed_copies.h"
#include "sync/flush_behind.h"
#include "sync/full_sync.h"

Json PlaybookSync::writeAsReceived(const QByteArray& body, const QString& fileTemplate,
                                   std::optional<Playbook>* read, const QString& documentsDirectory,
                                   FlushBehind* later) {
    const std::string_view text(body.constData(), std::size_t(body.size()));
    // Most bodies are checked in one pass over the bytes, without a tree; the others (and a
    // caller that keeps the document) get the tree, its verdict and its reason.
    Json top = Json::object();
    std::optional<Json> parsed;
    if (read || !document::isPlaybookText(text, &top)) {
        QString reason;
        parsed = document::parseJson(text, &reason);
        if (parsed && !parsed->is_object()) reason = QStringLiteral("it is not a record");
        if (parsed && parsed->is_object())
            if (auto fault = document::shapeError(*parsed)) reason = *fault;
        if (!reason.isEmpty() || !parsed) return Json{{"refused", reason.toStdString()}};
    }
    const Json& fields = parsed ? *parsed : top;
    Json prepared = Json::object();
    if (auto name = fields.find("name"); name != fields.end() && name->is_string())
        prepared["name"] = *name;
    for (const char* field : {"id", "updatedAt"})
        if (auto value = fields.find(field); value != fields.end()) prepared[field] = *value;
    if (read && parsed && prepared.contains("name"))
        read->emplace(std::move(*parsed), documentsDirectory);
    parsed.reset();
    QTemporaryFile file(fileTemplate);
    file.setAutoRemove(false);
    const bool written = file.open() && file.write(body) == body.size() && file.flush();
    if (!written || (!later && ::fdatasync(file.handle()) != 0)) {
        prepared["unwritten"] = written ? std::strerror(errno) : file.errorString().toStdString();
        file.remove();
        return prepared;
    }
    if (later) {
#ifdef __linux__
        // Only starts the writing; makeDurable waits for it.
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        later->written(file.fileName(), body.size());
    }
    prepared["file"] = file.fileName().toStdString();
    return prepared;
}

namespace {

// Opens `path` with `flags` and syncs it with `sync` (fsync or fdatasync); false when it could
// not be opened or synced.
bool syncOpened(const QString& path, int flags, int (*sync)(int)) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = sync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

bool PlaybookSync::makeDurable(const QString& path) {
    return syncOpened(path, O_RDONLY, ::fdatasync);
}

void PlaybookSync::placeDurably(std::vector<Move>& moves) {
    QtConcurrent::blockingMap(moves, [](Move& m) { m.placed = makeDurable(m.staged); });
    QtConcurrent::blockingMap(moves, [](Move& m) {
        m.placed = m.placed && std::rename(QFile::encodeName(m.staged).constData(),
                                           QFile::encodeName(m.path).constData()) == 0;
    });
}

void PlaybookSync::syncDirectory(const QString& directory) {
    syncOpened(directory, O_RDONLY | O_DIRECTORY, ::fsync);
}

PlaybookSync::PlaybookSync(PlaybookManager& playbooks, PlaybookRegistry& registry,
                           VantrelNetwork& network, FileManager& files, AlertService& alerts,
                           runtime::Timeline& timeline)
    : m_playbooks(playbooks),
      m_registry(registry),
      m_network(network),
      m_files(files),
      m_alerts(alerts),
      m_timeline(timeline) {}

void PlaybookSync::startVersionBase() {
    Playbook* active = m_playbooks.getActivePlaybook();
    if (!active) return;
    ++m_historyStarts;
    m_versions.start(active->convertToTable());
    const auto activeId = m_playbooks.activeId();
    if (!activeId) return;
    const auto row = m_registry.row(*activeId);
    if (!row || !row->isKept()) return;
    const qint64 networkId = row->networkId.value_or(-1);
    // The device copy as the service answered it is the confirmed version, which start() took.
    if (confirmed_copies::isFile(m_files.documentsDirectory(), networkId,
                                 m_files.path(row->filename)))
        return;
    if (auto copy = confirmed_copies::load(m_files.documentsDirectory(), networkId))
        m_versions.setConfirmed(*copy);
}

void PlaybookSync::takeSnapshot() {
    if (Playbook* active = m_playbooks.getActivePlaybook())
        m_versions.takeSnapshot(active->data(), &active->savedPrints());
}

void PlaybookSync::finish(const Callback& callback, const SyncResult& result) {
    m_busy = false;
    if (callback) callback(result);
}

bool PlaybookSync::acceptDownload(const Json& listed, const Json& data) const {
    // A client with the right to edit can leave anything on the service: what is not a
    // playbook never replaces the device copy.
    const auto fault = document::shapeError(data);
    if (!fault) return true;
    refuseDownload(listed, *fault);
    return false;
}

void PlaybookSync::refuseDownload(const Json& listed, const QString& reason) {
    debug::consolePrint(QStringLiteral("(E) The Vantrel Network copy of '%1' is not a playbook, "
                                       "the device keeps its own: %2")
                            .arg(jsonutil::scalarText(listed, "name"), reason));
}

SyncResult PlaybookSync::answerOrRefusal(const Json& answer, bool taken) const {
    if (taken || !VantrelNetwork::isSuccess(answer)) return SyncResult::fromService(answer);
    // The refused copy is not passed on (nor copied: it may nest without end).
    SyncResult result = SyncResult::failure();
    result.action = jsonutil::text(answer, "action");
    result.status = int(jsonutil::integer(answer, "status"));
    result.message = QStringLiteral("The playbook on Vantrel Network is damaged");
    return result;
}

void PlaybookSync::syncPlaybooks(const QString& mode, Callback callback) {
    if (!m_network.hasValidSession()) {
        const QString username = m_network.networkSession.username;
        m_timeline.performWithDelay(50, [callback, username] {
            if (callback) callback(SyncResult::noCredentials(username));
        });
        return;
    }
    m_busy = true;
    const auto run = [this, mode, callback] {
        if (mode == QStringLiteral("active"))
            syncActive(callback);
        else
            FullSync::start(*this, callback);
    };
    if (!m_network.networkSession.offline) {
        run();
        return;
    }
    m_network.login(m_network.networkSession, [this, run, callback](const Json& result) {
        // A refused log-in says why ("UnauthorizedError": the coach signs in again).
        if (VantrelNetwork::isSuccess(result))
            run();
        else if (VantrelNetwork::isFailure(result))
            finish(callback, SyncResult::fromService(result));
    });
}

void PlaybookSync::syncActive(const Callback& callback) {
    Playbook* active = m_playbooks.getActivePlaybook();
    const auto activeId = m_playbooks.activeId();
    std::optional<PlaybookRow> row;
    if (active && activeId) {
        takeSnapshot();
        for (const PlaybookRow& entry : m_playbooks.playbookList())
            if (entry.id == *activeId) row = entry;
        if (!row) row = m_registry.row(*activeId);
    }
    if (!row || !row->isKept()) {
        finish(callback, SyncResult::failure());
        return;
    }
    // The whole difference from the confirmed version, not only the newest snapshot: edits
    // saved while an earlier upload failed go up too.
    const qint64 networkId = row->networkId.value_or(-1);
    // The prints of the last save tell which plays it wrote differently from the confirmed copy.
    const document::PlayPrints& saved = active->savedPrints();
    const auto edits = editsFrom(networkId, m_versions.confirmed(), active->data(),
                                 saved.empty() ? nullptr : &m_versions.confirmedPrints(), &saved);
    if (!edits) {
        finish(callback, SyncResult::failure());
        return;
    }
    upload(row->id, networkId, *edits, callback);
}

std::optional<PlaybookSync::Edits> PlaybookSync::editsFrom(
    qint64 networkId, const Json& confirmed, const Json& device,
    const document::PlayPrints* confirmedPrints, const document::PlayPrints* devicePrints) const {
    Edits edits{Json::object(), QString(),
                confirmed_copies::sent(m_files.documentsDirectory(), networkId)};
    // Copied only when earlier uploads must be merged in first (their answers were lost).
    std::optional<Json> merged;
    if (!edits.sent.empty()) {
        merged = confirmed;
        for (const Json& upload : edits.sent) change_set::applyInPlace(*merged, upload["changes"]);
    }
    const Json& base = merged ? *merged : confirmed;
    auto changes = version_manager::contentDifference(
        base, device,
        !merged && confirmedPrints && devicePrints
            ? version_manager::samePlays(*confirmedPrints, *devicePrints)
            : change_set::KnownEqual());
    if (!changes && edits.sent.empty()) return std::nullopt;
    if (changes) {
        edits.changes = std::move(*changes);
        edits.uploadId = confirmed_copies::uploadId(networkId, base, edits.changes);
    }
    return edits;
}

void PlaybookSync::sendEdits(qint64 networkId, const Edits& edits,
                             const VantrelNetwork::Callback& done) {
    Json uploads = edits.sent;
    if (!edits.uploadId.isEmpty())
        uploads.push_back(Json{{"changes", edits.changes}, {"uploadId", edits.uploadId}});
    // Kept before anything goes: an answer lost on the way must not make these new again.
    confirmed_copies::keepSent(m_files.documentsDirectory(), networkId, uploads);
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, networkId, uploads, done, next](std::size_t i) {
        const Json& upload = uploads[i];
        const QString id = QString::fromStdString(upload["uploadId"].get<std::string>());
        m_network.update(networkId, upload["changes"], id, [=, this](const Json& result) {
            if (VantrelNetwork::isSuccess(result) && i + 1 < uploads.size()) {
                (*next)(i + 1);
                return;
            }
            if (VantrelNetwork::isFinal(result)) *next = nullptr;
            // Refused by the service (a code, or a 4xx status): not stored, so not sent again.
            const Json& error = result["error"];
            if (error.is_string() || (error.is_number() && error.get<int>() / 100 == 4))
                confirmed_copies::keepSent(m_files.documentsDirectory(), networkId,
                                           Json(uploads.begin(), uploads.begin() + long(i)));
            if (done) done(result);
        });
    };
    (*next)(0);
}

void PlaybookSync::upload(qint64 id, qint64 networkId, const Edits& edits,
                          const Callback& callback) {
    auto passOn = [this, callback](const SyncResult& result) { finish(callback, result); };
    const std::uint64_t history = m_historyStarts;
    sendEdits(networkId, edits, [this, id, networkId, edits, history, passOn](const Json& result) {
        if (!VantrelNetwork::isSuccess(result)) {
            passOn(SyncResult::fromService(result));
            return;
        }
        if (history == m_historyStarts && confirmWithoutDownload(id, networkId, edits, result)) {
            passOn(SyncResult::fromService(result));
            return;
        }
        const QString fileTemplate = m_files.downloadTemplate();
        const QString directory = m_files.documentsDirectory();
        // The copy read on the worker thread becomes the active document without a second read.
        auto read = std::make_shared<std::optional<Playbook>>();
        m_network.download(
            networkId,
            [fileTemplate, directory, read](const QByteArray& body) {
                return writeAsReceived(body, fileTemplate, read.get(), directory);
            },
            [this, id, networkId, passOn, read](const Json& answer) {
                if (!VantrelNetwork::isSuccess(answer)) {
                    if (VantrelNetwork::isFailure(answer)) passOn(SyncResult::fromService(answer));
                    return;
                }
                Json taken = answer;
                Json& copy = taken["data"];
                const QString file = jsonutil::text(copy, "file");
                copy.erase("file");
                const auto sent = m_registry.row(id);
                if (file.isEmpty()) {
                    const Json listed{{"name", sent ? sent->friendlyName : QString()}};
                    if (copy.contains("refused"))
                        refuseDownload(listed, jsonutil::text(copy, "refused"));
                    passOn(answerOrRefusal(answer, false));
                    return;
                }
                m_registry.setServiceUpdatedAt(networkId, jsonutil::scalarText(copy, "updatedAt"));
                // The copy goes into the playbook that was sent, which need not be active any
                // more, under the device's name for it.
                if (sent && sent->networkId == networkId && copy.contains("name")) {
                    const bool asReceived = jsonutil::text(copy, "name") == sent->friendlyName;
                    const bool placed = placeCopy(file, jsonutil::text(copy, "name"), *sent);
                    if (placed)
                        confirmed_copies::keepSaved(m_files.documentsDirectory(), networkId,
                                                    m_files.path(sent->filename));
                    if (m_playbooks.activeId() == id)
                        m_playbooks.reloadActivePlaybook(
                            false, placed && asReceived ? std::move(*read) : std::nullopt);
                } else {
                    QFile::remove(file);
                }
                // The answer's data: the service's id, name and time of the copy taken.
                passOn(SyncResult::fromService(taken));
            });
    });
}

bool PlaybookSync::confirmWithoutDownload(qint64 id, qint64 networkId, const Edits& edits,
                                          const Json& answer) {
    // One change set, sent just now against the confirmed copy the history holds.
    if (!edits.sent.empty() || edits.uploadId.isEmpty() || m_playbooks.activeId() != id)
        return false;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) return false;
    const auto exact = data->find("exact");
    const QString basedOn = jsonutil::text(*data, "basedOn");
    const QString updatedAt = jsonutil::text(*data, "updatedAt");
    // The service merged it into that very copy and changed nothing else ...
    if (exact == data->end() || !exact->is_boolean() || !exact->get<bool>() || basedOn.isEmpty() ||
        updatedAt.isEmpty() || basedOn != jsonutil::text(m_versions.confirmed(), "updatedAt"))
        return false;
    // ... and gave no record an id of its own: then its copy is known without asking.
    if (edits.changes.contains("name") || change_set::addsElements(edits.changes)) return false;
    // The service's own fields come from its answer, as a download would bring them; the name
    // stays the device's (a numbered device name never travels, as with a download).
    Json content = edits.changes;
    Json fields = Json::object();
    for (const char* field : {"id", "updatedAt", "owner", "ownerId", "shared", "sharings"}) {
        content.erase(field);
        if (const auto value = data->find(field); value != data->end()) fields[field] = *value;
    }
    if (!confirmed_copies::keepMerged(m_files.documentsDirectory(), networkId, content, fields))
        return false;
    m_versions.mergeConfirmed(content, fields);
    m_versions.startFromState();
    m_registry.setServiceUpdatedAt(networkId, updatedAt);
    return true;
}

bool PlaybookSync::placeCopy(const QString& file, const QString& serviceName,
                             const PlaybookRow& row) {
    const QString path = m_files.path(row.filename);
    bool placed = false;
    if (serviceName == row.friendlyName) {
        placed = std::rename(QFile::encodeName(file).constData(),
                             QFile::encodeName(path).constData()) == 0;
    } else {
        // The device name carries a number the service's lacks: the copy takes it.
        QFile in(file);
        std::optional<Json> data;
        if (in.open(QIODevice::ReadOnly)) data = document::parseJson(in.readAll());
        in.close();
        if (data && data->is_object()) {
            Playbook copy(Json{{"name", row.friendlyName.toStdString()}},
                          m_files.documentsDirectory());
            copy.set(*data);
            copy.set({{"name", row.friendlyName.toStdString()}});
            copy.setFilename(row.filename);
            placed = copy.save();
        }
    }
    QFile::remove(file);
    if (placed) syncDirectory(m_files.documentsDirectory());
    return placed;
}

void PlaybookSync::keepPlaybook(qint64 id, Callback callback) {
    const auto row = m_registry.row(id);
    auto opened = row ? m_playbooks.openPlaybook(row->filename) : std::nullopt;
    if (!opened) {
        QTimer::singleShot(0, [callback] {
            if (callback) callback(SyncResult::failure());
        });
        return;
    }
    const QString filename = row->filename;
    opened->unset({QStringLiteral("sharings"), QStringLiteral("shared"), QStringLiteral("owner"),
                   QStringLiteral("ownerId")});
    m_network.create(opened->convertToTable(), [this, id, filename, callback](const Json& result) {
        if (!VantrelNetwork::isSuccess(result)) {
            if (callback) callback(SyncResult::fromService(result));
            return;
        }
        const qint64 networkId = jsonutil::integer(result["data"], "id");
        m_registry.markKept(id, m_network.networkSession.username, networkId);
        // The device copy still carries its local ids: the service's copy replaces it, so that
        // later change sets name the service's records.
        m_network.get(networkId, [this, id, filename, networkId, callback](const Json& answer) {
            const bool taken =
                VantrelNetwork::isSuccess(answer) &&
                acceptDownload(Json{{"name", PlaybookManager::nameFromFile(filename)}},
                               answer["data"]);
            if (taken && answer["data"].contains("name")) {
                const Json& data = answer["data"];
                Playbook copy(data, m_files.documentsDirectory());
                copy.setFilename(filename);
                if (copy.save())
                    confirmed_copies::keepSaved(m_files.documentsDirectory(), networkId,
                                                copy.getFilePath());
                m_registry.setUpdatedAt(id, jsonutil::scalarText(data, "updatedAt"));
                if (m_playbooks.activeId() == id) m_playbooks.reloadActivePlaybook(false);
            }
            if (callback && VantrelNetwork::isFinal(answer))
                callback(answerOrRefusal(answer, taken));
        });
    });
}

std::optional<PlaybookSync::Edits> PlaybookSync::unconfirmedEdits(const PlaybookRow& row) {
    const auto networkId = row.serviceId();
    if (!row.isKept() || !networkId) return std::nullopt;
    const auto copy = confirmed_copies::load(m_files.documentsDirectory(), *networkId);
    if (!copy) return std::nullopt;
    Playbook* active = m_playbooks.activeId() == row.id ? m_playbooks.getActivePlaybook() : nullptr;
    if (active) return editsFrom(*networkId, *copy, active->data());
    const auto opened = m_playbooks.openPlaybook(row.filename);
    if (!opened) return std::nullopt;
    return editsFrom(*networkId, *copy, opened->data());
}
