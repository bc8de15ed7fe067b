// The playbook manager: keeps the registry consistent with the files, holds the active and the
// session documents, names, renames and deletes playbooks and tells the editor what changed.
// It owns both documents and the playbook list; every dependency is borrowed from the caller.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>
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
#include "storage/settings_db.h"
#include "sync/version_manager.h"

using document::Playbook;

class PlaybookManager : public QObject {
    Q_OBJECT
public:
    // `editorIsCurrent` tells whether the editor is the current scene: only then does
    // notifyEditor send anything.
    PlaybookManager(const AppConfig& config, runtime::Timeline& timeline, FileManager& files,
                    SettingsDb& settings, VantrelNetwork& network, AlertService& alerts,
                    EventBus& bus, std::function<bool()> editorIsCurrent,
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
    bool isBusy() const { return m_busy; }
    // True while the first-install playbooks are being unpacked.
    bool isUnpacking() const { return m_unpacking != nullptr; }

    // Runs the registry scan and returns the playbook list.
    const Json& getPlaybookList();
    // The list as the last scan left it.
    const Json& playbookList() const { return m_playbookList; }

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
    void setPlayRunning(bool running) { m_playRunning = running; }
    void setPaused(bool paused) { m_paused = paused; }
    bool isPlayRunning() const { return m_playRunning; }

    void deletePlayData(std::optional<qint64> playId, bool wholePlay, Playbook& playbook);
    // The user's deletion (alerts and confirmation) or, with `silent`, the app's own.
    void deletePlaybook(qint64 id, bool silent = false);
    // Stores the service account; the password goes to the credential store only.
    void updateUserInfo(Json user, const std::function<void()>& callback = {});
    void closeSettingsDb() { m_settings.close(); }

    Json scanRegistry();
    qint64 registerPlaybook(const Playbook& playbook, bool synchronised);
    bool isSharedReadOnly(const Playbook& playbook) const;
    void loadActivePlaybook();
    void activatePlaybook(qint64 id);
    Playbook createPlaybook(const QString& name = {});
    RenameResult renamePlaybook(const QString& oldName, const QString& newName,
                                std::optional<qint64> id = std::nullopt);

    // The list panel's dialogs. True when the dialog may close (the operation was done).
    bool createPlaybookFromName(const QString& typedName);
    bool renamePlaybookFromName(const QString& oldName, const QString& typedName);

    void notifyEditor(const QString& phase, const Json& fields = Json::object());

    // Every result of a synchronisation (progress, the final success or failure, the
    // service's records of an upload).
    using SyncCallback = std::function<void(const Json& result)>;
    // "active" uploads the active playbook's edits and downloads it again; "all" (or an empty
    // mode) brings every service playbook onto the device.
    void syncPlaybooks(const QString& mode = QStringLiteral("all"), SyncCallback callback = {});
    void takeSnapshot();
    // Puts a device playbook on the service (create), marks its row kept, then takes the
    // service's copy (with the service's ids) as the device copy. The callback gets the
    // records of the create and, on success, the final record of the download.
    void keepPlaybook(qint64 id, SyncCallback callback);
    // The log-out clean-up: the client forgets the session, the stored account is blanked
    // (password included) and every playbook kept on the service leaves the device silently.
    void logOut();
    VersionManager& versionManager() { return m_versions; }
    VantrelNetwork& network() { return m_network; }
    // At most this many downloads of a full synchronisation run at once.
    static constexpr int maxParallelDownloads = 4;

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
    void removeRow(qint64 id);
    std::optional<Json> row(qint64 id);
    bool fileExists(const QString& filename) const;
    bool deleteOffline(const Json& row);
    void deleteConfirmed(const Json& row, bool silent);
    struct FullSync;
    void startVersionBase();
    void syncActive(const SyncCallback& callback);
    void syncAll(const SyncCallback& callback);
    void upload(qint64 networkId, const Json& changes, const SyncCallback& callback);
    void handleListed(const std::shared_ptr<FullSync>& sync, const Json& playbooks);
    void pumpDownloads(const std::shared_ptr<FullSync>& sync);
    void progressStep(const std::shared_ptr<FullSync>& sync);
    void showNextConflict(const std::shared_ptr<FullSync>& sync);
    void itemResult(const std::shared_ptr<FullSync>& sync, std::size_t item, const Json& result);
    bool serviceMovedOn(const Json& row, const Json& listed);
    std::optional<Json> pendingEdits(const Json& row, qint64 networkId);
    void renameOnService(qint64 id);
    void renamedOnService(qint64 id, qint64 networkId, const Json& result);
    void storeAccount(Json user, const std::function<void()>& callback);

    const AppConfig& m_config;
    runtime::Timeline& m_timeline;
    FileManager& m_files;
    SettingsDb& m_settings;
    VantrelNetwork& m_network;
    NetworkSession& m_session;
    VersionManager m_versions;
    AlertService& m_alerts;
    EventBus& m_bus;
    std::function<bool()> m_editorIsCurrent;

    std::optional<Playbook> m_active;
    std::optional<qint64> m_activeId;
    QString m_activeName;
    QString m_activeFile;
    std::optional<Playbook> m_sessionDocument;
    Json m_playbookList = Json::array();
    bool m_busy = true;
    bool m_ready = false;
    bool m_playRunning = false;
    bool m_paused = false;
    bool m_readOnly = false;
    std::unique_ptr<FirstInstallJob> m_unpacking;
};
