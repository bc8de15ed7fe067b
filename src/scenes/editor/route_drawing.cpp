/*
 * Turns two points of a route into line pieces inside the route's own display group. drawRouteLine
 * makes the group on first use, then either builds new pieces through newSegment or lengthens the
 * line at the bottom of the group. removeLines strips the group down to its tip, and from then on
 * only a call with explicit points draws again.
 */
#include "scenes/editor/route_drawing.h"

#include "play/route_geometry.h"

using namespace platform;

namespace route_drawing {

namespace {

Line* newLine(Group* group, Route::Point from, Route::Point to, double width,
              const QColor& colour) {
    Line* line = display::newLine(group, from.x, from.y, to.x, to.y);
    line->setStrokeWidth(width);
    line->setStrokeColor(colour);
    return line;
}

// The pieces of a new segment, bottom first.
std::vector<Line*> newSegment(Route& route, Route::Point p, Route::Point q, const QColor& colour) {
    Group* group = route.lineGroup;
    const double width = route_geometry::style(route.type).lineWidth;
    std::vector<Line*> pieces;
    if (route.type == QLatin1String("motion")) {
        for (const route_geometry::Segment& segment : route_geometry::motionSegment(p, q))
            pieces.push_back(newLine(group, segment.from, segment.to, width, colour));
    } else if (route.type == QLatin1String("shoot")) {
        const std::vector<Route::Point> points = route_geometry::shootSegment(p, q);
        Line* line = newLine(group, points[0], points[1], width, colour);
        for (size_t i = 2; i < points.size(); ++i) line->append(points[i].x, points[i].y);
        pieces.push_back(line);
    } else {
        pieces.push_back(newLine(group, p, q, width, colour));
    }
    return pieces;
}

}  // namespace

Group* drawRouteLine(Route& route, Group* layer, const QColor& colour,
                     std::optional<Route::Point> p, std::optional<Route::Point> q) {
    // One point alone does not count: both are then taken from the route, so points A, B, C draw B
    // to C.
    const bool given = p && q;
    if (!given) {
        if (route.points.size() < 2) return route.lineGroup;
        p = route.points[route.points.size() - 2];
        q = route.points.back();
    }
    if (!route.lineGroup) route.lineGroup = display::newGroup(layer);
    Group* group = route.lineGroup;
    // Child 0 is the bottom piece; when it is not a Line, the group holds just the tip.
    Line* line = group->numChildren() > 0 ? qobject_cast<Line*>(group->child(0)) : nullptr;
    const bool onlyTip = group->numChildren() > 0 && line == nullptr;
    if (onlyTip && !given) return group;
    const bool fresh =
        group->numChildren() == 0 || onlyTip || route.type == QLatin1String("motion");
    if (fresh) {
        std::vector<Line*> pieces = newSegment(route, *p, *q, colour);
        // New pieces go beneath what the group holds, in their own order.
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) group->insert(0, *it);
        // The alpha covers the whole group, tip included, until the route is finished. Lengthening
        // a line leaves the alpha alone.
        group->setAlpha(kDrawingAlpha);
        group->toFront();
    } else if (route.type == QLatin1String("shoot")) {
        for (const Route::Point& point : route_geometry::wave(*p, *q))
            line->append(point.x, point.y);
    } else {
        // Only q is added, which relies on the line already ending at p.
        line->append(q->x, q->y);
    }
    return group;
}

void removeLines(Route& route) {
    if (!route.lineGroup) return;
    // A copy of the list, because removeSelf changes the group's children during the loop.
    std::vector<DisplayObject*> pieces = route.lineGroup->children();
    for (DisplayObject* piece : pieces)
        if (piece != route.tip) piece->removeSelf();
}

}  // namespace route_drawing
