/*
 * Checks how plays, categories, players, routes and notes are looked up in a playbook and written
 * to it. Books are built in memory from Json, and a PlayerSnapshot stands for a player as the
 * field holds it. writePlayer puts a snapshot into the player list of a play and returns the ids
 * it used; takeIds copies these into the snapshot, so that the next write finds the same records.
 * The reading tests go the other way, from stored fractions to screen points, and pin which points
 * and routes are dropped.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "play/play_records.h"
#include "play/virtual_stage.h"

using document::Playbook;
using namespace play_records;

namespace {

Playbook playbookWith(Json plays, Json categories = Json::array()) {
    return Playbook(Json{{"name", "Book"}, {"categories", categories}, {"plays", plays}},
                    QStringLiteral("/nonexistent"));
}

// Keeps only x, so that a whole list of points can be checked with one comparison.
std::vector<double> xs(const std::vector<PointSnapshot>& points) {
    std::vector<double> out;
    for (const PointSnapshot& point : points) out.push_back(point.x);
    return out;
}

// The y of 0.1 is the one the stored points in the reading test share. Expected values are
// converted here instead of being written as pixels, so they follow toScreen if its scale changes.
double screenX(double fraction) {
    return virtual_stage::toScreen(fraction, 0.1).x;
}

// A QB with one route of two points and one pass step to itself, as the field would hand it.
PlayerSnapshot quarterback() {
    // No id is set on the player, its route, the points or the pass, so the first write has to
    // hand them out.
    PlayerSnapshot player;
    player.type = QStringLiteral("QB");
    player.team = QStringLiteral("offense");
    player.x = 500;
    player.y = 400;
    player.name = QStringLiteral("Joe");
    player.routes.push_back({.order = 1,
                             .type = QStringLiteral("normal"),
                             .color = color::Rgb{255, 0, 0},
                             .points = {{500, 400, {}}, {600, 300, {}}}});
    player.passes.push_back({.ballOrigin = 1, .moveType = 0, .passOrd = 1});
    return player;
}

// The snapshot taking back the ids of a write, as the field does.
void takeIds(PlayerSnapshot& player, const WrittenPlayer& written) {
    player.id = written.id;
    // The written ids match the snapshot by index: routeIds[r] belongs to routes[r] and
    // pointIds[r][p] to its point p. The snapshot must therefore not gain, lose or reorder
    // anything between the write and this call.
    for (std::size_t r = 0; r < player.routes.size(); ++r) {
        player.routes[r].id = written.routeIds[r];
        for (std::size_t p = 0; p < player.routes[r].points.size(); ++p)
            player.routes[r].points[p].id = written.pointIds[r][p];
    }
    for (std::size_t s = 0; s < player.passes.size(); ++s) player.passes[s].id = written.passIds[s];
}

}  // namespace

TEST(PlayRecords, FindsPlaysByExactNameInTheCategoryOrUncategorized) {
    // Categories 1 and 3 are both named Runs, and each has its own Dive. Play 4 points to category
    // 99, which is not in the list.
    Playbook book = playbookWith(Json::array({{{"id", 1}, {"name", "Dive"}, {"categoryId", 1}},
                                              {{"id", 2}, {"name", "Sweep"}, {"categoryId", 0}},
                                              {{"id", 3}, {"name", "Dive"}, {"categoryId", 3}},
                                              {{"id", 4}, {"name", "Trap"}, {"categoryId", 99}}}),
                                 Json::array({{{"id", 1}, {"name", "Runs"}},
                                              {{"id", 2}, {"name", "Pass"}},
                                              {{"id", 3}, {"name", "Runs"}}}));
    struct Case {
        std::optional<QString> name, category;
        std::optional<qint64> found;
    } cases[] = {
        // Plays are filed under the last category record of a name.
        {QStringLiteral("Dive"), QStringLiteral("Runs"), 3},
        {QStringLiteral("Dive"), QStringLiteral("Pass"), std::nullopt},
        {QStringLiteral("dive"), QStringLiteral("Runs"), std::nullopt},
        // Uncategorized plays (0, or a category that is gone) are found whatever is asked.
        {QStringLiteral("Sweep"), QStringLiteral("Pass"), 2},
        {QStringLiteral("Sweep"), std::nullopt, 2},
        {QStringLiteral("Trap"), QStringLiteral("Runs"), 4},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findPlayId(c.name, c.category, book), c.found)
            << c.name.value_or(QStringLiteral("-")).toStdString();
    // The 0 stored as category of play 2 is no longer in its record.
    EXPECT_FALSE(book.getPlay(2)->contains("categoryId"));
    // The name is matched without regard to case here, unlike in findPlayId, where dive finds
    // nothing. Asked about Pass, the answer is Runs, where a Dive is filed; asked about Runs
    // itself, there is no other category to report.
    EXPECT_EQ(otherCategoryOf(QStringLiteral("DIVE"), QStringLiteral("Pass"), book),
              QStringLiteral("Runs"));
    EXPECT_EQ(otherCategoryOf(QStringLiteral("DIVE"), QStringLiteral("Runs"), book), std::nullopt);
}

TEST(PlayRecords, EnsureCategoryAddsOnceAndDoesNotSave) {
    QTemporaryDir dir;
    Playbook book(Json{{"name", "Book"}, {"categories", Json::array({{{"name", "Runs"}}})}},
                  dir.path());
    // The stored category has no id of its own and is found as 1, so the next one added gets 2.
    EXPECT_EQ(ensureCategory(QStringLiteral("Runs"), book), 1);
    EXPECT_EQ(ensureCategory(std::nullopt, book), std::nullopt);
    const std::optional<qint64> added = ensureCategory(QStringLiteral("Pass"), book);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(ensureCategory(QStringLiteral("Pass"), book), 2);
    EXPECT_EQ(book.categories().length(), 2u);
    // The directory is real, so a save would have left a file here.
    EXPECT_FALSE(QFileInfo::exists(book.getFilePath()));
}

TEST(PlayRecords, WritingTheSamePlayAgainKeepsEveryRecordOnce) {
    Playbook book = playbookWith(Json::array({{{"id", 1}, {"name", "Dive"}}}));
    // This is a reference into the book, so the checks below see what list writes. The state to
    // compare with has to be a copy, as afterFirst is.
    Json& players = (*book.getPlay(1))["players"];
    document::Collection list(players);
    PlayerSnapshot qb = quarterback();
    const WrittenPlayer first = writePlayer(true, qb, list);
    takeIds(qb, first);
    const Json afterFirst = players;
    // The snapshot now carries the ids of the first write. With true as first argument they count
    // as ids of this very play, so its records are updated in place and not added again.
    const WrittenPlayer second = writePlayer(true, qb, list);
    EXPECT_EQ(players, afterFirst);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.routeIds, first.routeIds);
    EXPECT_EQ(second.pointIds, first.pointIds);
    EXPECT_EQ(second.passIds, first.passIds);
    ASSERT_EQ(players.size(), 1u);
    const Json& record = players[0];
    EXPECT_EQ(record["name"], "Joe");
    EXPECT_EQ(record["color"], "255,255,255");  // the offense's default
    ASSERT_EQ(record["routes"].size(), 1u);
    const Json& route = record["routes"][0];
    EXPECT_EQ(route["color"], "255,0,0");
    // Child records name their parent: the route and the pass their player, the point its route.
    // The key is playerId in a route but PlayerID in a pass.
    EXPECT_EQ(route["playerId"], first.id);
    ASSERT_EQ(route["routePoints"].size(), 2u);
    EXPECT_EQ(route["routePoints"][1]["order"], 2);
    EXPECT_EQ(route["routePoints"][1]["routeId"], route["id"]);
    ASSERT_EQ(record["playPasses"].size(), 1u);
    EXPECT_EQ(record["playPasses"][0]["PlayerID"], first.id);

    // A route taken off the field and a player gone leave the stored play too.
    qb.routes.front().deleted = true;
    writePlayer(true, qb, list);
    EXPECT_TRUE(players[0]["routes"].empty());
    // The last argument lists the written players to keep. It is empty, so the one offense record
    // goes.
    dropUnwritten(document::Collection(players), QStringLiteral("offense"), {});
    EXPECT_TRUE(players.empty());
}

TEST(PlayRecords, AFlippedSlantKeepsItsMirrorTypeWhenTheSamePlayIsSavedAgain) {
    Playbook book = playbookWith(Json::array({{{"id", 1}, {"name", "Dive"}}}));
    Json& players = (*book.getPlay(1))["players"];
    document::Collection list(players);
    PlayerSnapshot slant;
    slant.type = QStringLiteral("slant-left-E");
    slant.team = QStringLiteral("defense");
    slant.x = 28;
    slant.y = 54;
    slant.id = writePlayer(true, slant, list).id;
    // The flip changes the type and mirrors x about 512, from 28 to 996. The stored record can be
    // recognised only by the id taken from the first write.
    slant.type = QStringLiteral("slant-right-E");
    slant.x = 996;
    writePlayer(true, slant, list);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]["type"], "slant-right-E");
    EXPECT_EQ(players[0]["team"], "defense");
}

TEST(PlayRecords, WritingIntoAnotherPlayMakesNewRecords) {
    Playbook book = playbookWith(Json::array(
        {{{"id", 1}, {"name", "A"}},
         {{"id", 2}, {"name", "B"}, {"players", Json::array({{{"id", 7}, {"type", "X"}}})}}}));
    PlayerSnapshot qb = quarterback();
    document::Collection first((*book.getPlay(1))["players"]);
    document::Collection second((*book.getPlay(2))["players"]);
    takeIds(qb, writePlayer(true, qb, first));
    // With false the ids in the snapshot are not used for this play. The copy gets 8, one above
    // the 7 already there, and writing the same snapshot once more makes another record, 9,
    // instead of finding the first copy.
    const WrittenPlayer copy = writePlayer(false, qb, second);
    EXPECT_EQ(writePlayer(false, qb, second).id, 9);
    EXPECT_EQ(copy.id, 8);  // after the record already there
    EXPECT_EQ((*book.getPlay(2))["players"].size(), 3u);
    EXPECT_EQ((*book.getPlay(1))["players"].size(), 1u);
}

TEST(PlayRecords, ExpandedPointsKeepApartWhenWrittenBack) {
    // Three screen points that came from one stored point, then a point of its own.
    PlayerSnapshot qb = quarterback();
    qb.routes.front().points = {
        {500, 400, 1}, {520, 400, 5}, {540, 400, 5}, {560, 400, 5}, {580, 400, 6}};
    Playbook book = playbookWith(Json::array({{{"id", 1}, {"name", "A"}}}));
    document::Collection players((*book.getPlay(1))["players"]);
    const WrittenPlayer written = writePlayer(true, qb, players);
    // The first point with id 5 keeps it and its two repeats get new ids. These are 7 and 8
    // although 6 belongs to a later point, so a new id must clear the ids still to come as well as
    // those already written.
    EXPECT_EQ(written.pointIds.front(), (std::vector<qint64>{1, 5, 7, 8, 6}));
    EXPECT_EQ((*book.getPlay(1))["players"][0]["routes"][0]["routePoints"].size(), 5u);
}

TEST(PlayRecords, ReadsRoutePointsWithRepeatsAndCounts) {
    // Points are read by their order, not their place in the array: the second case lists order 2
    // first. Its count of 3 divides the way from 0.1 to 0.4 into three steps and gives 0.2, 0.3
    // and 0.4, the last being the point itself. Of two points with order 2 the first one, 0.2, is
    // kept.
    struct Case {
        const char* what;
        Json points;
        std::vector<double> x;  // screen
    } cases[] = {
        {"repeated orders count once",
         Json::array({{{"order", 1}, {"x", 0.1}, {"y", 0.1}},
                      {{"order", 2}, {"x", 0.2}, {"y", 0.1}},
                      {{"order", 2}, {"x", 0.9}, {"y", 0.1}},
                      {{"order", 3}, {"x", 0.3}, {"y", 0.1}}}),
         {screenX(0.1), screenX(0.2), screenX(0.3)}},
        {"a count spreads points from the previous one",
         Json::array({{{"order", 2}, {"x", 0.4}, {"y", 0.1}, {"pointCount", 3}},
                      {{"order", 1}, {"x", 0.1}, {"y", 0.1}}}),
         {screenX(0.1), screenX(0.2), screenX(0.3), screenX(0.4)}},
        {"a first point with a count gives itself",
         Json::array({{{"order", 1}, {"x", 0.1}, {"y", 0.1}, {"pointCount", 4}}}),
         {screenX(0.1)}},
        {"points without a position are skipped",
         Json::array({{{"order", 1}, {"x", 0.1}, {"y", 0.1}}, {{"order", 2}, {"x", "a"}}}),
         {screenX(0.1)}},
    };
    for (Case& c : cases) {
        Json route{{"routePoints", c.points}};
        EXPECT_EQ(xs(readPoints(route)), c.x) << c.what;
    }
    // A count as large as the document allows is held to the bound.
    Json huge{
        {"routePoints",
         Json::array({{{"order", 1}, {"x", 0.1}, {"y", 0.1}},
                      {{"order", 2}, {"x", 0.4}, {"y", 0.1}, {"pointCount", qint64(1) << 53}}})}};
    // The first point counts as one and the second adds kMaxPointCount. Unbounded, its count would
    // ask for 2^53 points.
    EXPECT_EQ(readPoints(huge).size(), std::size_t(kMaxPointCount + 1));
}

TEST(PlayRecords, RejectsRoutesTheFieldCannotDraw) {
    const Json twoPoints = Json::array(
        {{{"order", 1}, {"x", 0.1}, {"y", 0.1}}, {{"order", 2}, {"x", 0.2}, {"y", 0.2}}});
    // This list has two points like the one above, so only the missing order 1 can be the reason
    // for a rejection.
    const Json startsLate = Json::array(
        {{{"order", 2}, {"x", 0.1}, {"y", 0.1}}, {{"order", 3}, {"x", 0.2}, {"y", 0.2}}});
    const Json onePoint = Json::array({{{"order", 1}, {"x", 0.1}, {"y", 0.1}}});
    // The order is a Json and not an int so that a case can pass nullptr for a missing order.
    const auto route = [](int id, Json order, const Json& points) {
        return Json{{"id", id}, {"order", order}, {"type", "normal"}, {"routePoints", points}};
    };
    // Kept routes come back sorted, so 2, 1 is read as 1, 2, while rejected holds indexes into the
    // input array. Of two routes with order 1 the first stays and index 1 is rejected. Order 2
    // needs a route of order 1 beside it, and order 3 is rejected even with one.
    struct Case {
        const char* what;
        Json routes;
        std::vector<int> keptOrders;
        std::vector<std::size_t> rejected;
    } cases[] = {
        {"one and two", Json::array({route(1, 2, twoPoints), route(2, 1, twoPoints)}), {1, 2}, {}},
        {"two of order 1", Json::array({route(1, 1, twoPoints), route(2, 1, twoPoints)}), {1}, {1}},
        {"order 2 alone", Json::array({route(1, 2, twoPoints)}), {}, {0}},
        {"order 3", Json::array({route(1, 1, twoPoints), route(2, 3, twoPoints)}), {1}, {1}},
        {"one point", Json::array({route(1, 1, onePoint)}), {}, {0}},
        {"first point not of order 1", Json::array({route(1, 1, startsLate)}), {}, {0}},
        {"no order", Json::array({route(1, nullptr, twoPoints)}), {}, {0}},
    };
    for (Case& c : cases) {
        Json player{{"team", "defense"}, {"routes", c.routes}};
        const LoadedRoutes loaded = readRoutes(player, QStringLiteral("defense"));
        std::vector<int> orders;
        for (const LoadedRoute& kept : loaded.kept) orders.push_back(kept.order);
        EXPECT_EQ(orders, c.keptOrders) << c.what;
        EXPECT_EQ(loaded.rejected, c.rejected) << c.what;
    }
    // A route without a colour takes the team's.
    Json player{{"routes", Json::array({route(1, 1, twoPoints)})}};
    // This record has no team field, so the default colour can only come from the team passed in.
    EXPECT_EQ(readRoutes(player, QStringLiteral("defense")).kept.at(0).color,
              (color::Rgb{255, 160, 0}));
}

TEST(PlayRecords, TheNoteIsUpdatedInPlace) {
    Playbook book = playbookWith(Json::array(
        {{{"id", 1}, {"notes", Json::array({{{"id", 4}, {"text", "old"}, {"createdAt", "then"}}})}},
         {{"id", 2}}}));
    EXPECT_TRUE(writeNote(book, 1, QStringLiteral("new")));
    const Json& notes = (*book.getPlay(1))["notes"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["id"], 4);
    EXPECT_EQ(notes[0]["text"], "new");
    EXPECT_EQ(notes[0]["createdAt"], "then");
    EXPECT_EQ(noteText(*book.getPlay(1)), QStringLiteral("new"));
    // Play 2 has no notes yet, so a record is made even for an empty text.
    EXPECT_TRUE(writeNote(book, 2, QString()));
    EXPECT_EQ((*book.getPlay(2))["notes"].size(), 1u);
    EXPECT_EQ(noteText(*book.getPlay(2)), std::nullopt);  // an empty note is none
    // There is no play 9 to hold the note, which is reported as false.
    EXPECT_FALSE(writeNote(book, 9, QStringLiteral("x")));
}

TEST(PlayRecords, ANewCategoryIsNamedApartFromTheFirstNewOne) {
    // The plain name is used while it is free. Once taken, it gets the first four hex digits of
    // the hash over both numbers written one after the other. As the numbers are arguments, the
    // result is the same on each run.
    EXPECT_EQ(newCategoryName({QStringLiteral("Runs")}, 1700000000, 5),
              QStringLiteral("New Category"));
    // MD4 of "17000000005" is 09f608f85fa114cf709e0a286db3905e.
    EXPECT_EQ(newCategoryName({QStringLiteral("New Category")}, 1700000000, 5),
              QStringLiteral("New Category-09f6"));
}
