#include "storage/playbook_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/file_key.h"
#include "shell/debug.h"

namespace {

const QString kSessionFile = QStringLiteral("settings/session.json");
const QString kArchive = QStringLiteral(":/data/playbooks.zip");

}  // namespace

PlaybookManager::PlaybookManager(const AppConfig& config, runtime::Timeline& timeline,
                                 FileManager& files, SettingsDb& settings, VantrelNetwork& network,
                                 AlertService& alerts, EventBus& bus,
                                 std::function<bool()> editorIsCurrent, QObject* parent)
    : QObject(parent),
      m_config(config),
      m_timeline(timeline),
      m_files(files),
      m_settings(settings),
      m_network(network),
      m_session(network.networkSession),
      m_alerts(alerts),
      m_bus(bus),
      m_editorIsCurrent(std::move(editorIsCurrent)) {
    connect(this, &PlaybookManager::versionBaseNeeded, this, [this] { startVersionBase(); });
}

PlaybookManager::~PlaybookManager() = default;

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

std::optional<Json> PlaybookManager::row(qint64 id) {
    const auto rows = m_settings.rows(QStringLiteral("SELECT * FROM Playbooks WHERE id = ?"), {id});
    if (rows.empty()) return std::nullopt;
    return rows.back();
}

void PlaybookManager::removeRow(qint64 id) {
    m_settings.exec(QStringLiteral("DELETE FROM Playbooks WHERE id = ?"), {id});
}

void PlaybookManager::init() {
    m_files.createDefaultDirectories();
    openSessionPlaybook();
    if (!m_sessionDocument) {
        m_sessionDocument = createPlaybook(QStringLiteral("session"));
        m_sessionDocument->setFilename(kSessionFile);
    }
    const auto application = m_settings.rows(QStringLiteral("SELECT newInstall FROM Application"));
    if (!application.empty() && jsonutil::integer(application.front(), "newInstall") == 1) {
        createPlaybook();
        m_settings.exec(QStringLiteral("UPDATE Application SET newInstall = 0;"));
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
        for (const QString& file : result.files) {
            if (file.contains(QLatin1Char('/')) || !file.endsWith(QStringLiteral(".json")))
                continue;
            if (auto playbook = openPlaybook(file)) registerPlaybook(*playbook, false);
        }
    }
    // The job is finishing inside its own signal: let the loop delete it afterwards.
    FirstInstallJob* job = m_unpacking.release();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [job] { delete job; }, Qt::QueuedConnection);
    emit firstInstallFinished(result.ok);
}

void PlaybookManager::adoptUnregisteredFiles() {
    QStringList known;
    for (const Json& record : m_playbookList) known << jsonutil::scalarText(record, "filename");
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
        Json& data = playbook->data();
        data["shared"] = false;
        data["sharings"] = Json::array();
        data["ownerId"] = m_session.id ? Json(*m_session.id) : Json();
        playbook->unset({QStringLiteral("owner"), QStringLiteral("id")});
        if (!playbook->save()) continue;
        if (playbook->filename() != file) QFile::remove(m_files.path(file));
        registerPlaybook(*playbook, false);
    }
}

const Json& PlaybookManager::getPlaybookList() {
    scanRegistry();
    return m_playbookList;
}

Json PlaybookManager::scanRegistry() {
    Json list = Json::array();
    const auto rows = m_settings.rows(QStringLiteral("SELECT * FROM Playbooks"));
    for (Json row : rows) {
        const qint64 id = jsonutil::integer(row, "id");
        const QString filename = jsonutil::scalarText(row, "filename");
        const QString friendlyName = jsonutil::scalarText(row, "friendlyName");
        if (!fileExists(filename) || filename.contains(QStringLiteral("_invalid"))) {
            removeRow(id);
            continue;
        }
        if (filename != document::fileKey(friendlyName) + QStringLiteral(".json")) {
            debug::consolePrint(
                QStringLiteral("(W) Playbook's friendly name doesn't match the filename: %1, %2")
                    .arg(friendlyName, filename));
            const QString repaired = nameFromFile(filename);
            if (auto playbook = openPlaybook(filename)) {
                playbook->set({{"name", repaired.toStdString()}});
                // The repaired name is written back into the row's own file only.
                playbook->setFilename(filename);
                playbook->save();
            }
            m_settings.exec(QStringLiteral("UPDATE Playbooks SET friendlyName = ? WHERE id = ?"),
                            {repaired, id});
        }
        const qint64 sync = jsonutil::integer(row, "sync");
        if (m_ready && !m_session.isSignedIn() && sync == 1) {
            QFile::remove(m_files.path(filename));
            removeRow(id);
        } else {
            const bool valid =
                document::Playbook::openRaw(filename, m_files.documentsDirectory()).has_value();
            if (sync == 0 && jsonutil::integer(row, "shared") == 1) {
                m_settings.exec(QStringLiteral("UPDATE Playbooks SET shared = 0 WHERE id = ?"),
                                {id});
                row["shared"] = 0;
            }
            if (valid) {
                const auto status = row.find("status");
                list.push_back(Json{{"id", id},
                                    {"filename", row["filename"]},
                                    {"friendlyName", row["friendlyName"]},
                                    {"sync", sync},
                                    {"networkId", row.value("networkId", Json())},
                                    {"shared", jsonutil::integer(row, "shared") == 1},
                                    {"readOnly", jsonutil::integer(row, "readOnly") == 1},
                                    {"owner", row.value("owner", Json())},
                                    {"status", status == row.end() ? Json() : *status}});
            } else {
                QFile::remove(m_files.path(filename));
                removeRow(id);
                continue;
            }
        }
        const auto status = row.find("status");
        // A NULL status is repaired like any other value outside 0 to 3.
        if (status == row.end() || !status->is_number() || jsonutil::integer(row, "status") < 0 ||
            jsonutil::integer(row, "status") > 3) {
            m_settings.exec(QStringLiteral("UPDATE Playbooks SET status = 0 WHERE id = ?"), {id});
            if (!list.empty() && jsonutil::integer(list.back(), "id") == id)
                list.back()["status"] = 0;
        }
    }
    const auto repair = m_settings.rows(QStringLiteral(
        "SELECT activePlaybooks, max(t2.id) AS lastId FROM (SELECT count(status) AS "
        "activePlaybooks FROM Playbooks WHERE status = 1 OR status = 3) t1 LEFT JOIN (SELECT id "
        "FROM Playbooks WHERE sync != 1) t2;"));
    if (!repair.empty()) {
        const qint64 active = jsonutil::integer(repair.front(), "activePlaybooks");
        const Json& lastId = repair.front()["lastId"];
        if (active > 1 && lastId.is_number()) {
            m_settings.exec(QStringLiteral("UPDATE Playbooks SET status = (status - 1) WHERE id "
                                           "!= ? AND (status = 1 OR status = 3);"),
                            {QVariant::fromValue(lastId.get<qint64>())});
        } else if (active > 1) {
            // Every row is synchronised: keep the newest active one, so one stays active.
            m_settings.exec(QStringLiteral(
                "UPDATE Playbooks SET status = (status - 1) WHERE (status = 1 OR status = 3) AND "
                "id != (SELECT max(id) FROM Playbooks WHERE status = 1 OR status = 3);"));
        } else if (active == 0 && lastId.is_number()) {
            m_settings.exec(QStringLiteral("UPDATE Playbooks SET status = 1 WHERE id = ?"),
                            {QVariant::fromValue(lastId.get<qint64>())});
        }
    }
    // The records carry the status as the table now holds it.
    for (Json& record : list) {
        const auto current =
            m_settings.rows(QStringLiteral("SELECT status FROM Playbooks WHERE id = ?"),
                            {QVariant::fromValue(jsonutil::integer(record, "id"))});
        if (!current.empty()) record["status"] = current.front()["status"];
    }
    m_playbookList = list;
    return list;
}
