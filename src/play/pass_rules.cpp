/*
 * Decides whether a touch may become the next step of a ball sequence, and computes the dashes,
 * speeds and waits of passes and runs. `check` handles the step limit and the opening handover
 * first, then splits by what was touched: a player, or the end of a movement or route. It returns
 * at the first broken rule, so the order of the tests settles which message the user sees.
 */
#include "play/pass_rules.h"

#include <algorithm>
#include <cmath>

#include "shell/helpers.h"

namespace pass_rules {
namespace {

Decision refuse(const char* message) {
    return {false, QString::fromUtf8(message), 0, false, nullptr};
}

bool isTargetOfAStep(const std::vector<Step>& sequence, ObjectKey target) {
    return std::any_of(sequence.begin(), sequence.end(),
                       [target](const Step& s) { return s.target == target; });
}

}  // namespace

Decision check(const std::vector<Step>& sequence, const Touch& touch,
               const std::function<PlayerFacts(ObjectKey)>& facts, bool& moversOpen) {
    if (sequence.size() >= static_cast<size_t>(kMaxSteps))
        return refuse("Maximum passes allowed reached!");

    const PlayerFacts player = facts(touch.player);
    if (sequence.empty()) {
        if (touch.origin != Origin::Player)
            return refuse("The ball must be handed over to a player first.");
        if (player.team == Team::Defense)
            return refuse("The ball can't start in a defensive player.");
        return {true, {}, 0, false, touch.player};
    }

    const Step& previous = sequence.back();
    if (touch.target == previous.target || isTargetOfAStep(sequence, touch.target)) {
        return refuse("Target must be a different player or movement tip.");
    }

    if (touch.origin == Origin::Player) {
        // This must come before the `hasRoutes` test below, which would otherwise still accept
        // this very touch after a run or a pass to a route end.
        if (previous.moveType == 1 || previous.moveType == 3 || previous.moveType == 4)
            moversOpen = false;
        if (player.team == Team::Defense)
            return refuse("You can't pass the ball to a defensive player.");
        if (player.hasPreSnapMovement) {
            return refuse(
                "You can't pass to the original position of a player with a pre-snap movement.");
        }
        if (player.hasRoutes && !moversOpen) {
            return refuse("You can't pass to the original position of a moving player anymore.");
        }
        return {true, {}, 2, false, touch.player};
    }

    if (player.team == Team::Defense)
        return refuse("You can't pass to a defensive player's route end point.");
    // Touching the end of the last owner's own route means a run. With a pre-snap movement, only
    // the route of order 2 can be run with the ball.
    if (touch.player == previous.owner) {
        if (player.hasPreSnapMovement && touch.routeOrder != 2) {
            return refuse("Player can't move with the ball in a pre-snap movement.");
        }
    } else if (previous.origin == Origin::Player && facts(previous.owner).hasPreSnapMovement &&
               (touch.routeOrder == 2 || player.hasPreSnapMovement)) {
        return refuse(
            "Can't pass from the original position of a player with a post-snap movement to "
            "another "
            "player's final post-snap position. Either run or pass the ball to a stationary "
            "player.");
    }

    // Reached only by accepted steps, whereas the player branch closes it ahead of its refusals.
    if (touch.origin == Origin::RouteEnd) moversOpen = false;
    if (touch.player == previous.owner) return {true, {}, 1, true, touch.player};
    return {true, {}, player.hasPreSnapMovement ? 3 : 4, false, touch.player};
}

Dashes dashes(double fromX, double fromY, double toX, double toY) {
    const double d = helpers::distance(fromX, toX, fromY, toY);
    // A length of 120 gives 6, made odd as 7, so the line both starts and ends with a drawn dash.
    // The rounded dx is then 17, and seven of them cover 119.
    int segments = std::clamp(static_cast<int>(helpers::round(d / 20)), 3, 110);
    if (segments % 2 == 0) ++segments;
    return {segments, helpers::round((toX - fromX) / segments),
            helpers::round((toY - fromY) / segments)};
}

double runSpeed(double animationSpeed) {
    // The added 0.3 keeps the speed above zero at animation speed 0, so `travelTime` can divide by
    // it.
    return std::pow(animationSpeed + 0.3, 2) * 0.28;
}

double passSpeed(double animationSpeed) {
    return runSpeed(animationSpeed) * 2.5;
}

double legPause(double animationSpeed) {
    return 13.0 / std::max(animationSpeed, 0.35);
}

double travelTime(Point from, Point to, double unitsPerMs) {
    return helpers::distance(from.x, to.x + kBallOffset, from.y, to.y + kBallOffset) / unitsPerMs;
}

double leadDelay(Point receiver, const std::vector<Point>& remaining, double flightMs,
                 double animationSpeed) {
    double legs = 0;
    Point at = receiver;
    for (const Point& next : remaining) {
        legs += travelTime(at, next, runSpeed(animationSpeed)) + legPause(animationSpeed);
        at = next;
    }
    // Legs of 900 ms against a flight of 600 ms give a wait of 300 ms; a slower ball leaves at
    // once.
    return std::max(0.0, legs - flightMs);
}

}  // namespace pass_rules
