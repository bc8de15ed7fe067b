// The active playbook, the session document and registration of the playbook manager.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/file_key.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"

namespace {

const QString kSessionFile = QStringLiteral("settings/session.json");
const QString kDefaultName = QStringLiteral("myPlayBook");

}  // namespace

std::optional<Playbook> PlaybookManager::openPlaybook(const QString& filename) const {
    auto result = Playbook::open(filename, m_files.documentsDirectory());
    return std::move(result.playbook);
}

Playbook* PlaybookManager::openSessionPlaybook() {
    if (!m_sessionDocument) {
        m_sessionDocument = openPlaybook(kSessionFile);
        if (m_sessionDocument) m_sessionDocument->setFilename(kSessionFile);
    }
    return m_sessionDocument ? &*m_sessionDocument : nullptr;
}

Playbook* PlaybookManager::resetSession() {
    QFile::remove(m_files.path(kSessionFile));
    m_sessionDocument = createPlaybook(QStringLiteral("session"));
    m_sessionDocument->setFilename(kSessionFile);
    return &*m_sessionDocument;
}

Playbook* PlaybookManager::getActivePlaybook() {
    if (!m_active) {
        const QString file = getActivePlaybookInternalName();
        if (!file.isEmpty()) m_active = openPlaybook(file);
    }
    return m_active ? &*m_active : nullptr;
}

QString PlaybookManager::getActivePlaybookName() {
    if (m_activeName.isEmpty()) loadActivePlaybook();
    return m_activeName;
}

QString PlaybookManager::getActivePlaybookInternalName() {
    if (m_activeFile.isEmpty()) loadActivePlaybook();
    return m_activeFile;
}

void PlaybookManager::loadActivePlaybook() {
    // Two rounds at most: the second starts after the smallest id was made active.
    for (int round = 0; round < 2; ++round) {
        m_activeId.reset();
        m_activeName.clear();
        m_activeFile.clear();
        const auto count = m_settings.rows(QStringLiteral("SELECT count(*) AS n FROM Playbooks"));
        if (count.empty() || jsonutil::integer(count.front(), "n") == 0) {
            debug::consolePrint(QStringLiteral("(W) There's no active playbook..."));
            createPlaybook();
            return;
        }
        const auto active =
            m_settings.rows(QStringLiteral("SELECT * FROM Playbooks WHERE status IN (1, 3)"));
        for (const Json& row : active) {
            debug::consolePrint(QStringLiteral("(I) activating playbook #%1; nice name: %2; file "
                                               "name: %3")
                                    .arg(jsonutil::integer(row, "id"))
                                    .arg(jsonutil::scalarText(row, "friendlyName"),
                                         jsonutil::scalarText(row, "filename")));
            m_activeId = jsonutil::integer(row, "id");
            m_activeName = jsonutil::scalarText(row, "friendlyName");
            m_activeFile = jsonutil::scalarText(row, "filename");
        }
        if (m_activeId) break;
        m_settings.exec(QStringLiteral(
            "UPDATE Playbooks SET status = 1 WHERE id = (SELECT min(id) FROM Playbooks);"));
    }
    m_active = openPlaybook(m_activeFile);
    if (!m_active) {
        debug::consolePrint(QStringLiteral("(W) Can't open the active playbook ") + m_activeFile);
        return;
    }
    // Neighbouring categories of one name become one.
    document::Collection categories = m_active->categories();
    bool merged = false;
    Json rememberedName;
    qint64 rememberedId = 0;
    for (std::size_t i = 0; i < categories.length();) {
        Json& category = categories[i];
        const Json name = category.value("name", Json());
        if (i > 0 && name == rememberedName) {
            const qint64 id = document::recordId(category);
            for (Json& play : m_active->data()["plays"])
                if (jsonutil::integer(play, "categoryId", -1) == id)
                    play["categoryId"] = rememberedId;
            categories.remove(i);
            merged = true;
            continue;
        }
        rememberedName = name;
        rememberedId = document::recordId(category);
        ++i;
    }
    if (merged) m_active->save();
}

void PlaybookManager::activatePlaybook(qint64 id) {
    const QString sql = QStringLiteral(
        "UPDATE Playbooks SET status = (status %1) WHERE id = ? AND status IN (?, ?);");
    if (m_activeId && *m_activeId != id)
        m_settings.exec(sql.arg(QStringLiteral("- 1")), {*m_activeId, 1, 3});
    notifyEditor(QStringLiteral("resetPlayId"));
    m_settings.exec(sql.arg(QStringLiteral("+ 1")), {id, 0, 2});
    loadActivePlaybook();
    emit versionBaseNeeded();
    if (m_ready) notifyEditor(QStringLiteral("loadPlaybookName"), {{"clear", true}});
    checkEditable(id);
}

Playbook PlaybookManager::createPlaybook(const QString& name) {
    const QString base = name.isEmpty() ? kDefaultName : name;
    Playbook playbook(Json{{"name", base.toStdString()}}, m_files.documentsDirectory());
    const bool session = base == QStringLiteral("session");
    if (session) playbook.setFilename(QStringLiteral("settings/") + playbook.filename());
    const QStringList entries =
        QDir(m_files.documentsDirectory())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // A file that exists under another letter case counts too, on file systems that ignore it.
    const auto taken = [&](const QString& file) {
        return entries.contains(file) || (!session && QFileInfo::exists(m_files.path(file)));
    };
    for (int n = 1; taken(playbook.filename()); ++n)
        playbook.set({{"name", QStringLiteral("%1 %2").arg(base).arg(n).toStdString()}});
    playbook.save();
    if (session) return playbook;
    const qint64 id = registerPlaybook(playbook, false);
    if (id > 0) {
        activatePlaybook(id);
    } else {
        // The settings database is unusable (damaged, or the disk refuses it): the coach
        // works on the new playbook for this run instead of the app trying again and again.
        debug::consolePrint(QStringLiteral("(E) Can't register playbook ") + playbook.filename());
        m_activeId.reset();
        m_activeName = playbook.name();
        m_activeFile = playbook.filename();
        m_active = playbook;
    }
    return playbook;
}

qint64 PlaybookManager::registerPlaybook(const Playbook& playbook, bool synchronised) {
    const Json& data = playbook.data();
    QString owner = jsonutil::text(data, "owner");
    if (owner.isEmpty()) owner = m_session.username;
    // The empty text, not NULL, for a playbook nobody owns on the service.
    if (owner.isNull()) owner = QStringLiteral("");
    const QVariant networkId = data.contains("id") && data["id"].is_number()
                                   ? QVariant::fromValue(data["id"].get<qint64>())
                                   : QVariant::fromValue(qint64(-1));
    const int shared = data.value("shared", Json(false)) == Json(true) ? 1 : 0;
    const int readOnly = isSharedReadOnly(playbook) ? 1 : 0;
    const int sync = synchronised ? 1 : 0;
    const QString updatedAt = jsonutil::text(data, "updatedAt");
    const auto rows =
        m_settings.rows(QStringLiteral("SELECT id, status FROM Playbooks WHERE filename = ?"),
                        {playbook.filename()});
    if (!rows.empty()) {
        const Json& existing = rows.back();
        const qint64 id = jsonutil::integer(existing, "id");
        const qint64 status = jsonutil::integer(existing, "status");
        m_settings.exec(QStringLiteral("UPDATE Playbooks SET sync = ?, updatedAt = ?, owner = ?, "
                                       "networkId = ?, shared = ?, readOnly = ?, status = ? WHERE "
                                       "id = ?"),
                        {sync, updatedAt, owner, networkId, shared, readOnly,
                         (status == 1 || status == 3) ? 1 : 0, id});
        return id;
    }
    const QString insert = QStringLiteral(
        "INSERT INTO Playbooks (filename, friendlyName, updatedAt, status, owner, sync, "
        "networkId, shared, readOnly) VALUES (?, ?, %1, 0, ?, ?, ?, ?, ?)");
    if (updatedAt.isEmpty()) {
        m_settings.exec(
            insert.arg(QStringLiteral("datetime('now')")),
            {playbook.filename(), playbook.name(), owner, sync, networkId, shared, readOnly});
    } else {
        m_settings.exec(insert.arg(QStringLiteral("?")),
                        {playbook.filename(), playbook.name(), updatedAt, owner, sync, networkId,
                         shared, readOnly});
    }
    const auto last = m_settings.rows(QStringLiteral("SELECT max(id) AS id FROM Playbooks;"));
    const qint64 id = last.empty() ? 0 : jsonutil::integer(last.front(), "id");
    m_playbookList.push_back(Json{{"id", id},
                                  {"filename", playbook.filename()},
                                  {"friendlyName", playbook.name()},
                                  {"sync", 0},
                                  {"networkId", -1},
                                  {"shared", false},
                                  {"readOnly", false},
                                  {"owner", owner},
                                  {"status", 0}});
    return id;
}

bool PlaybookManager::isSharedReadOnly(const Playbook& playbook) const {
    const Json& data = playbook.data();
    const auto sharings = data.find("sharings");
    if (sharings == data.end() || !sharings->is_array() || sharings->empty()) return false;
    const auto ownerId = data.find("ownerId");
    if (m_session.id && ownerId != data.end() && ownerId->is_number() &&
        ownerId->get<qint64>() == *m_session.id)
        return false;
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
    if (!teamMayEdit && sharedWithMeForEditing) return false;
    return !teamMayEdit;
}

void PlaybookManager::checkEditable(std::optional<qint64> id) {
    if (!id) id = m_activeId;
    if (!id) return;
    const auto found = row(*id);
    if (!found) return;
    const qint64 sync = jsonutil::integer(*found, "sync");
    const bool editable = sync == 0 || (sync == 1 && jsonutil::integer(*found, "readOnly") == 0);
    notifyEditor(QStringLiteral("setPlaybookEdit"), {{"isEditable", editable}});
}

void PlaybookManager::deletePlayData(std::optional<qint64> playId, bool wholePlay,
                                     Playbook& playbook) {
    if (wholePlay && !playId) {
        playbook.deletePlayData();
        playbook.save();
    } else if (wholePlay) {
        playbook.deletePlay(*playId);
    } else if (playId) {
        playbook.deletePlayData(*playId);
    }
}

void PlaybookManager::notifyEditor(const QString& phase, const Json& fields) {
    if (!m_editorIsCurrent || !m_editorIsCurrent()) return;
    ExternalEvent event{QStringLiteral("playbookManager"), phase, Json::object()};
    event.fields["name"] = "externalEvent";
    for (const auto& [key, value] : fields.items()) event.fields[key] = value;
    m_bus.send(event);
}
