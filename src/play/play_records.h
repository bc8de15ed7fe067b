// Play records and the field: the lookups by name (categories, plays), writing one field player
// with its routes and pass steps into the players of a play, writing the note, and reading a
// stored play's routes back with the loading repairs. Pure logic over a playbook document that
// the caller owns; the editor turns field objects into the snapshots below and back.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

#include "document/collection.h"
#include "document/playbook.h"
#include "shell/color.h"
#include "shell/json.h"

namespace play_records {

// A stored point stands for at most this many points on its line. The stored count is a whole
// number up to 2^53; a route across the whole field has no use for more than about one point
// per screen unit.
inline constexpr qint64 kMaxPointCount = 1000;

// --- Lookups -------------------------------------------------------------------------------

// The id of the first category whose `name` equals `name` exactly.
std::optional<qint64> findCategoryId(const QString& name, document::Collection categories);
// findCategoryId, or the id of a new category `name` added to the playbook (not saved). Nothing
// without a name.
std::optional<qint64> ensureCategory(const std::optional<QString>& name,
                                     document::Playbook& playbook);
// The first play, in list order, named exactly `name` that lies in `category` (the last category
// record of that name) or in no category. Plays met on the way whose `categoryId` is 0 lose it.
std::optional<qint64> findPlayId(const std::optional<QString>& name,
                                 const std::optional<QString>& category,
                                 document::Playbook& playbook);
// The category of the last play whose name equals `name` ignoring letter case and that lies in a
// category other than `category`.
std::optional<QString> otherCategoryOf(const QString& name, const QString& category,
                                       document::Playbook& playbook);

// The name a category added in the save window starts with: "New Category", or, when `names`
// holds that already, "New Category-" and the first four hexadecimal digits of the MD4 digest of
// the time in seconds followed by a random whole number from 1 to 999.
QString newCategoryName(const QStringList& names, qint64 seconds, int random);

// --- Writing -------------------------------------------------------------------------------

// A field player as writePlayer reads it. Positions are screen points; ids are those of the
// records the objects were read from or last written to.
struct PointSnapshot {
    double x = 0;
    double y = 0;
    std::optional<qint64> id;
};
struct RouteSnapshot {
    int order = 1;
    QString type;
    std::optional<color::Rgb> color;
    std::vector<PointSnapshot> points;
    std::optional<qint64> id;
    bool deleted = false;
};
struct PassSnapshot {
    int ballOrigin = 1;
    bool isRun = false;
    int moveType = 0;
    int passOrd = 0;
    double targetX = 0;  // field units
    double targetY = 0;
    std::optional<qint64> id;
};
struct PlayerSnapshot {
    QString type;
    QString team;
    double x = 0;  // screen
    double y = 0;
    QString name;  // the label; empty for none
    std::optional<color::Rgb> color;
    std::optional<color::Rgb> routeColor;
    std::optional<qint64> id;
    std::vector<RouteSnapshot> routes;  // in order
    std::vector<PassSnapshot> passes;   // in PassOrd order
};

// The ids a write gave the field's objects, in the order of the snapshot's lists, and the
// record that now holds the player.
struct WrittenPlayer {
    qint64 id = 0;
    color::Rgb color{};
    color::Rgb routeColor{};
    std::vector<qint64> routeIds;
    std::vector<std::vector<qint64>> pointIds;  // per route, per point
    std::vector<qint64> passIds;
    Json record;
};

// Writes the player into `players`: into its own record when `samePlay` and the record exists,
// else into a new one. Routes marked deleted are left out. Route, point and pass records keep
// their ids in the same play and get new ones otherwise; a point id that an earlier point of the
// route already took is given up, so that expanded points stay apart. What the record held of
// routes and passes is replaced by what the field holds.
WrittenPlayer writePlayer(bool samePlay, const PlayerSnapshot& player,
                          document::Collection& players);

// Removes from `players` the records of `team` whose ids are not in `kept`: the players taken off
// the field since the play was loaded or saved.
void dropUnwritten(document::Collection players, const QString& team,
                   const std::vector<qint64>& kept);

// Updates the play's first note in place, or makes one, with `text`; false when no such play.
bool writeNote(document::Playbook& playbook, qint64 playId, const QString& text);

// --- Reading -------------------------------------------------------------------------------

struct LoadedRoute {
    std::size_t position = 0;  // in the player record's routes, sorted by order
    int order = 1;
    QString type;
    color::Rgb color{};
    std::vector<PointSnapshot> points;  // screen
    std::optional<qint64> id;
    Json record;  // the route record, its "false" texts read as false
};
struct LoadedRoutes {
    std::vector<LoadedRoute> kept;      // orders 1 and 2 at most, in order
    std::vector<std::size_t> rejected;  // positions of the routes that cannot be drawn
};

// The player record's routes as the field shows them. Sorts the record's routes by `order` in
// place, as the stored play is then saved. A route is kept when its order is not lower than its
// rank among the kept ones, it is order 1 or follows a kept order 1, it is order 1 or 2 (the
// field holds two), and it has two usable points or more, the first of order 1.
LoadedRoutes readRoutes(Json& playerRecord, const QString& team);

// The route's points on screen: sorted by order (the record's list is sorted in place), repeated
// orders and points without a position skipped, `pointCount` n > 1 spread as n points on the line
// from the previous point (at most kMaxPointCount of them).
std::vector<PointSnapshot> readPoints(Json& routeRecord, int* firstOrder = nullptr);

// The text of the play's first note; none when there is no note or its text is empty.
std::optional<QString> noteText(const Json& play);

}  // namespace play_records
