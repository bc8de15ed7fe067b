#include "migrate_command.h"

#include <QDir>

#include "runtime/timeline_driver.h"
#include "shell/debug.h"
#include "storage/keychain_credential_store.h"
#include "storage/legacy_registry.h"
#include "tool_alerts.h"

namespace migrate_command {

int run(const QStringList& arguments, const AppConfig& config, std::FILE* out) {
    if (!arguments.isEmpty()) return 2;
    if (config.documentsDirectory.isEmpty() || !QDir().mkpath(config.documentsDirectory)) {
        std::fputs("vantrel-tool: no documents directory\n", stderr);
        return 1;
    }
    // Log lines go to the error stream, so that the summary alone is the output.
    debug::setSink(
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toUtf8().constData()); });
    // The app's own store: a password the app keeps stays where it is, and a legacy one moves
    // there as when the app opens the database.
    KeychainCredentialStore credentials;
    ToolAlerts alerts(out);
    EventBus bus;
    runtime::Timeline timeline;
    runtime::TimelineDriver clock(timeline);
    clock.start();
    StorageContext context(config, timeline, credentials, alerts, bus, [] { return false; });
    // The launch order: the clean-up first, so that left-over temporary copies are not taken
    // for playbooks.
    startup::prepareDocuments(context.files);
    LegacyConversion conversion(context);
    if (!conversion.registryOpen())
        std::fputs("vantrel-tool: can't open the settings database; converting all the same\n",
                   stderr);
    conversion.update().runAll();
    const Json summary = conversion.update().summary();
    std::fprintf(out, "%s\n", summary.dump(2).c_str());
    debug::resetSink();
    return summary.contains("failed") ? 1 : 0;
}

}  // namespace migrate_command
