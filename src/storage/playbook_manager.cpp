/*
 * Keeps three things in step: the playbook files, the registry rows and m_playbookList, the copy
 * in memory that callers read. scanRegistry checks the rows against their files, repairs or drops
 * them and rebuilds the list; registrations between scans go through registration() and
 * listInserted, which adds a provisional record. init makes the directories and scans the registry
 * before it sets m_ready and clears m_busy. Synchronisation calls are passed on to m_sync, while
 * the first-install archive is unpacked in the background and its playbooks are registered when
 * that job ends.
 */
#include "storage/playbook_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/file_key.h"
#include "shell/debug.h"
#include "sync/playbook_sync.h"

namespace {

const QString kSessionFile = QStringLiteral("settings/session.json");
const QString kArchive = QStringLiteral(":/data/playbooks.zip");

}  // namespace

PlaybookManager::PlaybookManager(const AppConfig& config, runtime::Timeline& timeline,
                                 FileManager& files, SettingsDb& settings,
                                 PlaybookRegistry& registry, VantrelNetwork& network,
                                 AlertService& alerts, EventBus& bus,
                                 std::function<bool()> editorIsCurrent, QObject* parent)
    : QObject(parent),
      m_config(config),
      m_files(files),
      m_settings(settings),
      m_registry(registry),
      m_network(network),
      m_session(network.networkSession),
      m_alerts(alerts),
      m_bus(bus),
      m_editorIsCurrent(std::move(editorIsCurrent)),
      m_sync(std::make_unique<PlaybookSync>(*this, registry, network, files, alerts, timeline)) {
    connect(this, &PlaybookManager::versionBaseNeeded, this,
            [this] { m_sync->startVersionBase(); });
}

// Defined here, where PlaybookSync is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
PlaybookManager::~PlaybookManager() = default;

bool PlaybookManager::isBusy() const {
    return m_busy || m_sync->isBusy();
}

void PlaybookManager::syncPlaybooks(const QString& mode, SyncCallback callback) {
    m_sync->syncPlaybooks(mode, std::move(callback));
}

void PlaybookManager::takeSnapshot() {
    m_sync->takeSnapshot();
}

void PlaybookManager::keepPlaybook(qint64 id, SyncCallback callback) {
    m_sync->keepPlaybook(id, std::move(callback));
}

// For "settings/session.json" the part after the last slash is "session.json", and chopping the 5
// characters of ".json" leaves "session".
QString PlaybookManager::nameFromFile(const QString& filename) {
    QString name = filename.section(QLatin1Char('/'), -1);
    if (name.endsWith(QStringLiteral(".json"))) name.chop(5);
    return name;
}

bool PlaybookManager::hasBadChars(const QString& name) {
    for (const QChar c : {QChar(u'\''), QChar(u'`'), QChar(u'\u00B4'), QChar(u'\\')})
        if (name.contains(c)) return true;
    return false;
}

bool PlaybookManager::fileExists(const QString& filename) const {
    return QFileInfo(m_files.path(filename)).isFile();
}

void PlaybookManager::init() {
    m_files.createDefaultDirectories();
    openSessionPlaybook();
    if (!m_sessionDocument) {
        m_sessionDocument = createPlaybook(QStringLiteral("session"));
        m_sessionDocument->setFilename(kSessionFile);
    }
    if (m_settings.isNewInstall()) {
        createPlaybook();
        m_settings.markInstalled();
        // Only starts the unpacking: the scan below does not wait for it, and finishFirstInstall
        // registers the unpacked playbooks later.
        startFirstInstall();
    }
    scanRegistry();
    if (m_config.debugMode) adoptUnregisteredFiles();
    if (m_playbookList.empty()) {
        createPlaybook();
    } else {
        debug::consolePrint(QStringLiteral("(I) Opening the active playbook"));
        loadActivePlaybook();
    }
    emit versionBaseNeeded();
    // Set only now, so the scan above saw m_ready false and did not take a start without a session
    // for a log-out, which would delete the kept playbooks.
    m_ready = true;
    m_busy = false;
}

void PlaybookManager::startFirstInstall() {
    m_unpacking = std::make_unique<FirstInstallJob>(
        kArchive, m_files.documentsDirectory(),
        [this](const FirstInstallResult& result) { finishFirstInstall(result); });
}

void PlaybookManager::finishFirstInstall(const FirstInstallResult& result) {
    for (const QString& entry : result.refused)
        debug::consolePrint(QStringLiteral("(E) Refused archive entry outside the documents "
                                           "directory: ") +
                            entry);
    for (const QString& entry : result.skipped)
        debug::consolePrint(QStringLiteral("(W) Kept the existing file ") + entry);
    if (!result.ok) {
        debug::consolePrint(
            QStringLiteral("(E) Error extracting playbooks to documents directory"));
    } else {
        // The new rows share one commit.
        SettingsDb::Transaction batch(m_settings);
        for (const QString& file : result.files) {
            // Only .json files directly in the root become playbooks: "a.json" is registered,
            // while "img/a.json" is unpacked but gets no row.
            if (file.contains(QLatin1Char('/')) || !file.endsWith(QStringLiteral(".json")))
                continue;
            if (auto playbook = openPlaybook(file)) registerPlaybook(*playbook, false);
        }
    }
    // The job is finishing inside its own signal: let the loop delete it afterwards.
    FirstInstallJob* job = m_unpacking.release();
    // release() has already emptied m_unpacking, so isUnpacking is false by the time the signal
    // below is emitted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [job] { delete job; }, Qt::QueuedConnection);
    emit firstInstallFinished(result.ok);
}

void PlaybookManager::adoptUnregisteredFiles() {
    QStringList known;
    for (const PlaybookRow& record : m_playbookList) known << record.filename;
    const QStringList entries =
        QDir(m_files.documentsDirectory()).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& file : entries) {
        if (known.contains(file)) continue;
        auto playbook = openPlaybook(file);
        if (!playbook) continue;
        // Adopting must never write over another playbook's file.
        if (playbook->filename() != file && fileExists(playbook->filename())) {
            debug::consolePrint(QStringLiteral("(W) Not adopting ") + file + QStringLiteral(": ") +
                                playbook->filename() + QStringLiteral(" already exists"));
            continue;
        }
        // Cuts the ties to the service before registering: without an id the row gets no network
        // id, with empty sharings it is not read-only, and without an owner registration() falls
        // back on the session's username.
        Json& data = playbook->data();
        data["shared"] = false;
        data["sharings"] = Json::array();
        data["ownerId"] = m_session.id ? Json(*m_session.id) : Json();
        playbook->unset({QStringLiteral("owner"), QStringLiteral("id")});
        if (!playbook->save()) continue;
        // The old file goes only after the save has succeeded, so a failed save leaves it in
        // place.
        if (playbook->filename() != file) QFile::remove(m_files.path(file));
        registerPlaybook(*playbook, false);
    }
}

const std::vector<PlaybookRow>& PlaybookManager::getPlaybookList() {
    return scanRegistry();
}

// Walks the stored rows and builds a new list, so a row dropped on the way is missing from both
// the registry and the list. The order matters: the file must exist before its name is compared,
// and the kept playbooks of a log-out go before any content is tested.
const std::vector<PlaybookRow>& PlaybookManager::scanRegistry(const QSet<QString>& written) {
    std::vector<PlaybookRow> list;
    // Kept playbooks leave the device once nobody is signed in and the stored account is gone
    // (log-out), not when only its password could not be read: unsent edits would go too.
    const bool signedOut = m_ready && !m_session.isSignedIn() && !m_settings.storedAccount();
    for (PlaybookRow row : m_registry.rows()) {
        if (!fileExists(row.filename) || row.filename.contains(QStringLiteral("_invalid"))) {
            m_registry.remove(row.id);
            continue;
        }
        // When the two disagree the file name wins: a row for "Red.json" named "Blue" is renamed
        // "Red", and so is the document if it can be opened.
        if (row.filename != document::fileKey(row.friendlyName) + QStringLiteral(".json")) {
            debug::consolePrint(
                QStringLiteral("(W) Playbook's friendly name doesn't match the filename: %1, %2")
                    .arg(row.friendlyName, row.filename));
            const QString repaired = nameFromFile(row.filename);
            if (auto playbook = openPlaybook(row.filename)) {
                playbook->set({{"name", repaired.toStdString()}});
                // The repaired name is written back into the row's own file only.
                playbook->setFilename(row.filename);
                playbook->save();
            }
            m_registry.setName(row.id, repaired);
        }
        if (signedOut && row.isKept()) {
            QFile::remove(m_files.path(row.filename));
            m_registry.remove(row.id);
            continue;
        }
        if (row.sync == 0 && row.shared) {
            m_registry.clearShared(row.id);
            row.shared = false;
        }
        // A file without playbook data is deleted along with its row; files in `written` skip this
        // test, so the set must name only files known to be whole.
        if (!written.contains(row.filename) &&
            !document::Playbook::holdsData(row.filename, m_files.documentsDirectory())) {
            QFile::remove(m_files.path(row.filename));
            m_registry.remove(row.id);
            continue;
        }
        // A NULL status is repaired like any other value outside 0 to 3.
        if (!row.status.isValid()) m_registry.setStatus(row.id, PlaybookStatus::ordinary());
        list.push_back(std::move(row));
    }
    m_registry.repairActive();
    // The records carry the status as the table now holds it.
    QHash<qint64, PlaybookStatus> statuses;
    // The rows are read a second time because setStatus and repairActive may have changed the
    // table since the first read; only the status is copied over.
    for (const PlaybookRow& current : m_registry.rows())
        statuses.insert(current.id, current.status);
    for (PlaybookRow& record : list)
        if (const auto current = statuses.constFind(record.id); current != statuses.cend())
            record.status = *current;
    // Replaces the vector's content, so iterators and pointers to records from an earlier scan are
    // no longer valid.
    m_playbookList = std::move(list);
    return m_playbookList;
}

qint64 PlaybookManager::registerPlaybook(const Playbook& playbook, bool synchronised) {
    return registerRecord(playbook.data(), playbook.name(), playbook.filename(), synchronised);
}

// Turns a playbook's record into the values of a registry row. The owner comes from the record,
// else from the session's username, else is empty text. A missing or non-numeric id leaves
// networkId at its default, and only a JSON true counts as shared, not 1 or "true".
PlaybookRegistry::Registration PlaybookManager::registration(const Json& data, const QString& name,
                                                             const QString& filename,
                                                             bool synchronised) const {
    PlaybookRegistry::Registration registration;
    registration.filename = filename;
    registration.friendlyName = name;
    registration.updatedAt = jsonutil::text(data, "updatedAt");
    registration.owner = jsonutil::text(data, "owner");
    if (registration.owner.isEmpty()) registration.owner = m_session.username;
    // The empty text, not NULL, for a playbook nobody owns on the service.
    if (registration.owner.isNull()) registration.owner = QStringLiteral("");
    registration.synchronised = synchronised;
    if (data.contains("id") && data["id"].is_number())
        registration.networkId = data["id"].get<qint64>();
    registration.shared = data.value("shared", Json(false)) == Json(true);
    registration.readOnly = isSharedReadOnly(data);
    return registration;
}

// A row that already existed adds nothing, so that its record does not appear twice. networkId is
// -1 here even when the registration carries one, so it can be relied on only after the next scan.
void PlaybookManager::listInserted(const PlaybookRegistry::Registration& registration,
                                   const PlaybookRegistry::Registered& registered) {
    if (!registered.inserted) return;
    // The next scan replaces this record with the stored row.
    PlaybookRow record;
    record.id = registered.id;
    record.filename = registration.filename;
    record.friendlyName = registration.friendlyName;
    record.networkId = -1;
    record.owner = registration.owner;
    m_playbookList.push_back(std::move(record));
}

qint64 PlaybookManager::registerRecord(const Json& data, const QString& name,
                                       const QString& filename, bool synchronised) {
    const auto stored = registration(data, name, filename, synchronised);
    const auto registered = m_registry.registerRow(stored);
    listInserted(stored, registered);
    return registered.id;
}

// The whole batch goes to registerRows in one call and the results are paired with the input by
// index, so they must come back in the same order. Each r.data is dereferenced here and must not
// be null.
std::vector<qint64> PlaybookManager::registerRecords(const std::vector<Listed>& records) {
    std::vector<PlaybookRegistry::Registration> stored;
    stored.reserve(records.size());
    for (const Listed& r : records)
        stored.push_back(registration(*r.data, r.name, r.filename, true));
    const auto registered = m_registry.registerRows(stored);
    std::vector<qint64> ids;
    ids.reserve(registered.size());
    for (std::size_t i = 0; i < registered.size(); ++i) {
        listInserted(stored[i], registered[i]);
        ids.push_back(registered[i].id);
    }
    return ids;
}

// Decides whether the session's user may only read the playbook. Without sharings, or when the
// user owns it, the answer is false; a sharing with the user marked "Read only" settles it as true
// at once. Without a session id neither owner nor user can be matched, and only team sharings
// count.
bool PlaybookManager::isSharedReadOnly(const Json& data) const {
    const auto sharings = data.find("sharings");
    if (sharings == data.end() || !sharings->is_array() || sharings->empty()) return false;
    const auto ownerId = data.find("ownerId");
    if (m_session.id && ownerId != data.end() && ownerId->is_number() &&
        ownerId->get<qint64>() == *m_session.id)
        return false;
    // Starts as true so that a playbook whose sharings name only other users is not read-only.
    bool teamMayEdit = true;
    bool sharedWithMeForEditing = false;
    for (const Json& sharing : *sharings) {
        const auto withUser = sharing.find("withUser");
        const QString permission = jsonutil::text(sharing, "permission");
        if (m_session.id && withUser != sharing.end() && withUser->is_number() &&
            withUser->get<qint64>() == *m_session.id) {
            if (permission == QStringLiteral("Read only")) return true;
            sharedWithMeForEditing = true;
        } else if (sharing.contains("withTeam") && !sharing["withTeam"].is_null()) {
            teamMayEdit = permission == QStringLiteral("Can edit");
        }
    }
    // The user's own right beats the team's: with the team on "Read only" and the user on "Can
    // edit", teamMayEdit is false and sharedWithMeForEditing true, so the result is false; without
    // the user's entry it would be true.
    if (!teamMayEdit && sharedWithMeForEditing) return false;
    return !teamMayEdit;
}
