// The geometry of drawn routes: the route types' styles, point capture, motion dashes, the shoot
// wave, tip rotation and where a route ends on an opponent. Pure logic in screen (content) units.
#pragma once

#include <QString>
#include <vector>

#include "shell/helpers.h"

namespace route_geometry {

using Point = helpers::Point;

struct Segment {
    Point from;
    Point to;
};

inline constexpr double kMinDistanceBetweenPoints = 10;
inline constexpr double kWaveAmplitude = 10;
inline constexpr double kWaveLength = 11;
inline constexpr double kWavePhase = 0;

// How a route type is drawn and run; a type without an entry is drawn as "normal".
struct Style {
    QString tipPicture;  // "images/routes/…"
    double lineWidth = 5;
    bool preSnap = false;  // runs before the snap
};
Style style(const QString& type);

// The route type a drawing tool makes: its identifier without "Line" ("normalLine": "normal").
QString routeType(const QString& toolId);

// A touch point moved into the field rectangle, where players stand and freehand routes run.
Point clampToField(Point point);

// A new route point counts only when it lies more than the minimum distance from the last one.
bool farEnough(Point last, Point candidate);

// The point `length` units from `from` towards `to`.
Point towards(Point from, Point to, double length);

// Dashes from a to b: floor(d / 10) equal steps, each drawn from its start to its midpoint.
std::vector<Segment> dashes(Point a, Point b);

// The first segment of a motion route from p to q: a 5-unit stub then dashes, or, for
// q within 20 units, one line from p to the midpoint.
std::vector<Segment> motionSegment(Point p, Point q);

// The points of the shoot wave from a towards b (appended to the route's line after a).
std::vector<Point> wave(Point a, Point b);

// The first segment of a shoot route from p to q: p, a 20-unit straight stub towards q, then the
// wave from the stub's end to q.
std::vector<Point> shootSegment(Point p, Point q);

// The tip's rotation in degrees (0 points up the screen, 90 right); 0 for zone routes and for
// routes of fewer than two points.
double tipRotation(const std::vector<Point>& points, const QString& type);

// Where a straight-line route ends when it is finished on an opponent: on the line from the
// route's last point to the opponent's centre, 33 units short of the centre (24 for "t").
Point approachPoint(Point last, Point opponent, const QString& type);

}  // namespace route_geometry
