/*
 * Links converted playbook files to rows of the playbook registry. For a converted playbook,
 * playbookConverted either refuses a file name already in use, moves the existing row to the new
 * file, or registers a new playbook through the playbook manager. LegacyConversion builds this
 * link and hands it to the update.
 */
#include "storage/legacy_registry.h"

#include "document/playbook.h"
#include "migration/legacy_work_list.h"
#include "shell/debug.h"

SettingsLegacyRegistry::SettingsLegacyRegistry(StorageContext& storage) : m_storage(storage) {}

QSet<QString> SettingsLegacyRegistry::registeredFileNames() {
    return m_storage.registry.fileNames();
}

void SettingsLegacyRegistry::playbookConverted(const QString& legacyFileName,
                                               const QString& jsonFileName, const Json& document) {
    PlaybookRegistry& registry = m_storage.registry;
    // Two rows naming one file would let the duplicate clean-up drop either playbook.
    if (registry.namesFileIgnoringCase(jsonFileName)) {
        debug::consolePrint(
            QStringLiteral("(W) Converted playbook %1 not registered: %2 belongs to another "
                           "playbook")
                .arg(legacyFileName, jsonFileName));
        return;
    }
    const QString name = jsonutil::text(document, "name");
    if (registry.rowByFile(legacyFileName)) {
        registry.moveFile(legacyFileName, jsonFileName, name);
        return;
    }
    // The legacy database's own id is no id on the service: the playbook stays on this device.
    Json local = document;
    // With a numeric id left in, PlaybookManager::registration would store it as the row's
    // networkId.
    local.erase("id");
    document::Playbook playbook(std::move(local), m_storage.files.documentsDirectory());
    playbook.setFilename(jsonFileName);
    m_storage.playbooks.registerPlaybook(playbook, false);
}

// Members are initialised in declaration order: the settings database is opened before the list of
// legacy files is taken, and m_registry exists before m_update gets its address.
LegacyConversion::LegacyConversion(StorageContext& storage)
    : m_registryOpen(storage.settings.get().has_value()),
      m_registry(storage),
      m_update(storage.files.documentsDirectory(),
               migration::workList(storage.files.getSqlitePlaybooksList()), &m_registry) {}
