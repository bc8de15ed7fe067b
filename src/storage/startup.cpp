#include "storage/startup.h"

StorageContext::StorageContext(const AppConfig& appConfig, runtime::Timeline& timeline,
                               CredentialStore& credentials, AlertService& alerts, EventBus& bus,
                               std::function<bool()> editorIsCurrent)
    : config(appConfig),
      files(appConfig),
      settings(appConfig.documentsDirectory, credentials),
      network(appConfig),
      networkSession(network.networkSession),
      playbooks(appConfig, timeline, files, settings, network, alerts, bus,
                std::move(editorIsCurrent)) {}

namespace startup {

bool prepareDocuments(FileManager& files) {
    files.cleanupDocumentsDirectory();
    return files.hasSqlitePlaybooks();
}

void configureNetwork(NetworkSession& session, SettingsDb& settings, PlaybookManager& playbooks) {
    for (const Json& owner : settings.rows(QStringLiteral("SELECT * FROM owner"))) {
        const QString username = jsonutil::text(owner, "username");
        if (username.isEmpty()) continue;
        const QString password = settings.loadPassword().value_or(QString());
        if (password.isEmpty()) continue;
        const auto networkId = owner.find("networkId");
        session.id = networkId != owner.end() && networkId->is_number()
                         ? std::optional<qint64>(networkId->get<qint64>())
                         : std::nullopt;
        session.username = username;
        session.password = password;
        session.displayUsername = jsonutil::text(owner, "displayUsername");
        session.email = jsonutil::text(owner, "email");
    }
    if (!playbooks.isReady()) playbooks.init();
}

bool run(StorageContext& context) {
    if (prepareDocuments(context.files)) return false;
    configureNetwork(context.networkSession, context.settings, context.playbooks);
    return true;
}

}  // namespace startup
