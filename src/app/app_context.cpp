#include "app/app_context.h"

#include <cstdio>
#include <QDir>

#include "app/back_key.h"
#include "app/editor_features.h"
#include "platform/controls.h"
#include "platform/native_alerts.h"
#include "scenes/contact_us.h"
#include "scenes/editor/editor_scene.h"
#include "scenes/how_to.h"
#include "scenes/network/vantrel_network_scene.h"
#include "scenes/signup_message.h"
#include "scenes/splash.h"
#include "scenes/update.h"
#include "storage/keychain_credential_store.h"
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
      photos(mode == Mode::scripted ? std::make_unique<platform::PicturesFolder>(
                                          QDir(config.temporaryDirectory)
                                              .filePath(QStringLiteral("Pictures/Vantrel Pro")))
                                    : std::make_unique<platform::PicturesFolder>()),
      device(
          pick<platform::SystemDeviceInfo, platform::FixedDeviceInfo, platform::DeviceInfo>(mode)),
      credentials(mode == Mode::scripted
                      ? std::unique_ptr<CredentialStore>(std::make_unique<MemoryCredentialStore>())
                      : std::make_unique<KeychainCredentialStore>()),
      stage(timeline),
      storage(config, timeline, *credentials, *alerts, eventBus,
              [this] { return EditorScene::hearsPlaybookManager(scenes); }),
      sceneContext{config, timeline, stage,   scenes,  appEvents, *alerts,
                   *mail,  *browser, *photos, *device, eventBus,  storage},
      scenes(stage),
      isBusy([this] { return storage.playbooks.isBusy(); }),
      m_mode(mode) {
    QDir().mkpath(config.documentsDirectory);
    QDir().mkpath(config.temporaryDirectory);
    // Scenes are made by name; later screens register here without touching the manager.
    scenes.registerScene(QStringLiteral("update"), [this] {
        auto update = std::make_unique<UpdateScene>(sceneContext);
        QObject::connect(update.get(), &UpdateScene::leaving, [this] {
            openPlaybooks();
            scenes.gotoScene(QStringLiteral("splash"),
                             platform::effectNamed(QStringLiteral("fade")));
        });
        return update;
    });
    scenes.registerScene(QStringLiteral("splash"),
                         [this] { return std::make_unique<SplashScene>(sceneContext); });
    scenes.registerScene(QStringLiteral("editor"), [this] {
        return std::make_unique<EditorScene>(sceneContext, editor_features::all());
    });
    const auto screen = [this]<typename SceneClass>(const char* name) {
        scenes.registerScene(QLatin1String(name),
                             [this] { return std::make_unique<SceneClass>(sceneContext); });
    };
    screen.operator()<VantrelNetworkScene>("vantrel_network");
    screen.operator()<SignupMessageScene>("signup_message");
    screen.operator()<ContactUsScene>("contact_us");
    screen.operator()<HowToScene>("how_to");
    stage.setWidgetTheme(widget_theme_vantrel::theme());
    // The first screen's pictures are decoded meanwhile, while the window and the playbooks
    // are opened.
    stage.pictures().preload(SplashScene::pictureFiles());
    QObject::connect(&appEvents, &platform::AppEvents::quitRequested, [this] { endApp(); });
}

AppContext::~AppContext() {
    if (m_backKeyListener != 0) appEvents.removeKeyListener(m_backKeyListener);
}

void AppContext::start() {
    // On a device each log line must reach the log at once.
    if (device->isDevice()) std::setvbuf(stdout, nullptr, _IONBF, 0);
    device->hideStatusBar();
    // The documents directory is cleaned first, so that the temporary copies earlier versions
    // left (they end like playbook databases) never lead to the update screen. Playbook
    // databases of an earlier version are converted there before anything opens the
    // playbooks; the update screen hands back when it is done.
    const bool legacyPlaybooks = startup::prepareDocuments(storage.files);
    if (legacyPlaybooks && scenes.hasScene(QStringLiteral("update"))) {
        scenes.gotoScene(QStringLiteral("update"));
    } else {
        openPlaybooks();
        scenes.gotoScene(QStringLiteral("splash"));
    }
    m_backKeyListener = appEvents.addKeyListener([this](const platform::KeyEvent& event) {
        return back_key::handle(event, scenes, appEvents, isBusy);
    });
}

void AppContext::openPlaybooks() {
    // The session record exists from the start, marked offline: the first exchange with the
    // service logs in with what is restored here.
    startup::configureNetwork(storage.networkSession, storage.settings, storage.playbooks);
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

Json AppContext::dumpState() {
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
    Json controls = Json::array();
    for (const platform::Control& control : platform::visibleControls(stage))
        controls.push_back(platform::controlRecord(control));
    state["controls"] = controls;
    // Before the splash has opened the playbooks (the update screen) there is none to ask for:
    // looking it up would create one.
    state["activePlaybook"] =
        storage.playbooks.isReady() ? storage.playbooks.getActivePlaybookName() : QString();
    // An editor built ahead while the splash shows is not part of the state until it appears.
    auto* editor = dynamic_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    if (editor != nullptr && editor->hasAppeared()) state["editor"] = editor->dumpState();
    if (auto* network = dynamic_cast<VantrelNetworkScene*>(scenes.overlay()))
        state["network"] = network->dumpState();
    return state;
}
