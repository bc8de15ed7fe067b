#include "scenes/editor/editor_scene.h"

#include "scenes/editor/field.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/side_menus.h"
#include "scenes/editor/toolbar.h"
#include "scenes/editor/tools.h"
#include "shell/debug.h"
#include "shell/language.h"
#include "ui/activity_spinner.h"
#include "ui/widget_theme_vantrel.h"

using namespace platform;

namespace {

const QString kPlaybookManager = QStringLiteral("playbookManager");

// The first `limit` bytes of the text, never cutting a character in two.
QString cutBytes(const QString& text, int limit) {
    QString cut;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const int size = static_cast<int>(character.toUtf8().size());
        if (bytes + size > limit) break;
        bytes += size;
        cut += character;
        i += length - 1;
    }
    return cut;
}

int byteLength(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

}  // namespace

EditorScene::EditorScene(SceneContext& context)
    : Scene(QStringLiteral("editor")),
      m_context(context),
      m_tools(std::make_unique<EditorTools>(*this)) {}

EditorScene::~EditorScene() {
    stopListening();
    if (m_changeWait) m_context.timeline.removeFrameListener(*m_changeWait);
    // Hidden, the box and the spinner move to the stage's top level; they go with the editor
    // that made them, so that each new editor does not leave another pair behind.
    if (editorControls.messageBox) editorControls.messageBox->removeSelf();
    if (m_spinner && m_spinner->view()) m_spinner->view()->removeSelf();
}

void EditorScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    editorState = {};
    // 1.
    for (Group*& group : m_layers) group = display::newGroup(view());
    addObject(QStringLiteral("oPlayersGroup"), layer(Layer::oPlayersGroup));
    addObject(QStringLiteral("dPlayersGroup"), layer(Layer::dPlayersGroup));
    // 2. Qt's global random generator is seeded by the system already; it cannot be reseeded.
    // 3.
    editorConfig = {};
    editorConfig.left = stage.screenOriginX();
    editorConfig.top = stage.screenOriginY();
    editorConfig.right = stage.screenOriginX() + stage.viewableContentWidth();
    editorConfig.bottom = stage.screenOriginY() + stage.viewableContentHeight();
    // 4.
    editorControls.messageBox = new MessageBox(stage, {.hasActivityIndicator = true,
                                                       .hasProgressIndicator = true,
                                                       .parent = layer(Layer::settingsList)});
    m_spinner = std::make_unique<ActivitySpinner>(
        stage, ActivitySpinnerOptions{.parent = layer(Layer::settingsList)});
    // 8. The physics world belongs to the players; the greyscale sheet stays hidden.
    layer(Layer::greyscaleSheet)->setVisible(false);
    layer(Layer::trashOptionsBar)->setVisible(false);
    // 9.
    editorControls.messageBox->setText(Language().message("playbooks", "syncing"));
    // 10.
    stage.setWidgetTheme(widget_theme_vantrel::theme());
    // 11.
    buildPictureHeader();
    // 12.
    editor_side_menus::buildOptionsPanel(*this);
    // 13.
    editorControls.background = display::newImageRect(
        layer(Layer::baseBackground), QStringLiteral("images/ui/windows/background.jpg"), 1024, 768,
        {.x = stage.contentCenterX(), .y = stage.contentCenterY()});
    editorControls.background->addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::ended) m_tools->closePanels();
        return true;
    });
    // 14.-20.
    editor_toolbar::buildBars(*this);
    editor_toolbar::buildRunAndOptions(*this);
    editor_toolbar::buildPlaybookSwitches(*this);
    editor_side_menus::buildMainMenu(*this);
    editor_toolbar::buildMainMenuSwitch(*this);
    // The Run switch lies over its neighbours' frame edges, so its label stays whole.
    editorControls.buttonRun->toFront();
    editor_toolbar::buildToolSwitches(*this);
    editor_toolbar::buildLineMode(*this);
    // 21.
    readSettings();
    // The panels this frame closes itself, in their order.
    EditorControls& c = editorControls;
    panels.add(PanelSlot::playerBars, {QStringLiteral("playerBar"),
                                       [&c] { return c.playerBar && c.playerBar->isVisible(); },
                                       [this, &c] {
                                           if (c.playerBar) c.playerBar->setVisible(false);
                                           layer(Layer::trashOptionsBar)->setVisible(false);
                                       }});
    panels.add(PanelSlot::playbookWindows,
               {QStringLiteral("playbookList"),
                [&c] { return c.playBookListB && c.playBookListB->isOn(); },
                [this] { runHook(hooks.closePbListWindow); }});
    panels.add(PanelSlot::playsList,
               {QStringLiteral("playsList"), [&c] { return c.playBookB && c.playBookB->isOn(); },
                [this, &c] {
                    if (!c.playBookB || !c.playBookB->isOn()) return;
                    c.playBookB->setState(false);
                    runHook(hooks.togglePlaysList, false);
                }});
    panels.add(PanelSlot::playerSettings, {QStringLiteral("playerSettings"), {}, [this] {
                                               runHook(hooks.closePlayerSettings);
                                           }});
    panels.add(PanelSlot::sidePanels,
               {QStringLiteral("optionsPanel"), [this] { return m_tools->isOptionsPanelIn(); },
                [this] { m_tools->closeSidePanels(); }});
    panels.add(PanelSlot::sidePanels,
               {QStringLiteral("mainMenu"), [this] { return m_tools->isMainMenuIn(); }, {}});
    panels.add(PanelSlot::saveWindow,
               {QStringLiteral("saveWindow"), [&c] { return c.saveB && c.saveB->isOn(); },
                [this, &c] {
                    if (!c.saveB || !c.saveB->isOn()) return;
                    c.saveB->setState(false);
                    runHook(hooks.toggleSaveWindow, false);
                }});
    panels.add(PanelSlot::palette,
               {QStringLiteral("palette"), {}, [this] { runHook(hooks.removePaletteEntries); }});
    panels.add(PanelSlot::playbooksSwitch, {QStringLiteral("playbooksSwitch"), {}, [&c] {
                                                if (c.playBookListB)
                                                    c.playBookListB->setState(false);
                                            }});
    panels.add(PanelSlot::playerBars,
               {QStringLiteral("trashOptionsBar"),
                [this] { return layer(Layer::trashOptionsBar)->isVisible(); },
                {}});
    // 22.
    registerFramePhases();
    m_connections.push_back(QObject::connect(&m_context.eventBus, &EventBus::externalEvent, this,
                                             &EditorScene::onExternalEvent));
    m_connections.push_back(
        QObject::connect(&m_context.appEvents, &AppEvents::shake, this, &EditorScene::onShake));
    m_connections.push_back(QObject::connect(&m_context.appEvents, &AppEvents::systemEvent, this,
                                             &EditorScene::onSystemEvent));
    // 24. The session document; its play comes onto the field through the plays unit.
    editorState.sessionPlaybook = m_context.storage.playbooks.openSessionPlaybook() != nullptr;
    // 25.
    editor_field::setBackground(*this, editorConfig.layoutValue);
    runHook(hooks.loadSessionPlay);
    updateTitle();
    // A new editor over a read-only playbook (back from another screen) greys its controls
    // at once; the playbook manager only says so when the playbook changes.
    if (isReadOnly()) m_tools->setEditable(false);
}

void EditorScene::buildPictureHeader() {
    Group* header = layer(Layer::pictureHeader);
    editorControls.headerNote =
        display::newText(header, {.x = 512, .width = 924, .height = 668, .fontSize = 25});
    editorControls.headerTitle =
        display::newText(header, {.y = editorConfig.top + 16, .fontSize = 25, .bold = true});
    header->setAlpha(0);
}

void EditorScene::readSettings() {
    editor_settings::readSettings(m_context.storage.files, editorConfig);
    // The animation speed goes to the pass manager when it is built.
}

void EditorScene::registerFramePhases() {
    const auto add = [this](const char* phase, ExternalEvents::Handler handler) {
        externalEvents.add(kPlaybookManager, QString::fromLatin1(phase), std::move(handler));
    };
    externalEvents.add(QStringLiteral("passManager"), QStringLiteral("popTrash"),
                       [this](const ExternalEvent&) { popTrash(); });
    add("removePlayerTouch", [this](const ExternalEvent&) { disableTouches(); });
    add("addPlayerTouch", [this](const ExternalEvent&) { enableTouches(); });
    add("showPlaybookList", [this](const ExternalEvent&) { m_tools->playBooksPressed(nullptr); });
    add("setPlaybookEdit", [this](const ExternalEvent& event) {
        m_tools->setEditable(event.fields.value("isEditable", true));
    });
    add("loadPlaybookName",
        [this](const ExternalEvent& event) { updateTitle(event.fields.value("clear", false)); });
    add("runToggle", [this](const ExternalEvent&) { runHook(hooks.toggleRun); });
    add("hidePlaysList", [this](const ExternalEvent&) { panels.close(PanelSlot::playsList); });
    add("hideSavePlayMenu", [this](const ExternalEvent&) { panels.close(PanelSlot::saveWindow); });
    add("showReadOnlyWarning",
        [this](const ExternalEvent&) { alertUser(editor_alerts::Alert::readOnly); });
    add("resetPlayId", [this](const ExternalEvent&) { currentPlay.id.reset(); });
    add("badChars", [this](const ExternalEvent& event) {
        if (event.fields.contains("context"))
            alertBadCharacters(jsonutil::text(event.fields, "context"));
        else
            alertBadCharacters();
    });
}

void EditorScene::onExternalEvent(const ExternalEvent& event) {
    externalEvents.dispatch(event);
}

void EditorScene::popTrash() {
    DisplayObject* icon = editorControls.trashIcon;
    if (icon == nullptr) return;
    Transition& transition = m_context.stage.transition();
    QPointer<DisplayObject> guard = icon;
    transition.to(icon,
                  {{QStringLiteral("xScale"), 1.2},
                   {QStringLiteral("yScale"), 1.2},
                   {QStringLiteral("alpha"), 1}},
                  {.time = 100, .onComplete = [guard, &transition] {
                       if (guard)
                           transition.to(
                               guard,
                               {{QStringLiteral("xScale"), 1}, {QStringLiteral("yScale"), 1}},
                               {.time = 50});
                   }});
}

void EditorScene::onSystemEvent(SystemEvent event) {
    switch (event) {
        case SystemEvent::applicationSuspend:
            runHook(hooks.saveSessionPlay);
            break;
        case SystemEvent::applicationExit:
            runHook(hooks.saveSessionPlay);
            if (m_context.device.isDevice()) {
                runHook(hooks.removeNoteBox);
                runHook(hooks.deleteSharingFiles);
                stopListening();
                m_context.storage.playbooks.closeSettingsDb();
            }
            break;
        case SystemEvent::applicationResume: {
            runHook(hooks.syncPlaybooks, QStringLiteral("all"));
            ActivitySpinner* spinner = m_spinner.get();
            QPointer<EditorScene> self = this;
            m_context.timeline.performWithDelay(kSpinnerHideMs, [self, spinner] {
                if (self) spinner->show(false);
            });
            break;
        }
    }
}

void EditorScene::onShake() {
    if (editorState.playRunning || editorState.animationEnd) runHook(hooks.rewindPlay);
    runHook(hooks.clearField);
}

void EditorScene::show(const SceneEvent& event) {
    if (event.phase != ScenePhase::did) return;
    const std::optional<Json> declined =
        m_context.storage.files.loadValue(QStringLiteral("hide_signup_message"));
    const bool hidden = m_context.device.platformName() == QLatin1String("Android") ||
                        m_context.storage.networkSession.isSignedIn() ||
                        (declined && (*declined == true || *declined == "true" ||
                                      (declined->is_number() && *declined != 0)));
    if (!hidden && m_context.scenes.hasScene(QStringLiteral("signup_message")))
        m_context.scenes.showOverlay(QStringLiteral("signup_message"),
                                     effectNamed(QStringLiteral("slideDown")));
    m_context.scenes.removeScene(QStringLiteral("splash"));
}

void EditorScene::hide(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) return;  // the physics world pauses with the players
    if (m_changeWait) {
        m_context.timeline.removeFrameListener(*m_changeWait);
        m_changeWait.reset();
    }
    runHook(hooks.removeNoteBox);
    runHook(hooks.deleteSharingFiles);
    runHook(hooks.cleanDisplay);
    runHook(hooks.rewindPlay);
    runHook(hooks.saveSessionPlay);
    runHook(hooks.discardPasses);
    stopListening();
    removeAllObjects();
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}

void EditorScene::stopListening() {
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    m_connections.clear();
}

bool EditorScene::isReadOnly() const {
    return m_context.storage.playbooks.isReadOnlyPlaybook();
}

void EditorScene::enableTouches() {
    if (isReadOnly() || editorState.drawingChalk) return;
    editorConfig.touchPlayers = true;
    runHook(hooks.setTouchPasses, true);
}

void EditorScene::disableTouches() {
    editorConfig.touchPlayers = false;
    runHook(hooks.setTouchPasses, false);
}

void EditorScene::changeScene(const QString& scene, const QString& effect) {
    if (editorState.changingScenes) return;
    editorState.changingScenes = true;
    if (m_context.storage.networkSession.isSignedIn() && m_context.storage.playbooks.isBusy()) {
        if (m_spinner) m_spinner->show(true);
        m_changeWait = m_context.timeline.addFrameListener([this, scene, effect](const auto&) {
            if (m_context.storage.playbooks.isBusy()) return;
            m_context.timeline.removeFrameListener(*m_changeWait);
            m_changeWait.reset();
            if (m_spinner) m_spinner->show(false);
            performChange(scene, effect);
        });
        return;
    }
    performChange(scene, effect);
}

void EditorScene::performChange(const QString& scene, const QString& effect) {
    if (scene == QLatin1String("vantrel_network")) {
        showVantrelNetworkOverlay();
        return;
    }
    // A screen this build does not have must not leave the editor deaf to later requests.
    if (!m_context.scenes.gotoScene(scene, effectNamed(effect))) {
        debug::consolePrint(QStringLiteral("(W) No screen named ") + scene);
        editorState.changingScenes = false;
    }
}

void EditorScene::showVantrelNetworkOverlay(const Json& params) {
    m_tools->closePanels();
    if (!m_context.scenes.showOverlay(QStringLiteral("vantrel_network"),
                                      effectNamed(QStringLiteral("slideDown")), params))
        debug::consolePrint(QStringLiteral("(W) No screen named vantrel_network"));
    editorState.changingScenes = false;
}

QString EditorScene::titleFor(const QString& playbookName, const CurrentPlay& play, bool clear) {
    QString title = playbookName;
    if (byteLength(title) > 24) title = cutBytes(title, 22) + QStringLiteral("...");
    if (!clear && play.id && play.name != EditorConfig::sessionPlayName)
        title += QStringLiteral(" : ") + play.name;
    if (byteLength(title) > 38) title = cutBytes(title, 36) + QStringLiteral("...");
    return title;
}

void EditorScene::updateTitle(bool clear) {
    const QString title =
        titleFor(m_context.storage.playbooks.getActivePlaybookName(), currentPlay, clear);
    EditorControls& c = editorControls;
    if (!c.title) {
        const double x = c.playBookB ? c.playBookB->x() - 190 : editorConfig.left + 290;
        const double y = c.playBookB ? c.playBookB->y() : editorConfig.top + 27;
        c.title = display::newText(layer(Layer::toolbar), {.text = title, .fontSize = 20},
                                   {.x = x, .y = y, .anchorX = 0});
    } else {
        c.title->setText(title);
    }
    editorConfig.resetCategoryList = true;
}

void EditorScene::alertUser(editor_alerts::Alert key, AlertCallback listener) {
    editor_alerts::alertUser(m_context.alerts, key, std::move(listener));
}

void EditorScene::alertBadCharacters(const QString& context) {
    editor_alerts::alertBadCharacters(m_context.alerts, context);
}

Json EditorScene::dumpState() const {
    Json tools = {
        {"currentTool", editorState.currentTool ? Json(*editorState.currentTool) : Json(nullptr)},
        {"drawing", editorState.drawing},
        {"passMode", editorState.passMode}};
    Json open = Json::array();
    for (const QString& name : panels.openPanels()) open.push_back(name);
    Json play = {{"id", currentPlay.id ? Json(*currentPlay.id) : Json(nullptr)},
                 {"name", currentPlay.name},
                 {"category", currentPlay.category}};
    return {{"tools", tools},
            {"openPanels", open},
            {"title", editorControls.title ? editorControls.title->text() : QString()},
            {"currentPlay", play},
            {"background", editorConfig.layoutValue},
            {"blackAndWhite", editorConfig.blackAndWhite},
            {"readOnly", isReadOnly()},
            {"touchPlayers", editorConfig.touchPlayers}};
}
