#include "storage/legacy_registry.h"

#include "document/playbook.h"
#include "migration/legacy_work_list.h"
#include "shell/debug.h"

SettingsLegacyRegistry::SettingsLegacyRegistry(StorageContext& storage) : m_storage(storage) {}

QSet<QString> SettingsLegacyRegistry::registeredFileNames() {
    QSet<QString> names;
    for (const Json& row :
         m_storage.settings.rows(QStringLiteral("SELECT filename FROM Playbooks")))
        names.insert(jsonutil::scalarText(row, "filename"));
    return names;
}

void SettingsLegacyRegistry::playbookConverted(const QString& legacyFileName,
                                               const QString& jsonFileName, const Json& document) {
    SettingsDb& settings = m_storage.settings;
    // Two rows naming one file would let the duplicate clean-up drop either playbook.
    const auto others =
        settings.rows(QStringLiteral("SELECT id FROM Playbooks WHERE filename = ? COLLATE NOCASE"),
                      {jsonFileName});
    if (!others.empty()) {
        debug::consolePrint(
            QStringLiteral("(W) Converted playbook %1 not registered: %2 belongs to another "
                           "playbook")
                .arg(legacyFileName, jsonFileName));
        return;
    }
    const QString name = jsonutil::text(document, "name");
    const auto named = settings.rows(QStringLiteral("SELECT id FROM Playbooks WHERE filename = ?"),
                                     {legacyFileName});
    if (!named.empty()) {
        settings.exec(QStringLiteral(
                          "UPDATE Playbooks SET filename = ?, friendlyName = ? WHERE filename = ?"),
                      {jsonFileName, name, legacyFileName});
        return;
    }
    // The legacy database's own id is no id on the service: the playbook stays on this device.
    Json local = document;
    local.erase("id");
    document::Playbook playbook(std::move(local), m_storage.files.documentsDirectory());
    playbook.setFilename(jsonFileName);
    m_storage.playbooks.registerPlaybook(playbook, false);
}

LegacyConversion::LegacyConversion(StorageContext& storage)
    : m_registryOpen(storage.settings.get().has_value()),
      m_registry(storage),
      m_update(storage.files.documentsDirectory(),
               migration::workList(storage.files.getSqlitePlaybooksList()), &m_registry) {}
