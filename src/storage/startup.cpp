#include "storage/startup.h"

StorageContext::StorageContext(const AppConfig& appConfig, runtime::Timeline& timeline,
                               CredentialStore& credentials, AlertService& alerts, EventBus& bus,
                               std::function<bool()> editorIsCurrent)
    : config(appConfig),
      files(appConfig),
      settings(appConfig.documentsDirectory, credentials),
      registry(settings),
      network(appConfig),
      networkSession(network.networkSession),
      playbooks(appConfig, timeline, files, settings, registry, network, alerts, bus,
                std::move(editorIsCurrent)) {}

namespace startup {

bool prepareDocuments(FileManager& files) {
    files.cleanupDocumentsDirectory();
    return files.hasSqlitePlaybooks();
}

void configureNetwork(NetworkSession& session, SettingsDb& settings, PlaybookManager& playbooks) {
    // What the playbook manager's init writes (a first start registers its first playbooks
    // and ends the new-install flag) is committed at once, with one journal flush.
    SettingsDb::Transaction batch(settings);
    // The stored account says who is signed in; without a readable password the session has no
    // credentials, and the next request asks the coach to sign in again.
    if (const auto account = settings.storedAccount()) {
        session.id = account->networkId;
        session.username = account->username;
        session.password = settings.loadPassword().value_or(QString());
        session.displayUsername = account->displayUsername;
        session.email = account->email;
    }
    if (!playbooks.isReady()) playbooks.init();
}

bool run(StorageContext& context) {
    if (prepareDocuments(context.files)) return false;
    configureNetwork(context.networkSession, context.settings, context.playbooks);
    return true;
}

}  // namespace startup
