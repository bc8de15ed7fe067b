// Creating, renaming and deleting playbooks, storing the service account and log-out.
#include <filesystem>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/file_key.h"
#include "shell/debug.h"
#include "storage/playbook_manager.h"
#include "sync/confirmed_copies.h"
#include "sync/playbook_sync.h"

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kCantCreate = QStringLiteral("Can't create playbook");
const QString kCantRename = QStringLiteral("Can't rename playbook");
const QString kDelete = QStringLiteral("Delete playbook");

// The overload with an error code turns a missing file or a failed lookup into false instead of an
// exception. renamePlaybook uses it to tell whether an existing target is the playbook's own file,
// so that "red.json" can become "Red.json" on a file system that ignores letter case.
bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(a.toStdString(), b.toStdString(), error);
}

}  // namespace

// False means that nothing was created, as the tests run before anything is written. An empty or
// taken name raises an alert; bad characters go to the editor as an event, which notifyEditor
// sends only while the editor is current.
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
    // The registry knows only the names of its rows. A file that lies in the documents folder
    // without a row passes here, and createPlaybook then steps to a free number, so "Red" becomes
    // "Red 1".
    if (m_registry.nameTaken(typedName)) {
        m_alerts.showAlert(kCantCreate, QStringLiteral("That name already exists!"), {kOk});
        return false;
    }
    createPlaybook(typedName);
    return true;
}

// The row is looked up first because its id goes to renamePlaybook, which would rename the active
// playbook if it got no id.
bool PlaybookManager::renamePlaybookFromName(const QString& oldName, const QString& typedName) {
    const auto found = m_registry.rowByName(oldName);
    if (!found) {
        m_alerts.showAlert(kCantRename,
                           QStringLiteral("The playbook can't be found in the settings "
                                          "database.\nThis is probably a bug. Please contact "
                                          "support!"),
                           {kOk});
        return false;
    }
    if (m_session.offline && found->isKept()) {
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
    if (!renamePlaybook(oldName, typedName, found->id).ok)
        m_alerts.showAlert(kCantRename,
                           QStringLiteral("You already have a playbook with that name!"), {kOk});
    return true;
}

// Works from the file to the row, then the name inside the document, and last the service's copy.
// All early returns come before the row is written, so a refused or failed move leaves registry,
// document and service as they were.
PlaybookManager::RenameResult PlaybookManager::renamePlaybook(const QString& oldName,
                                                              const QString& newName,
                                                              std::optional<qint64> id) {
    if (!id) id = m_activeId;
    if (!id) return {false, QStringLiteral("No playbook to rename")};
    const QString friendlyName = nameFromFile(newName);
    // The file follows the name that is stored, so the two never disagree.
    const QString newFile = document::fileKey(friendlyName) + QStringLiteral(".json");
    // The file name in the row wins; one built from the old name serves only when the row can't be
    // read.
    const auto current = m_registry.row(*id);
    const QString oldFile =
        current ? current->filename : document::fileKey(oldName) + QStringLiteral(".json");
    // The playbook's own row is left out of the test, so storing its present name again is no
    // clash.
    if (m_registry.nameTaken(friendlyName, *id)) return {};
    const QString oldPath = m_files.path(oldFile);
    const QString newPath = m_files.path(newFile);
    // When both names lead to the same file there is nothing to move, and only the stored name
    // changes.
    if (oldFile != newFile) {
        // Never onto another playbook's file, whatever the case rules of the file system.
        if (QFileInfo::exists(newPath) && !sameFile(oldPath, newPath))
            return {false, newFile + QStringLiteral(" already exists")};
        QFile file(oldPath);
        if (!file.rename(newPath)) return {false, file.errorString()};
    }
    m_registry.setNameAndFile(*id, friendlyName, newFile);
    if (m_activeId && *m_activeId == *id) {
        // Must come before getActivePlaybook: if the document isn't loaded yet, that method opens
        // m_activeFile, and after a move the old file is gone.
        m_activeFile = newFile;
        if (Playbook* active = getActivePlaybook()) {
            active->set({{"name", friendlyName.toStdString()}});
            active->setFilename(newFile);
            active->save();
        }
        // Reads row and file back, so that the name, file and document in memory match what was
        // just stored. It replaces m_active, so the pointer taken above must not be used after
        // this call.
        loadActivePlaybook();
        notifyEditor(QStringLiteral("loadPlaybookName"));
    } else if (auto renamed = openPlaybook(newFile)) {
        // This document isn't the active one. It was opened just for the new name and has to be
        // saved before it goes out of scope.
        renamed->set({{"name", friendlyName.toStdString()}});
        renamed->setFilename(newFile);
        renamed->save();
    }
    // The result below speaks for the device only; a rename that the service refuses isn't undone
    // here.
    if (m_session.isSignedIn()) renameOnService(*id);
    return {true, {}};
}

// Expects the row to hold the new name already, as the name sent is the one read from the row
// here. m_busy then stays set until renamedOnService gets a success or a final failure.
void PlaybookManager::renameOnService(qint64 id) {
    const auto found = m_registry.row(id);
    // Only the owner renames the service's copy.
    if (!found || !found->isKept() || found->owner.value_or(QString()) != m_session.username)
        return;
    m_busy = true;
    const qint64 networkId = found->networkId.value_or(-1);
    m_network.rename(networkId, found->friendlyName, [this, id, networkId](const Json& result) {
        renamedOnService(id, networkId, result);
    });
}

// Takes the answer to the rename and also to the creation that may follow it; networkId is the id
// that the row had when the rename was sent. If that was 40 and the answer carries 52, the row and
// the entries of m_playbookList go from 40 to 52. An answer with 40 or without an id changes only
// updatedAt.
void PlaybookManager::renamedOnService(qint64 id, qint64 networkId, const Json& result) {
    if (VantrelNetwork::isSuccess(result)) {
        const Json& data = result["data"];
        m_registry.setUpdatedAt(id, jsonutil::scalarText(data, "updatedAt"));
        m_busy = false;
        const qint64 newId = jsonutil::integer(data, "id", networkId);
        if (newId != networkId) {
            // Created again on the service: the row follows the new copy.
            m_registry.setNetworkId(id, newId);
            for (PlaybookRow& entry : m_playbookList)
                if (entry.networkId == networkId) entry.networkId = newId;
        }
        return;
    }
    const Json error = result.value("error", Json(false));
    // Only an answer to the rename itself leads to a creation, so a failed creation doesn't start
    // another. The return below skips the reset of m_busy, which stays set while the creation is
    // under way.
    if (error == Json("NotFoundError") && result.value("action", std::string()) == "rename") {
        const auto current = m_registry.row(id);
        auto renamed = current ? openPlaybook(current->filename) : std::nullopt;
        if (renamed) {
            Json document = renamed->convertToTable();
            // The id belongs to the copy that the service no longer finds, so it isn't sent with
            // the new one.
            document.erase("id");
            // The answer of the creation comes here too, as a success or a final failure.
            m_network.create(document, [this, id, networkId](const Json& created) {
                renamedOnService(id, networkId, created);
            });
            return;
        }
    }
    // An answer that is neither success nor failure leaves m_busy set for the one that follows. A
    // copy missing on the service also ends here when its row or document can't be read on the
    // device.
    if (VantrelNetwork::isFailure(result)) m_busy = false;
}

// With silent set, as logOut calls it, the ownership test, the connection test and the question
// are skipped. Otherwise the refusals come before the question, so the coach isn't asked about a
// deletion that can't happen.
void PlaybookManager::deletePlaybook(qint64 id, bool silent) {
    const auto found = m_registry.row(id);
    if (!found) return;
    // The callback of the question below captures this row by value, so it doesn't depend on the
    // locals of this call.
    const PlaybookRow deleted = *found;
    if (!silent && deleted.isKept() && m_session.isSignedIn() &&
        (deleted.readOnly || deleted.owner.value_or(QString()) != m_session.username)) {
        m_alerts.showAlert(
            kDelete, QStringLiteral("You can't delete a shared playbook not owned by you."), {kOk});
        return;
    }
    if (silent) {
        deleteConfirmed(deleted, true);
        return;
    }
    if (deleteOffline(deleted)) return;
    m_alerts.showAlert(
        kDelete,
        QStringLiteral("Are you sure you want to delete playbook '%1'?").arg(deleted.friendlyName),
        {QStringLiteral("Yes"), QStringLiteral("No")}, [this, deleted](int pressed) {
            // Tested again because the connection may have been lost while the question was open.
            // Buttons count from 1, so 1 is "Yes".
            if (deleteOffline(deleted)) return;
            if (pressed == 1) {
                deleteConfirmed(deleted, false);
            } else {
                emit editWindowClosed();
            }
        });
}

// True means that the deletion was refused and the alert shown. A playbook that isn't kept on the
// service passes even when offline.
bool PlaybookManager::deleteOffline(const PlaybookRow& row) {
    if (!m_session.offline || !row.isKept()) return false;
    m_alerts.showAlert(kDelete,
                       QStringLiteral("You can't delete a playbook that's kept on Vantrel® Network "
                                      "without an internet connection."),
                       {kOk});
    return true;
}

void PlaybookManager::deleteConfirmed(const PlaybookRow& deleted, bool silent) {
    QFile file(m_files.path(deleted.filename));
    // The file goes first: if it can't be removed, the row stays and the playbook is still listed.
    if (!file.remove()) {
        if (!silent)
            m_alerts.showAlert(QStringLiteral("Can't remove playbook"),
                               QStringLiteral("An error ocurred: ") + file.errorString(), {kOk},
                               [this](int) { emit editWindowClosed(); });
        return;
    }
    m_registry.remove(deleted.id);
    if (const auto networkId = deleted.serviceId())
        confirmed_copies::remove(m_files.documentsDirectory(), *networkId);
    const bool wasActive = m_activeId && *m_activeId == deleted.id;
    // When the last row is gone, a playbook with the default name takes its place, and activateAll
    // then has just that row to mark.
    if (m_registry.count() == 0) {
        createPlaybook();
        m_registry.activateAll();
    } else if (const auto newest = m_registry.newest()) {
        if (!fileExists(newest->filename)) {
            // The new playbook is registered and activated; the stale row leaves at the scan.
            createPlaybook(newest->friendlyName);
        } else if (wasActive) {
            // m_activeId still holds the deleted id here. activatePlaybook tries to deactivate it,
            // which matches no row and changes nothing.
            activatePlaybook(newest->id);
        }
    }
    // A silent deletion ends on the device: the service's copy stays, and no list event is sent.
    if (silent) return;
    if (m_session.isSignedIn() && deleted.isKept() && !m_session.offline) {
        m_busy = true;
        m_network.deletePlaybook(deleted.networkId.value_or(-1), [this](const Json& result) {
            if (VantrelNetwork::isSuccess(result)) {
                // For a playbook kept on the service the list event waits for the service's
                // success; a failure only ends the busy state.
                emit playbookListChanged();
                m_busy = false;
            } else if (VantrelNetwork::isFailure(result)) {
                m_busy = false;
            }
        });
        return;
    }
    emit playbookListChanged();
}

// Goes through the rows with sync = 1. If 3 and 5 are such rows and only 5 holds unconfirmed
// edits, 3 is deleted from the device and 5 becomes a local playbook. The ids are collected
// beforehand, so changing rows inside the loop doesn't disturb it.
void PlaybookManager::logOut() {
    m_network.logout();
    m_settings.clearAccount();
    bool keptOnDevice = false;
    for (const qint64 id : m_registry.keptIds()) {
        const auto kept = m_registry.row(id);
        if (kept && holdsUnconfirmedEdits(*kept)) {
            keepOnDevice(*kept);
            keptOnDevice = true;
        } else {
            deletePlaybook(id, true);
        }
    }
    if (keptOnDevice)
        m_alerts.showAlert(
            QStringLiteral("Log out"),
            QStringLiteral("Some playbooks had changes that were not yet on Vantrel® "
                           "Network. They were kept on this device."),
            {kOk});
}

bool PlaybookManager::holdsUnconfirmedEdits(const PlaybookRow& kept) {
    if (kept.readOnly) return false;
    const auto networkId = kept.serviceId();
    // Without the service's last copy nothing proves that the device copy is on the service.
    if (!networkId || !confirmed_copies::exists(m_files.documentsDirectory(), *networkId))
        return true;
    return m_sync->unconfirmedEdits(kept).has_value();
}

// The row passed in was read before makeLocal, so serviceId still gives the old id for removing
// the confirmed copy.
void PlaybookManager::keepOnDevice(const PlaybookRow& kept) {
    m_registry.makeLocal(kept.id);
    if (const auto networkId = kept.serviceId())
        confirmed_copies::remove(m_files.documentsDirectory(), *networkId);
    // The document no longer names a service copy, like any playbook of this device.
    std::optional<Playbook> opened;
    // The active document is changed in memory; through a second copy from disk, a later save of
    // m_active would bring the removed fields back. "opened" is declared outside the condition
    // because document may point into it.
    Playbook* document = m_activeId == kept.id ? getActivePlaybook() : nullptr;
    if (!document && (opened = openPlaybook(kept.filename))) document = &*opened;
    if (!document) return;
    document->unset({QStringLiteral("id"), QStringLiteral("owner"), QStringLiteral("ownerId"),
                     QStringLiteral("shared"), QStringLiteral("sharings")});
    document->save();
}

// Adds the team fields from the service before the account is stored. Without an integer id there
// is nobody to ask about, and the account is stored as it came.
void PlaybookManager::updateUserInfo(Json user, const std::function<void()>& callback) {
    if (!user.is_object()) user = Json::object();
    const auto id = user.find("id");
    if (id == user.end() || !id->is_number_integer()) {
        storeAccount(std::move(user), callback);
        return;
    }
    m_network.getUserInfo(id->get<qint64>(), [this, user, callback](const Json& result) mutable {
        const bool success = VantrelNetwork::isSuccess(result);
        // Interim answers are ignored. A final failure still reaches storeAccount, just without
        // team fields, so the callback isn't held back by it.
        if (!VantrelNetwork::isFinal(result)) return;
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

// Fills networkId from id and displayUsername from username only where they are absent; values
// already present win.
void PlaybookManager::storeAccount(Json user, const std::function<void()>& callback) {
    if (user.contains("id") && !user.contains("networkId")) user["networkId"] = user["id"];
    if (user.contains("username") && !user.contains("displayUsername"))
        user["displayUsername"] = user["username"];
    m_settings.storeAccount(user);
    if (callback) callback();
}
