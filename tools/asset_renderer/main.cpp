// vantrel-assets: draws every picture of the app into a folder, with its @2x twin and the
// resource list; checks such a folder (--verify); composes review images for people.
#include <cstdio>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QResource>

#include "kit.h"
#include "mock_stage.h"
#include "output.h"

using namespace Qt::StringLiterals;

namespace {

// Turns a problem list into an exit code: 0 when it is empty, otherwise 1 after printing each
// problem to stderr.
int report(const QStringList& problems, const char* what) {
    for (const QString& problem : problems) std::fprintf(stderr, "%s\n", qPrintable(problem));
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "vantrel-assets: %s failed (%d problems)\n", what,
                     int(problems.size()));
        return 1;
    }
    return 0;
}

}  // namespace

// Exit code 2 means missing fonts, 1 a failed check, render or write. The fonts are tested before
// the mode is chosen, so even a plain check needs them.
int main(int argc, char** argv) {
    // Pictures never need a screen; the offscreen platform keeps the output the same everywhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable must be set before it; a value
    // from the environment is kept.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Draws the pictures of Vantrel Pro."_s);
    parser.addHelpOption();
    const QCommandLineOption out(u"out"_s, u"Folder of the pictures."_s, u"DIR"_s, u"assets"_s);
    const QCommandLineOption verify(u"verify"_s,
                                    u"Only check the folder against the picture list."_s);
    const QCommandLineOption sheet(
        u"contact-sheet"_s, u"Write an overview of all pictures of the folder."_s, u"FILE"_s);
    const QCommandLineOption mock(
        u"mock-stage"_s, u"Write a mock editor screen built from the folder."_s, u"FILE"_s);
    const QCommandLineOption mockField(
        u"mock-field"_s,
        u"Field picture of the mock screen (default %1)."_s.arg(u"field_pass_green.jpg"_s),
        u"FILE"_s, u"field_pass_green.jpg"_s);
    const QCommandLineOption rcc(u"rcc"_s,
                                 u"With --verify: check this packed resource file instead of the "
                                 u"folder."_s,
                                 u"FILE"_s);
    const QCommandLineOption mockPanels(u"mock-panels"_s,
                                        u"Open the options panel and the trash bar on the mock."_s);
    parser.addOptions({out, verify, sheet, mock, mockField, mockPanels, rcc});
    // This call ends the program itself on the help option or an unknown option.
    parser.process(app);

    // Loading fonts needs the application object, so this cannot move above it.
    if (!kit::registerFonts()) {
        std::fprintf(stderr, "vantrel-assets: DejaVu Sans not found (package fonts-dejavu-core)\n");
        return 2;
    }
    const QString dir = parser.value(out);
    const Pictures pictures = manifest();

    // The packed file is mounted in Qt's resource tree and checked from its root, so the output
    // folder plays no part here. Without the verify option, rcc has no effect.
    if (parser.isSet(verify) && parser.isSet(rcc)) {
        if (!QResource::registerResource(parser.value(rcc))) {
            std::fprintf(stderr, "vantrel-assets: cannot register %s\n",
                         qPrintable(parser.value(rcc)));
            return 1;
        }
        return report(output::verify(u":/"_s, pictures), "verify");
    }
    if (parser.isSet(verify)) return report(output::verify(dir, pictures), "verify");

    // A review image reuses a folder that already holds the resource list, so changed drawing code
    // shows up only after a run without the two review options, which always renders.
    const bool review = parser.isSet(sheet) || parser.isSet(mock);
    if (!review || !QDir(dir).exists(output::kQrcName)) {
        QElapsedTimer timer;
        timer.start();
        // A failed render returns here, so no review image is composed from a partly written
        // folder.
        if (const int rc = report(output::writeAll(dir, pictures), "render")) return rc;
        std::printf("vantrel-assets: %d pictures and their twins in %s (%lld ms)\n",
                    int(pictures.size()), qPrintable(dir), timer.elapsed());
    }
    // Both review images can be requested in one run; if the sheet fails, the mock is not
    // attempted.
    if (parser.isSet(sheet) && !output::contactSheet(dir, pictures, parser.value(sheet))) {
        std::fprintf(stderr, "vantrel-assets: cannot write %s\n", qPrintable(parser.value(sheet)));
        return 1;
    }
    if (parser.isSet(mock) && !mock_stage::write(dir, parser.value(mock), parser.value(mockField),
                                                 parser.isSet(mockPanels))) {
        std::fprintf(stderr, "vantrel-assets: cannot write %s\n", qPrintable(parser.value(mock)));
        return 1;
    }
    return 0;
}
