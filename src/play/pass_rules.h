// The rules a new step of a play's ball sequence must satisfy, and the geometry and timing of
// drawn and animated passes. Pure logic: the editor's pass manager owns the field objects.
#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <vector>

namespace pass_rules {

inline constexpr int kMaxSteps = 15;
inline const QString kInvalidPassTitle = QStringLiteral("Invalid Pass!");

enum class Team { Offense, Defense };

// What the user touched to make a step.
enum class Origin { Player = 1, MovementEnd = 2, RouteEnd = 3 };

// Identity of a field object (a player or a route tip); the pass manager chooses the values.
using ObjectKey = const void*;

struct PlayerFacts {
    Team team = Team::Offense;
    bool hasRoutes = false;
    bool hasPreSnapMovement = false;  // its route of order 1 is a "motion" or "shoot" route
};

struct Touch {
    Origin origin = Origin::Player;
    ObjectKey target = nullptr;  // the player, or the tip of the touched route
    ObjectKey player = nullptr;  // the touched player, or the route's player
    int routeOrder = 0;          // the touched route's order (route ends only)
};

struct Step {
    int moveType = 0;
    Origin origin = Origin::Player;
    ObjectKey owner = nullptr;
    ObjectKey target = nullptr;
};

struct Decision {
    bool accepted = false;
    QString message;   // why it was refused
    int moveType = 0;  // 0 holder, 1 run, 2 pass to a player, 3 / 4 pass to a route end
    bool isRun = false;
    ObjectKey owner = nullptr;
};

// Checks `touch` as the next step after `sequence`. `moversOpen` (passes to the original
// position of players with routes still allowed) is updated as the rules say, also when the
// step is refused.
Decision check(const std::vector<Step>& sequence, const Touch& touch,
               const std::function<PlayerFacts(ObjectKey)>& facts, bool& moversOpen);

// The dashes of a pass line between two centres: the number of segments (odd, 3 to 111) and
// one segment's vector (components rounded); segments 0, 2, 4, … are drawn.
struct Dashes {
    int segments = 3;
    double dx = 0;
    double dy = 0;
};
Dashes dashes(double fromX, double fromY, double toX, double toY);

// Content units per millisecond of runs and route legs at animation speed s (0 to 1);
// passes fly 2.5 times as fast.
double runSpeed(double animationSpeed);
double passSpeed(double animationSpeed);
// The pause a runner makes at every point of its route, in milliseconds.
double legPause(double animationSpeed);

struct Point {
    double x = 0;
    double y = 0;
};
// The ball stands this far right of and below the centre of what holds or receives it.
inline constexpr double kBallOffset = 8;
// Milliseconds to move from `from` to the ball's place at `to` at `unitsPerMs`.
double travelTime(Point from, Point to, double unitsPerMs);
// How long a pass waits so that it arrives with a receiver at `receiver` who still runs through
// `remaining` (the next point of its route, then on to the end): the receiver's legs with their
// pauses, less the ball's `flightMs`, at least 0.
double leadDelay(Point receiver, const std::vector<Point>& remaining, double flightMs,
                 double animationSpeed);

}  // namespace pass_rules
