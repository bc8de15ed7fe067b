// The registry side of converting legacy playbook databases: the settings database names the
// converted files, and the conversion of a documents directory as the app and vantrel-tool
// run it. Both borrow the storage context, which must outlive them.
#pragma once

#include <QSet>
#include <QString>

#include "migration/legacy_update.h"
#include "storage/startup.h"

// Points registry rows at converted documents, over the settings database (every value bound).
class SettingsLegacyRegistry : public migration::LegacyRegistry {
public:
    explicit SettingsLegacyRegistry(StorageContext& storage);

    QSet<QString> registeredFileNames() override;
    // The rows naming the legacy file take the new file and name; without such a row the
    // document is registered as a playbook of this device. A file another row already names
    // is never given to these rows.
    void playbookConverted(const QString& legacyFileName, const QString& jsonFileName,
                           const Json& document) override;

private:
    StorageContext& m_storage;
};

// The conversion of the documents directory at launch: the legacy playbooks the file manager
// lists, then the session database, linked to the registry. Owns the update and the link.
class LegacyConversion {
public:
    // Opens the settings database first (creating or upgrading it), so that the registry the
    // conversion writes to has its current form.
    explicit LegacyConversion(StorageContext& storage);
    LegacyConversion(const LegacyConversion&) = delete;
    LegacyConversion& operator=(const LegacyConversion&) = delete;

    migration::LegacyUpdate& update() { return m_update; }
    // False when the settings database could not be opened; the conversion runs all the same.
    bool registryOpen() const { return m_registryOpen; }

private:
    bool m_registryOpen;
    SettingsLegacyRegistry m_registry;
    migration::LegacyUpdate m_update;
};
