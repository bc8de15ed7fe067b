/*
 * Runs the editor screen as a frame around a list of features: it builds the shared layers and
 * widgets, then passes life-cycle moments on to the features, in list order or in reverse when
 * leaving. Bus events go through a table of handlers, while shake and system events have their own
 * methods and are ignored until the scene has been shown. Read-only state, the busy state and the
 * active playbook's name are asked of storage when needed, not kept here. A change of screen
 * passes one gate, which may first wait, frame by frame, for storage to finish. Only create
 * connects the signals, and hide cuts them.
 */
#include "scenes/editor/editor_scene.h"

#include "scenes/editor/editor_config.h"
#include "scenes/editor/top_bar.h"
#include "shell/debug.h"
#include "shell/language.h"
#include "shell/text_bytes.h"
#include "ui/activity_spinner.h"
#include "ui/message_box.h"
#include "ui/widget_theme_vantrel.h"

using namespace platform;

namespace {

const QString kPlaybookManager = QStringLiteral("playbookManager");
const QString kEllipsis = QStringLiteral("...");

// Drops the last character, both halves of a surrogate pair together.
void chopCharacter(QString& text) {
    // Only the last UTF-16 unit is tested: "A" followed by an emoji has size 3, ends in a low
    // surrogate and is cut to size 1.
    const bool pair = text.size() >= 2 && text.back().isLowSurrogate();
    text.chop(pair ? 2 : 1);
}

}  // namespace

// The feature list is declared last in the class, so features are destroyed before the panels,
// edits and tool state that they reach through the frame.
EditorScene::EditorScene(SceneContext& context, const EditorFeatureFactories& features)
    : Scene(QStringLiteral("editor")), m_context(context), m_factories(features) {
    // A feature's constructor only keeps the frame; it builds in its create moment.
    for (const EditorFeatureFactory& make : features) m_features.push_back(make(*this));
}

// Signals and the frame listener go first, because their callbacks use this object. After a normal
// hide both are already gone, and the calls here do nothing.
EditorScene::~EditorScene() {
    stopListening();
    if (m_changeWait) m_context.timeline.removeFrameListener(*m_changeWait);
    // Hidden, the box and the spinner move to the stage's top level; they go with the editor
    // that made them, so that each new editor does not leave another pair behind.
    if (m_messageBox) m_messageBox->removeSelf();
    if (m_spinner && m_spinner->view()) m_spinner->view()->removeSelf();
}

template <typename Moment>
void EditorScene::tellFeatures(Moment&& moment) {
    for (const std::unique_ptr<EditorFeature>& feature : m_features) moment(*feature);
}

// Used for hide and exit, so a feature is told before the ones that come ahead of it in the list
// and that it may build on.
template <typename Moment>
void EditorScene::tellFeaturesInReverse(Moment&& moment) {
    for (auto it = m_features.rbegin(); it != m_features.rend(); ++it) moment(**it);
}

// The order matters: layers before the widgets parented to them, the area before the picture
// header that reads its top edge, and the features before the signals that can call them.
void EditorScene::create(const SceneEvent&) {
    Stage& stage = m_context.stage;
    buildLayers();
    // Qt's global random generator is seeded by the system already; it cannot be reseeded.
    m_area = {.left = stage.screenOriginX(),
              .top = stage.screenOriginY(),
              .right = stage.screenOriginX() + stage.viewableContentWidth(),
              .bottom = stage.screenOriginY() + stage.viewableContentHeight()};
    // The box shows the progress of a synchronisation of the playbook list.
    m_messageBox = new MessageBox(stage, {.hasActivityIndicator = true,
                                          .hasProgressIndicator = true,
                                          .parent = layer(Layer::settingsList)});
    m_messageBox->setText(Language().message("playbooks", "syncing"));
    m_spinner = std::make_unique<ActivitySpinner>(
        stage, ActivitySpinnerOptions{.parent = layer(Layer::settingsList)});
    layer(Layer::greyscaleSheet)->setVisible(false);
    layer(Layer::trashOptionsBar)->setVisible(false);
    stage.setWidgetTheme(widget_theme_vantrel::theme());
    buildPictureHeader();
    Picture* background = display::newImageRect(
        layer(Layer::baseBackground), QStringLiteral("images/ui/windows/background.jpg"), 1024, 768,
        {.x = stage.contentCenterX(), .y = stage.contentCenterY()});
    background->setObjectName(QStringLiteral("background"));
    // A touch that ends on the bare background closes every panel.
    background->addTouchListener([this](TouchEvent& event) {
        if (event.phase == TouchPhase::ended) closePanels();
        return true;
    });
    // Registered before the features are created: adding the same sender and phase again replaces
    // the handler, so a feature's registration would win over the frame's.
    registerFramePhases();
    tellFeatures([](EditorFeature& feature) { feature.create(); });
    // Connected only now, so no event reaches a feature before its create has run, yet early
    // enough to hear what opening the session playbook sends over the bus.
    listen();
    // The session document holds the field as the editor last left it.
    m_context.storage.playbooks.openSessionPlaybook();
    // A second round after create: by now each feature exists and the session playbook has been
    // opened, so a feature may rely on both.
    tellFeatures([](EditorFeature& feature) { feature.ready(); });
    updateTitle();
    // A new editor over a read-only playbook (back from another screen) greys its controls
    // at once; the playbook manager only says so when the playbook changes.
    if (isReadOnly()) setEditable(false);
}

void EditorScene::buildLayers() {
    // The reference writes each new group back into the array. Groups are added to the view in
    // index order, so reordering the Layer enum also reorders them there.
    for (Group*& group : m_layers) group = display::newGroup(view());
    addObject(QStringLiteral("oPlayersGroup"), layer(Layer::oPlayersGroup));
    addObject(QStringLiteral("dPlayersGroup"), layer(Layer::dPlayersGroup));
}

// The play's name and note as a shared picture prints them; transparent on screen.
void EditorScene::buildPictureHeader() {
    Group* header = layer(Layer::pictureHeader);
    m_headerNote =
        display::newText(header, {.x = 512, .width = 924, .height = 668, .fontSize = 25});
    m_headerTitle = display::newText(header, {.y = m_area.top + 16, .fontSize = 25, .bold = true});
    header->setAlpha(0);
}

void EditorScene::registerFramePhases() {
    // Binds the playbook manager as sender. The trash phase below has another sender and is
    // therefore added to the table directly.
    const auto add = [this](const char* phase, ExternalEvents::Handler handler) {
        m_externalEvents.add(kPlaybookManager, QString::fromLatin1(phase), std::move(handler));
    };
    m_externalEvents.add(QStringLiteral("passManager"), QStringLiteral("popTrash"),
                         [this](const ExternalEvent&) { popTrash(); });
    add("removePlayerTouch", [this](const ExternalEvent&) { disableTouches(); });
    add("addPlayerTouch", [this](const ExternalEvent&) { enableTouches(); });
    // An event without the isEditable field counts as editable.
    add("setPlaybookEdit", [this](const ExternalEvent& event) {
        setEditable(event.fields.value("isEditable", true));
    });
    add("loadPlaybookName",
        [this](const ExternalEvent& event) { updateTitle(event.fields.value("clear", false)); });
    add("hidePlaysList", [this](const ExternalEvent&) { m_panels.close(PanelSlot::playsList); });
    add("hideSavePlayMenu",
        [this](const ExternalEvent&) { m_panels.close(PanelSlot::saveWindow); });
    add("showReadOnlyWarning",
        [this](const ExternalEvent&) { alertUser(editor_alerts::Alert::readOnly); });
    // Without an id the play counts as unsaved, so its name drops out of the title, but only at
    // the next updateTitle.
    add("resetPlayId", [this](const ExternalEvent&) { m_currentPlay.id.reset(); });
    add("badChars", [this](const ExternalEvent& event) {
        if (event.fields.contains("context"))
            alertBadCharacters(jsonutil::text(event.fields, "context"));
        else
            alertBadCharacters();
    });
}

// Not to be called twice without stopListening in between: each call adds connections, and events
// would then be handled twice.
void EditorScene::listen() {
    m_connections.push_back(
        QObject::connect(&m_context.eventBus, &EventBus::externalEvent, this,
                         [this](const ExternalEvent& event) { m_externalEvents.dispatch(event); }));
    m_connections.push_back(
        QObject::connect(&m_context.appEvents, &AppEvents::shake, this, &EditorScene::onShake));
    m_connections.push_back(QObject::connect(&m_context.appEvents, &AppEvents::systemEvent, this,
                                             &EditorScene::onSystemEvent));
}

// Emptying the list makes repeated calls harmless, which matters because exit, hide and the
// destructor can each get here.
void EditorScene::stopListening() {
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    m_connections.clear();
}

// Swells the icon to 1.2 times its size in 100 ms and returns it to 1 in another 50 ms. The alpha
// of 1 is not undone. The weak pointer covers an icon that is deleted while the first step runs.
void EditorScene::popTrash() {
    if (!m_trashIcon) return;
    Transition& transition = m_context.stage.transition();
    QPointer<DisplayObject> icon = m_trashIcon.data();
    transition.to(icon,
                  {{QStringLiteral("xScale"), 1.2},
                   {QStringLiteral("yScale"), 1.2},
                   {QStringLiteral("alpha"), 1}},
                  {.time = 100, .onComplete = [icon, &transition] {
                       if (icon)
                           transition.to(
                               icon, {{QStringLiteral("xScale"), 1}, {QStringLiteral("yScale"), 1}},
                               {.time = 50});
                   }});
}

void EditorScene::onSystemEvent(SystemEvent event) {
    // Built ahead and still hidden, the editor is not there yet for the app's events.
    if (!m_appeared) return;
    switch (event) {
        case SystemEvent::applicationSuspend:
            tellFeatures([](EditorFeature& feature) { feature.suspend(); });
            break;
        case SystemEvent::applicationExit:
            tellFeaturesInReverse([](EditorFeature& feature) { feature.exit(); });
            // On a device the connections are cut before the settings database closes, so no later
            // event makes the editor use it. The features have already had their exit moment, with
            // the database still open.
            if (m_context.device.isDevice()) {
                stopListening();
                m_context.storage.playbooks.closeSettingsDb();
            }
            break;
        case SystemEvent::applicationResume: {
            m_context.storage.playbooks.syncPlaybooks(QStringLiteral("all"));
            ActivitySpinner* spinner = m_spinner.get();
            // The editor may be destroyed within the delay. It owns the spinner, so the raw
            // spinner pointer may be used only after this weak pointer has been checked.
            QPointer<EditorScene> self = this;
            m_context.timeline.performWithDelay(kSpinnerHideMs, [self, spinner] {
                if (self) spinner->show(false);
            });
            break;
        }
    }
}

void EditorScene::onShake() {
    if (!m_appeared) return;
    // The rewind request goes out before the shake moment, so features handle the shake after any
    // active run has been dealt with.
    rewindPlay(Rewind::ifRunActive);
    tellFeatures([](EditorFeature& feature) { feature.shake(); });
}

void EditorScene::show(const SceneEvent& event) {
    // Set before the phase test, so the editor already counts as appeared in the first show phase
    // and accepts system events from then on. The features hear of it only in the did phase.
    m_appeared = true;
    if (event.phase != ScenePhase::did) return;
    tellFeatures([](EditorFeature& feature) { feature.show(); });
    m_context.scenes.removeScene(QStringLiteral("splash"));
}

void EditorScene::hide(const SceneEvent& event) {
    if (event.phase == ScenePhase::will) return;
    // A change still waiting for storage is dropped here; otherwise its frame listener would go on
    // to change the scene from an editor that is already hidden.
    if (m_changeWait) {
        m_context.timeline.removeFrameListener(*m_changeWait);
        m_changeWait.reset();
    }
    // The run goes back to its start before anything writes the field away.
    rewindPlay();
    // The signals are still connected during this round, so events caused by a feature's hiding
    // are dispatched as usual. Only then are the connections cut.
    tellFeaturesInReverse([](EditorFeature& feature) { feature.hide(); });
    stopListening();
    removeAllObjects();
    m_context.scenes.removeScene(m_context.scenes.getSceneName(QStringLiteral("previous")));
}

bool EditorScene::isReadOnly() const {
    return m_context.storage.playbooks.isReadOnlyPlaybook();
}

// A request that may be refused: with a read-only playbook or while chalk is being drawn, the flag
// stays as it is. Features are told even when the flag was already set, so they must accept
// repeats.
void EditorScene::enableTouches() {
    if (isReadOnly() || m_drawingChalk) return;
    m_touchPlayers = true;
    tellFeatures([](EditorFeature& feature) { feature.touchesChanged(true); });
}

void EditorScene::disableTouches() {
    m_touchPlayers = false;
    tellFeatures([](EditorFeature& feature) { feature.touchesChanged(false); });
}

void EditorScene::resetTool(const std::optional<QString>& keep) {
    // Taken before the tool state is cleared, as the features need to know which tool was in use.
    // The frame itself clears everything, and keep is only passed on to them.
    const ToolReset reset{.previousTool = m_toolState.currentTool, .keep = keep};
    m_toolState = {};
    tellFeatures([&reset](EditorFeature& feature) { feature.toolReset(reset); });
}

void EditorScene::closePanels() {
    m_panels.closeAll();
    // Read-only needs the explicit disableTouches, because enableTouches would just return and
    // leave an earlier true in place.
    if (isReadOnly())
        disableTouches();
    else
        enableTouches();
}

void EditorScene::setEditable(bool editable) {
    if (!editable) resetTool();
    // Storage gets the new state only at the end, so during editableChanged a feature should go by
    // the argument and not by isReadOnly().
    tellFeatures([editable](EditorFeature& feature) { feature.editableChanged(editable); });
    // Touches come back with the next closing of panels or rewind, when the playbook allows.
    disableTouches();
    m_context.storage.playbooks.isReadOnlyPlaybook(!editable);
}

void EditorScene::rewindPlay(Rewind when) {
    tellFeatures([when](EditorFeature& feature) { feature.rewindRequested(when); });
}

// The flag lets one change through at a time, and requests made during a wait are dropped, not
// queued. The wait happens only when the user is signed in and storage is busy; otherwise the
// change is immediate.
void EditorScene::changeScene(const QString& scene, const QString& effect) {
    if (m_changingScenes) return;
    m_changingScenes = true;
    if (m_context.storage.networkSession.isSignedIn() && m_context.storage.playbooks.isBusy()) {
        if (m_spinner) m_spinner->show(true);
        // The names are captured by value, since the caller's strings may be gone when the wait
        // ends some frames later.
        m_changeWait = m_context.timeline.addFrameListener([this, scene, effect](const auto&) {
            if (m_context.storage.playbooks.isBusy()) return;
            // Removed before the change is made, so it cannot run twice, and the id is reset so
            // that hide and the destructor do not remove it again.
            m_context.timeline.removeFrameListener(*m_changeWait);
            m_changeWait.reset();
            if (m_spinner) m_spinner->show(false);
            performChange(scene, effect);
        });
        return;
    }
    performChange(scene, effect);
}

// After a successful gotoScene the changing flag stays set, which blocks further requests from the
// editor being left. The network screen is an overlay and leaves the editor in place, so it takes
// its own path, and the given effect is not used.
void EditorScene::performChange(const QString& scene, const QString& effect) {
    if (scene == QLatin1String("vantrel_network")) {
        showVantrelNetworkOverlay();
        return;
    }
    // A screen this build does not have must not leave the editor deaf to later requests.
    if (!m_context.scenes.gotoScene(scene, effectNamed(effect))) {
        debug::consolePrint(QStringLiteral("(W) No screen named ") + scene);
        m_changingScenes = false;
    }
}

void EditorScene::showVantrelNetworkOverlay(const Json& params) {
    closePanels();
    if (!m_context.scenes.showOverlay(QStringLiteral("vantrel_network"),
                                      effectNamed(QStringLiteral("slideDown")), params))
        debug::consolePrint(QStringLiteral("(W) No screen named vantrel_network"));
    // Cleared whether or not the overlay opened, because the editor stays underneath and must
    // accept the next request.
    m_changingScenes = false;
}

QString EditorScene::titleFor(const QString& playbookName, const CurrentPlay& play, bool clear) {
    QString title = playbookName;
    // The playbook name is shortened by itself first, so that a long one leaves room for the play.
    // With "Red Zone" and a saved play "Slant" the joined text is "Red Zone : Slant", 16
    // characters, and the second call limits the whole.
    title = text_bytes::shorten(title, 24, 22);
    if (!clear && play.id && play.name != EditorConfig::sessionPlayName)
        title += QStringLiteral(" : ") + play.name;
    title = text_bytes::shorten(title, 38, 36);
    return title;
}

// The clear argument leaves the play's name out of this title without touching the current play.
// The text object is made on first use and reused afterwards. Features are told last, when the
// fitted title is in place.
void EditorScene::updateTitle(bool clear) {
    const QString title =
        titleFor(m_context.storage.playbooks.getActivePlaybookName(), m_currentPlay, clear);
    if (!m_title) {
        m_title = display::newText(
            layer(Layer::toolbar), {.text = title, .fontSize = 20},
            {.x = m_area.left + top_bar::kTitleX, .y = m_area.top + top_bar::kTopY, .anchorX = 0});
        m_title->setObjectName(QStringLiteral("title"));
    } else {
        m_title->setText(title);
    }
    fitTitle();
    tellFeatures([](EditorFeature& feature) { feature.titleUpdated(); });
}

// Wide letters can make a title of allowed length run into the plays switch's chevron: it is
// cut further, character by character, until it and "..." fit the field.
void EditorScene::fitTitle() {
    // Measures the text as drawn, so the title must be set on the object before this is called.
    if (m_title->width() <= top_bar::kTitleWidth) return;
    QString text = m_title->text();
    // Takes off an ellipsis left by the earlier shortening, so that dots do not pile up or get cut
    // one at a time.
    if (text.endsWith(kEllipsis)) text.chop(kEllipsis.size());
    // Each pass drops a character and any spaces before the dots: "Red Zone O" becomes "Red
    // Zone..." and not "Red Zone ...". If nothing fits, the loop ends with "..." alone.
    while (!text.isEmpty()) {
        chopCharacter(text);
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        m_title->setText(text + kEllipsis);
        if (m_title->width() <= top_bar::kTitleWidth) return;
    }
}

void EditorScene::alertUser(editor_alerts::Alert key, AlertCallback listener) {
    editor_alerts::alertUser(m_context.alerts, key, std::move(listener));
}

void EditorScene::alertBadCharacters(const QString& context) {
    editor_alerts::alertBadCharacters(m_context.alerts, context);
}

QRectF EditorScene::trashBounds() const {
    // Without an icon the rectangle is empty and contains no point, so a hit test against it
    // fails.
    return m_trashIcon ? m_trashIcon->contentBounds() : QRectF();
}

bool EditorScene::hearsPlaybookManager(const SceneManager& scenes) {
    const QString editor = QStringLiteral("editor");
    if (scenes.getSceneName(QStringLiteral("current")) == editor) return true;
    // The cast gives null when no editor scene exists, and the answer is then false. An editor
    // that has appeared but is no longer current does not hear the notices either.
    const auto* ahead = dynamic_cast<const EditorScene*>(scenes.getScene(editor));
    return ahead != nullptr && !ahead->hasAppeared();
}

Json EditorScene::dumpState() const {
    const ToolState& tool = m_toolState;
    // A missing tool or play id is written as null, so the keys are there in every dump.
    Json tools = {{"currentTool", tool.currentTool ? Json(*tool.currentTool) : Json(nullptr)},
                  {"drawing", tool.drawing},
                  {"passMode", tool.passMode}};
    Json open = Json::array();
    for (const QString& name : m_panels.openPanels()) open.push_back(name);
    Json play = {{"id", m_currentPlay.id ? Json(*m_currentPlay.id) : Json(nullptr)},
                 {"name", m_currentPlay.name},
                 {"category", m_currentPlay.category}};
    Json state = {{"tools", tools},
                  {"openPanels", open},
                  {"title", m_title ? m_title->text() : QString()},
                  {"currentPlay", play},
                  {"readOnly", isReadOnly()},
                  {"touchPlayers", m_touchPlayers}};
    // Features write into the same object after the frame, so a feature that reuses one of the
    // keys above would overwrite it. The loop is written out because tellFeatures is not const.
    for (const std::unique_ptr<EditorFeature>& feature : m_features) feature->dump(state);
    return state;
}
