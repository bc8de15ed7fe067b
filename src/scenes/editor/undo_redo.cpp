#include "scenes/editor/undo_redo.h"

#include <QScopeGuard>

#include "play/player_rules.h"
#include "scenes/editor/field.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_records.h"
#include "scenes/editor/players.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/top_bar.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

const QString kUndoKey = QStringLiteral("undo");
const QString kRedoKey = QStringLiteral("redo");

}  // namespace

UndoRedo::~UndoRedo() {
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    if (m_keyListener) frame().context().appEvents.removeKeyListener(*m_keyListener);
}

void UndoRedo::create() {
    buildButtons();
    FieldEdits& edits = frame().edits();
    m_connections = {QObject::connect(&edits, &FieldEdits::aboutToEdit, m_undoB,
                                      [this](FieldEdit kind) { aboutToEdit(kind); }),
                     QObject::connect(&edits, &FieldEdits::edited, m_undoB,
                                      [this](FieldEdit kind) { edited(kind); })};
    m_keyListener = frame().context().appEvents.addKeyListener([this](const KeyEvent& event) {
        if (event.phase != QLatin1String("down")) return false;
        if (event.keyName != kUndoKey && event.keyName != kRedoKey) return false;
        // Only the editor on screen, with no overlay over it, takes the keys.
        const SceneManager& scenes = frame().context().scenes;
        if (scenes.getSceneName(QStringLiteral("current")) != QLatin1String("editor") ||
            !scenes.getSceneName(QStringLiteral("overlay")).isEmpty())
            return false;
        step(event.keyName == kUndoKey);
        return true;
    });
}

void UndoRedo::buildButtons() {
    const VisibleArea& area = frame().area();
    const auto make = [&](const char* name, const QString& picture, const QString& label, double x,
                          double labelX, bool back) {
        auto* button = new Button(
            {.x = area.left + x,
             .y = area.top + top_bar::kTopY,
             .width = top_bar::kStepButtonWidth,
             .height = top_bar::kStepButtonHeight,
             .defaultFile = QStringLiteral("images/ui/buttons/") + picture + QStringLiteral(".png"),
             .overFile =
                 QStringLiteral("images/ui/buttons/") + picture + QStringLiteral("Over.png"),
             .label = label,
             .fontSize = top_bar::kStepLabelSize,
             .labelDefault = QColor(255, 255, 255),
             .labelOver = QColor(26, 26, 26),
             .onRelease = [this, back](Button&) { step(back); },
             .parent = frame().layer(EditorLayer::toolbar)});
        button->setObjectName(QLatin1String(name));
        button->label()->setX(labelX);
        return button;
    };
    m_undoB = make("undoB", QStringLiteral("undo"), QStringLiteral("Undo"), top_bar::kUndoX,
                   top_bar::kStepLabelShift, true);
    m_redoB = make("redoB", QStringLiteral("redo"), QStringLiteral("Redo"), top_bar::kRedoX,
                   -top_bar::kStepLabelShift, false);
    refresh();
}

void UndoRedo::ready() {
    // The field now holds the play the editor opened with; its history starts here.
    reset();
}

void UndoRedo::hide() {
    if (m_keyListener) frame().context().appEvents.removeKeyListener(*m_keyListener);
    m_keyListener.reset();
}

void UndoRedo::editableChanged(bool editable) {
    m_editable = editable;
    refresh();
}

void UndoRedo::titleUpdated() {
    // Another playbook became the active one (chosen or created): the play on the field no
    // longer belongs to the playbook its steps were recorded in.
    auto& playbooks = frame().context().storage.playbooks;
    const std::optional<qint64> id = playbooks.activeId();
    const QString file = playbooks.getActivePlaybookInternalName();
    if (id != m_playbookId || file != m_playbookFile) {
        m_playbookId = id;
        m_playbookFile = file;
        m_playId = frame().currentPlay().id;
        reset();
        return;
    }
    // A save gives the field's objects the ids of the records written.
    m_current.reset();
    // Saved into another play (or for the first time): the steps' record ids were another
    // play's, or none. The steps let go of them, so that a save after an undo writes new
    // records rather than merging into records of the same ids that are other objects.
    const std::optional<qint64> play = frame().currentPlay().id;
    if (play == m_playId) return;
    m_playId = play;
    m_history.rewrite(withoutIds);
}

void UndoRedo::reset() {
    m_history.clear();
    m_current.reset();
    refresh();
}

int UndoRedo::undoDepth() const {
    // A step still open counts once it changed something.
    return m_history.undoDepth() +
           (m_history.isOpen() && m_history.changedSinceOpen(snapshot()) ? 1 : 0);
}

void UndoRedo::dump(Json& state) const {
    state["undoDepth"] = undoDepth();
    state["redoDepth"] = redoDepth();
}

bool UndoRedo::drawing() const {
    const Routes* routes = frame().feature<Routes>();
    return routes != nullptr && routes->drawingRoute();
}

void UndoRedo::aboutToEdit(FieldEdit kind) {
    if (m_restoring || kind == FieldEdit::loadPlay) return;
    // An open step whose drawing has ended meanwhile (a route dropped) is a step of its own.
    if (m_history.isOpen() && !drawing()) closeStep();
    m_current.reset();
    m_history.open(snapshot());
    refresh();
}

void UndoRedo::edited(FieldEdit kind) {
    if (m_restoring) return;
    if (kind == FieldEdit::loadPlay) {
        // Another play came onto the field; the play just saved, loaded again, keeps its steps.
        const std::optional<qint64> id = frame().currentPlay().id;
        if (id != m_playId || !id) reset();
        m_playId = id;
        m_current.reset();
        return;
    }
    if (drawing()) return;
    closeStep();
}

void UndoRedo::closeStep() {
    if (!m_history.isOpen()) return;
    m_current = snapshot();
    m_history.close(*m_current);
    refresh();
}

void UndoRedo::undo() {
    step(true);
}

void UndoRedo::redo() {
    step(false);
}

void UndoRedo::step(bool back) {
    if (!m_editable || frame().isReadOnly()) return;
    frame().rewindPlay(Rewind::ifRunActive);
    // The panels that hold a player or the note go first: what they hold becomes a step of
    // its own, and they do not point at objects the step replaces.
    frame().panels().close(PanelSlot::playerSettings);
    frame().panels().close(PanelSlot::notesWindow);
    if (Routes* routes = frame().feature<Routes>()) routes->finishActiveRoute();
    closeStep();
    // The field as the last step or restore left it, unless an edit began since.
    const QByteArray current = m_current ? *m_current : snapshot();
    const std::optional<QByteArray> state =
        back ? m_history.undo(current) : m_history.redo(current);
    if (state) {
        restore(*state);
        m_current = *state;
    }
    refresh();
}

void UndoRedo::refresh() {
    // setEditable tells the features before it records the playbook's state.
    const bool editable = m_editable;
    const auto show = [](Button* button, bool enabled) {
        if (button == nullptr) return;
        button->setEnabled(enabled);
        button->setAlpha(enabled ? 1 : kGreyedAlpha);
    };
    show(m_undoB, editable && (m_history.undoDepth() > 0 || m_history.isOpen()));
    show(m_redoB, editable && m_history.redoDepth() > 0);
}

QByteArray UndoRedo::snapshot() const {
    PlayRecords* records = frame().feature<PlayRecords>();
    const EditorField* field = frame().feature<EditorField>();
    if (records == nullptr) return {};
    const std::optional<QString>& note = records->note();
    // Where each player stands exactly (a record holds it in rounded field units, and a player
    // moved off its route's start goes back there when loaded) and the colour its next route
    // takes, which no record holds.
    Json placed = Json::array();
    if (const Players* players = frame().feature<Players>())
        for (const FieldPlayer* player : players->players())
            placed.push_back(
                {player->x(), player->y(), player_rules::colorText(player->routeColor)});
    const Json state = {{"players", records->fieldRecord()},
                        {"placed", placed},
                        {"note", note ? Json(*note) : Json(nullptr)},
                        {"background", field != nullptr ? field->layoutValue() : QString()}};
    const std::vector<std::uint8_t> bytes = Json::to_cbor(state);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

Json UndoRedo::decode(const QByteArray& state) {
    return Json::from_cbor(state.begin(), state.end(), true, false);
}

void UndoRedo::restore(const QByteArray& state) {
    PlayRecords* records = frame().feature<PlayRecords>();
    if (records == nullptr) return;
    Json snapshot = decode(state);
    if (!snapshot.is_object()) return;
    m_restoring = true;
    const auto leave = qScopeGuard([this] { m_restoring = false; });
    records->showPlayers(snapshot["players"]);
    if (Players* players = frame().feature<Players>()) {
        const Json& placed = snapshot["placed"];
        const std::vector<FieldPlayer*> shown = players->players();
        bool moved = false;
        for (std::size_t i = 0; i < shown.size() && i < placed.size(); ++i) {
            FieldPlayer& player = *shown[i];
            const double x = placed[i][0].get<double>();
            const double y = placed[i][1].get<double>();
            if (x != player.x() || y != player.y()) {
                player.setPosition(x, y);
                player.xS = x;
                player.yS = y;
                players->placeLabel(player);
                moved = true;
            }
            if (const std::optional<color::Rgb> colour = player_rules::parseColorText(placed[i][2]))
                player.routeColor = *colour;
        }
        // The ball and the step labels stand by their players.
        if (auto* pass = frame().feature<PassManager>(); pass != nullptr && moved)
            pass->drawPasses();
    }
    const Json& note = snapshot["note"];
    records->setNote(note.is_string() ? std::optional<QString>(note.get<QString>()) : std::nullopt);
    const QString background = jsonutil::text(snapshot, "background", QStringLiteral("default"));
    if (EditorField* field = frame().feature<EditorField>();
        field != nullptr && field->layoutValue() != background)
        field->setBackground(background);
}

QByteArray UndoRedo::withoutIds(const QByteArray& state) {
    Json snapshot = decode(state);
    if (!snapshot.is_object() || !snapshot["players"].is_array()) return state;
    for (Json& player : snapshot["players"]) {
        player.erase("id");
        for (Json& route : player["routes"]) {
            route.erase("id");
            route.erase("playerId");
            for (Json& point : route["routePoints"]) {
                point.erase("id");
                point.erase("routeId");
            }
        }
        for (Json& pass : player["playPasses"]) {
            pass.erase("id");
            pass.erase("PlayerID");
        }
    }
    const std::vector<std::uint8_t> bytes = Json::to_cbor(snapshot);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}
