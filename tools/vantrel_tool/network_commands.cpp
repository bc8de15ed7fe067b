/*
 * Carries out one network command per call and prints its outcome as one-line JSON, while plain
 * error messages go to the error stream. run() checks the words and option values, builds a
 * storage context around its own credential store and alert service, then branches on the command.
 * Login takes a password given to this run; the other commands work on the session that
 * startup::configureNetwork prepares, which keep and share reopen through signIn() when it is
 * offline. Network calls answer through callbacks, so await() and awaitSync() turn them into
 * return values by running a local event loop.
 */
#include "network_commands.h"

#include <iostream>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QTimer>
#include <string>

#include "runtime/timeline_driver.h"
#include "storage/keychain_credential_store.h"
#include "storage/startup.h"
#include "sync/playbook_sync.h"
#include "tool_alerts.h"

namespace {

// The app's keychain store. A password it does not hold comes from VANTREL_PASSWORD, else from
// one line of standard input, read when first needed and kept for this run only.
class ToolCredentialStore : public CredentialStore {
public:
    bool savePassword(const QString& password) override {
        return m_keychain.savePassword(password);
    }
    std::optional<QString> loadPassword() override {
        auto stored = m_keychain.loadPassword();
        // An empty stored password counts as none, so it also leads to the password given to this
        // run.
        if (stored && !stored->isEmpty()) return stored;
        return typedPassword();
    }
    bool removePassword() override {
        // Leaves an empty string rather than an unset value, so a later typedPassword() returns
        // nothing instead of reading standard input again.
        m_typed = QString();
        return m_keychain.removePassword();
    }

    // The password given to this run, never the stored one (log-in takes a new one).
    std::optional<QString> typedPassword() {
        // Unset means not asked yet. Once asked, even an empty answer is remembered, so standard
        // input is read at most once.
        if (!m_typed) {
            const QString fromEnvironment = qEnvironmentVariable("VANTREL_PASSWORD");
            if (!fromEnvironment.isEmpty()) {
                m_typed = fromEnvironment;
            } else {
                std::string line;
                std::getline(std::cin, line);
                // Input with CRLF line ends leaves a carriage return after getline, which would
                // otherwise become part of the password.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                m_typed = QString::fromStdString(line);
            }
        }
        // Callers see an empty password as no password at all.
        if (m_typed->isEmpty()) return std::nullopt;
        return m_typed;
    }

private:
    KeychainCredentialStore m_keychain;
    std::optional<QString> m_typed;
};

// Prints alerts as the tool does and answers the conflict question with the chosen button.
class AnsweringAlerts : public AlertService {
public:
    AnsweringAlerts(std::FILE* out, QString answer)
        : m_printer(out), m_out(out), m_answer(std::move(answer)) {}
    void showAlert(const QString& title, const QString& text, const QStringList& buttons,
                   AlertCallback onComplete) override {
        // The match is exact and case-sensitive, on the button text alone. An alert without that
        // button goes to the printer, which may mark the run failed; one answered here does not.
        const qsizetype index = buttons.indexOf(m_answer);
        if (index < 0) {
            m_printer.showAlert(title, text, buttons, std::move(onComplete));
            return;
        }
        std::fprintf(m_out, "%s\n",
                     Json({{"alert", {{"title", title}, {"text", text}, {"answer", m_answer}}}})
                         .dump()
                         .c_str());
        // The answer is delivered from the event loop, after showAlert() has returned. Button
        // numbers start at 1: if the chosen text is the second button, index 1 is reported as 2.
        QTimer::singleShot(0, [onComplete, index] {
            if (onComplete) onComplete(int(index) + 1);
        });
    }
    ToolAlerts& printer() { return m_printer; }

private:
    ToolAlerts m_printer;
    std::FILE* m_out;
    QString m_answer;
};

// The order must match kArity, which is read with the index found here.
const QStringList kCommands = {QStringLiteral("login"), QStringLiteral("sync"),
                               QStringLiteral("keep"), QStringLiteral("share"),
                               QStringLiteral("logout")};
// Number of positional arguments by command: "share" is at index 3, so it needs 2, the playbook
// and the user.
const int kArity[] = {1, 0, 1, 2, 0};

// Returns the exit code 1, so that a caller can print the message and leave in one statement.
int fail(const QString& message) {
    std::fprintf(stderr, "vantrel-tool: %s\n", message.toUtf8().constData());
    return 1;
}

// Takes the first occurrence of the option. If nothing follows it, the fallback applies: a
// trailing "--mode" yields "all" in run().
QString optionValue(const QStringList& options, const QString& name, const QString& fallback) {
    const qsizetype at = options.indexOf(name);
    return at >= 0 && at + 1 < options.size() ? options[at + 1] : fallback;
}

// A result record without its data (which may hold the password or a whole playbook).
Json summary(const Json& r) {
    Json out = r;
    if (out.contains("data")) {
        const Json data = out["data"];
        out.erase("data");
        // The id is the one part of the data that is carried over, to the top level of the record.
        if (data.is_object() && data.contains("id")) out["id"] = data["id"];
    }
    return out;
}

// A synchronisation result as one line: progress as {"syncing", "total", "current"}; a final
// result with `success`, and the service's action, status and code when it stands for an answer.
Json summary(const SyncResult& r) {
    if (!r.isFinal()) return Json{{"syncing", true}, {"total", r.total}, {"current", r.current}};
    Json out{{"success", r.succeeded()}};
    // A failure without a code still gets an "error" field, set to true, so failed lines can be
    // told by that key.
    if (!r.succeeded()) out["error"] = r.errorCode.isEmpty() ? Json(true) : Json(r.errorCode);
    if (!r.action.isEmpty()) {
        out["action"] = r.action;
        out["status"] = r.status;
    }
    if (r.data.is_object() && r.data.contains("id")) out["id"] = r.data["id"];
    if (!r.message.isEmpty()) out["message"] = r.message;
    if (!r.failedPlaybooks.isEmpty()) {
        Json names = Json::array();
        for (const QString& name : r.failedPlaybooks) names.push_back(name);
        out["failedPlaybooks"] = names;
    }
    return out;
}

void printLine(std::FILE* out, const Json& value) {
    std::fprintf(out, "%s\n", value.dump().c_str());
    // Flushed line by line, so a program reading a pipe sees progress while the synchronisation is
    // still running.
    std::fflush(out);
}

// Runs the loop until `start`'s callback has delivered a final record; that record.
Json await(const std::function<void(VantrelNetwork::Callback)>& start) {
    QEventLoop loop;
    Json final;
    start([&](const Json& r) {
        // Progress records are passed over, and the first final record wins.
        if (VantrelNetwork::isFinal(r) && final.is_null()) {
            final = r;
            loop.quit();
        }
    });
    // The callback may already have run inside start(). quit() has no effect on a loop that isn't
    // running yet, so entering it then would wait for an answer that has already come.
    if (final.is_null()) loop.exec();
    return final;
}

// The same for a synchronisation: every result goes to `each`, the final one is returned.
SyncResult awaitSync(const std::function<void(PlaybookSync::Callback)>& start,
                     const std::function<void(const SyncResult&)>& each = {}) {
    QEventLoop loop;
    std::optional<SyncResult> final;
    start([&](const SyncResult& r) {
        if (each) each(r);
        if (r.isFinal() && !final) {
            final = r;
            loop.quit();
        }
    });
    // As in await(), the loop is skipped when the final result arrived during start().
    if (!final) loop.exec();
    return *final;
}

// Blocks until the first-install playbooks are unpacked. The state is asked again after
// connecting, so the loop is not entered if the work is already over.
bool waitForUnpacking(PlaybookManager& playbooks) {
    if (playbooks.isUnpacking()) {
        QEventLoop loop;
        QObject::connect(&playbooks, &PlaybookManager::firstInstallFinished, &loop,
                         &QEventLoop::quit);
        if (playbooks.isUnpacking()) loop.exec();
    }
    return true;
}

// Reopens the stored session when it is not open yet; false (printed) when that fails.
bool signIn(StorageContext& context, std::FILE* out) {
    if (!context.network.hasValidSession()) {
        fail(
            QStringLiteral("no account: run login first (password from VANTREL_PASSWORD or "
                           "standard input)"));
        return false;
    }
    // A session that isn't offline is used as it is, without another log-in request.
    if (!context.networkSession.offline) return true;
    const Json result = await([&](auto cb) { context.network.login(context.networkSession, cb); });
    if (result["success"] == true) return true;
    printLine(out, summary(result));
    return false;
}

}  // namespace

namespace network_commands {

bool handles(const QString& command) {
    return kCommands.contains(command);
}

bool takesValue(const QString& option) {
    return option == QStringLiteral("--mode") || option == QStringLiteral("--on-conflict");
}

int run(const QString& command, const QStringList& arguments, const QStringList& options,
        const AppConfig& config, std::FILE* out) {
    // An unknown command or a wrong number of words gives 2, on which main() prints the usage
    // text.
    const qsizetype index = kCommands.indexOf(command);
    if (index < 0 || arguments.size() != kArity[index]) return 2;
    if (config.documentsDirectory.isEmpty() || !QDir().mkpath(config.documentsDirectory))
        return fail(QStringLiteral("no documents directory"));
    const QString mode = optionValue(options, QStringLiteral("--mode"), QStringLiteral("all"));
    const QString onConflict =
        optionValue(options, QStringLiteral("--on-conflict"), QStringLiteral("cancel"));
    // Option values are checked before the command is looked at, so a bad --mode is refused for
    // keep or logout as well.
    if (mode != QStringLiteral("all") && mode != QStringLiteral("active")) return 2;
    static const QStringList kAnswers = {QStringLiteral("overwrite"), QStringLiteral("delete"),
                                         QStringLiteral("cancel")};
    if (!kAnswers.contains(onConflict)) return 2;
    QString answer = onConflict;
    // Button texts are compared exactly, so "overwrite" becomes "Overwrite". The check above
    // guarantees a first character.
    answer[0] = answer[0].toUpper();

    // Locals are destroyed in reverse order, so the context goes before the credentials, alerts,
    // bus and timeline it is built from. Keep the context last.
    ToolCredentialStore credentials;
    AnsweringAlerts alerts(out, answer);
    EventBus bus;
    alerts.printer().listen(bus);
    runtime::Timeline timeline;
    runtime::TimelineDriver clock(timeline);
    clock.start();
    StorageContext context(config, timeline, credentials, alerts, bus, [] { return true; });
    // Stops ahead of every command, login included, when old databases still have to be converted.
    if (startup::prepareDocuments(context.files))
        return fail(QStringLiteral("playbook databases of an earlier version wait for conversion"));
    PlaybookManager& playbooks = context.playbooks;

    // Login is handled before configureNetwork(), as it brings its own user name and password.
    if (command == QStringLiteral("login")) {
        if (!context.settings.get())
            return fail(QStringLiteral("can't open the settings database"));
        if (!playbooks.isReady()) playbooks.init();
        waitForUnpacking(playbooks);
        // Asks for the password of this run directly; loadPassword() would prefer one already in
        // the keychain.
        const auto password = credentials.typedPassword();
        if (!password) return fail(QStringLiteral("no password given"));
        context.networkSession.displayUsername = arguments[0];
        const Json result = await([&](auto cb) {
            context.network.login(Json{{"username", arguments[0]}, {"password", *password}}, cb);
        });
        if (result["success"] != true) {
            printLine(out, summary(result));
            return 1;
        }
        QEventLoop loop;
        bool stored = false;
        // Success is reported only after the callback confirms the update. The flag covers a
        // callback that runs before the loop starts.
        playbooks.updateUserInfo(result["data"], [&] {
            stored = true;
            loop.quit();
        });
        if (!stored) loop.exec();
        printLine(out, Json{{"action", "login"},
                            {"success", true},
                            {"username", context.networkSession.username},
                            {"id", context.networkSession.id.value_or(0)}});
        return 0;
    }

    // Needed before the session checks below; login has already returned.
    startup::configureNetwork(context.networkSession, context.settings, playbooks);
    waitForUnpacking(playbooks);
    if (command == QStringLiteral("logout")) {
        playbooks.logOut();
        printLine(out, Json{{"action", "logout"}, {"success", true}});
        return 0;
    }
    if (command == QStringLiteral("sync")) {
        // Sync requires an account but doesn't go through signIn(), so an offline session is no
        // reason to stop here.
        if (!context.network.hasValidSession())
            return fail(QStringLiteral("no account: run login first"));
        // The second function prints progress and the final result alike, so the final one must
        // not be printed again afterwards.
        const SyncResult final =
            awaitSync([&](auto cb) { playbooks.syncPlaybooks(mode, cb); },
                      [&](const SyncResult& r) { printLine(out, summary(r)); });
        return final.succeeded() ? 0 : 1;
    }
    // signIn() has already printed the reason when it returns false.
    if (!signIn(context, out)) return 1;
    // Both remaining commands name the playbook first, and it must be in this device's registry.
    const auto found = context.registry.rowByName(arguments[0]);
    if (!found) return fail(QStringLiteral("no playbook named '%1'").arg(arguments[0]));
    if (command == QStringLiteral("keep")) {
        const SyncResult result =
            awaitSync([&](auto cb) { playbooks.keepPlaybook(found->id, cb); });
        // No per-result function was passed, so this is the single line that keep prints.
        printLine(out, summary(result));
        return result.succeeded() ? 0 : 1;
    }
    // share NAME USER [--read-only]
    if (!found->isKept())
        return fail(QStringLiteral("'%1' is not kept on Vantrel Network").arg(arguments[0]));
    const Json user = await([&](auto cb) { context.network.findUser(arguments[1], cb); });
    // A search that succeeds but finds nobody also ends here, with code 1 and the search record as
    // output.
    if (user["success"] != true || !user["data"].is_array() || user["data"].empty()) {
        printLine(out, summary(user));
        return 1;
    }
    // The first user found is the one shared with. Without --read-only the permission is "Can
    // edit".
    const Json sharing{
        {"withUser", user["data"][0]["id"]},
        {"permission", options.contains(QStringLiteral("--read-only")) ? "Read only" : "Can edit"}};
    const Json result =
        await([&](auto cb) { context.network.share(found->networkId.value_or(-1), sharing, cb); });
    printLine(out, summary(result));
    return result["success"] == true ? 0 : 1;
}

}  // namespace network_commands
