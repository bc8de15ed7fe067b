// vantrel-network: serves the playbook API, or runs one administration command.
#include <csignal>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "admin.h"
#include "server.h"
#include "service_config.h"

namespace {

// Returns the exit code of the process: 1 when the server cannot start, 0 after a stop by signal.
// The configuration comes by value because it is moved on into the server.
int serve(service::ServiceConfig config) {
    // Blocked before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the signal mask of the thread that creates it, so this has to stay
    // ahead of the server. A thread with SIGTERM unblocked could receive it with its default
    // action, which ends the process without reaching server.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    service::Server server(std::move(config));
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "vantrel-network: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("vantrel-network serving %s\n", server.baseUrl().toLocal8Bit().constData());
    // Output to a pipe or a file is buffered in blocks: without the flush, whoever waits for this
    // line would see nothing while the service runs.
    std::fflush(stdout);
    int received = 0;
    // The main thread sleeps here for the life of the service. No Qt event loop is entered, so
    // nothing in this function may count on timers or queued signals of the main thread.
    sigwait(&stopSignals, &received);
    // The signals are still blocked, so a second SIGTERM during the stop stays pending and does
    // not cut it short.
    server.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-network"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Vantrel Network playbook service.\n\n"
                       "Commands:\n"
                       "  serve                         serve the API (the default)\n"
                       "  users list                    list the accounts\n"
                       "  users confirm NAME            confirm an account\n"
                       "  users disable NAME            disable an account and end its sessions\n"
                       "  teams add NAME                add a team\n"
                       "  teams member TEAM USER ROLE   put a user in a team with a role"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (127.0.0.1:8787)."),
                                    QStringLiteral("HOST:PORT"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("SQLite file or postgresql:// address."),
                                QStringLiteral("FILE|URL"));
    const QCommandLineOption appId(QStringLiteral("app-id"),
                                   QStringLiteral("Accepted application key (repeatable); "
                                                  "replaces the configured keys."),
                                   QStringLiteral("HEX"));
    const QCommandLineOption confirmation(QStringLiteral("require-confirmation"),
                                          QStringLiteral("New accounts must be confirmed."));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("TLS certificate (PEM)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"), QStringLiteral("TLS key (PEM)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption configFile(
        QStringLiteral("config"), QStringLiteral("Settings file (ini)."), QStringLiteral("FILE"));
    const QCommandLineOption threads(QStringLiteral("threads"), QStringLiteral("Worker threads."),
                                     QStringLiteral("N"));
    const QCommandLineOption accessLog(QStringLiteral("access-log"),
                                       QStringLiteral("Print one line per request."));
    parser.addOptions(
        {listen, db, appId, confirmation, tlsCert, tlsKey, configFile, threads, accessLog});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("See above."));
    // Answers --help and --version and refuses unknown options by ending the process, so the code
    // below runs only with options that parsed.
    parser.process(app);

    service::ServiceConfig config;
    QString error;
    // The settings file is read before the options are applied, so that an option given on the
    // command line wins over the file.
    if (!service::loadConfig(config, parser.value(configFile), &error)) {
        std::fprintf(stderr, "vantrel-network: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet(listen) && !service::parseListen(config, parser.value(listen))) {
        std::fprintf(stderr, "vantrel-network: --listen wants HOST:PORT\n");
        return 2;
    }
    if (parser.isSet(db)) config.database = parser.value(db);
    // Collects each occurrence: --app-id A --app-id B leaves exactly A and B, whatever the file
    // listed.
    if (parser.isSet(appId)) config.appIds = parser.values(appId);
    // A switch can only turn a setting on; leaving it out keeps what the file says.
    if (parser.isSet(confirmation)) config.requireConfirmation = true;
    if (parser.isSet(tlsCert)) config.tlsCert = parser.value(tlsCert);
    if (parser.isSet(tlsKey)) config.tlsKey = parser.value(tlsKey);
    if (parser.isSet(threads)) config.threads = parser.value(threads).toInt();
    if (parser.isSet(accessLog)) config.accessLog = true;
    // Checked after file and options are combined, so the certificate may come from one and the
    // key from the other. Both empty passes as well.
    if (config.tlsCert.isEmpty() != config.tlsKey.isEmpty()) {
        std::fprintf(stderr, "vantrel-network: --tls-cert and --tls-key go together\n");
        return 2;
    }

    const QStringList words = parser.positionalArguments();
    // Only the single word counts: "serve" followed by another word goes to the administration
    // commands.
    if (words.isEmpty() || words == QStringList{QStringLiteral("serve")}) return serve(config);
    // These commands get the same combined configuration as the server, so --db selects their
    // database too.
    const int code = service::admin::run(words, config);
    // showHelp ends the process with the code it is given and does not return.
    if (code == 2) parser.showHelp(2);
    return code;
}
