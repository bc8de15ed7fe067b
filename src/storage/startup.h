// The start-up steps the app and vantrel-tool share, and the storage context they run on.
// StorageContext owns the documents directory, the settings database, the playbook registry, the
// service client (which owns the network session) and the playbook manager; it borrows the
// configuration and the timeline and the boundaries (credentials, alerts, event bus), which must
// outlive it.
#pragma once

#include <functional>

#include "network/vantrel_network.h"
#include "runtime/timeline.h"
#include "shell/alerts.h"
#include "shell/app_config.h"
#include "shell/event_bus.h"
#include "storage/credential_store.h"
#include "storage/file_manager.h"
#include "storage/playbook_manager.h"
#include "storage/playbook_registry.h"
#include "storage/settings_db.h"

struct StorageContext {
    StorageContext(const AppConfig& config, runtime::Timeline& timeline,
                   CredentialStore& credentials, AlertService& alerts, EventBus& bus,
                   std::function<bool()> editorIsCurrent);

    const AppConfig& config;
    FileManager files;
    SettingsDb settings;
    PlaybookRegistry registry;
    VantrelNetwork network;
    NetworkSession& networkSession;  // the client's
    PlaybookManager playbooks;
};

namespace startup {

// Launch: cleans the documents directory, then tells whether playbook databases of an earlier
// version wait for conversion (true: show the update scene first, else the splash scene).
bool prepareDocuments(FileManager& files);

// The splash scene's configureNetwork: fills the session from the stored account (the `owner`
// row naming a user) and its password from the credential store (none when it cannot be read),
// then runs the playbook manager's init unless it is ready. Only the first-install unpacking may
// still run when it returns.
void configureNetwork(NetworkSession& session, SettingsDb& settings, PlaybookManager& playbooks);

// Both, for a headless run; false when legacy databases wait for conversion (nothing else is
// done then).
bool run(StorageContext& context);

}  // namespace startup
