// The registry of the playbook documents on the device: typed rows of the settings database's
// `Playbooks` table and every statement the app runs on it. Borrows the settings database.
#pragma once

#include <functional>
#include <optional>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "shell/json.h"
#include "storage/settings_db.h"

// A row's `status`: bit 0 active, bit 1 held (a full synchronisation passes held rows over).
class PlaybookStatus {
public:
    static constexpr int activeBit = 1;
    static constexpr int heldBit = 2;

    constexpr PlaybookStatus() = default;
    constexpr explicit PlaybookStatus(int value) : m_value(value) {}
    static constexpr PlaybookStatus ordinary() { return PlaybookStatus(0); }
    static constexpr PlaybookStatus active() { return PlaybookStatus(activeBit); }
    static constexpr PlaybookStatus activeHeld() { return PlaybookStatus(activeBit | heldBit); }
    static constexpr PlaybookStatus held() { return PlaybookStatus(heldBit); }

    constexpr int value() const { return m_value; }
    // Only 0 to 3 mean anything; the registry scan repairs every other value (NULL included).
    constexpr bool isValid() const { return m_value >= 0 && m_value <= 3; }
    constexpr bool isActive() const { return isValid() && (m_value & activeBit) != 0; }
    constexpr bool isHeld() const { return isValid() && (m_value & heldBit) != 0; }
    // Registered again after a synchronisation: the active bit stays, the held bit goes.
    constexpr PlaybookStatus registeredAgain() const { return isActive() ? active() : ordinary(); }
    constexpr bool operator==(const PlaybookStatus&) const = default;

private:
    int m_value = 0;
};

// One row of `Playbooks`.
struct PlaybookRow {
    qint64 id = 0;
    QString filename;
    QString friendlyName;
    QString updatedAt;
    PlaybookStatus status;  // a NULL column reads as -1, an invalid status
    int sync = 0;           // 1: kept on Vantrel Network; NULL reads as 0
    std::optional<qint64> networkId;
    bool shared = false;
    bool readOnly = false;
    std::optional<QString> owner;

    bool isKept() const { return sync == 1; }
    // The playbook's id on the service, when the row names one (local rows hold -1).
    std::optional<qint64> serviceId() const {
        return networkId && *networkId > 0 ? networkId : std::nullopt;
    }
    // The record of the playbook list that the list panels and vantrel-tool read.
    Json toListRecord() const;
};

Json toListRecords(const std::vector<PlaybookRow>& rows);

class PlaybookRegistry {
public:
    explicit PlaybookRegistry(SettingsDb& settings);

    // Every row in table order, read completely before the caller changes the table.
    std::vector<PlaybookRow> rows();
    std::optional<PlaybookRow> row(qint64 id);
    // The last row the table returns for that file name or that name.
    std::optional<PlaybookRow> rowByFile(const QString& filename);
    std::optional<PlaybookRow> rowByName(const QString& friendlyName);
    // The kept row that names this service id (the last one, if several).
    std::optional<PlaybookRow> keptRow(qint64 networkId);
    // Rows whose status has the active bit (1 or 3).
    std::vector<PlaybookRow> activeRows();
    std::vector<qint64> keptIds();
    qint64 count();
    // The row with the greatest id.
    std::optional<PlaybookRow> newest();
    // True when a row other than `except` has this friendly name (compared exactly).
    bool nameTaken(const QString& friendlyName, std::optional<qint64> except = std::nullopt);
    // Every file name the registry names.
    QSet<QString> fileNames();
    // True when a row names this file, letter case ignored (file systems that ignore it).
    bool namesFileIgnoringCase(const QString& filename);

    // What `registerPlaybook` stores for a document.
    struct Registration {
        QString filename;
        QString friendlyName;
        QString updatedAt;  // empty: the time of the insert
        QString owner;
        bool synchronised = false;
        std::optional<qint64> networkId;  // none: -1
        bool shared = false;
        bool readOnly = false;
    };
    struct Registered {
        qint64 id = 0;  // 0 when the statement failed
        bool inserted = false;
    };
    // Updates the (last) row of the same file name, keeping its active bit and clearing the held
    // one, or inserts a new ordinary row.
    Registered registerRow(const Registration& registration);
    // registerRow for each registration in turn, the table's file names read once.
    std::vector<Registered> registerRows(const std::vector<Registration>& registrations);

    bool remove(qint64 id);
    void setName(qint64 id, const QString& friendlyName);
    void setNameAndFile(qint64 id, const QString& friendlyName, const QString& filename);
    // Every row naming `oldFile` takes the new file and name.
    void moveFile(const QString& oldFile, const QString& newFile, const QString& friendlyName);
    void setUpdatedAt(qint64 id, const QString& updatedAt);
    // Every row of this service playbook takes the service's time.
    void setServiceUpdatedAt(qint64 networkId, const QString& updatedAt);
    void setNetworkId(qint64 id, qint64 networkId);
    void setStatus(qint64 id, PlaybookStatus status);
    void clearShared(qint64 id);
    // The row is kept on the service from now on, by `owner`, under `networkId`.
    void markKept(qint64 id, const QString& owner, qint64 networkId);
    // The row becomes a playbook of this device only: not kept, no service id, not shared.
    void makeLocal(qint64 id);

    // 0 → 1 and 2 → 3; 1 → 0 and 3 → 2. Other values are left as they are.
    void activate(qint64 id);
    void deactivate(qint64 id);
    // The row with the smallest id becomes active.
    void activateFirst();
    // Every row becomes active (after the default playbook replaced the last deleted one).
    void activateAll();
    // Exactly one active row where there are several or none: the newest local row wins (local:
    // `sync` is not 1, so NULL is not local); with no local row the newest active one stays.
    void repairActive();

    // The row's `updatedAt` minus `serviceTime` in whole seconds, as SQLite reads both; nothing
    // when either cannot be read.
    std::optional<double> timeDiff(qint64 id, const QString& serviceTime);

    // Groups the statements of one scope into one transaction (many small writes, one journal
    // flush). Never held across a wait: an exit would roll back what it grouped.
    SettingsDb::Transaction batch() { return SettingsDb::Transaction(m_settings); }

private:
    // Runs one statement with the values bound in order; its rows as SettingsDb::rows reads
    // them, nothing when it fails (logged). Each statement is prepared once and kept (a sync
    // runs the same few for every playbook); one of a connection closed since is prepared again.
    std::optional<std::vector<Json>> run(const QString& sql, const QVariantList& values = {});
    std::vector<Json> rowsOf(const QString& sql, const QVariantList& values = {}) {
        return run(sql, values).value_or(std::vector<Json>{});
    }
    bool exec(const QString& sql, const QVariantList& values = {}) {
        return run(sql, values).has_value();
    }
    std::vector<PlaybookRow> select(const QString& where, const QVariantList& values = {});
    // The update of the row `existing` (of the same file), or the insert of a new one.
    Registered store(const Registration& registration, const std::optional<PlaybookRow>& existing);
    void changeStatus(qint64 id, int delta, PlaybookStatus from, PlaybookStatus alsoFrom);

    SettingsDb& m_settings;
    QHash<QString, QSqlQuery> m_prepared;
};

// The naming rules the registry keeps for the files of playbooks.
namespace playbook_names {

// `name`, or `name` followed by a blank and 1, 2, …: the first whose file (file key and ".json")
// `taken` does not claim. The numbering of createPlaybook.
QString numberedName(const QString& name,
                     const std::function<bool(const QString& filename)>& taken);
// True when `candidate` is `name` or one of its numbered forms.
bool isNumberedName(const QString& candidate, const QString& name);

}  // namespace playbook_names
