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
// The dynamic property of a field player that names it in the kept states.
const char* const kKeyProperty = "undoKey";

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
    // A save (the title is refreshed after it) gives the field's objects the ids of the
    // records written and drops the records of what the field no longer holds, whose ids a
    // later record may take. Every step links from now on to what the same object links to,
    // or to nothing: a save after an undo updates the records of the objects it brings back
    // and never merges one into another's record.
    m_current.reset();
    m_playId = frame().currentPlay().id;
    if (m_history.undoDepth() + m_history.redoDepth() == 0 && !m_history.isOpen()) return;
    // Nothing to do while every player keeps its key and its links (a rename, the same play
    // loaded again).
    Json links = linkSignature();
    if (links == m_links) return;
    m_links = std::move(links);
    relink();
}

Json UndoRedo::linkSignature() const {
    Json signature = Json::array();
    const Players* players = frame().feature<Players>();
    if (players == nullptr) return signature;
    const auto id = [](const std::optional<qint64>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    for (const FieldPlayer* player : players->players()) {
        Json routes = Json::array();
        for (int order = 1; order <= 2; ++order)
            if (const Route* route = player->route(order)) {
                Json points = Json::array();
                for (const std::optional<qint64>& point : route->pointIds)
                    points.push_back(id(point));
                routes.push_back({order, id(route->id), points});
            }
        const QVariant key = player->property(kKeyProperty);
        signature.push_back({key.isValid() ? Json(key.toLongLong()) : Json(nullptr),
                             id(player->recordId), routes,
                             player->data.value("playPasses", Json::array())});
    }
    return signature;
}

void UndoRedo::relink() {
    const Json now = decode(snapshot());
    std::map<qint64, Json> links;
    const Json& placed = now["placed"];
    for (std::size_t i = 0; i < now["players"].size() && i < placed.size(); ++i)
        links[placed[i][3].get<qint64>()] = now["players"][i];
    m_history.rewrite([&links](const QByteArray& state) { return relinked(state, links); });
}

void UndoRedo::reset() {
    m_history.clear();
    m_current.reset();
    m_links = Json();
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
    if (m_restoring) return;
    if (kind == FieldEdit::loadPlay) {
        // The players about to go, by their records: the same play loaded again gives its new
        // players their keys.
        m_keysByRecord.clear();
        if (const Players* players = frame().feature<Players>())
            for (const FieldPlayer* player : players->players())
                if (const QVariant key = player->property(kKeyProperty);
                    key.isValid() && player->recordId)
                    m_keysByRecord[*player->recordId] = key.toLongLong();
        return;
    }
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
        if (id != m_playId || !id) {
            reset();
        } else if (const Players* players = frame().feature<Players>()) {
            for (FieldPlayer* player : players->players()) {
                const auto key = player->recordId ? m_keysByRecord.find(*player->recordId)
                                                  : m_keysByRecord.end();
                if (key != m_keysByRecord.end()) player->setProperty(kKeyProperty, key->second);
            }
        }
        m_keysByRecord.clear();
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
    // Each player also carries the key that names it in every state, whatever its record.
    Json placed = Json::array();
    if (const Players* players = frame().feature<Players>())
        for (FieldPlayer* player : players->players()) {
            QVariant key = player->property(kKeyProperty);
            if (!key.isValid()) {
                key = ++m_lastKey;
                player->setProperty(kKeyProperty, key);
            }
            placed.push_back({player->x(), player->y(), player_rules::colorText(player->routeColor),
                              key.toLongLong()});
        }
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
            player.setProperty(kKeyProperty, placed[i][3].get<qint64>());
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

QByteArray UndoRedo::relinked(const QByteArray& state, const std::map<qint64, Json>& links) {
    Json snapshot = decode(state);
    if (!snapshot.is_object() || !snapshot["players"].is_array()) return state;
    // The id `key` of `from` onto `to`, or none.
    const auto take = [](Json& to, const char* key, const Json* from) {
        if (from != nullptr && from->contains(key))
            to[key] = (*from)[key];
        else
            to.erase(key);
    };
    // The element of `list` whose `key` equals `value`, or null.
    const auto find = [](const Json& list, const char* key, const Json& value) -> const Json* {
        if (list.is_array())
            for (const Json& element : list)
                if (element.is_object() && element.value(key, Json()) == value) return &element;
        return nullptr;
    };
    Json& players = snapshot["players"];
    const Json& placed = snapshot["placed"];
    for (std::size_t i = 0; i < players.size(); ++i) {
        Json& player = players[i];
        const auto link = i < placed.size() ? links.find(placed[i][3].get<qint64>()) : links.end();
        const Json* now = link != links.end() ? &link->second : nullptr;
        take(player, "id", now);
        for (Json& route : player["routes"]) {
            const Json* same =
                now != nullptr ? find((*now)["routes"], "order", route["order"]) : nullptr;
            take(route, "id", same);
            take(route, "playerId", same);
            const Json* points = same != nullptr ? &(*same)["routePoints"] : nullptr;
            Json& own = route["routePoints"];
            for (std::size_t p = 0; p < own.size(); ++p) {
                const Json* point =
                    points != nullptr && p < points->size() ? &(*points)[p] : nullptr;
                take(own[p], "id", point);
                take(own[p], "routeId", same);
            }
        }
        for (Json& pass : player["playPasses"]) {
            const Json* same =
                now != nullptr ? find((*now)["playPasses"], "PassOrd", pass["PassOrd"]) : nullptr;
            take(pass, "id", same);
            take(pass, "PlayerID", same);
        }
    }
    const std::vector<std::uint8_t> bytes = Json::to_cbor(snapshot);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}
