/*
 * Builds field players from JSON records, paints them and their routes, and turns touches on them
 * into changes of the field. createPlayer() gives each player its pieces, a physics body and a
 * touch listener; that listener leads to touched(), which passes the event on to the trash,
 * settings, pass, drag or route handling. Creating, deleting, clearing and the end of a drag run
 * inside edits().edit(), and these edits can nest. m_dragged and m_dragStart carry a drag from its
 * first event to its last. create() has to run before players are made or deleted, because both
 * use the physics world it makes.
 */
#include "scenes/editor/players.h"

#include <algorithm>
#include <cmath>

#include "play/player_rules.h"
#include "play/route_geometry.h"
#include "play/virtual_stage.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/field.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/pass_mode.h"
#include "scenes/editor/player_settings.h"
#include "scenes/editor/routes.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

// The result is dereferenced without a test, so the name has to be one that getColor() knows. The
// callers here pass only "black", "grey" and "white".
color::Rgb named(const char* name) {
    return *color::getColor(QString::fromLatin1(name));
}

// A missing key and a value that is not a number both give nullopt, so a caller can tell an absent
// coordinate from a stored 0.
std::optional<double> number(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

QString colorText(const color::Rgb& rgb) {
    return player_rules::colorText(rgb);
}

Players::Players(EditorFrame& frame) : EditorFeature(frame) {}

Players::~Players() = default;

void Players::create() {
    // The world runs only during a run; the animation starts and pauses it.
    m_physics = std::make_unique<PhysicsWorld>(frame().context().timeline);
    // The handler goes on the world here, before any body is added, so no contact is missed.
    m_physics->onContact = [this](const Contact& contact) { onContact(contact); };
}

// Does nothing when create() has not made the world.
void Players::hide() {
    if (m_physics) m_physics->pause();
}

void Players::shake() {
    clearField();
}

// Without an EditorField feature the answer is false, so everything is drawn in colour.
bool Players::blackAndWhite() const {
    const EditorField* field = frame().feature<EditorField>();
    return field != nullptr && field->blackAndWhite();
}

// Only the returned colour changes with the mode; nothing is stored here. Every team name other
// than "offense" gets grey.
color::Rgb Players::shownColor(const QString& team, const color::Rgb& colour) const {
    if (!blackAndWhite()) return colour;
    return named(team == QLatin1String("offense") ? "black" : "grey");
}

// The whole player is built inside one addPlayer edit. The lambda sets the result at its very end,
// so the caller gets null if the edit does not run it.
FieldPlayer* Players::createPlayer(const Json& record, const QString& team,
                                   std::optional<QPointF> tapPoint) {
    FieldPlayer* made = nullptr;
    frame().edits().edit(FieldEdit::addPlayer, [&] {
        const Json completed = player_rules::completeRecord(record, team);
        const bool offense = team == QLatin1String("offense");
        auto* player = new FieldPlayer(
            frame().layer(offense ? EditorLayer::oPlayersGroup : EditorLayer::dPlayersGroup));
        player->data = completed;
        player->team = team;
        player->type = completed.value("type", QString());
        player->setObjectName(QStringLiteral("player ") + player->type);
        // Only an integer id is taken over. With any other value, or none, recordId stays unset:
        // dump() then writes a null id and deletePlayer() leaves the record unmarked.
        if (const auto id = completed.find("id"); id != completed.end() && id->is_number_integer())
            player->recordId = id->get<qint64>();
        // The pieces have to exist before paintPlayer() below, which colours only those it finds.
        buildGraphic(*player);
        const std::optional<double> x = number(completed, "x");
        const std::optional<double> y = number(completed, "y");
        // A stored position needs both x and y; a record with just one of them counts as having
        // none. Then a tap at (200, 300) puts the player at (200, 220), 80 higher, and without a
        // tap it stands at (0, 0).
        QPointF at;
        if (x && y) {
            const virtual_stage::Point screen = virtual_stage::toScreen(*x, *y);
            at = {screen.x, screen.y};
        } else if (tapPoint) {
            at = *tapPoint - QPointF(0, kPaletteLift);
        }
        player->setPosition(at.x(), at.y());
        player->xS = at.x();
        player->yS = at.y();
        const player_rules::BodyProperties body = player_rules::bodyProperties(team);
        // The body's values depend on the team alone, not on the record.
        m_physics->addBody(player, {.solid = {.density = body.density,
                                              .friction = body.friction,
                                              .bounce = body.bounce,
                                              .categoryBits = body.categoryBits,
                                              .maskBits = body.maskBits},
                                    .linearDamping = body.linearDamping,
                                    .angularDamping = body.angularDamping});
        // The listener holds a guarded pointer, which turns null when the player is destroyed. An
        // event that still arrives then returns false instead of reaching a dead object.
        QPointer<FieldPlayer> self = player;
        player->addTouchListener(
            [this, self](TouchEvent& event) { return self && touched(*self, event); });
        const player_rules::Colors colours = player_rules::playerColors(completed, team);
        // Both colours are stored here because paintPlayer() does not keep its colour in black and
        // white. Without these lines a player made in that mode would have no colour to return to.
        player->color = colours.color;
        player->routeColor = colours.routeColor;
        paintPlayer(*player, colours.color);
        // The name "noPlayer" counts as no name: like an empty one, it makes no label.
        const QString name = completed.value("name", QString());
        if (!name.isEmpty() && name != QLatin1String("noPlayer")) setLabel(*player, name);
        made = player;
    });
    return made;
}

// An empty circle, picture or letters string means that the piece is not made and its pointer
// stays null. The order matters: later children lie on top, so the circle goes in first and the
// picture and letters are drawn over it.
void Players::buildGraphic(FieldPlayer& player) {
    const player_rules::Graphic graphic = player_rules::fieldGraphic(player.data);
    if (!graphic.circle.isEmpty())
        player.circle =
            display::newImageRect(&player, graphic.circle, graphic.width, graphic.height);
    if (!graphic.picture.isEmpty())
        player.image = display::newImageRect(&player, graphic.picture, graphic.pictureWidth,
                                             graphic.pictureHeight);
    if (!graphic.letters.isEmpty())
        player.letters = display::newText(
            &player, {.text = graphic.letters, .fontSize = graphic.letterSize, .bold = true});
}

// Works with two colours: the chosen one, which is stored, and the shown one, which is drawn. In
// black and white a red offense player is drawn from black while player.color stays as it was, so
// repaintAll() can bring the red back. paint() is told whether there is a circle and splits the
// shown colour between the circle and the content on it.
void Players::paintPlayer(FieldPlayer& player, std::optional<color::Rgb> colour) {
    const color::Rgb chosen = colour.value_or(player_rules::defaultTeamColor(player.team));
    const color::Rgb shown = shownColor(player.team, chosen);
    const player_rules::Paint paint = player_rules::paint(!player.circle.isNull(), shown);
    if (player.circle && paint.circle) player.circle->setFillColor(platform::rgb(*paint.circle));
    if (player.image) player.image->setFillColor(platform::rgb(paint.content));
    if (player.letters) player.letters->setFillColor(platform::rgb(paint.content));
    if (!blackAndWhite()) player.color = chosen;
}

namespace {

// Line pieces take the colour as their stroke, the tip as its tint.
void paintPieces(const Route& route, const QColor& shown) {
    // Without a line group the route has no pieces to colour.
    if (!route.lineGroup) return;
    for (DisplayObject* piece : route.lineGroup->children()) {
        if (piece == route.tip)
            piece->setFillColor(shown);
        else
            piece->setStrokeColor(shown);
    }
}

}  // namespace

// Gives both routes the same colour; a missing one is skipped. The player's routeColor changes
// even when there are no routes, but none of the stored colours change in black and white.
void Players::paintRoutes(FieldPlayer& player, std::optional<color::Rgb> colour) {
    const color::Rgb chosen = colour.value_or(player_rules::defaultTeamColor(player.team));
    for (int order = 1; order <= 2; ++order) {
        Route* route = player.route(order);
        if (route == nullptr) continue;
        paintPieces(*route, platform::rgb(shownColor(player.team, chosen)));
        if (!blackAndWhite()) route->color = chosen;
    }
    if (!blackAndWhite()) player.routeColor = chosen;
}

// Paints from the stored colours, so it works in both directions of the mode change. It calls
// paintPieces() directly because paintRoutes() would store one colour in both routes.
void Players::repaintAll() {
    const bool bw = blackAndWhite();
    for (FieldPlayer* player : players()) {
        paintPlayer(*player, player->color);
        // Each route keeps its own colour.
        for (int order = 1; order <= 2; ++order)
            if (const Route* route = player->route(order))
                paintPieces(*route, platform::rgb(shownColor(player->team, route->color)));
        if (player->label)
            player->label->setFillColor(bw ? QColor(0, 0, 0) : platform::rgb(named("white")));
    }
}

// The side is worked out from the player's present y, so this has to be called after a move, not
// before. With the screen's centre at y 160, a player at 200 gets its label at +30 and one at 100
// at -30; exactly at 160 the label goes above.
void Players::placeLabel(FieldPlayer& player) {
    if (!player.label) return;
    // The label is inside the player's group: its offset is in the group's units.
    const bool below = player.y() > frame().context().stage.contentCenterY();
    player.label->setPosition(0, below ? kLabelOffset : -kLabelOffset);
}

// A label that already exists is reused and keeps its colour; only a new one is coloured here. The
// text is also kept in player.name, which dump() reports as the label.
void Players::setLabel(FieldPlayer& player, const QString& text) {
    if (!player.label) {
        player.label =
            display::newText(&player, {.text = text, .fontSize = kLabelFontSize, .bold = true});
        player.label->setFillColor(blackAndWhite() ? QColor(0, 0, 0)
                                                   : platform::rgb(named("white")));
    }
    player.name = text;
    player.label->setText(text);
    placeLabel(player);
}

// The number is copied first because step refers to the caller's own field, which reset() empties.
// Emptying it before the call means that removeStep() already finds the player without a step.
void Players::removePassStep(std::optional<int>& step) {
    if (!step) return;
    const int from = *step;
    step.reset();
    if (auto* pass = frame().feature<PassMode>()) pass->removeStep(from);
}

// The order matters: the settings close while the player is still whole, then its routes, pass
// step and body go, and removeSelf() comes last. The caller must not use the reference afterwards.
void Players::deletePlayer(FieldPlayer& player) {
    // Settings open on the player close first (a shake clears the field under them).
    if (m_activePlayer == &player)
        if (auto* settings = frame().feature<PlayerSettings>()) settings->closePlayerSettings();
    frame().edits().edit(FieldEdit::remove, [&] {
        if (auto* routes = frame().feature<Routes>()) routes->removeRoutes(player);
        removePassStep(player.passStep);
        // Marks only a player that came with an integer id, and not while a play is being loaded.
        if (player.recordId && !m_loadingPlay) player.data["_delete"] = true;
        if (m_activePlayer == &player) m_activePlayer.clear();
        m_physics->removeBody(&player);
        player.removeSelf();
    });
}

// The outer edit encloses the edit that each deletePlayer() opens. team() returns a separate list,
// so deleting does not disturb the loop, and the list is reversed so that the topmost player goes
// first.
void Players::clearField() {
    frame().edits().edit(FieldEdit::clear, [this] {
        for (const QString& name : {QStringLiteral("offense"), QStringLiteral("defense")}) {
            std::vector<FieldPlayer*> list = team(name);
            std::reverse(list.begin(), list.end());
            for (FieldPlayer* player : list) deletePlayer(*player);
        }
    });
}

// A player marked as removing is left out although it may still be a child of the layer. Every
// name other than "offense" reads the defense layer.
std::vector<FieldPlayer*> Players::team(const QString& name) const {
    std::vector<FieldPlayer*> list;
    const Group* layer = frame().layer(
        name == QLatin1String("offense") ? EditorLayer::oPlayersGroup : EditorLayer::dPlayersGroup);
    for (DisplayObject* child : layer->children())
        if (auto* player = qobject_cast<FieldPlayer*>(child); player && !player->removing)
            list.push_back(player);
    return list;
}

// The order is also a numbering: dump() gives the active player as its index in this list.
std::vector<FieldPlayer*> Players::players() const {
    std::vector<FieldPlayer*> list = team(QStringLiteral("offense"));
    const std::vector<FieldPlayer*> defense = team(QStringLiteral("defense"));
    list.insert(list.end(), defense.begin(), defense.end());
    return list;
}

// The scale is a target and not a factor, so repeated calls, as in settingsTouch(), do not add up
// beyond 1.5.
void Players::grow(DisplayObject* object) {
    if (object == nullptr) return;
    frame().context().stage.transition().to(
        object, {{QStringLiteral("xScale"), kGrowScale}, {QStringLiteral("yScale"), kGrowScale}},
        {.time = kGrowMs});
}

void Players::shrink(DisplayObject* object) {
    if (object == nullptr) return;
    frame().context().stage.transition().to(
        object, {{QStringLiteral("xScale"), 1}, {QStringLiteral("yScale"), 1}}, {.time = kGrowMs});
}

// The order of the tests decides who gets the event. The settings tool in black and white stops
// everything else, even the trash, and alerts only on began, so one touch gives one alert. The
// trash then sees the raw position, while dragging and routes get the one clamped to the field.
bool Players::touched(FieldPlayer& player, TouchEvent& event) {
    if (!frame().touchPlayers()) return false;
    const ToolState& tool = frame().toolState();
    const bool settingsTool = tool.currentTool == QLatin1String("playerSettings");
    if (settingsTool && blackAndWhite()) {
        if (event.phase == TouchPhase::began)
            frame().alertUser(editor_alerts::Alert::blackAndWhiteEnabled);
        return true;
    }
    if (dropOnTrash(player, event)) return true;
    const route_geometry::Point clamped = route_geometry::clampToField({event.x, event.y});
    const QPointF point(clamped.x, clamped.y);
    if (settingsTool) {
        settingsTouch(player, event);
    } else if (!tool.drawing) {
        // In pass mode a player that has the ball is still dragged; the others add a pass step.
        if (tool.passMode && !player.hasBall)
            passTouch(player, event);
        else
            drag(player, event, point);
    } else if (auto* routes = frame().feature<Routes>()) {
        routes->playerTouched(player, event, point);
    }
    return true;
}

// Returns true only when the player was deleted. The area has side limits and a top but no bottom:
// with the icon from x 20 to 60 and its top at 400, a touch at (40, 405) or (40, 900) counts and
// one at (40, 404) does not. The phase is not tested, so a move into the area is enough.
bool Players::dropOnTrash(FieldPlayer& player, const TouchEvent& event) {
    const QRectF trash = frame().trashBounds();
    if (trash.isEmpty() || event.x < trash.left() || event.x > trash.right() ||
        event.y < trash.top() + kTrashDepth)
        return false;
    // The test of removing keeps a later event of the same touch from deleting the player twice.
    if (runActive() || frame().toolState().drawing || player.removing) return false;
    frame().externalEvents().dispatch(
        {QStringLiteral("passManager"), QStringLiteral("popTrash"), Json::object()});
    if (m_dragged == &player) {
        // The drag ends where it began, so that the edit sees the player where it stood.
        player.setPosition(m_dragStart.x(), m_dragStart.y());
        // Ends the drag, so that a later event of this touch finds nothing to move in drag().
        m_dragged.clear();
    }
    frame().context().stage.touches().setFocus(nullptr, event.id);
    // One edit from the field as it was: its observers see the player before it goes.
    frame().edits().edit(FieldEdit::remove, [&] {
        // Set inside the edit and not before it, because team() leaves out a removing player and
        // the edit would otherwise start from a field without it.
        player.removing = true;
        deletePlayer(player);
    });
    return true;
}

// Opens the settings when the touch ends or is cancelled, not when it begins. Touches are disabled
// before the panel opens, and the focus is given back so that it does not stay with the player.
void Players::settingsTouch(FieldPlayer& player, const TouchEvent& event) {
    TouchDispatcher& touches = frame().context().stage.touches();
    grow(&player);
    if (event.phase == TouchPhase::began) {
        player.toFront();
        touches.setFocus(&player, event.id);
        return;
    }
    if (event.phase == TouchPhase::ended || event.phase == TouchPhase::cancelled) {
        frame().disableTouches();
        shrink(&player);
        touches.setFocus(nullptr, event.id);
        if (auto* settings = frame().feature<PlayerSettings>())
            settings->openPlayerSettings(player);
    }
}

// The step is added on release. Focus keeps the touch with this player even if the finger slides
// off it.
void Players::passTouch(FieldPlayer& player, const TouchEvent& event) {
    TouchDispatcher& touches = frame().context().stage.touches();
    if (event.phase == TouchPhase::began) {
        grow(&player);
        player.toFront();
        touches.setFocus(&player, event.id);
    } else if (event.phase == TouchPhase::ended) {
        shrink(&player);
        touches.setFocus(nullptr, event.id);
        if (auto* pass = frame().feature<PassMode>())
            pass->addStep(PassMode::Origin::player, &player);
    }
}

// The player's centre follows the clamped finger position directly. Its label keeps its side
// during the drag and is placed again only at the end.
void Players::drag(FieldPlayer& player, const TouchEvent& event, QPointF point) {
    TouchDispatcher& touches = frame().context().stage.touches();
    switch (event.phase) {
        case TouchPhase::began:
            grow(&player);
            player.toFront();
            touches.setFocus(&player, event.id);
            m_dragged = &player;
            m_dragStart = QPointF(player.x(), player.y());
            return;
        case TouchPhase::moved:
            // A move of a touch that did not start on this player does not drag it.
            if (m_dragged != &player) return;
            player.setPosition(point.x(), point.y());
            return;
        case TouchPhase::ended:
        case TouchPhase::cancelled:
            break;
    }
    // Reached without a drag when the touch began elsewhere or the trash has already ended it; no
    // edit is made then.
    if (m_dragged != &player) return;
    m_dragged.clear();
    // The drag is one edit: the player goes back for a moment, so that the edit sees where it
    // stood before.
    const QPointF start = m_dragStart;
    player.setPosition(start.x(), start.y());
    frame().edits().edit(FieldEdit::move, [&] {
        player.setPosition(point.x(), point.y());
        placeLabel(player);
        // Each axis is measured alone from the start of the drag. From (100, 200) to (104, 205)
        // the differences are 4 and 5, so routes and pass step stay; to (106, 200) the 6 in x
        // removes them.
        if (std::abs(point.x() - start.x()) > kDragSlop ||
            std::abs(point.y() - start.y()) > kDragSlop) {
            if (auto* routes = frame().feature<Routes>()) routes->removeRoutes(player);
            removePassStep(player.passStep);
        }
    });
    shrink(&player);
    touches.setFocus(nullptr, event.id);
    player.xS = player.x();
    player.yS = player.y();
}

// Waits for the end of the contact, when the push may have carried a player across the middle of
// the screen. Either object may be something other than a player; the cast then gives null and it
// is skipped.
void Players::onContact(const Contact& contact) {
    if (contact.phase != Contact::Phase::ended) return;
    for (DisplayObject* object : {contact.a, contact.b})
        if (auto* player = qobject_cast<FieldPlayer*>(object)) placeLabel(*player);
}

void Players::dump(Json& state) const {
    Json field = Json::array();
    for (const FieldPlayer* player : players()) {
        Json routes = Json::array();
        for (int order = 1; order <= 2; ++order) {
            const Route* route = player->route(order);
            if (route == nullptr) continue;
            Json points = Json::array();
            for (const Route::Point& point : route->points) points.push_back({point.x, point.y});
            routes.push_back({{"order", route->order},
                              {"type", route->type},
                              {"color", colorText(route->color)},
                              {"finished", route->finished()},
                              {"points", points}});
        }
        field.push_back({{"id", player->recordId ? Json(*player->recordId) : Json(nullptr)},
                         {"type", player->type},
                         {"team", player->team},
                         {"x", player->x()},
                         {"y", player->y()},
                         {"label", player->name},
                         {"color", colorText(player->color)},
                         {"routeColor", colorText(player->routeColor)},
                         {"routes", routes}});
    }
    state["field"] = field;
    const std::vector<FieldPlayer*> all = players();
    // With three offense and two defense players, the second defender is number 4, counting from
    // 0. No active player, or one already being removed, is not found and gives null.
    const auto active = std::find(all.begin(), all.end(), m_activePlayer.data());
    state["activePlayer"] =
        active == all.end() ? Json(nullptr) : Json(static_cast<int>(active - all.begin()));
}
