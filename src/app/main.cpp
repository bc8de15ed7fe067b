/*
 * Sets up the application, reads the options and runs the app in one of two ways. With a script, a
 * scripted AppContext is started, ScriptDriver drives it without exec(), and the outcome becomes
 * the exit status. Otherwise an interactive AppContext gets a view, a clock and the event loop.
 * Either way the configuration is loaded once and moved into the context.
 */
#include <cstdio>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "app/app_context.h"
#include "app/first_frame_probe.h"
#include "app/script_driver.h"
#include "platform/native_alerts.h"
#include "platform/pictures.h"
#include "platform/stage_view.h"
#include "runtime/timeline_driver.h"
#include "shell/app_config.h"
#include "shell/debug.h"

namespace {

// No exception may cross the event loop: one that reaches it is logged and dropped.
class VantrelApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Events processed during a script run pass through here too, so an exception from an event
    // handler is logged without failing the step, while one thrown directly by the step fails it.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            debug::consolePrint(QStringLiteral("(E) ") + QString::fromUtf8(error.what()));
            return false;
        }
    }
};

// Returns the exit status. A failed step gives 1 and sends no exit event; if an "exit" step has
// already ended the app, the endApp() call here does nothing more.
int runScript(AppContext& app, const QString& script) {
    ScriptDriver driver(app);
    const ScriptDriver::Result result = driver.runFile(script);
    if (!result.ok) {
        std::fprintf(stderr, "vantrel: %s\n", qPrintable(result.message));
        return 1;
    }
    app.endApp();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    VantrelApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel Pro"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vantrel Pro, the virtual playbook"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run a JSON script in virtual time."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption documents(QStringLiteral("documents"),
                                       QStringLiteral("The documents directory."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption api(QStringLiteral("api"),
                                 QStringLiteral("Base address of Vantrel Network."),
                                 QStringLiteral("URL"));
    const QCommandLineOption firstFrame(
        QStringLiteral("first-frame-of"),
        QStringLiteral("Print when each scene is first painted; quit once SCENE is."),
        QStringLiteral("SCENE"));
    // The documents and api options are declared so that process() accepts them; below, the raw
    // argument list goes to overridesFrom() instead of their parsed values.
    parser.addOptions({script, documents, api, firstFrame});
    parser.process(application);
    // The fonts are registered on a worker meanwhile; the first text waits for them.
    platform::Pictures::registerResources();

    AppConfig config = app_config::load(app_config::overridesFrom(
        QApplication::arguments(), QProcessEnvironment::systemEnvironment()));
    debug::setDebugMode(config.debugMode);

    if (parser.isSet(script)) {
        // Virtual time only: the real clock is not started, "wait" steps move time.
        AppContext app(std::move(config), AppContext::Mode::scripted);
        app.start();
        return runScript(app, parser.value(script));
    }

    AppContext app(std::move(config), AppContext::Mode::interactive);
    platform::StageView view(app.stage, app.appEvents);
    if (auto* alerts = dynamic_cast<platform::QtAlerts*>(app.alerts.get()))
        alerts->setWindow(&view);
    // AppContext's constructor already connects this signal to endApp(). The queued connection
    // leaves the quit to the event loop, so a request raised during start(), before exec(), is not
    // lost.
    QObject::connect(&app.appEvents, &platform::AppEvents::quitRequested, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    // Covers quits that bypass quitRequested, such as the probe's; after an earlier endApp() this
    // does nothing.
    QObject::connect(&application, &QApplication::aboutToQuit, [&app] { app.endApp(); });
    // Pairs the two events: Active without a preceding Suspended, as on first activation, sends no
    // resume, and a repeated Suspended sends no second suspend.
    bool suspended = false;
    QObject::connect(&application, &QGuiApplication::applicationStateChanged,
                     [&app, &suspended](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationSuspended && !suspended) {
                             suspended = true;
                             app.appEvents.suspend();
                         } else if (state == Qt::ApplicationActive && suspended) {
                             suspended = false;
                             app.appEvents.resume();
                         }
                     });
    // The probe makes the viewport its parent, which deletes it.
    if (parser.isSet(firstFrame))
        new FirstFrameProbe(view.viewport(), app.scenes, parser.value(firstFrame), sinceStart);
    view.show();
    // Native dialogs use the app's font too. Set once the window is up: the fonts are
    // registered on a worker thread and this waits for them.
    QApplication::setFont(platform::Pictures::systemFont(13));
    runtime::TimelineDriver clock(app.timeline);
    clock.start();
    app.start();
    return QApplication::exec();
}
