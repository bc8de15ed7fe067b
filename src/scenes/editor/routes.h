// Drawing routes with the five route tools: freehand from a player, straight segments by field
// taps, continuing from a tip, ending on an opponent, finishing, tips, removing. Owns the state
// of the drawing in progress; routes belong to their players, their groups to the routes layers.
#pragma once

#include <optional>
#include <QPointer>
#include <QPointF>

#include "scenes/editor/editor_feature.h"
#include "scenes/editor/field_player.h"

namespace platform {
struct TouchEvent;
}
class Players;

class Routes : public EditorFeature {
public:
    // Tip touches this soon after a counted field tap are ignored.
    static constexpr double kTipGuardMs = 1500;
    // Field taps count only between these distances from the top and the bottom edge.
    static constexpr double kFieldTapTop = 48;
    static constexpr double kFieldTapBottom = 66;

    using EditorFeature::EditorFeature;

    void create() override;
    void toolReset(const ToolReset& reset) override;
    void dump(Json& state) const override;

    // A new route of the current tool's type at `order` (default: the next), starting at `start`
    // (default: the player's position).
    Route& newRoute(FieldPlayer& player, std::optional<int> order = std::nullopt,
                    std::optional<Route::Point> start = std::nullopt);
    // Appends the point when it lies more than 10 units from the last one.
    void addRoutePoint(Route& route, Route::Point point);
    // Finishes the route (or drops it when it has fewer than two points).
    void finishRoute(Route& route, std::optional<Route::Point> point = std::nullopt);
    // The straight-line route in progress is finished or dropped; no player is active.
    void finishActiveRoute();
    // Removes the route's pieces and tip, its pass step and, outside loading, its record.
    void deleteRoute(Route& route);
    // Every route of the player, or those of one order, last first.
    void removeRoutes(FieldPlayer& player, std::optional<int> order = std::nullopt);
    void makeTip(Route& route);
    // The route's line drawn again from its points (after they moved); the tip stays.
    void redraw(Route& route);
    QColor shownColor(const Route& route) const;
    platform::Group* routesLayer(const FieldPlayer& player) const;

    // A touch on a player while a route tool is selected; `point` is clamped to the field.
    void playerTouched(FieldPlayer& player, platform::TouchEvent& event, QPointF point);

    // A route is being drawn: from the touch that starts it (on a player or a tip) until it is
    // finished or dropped.
    bool drawingRoute() const;

    // lastTouchTime: the time of the last counted field tap, 0 once a route was started.
    double lastTouchTime() const { return m_lastTouchTime; }

private:
    Players& players() const;
    QString toolType() const;
    bool straightLines() const;
    bool isTool(const char* id) const;
    void startRoute(FieldPlayer& player, const platform::TouchEvent& event);
    void freehand(FieldPlayer& player, const platform::TouchEvent& event, QPointF point);
    void straightLine(FieldPlayer& player, const platform::TouchEvent& event);
    bool tipTouched(FieldPlayer& owner, int order, platform::TouchEvent& event);
    bool tipGuards(const platform::TouchEvent& event);
    void continueFromTip(FieldPlayer& owner, Route& route, const platform::TouchEvent& event);
    bool fieldTouched(const platform::TouchEvent& event);
    // Drops the route, its group and its place on the player's list.
    void dropRoute(FieldPlayer& player, int order);

    double m_lastTouchTime = 0;
    QPointer<FieldPlayer> m_drawing;    // the player whose touch started a route
    QPointer<FieldPlayer> m_tipOwner;   // the player whose tip the finger is on
    QPointer<platform::Picture> m_tip;  // that tip
};
