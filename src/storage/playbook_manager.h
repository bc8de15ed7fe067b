// The playbook manager: keeps the registry consistent with the files, holds the active and the
// session documents, names, renames and deletes playbooks and tells the editor what changed.
// It owns both documents, the playbook list and the synchronisation; every other dependency is
// borrowed from the caller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "document/playbook.h"
#include "network/vantrel_network.h"
#include "runtime/timeline.h"
#include "shell/alerts.h"
#include "shell/app_config.h"
#include "shell/event_bus.h"
#include "shell/json.h"
#include "storage/file_manager.h"
#include "storage/first_install.h"
#include "storage/playbook_registry.h"
#include "storage/settings_db.h"
#include "sync/sync_result.h"

using document::Playbook;

class PlaybookSync;

class PlaybookManager : public QObject {
    Q_OBJECT
public:
    // `editorIsCurrent` tells whether the editor is the current scene: only then does
    // notifyEditor send anything.
    PlaybookManager(const AppConfig& config, runtime::Timeline& timeline, FileManager& files,
                    SettingsDb& settings, PlaybookRegistry& registry, VantrelNetwork& network,
                    AlertService& alerts, EventBus& bus, std::function<bool()> editorIsCurrent,
                    QObject* parent = nullptr);
    ~PlaybookManager() override;

    struct RenameResult {
        bool ok = false;
        QString reason;  // the system's reason when the file could not be renamed
    };

    // Start-up: directories, the session document, the first install, the registry and the
    // active playbook. The first-install unpacking may still run when it returns.
    void init();
    bool isReady() const { return m_ready; }
    // True until init ends, while a rename or deletion waits for the service and while a
    // synchronisation runs.
    bool isBusy() const;
    // True while the first-install playbooks are being unpacked.
    bool isUnpacking() const { return m_unpacking != nullptr; }

    // Runs the registry scan and returns the playbook list.
    const std::vector<PlaybookRow>& getPlaybookList();
    // The list as the last scan left it.
    const std::vector<PlaybookRow>& playbookList() const { return m_playbookList; }

    Playbook* getActivePlaybook();
    QString getActivePlaybookName();
    QString getActivePlaybookInternalName();
    std::optional<qint64> activeId() const { return m_activeId; }
    std::optional<Playbook> openPlaybook(const QString& filename) const;
    Playbook* openSessionPlaybook();
    Playbook* resetSession();

    void checkEditable(std::optional<qint64> id = std::nullopt);
    bool isReadOnlyPlaybook() const { return m_readOnly; }
    void isReadOnlyPlaybook(bool readOnly) { m_readOnly = readOnly; }

    void deletePlayData(std::optional<qint64> playId, bool wholePlay, Playbook& playbook);
    // The user's deletion (alerts and confirmation) or, with `silent`, the app's own.
    void deletePlaybook(qint64 id, bool silent = false);
    // Stores the service account; the password goes to the credential store only.
    void updateUserInfo(Json user, const std::function<void()>& callback = {});
    // The log-out clean-up: the client forgets the session, the stored account is blanked
    // (password included) and every playbook kept on the service leaves the device silently,
    // except those whose device copy holds edits the service has not confirmed: they stay as
    // playbooks of this device, and the coach is told once.
    void logOut();
    void closeSettingsDb() { m_settings.close(); }

    // `written`: files just written whole (by a synchronisation), which the scan need not open.
    const std::vector<PlaybookRow>& scanRegistry(const QSet<QString>& written = {});
    qint64 registerPlaybook(const Playbook& playbook, bool synchronised);
    // The same from a playbook's record (the service list's), under `name` in `filename`,
    // without building the document.
    qint64 registerRecord(const Json& data, const QString& name, const QString& filename,
                          bool synchronised);
    struct Listed {
        const Json* data = nullptr;
        QString name;
        QString filename;
    };
    // registerRecord for each in turn, synchronised; the ids in the same order.
    std::vector<qint64> registerRecords(const std::vector<Listed>& records);
    bool isSharedReadOnly(const Playbook& playbook) const {
        return isSharedReadOnly(playbook.data());
    }
    bool isSharedReadOnly(const Json& data) const;
    void loadActivePlaybook();
    void activatePlaybook(qint64 id);
    Playbook createPlaybook(const QString& name = {});
    RenameResult renamePlaybook(const QString& oldName, const QString& newName,
                                std::optional<qint64> id = std::nullopt);

    // The list panel's dialogs. True when the dialog may close (the operation was done).
    bool createPlaybookFromName(const QString& typedName);
    bool renamePlaybookFromName(const QString& oldName, const QString& typedName);

    void notifyEditor(const QString& phase, const Json& fields = Json::object());

    // Every result of a synchronisation: progress, then one final success or failure.
    using SyncCallback = std::function<void(const SyncResult& result)>;
    // "active" uploads the active playbook's edits and downloads it again; "all" (or an empty
    // mode) brings every service playbook onto the device. Run by PlaybookSync.
    void syncPlaybooks(const QString& mode = QStringLiteral("all"), SyncCallback callback = {});
    void takeSnapshot();
    // Puts a device playbook on the service and takes the service's copy as the device copy.
    void keepPlaybook(qint64 id, SyncCallback callback);

    // The synchronisation wrote the active playbook's file: the active document, name and file
    // are read again from the registry and the file, and a new version base starts. With
    // `renamed`, the editor is told to show the new name. `read`: the document just written to
    // that file, already read (taken when it belongs to the active file, instead of reading).
    void reloadActivePlaybook(bool renamed, std::optional<Playbook> read = std::nullopt);

    // The last "/" component of a file name without a final ".json".
    static QString nameFromFile(const QString& filename);
    static bool hasBadChars(const QString& name);

signals:
    // A playbook was activated or init ended: synchronisation starts a new version base here.
    void versionBaseNeeded();
    // The first-install unpacking ended; `ok` false when the archive could not be unpacked.
    void firstInstallFinished(bool ok);
    // A deletion ended or was refused: the list panel refreshes itself.
    void playbookListChanged();
    // The deletion dialog closed without deleting: the panel closes its edit window.
    void editWindowClosed();

private:
    void startFirstInstall();
    void finishFirstInstall(const FirstInstallResult& result);
    void adoptUnregisteredFiles();
    bool fileExists(const QString& filename) const;
    bool deleteOffline(const PlaybookRow& row);
    void deleteConfirmed(const PlaybookRow& row, bool silent);
    bool holdsUnconfirmedEdits(const PlaybookRow& kept);
    void keepOnDevice(const PlaybookRow& kept);
    void renameOnService(qint64 id);
    void renamedOnService(qint64 id, qint64 networkId, const Json& result);
    void storeAccount(Json user, const std::function<void()>& callback);
    PlaybookRegistry::Registration registration(const Json& data, const QString& name,
                                                const QString& filename, bool synchronised) const;
    // Takes the record of a row just inserted into the list until the next scan.
    void listInserted(const PlaybookRegistry::Registration& registration,
                      const PlaybookRegistry::Registered& registered);

    const AppConfig& m_config;
    FileManager& m_files;
    SettingsDb& m_settings;
    PlaybookRegistry& m_registry;
    VantrelNetwork& m_network;
    NetworkSession& m_session;
    AlertService& m_alerts;
    EventBus& m_bus;
    std::function<bool()> m_editorIsCurrent;
    std::unique_ptr<PlaybookSync> m_sync;

    std::optional<Playbook> m_active;
    std::optional<qint64> m_activeId;
    QString m_activeName;
    QString m_activeFile;
    std::optional<Playbook> m_sessionDocument;
    std::vector<PlaybookRow> m_playbookList;
    bool m_busy = true;
    bool m_ready = false;
    bool m_readOnly = false;
    std::unique_ptr<FirstInstallJob> m_unpacking;
};
