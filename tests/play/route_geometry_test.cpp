/*
 * Checks the geometry of drawn routes: which touch points are captured, how a segment becomes
 * dashes or a wave, where a route ends and how its tip is turned. Coordinates are screen units
 * with y growing downwards, so moving up means a smaller y. A shoot segment builds on the wave,
 * and its test relies on the same spacing, amplitude and period.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "play/route_geometry.h"

using namespace route_geometry;

namespace {
// distance takes both x values first and then both y values, not one point after the other.
double len(const Segment& s) {
    return helpers::distance(s.from.x, s.to.x, s.from.y, s.to.y);
}
}  // namespace

TEST(RouteGeometry, PointsCloserThanTenUnitsAreNotCaptured) {
    EXPECT_FALSE(farEnough({0, 0}, {6, 8}));  // exactly 10
    EXPECT_TRUE(farEnough({0, 0}, {6, 8.1}));
    // A straight drag of 35 units, one unit per move, records at most 4 points.
    std::vector<Point> points{{100, 100}};
    // A distance of exactly 10 is not enough, so points are taken every 11 units: 100, 111, 122
    // and 133.
    for (int x = 101; x <= 135; ++x) {
        if (farEnough(points.back(), {double(x), 100})) points.push_back({double(x), 100});
    }
    EXPECT_LE(points.size(), 4u);
    EXPECT_EQ(points.size(), 4u);
}

TEST(RouteGeometry, MotionSegments) {
    const auto shortOne = motionSegment({0, 0}, {15, 0});
    ASSERT_EQ(shortOne.size(), 1u);
    EXPECT_DOUBLE_EQ(len(shortOne[0]), 7.5);

    const auto longOne = motionSegment({0, 0}, {0, 100});
    ASSERT_EQ(longOne.size(), 10u);
    // The first dash is 5 long. The other 95 units are split into nine steps of gap and dash, and
    // each dash is half a step, 95 / 18.
    EXPECT_DOUBLE_EQ(len(longOne[0]), 5);
    for (size_t i = 1; i < longOne.size(); ++i) EXPECT_NEAR(len(longOne[i]), 95.0 / 18, 1e-9);
    // Dash and gap of equal length: each dash starts one step after the previous one.
    EXPECT_NEAR(longOne[2].from.y - longOne[1].from.y, 95.0 / 9, 1e-9);
}

TEST(RouteGeometry, WaveFollowsTheDirectionWithinItsAmplitude) {
    const auto points = wave({100, 100}, {100, 150});  // straight down the screen
    ASSERT_EQ(points.size(), 50u);
    for (size_t i = 0; i < points.size(); ++i) {
        // There is one point per unit, starting two units in: y runs from 102 to 151.
        EXPECT_NEAR(points[i].y, 100 + i + 2, 1e-9);
        EXPECT_LE(std::abs(points[i].x - 100), 10 + 1e-9);
    }
    // The wave repeats every 11 units.
    EXPECT_NEAR(points[0].x, points[11].x, 1e-9);
}

TEST(RouteGeometry, TipRotation) {
    // Rotation 0 points up and 90 to the right; straight down is -180, not 180. A zone tip is not
    // turned, whatever the direction.
    const struct {
        Point before, last;
        const char* type;
        double rotation;
    } cases[] = {
        {{0, 10}, {0, 0}, "normal", 0},     {{0, 0}, {10, 0}, "normal", 90},
        {{0, 0}, {0, 10}, "t", -180},       {{10, 0}, {0, 0}, "motion", -90},
        {{0, 0}, {10, 10}, "shoot", 135},   {{0, 0}, {10, 0}, "zone", 0},
        {{10, 0}, {0, 10}, "normal", -135},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(tipRotation({c.before, c.last}, QString::fromLatin1(c.type)), c.rotation, 1e-9)
            << c.type;
    }
    // A single point has no direction to follow, so the tip stays upright.
    EXPECT_EQ(tipRotation({{5, 5}}, QStringLiteral("normal")), 0);
}

TEST(RouteGeometry, EndingOnAnOpponent) {
    const Point end = approachPoint({100, 300}, {100, 200}, QStringLiteral("normal"));
    // The route stops 33 units short of the opponent, and a t route 24 units short.
    EXPECT_NEAR(end.y, 233, 1e-9);
    EXPECT_NEAR(end.x, 100, 1e-9);
    EXPECT_NEAR(approachPoint({100, 300}, {100, 200}, QStringLiteral("t")).y, 224, 1e-9);
}

TEST(RouteGeometry, EachTypeHasItsStyle) {
    const struct {
        const char* tool;
        const char* type;
        const char* tip;
        double width;
        bool preSnap;
    } cases[] = {
        {"normalLine", "normal", "V_1.png", 5, false},
        {"tLine", "t", "t_tip1.png", 5, false},
        {"zoneLine", "zone", "flatZone.png", 5, false},
        {"motionLine", "motion", "V_1.png", 5, true},
        {"shootLine", "shoot", "V_11.png", 2.5, true},
        {"chalkLine", "chalk", "V_1.png", 5, false},  // no entry: drawn as a normal route
    };
    for (const auto& c : cases) {
        const QString type = routeType(QString::fromLatin1(c.tool));
        EXPECT_EQ(type, QString::fromLatin1(c.type));
        const Style s = style(type);
        EXPECT_EQ(s.tipPicture, QStringLiteral("images/routes/") + QLatin1String(c.tip)) << c.type;
        EXPECT_EQ(s.lineWidth, c.width) << c.type;
        EXPECT_EQ(s.preSnap, c.preSnap) << c.type;
    }
    // The type is the tool name without its ending Line; a name without that ending has no type.
    EXPECT_EQ(routeType(QStringLiteral("abc")), QString());
}

TEST(RouteGeometry, TouchPointsAreClampedIntoTheFieldRectangle) {
    // Each axis is held on its own, x to 28 through 997 and y to 54 through 700, so the last point
    // is moved on both.
    const struct {
        Point in, out;
    } cases[] = {
        {{500, 400}, {500, 400}}, {{10, 400}, {28, 400}},   {{1020, 400}, {997, 400}},
        {{500, 20}, {500, 54}},   {{500, 720}, {500, 700}}, {{-5, 800}, {28, 700}},
    };
    for (const auto& c : cases) {
        const Point p = clampToField(c.in);
        EXPECT_EQ(p.x, c.out.x) << c.in.x << " " << c.in.y;
        EXPECT_EQ(p.y, c.out.y) << c.in.x << " " << c.in.y;
    }
}

TEST(RouteGeometry, AShootSegmentIsAStraightStubThenTheWave) {
    const auto points = shootSegment({200, 300}, {200, 200});  // up the screen
    // Of the 100 units, 20 go to the stub with its two end points and 80 to the wave with one
    // point each.
    ASSERT_EQ(points.size(), 2u + 80u);
    EXPECT_EQ(points[0].y, 300);
    EXPECT_NEAR(points[1].x, 200, 1e-9);
    EXPECT_NEAR(points[1].y, 280, 1e-9);
    // The wave runs on up from the stub's end, one point per unit, within its amplitude.
    for (size_t i = 2; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].y, 280 - double(i), 1e-9);
        EXPECT_LE(std::abs(points[i].x - 200), 10 + 1e-9);
    }
    // The wave turns 360 / 11 degrees per unit and its first point lies two units in, hence 720 /
    // 11. Heading up adds 180, which puts x near 190.9.
    EXPECT_NEAR(points[2].x, 200 + 10 * std::sin((180 + 720.0 / 11) * std::numbers::pi / 180),
                1e-9);
}
