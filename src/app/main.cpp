#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>

#include "shell/app_config.h"
#include "shell/debug.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel Pro"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    const AppConfig config = app_config::load(app_config::overridesFrom(
        QApplication::arguments(), QProcessEnvironment::systemEnvironment()));
    debug::setDebugMode(config.debugMode);
    if (QApplication::arguments().contains(QStringLiteral("--version"))) {
        std::printf("vantrel %s\n", PROJECT_VERSION);
        return 0;
    }
    QLabel window(QStringLiteral("Vantrel Pro"));
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
