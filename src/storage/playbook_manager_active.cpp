// The active playbook and the session document of the playbook manager: activation, creation,
// editability and the events to the editor.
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
        if (m_registry.count() == 0) {
            debug::consolePrint(QStringLiteral("(W) There's no active playbook..."));
            createPlaybook();
            return;
        }
        for (const PlaybookRow& row : m_registry.activeRows()) {
            debug::consolePrint(QStringLiteral("(I) activating playbook #%1; nice name: %2; file "
                                               "name: %3")
                                    .arg(row.id)
                                    .arg(row.friendlyName, row.filename));
            m_activeId = row.id;
            m_activeName = row.friendlyName;
            m_activeFile = row.filename;
        }
        if (m_activeId) break;
        m_registry.activateFirst();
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
    if (m_activeId && *m_activeId != id) m_registry.deactivate(*m_activeId);
    notifyEditor(QStringLiteral("resetPlayId"));
    m_registry.activate(id);
    loadActivePlaybook();
    emit versionBaseNeeded();
    if (m_ready) notifyEditor(QStringLiteral("loadPlaybookName"), {{"clear", true}});
    checkEditable(id);
}

void PlaybookManager::reloadActivePlaybook(bool renamed, std::optional<Playbook> read) {
    m_active.reset();
    if (m_activeId) {
        if (const auto row = m_registry.row(*m_activeId)) {
            m_activeName = row->friendlyName;
            m_activeFile = row->filename;
        }
    }
    if (read && read->filename() == m_activeFile) m_active = std::move(read);
    getActivePlaybook();
    emit versionBaseNeeded();
    if (renamed) notifyEditor(QStringLiteral("loadPlaybookName"), {{"clear", true}});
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
    // The session's file lies in "settings" and is never renamed.
    const QString unused = playbook_names::numberedName(base, [&](const QString& file) {
        return !session && (entries.contains(file) || QFileInfo::exists(m_files.path(file)));
    });
    if (unused != base) playbook.set({{"name", unused.toStdString()}});
    if (session) {
        playbook.save();
        return playbook;
    }
    // The row first: stopped in between, the app finds a row without its file, which the next
    // registry scan removes; a file without its row would stay unlisted for good.
    const qint64 id = registerPlaybook(playbook, false);
    const bool saved = playbook.save();
    if (id <= 0) {
        // The settings database is unusable (damaged, or the disk refuses it): the coach
        // works on the new playbook for this run instead of the app trying again and again.
        debug::consolePrint(QStringLiteral("(E) Can't register playbook ") + playbook.filename());
        m_activeId.reset();
        m_activeName = playbook.name();
        m_activeFile = playbook.filename();
        m_active = playbook;
    } else if (saved) {
        // Not written (a full disk): the active playbook stays; the next scan drops the row.
        activatePlaybook(id);
    }
    return playbook;
}

void PlaybookManager::checkEditable(std::optional<qint64> id) {
    if (!id) id = m_activeId;
    if (!id) return;
    const auto found = m_registry.row(*id);
    if (!found) return;
    const bool editable = found->sync == 0 || (found->isKept() && !found->readOnly);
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
