/*
 * Exercises route drawing with simulated drags and taps, then checks the routes in the JSON that
 * field() returns and, where looks matter, the live route objects with their line pieces and tips.
 * A test opens the editor, chooses a tool, places players and touches the field; the tool has to
 * be chosen before the touch it should govern. Passing true to choose() draws by taps, otherwise
 * the route follows a drag. Timing is part of the input: double taps and the dead time of a tip
 * depend on how far the timeline was advanced between touches. Tests that loop over cases clear
 * the field each time, so player indexes start at 0 again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "field_fixture.h"
#include "scenes/editor/play_flip.h"

using platform::DisplayObject;
using platform::Line;

namespace {

// A point in the dumped field is an array with x at index 0 and y at index 1. The result is 0 only
// when both coordinates match exactly.
double distance(const Json& point, QPointF to) {
    return std::hypot(point[0].get<double>() - to.x(), point[1].get<double>() - to.y());
}

}  // namespace

struct RouteTest : FieldTest {
    // The index follows the order of placing since the field was last cleared: the first player
    // placed is 0. The array comes back by value, so call this again after further touches to see
    // their effect.
    Json routesOf(int index) const { return field()[index]["routes"]; }

    // A runner at (500, 400) with a finished route up to (500, 300), then, with `tool` and
    // "Straight lines", a second player at (700, 400) made active and given a field tap at
    // (700, 300). Returns the second player.
    FieldPlayer* runnerAndActivePlayer(const char* tool) {
        // The runner's route must be drawn freehand before the tool is switched to straight lines;
        // the drag of two moves leaves its tip at (500, 300), which the tests touch later.
        choose("normalLineB");
        FieldPlayer* runner = place("X", "offense", 500, 400);
        drag(runner, {{500, 340}, {500, 300}});
        choose(tool, true);
        FieldPlayer* other = place("Y", "offense", 700, 400);
        tap(other);
        // Keeps the tap that made the player active well apart from the field tap, so the two are
        // not taken together. The field tap then starts a new guard time, which the calling tests
        // have to wait out before a tip reacts.
        timeline.advance(Routes::kTipGuardMs);
        tap(700, 300);  // a counted field tap
        return other;
    }
};

// A move becomes a point only when it is more than 10 units from the last kept point. In the first
// case the player stands at y 400: 395 and 390 are 5 and 10 away and dropped, 385 is kept, then
// 370. That gives 3 points with the start, and the bound of 4 leaves room for one at the end.
TEST_F(RouteTest, FreehandKeepsPointsMoreThanTenUnitsApart) {
    struct Case {
        const char* name;
        std::vector<QPointF> moves;  // from the player at (500, 400)
        int maxPoints;               // 0: no route
        int minPoints;
    };
    // In the second case the moves lie about 4.2, 7.1 and 8.5 units from the player, so no second
    // point arises and no route may remain at all. In the third, each of the 3 moves is a long
    // step and counts, with the start, to 4 points.
    const std::vector<Case> cases = {
        {"35 units in steps of 5",
         {{500, 395}, {500, 390}, {500, 385}, {500, 380}, {500, 375}, {500, 370}, {500, 365}},
         4,
         3},
        {"every move within 10 units", {{503, 397}, {505, 395}, {506, 394}}, 0, 0},
        {"long steps", {{500, 350}, {560, 300}, {620, 250}}, 4, 4},
    };
    open();
    choose("normalLineB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players().clearField();
        FieldPlayer* player = place("X", "offense", 500, 400);
        drag(player, c.moves);
        const Json routes = routesOf(0);
        if (c.maxPoints == 0) {
            EXPECT_TRUE(routes.empty());
            continue;
        }
        ASSERT_EQ(routes.size(), 1u);
        const int points = static_cast<int>(routes[0]["points"].size());
        EXPECT_LE(points, c.maxPoints);
        EXPECT_GE(points, c.minPoints);
        EXPECT_TRUE(routes[0]["finished"]);
        // Starts at 1 because each point is measured against the one before it. The distance must
        // be strictly greater than 10, matching the rule that a move of exactly 10 is dropped.
        for (size_t i = 1; i < routes[0]["points"].size(); ++i)
            EXPECT_GT(
                distance(routes[0]["points"][i], {routes[0]["points"][i - 1][0].get<double>(),
                                                  routes[0]["points"][i - 1][1].get<double>()}),
                10);
    }
}

// The start at the player counts as a point, so two accepted taps give 3 points and one rejected
// tap leaves 2. The limits are inclusive: y 48 and 702 are accepted, 47 and 703 are not. A double
// tap is judged by time, not by place, as the two taps are over 100 units apart; its second tap
// still adds a point before the route is finished.
TEST_F(RouteTest, StraightLineTapsAddPointsOrFinishOnADoubleTap) {
    struct Case {
        const char* name;
        QPointF first;
        double gapMs;
        QPointF second;
        int points;
        bool finished;
    };
    const std::vector<Case> cases = {
        {"300 ms apart", {500, 250}, 300, {600, 200}, 3, true},
        {"400 ms apart", {500, 250}, 400, {600, 200}, 3, false},
        {"the first tap above the top bar's edge", {500, 47}, 400, {600, 200}, 2, false},
        {"at the top limit", {500, 48}, 400, {600, 200}, 3, false},
        {"at the bottom limit", {500, 702}, 400, {600, 200}, 3, false},
        {"below the bottom limit", {500, 703}, 400, {600, 200}, 2, false},
    };
    open();
    // The bars swallow touches near the edges: hidden, the field's own limits show.
    control(QStringLiteral("topBar"))->setVisible(false);
    control(QStringLiteral("bottomBar"))->setVisible(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players().clearField();
        choose("normalLineB", true);
        FieldPlayer* player = place("X", "offense", 500, 400);
        tap(player);
        // Much longer than the double-tap gap, so the tap that selects the player cannot pair with
        // the first field tap and finish the route early.
        timeline.advance(2000);
        ASSERT_EQ(players().activePlayer(), player);
        tap(c.first.x(), c.first.y());
        // The wait is 50 ms less than the gap named in the case: 250 for 300 ms, 350 for 400 ms.
        // Keep that offset when adding cases near the double-tap limit.
        timeline.advance(c.gapMs - 50);
        tap(c.second.x(), c.second.y());
        timeline.advance(100);
        const Json routes = routesOf(0);
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(static_cast<int>(routes[0]["points"].size()), c.points);
        EXPECT_EQ(routes[0]["finished"], c.finished);
        EXPECT_EQ(distance(routes[0]["points"].back(), c.second), 0);
        // The player stays active exactly as long as its route is unfinished, so later taps still
        // belong to it.
        EXPECT_EQ(players().activePlayer() == nullptr, c.finished);
    }
}

// One tap on an opponent finishes the route without a double tap, and the end is pulled back from
// the opponent's centre by an amount that depends on the tool. On this vertical line of 100 units,
// 33 short means an end near y 333, and 24 short one near y 324.
TEST_F(RouteTest, AStraightLineEndsShortOfAnOpponent) {
    struct Case {
        const char* tool;
        double shortBy;
    };
    open();
    for (const Case& c : std::vector<Case>{{"normalLineB", 33}, {"tLineB", 24}}) {
        SCOPED_TRACE(c.tool);
        players().clearField();
        choose(c.tool, true);
        FieldPlayer* runner = place("X", "offense", 500, 400);
        place("LB", "defense", 500, 300);
        tap(runner);
        timeline.advance(2000);
        tap(500, 300);
        timeline.advance(100);
        const Json route = routesOf(0)[0];
        EXPECT_TRUE(route["finished"]);
        EXPECT_NEAR(distance(route["points"].back(), {500, 300}), c.shortBy, 1e-9);
        EXPECT_EQ(players().activePlayer(), nullptr);
        // The opponent keeps no route of its own.
        EXPECT_TRUE(routesOf(1).empty());
    }
}

// The waits of 2000 ms keep the three taps separate, so the route vanishes because its active
// player was touched again and not through a double tap.
TEST_F(RouteTest, TouchingTheActivePlayerAgainDropsItsRoute) {
    open();
    choose("tLineB", true);
    FieldPlayer* player = place("X", "offense", 500, 400);
    tap(player);
    timeline.advance(2000);
    tap(500, 300);
    timeline.advance(2000);
    tap(player);
    EXPECT_TRUE(routesOf(0).empty());
    EXPECT_EQ(players().activePlayer(), nullptr);
}

// Route 1 has 3 points: the start and two moves. Continuing it adds the two moves beyond the tip,
// giving 5, while the touch on the tip itself adds none. Any other outcome leaves route 1 at 3.
TEST_F(RouteTest, ATipContinuesRouteOneOrStartsRouteTwo) {
    struct Case {
        const char* name;
        const char* team;
        std::vector<const char*> tools;  // drawn from the tip one after the other
        std::vector<std::pair<int, const char*>> routes;
        int route1Points;
        std::optional<QString> alert;
    };
    const std::vector<Case> cases = {
        {"normal on a normal tip", "offense", {"normalLineB"}, {{1, "normal"}}, 5, {}},
        {"t on a normal tip", "offense", {"tLineB"}, {{1, "normal"}, {2, "t"}}, 3, {}},
        {"zone after t replaces route 2",
         "defense",
         {"tLineB", "zoneLineB"},
         {{1, "normal"}, {2, "zone"}},
         3,
         {}},
        {"zone on an offensive tip",
         "offense",
         {"zoneLineB"},
         {{1, "normal"}},
         3,
         QStringLiteral("Zone Drawing Tool")},
        {"motion does not continue", "offense", {"motionLineB"}, {{1, "normal"}}, 3, {}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players().clearField();
        // The list of shown alerts grows over all the cases, so each case compares with the count
        // taken at its own start.
        const size_t alertsBefore = alerts.shown().size();
        choose("normalLineB");
        FieldPlayer* player = place("X", c.team, 500, 400);
        drag(player, {{500, 340}, {500, 300}});
        for (const char* tool : c.tools) {
            choose(tool);
            // Every tool starts from route 1's tip at (500, 300), even after a route 2 exists.
            // That is why zone after t replaces route 2 instead of extending it.
            drag({{500, 300}, {540, 280}, {580, 260}});
        }
        const Json routes = routesOf(0);
        ASSERT_EQ(routes.size(), c.routes.size());
        for (size_t i = 0; i < routes.size(); ++i) {
            EXPECT_EQ(routes[i]["order"], c.routes[i].first);
            EXPECT_EQ(routes[i]["type"], c.routes[i].second);
            EXPECT_TRUE(routes[i]["finished"]);
        }
        EXPECT_EQ(static_cast<int>(routes[0]["points"].size()), c.route1Points);
        EXPECT_EQ(alerts.shown().size(), alertsBefore + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(alerts.shown().back().title, *c.alert);
        }
    }
}

// The drag from (580, 260) begins on route 2's tip and must change nothing: still two routes, the
// second with 3 points. A drag that begins on the player instead discards both and leaves one new
// route of 3 points.
TEST_F(RouteTest, ARouteTwoTipCannotBeContinuedAndANewRouteRemovesBoth) {
    open();
    choose("normalLineB");
    FieldPlayer* player = place("X", "offense", 500, 400);
    drag(player, {{500, 340}, {500, 300}});
    choose("tLineB");
    drag({{500, 300}, {540, 280}, {580, 260}});
    ASSERT_EQ(routesOf(0).size(), 2u);
    choose("normalLineB");
    drag({{580, 260}, {620, 240}, {660, 220}});
    EXPECT_EQ(routesOf(0).size(), 2u);
    EXPECT_EQ(routesOf(0)[1]["points"].size(), 3u);
    drag(player, {{450, 380}, {400, 360}});
    const Json routes = routesOf(0);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]["points"].size(), 3u);
}

TEST_F(RouteTest, TipTouchesRightAfterAFieldTapAreIgnored) {
    open();
    FieldPlayer* other = runnerAndActivePlayer("tLineB");
    timeline.advance(200);
    // Within 1500 ms of it the tip is dead; the other player stays active.
    tap(500, 300);
    EXPECT_EQ(routesOf(0).size(), 1u);
    EXPECT_EQ(players().activePlayer(), other);
    // With the 200 ms before, this makes 1700 ms since the field tap, past the guard time. What
    // keeps the touch from working now is the tool and no longer the clock.
    timeline.advance(1500);
    // Later, the t tool gives up the active player's two-point route: the touch is ignored.
    tap(500, 300);
    EXPECT_EQ(players().activePlayer(), other);
    EXPECT_EQ(routesOf(0).size(), 1u);
}

// Rotation 0 points up and grows clockwise, so right is 90 and left is -90. Straight down is
// expected as -180, not 180, because the numbers are compared directly. The diagonal zone route
// would give 135 if its tip turned; 0 shows that it does not.
TEST_F(RouteTest, LineStylesAndTipRotations) {
    struct Case {
        const char* tool;
        QPointF to;  // one segment from (500, 400)
        int pieces;  // line pieces in the group
        double rotation;
    };
    const std::vector<Case> cases = {
        {"normalLineB", {500, 300}, 1, 0},    // up
        {"normalLineB", {600, 400}, 1, 90},   // right
        {"tLineB", {500, 500}, 1, -180},      // down
        {"normalLineB", {400, 400}, 1, -90},  // left
        {"motionLineB", {500, 300}, 10, 0},   // a 5-unit stub and 9 dashes
        {"shootLineB", {600, 400}, 1, 90},    // stub and wave are one line
        {"zoneLineB", {600, 500}, 1, 0},      // zone tips never turn
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " to " + std::to_string(c.to.x()) + "," +
                     std::to_string(c.to.y()));
        players().clearField();
        choose(c.tool);
        // A defender, because the zone tool refuses to draw for the offense and one player setup
        // has to serve every tool.
        FieldPlayer* player = place("LB", "defense", 500, 400);
        drag(player, {c.to});
        Route* route = player->route(1);
        ASSERT_NE(route, nullptr);
        ASSERT_TRUE(route->tip);
        int lines = 0;
        // The tip is a child of the same group, so counting only Line objects keeps it out: a
        // plain route gives 1, not 2.
        for (DisplayObject* piece : route->lineGroup->children())
            if (qobject_cast<Line*>(piece) != nullptr) ++lines;
        EXPECT_EQ(lines, c.pieces);
        EXPECT_NEAR(route->tip->rotation(), c.rotation, 1e-9);
        EXPECT_EQ(route->lineGroup->alpha(), 1.0);
        // The tip lies on top of the pieces, at the last point.
        EXPECT_EQ(route->lineGroup->children().back(), route->tip.data());
        EXPECT_EQ(QPointF(route->tip->x(), route->tip->y()), c.to);
    }
}

// Each flip must undo itself exactly. Across the 1024 wide field x 28 becomes 1024 - 28 = 996, and
// over the height of 768 y 54 becomes 714. Either flip swaps the slant's left and right type. The
// runner's tip points right, so only the horizontal flip turns it, from 90 to -90.
TEST_F(RouteTest, FlippingTwiceGivesThePlayBack) {
    open();
    choose("normalLineB");
    FieldPlayer* slant = place("slant-left-E", "defense", 28, 54);
    FieldPlayer* runner = place("X", "offense", 300, 400);
    drag(runner, {{300, 300}, {400, 300}});
    editor()->resetTool();
    const Json before = field();
    const double tip = runner->route(1)->tip->rotation();
    ASSERT_NEAR(tip, 90, 1e-9);
    PlayFlip& flip = feature<PlayFlip>();

    flip.flipPlay(QStringLiteral("horizontal"));
    EXPECT_EQ(slant->type, QStringLiteral("slant-right-E"));
    EXPECT_EQ(slant->x(), 996);
    EXPECT_NEAR(runner->route(1)->tip->rotation(), -90, 1e-9);
    flip.flipPlay(QStringLiteral("horizontal"));
    EXPECT_EQ(field(), before);

    flip.flipPlay(QStringLiteral("vertical"));
    EXPECT_EQ(slant->y(), 714);
    EXPECT_EQ(slant->type, QStringLiteral("slant-right-E"));
    EXPECT_NEAR(runner->route(1)->tip->rotation(), 90, 1e-9);
    // The player's yS is mirrored about the middle height 384 as well: 768 - 400 = 368.
    EXPECT_EQ(runner->yS, 2 * 384 - 400);
    flip.flipPlay(QStringLiteral("vertical"));
    EXPECT_EQ(field(), before);
    EXPECT_EQ(slant->type, QStringLiteral("slant-left-E"));
}

TEST_F(RouteTest, ANormalToolTipTouchFinishesTheStraightLineRouteBeingBuilt) {
    open();
    FieldPlayer* other = runnerAndActivePlayer("normalLineB");
    FieldPlayer* runner = players().players().front();
    // Without this wait the runner's tip would still be dead from the field tap inside the helper,
    // and the touch would be ignored.
    timeline.advance(Routes::kTipGuardMs);
    tap(500, 300);  // the runner's tip
    // The other route got its tip at its end instead of being left half-made.
    const Json route = routesOf(1)[0];
    EXPECT_TRUE(route["finished"]);
    ASSERT_TRUE(other->route(1)->tip);
    EXPECT_EQ(QPointF(other->route(1)->tip->x(), other->route(1)->tip->y()), QPointF(700, 300));
    // The runner's route goes on from its tip.
    EXPECT_EQ(players().activePlayer(), runner);
}
