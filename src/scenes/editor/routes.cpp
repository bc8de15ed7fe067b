/*
 * Turns touches on players, tips and the field into routes with points, lines and a tip. A touch
 * on a player starts route 1, which then grows by finger movement in freehand mode or by field
 * taps in straight-line mode; a touch on the tip of route 1 extends it or starts route 2 there.
 * Both ways end in finishRoute, which drops a route of one point and otherwise gives it a fresh
 * tip. The player or tip being drawn from and the time of the last field tap are shared between
 * these handlers and decide which touches count.
 */
#include "scenes/editor/routes.h"

#include "play/route_geometry.h"
#include "scenes/editor/editor_config.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/pass_mode.h"
#include "scenes/editor/players.h"
#include "scenes/editor/route_drawing.h"
#include "scenes/editor/toolbar.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

// smoothRoute: a finished route's lines become opaque; its points stay where they were drawn.
void smoothRoute(Route& route) {
    if (route.lineGroup) route.lineGroup->setAlpha(1);
}

// The tip pictures' own sizes.
QSizeF tipSize(const QString& type) {
    if (type == QLatin1String("t")) return {28, 8};
    if (type == QLatin1String("zone")) return {64, 32};
    if (type == QLatin1String("shoot")) return {18, 18};
    return {24, 24};
}

Route::Point at(const DisplayObject& object) {
    return {object.x(), object.y()};
}

}  // namespace

void Routes::create() {
    // Field taps of straight-line drawing land on the base background; this sheet over it
    // counts them and lets the touch go on to the background, which closes the panels.
    Group* base = frame().layer(EditorLayer::baseBackground);
    const Stage& stage = frame().context().stage;
    Shape* sheet = display::newRect(base, stage.contentCenterX(), stage.contentCenterY(), 1024, 768,
                                    {.isVisible = false, .isHitTestable = true});
    sheet->addTouchListener([this](TouchEvent& event) { return fieldTouched(event); });
}

// The feature is dereferenced unchecked, so Players has to exist before any route work.
Players& Routes::players() const {
    return *frame().feature<Players>();
}

QString Routes::toolType() const {
    return route_geometry::routeType(frame().toolState().currentTool.value_or(QString()));
}

// With no tool selected the comparison is false for every id.
bool Routes::isTool(const char* id) const {
    return frame().toolState().currentTool == QLatin1String(id);
}

bool Routes::straightLines() const {
    const Toolbar* toolbar = frame().feature<Toolbar>();
    return toolbar != nullptr && toolbar->straightLineMode();
}

Group* Routes::routesLayer(const FieldPlayer& player) const {
    return frame().layer(player.isOffense() ? EditorLayer::offensiveRoutes
                                            : EditorLayer::defensiveRoutes);
}

QColor Routes::shownColor(const Route& route) const {
    return platform::rgb(players().shownColor(route.owner->team, route.color));
}

// The route starts with a single point, so until a second one is added finishRoute and
// finishActiveRoute drop it.
Route& Routes::newRoute(FieldPlayer& player, std::optional<int> order,
                        std::optional<Route::Point> start) {
    auto route = std::make_unique<Route>();
    route->owner = &player;
    route->order = order.value_or(player.routeCount() + 1);
    route->type = toolType();
    route->color = player.routeColor;
    route->points.push_back(start.value_or(at(player)));
    // The slot is read before the move, because the pointer may already be empty when setRoute's
    // arguments are evaluated.
    const int slot = route->order;
    return player.setRoute(slot, std::move(route));
}

void Routes::addRoutePoint(Route& route, Route::Point point) {
    // The distance is measured from the last kept point, so a slow finger still adds a point once
    // it has gone far enough. A final point can be refused here too: a release 5 units from the
    // start leaves one point, and the route is dropped.
    if (!route_geometry::farEnough(route.points.back(), point)) return;
    route.points.push_back(point);
    route_drawing::drawRouteLine(route, routesLayer(*route.owner), shownColor(route));
}

// Each pair of points is passed explicitly, because drawRouteLine without points draws nothing
// while the group holds just the tip. Drawing makes the group half transparent again, hence
// smoothRoute at the end.
void Routes::redraw(Route& route) {
    route_drawing::removeLines(route);
    for (size_t i = 1; i < route.points.size(); ++i)
        route_drawing::drawRouteLine(route, routesLayer(*route.owner), shownColor(route),
                                     route.points[i - 1], route.points[i]);
    smoothRoute(route);
    if (route.tip) route.tip->toFront();
}

void Routes::dropRoute(FieldPlayer& player, int order) {
    // The active player is cleared first, so that nobody stays active for a route that is gone.
    if (players().activePlayer() == &player) players().setActivePlayer(nullptr);
    player.dropRoute(order);
}

// The route may be dropped here, so callers must not use their reference afterwards. The player is
// taken from it up front for the same reason.
void Routes::finishRoute(Route& route, std::optional<Route::Point> point) {
    if (point) addRoutePoint(route, *point);
    FieldPlayer& player = *route.owner;
    Players& field = players();
    frame().edits().edit(FieldEdit::drawRoute, [&] {
        // The drawing ends within this edit, so that its observers hear where it ends.
        m_drawing.clear();
        m_tipOwner.clear();
        if (route.points.size() < 2) {
            field.shrink(&player);
            field.setActivePlayer(nullptr);
            player.dropRoute(route.order);
            return;
        }
        smoothRoute(route);
        field.shrink(&player);
        // When route 2 was started from the tip of route 1, that tip is still enlarged and goes
        // back to its size here.
        if (Route* other = player.route(route.order == 1 ? 2 : 1); other && other->tip)
            field.shrink(other->tip);
        // The old tip of a continued route goes before makeTip puts a new one at the new end, as
        // route.tip can hold just one.
        if (route.tip) route.tip->removeSelf();
        makeTip(route);
        field.setActivePlayer(nullptr);
    });
}

// An active player's last route is finished when it has at least two points and dropped when it
// has only its start. A player without a route is just shrunk. In each case nobody is active
// afterwards.
void Routes::finishActiveRoute() {
    Players& field = players();
    FieldPlayer* active = field.activePlayer();
    // With the player-settings tool the active player is the one whose settings are open.
    if (active == nullptr || isTool("playerSettings")) return;
    Route* last = active->lastRoute();
    // A route continued from its tip is finished again: its tip moves to the new end.
    if (last != nullptr && last->points.size() > 1) {
        finishRoute(*last);
    } else if (last != nullptr) {
        dropRoute(*active, last->order);
        field.shrink(active);
    } else {
        field.shrink(active);
    }
    field.setActivePlayer(nullptr);
}

void Routes::makeTip(Route& route) {
    if (!route.lineGroup) route.lineGroup = display::newGroup(routesLayer(*route.owner));
    const QSizeF size = tipSize(route.type);
    // The tip lives in the line group, so it fades, moves to the front and disappears together
    // with the lines.
    Picture* tip = display::newImageRect(
        route.lineGroup, route_geometry::style(route.type).tipPicture, size.width(), size.height());
    tip->setPosition(route.points.back().x, route.points.back().y);
    tip->setRotation(route_geometry::tipRotation(route.points, route.type));
    tip->setFillColor(shownColor(route));
    tip->setObjectName(QStringLiteral("tip ") + route.type);
    route.tip = tip;
    // The listener keeps the owner and the slot instead of the route, because the route can be
    // dropped or replaced while the tip still gets touches. tipTouched looks it up again, and a
    // vanished owner makes the listener return false.
    QPointer<FieldPlayer> owner = route.owner;
    const int order = route.order;
    tip->addTouchListener([this, owner, order](TouchEvent& event) {
        return owner && tipTouched(*owner, order, event);
    });
}

void Routes::deleteRoute(Route& route) {
    if (route.tip) route.tip->removeSelf();
    if (route.lineGroup) route.lineGroup->removeSelf();
    players().removePassStep(route.tipPassStep);
    if (route.id) route.data["_delete"] = true;
}

// With an order of 2, route 1 stays. A player without routes causes no edit at all.
void Routes::removeRoutes(FieldPlayer& player, std::optional<int> order) {
    if (player.routeCount() == 0) return;
    frame().edits().edit(FieldEdit::remove, [&] {
        for (int current = 2; current >= 1; --current) {
            Route* route = player.route(current);
            if (route == nullptr || (order && *order != current)) continue;
            // deleteRoute needs the route's pieces and pass step, so it runs before dropRoute
            // gives the route up.
            deleteRoute(*route);
            dropRoute(player, current);
        }
    });
}

void Routes::playerTouched(FieldPlayer& player, TouchEvent& event, QPointF point) {
    if (straightLines())
        straightLine(player, event);
    else
        freehand(player, event, point);
}

// Starting over replaces what the player had: all its routes are removed and the new one takes
// slot 1. A zone line on an offensive player only raises the alert and leaves m_drawing unset, so
// the rest of that touch is ignored.
void Routes::startRoute(FieldPlayer& player, const TouchEvent& event) {
    if (isTool("zoneLine") && player.isOffense()) {
        frame().alertUser(editor_alerts::Alert::defOnly);
        return;
    }
    // Set before the edit, so that its observers hear a route being drawn from its start.
    m_drawing = &player;
    frame().edits().edit(FieldEdit::drawRoute, [&] {
        // A movement before the snap starts before the step that targets the player.
        if (player.passStep) {
            const bool preSnap = isTool("motionLine") || isTool("shootLine");
            // For a player targeted in step 3, a motion or shoot line gives 2 and the other tools
            // give 3. For step 1 a motion or shoot line gives 0, so no step is removed and the
            // player keeps its step.
            std::optional<int> from = *player.passStep - (preSnap ? 1 : 0);
            if (*from > 0) {
                players().removePassStep(from);
                player.passStep.reset();
            }
        }
        removeRoutes(player);
        players().grow(&player);
        newRoute(player, 1);
    });
    // Focus keeps the rest of this touch coming to the player after the finger has left it.
    frame().context().stage.touches().setFocus(&player, event.id);
    // Zero keeps the first field tap from counting as the second half of a double tap, and lets
    // tips be touched at once.
    m_lastTouchTime = 0;
}

void Routes::freehand(FieldPlayer& player, const TouchEvent& event, QPointF point) {
    switch (event.phase) {
        case TouchPhase::began:
            startRoute(player, event);
            return;
        case TouchPhase::moved:
            // A touch that did not start this drawing, such as one refused by the alert, adds
            // nothing.
            if (m_drawing == &player && player.route(1))
                addRoutePoint(*player.route(1), {point.x(), point.y()});
            return;
        case TouchPhase::ended:
        case TouchPhase::cancelled:
            // A cancelled touch finishes the route just as a lifted finger does.
            break;
    }
    if (m_drawing != &player) return;
    if (Route* route = player.route(1); route && route->points.size() > 1)
        finishRoute(*route, Route::Point{point.x(), point.y()});
    else if (route != nullptr)
        finishRoute(*route);  // fewer than two points: dropped
    // finishRoute has cleared this already; the line matters when the player has no route 1 any
    // more.
    m_drawing.clear();
    players().shrink(&player);
    frame().context().stage.touches().setFocus(nullptr, event.id);
}

// The active player decides the meaning of the touch. With none, or a teammate, a new route
// starts; on the active player itself the route is removed; on an opponent the active player's
// route ends there.
void Routes::straightLine(FieldPlayer& player, const TouchEvent& event) {
    Players& field = players();
    FieldPlayer* active = field.activePlayer();
    const bool began = event.phase == TouchPhase::began;
    const bool ended = event.phase == TouchPhase::ended;
    if (active == nullptr || active == &player || active->team == player.team) {
        if (began && active == &player) {
            // Touching the active player again drops its route.
            if (player.passStep) field.removePassStep(player.passStep);
            removeRoutes(player);
            field.shrink(&player);
            field.setActivePlayer(nullptr);
            m_drawing.clear();
            return;
        }
        if (began) {
            // The teammate's route is finished first, since only one player can be active and its
            // route would be left without a tip.
            if (active != nullptr) finishActiveRoute();
            startRoute(player, event);
        } else if (ended && m_drawing == &player) {
            m_drawing.clear();
            // The focus is given up at release, so that the following taps reach the field and add
            // points.
            frame().context().stage.touches().setFocus(nullptr, event.id);
            // It stays enlarged until its route is finished or dropped.
            if (player.route(1)) field.setActivePlayer(&player);
        }
        return;
    }
    // An opponent: the route ends short of it.
    if (!ended) return;
    Route* route = active->lastRoute();
    if (route == nullptr) return;
    // The end is worked out from the route's last point, the opponent's position and the route
    // type, then added like any other point.
    const route_geometry::Point end =
        route_geometry::approachPoint(route->points.back(), at(player), route->type);
    finishRoute(*route, end);
}

// False is returned even for a tap that counts, because the background below must get it too.
bool Routes::fieldTouched(const TouchEvent& event) {
    if (event.phase != TouchPhase::ended || !straightLines()) return false;
    if (!frame().toolState().drawing || isTool("playerSettings")) return false;
    FieldPlayer* active = players().activePlayer();
    const VisibleArea& area = frame().area();
    // With an area from 0 to 768, taps with y from 48 to 702 count.
    if (active == nullptr || event.y < area.top + kFieldTapTop ||
        event.y > area.bottom - kFieldTapBottom)
        return false;
    Route* route = active->lastRoute();
    if (route == nullptr) return false;
    // The second tap of a double tap usually lies too close to the first to add a point, so the
    // route ends where the first tap put it.
    if (event.time - m_lastTouchTime < EditorConfig::doubleTapTime)
        finishRoute(*route, Route::Point{event.x, event.y});
    else
        addRoutePoint(*route, {event.x, event.y});
    // The finishing tap is timed as well, which starts the tip guard and keeps the new tip under
    // the finger from reacting at once.
    m_lastTouchTime = event.time;
    return false;
}

// True lets the tip touch through, false swallows it. Before letting it through, the route in
// progress is finished or dropped, so that nobody is active when the tip is handled.
bool Routes::tipGuards(const TouchEvent& event) {
    // After a field tap at 10000 ms, tips react again from 11500 ms.
    if (event.time - m_lastTouchTime < kTipGuardMs) return false;
    Players& field = players();
    FieldPlayer* active = field.activePlayer();
    if (active == nullptr) return true;
    Route* last = active->lastRoute();
    const bool normalTool = isTool("normalLine");
    // With a tool other than the normal line, a route that already has a segment must be ended
    // first; the tip touch is ignored until then.
    if (last != nullptr && last->points.size() > 1 && !normalTool) return false;
    // Only a start point was set from another tip: that stub is dropped and the tip it came from
    // shrinks.
    if (!normalTool && last != nullptr && !last->finished()) {
        dropRoute(*active, last->order);
        if (Route* remaining = active->lastRoute(); remaining && remaining->tip)
            field.shrink(remaining->tip);
    } else if (last != nullptr && last->points.size() > 1) {
        // The route being built is finished rather than left without a tip at its end: a run
        // reads every route's tip.
        finishRoute(*last);
    } else if (last != nullptr && last->tip) {
        field.shrink(last->tip);
    }
    field.shrink(active);
    field.setActivePlayer(nullptr);
    return true;
}

bool Routes::tipTouched(FieldPlayer& owner, int order, TouchEvent& event) {
    if (!tipGuards(event)) return true;
    // tipGuards may just have dropped or finished a route, so the route is looked up only now.
    Route* route = owner.route(order);
    if (route == nullptr || !route->tip) return true;
    TouchDispatcher& touches = frame().context().stage.touches();
    const ToolState& tool = frame().toolState();
    if (tool.passMode) {
        if (event.phase == TouchPhase::began) {
            players().grow(route->tip);
        } else if (event.phase == TouchPhase::ended) {
            players().shrink(route->tip);
            const bool routeEnd =
                route->type == QLatin1String("normal") || route->type == QLatin1String("t");
            // The step is added on release. A normal or t route counts as a route end, the other
            // types as the end of a movement.
            if (auto* pass = frame().feature<PassMode>())
                pass->addStep(routeEnd ? PassMode::Origin::routeEnd : PassMode::Origin::movementEnd,
                              route->tip);
        }
        return true;
    }
    if (!tool.drawing || isTool("playerSettings")) return false;
    const bool continues = isTool("normalLine") || isTool("tLine") || isTool("zoneLine");
    if (event.phase == TouchPhase::began) {
        // Only route 1 can be continued, which keeps a player at two routes. Other tips take the
        // touch without effect.
        if (!continues || order != 1 || route->type == QLatin1String("zone")) return true;
        continueFromTip(owner, *route, event);
        return true;
    }
    if (m_tipOwner != &owner) return true;
    Route* last = owner.lastRoute();
    const route_geometry::Point point = route_geometry::clampToField({event.x, event.y});
    if (event.phase == TouchPhase::moved) {
        if (!straightLines() && last != nullptr) addRoutePoint(*last, point);
        return true;
    }
    touches.setFocus(nullptr, event.id);
    if (!straightLines() && last != nullptr && last->points.size() > 1 &&
        event.phase == TouchPhase::ended) {
        // finishRoute may remove this very tip, when route 1 itself was extended. The QPointer is
        // then empty and nothing is shrunk.
        QPointer<Picture> tip = m_tip;
        finishRoute(*last, point);
        if (tip) players().shrink(tip);
    } else if (last != nullptr) {
        // In straight-line mode the owner becomes active, so that field taps carry the route on
        // from the tip. A freehand touch that was cancelled or added no second point ends here
        // too, leaving the route for finishActiveRoute.
        players().setActivePlayer(&owner);
    }
    m_tipOwner.clear();
    return true;
}

// A normal route under the normal tool grows in place, unless a pass step hangs on its tip. Any
// other pairing, such as a t line on a normal route, opens route 2 at the tip's position.
void Routes::continueFromTip(FieldPlayer& owner, Route& route, const TouchEvent& event) {
    if (isTool("zoneLine") && owner.isOffense()) {
        frame().alertUser(editor_alerts::Alert::defOnly);
        return;
    }
    Picture* tip = route.tip;
    // Set before the edit, so that drawingRoute is already true for its observers.
    m_tipOwner = &owner;
    m_tip = tip;
    frame().edits().edit(FieldEdit::drawRoute, [&] {
        // A former route 2 began at this tip and would no longer fit, so it goes first.
        if (owner.route(2)) removeRoutes(owner, 2);
        if (isTool("normalLine") && route.type == QLatin1String("normal") && !route.tipPassStep)
            addRoutePoint(route, route_geometry::clampToField({event.x, event.y}));
        else
            newRoute(owner, 2, at(*tip));
    });
    players().grow(tip);
    frame().context().stage.touches().setFocus(tip, event.id);
    m_lastTouchTime = 0;
}

void Routes::toolReset(const ToolReset& reset) {
    // The player settings close themselves; their player's routes stay as they are.
    if (reset.previousTool == QLatin1String("playerSettings")) return;
    finishActiveRoute();
}

bool Routes::drawingRoute() const {
    if (m_drawing || m_tipOwner) return true;
    // A straight-line route is built from tap to tap while its player is active.
    return players().activePlayer() != nullptr && frame().toolState().drawing &&
           !isTool("playerSettings");
}

void Routes::dump(Json& state) const {
    state["lastTouchTime"] = m_lastTouchTime;
}
