/*
 * Runs one playbook command on a documents directory and prints the resulting playbook list, or
 * for show the document itself, as indented JSON. The commands that need less leave early: show
 * opens its file without a storage context, and list skips the start-up. The others go through
 * start(), change the playbooks through the manager and end in a shared tail that checks for
 * alerts before printing the list.
 */
#include "playbook_commands.h"

#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include "document/playbook.h"
#include "runtime/timeline_driver.h"
#include "storage/keychain_credential_store.h"
#include "storage/startup.h"
#include "tool_alerts.h"

namespace {

void print(std::FILE* out, const Json& value) {
    std::fprintf(out, "%s\n", value.dump(2).c_str());
}

int fail(const QString& message) {
    std::fprintf(stderr, "vantrel-tool: %s\n", message.toUtf8().constData());
    return 1;
}

// The app's start-up, headless; waits for the first-install playbooks.
bool start(StorageContext& context) {
    // False means that older databases wait for conversion, which run() reports with a hint to use
    // migrate.
    if (!startup::run(context)) return false;
    if (context.playbooks.isUnpacking()) {
        QEventLoop loop;
        QObject::connect(&context.playbooks, &PlaybookManager::firstInstallFinished, &loop,
                         &QEventLoop::quit);
        // Asked again after connecting, because a loop entered once unpacking is over would get no
        // signal to end it.
        if (context.playbooks.isUnpacking()) loop.exec();
    }
    // Handles events already queued by the start-up before a command works on the playbooks.
    QCoreApplication::processEvents();
    return true;
}

// Gives nothing for an unknown name, which lets run() report it before the manager is called.
std::optional<qint64> idOf(StorageContext& context, const QString& name) {
    const auto row = context.registry.rowByName(name);
    if (!row) return std::nullopt;
    return row->id;
}

// Shares its order with kArity; an entry added to one needs its counterpart at the same index in
// the other.
const QStringList kCommands = {QStringLiteral("init"),   QStringLiteral("list"),
                               QStringLiteral("create"), QStringLiteral("rename"),
                               QStringLiteral("delete"), QStringLiteral("activate"),
                               QStringLiteral("show")};
// For example, "rename" is at index 3 and takes 2 arguments, the old and the new name.
const int kArity[] = {0, 0, 1, 2, 1, 1, 1};

}  // namespace

namespace playbook_commands {

bool handles(const QString& command) {
    return kCommands.contains(command);
}

int run(const QString& command, const QStringList& arguments, const AppConfig& config,
        std::FILE* out) {
    const qsizetype index = kCommands.indexOf(command);
    if (index < 0 || arguments.size() != kArity[index]) return 2;
    if (config.documentsDirectory.isEmpty() || !QDir().mkpath(config.documentsDirectory))
        return fail(QStringLiteral("no documents directory"));

    // Placed before the keychain store and the context are created, as reading one document needs
    // neither.
    if (command == QStringLiteral("show")) {
        auto opened = document::Playbook::open(arguments[0], config.documentsDirectory);
        if (!opened.playbook)
            return fail(opened.message.isEmpty()
                            ? QStringLiteral("%1 holds no playbook").arg(arguments[0])
                            : opened.message);
        print(out, opened.playbook->convertToTable());
        return 0;
    }

    // The app's own store: a password the app keeps stays where it is, and a legacy one moves
    // there as when the app opens the database.
    KeychainCredentialStore credentials;
    ToolAlerts alerts(out);
    EventBus bus;
    // Connected before the context exists, so bad-character and read-only events raised from then
    // on are printed.
    alerts.listen(bus);
    runtime::Timeline timeline;
    runtime::TimelineDriver clock(timeline);
    clock.start();
    StorageContext context(config, timeline, credentials, alerts, bus, [] { return true; });

    // Listing needs the settings database but not start(), so it isn't refused when databases wait
    // for conversion.
    if (command == QStringLiteral("list")) {
        if (!context.settings.get())
            return fail(QStringLiteral("can't open the settings database"));
        print(out, toListRecords(context.playbooks.getPlaybookList()));
        return 0;
    }
    if (!start(context))
        return fail(QStringLiteral(
            "playbook databases of an earlier version wait for conversion; run migrate first"));
    PlaybookManager& playbooks = context.playbooks;
    // "init" matches no branch here: start() has done its work, and the list below is its output.
    if (command == QStringLiteral("create")) {
        playbooks.createPlaybookFromName(arguments[0]);
    } else if (command == QStringLiteral("rename")) {
        playbooks.renamePlaybookFromName(arguments[0], arguments[1]);
    } else if (command == QStringLiteral("delete") || command == QStringLiteral("activate")) {
        // Deleting and activating go by id, so the name is looked up first.
        const auto id = idOf(context, arguments[0]);
        if (!id) return fail(QStringLiteral("no playbook named '%1'").arg(arguments[0]));
        if (command == QStringLiteral("delete"))
            playbooks.deletePlaybook(*id);
        else
            playbooks.activatePlaybook(*id);
    }
    // The manager calls above return nothing that is checked; a failure shows as an alert, already
    // printed, and the list is then left out.
    if (alerts.failed()) return 1;
    print(out, toListRecords(playbooks.getPlaybookList()));
    return 0;
}

}  // namespace playbook_commands
