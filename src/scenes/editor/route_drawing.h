// How a route's line pieces are drawn into its group: a new segment or the continuation of the
// route's line, in the style of its type. Holds no state; the route owns what is drawn.
#pragma once

#include <optional>
#include <QColor>

#include "scenes/editor/field_player.h"

namespace route_drawing {

inline constexpr double kDrawingAlpha = 0.5;

// drawRouteLine: from p to q, or from the route's second-last to its last point when neither
// is given. `layer` is the routes layer of the owner's team; the group is made there when the
// route has none.
platform::Group* drawRouteLine(Route& route, platform::Group* layer, const QColor& colour,
                               std::optional<Route::Point> p = std::nullopt,
                               std::optional<Route::Point> q = std::nullopt);

// Takes every line piece out of the route's group and keeps the tip.
void removeLines(Route& route);

}  // namespace route_drawing
