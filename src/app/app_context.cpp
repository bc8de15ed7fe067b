#include "app/app_context.h"

#include <cstdio>
#include <QDir>

#include "app/back_key.h"
#include "platform/native_alerts.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/splash.h"
#include "ui/widget_theme_vantrel.h"

namespace {

template <typename Interactive, typename Scripted, typename Base>
std::unique_ptr<Base> pick(AppContext::Mode mode) {
    if (mode == AppContext::Mode::scripted) return std::make_unique<Scripted>();
    return std::make_unique<Interactive>();
}

}  // namespace

AppContext::AppContext(AppConfig configuration, Mode mode)
    : config(std::move(configuration)),
      alerts(pick<platform::QtAlerts, ScriptedAlerts, AlertService>(mode)),
      mail(pick<platform::XdgMail, platform::ScriptedMail, platform::MailComposer>(mode)),
      browser(pick<platform::DesktopBrowser, platform::ScriptedBrowser, platform::Browser>(mode)),
      photos(mode == Mode::scripted
                 ? std::make_unique<platform::PicturesFolder>(
                       QDir(config.temporaryDirectory).filePath(QStringLiteral("Pictures")))
                 : std::make_unique<platform::PicturesFolder>()),
      device(
          pick<platform::SystemDeviceInfo, platform::FixedDeviceInfo, platform::DeviceInfo>(mode)),
      stage(timeline),
      scenes(stage),
      sceneContext{config,  timeline, stage,    scenes,         appEvents, *alerts, *mail, *browser,
                   *photos, *device,  eventBus, networkSession, {},        {},      {}},
      m_mode(mode) {
    QDir().mkpath(config.documentsDirectory);
    QDir().mkpath(config.temporaryDirectory);
    // Scenes are made by name; later screens register here without touching the manager.
    scenes.registerScene(QStringLiteral("splash"),
                         [this] { return std::make_unique<SplashScene>(sceneContext); });
    scenes.registerScene(QStringLiteral("editor"),
                         [this] { return std::make_unique<EditorScene>(sceneContext); });
    // Storage seam: sceneContext.restoreAccount (the owner-table read of configureNetwork),
    // sceneContext.isPlaybookManagerReady / initPlaybookManager and isBusy are set here once
    // the settings database and the playbook manager are built.
    stage.setWidgetTheme(widget_theme_vantrel::theme());
    QObject::connect(&appEvents, &platform::AppEvents::quitRequested, [this] { endApp(); });
}

AppContext::~AppContext() {
    if (m_backKeyListener != 0) appEvents.removeKeyListener(m_backKeyListener);
}

void AppContext::start() {
    // 1-2. The configuration is loaded and the modules are built (this object).
    // 3. On a device each log line must reach the log at once.
    if (device->isDevice()) std::setvbuf(stdout, nullptr, _IONBF, 0);
    // 4.
    device->hideStatusBar();
    // 5. Storage seam: file_manager's cleanupDocumentsDirectory() is called here.
    // 6. Storage seam: when file_manager's hasSqlitePlaybooks() is true the first scene is
    //    "update" (which converts and then goes to the splash) instead of "splash".
    scenes.gotoScene(QStringLiteral("splash"));
    // 7.
    m_backKeyListener = appEvents.addKeyListener([this](const platform::KeyEvent& event) {
        return back_key::handle(event, scenes, appEvents, isBusy);
    });
}

void AppContext::endApp() {
    if (m_ended) return;
    m_ended = true;
    appEvents.exit();
}

ScriptedAlerts* AppContext::scriptedAlerts() const {
    return dynamic_cast<ScriptedAlerts*>(alerts.get());
}

platform::ScriptedMail* AppContext::scriptedMail() const {
    return dynamic_cast<platform::ScriptedMail*>(mail.get());
}

Json AppContext::dumpState() const {
    Json state = Json::object();
    state["scene"] = scenes.getSceneName(QStringLiteral("current"));
    state["previousScene"] = scenes.getSceneName(QStringLiteral("previous"));
    state["overlay"] = scenes.getSceneName(QStringLiteral("overlay"));
    Json shown = Json::array();
    if (const ScriptedAlerts* recorded = scriptedAlerts()) {
        for (const auto& alert : recorded->shown()) {
            Json buttons = Json::array();
            for (const QString& label : alert.buttons) buttons.push_back(label);
            shown.push_back({{"title", alert.title}, {"text", alert.text}, {"buttons", buttons}});
        }
    }
    state["alerts"] = shown;
    return state;
}
