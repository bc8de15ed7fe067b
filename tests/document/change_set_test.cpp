/*
 * Checks how two versions of a playbook are reduced to a change set and how a change set is merged
 * back. The round trip runs through difference() and apply(), with baseDocument() as its starting
 * point; mergeStored() is tested apart, because it also hands out ids, fills in references and
 * drops the marks. changedFields() is held against difference() as its model. In change sets,
 * `_new` marks an added element and `_delete` a removed one, and elements are matched by `id`,
 * passes by PlayerID and PassOrd.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/change_set.h"

namespace {

// Works on its own copy and takes out `_new` alone. A `_delete` left behind by a merge would stay
// and make the comparison with the expected document fail.
Json withoutMarks(Json value) {
    if (value.is_object()) {
        value.erase("_new");
        for (auto& [key, child] : value.items()) child = withoutMarks(child);
    } else if (value.is_array()) {
        for (auto& child : value) child = withoutMarks(child);
    }
    return value;
}

bool hasMark(const Json& value) {
    if (value.is_object()) {
        if (value.contains("_new") || value.contains("_delete")) return true;
        for (const auto& [key, child] : value.items())
            if (hasMark(child)) return true;
    } else if (value.is_array()) {
        for (const auto& child : value)
            if (hasMark(child)) return true;
    }
    return false;
}

Json point(int id, int routeId, double x) {
    return {{"id", id}, {"order", id}, {"routeId", routeId}, {"x", x}, {"y", 0.5}};
}

// The id equals the step here, so a test that must tell the two apart changes the ids first.
Json pass(int playerId, int ord, double x) {
    return {{"id", ord},     {"PassOrd", ord}, {"PlayerID", playerId},
            {"moveType", 2}, {"TargetX", x},   {"TargetY", 0.3}};
}

// Two plays, players with routes, points, passes and a note: every depth of a document.
Json baseDocument() {
    // Built from the inside out, since a Json value is copied into the one around it. Player 7 and
    // play 2 carry empty lists.
    Json route = {{"id", 1},
                  {"playerId", 5},
                  {"order", 1},
                  {"type", "normal"},
                  {"routePoints", {point(1, 1, 0.1), point(2, 1, 0.2), point(3, 1, 0.3)}}};
    Json player5 = {{"id", 5},
                    {"type", "WR"},
                    {"team", "offense"},
                    {"x", 0.4},
                    {"y", 0.6},
                    {"routes", {route}},
                    {"playPasses", {pass(5, 1, 0.4), pass(5, 2, 0.5)}}};
    Json player7 = {{"id", 7},
                    {"type", "QB"},
                    {"team", "offense"},
                    {"x", 0.5},
                    {"y", 0.7},
                    {"routes", Json::array()},
                    {"playPasses", Json::array()}};
    Json play1 = {{"id", 1},
                  {"name", "Slant"},
                  {"categoryId", 1},
                  {"players", {player5, player7}},
                  {"notes", {{{"id", 1}, {"text", "watch the safety"}}}}};
    Json play2 = {{"id", 2}, {"name", "Dive"}, {"players", Json::array()}};
    return {{"id", 42},
            {"name", "Book"},
            {"categories", {{{"id", 1}, {"name", "Red zone"}}}},
            {"plays", {play1, play2}}};
}

TEST(ChangeSet, EqualRecordsHaveNoDifferenceAndOnePlainFieldIsAllThatIsListed) {
    Json doc = baseDocument();
    EXPECT_FALSE(change_set::difference(doc, doc));

    Json renamed = doc;
    renamed["plays"][1]["name"] = "Power";
    auto diff = change_set::difference(doc, renamed);
    ASSERT_TRUE(diff);
    // The ids stay in although they did not change: a merge needs them to find the element. Play 1
    // and the unchanged fields of play 2 are left out.
    EXPECT_EQ(*diff, Json::parse(R"({"id":42,"plays":[{"id":2,"name":"Power"}]})"));
}

TEST(ChangeSet, ChangesAtEveryDepthAreListedAndMergeBackToTheNewVersion) {
    const Json oldDoc = baseDocument();
    Json newDoc = oldDoc;
    newDoc["categories"].push_back({{"id", 2}, {"name", "Goal line"}});
    auto& play1 = newDoc["plays"][0];
    play1["name"] = "Slant Z";
    // References into the lists: push_back may move a list's elements, so the edits through `wr`
    // come before the new player is added, and those through `play1` before the new play.
    auto& wr = play1["players"][0];
    wr["routes"][0]["routePoints"][1]["x"] = 0.25;                        // changed point
    wr["routes"][0]["routePoints"].erase(2);                              // removed point
    wr["playPasses"].erase(1);                                            // removed pass 2
    wr["playPasses"][0]["TargetX"] = 0.45;                                // changed pass 1
    play1["players"].erase(1);                                            // removed player
    play1["players"].push_back({{"id", 8}, {"type", "TE"}, {"x", 0.1}});  // new player
    play1["notes"][0]["text"] = "watch the corner";                       // changed note
    newDoc["plays"].erase(1);                                             // removed play
    newDoc["plays"].push_back({{"id", 3}, {"name", "Screen"}});           // new play

    auto diff = change_set::difference(oldDoc, newDoc);
    ASSERT_TRUE(diff);
    // Changed and new elements come in the order of the new version, removals after them: play 1,
    // play 3, then the removed play 2.
    const Json& plays = (*diff)["plays"];
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[1], Json::parse(R"({"id":3,"name":"Screen","_new":true})"));
    EXPECT_EQ(plays[2], Json::parse(R"({"id":2,"_delete":true})"));
    const Json& players = plays[0]["players"];
    EXPECT_EQ(players[1]["_new"], true);
    EXPECT_EQ(players[2], Json::parse(R"({"id":7,"_delete":true})"));
    EXPECT_EQ(players[0]["playPasses"], Json::parse(R"([{"PassOrd":1,"PlayerID":5,"TargetX":0.45},
                              {"PlayerID":5,"PassOrd":2,"_delete":true}])"));
    EXPECT_EQ(players[0]["routes"][0]["routePoints"],
              Json::parse(R"([{"id":2,"x":0.25},{"id":3,"_delete":true}])"));
    EXPECT_EQ((*diff)["categories"], Json::parse(R"([{"id":2,"name":"Goal line","_new":true}])"));

    // The `_new` marks of added elements are taken off first, as newDoc has none. Lists compare in
    // order, which also pins where additions land: at the end.
    EXPECT_EQ(withoutMarks(change_set::apply(oldDoc, *diff)), newDoc);
}

TEST(ChangeSet, PassesAreMatchedByPlayerAndStepNotById) {
    const Json oldDoc = baseDocument();
    Json newDoc = oldDoc;
    // Same steps under other ids: matched by PlayerID and PassOrd, so only the id changes.
    for (auto& p : newDoc["plays"][0]["players"][0]["playPasses"]) p["id"] = 100;
    auto diff = change_set::difference(oldDoc, newDoc);
    ASSERT_TRUE(diff);
    // Both passes now have id 100, which could not tell them apart. Matching by id would have
    // found neither and listed two additions and two removals.
    EXPECT_EQ((*diff)["plays"][0]["players"][0]["playPasses"],
              Json::parse(R"([{"PassOrd":1,"PlayerID":5,"id":100},
                              {"PassOrd":2,"PlayerID":5,"id":100}])"));

    Json removeStep2 = Json::parse(R"({"id":42,"plays":[{"id":1,"players":[{"id":5,
        "playPasses":[{"PlayerID":5,"PassOrd":2,"_delete":true}]}]}]})");
    Json merged = change_set::apply(oldDoc, removeStep2);
    const Json& passes = merged["plays"][0]["players"][0]["playPasses"];
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0], pass(5, 1, 0.4));
}

TEST(ChangeSet, ElementsWithoutKeysAndRemovalsOfMissingElementsTouchNothing) {
    const Json oldDoc = baseDocument();
    Json changes = Json::parse(R"({"plays":[{"name":"No id"},{"id":99,"_delete":true}]})");
    Json merged = change_set::apply(oldDoc, changes);
    // Two stored plays and the one without an id, which matches nothing and is appended. The
    // removal of 99 finds no play and adds none.
    ASSERT_EQ(merged["plays"].size(), 3u);
    EXPECT_EQ(merged["plays"][0]["name"], "Slant");
    // apply() makes up no id; that is left to mergeStored().
    EXPECT_EQ(merged["plays"][2], Json::parse(R"({"name":"No id"})"));
}

TEST(ChangeSet, StoredMergeGivesNewRecordsFreshIdsAndReferencesFromWhereTheyStand) {
    const Json stored = baseDocument();
    // As the app uploads it: new records without their local ids, marked _new.
    Json changes = Json::parse(R"({"id":42,"plays":[
      {"id":1,"players":[
        {"_new":true,"type":"TE","x":0.2,"routes":[
           {"_new":true,"order":1,"routePoints":[{"order":1,"x":0.2},{"order":2,"x":0.3}]}],
         "playPasses":[{"_new":true,"PassOrd":3,"moveType":2}]},
        {"id":5,"routes":[{"id":1,"routePoints":[{"id":3,"_delete":true},{"_new":true,"order":4}]},
                          {"_new":true,"order":2,"routePoints":[{"order":1}]}],
         "playPasses":[{"_new":true,"PassOrd":2,"PlayerID":77,"TargetX":0.9}]}]},
      {"_new":true,"name":"Screen","players":[{"type":"RB","routes":[{"order":1}]}]}]})");

    Json merged = change_set::mergeStored(stored, changes);
    EXPECT_FALSE(hasMark(merged));
    const Json& players = merged["plays"][0]["players"];
    ASSERT_EQ(players.size(), 3u);
    const Json& te = players[2];
    // The players were 5 and 7, so the next id is 8. The new player stands last although the
    // change set lists it first.
    EXPECT_EQ(te["id"], 8);
    // Ids count within their own list: the new player's first route is 1 even though player 5 has
    // a route 1. The reference to the player comes from the id just given.
    EXPECT_EQ(te["routes"][0]["id"], 1);
    EXPECT_EQ(te["routes"][0]["playerId"], 8);
    EXPECT_EQ(te["routes"][0]["routePoints"][1]["id"], 2);
    EXPECT_EQ(te["routes"][0]["routePoints"][1]["routeId"], 1);
    EXPECT_EQ(te["playPasses"][0]["PlayerID"], 8);
    EXPECT_EQ(te["playPasses"][0]["id"], 1);

    const Json& wr = players[0];
    ASSERT_EQ(wr["routes"].size(), 2u);
    EXPECT_EQ(wr["routes"][1]["id"], 2);
    EXPECT_EQ(wr["routes"][1]["playerId"], 5);
    EXPECT_EQ(wr["routes"][1]["routePoints"][0]["routeId"], 2);
    const Json& points = wr["routes"][0]["routePoints"];
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2]["id"], 3);  // fresh id after the removal of point 3: max + 1
    // Shows that this is the added point and not the removed one, which had order 3.
    EXPECT_EQ(points[2]["order"], 4);
    // A new step 2 of player 5 lands on the existing step 2 instead of duplicating the key.
    ASSERT_EQ(wr["playPasses"].size(), 2u);
    EXPECT_EQ(wr["playPasses"][1]["TargetX"], 0.9);
    // The change said 77, but the player it stands under decides. With 5 filled in, the key is
    // player 5, step 2, and that pass exists.
    EXPECT_EQ(wr["playPasses"][1]["PlayerID"], 5);

    const Json& screen = merged["plays"][2];
    EXPECT_EQ(screen["id"], 3);
    // The player inside a new play has no mark of its own and still gets an id, to which its route
    // then refers.
    EXPECT_EQ(screen["players"][0]["id"], 1);
    EXPECT_EQ(screen["players"][0]["routes"][0]["playerId"], 1);
    EXPECT_EQ(merged["plays"][1], stored["plays"][1]);
}

TEST(ChangeSet, RepeatedAndAddedKeysAreMatchedInListOrder) {
    // Read in list order: the removal takes "a", the next id 1 then meets "b" and turns it into
    // "c". The first 7 is added, and the second finds that addition and overwrites it.
    const Json stored = Json::parse(R"({"plays":[{"id":1,"n":"a"},{"id":1,"n":"b"}]})");
    const Json changes = Json::parse(R"({"plays":[{"id":1,"_delete":true},{"id":1,"n":"c"},
                                                 {"id":7,"n":"new"},{"id":7,"n":"newer"}]})");
    EXPECT_EQ(change_set::apply(stored, changes),
              Json::parse(R"({"plays":[{"id":1,"n":"c"},{"id":7,"n":"newer"}]})"));
}

TEST(ChangeSet, StoredMergeCountsIdsInSixtyFourBits) {
    // The first two results lie beyond the 32-bit limits, signed and unsigned. In the last three
    // cases the huge id is skipped and 4 + 1 = 5 is given; adding 1 to 9223372036854775807 would
    // overflow.
    const struct {
        const char* stored;
        Json expected;
    } cases[] = {
        {R"([{"id":2147483647}])", 2147483648LL},
        {R"([{"id":4294967296},{"id":3}])", 4294967297LL},
        // Ids no document can hold are passed over rather than counted on.
        {R"([{"id":9223372036854775807},{"id":4}])", 5},
        {R"([{"id":18446744073709551615},{"id":4}])", 5},
        {R"([{"id":1e300},{"id":4}])", 5},
    };
    for (const auto& c : cases) {
        Json stored = {{"plays", Json::parse(c.stored)}};
        Json merged = change_set::mergeStored(stored, Json::parse(R"({"plays":[{"_new":true}]})"));
        EXPECT_EQ(merged["plays"].back()["id"], c.expected) << c.stored;
    }
}

TEST(ChangeSet, AStoredPassKeepsItsIdWhateverIdAChangeOfItNames) {
    const Json stored = baseDocument();
    // Passes are matched by player and step; an id from the app's side would collide with the
    // id of the player's other pass.
    const Json changes = Json::parse(R"({"plays":[{"id":1,"players":[{"id":5,
        "playPasses":[{"PassOrd":1,"PlayerID":5,"id":2,"TargetX":0.9}]}]}]})");
    const Json merged = change_set::mergeStored(stored, changes);
    const Json& passes = merged["plays"][0]["players"][0]["playPasses"];
    ASSERT_EQ(passes.size(), 2u);
    // The rest of the change is taken; the id is not, or both passes would have id 2.
    EXPECT_EQ(passes[0]["id"], 1);
    EXPECT_EQ(passes[0]["TargetX"], 0.9);
    EXPECT_EQ(passes[1]["id"], 2);
}

}  // namespace

// changedFields gives what difference gives, ignoring the named top-level fields; elements a
// fingerprint vouches for are not looked at, and only top-level list elements are asked about.
TEST(ChangeSet, ChangedFieldsMatchTheDifferenceAndPassOverWhatIsVouchedFor) {
    const Json base = Json::parse(R"({"id": 7, "name": "Book", "updatedAt": "t1",
        "categories": [{"id": 1, "name": "Run"}],
        "plays": [{"id": 1, "name": "A", "players": [{"id": 1, "x": 0.1}]},
                  {"id": 2, "name": "B", "players": [{"id": 1, "x": 0.2}]},
                  {"id": 3, "name": "C", "playPasses": [{"PlayerID": 1, "PassOrd": 1}]}]})");
    // Edits a fresh copy of `base`, so the cases do not build on one another.
    const auto edited = [&](const std::function<void(Json&)>& edit) {
        Json copy = base;
        edit(copy);
        return copy;
    };
    // In turn: no change, a nested field, a removal, an addition, a pass, two top-level fields at
    // once, an emptied list, and a new order with an edit.
    const Json cases[] = {
        base,
        edited([](Json& d) { d["plays"][1]["players"][0]["x"] = 0.5; }),
        edited([](Json& d) { d["plays"].erase(0); }),
        edited([](Json& d) {
            d["plays"].push_back({{"id", 9}, {"name", "New"}});
        }),
        edited([](Json& d) { d["plays"][2]["playPasses"][0]["TargetX"] = 0.3; }),
        edited([](Json& d) {
            d["categories"][0]["name"] = "Pass";
            d["name"] = "Renamed";
        }),
        edited([](Json& d) { d["plays"] = Json::array(); }),
        edited([](Json& d) {
            std::swap(d["plays"][0], d["plays"][2]);
            d["plays"][1]["name"] = "B2";
        }),
    };
    for (const Json& after : cases) {
        EXPECT_EQ(change_set::changedFields(base, after), change_set::difference(base, after))
            << after.dump();
    }
    // The time alone is no change when ignored.
    Json stamped = base;
    stamped["updatedAt"] = "t2";
    EXPECT_TRUE(change_set::difference(base, stamped));
    EXPECT_FALSE(change_set::changedFields(base, stamped, {"updatedAt"}));

    // A vouched-for pair is passed over even when it differs (the caller's promise); nested lists
    // and other elements are compared as always.
    Json moved = base;
    moved["plays"][0]["name"] = "A2";
    moved["plays"][1]["name"] = "B2";
    std::vector<std::string> asked;
    const auto changes = change_set::changedFields(
        base, moved, {}, [&](std::string_view list, const Json& a, const Json&) {
            // Notes the old version's name, so play 1 appears as A and not A2.
            asked.push_back(std::string(list) + ":" + a["name"].get<std::string>());
            return a["id"] == 1;
        });
    ASSERT_TRUE(changes);
    // Play 1 differs too but was vouched for, so play 2 is the one listed.
    EXPECT_EQ((*changes)["plays"], Json::parse(R"([{"id": 2, "name": "B2"}])"));
    // One question per pair in the top-level lists, equal ones included; nothing from `players` or
    // `playPasses` is asked about.
    EXPECT_EQ(asked, (std::vector<std::string>{"categories:Run", "plays:A", "plays:B", "plays:C"}));
}

TEST(ChangeSet, AddsElementsFindsANewMarkAtAnyDepth) {
    // An id and changed fields without a mark are an edit, not an addition.
    EXPECT_FALSE(
        change_set::addsElements(Json::parse(R"({"id": 1, "plays": [{"id": 2, "x": 1}]})")));
    EXPECT_TRUE(change_set::addsElements(
        Json::parse(R"({"plays": [{"id": 2, "players": [{"id": 4, "_new": true}]}]})")));
    EXPECT_TRUE(
        change_set::addsElements(Json::parse(R"({"plays": [{"name": "N", "_new": true}]})")));
}
