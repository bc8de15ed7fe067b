// Creating, renaming and deleting playbooks, and storing the service account.
#include <filesystem>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/file_key.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"
#include "sync/confirmed_copies.h"

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kCantCreate = QStringLiteral("Can't create playbook");
const QString kCantRename = QStringLiteral("Can't rename playbook");
const QString kDelete = QStringLiteral("Delete playbook");

bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(a.toStdString(), b.toStdString(), error);
}

}  // namespace

bool PlaybookManager::createPlaybookFromName(const QString& typedName) {
    if (typedName.isEmpty()) {
        m_alerts.showAlert(kCantCreate, QStringLiteral("The new playbook name is required!"),
                           {kOk});
        return false;
    }
    if (hasBadChars(typedName)) {
        notifyEditor(QStringLiteral("badChars"), {{"context", "the playbook name"}});
        return false;
    }
    if (!m_settings
             .rows(QStringLiteral("SELECT id FROM Playbooks WHERE friendlyName = ?"), {typedName})
             .empty()) {
        m_alerts.showAlert(kCantCreate, QStringLiteral("That name already exists!"), {kOk});
        return false;
    }
    createPlaybook(typedName);
    return true;
}

bool PlaybookManager::renamePlaybookFromName(const QString& oldName, const QString& typedName) {
    const auto rows = m_settings.rows(
        QStringLiteral("SELECT id, sync FROM Playbooks WHERE friendlyName = ?"), {oldName});
    if (m_playRunning) notifyEditor(QStringLiteral("runToggle"));
    if (rows.empty()) {
        m_alerts.showAlert(kCantRename,
                           QStringLiteral("The playbook can't be found in the settings "
                                          "database.\nThis is probably a bug. Please contact "
                                          "support!"),
                           {kOk});
        return false;
    }
    const Json& found = rows.back();
    if (m_session.offline && jsonutil::integer(found, "sync") == 1) {
        m_alerts.showAlert(QStringLiteral("Rename playbook"),
                           QStringLiteral("You can't rename a playbook that's kept on Vantrel® "
                                          "Network without an internet connection."),
                           {kOk});
        return false;
    }
    if (typedName.isEmpty()) {
        m_alerts.showAlert(kCantRename, QStringLiteral("The new playbook name is required!"),
                           {kOk});
        return false;
    }
    if (hasBadChars(typedName)) {
        notifyEditor(QStringLiteral("badChars"), {{"context", "the playbook name"}});
        return false;
    }
    if (!renamePlaybook(oldName, typedName, jsonutil::integer(found, "id")).ok)
        m_alerts.showAlert(kCantRename,
                           QStringLiteral("You already have a playbook with that name!"), {kOk});
    return true;
}

PlaybookManager::RenameResult PlaybookManager::renamePlaybook(const QString& oldName,
                                                              const QString& newName,
                                                              std::optional<qint64> id) {
    if (!id) id = m_activeId;
    if (!id) return {false, QStringLiteral("No playbook to rename")};
    const QString friendlyName = nameFromFile(newName);
    // The file follows the name that is stored, so the two never disagree.
    const QString newFile = document::fileKey(friendlyName) + QStringLiteral(".json");
    const auto current = row(*id);
    const QString oldFile = current ? jsonutil::scalarText(*current, "filename")
                                    : document::fileKey(oldName) + QStringLiteral(".json");
    if (!m_settings
             .rows(QStringLiteral("SELECT id FROM Playbooks WHERE friendlyName = ? AND id != ?"),
                   {friendlyName, *id})
             .empty())
        return {};
    const QString oldPath = m_files.path(oldFile);
    const QString newPath = m_files.path(newFile);
    if (oldFile != newFile) {
        // Never onto another playbook's file, whatever the case rules of the file system.
        if (QFileInfo::exists(newPath) && !sameFile(oldPath, newPath))
            return {false, newFile + QStringLiteral(" already exists")};
        QFile file(oldPath);
        if (!file.rename(newPath)) return {false, file.errorString()};
    }
    m_settings.exec(
        QStringLiteral("UPDATE Playbooks SET friendlyName = ?, filename = ? WHERE id = ?"),
        {friendlyName, newFile, *id});
    if (m_activeId && *m_activeId == *id) {
        m_activeFile = newFile;
        if (Playbook* active = getActivePlaybook()) {
            active->set({{"name", friendlyName.toStdString()}});
            active->setFilename(newFile);
            active->save();
        }
        loadActivePlaybook();
        notifyEditor(QStringLiteral("loadPlaybookName"));
    } else if (auto renamed = openPlaybook(newFile)) {
        renamed->set({{"name", friendlyName.toStdString()}});
        renamed->setFilename(newFile);
        renamed->save();
    }
    if (m_session.isSignedIn()) renameOnService(*id);
    return {true, {}};
}

void PlaybookManager::renameOnService(qint64 id) {
    m_busy = true;
    const auto rows = m_settings.rows(
        QStringLiteral("SELECT o.networkId AS userId, p.friendlyName, p.sync, p.networkId, "
                       "p.owner FROM Playbooks p LEFT JOIN owner o WHERE p.id = ?"),
        {id});
    if (rows.empty() || jsonutil::integer(rows.back(), "sync") != 1 ||
        jsonutil::scalarText(rows.back(), "owner") != m_session.username) {
        m_busy = false;
        return;
    }
    const Json found = rows.back();
    const qint64 networkId = jsonutil::integer(found, "networkId");
    m_network.rename(
        networkId, jsonutil::scalarText(found, "friendlyName"),
        [this, id, networkId](const Json& result) { renamedOnService(id, networkId, result); });
}

void PlaybookManager::renamedOnService(qint64 id, qint64 networkId, const Json& result) {
    if (result.value("success", Json(false)) == Json(true)) {
        const Json& data = result["data"];
        m_settings.exec(QStringLiteral("UPDATE Playbooks SET updatedAt = ? WHERE id = ?"),
                        {jsonutil::scalarText(data, "updatedAt"), id});
        m_busy = false;
        const qint64 newId = jsonutil::integer(data, "id", networkId);
        if (newId != networkId) {
            // Created again on the service: the row follows the new copy.
            m_settings.exec(QStringLiteral("UPDATE Playbooks SET networkId = ? WHERE id = ?"),
                            {newId, id});
            for (Json& entry : m_playbookList)
                if (jsonutil::integer(entry, "networkId") == networkId) entry["networkId"] = newId;
        }
        return;
    }
    const Json error = result.value("error", Json(false));
    if (error == Json("NotFoundError") && result.value("action", std::string()) == "rename") {
        const auto current = row(id);
        auto renamed =
            current ? openPlaybook(jsonutil::scalarText(*current, "filename")) : std::nullopt;
        if (renamed) {
            Json document = renamed->convertToTable();
            document.erase("id");
            // The answer of the creation comes here too, as a success or a final failure.
            m_network.create(document, [this, id, networkId](const Json& created) {
                renamedOnService(id, networkId, created);
            });
            return;
        }
    }
    if (error != Json(false)) m_busy = false;
}

void PlaybookManager::deletePlaybook(qint64 id, bool silent) {
    const auto found = row(id);
    if (!found) return;
    const Json deleted = *found;
    const qint64 sync = jsonutil::integer(deleted, "sync");
    if (!silent && sync == 1 && m_session.isSignedIn() &&
        (jsonutil::integer(deleted, "readOnly") == 1 ||
         jsonutil::scalarText(deleted, "owner") != m_session.username)) {
        m_alerts.showAlert(
            kDelete, QStringLiteral("You can't delete a shared playbook not owned by you."), {kOk});
        return;
    }
    if (silent) {
        deleteConfirmed(deleted, true);
        return;
    }
    if (deleteOffline(deleted)) return;
    m_alerts.showAlert(kDelete,
                       QStringLiteral("Are you sure you want to delete playbook '%1'?")
                           .arg(jsonutil::scalarText(deleted, "friendlyName")),
                       {QStringLiteral("Yes"), QStringLiteral("No")}, [this, deleted](int pressed) {
                           if (deleteOffline(deleted)) return;
                           if (pressed == 1) {
                               deleteConfirmed(deleted, false);
                           } else {
                               emit editWindowClosed();
                           }
                       });
}

bool PlaybookManager::deleteOffline(const Json& row) {
    if (!m_session.offline || jsonutil::integer(row, "sync") != 1) return false;
    m_alerts.showAlert(kDelete,
                       QStringLiteral("You can't delete a playbook that's kept on Vantrel® Network "
                                      "without an internet connection."),
                       {kOk});
    return true;
}

void PlaybookManager::deleteConfirmed(const Json& deleted, bool silent) {
    const qint64 id = jsonutil::integer(deleted, "id");
    QFile file(m_files.path(jsonutil::scalarText(deleted, "filename")));
    if (!file.remove()) {
        if (!silent)
            m_alerts.showAlert(QStringLiteral("Can't remove playbook"),
                               QStringLiteral("An error ocurred: ") + file.errorString(), {kOk},
                               [this](int) { emit editWindowClosed(); });
        return;
    }
    removeRow(id);
    const qint64 networkId = jsonutil::integer(deleted, "networkId");
    if (networkId > 0) confirmed_copies::remove(m_files.documentsDirectory(), networkId);
    const bool wasActive = m_activeId && *m_activeId == id;
    const auto count = m_settings.rows(QStringLiteral("SELECT count(*) AS n FROM Playbooks"));
    if (count.empty() || jsonutil::integer(count.front(), "n") == 0) {
        createPlaybook();
        m_settings.exec(QStringLiteral("UPDATE Playbooks SET status = 1;"));
    } else {
        const auto newest = m_settings.rows(
            QStringLiteral("SELECT max(id) AS id, filename, friendlyName FROM Playbooks;"));
        const Json& last = newest.front();
        if (!fileExists(jsonutil::scalarText(last, "filename"))) {
            // The new playbook is registered and activated; the stale row leaves at the scan.
            createPlaybook(jsonutil::scalarText(last, "friendlyName"));
        } else if (wasActive) {
            activatePlaybook(jsonutil::integer(last, "id"));
        }
    }
    if (silent) return;
    if (m_session.isSignedIn() && jsonutil::integer(deleted, "sync") == 1 && !m_session.offline) {
        m_busy = true;
        m_network.deletePlaybook(networkId, [this](const Json& result) {
            if (result.value("success", Json(false)) == Json(true)) {
                emit playbookListChanged();
                m_busy = false;
            } else if (result.value("error", Json(false)) != Json(false)) {
                m_busy = false;
            }
        });
        return;
    }
    emit playbookListChanged();
}

void PlaybookManager::updateUserInfo(Json user, const std::function<void()>& callback) {
    if (!user.is_object()) user = Json::object();
    const auto id = user.find("id");
    if (id == user.end() || !id->is_number_integer()) {
        storeAccount(std::move(user), callback);
        return;
    }
    m_network.getUserInfo(id->get<qint64>(), [this, user, callback](const Json& result) mutable {
        const bool success = result.value("success", Json(false)) == Json(true);
        if (!success && result.value("error", Json(false)) == Json(false)) return;
        if (success) {
            const Json& data = result["data"];
            const auto team = data.is_object() ? data.find("team") : data.end();
            if (data.is_object() && team != data.end() && team->is_object()) {
                if (team->contains("id")) user["teamId"] = (*team)["id"];
                if (team->contains("role")) user["teamRole"] = (*team)["role"];
                if (team->contains("name")) user["teamName"] = (*team)["name"];
            }
        }
        storeAccount(std::move(user), callback);
    });
}

void PlaybookManager::storeAccount(Json user, const std::function<void()>& callback) {
    if (user.contains("id") && !user.contains("networkId")) user["networkId"] = user["id"];
    if (user.contains("username") && !user.contains("displayUsername"))
        user["displayUsername"] = user["username"];
    static const char* const kFields[] = {"email",     "username", "displayUsername",
                                          "networkId", "fullname", "role",
                                          "teamId",    "teamRole", "teamName"};
    QStringList columns;
    QVariantList values;
    for (const char* field : kFields) {
        const auto it = user.find(field);
        if (it == user.end()) continue;
        columns << QString::fromLatin1(field);
        if (it->is_null())
            values << QVariant();
        else if (it->is_number_integer())
            values << QVariant::fromValue(it->get<qint64>());
        else if (it->is_number())
            values << it->get<double>();
        else
            values << jsonutil::toQString(*it);
    }
    const QString password = jsonutil::text(user, "password");
    if (!password.isEmpty()) m_settings.savePassword(password);
    const auto owners = m_settings.rows(QStringLiteral("SELECT id FROM owner"));
    if (!owners.empty()) {
        m_settings.exec(
            QStringLiteral("UPDATE owner SET teamId = NULL, teamRole = NULL, teamName = NULL"));
        QStringList assignments;
        for (const QString& column : columns) assignments << column + QStringLiteral(" = ?");
        assignments << QStringLiteral("password = ''");
        m_settings.exec(
            QStringLiteral("UPDATE owner SET ") + assignments.join(QStringLiteral(", ")), values);
    } else {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        // Both columns are NOT NULL; the password itself never goes into the table.
        if (!columns.contains(QStringLiteral("username"))) {
            columns << QStringLiteral("username");
            marks << QStringLiteral("''");
        }
        columns << QStringLiteral("password");
        marks << QStringLiteral("''");
        m_settings.exec(
            QStringLiteral("INSERT INTO owner (%1) VALUES (%2)")
                .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            values);
    }
    if (callback) callback();
}
