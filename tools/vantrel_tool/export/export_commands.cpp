/*
 * Runs the tool's two export commands, which turn one play into an animated clip or a playbook
 * into a PDF. handles() tells whether a command line asks for either; run() then parses it, loads
 * the configuration, makes a hidden editor, opens the named playbook and passes both to the
 * matching exporter. Success prints one line of JSON to standard output and returns 0, a failed
 * export returns 1 with a message on standard error, and a command line that cannot be used
 * returns 2.
 */
#include "export_commands.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include "app/editor_features.h"
#include "document/file_key.h"
#include "platform/animation_encoder.h"
#include "scenes/editor/animation_export.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/editor/offscreen_editor.h"
#include "scenes/editor/playbook_export.h"
#include "shell/app_config.h"
#include "shell/debug.h"

namespace {

const QString kAnimation = QStringLiteral("export-animation");
const QString kPdf = QStringLiteral("export-pdf");
// Options that take the next word as their value. An option missing from this list would count as
// a flag and its value as a loose word, so even --api, whose value is not read from Arguments
// here, has to be listed.
const QStringList kValued = {QStringLiteral("--documents"), QStringLiteral("--api"),
                             QStringLiteral("--playbook"),  QStringLiteral("--play"),
                             QStringLiteral("--out"),       QStringLiteral("--category"),
                             QStringLiteral("--per-page"),  QStringLiteral("--paper")};

struct Arguments {
    QString command;
    QMap<QString, QString> values;
    QStringList flags;
    QStringList extra;  // words that are neither the command nor an option's value
};

// Starts at 1 to skip the program's name. For "export-pdf --playbook Red --wristband" the command
// is export-pdf, values holds Red under --playbook, and --wristband is a flag. A repeated option
// keeps its last value.
Arguments parse(const QStringList& arguments) {
    Arguments parsed;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Tested before the "--" prefix, which these options share with flags. A valued option at
        // the very end has no word to take and is dropped, so run() reports it as missing if it is
        // required.
        if (kValued.contains(arg)) {
            if (i + 1 < arguments.size()) parsed.values[arg] = arguments[++i];
        } else if (arg.startsWith(QStringLiteral("--"))) {
            parsed.flags << arg;
        } else if (parsed.command.isEmpty()) {
            parsed.command = arg;
        } else {
            parsed.extra << arg;
        }
    }
    return parsed;
}

// Returns the exit code so that a caller can report and leave in one statement.
int fail(const QString& message) {
    std::fprintf(stderr, "vantrel-tool: %s\n", message.toUtf8().constData());
    return 1;
}

// The document named exactly `name` in the documents directory, opened so that anything the
// export writes (a repaired play) goes to the hidden editor's own directory.
std::optional<document::Playbook> findPlaybook(const QString& documents, const QString& name,
                                               const QString& keepIn) {
    const QDir folder(documents);
    // The file named after the key is tried first, to save opening the others. The name stored
    // inside decides, so the remaining files follow in name order; if several hold the same name,
    // the first one tried wins.
    QStringList candidates{document::fileKey(name) + QStringLiteral(".json")};
    candidates << folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : std::as_const(candidates)) {
        if (!folder.exists(file)) continue;
        document::OpenResult opened = document::Playbook::open(folder.filePath(file), keepIn);
        // A file that does not open is passed over. The explicit move is needed because a member
        // of a local object is not moved by a plain return.
        if (opened.playbook && opened.playbook->name() == name) return std::move(opened.playbook);
    }
    return std::nullopt;
}

int exportAnimation(const Arguments& args, OffscreenEditor& hidden, document::Playbook& book) {
    const QString out = args.values.value(QStringLiteral("--out"));
    const QString playName = args.values.value(QStringLiteral("--play"));
    if (!platform::AnimationEncoder::formatFor(out))
        return fail(QStringLiteral("%1: the clip must be a .gif or .mp4 file").arg(out));
    // Tests for presence rather than value, so an id of 0 would still count as found.
    const std::optional<qint64> id = playbook_export::findPlay(book, playName);
    if (!id)
        return fail(QStringLiteral("no play named \"%1\" in the playbook \"%2\"")
                        .arg(playName, book.name()));
    // Has to come before the export object, which records whatever this editor holds.
    playbook_export::showPlay(hidden.editor(), book, *id);
    AnimationExport clip(
        hidden.editor(),
        {.outputs = {out},
         .halfSize = args.flags.contains(QStringLiteral("--half-size")),
         .blackAndWhite = args.flags.contains(QStringLiteral("--black-and-white"))});
    if (!clip.start())
        return fail(QStringLiteral("the play \"%1\" has nothing to run").arg(playName));
    // step() does the work, so the body is empty; the encoder's result is asked for only after the
    // last step.
    while (clip.step()) {
    }
    const platform::EncodeResult result = clip.wait();
    if (!result.ok) return fail(QStringLiteral("%1: %2").arg(out, result.message));
    const Json line{{"exported", QFileInfo(out).absoluteFilePath()}, {"frames", result.frames}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

int exportPdf(const Arguments& args, OffscreenEditor& hidden, document::Playbook& book) {
    const QString out = args.values.value(QStringLiteral("--out"));
    const QString perPage = args.values.value(QStringLiteral("--per-page"), QStringLiteral("1"));
    const QString paper = args.values.value(QStringLiteral("--paper"), QStringLiteral("letter"));
    // The suffix may be in either case, so "Plays.PDF" passes, but --paper is compared exactly and
    // "A4" is refused.
    if (QFileInfo(out).suffix().toLower() != QLatin1String("pdf"))
        return fail(QStringLiteral("%1: the file must be a .pdf file").arg(out));
    if (perPage != QLatin1String("1") && perPage != QLatin1String("4"))
        return fail(QStringLiteral("--per-page takes 1 or 4"));
    if (paper != QLatin1String("letter") && paper != QLatin1String("a4"))
        return fail(QStringLiteral("--paper takes letter or a4"));
    playbook_export::PrintChoice choice;
    // Set only when the option was given, so an empty category stays distinct from none at all.
    if (args.values.contains(QStringLiteral("--category")))
        choice.category = args.values.value(QStringLiteral("--category"));
    choice.wristband = args.flags.contains(QStringLiteral("--wristband"));
    // Cannot fail here: the check above lets only "1" and "4" through.
    choice.options.perPage = perPage.toInt();
    choice.options.blackAndWhite = args.flags.contains(QStringLiteral("--black-and-white"));
    choice.options.paper =
        paper == QLatin1String("a4") ? playbook_print::Paper::a4 : playbook_print::Paper::letter;
    const playbook_print::PrintResult result =
        playbook_export::printPlaybook(hidden.editor(), book, out, choice);
    if (!result.ok) return fail(result.message);
    const Json line{{"exported", QFileInfo(out).absoluteFilePath()}, {"pages", result.pages}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

}  // namespace

namespace export_commands {

// Works on the raw argv, so it needs no QApplication.
bool handles(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString command = parse(arguments).command;
    return command == kAnimation || command == kPdf;
}

int run(int argc, char** argv) {
    // Nothing is shown: the editor draws into pictures and pages only.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-tool"));
    // Read after QApplication has taken out the options meant for Qt itself, such as -platform,
    // which would otherwise count as loose words.
    const QStringList arguments = QCoreApplication::arguments();
    const Arguments args = parse(arguments);
    const bool animation = args.command == kAnimation;
    const QStringList required =
        animation ? QStringList{QStringLiteral("--playbook"), QStringLiteral("--play"),
                                QStringLiteral("--out")}
                  : QStringList{QStringLiteral("--playbook"), QStringLiteral("--out")};
    for (const QString& option : required)
        if (args.values.value(option).isEmpty()) {
            std::fprintf(stderr, "vantrel-tool: %s needs %s\n", args.command.toUtf8().constData(),
                         option.toUtf8().constData());
            return 2;
        }
    // A loose word often means a name without quotes: --playbook Red Zone gives "Red" and leaves
    // "Zone" over. Stopping here avoids exporting a different playbook called "Red".
    if (!args.extra.isEmpty()) return 2;
    const AppConfig config = app_config::load(
        app_config::overridesFrom(arguments, QProcessEnvironment::systemEnvironment()));
    debug::setDebugMode(config.debugMode);
    if (config.documentsDirectory.isEmpty() || !QDir(config.documentsDirectory).exists())
        return fail(QStringLiteral("no documents directory"));

    // Made before the playbook is opened, which needs this editor's directory for its writes, and
    // destroyed after it.
    OffscreenEditor hidden(config, editor_features::all());
    if (!hidden.isValid()) return fail(QStringLiteral("the offscreen editor could not be made"));
    const QString name = args.values.value(QStringLiteral("--playbook"));
    std::optional<document::Playbook> book =
        findPlaybook(config.documentsDirectory, name, hidden.documentsDirectory());
    if (!book) return fail(QStringLiteral("no playbook named \"%1\"").arg(name));
    return animation ? exportAnimation(args, hidden, *book) : exportPdf(args, hidden, *book);
}

}  // namespace export_commands
