/*
 * Computes the points and segments that a route's line is drawn from. Most of the functions build
 * on towards, which steps a given distance along a line: dashes, stubs and the stop short of an
 * opponent all come from it. Motion and shoot routes begin with a short straight stub before their
 * dashes or wave start. Every function works on its arguments alone.
 */
#include "play/route_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "play/virtual_stage.h"

namespace route_geometry {
namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

double length(Point a, Point b) {
    return helpers::distance(a.x, b.x, a.y, b.y);
}

constexpr double kShootStub = 20;

}  // namespace

Style style(const QString& type) {
    struct Entry {
        const char* type;
        const char* tip;
        double lineWidth;
        bool preSnap;
    };
    static const std::array<Entry, 5> entries{{
        {"normal", "V_1.png", 5, false},
        {"t", "t_tip1.png", 5, false},
        {"zone", "flatZone.png", 5, false},
        {"motion", "V_1.png", 5, true},
        {"shoot", "V_11.png", 2.5, true},
    }};
    const Entry* found = &entries[0];
    for (const Entry& entry : entries) {
        if (type == QLatin1String(entry.type)) found = &entry;
    }
    return {QStringLiteral("images/routes/") + QLatin1String(found->tip), found->lineWidth,
            found->preSnap};
}

QString routeType(const QString& toolId) {
    // The last four characters go whatever they are, so "tLine" gives "t"; the minimum keeps a
    // shorter identifier within what chopped accepts.
    return toolId.chopped(std::min<qsizetype>(4, toolId.size()));
}

Point clampToField(Point point) {
    return {std::clamp(point.x, virtual_stage::xMin, virtual_stage::xMax),
            std::clamp(point.y, virtual_stage::yMin, virtual_stage::yMax)};
}

bool farEnough(Point last, Point candidate) {
    return length(last, candidate) > kMinDistanceBetweenPoints;
}

Point towards(Point from, Point to, double distance) {
    const double d = length(from, to);
    // Coinciding points have no direction, and dividing by d would fail. The distance itself is
    // not limited: a negative one steps backwards from `from`, which approachPoint relies on.
    if (d == 0) return from;
    return {from.x + (to.x - from.x) * distance / d, from.y + (to.y - from.y) * distance / d};
}

std::vector<Segment> dashes(Point a, Point b) {
    const double d = length(a, b);
    // For d = 35 there are 3 steps of about 11.67, each drawn for its first 5.83. Below 10 there
    // are none, so the loop never divides by zero.
    const int steps = static_cast<int>(std::floor(d / 10));
    std::vector<Segment> result;
    result.reserve(static_cast<size_t>(std::max(steps, 0)));
    for (int i = 0; i < steps; ++i) {
        const Point start = towards(a, b, d * i / steps);
        result.push_back({start, towards(a, b, d * (i + 0.5) / steps)});
    }
    return result;
}

std::vector<Segment> motionSegment(Point p, Point q) {
    if (length(p, q) <= kMinDistanceBetweenPoints + 10) {
        return {{p, {(p.x + q.x) / 2, (p.y + q.y) / 2}}};
    }
    const Point stubEnd = towards(p, q, 5);
    std::vector<Segment> result{{p, stubEnd}};
    // The first dash starts where the stub ends, so they join. With q 30 units away, 25 remain and
    // the dashes run from 5 to 11.25 and from 17.5 to 23.75.
    for (const Segment& s : dashes(stubEnd, q)) result.push_back(s);
    return result;
}

std::vector<Point> wave(Point a, Point b) {
    const double theta = helpers::angle(a, b) / kDegrees;
    const double d = length(a, b);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    std::vector<Point> points;
    for (int i = 1; i <= static_cast<int>(std::floor(d)); ++i) {
        const double along = i + 1;
        // The sideways offset completes one sine period every 11 units along the line.
        const double side =
            kWaveAmplitude * std::sin((180 - kWavePhase + (i + 1) * 360 / kWaveLength) / kDegrees);
        // Rotates (along, side) from the line's own axes to the screen: with theta 0, `along` adds
        // to x and `side` to y.
        points.push_back({a.x + along * c - side * s, a.y + along * s + side * c});
    }
    return points;
}

std::vector<Point> shootSegment(Point p, Point q) {
    const Point stubEnd = towards(p, q, kShootStub);
    std::vector<Point> points{p, stubEnd};
    const std::vector<Point> rest = wave(stubEnd, q);
    points.insert(points.end(), rest.begin(), rest.end());
    return points;
}

double tipRotation(const std::vector<Point>& points, const QString& type) {
    if (type == QLatin1String("zone") || points.size() < 2) return 0;
    const Point last = points.back();
    const Point before = points[points.size() - 2];
    // The angle looks back from the tip, and y grows downwards: a last leg going up gives 90 - 90
    // = 0, one going right 180 - 90 = 90.
    double rotation = std::atan2(before.y - last.y, before.x - last.x) * kDegrees - 90;
    // A leg going down and right gives -135 - 90 = -225, which becomes 135.
    if (rotation < -180) rotation += 360;
    return rotation;
}

Point approachPoint(Point last, Point opponent, const QString& type) {
    const double shortBy = type == QLatin1String("t") ? 24 : 33;
    // From 100 units away a "normal" route advances 67 and a "t" route 76. From 20 units the
    // distance is -13, so the end backs away until it is 33 from the centre.
    return towards(last, opponent, length(last, opponent) - shortBy);
}

}  // namespace route_geometry
