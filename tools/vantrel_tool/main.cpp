/*
 * Chooses the module that runs the command line and turns its result into the exit code. Exports
 * are split off on the raw arguments, before an application object exists; the rest runs under a
 * QCoreApplication. The words left once options are removed name the command and its arguments,
 * while the full argument list still goes to the configuration and to the network commands, which
 * look up their own options in it.
 */
#include <cstdio>
#include <QCoreApplication>
#include <QProcessEnvironment>

#include "export/export_commands.h"
#include "migrate_command.h"
#include "network_commands.h"
#include "playbook_commands.h"
#include "shell/debug.h"

namespace {

const char* kUsage =
    "usage: vantrel-tool [--documents DIR] COMMAND [ARGS]\n"
    "  init                 run the start-up steps and print the playbook list\n"
    "  list                 print the playbook list after a registry scan\n"
    "  create NAME          create a playbook and make it active\n"
    "  rename OLD NEW       rename a playbook\n"
    "  delete NAME          delete a playbook\n"
    "  activate NAME        make a playbook the active one\n"
    "  show FILE            print a document as the app reads it\n"
    "  migrate              convert the playbook databases of an earlier version\n"
    "  login USER           sign in to Vantrel Network and store the account\n"
    "                       (the password from VANTREL_PASSWORD or standard input)\n"
    "  sync [--mode all|active] [--on-conflict overwrite|delete|cancel]\n"
    "                       synchronise; one JSON line per result\n"
    "  keep NAME            keep a device playbook on Vantrel Network\n"
    "  share NAME USER [--read-only]\n"
    "                       share a kept playbook with another user\n"
    "  logout               sign out; kept playbooks leave this device\n"
    "  export-animation --playbook NAME --play NAME --out FILE.gif|FILE.mp4\n"
    "                   [--half-size] [--black-and-white]\n"
    "                       the play as it runs, as an animated GIF or an MP4\n"
    "  export-pdf --playbook NAME [--category NAME] --out FILE.pdf [--per-page 1|4]\n"
    "             [--wristband] [--paper letter|a4] [--black-and-white]\n"
    "                       the playbook printed as pages or as wristband cards\n";

// The command and its arguments: everything that is not an option of the configuration.
QStringList positional(const QStringList& arguments) {
    // With "vantrel-tool --documents /tmp/pb sync --mode active" the loop skips "/tmp/pb" and
    // "active" along with their options and returns just "sync".
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QStringLiteral("--documents") || arg == QStringLiteral("--api") ||
            network_commands::takesValue(arg)) {
            // Steps over the value too; when the option is the last word, the loop simply ends.
            ++i;
        } else if (!arg.startsWith(QStringLiteral("--"))) {
            out << arg;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The exports draw with the app's editor and bring their own GUI application.
    if (export_commands::handles(argc, argv)) return export_commands::run(argc, argv);
    // Qt allows one application object at a time, so this must come after the export check.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-tool"));
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("vantrel-tool %s\n", PROJECT_VERSION);
        return 0;
    }
    const QStringList words = positional(args);
    // Kept as a flag because migrate belongs to neither of the two command lists.
    const bool migrate = !words.isEmpty() && words.first() == QStringLiteral("migrate");
    // The emptiness test has to precede words.first(), which needs a non-empty list.
    if (args.contains(QStringLiteral("--help")) || words.isEmpty() ||
        (!migrate && !playbook_commands::handles(words.first()) &&
         !network_commands::handles(words.first()))) {
        // Help that was asked for is normal output with code 0; a missing or unknown command is an
        // error with code 2.
        std::fputs(kUsage, args.contains(QStringLiteral("--help")) ? stdout : stderr);
        return args.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    const AppConfig config =
        app_config::load(app_config::overridesFrom(args, QProcessEnvironment::systemEnvironment()));
    debug::setDebugMode(config.debugMode);
    // mid(1) drops the command word. The network commands also get the whole of args, since
    // positional() has removed options such as --mode.
    const int code = migrate ? migrate_command::run(words.mid(1), config, stdout)
                     : network_commands::handles(words.first())
                         ? network_commands::run(words.first(), words.mid(1), args, config, stdout)
                         : playbook_commands::run(words.first(), words.mid(1), config, stdout);
    // A command returns 2 for words it can't use: "rename Old" gives one argument where two are
    // needed, and the usage text follows.
    if (code == 2) std::fputs(kUsage, stderr);
    return code;
}
