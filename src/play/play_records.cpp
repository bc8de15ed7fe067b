/*
 * Turns field snapshots of players into the playbook's JSON records and reads routes back, besides
 * finding plays and categories by name. Saving goes player by player: `writePlayer` stores one
 * player with its routes and passes and returns the ids it used, and `dropUnwritten` needs those
 * ids to clear a team's leftover records. Player and route point positions are screen points in
 * the snapshots and stage fractions in the records, so both directions convert them. Reading sorts
 * the stored lists in place and reports unusable routes by position instead of removing them.
 */
#include "play/play_records.h"

#include <algorithm>
#include <QCryptographicHash>
#include <set>

#include "document/file_key.h"
#include "play/player_rules.h"
#include "play/virtual_stage.h"

namespace play_records {

namespace {

using document::Collection;
using document::recordId;

// A negative `recordId` means the record has no id.
std::optional<qint64> idOf(const Json& record) {
    const qint64 id = recordId(record);
    return id >= 0 ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<double> number(const Json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The text of a record's `name`, or none when it has no text name.
std::optional<QString> nameOf(const Json& record) {
    const auto it = record.find("name");
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<QString>();
}

// Only the record's own fields are changed; texts inside nested lists or objects stay as they are.
void falseTextsToFalse(Json& record) {
    for (auto& [key, value] : record.items())
        if (value.is_string() && value.get_ref<const std::string&>() == "false") value = false;
}

// The category id of a play, when it names a category of the playbook.
std::optional<qint64> categoryOf(const Json& play, const Json& categories) {
    const std::optional<double> id = number(play, "categoryId");
    // Zero and negative ids count as unfiled, and so does an id that no category bears.
    if (!id || *id <= 0) return std::nullopt;
    for (const Json& category : categories)
        if (recordId(category) == static_cast<qint64>(*id)) return recordId(category);
    return std::nullopt;
}

}  // namespace

// The first category with exactly this name wins, while `findPlayId` goes by the last one.
std::optional<qint64> findCategoryId(const QString& name, Collection categories) {
    for (Json& category : categories)
        if (nameOf(category) == name) return idOf(category);
    return std::nullopt;
}

std::optional<qint64> ensureCategory(const std::optional<QString>& name,
                                     document::Playbook& playbook) {
    if (!name) return std::nullopt;
    if (const std::optional<qint64> found = findCategoryId(*name, playbook.categories()))
        return found;
    return playbook.categories().add(Json{{"name", *name}});
}

std::optional<qint64> findPlayId(const std::optional<QString>& name,
                                 const std::optional<QString>& category,
                                 document::Playbook& playbook) {
    // The last category record bearing the name is the one plays are filed under.
    std::optional<qint64> wanted;
    if (category)
        for (const Json& record : playbook.data()["categories"])
            if (nameOf(record) == *category) wanted = idOf(record);
    const Json& categories = playbook.data()["categories"];
    for (Json& play : playbook.plays()) {
        // The lookup also edits the playbook: a `categoryId` of 0 is removed from the plays it
        // passes, up to and including the match.
        if (const auto zero = play.find("categoryId");
            zero != play.end() && zero->is_number() && zero->get<double>() == 0)
            play.erase("categoryId");
        if (!name || nameOf(play) != *name) continue;
        const std::optional<qint64> filed = categoryOf(play, categories);
        // An unfiled play matches whatever category was asked for. A filed one must match
        // `wanted`, so when the category is absent or unknown only unfiled plays can be found.
        if (!filed || (wanted && *filed == *wanted)) return idOf(play);
    }
    return std::nullopt;
}

// Play names are compared without regard to case, but categories exactly. With several matches the
// last play's category is returned.
std::optional<QString> otherCategoryOf(const QString& name, const QString& category,
                                       document::Playbook& playbook) {
    std::optional<QString> found;
    for (const Json& play : playbook.data()["plays"]) {
        const std::optional<QString> playName = nameOf(play);
        if (!playName || playName->compare(name, Qt::CaseInsensitive) != 0) continue;
        const std::optional<QString> in = playbook.getPlayCategory(play);
        if (in && *in != category) found = in;
    }
    return found;
}

QString newCategoryName(const QStringList& names, qint64 seconds, int random) {
    const QString name = QStringLiteral("New Category");
    if (!names.contains(name)) return name;
    // The two numbers are joined as text, so 12 and 3 are hashed as "123"; four hex digits of the
    // digest become the suffix.
    const QByteArray seed = QByteArray::number(seconds) + QByteArray::number(random);
    const QByteArray digest = QCryptographicHash::hash(seed, QCryptographicHash::Md4).toHex();
    return name + QLatin1Char('-') + QString::fromLatin1(digest.left(4));
}

// The ids kept where given (a repeat gives its id up), new ones above every kept id elsewhere.
std::vector<qint64> assignIds(const std::vector<std::optional<qint64>>& given) {
    std::set<qint64> taken;
    std::vector<std::optional<qint64>> kept;
    // The kept ids must all be known before new ones are dealt out, hence two passes. Given 5,
    // none, 5, 2, the second 5 is dropped, `next` starts at 6 and the result is 5, 6, 7, 2.
    for (const std::optional<qint64>& id : given)
        kept.push_back(id && taken.insert(*id).second ? id : std::nullopt);
    qint64 next = taken.empty() ? 1 : *taken.rbegin() + 1;
    std::vector<qint64> ids;
    for (const std::optional<qint64>& id : kept) ids.push_back(id ? *id : next++);
    return ids;
}

// With `samePlay` false the snapshot's ids are ignored: the player gets a new record, and its
// routes, points and passes are numbered from 1.
WrittenPlayer writePlayer(bool samePlay, const PlayerSnapshot& player, Collection& players) {
    WrittenPlayer written;
    written.color = player.color.value_or(player_rules::defaultTeamColor(player.team));
    written.routeColor = player.routeColor.value_or(written.color);
    // Null also when the id is no longer in the list; the player is then added as a new record.
    Json* record = samePlay && player.id ? players.findById(*player.id) : nullptr;
    if (record == nullptr) {
        const qint64 id = players.add(Json{{"type", player.type},
                                           {"team", player.team},
                                           {"routes", Json::array()},
                                           {"playPasses", Json::array()}});
        // Looked up only after the add, since a growing array can move its elements. For the same
        // reason nothing may be added to `players` while `record` is in use.
        record = players.findById(id);
    }
    written.id = recordId(*record);
    const virtual_stage::Point at = virtual_stage::toStage(player.x, player.y);
    // The type too: a flip turns a slant into its mirror, which must survive the save.
    (*record)["type"] = player.type;
    (*record)["x"] = at.x;
    (*record)["y"] = at.y;
    if (player.name.isEmpty())
        record->erase("name");
    else
        (*record)["name"] = player.name;
    (*record)["color"] = player_rules::colorText(written.color);

    // The routes and passes the record held are replaced by the field's, each kept under its id
    // in the same play; unknown fields of a stored route stay with it.
    std::vector<const RouteSnapshot*> shown;
    // Runs parallel to `shown`, not to `player.routes`: deleted routes have no entry in either, so
    // one index serves both.
    std::vector<std::optional<qint64>> givenRouteIds;
    for (const RouteSnapshot& route : player.routes) {
        if (route.deleted) continue;
        shown.push_back(&route);
        givenRouteIds.push_back(samePlay ? route.id : std::nullopt);
    }
    const std::vector<qint64> routeIds = assignIds(givenRouteIds);
    // Taken out before the new list is stored, because the unknown fields are copied from it
    // further down. It is null for a record without routes, and the loop over it then does
    // nothing.
    const Json oldRoutes = std::move((*record)["routes"]);
    Json routes = Json::array();
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const RouteSnapshot& route = *shown[r];
        const qint64 routeId = routeIds[r];
        std::vector<std::optional<qint64>> givenPointIds;
        for (const PointSnapshot& point : route.points)
            givenPointIds.push_back(samePlay ? point.id : std::nullopt);
        // Points that `readPoints` split from one stored point share its id. Here the first of
        // them keeps it and the others get new ones. Point ids are unique within their route only.
        const std::vector<qint64> pointIds = assignIds(givenPointIds);
        Json points = Json::array();
        for (std::size_t i = 0; i < route.points.size(); ++i) {
            const virtual_stage::Point stored =
                virtual_stage::toStage(route.points[i].x, route.points[i].y);
            // The order is renumbered from 1, which `readRoutes` demands of a route's first point.
            points.push_back({{"id", pointIds[i]},
                              {"order", static_cast<qint64>(i + 1)},
                              {"x", stored.x},
                              {"y", stored.y},
                              {"routeId", routeId}});
        }
        Json routeRecord = Json::object();
        if (route.color) routeRecord["color"] = player_rules::colorText(*route.color);
        routeRecord["id"] = routeId;
        routeRecord["order"] = route.order;
        routeRecord["playerId"] = written.id;
        routeRecord["type"] = route.type;
        routeRecord["routePoints"] = std::move(points);
        // The colour is left out of the carried fields, so a route whose snapshot has none loses
        // its stored colour instead of getting it back.
        if (givenRouteIds[r])
            for (const Json& old : oldRoutes)
                if (recordId(old) == routeId)
                    for (const auto& [key, value] : old.items())
                        if (!routeRecord.contains(key) && key != "color") routeRecord[key] = value;
        routes.push_back(std::move(routeRecord));
        // One entry for each written route. To match these lists with the snapshot's routes, a
        // caller has to skip the deleted ones.
        written.routeIds.push_back(routeId);
        written.pointIds.push_back(pointIds);
    }
    (*record)["routes"] = std::move(routes);

    std::vector<std::optional<qint64>> givenPassIds;
    for (const PassSnapshot& pass : player.passes)
        givenPassIds.push_back(samePlay ? pass.id : std::nullopt);
    written.passIds = assignIds(givenPassIds);
    Json passes = Json::array();
    for (std::size_t i = 0; i < player.passes.size(); ++i) {
        const PassSnapshot& pass = player.passes[i];
        // Targets are stored as given, without the conversion the points get, so the snapshot must
        // already hold them in stored form.
        passes.push_back({{"ballOrigin", pass.ballOrigin},
                          {"isRun", pass.isRun},
                          {"moveType", pass.moveType},
                          {"PassOrd", pass.passOrd},
                          {"PlayerID", written.id},
                          {"TargetX", pass.targetX},
                          {"TargetY", pass.targetY},
                          {"id", written.passIds[i]}});
    }
    (*record)["playPasses"] = std::move(passes);
    written.record = *record;
    return written;
}

// Call this after the whole team has been written, with the ids `writePlayer` returned. An empty
// `kept` removes all the team's records; other teams are untouched.
void dropUnwritten(Collection players, const QString& team, const std::vector<qint64>& kept) {
    auto& list = players.elements().get_ref<Json::array_t&>();
    std::erase_if(list, [&](const Json& record) {
        return jsonutil::text(record, "team") == team &&
               std::find(kept.begin(), kept.end(), recordId(record)) == kept.end();
    });
}

bool writeNote(document::Playbook& playbook, qint64 playId, const QString& text) {
    Json* play = playbook.getPlay(playId);
    if (play == nullptr) return false;
    Collection notes((*play)["notes"]);
    const QString now = document::timestampNow();
    Json note{{"text", text}, {"updatedAt", now}};
    // The new note takes over the first note's id and creation time, so only its text and update
    // time differ. Without an earlier note it carries no id and leaves that to `add`.
    if (notes.length() > 0) {
        Json& first = notes[0];
        note["id"] = recordId(first);
        note["createdAt"] = first.contains("createdAt") ? first["createdAt"] : Json(now);
    } else {
        note["createdAt"] = now;
    }
    notes.add(std::move(note));
    return true;
}

std::vector<PointSnapshot> readPoints(Json& routeRecord, int* firstOrder) {
    std::vector<PointSnapshot> points;
    Json& list = routeRecord["routePoints"];
    if (!document::isRecordList(list)) return points;
    Collection(list).sortBy("order");
    std::set<double> seen;
    std::optional<virtual_stage::Point> previous;
    for (const Json& point : list) {
        const std::optional<double> x = number(point, "x");
        const std::optional<double> y = number(point, "y");
        // Skipped before its order is noted, so a point lacking a coordinate doesn't block a
        // complete one of the same order.
        if (!x || !y) continue;
        const std::optional<double> order = number(point, "order");
        if (order && !seen.insert(*order).second) continue;
        // A first point without an order reports 0, which makes `readRoutes` reject the route.
        if (points.empty() && firstOrder != nullptr) *firstOrder = order ? int(*order) : 0;
        const std::optional<qint64> id = idOf(point);
        // The limit is applied before the cast, so an oversized number in the record can't
        // overflow the integer.
        const auto count = static_cast<qint64>(
            std::min(number(point, "pointCount").value_or(1), double(kMaxPointCount)));
        // A count above 1 splits the way from the previous point into equal parts. From x 0.2 to
        // 0.6 with a count of 4 the points lie at 0.3, 0.4, 0.5 and 0.6, the last being the stored
        // point itself. The first point has nothing before it and is never split.
        if (previous && count > 1) {
            for (qint64 i = 1; i <= count; ++i) {
                const double t = double(i) / double(count);
                const virtual_stage::Point screen = virtual_stage::toScreen(
                    previous->x + (*x - previous->x) * t, previous->y + (*y - previous->y) * t);
                points.push_back({screen.x, screen.y, id});
            }
        } else {
            const virtual_stage::Point screen = virtual_stage::toScreen(*x, *y);
            points.push_back({screen.x, screen.y, id});
        }
        // Kept in stored fractions, since the next split interpolates before converting to the
        // screen.
        previous = virtual_stage::Point{*x, *y};
    }
    return points;
}

LoadedRoutes readRoutes(Json& playerRecord, const QString& team) {
    LoadedRoutes loaded;
    Json& list = playerRecord["routes"];
    if (!document::isRecordList(list)) return loaded;
    // Sorting comes first because the `position` values given back index the sorted list.
    Collection(list).sortBy("order");
    bool hasFirst = false;
    for (std::size_t position = 0; position < list.size(); ++position) {
        // A copy, so the text clean-up doesn't reach the stored route, though `readPoints` below
        // does sort the stored points.
        Json route = list[position];
        falseTextsToFalse(route);
        const std::optional<double> order = number(route, "order");
        const double rank = double(loaded.kept.size() + 1);
        int firstOrder = 0;
        std::vector<PointSnapshot> points = readPoints(list[position], &firstOrder);
        // At most one route of order 1 and one of order 2 get through. With orders 1, 1, 2 the
        // first is kept and the rank rises to 2, which rejects the second 1 and still admits the
        // 2. If no route of order 1 is usable, those of order 2 are rejected as well.
        const bool valid = order && *order >= rank && (*order == 1 || (*order == 2 && hasFirst)) &&
                           points.size() >= 2 && firstOrder == 1;
        if (!valid) {
            loaded.rejected.push_back(position);
            continue;
        }
        LoadedRoute kept;
        kept.position = position;
        kept.order = int(*order);
        kept.type = route.value("type", Json()).is_string() ? route["type"].get<QString>()
                                                            : QStringLiteral("normal");
        const auto colour = route.find("color");
        const std::optional<color::Rgb> parsed =
            colour != route.end() ? player_rules::parseColorText(*colour) : std::nullopt;
        // A missing or unreadable colour falls back to the team's.
        kept.color = parsed.value_or(player_rules::defaultTeamColor(team));
        kept.points = std::move(points);
        kept.id = idOf(route);
        kept.record = std::move(route);
        hasFirst = hasFirst || kept.order == 1;
        loaded.kept.push_back(std::move(kept));
    }
    return loaded;
}

// Only the first note counts, the same one `writeNote` takes its id from.
std::optional<QString> noteText(const Json& play) {
    const auto notes = play.find("notes");
    if (notes == play.end() || !notes->is_array() || notes->empty()) return std::nullopt;
    const QString text = jsonutil::text(notes->front(), "text");
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace play_records
