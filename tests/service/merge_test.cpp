/*
 * Checks how a running service merges uploaded change sets into stored playbooks. Each test
 * registers its users over HTTP, creates a playbook, uploads partial JSON documents to it with
 * PUT, and compares the answers and later GETs with the expected merge. The sequential tests
 * follow ids, timestamps and nested records through one merge at a time; the threaded ones let two
 * clients, on one server or on two servers over the same database, upload at once and count what
 * is left after both threads are joined. Where two servers take part, the second client borrows
 * the first one's session token.
 */
#include <set>
#include <thread>

#include "document/change_set.h"
#include "service_fixture.h"

using namespace service_test;

namespace {

class MergeTest : public ServiceTest {
protected:
    // A playbook of ann's holding one play with two players, routes, points, passes and a note.
    std::string makeBook(Client& ann) {
        // The service chooses the playbook's id, so the path is built from the answer to the POST.
        // It has no leading "/api/" because Client puts that in front of each path.
        Answer created = ann.post("playbooks", {{"name", "Book"}});
        const std::string path = "playbooks/" + std::to_string(created.body["id"].get<qint64>());
        // None of these records brings an id. The tests rely on the service numbering each list
        // from 1: the WR is player 1, the QB player 2, and the first route holds points 1, 2 and
        // 3. Passes are told apart by PassOrd instead.
        Answer filled = ann.put(path, Json::parse(R"({"plays":[{"_new":true,"name":"Slant",
          "players":[
            {"type":"WR","x":0.4,"routes":[
               {"order":1,"type":"normal","routePoints":[{"order":1,"x":0.1},{"order":2,"x":0.2},{"order":3,"x":0.3}]},
               {"order":2,"type":"normal","routePoints":[{"order":1,"x":0.3},{"order":2,"x":0.35}]}],
             "playPasses":[{"PassOrd":2,"moveType":4,"TargetX":0.3},{"PassOrd":3,"moveType":2,"TargetX":0.4}]},
            {"type":"QB","x":0.5,"playPasses":[{"PassOrd":1,"moveType":0}]}],
          "notes":[{"text":"watch the safety"}]}]})"));
        // An ASSERT can only be used in a function returning void, so a failed fill is recorded
        // here and the path is returned all the same.
        EXPECT_EQ(filled.status, 200) << filled.body.dump();
        return path;
    }

    // Another instance on the same database.
    std::unique_ptr<service::Server> secondInstance() {
        // The copied configuration keeps the same database. Port 0 has the system pick a free
        // port, since the first server still holds its own.
        service::ServiceConfig config = server->config();
        config.port = 0;
        auto other = std::make_unique<service::Server>(config);
        EXPECT_TRUE(other->start(nullptr));
        return other;
    }
};

TEST_P(MergeTest, ChangeSetsFromTheAppChangeAddAndRemoveRecordsAtEveryDepth) {
    Client ann = user("ann");
    const std::string path = makeBook(ann);
    const Json before = ann.get(path).body;

    // The coach edits a copy; the app uploads the difference.
    Json after = before;
    // Both references point into arrays of `after`, and a push_back on such an array may move its
    // elements. So each edit through `wr` comes before the new player is added, and each edit
    // through `play` before the new play is.
    Json& play = after["plays"][0];
    Json& wr = play["players"][0];
    wr["x"] = 0.45;                                 // changed player
    // The third point is edited while its index is still 2; once the middle point is erased it
    // sits at index 1.
    wr["routes"][0]["routePoints"][2]["x"] = 0.33;  // changed point
    wr["routes"][0]["routePoints"].erase(1);        // removed point
    wr["routes"].erase(1);                          // removed route
    wr["playPasses"].erase(1);                      // removed pass (step 3)
    wr["playPasses"][0]["TargetX"] = 0.31;          // changed pass
    // The ids 77, 5 and 9 are made up by the client. PlayerID 77 in the pass refers to the new
    // player, so the service has to rewrite it together with the id it assigns.
    play["players"].push_back(
        {{"id", 77},
         {"type", "TE"},
         {"x", 0.2},  // new player, local id
         {"routes", {{{"id", 5}, {"order", 1}, {"routePoints", {{{"id", 9}, {"order", 1}}}}}}},
         {"playPasses", {{{"PassOrd", 4}, {"PlayerID", 77}, {"moveType", 2}}}}});
    play["notes"][0]["text"] = "watch the corner";                     // changed note
    after["categories"].push_back({{"id", 1}, {"name", "Red zone"}});  // new category
    after["plays"].push_back({{"id", 2}, {"name", "Dive"}});           // new play
    auto changes = change_set::difference(before, after);
    ASSERT_TRUE(changes);

    // Only the difference is sent, so the untouched fields checked below can come only from the
    // stored playbook.
    Answer merged = ann.put(path, *changes);
    ASSERT_EQ(merged.status, 200) << merged.body.dump();
    const Json& stored = merged.body;
    const Json& sPlay = stored["plays"][0];
    const Json& sWr = sPlay["players"][0];
    EXPECT_EQ(sWr["x"], 0.45);
    ASSERT_EQ(sWr["routes"].size(), 1u);
    // Removing point 2 renumbers nothing: the last point keeps id 3 and order 3 although it is now
    // second in the list.
    EXPECT_EQ(
        sWr["routes"][0]["routePoints"],
        Json::parse(
            R"([{"id":1,"order":1,"x":0.1,"routeId":1},{"id":3,"order":3,"x":0.33,"routeId":1}])"));
    ASSERT_EQ(sWr["playPasses"].size(), 1u);
    EXPECT_EQ(sWr["playPasses"][0]["TargetX"], 0.31);
    EXPECT_EQ(sWr["playPasses"][0]["PassOrd"], 2);
    const Json& te = sPlay["players"][2];
    EXPECT_EQ(te["id"], 3) << "a new record gets the next id of its list, not its local one";
    // Nested lists are numbered on their own, so local route 5 becomes 1 in the new player's list.
    // The references follow the assigned ids: playerId and PlayerID turn from 77 into 3, and
    // routeId from 5 into 1.
    EXPECT_EQ(te["routes"][0]["id"], 1);
    EXPECT_EQ(te["routes"][0]["playerId"], 3);
    EXPECT_EQ(te["routes"][0]["routePoints"][0]["routeId"], 1);
    EXPECT_EQ(te["playPasses"][0]["PlayerID"], 3);
    EXPECT_EQ(sPlay["notes"][0]["text"], "watch the corner");
    EXPECT_EQ(stored["categories"], Json::parse(R"([{"id":1,"name":"Red zone"}])"));
    EXPECT_EQ(stored["plays"][1]["name"], "Dive");
    EXPECT_EQ(stored["plays"][1]["id"], 2);
    // The timestamps are compared as text, which gives time order only while their format is fixed
    // in width and runs from year to fraction. The merge must also move the timestamp strictly
    // forward.
    EXPECT_GT(stored["updatedAt"].get<std::string>(), before["updatedAt"].get<std::string>());
    EXPECT_EQ(ann.get(path).body, stored);

    // Deleting whole subtrees: a player with everything under it, then the play.
    Json drop = Json::parse(R"({"plays":[{"id":1,"players":[{"id":1,"_delete":true}]},
                                         {"id":2,"_delete":true}]})");
    Answer dropped = ann.put(path, drop);
    ASSERT_EQ(dropped.status, 200);
    ASSERT_EQ(dropped.body["plays"].size(), 1u);
    // Of three players the WR goes, which leaves the QB, now first, and the added TE.
    EXPECT_EQ(dropped.body["plays"][0]["players"].size(), 2u);
    EXPECT_EQ(dropped.body["plays"][0]["players"][0]["type"], "QB");
}

TEST_P(MergeTest, TwoCoachesUploadingAtTheSameMomentBothKeepTheirChanges) {
    Client ann = user("ann");
    Client bob = user("bob");
    const std::string path = makeBook(ann);
    // Bob may write to ann's playbook only through this sharing, so it has to be stored before his
    // thread starts. The id comes from the map that user() fills.
    ASSERT_EQ(
        ann.put(path, {{"sharings", {{{"withUser", ids["bob"]}, {"permission", "Can edit"}}}}})
            .status,
        200);
    constexpr int kEach = 12;
    // Each thread gets a client and a status vector of its own, and the shared path is only read.
    // The vectors are looked at after the joins, so no lock is needed.
    auto coach = [&](Client& c, const std::string& who, std::vector<int>& statuses) {
        for (int i = 0; i < kEach; ++i) {
            Json changes = {{"plays", {{{"_new", true}, {"name", who + std::to_string(i)}}}}};
            // Both also change the same existing play, each a field of its own.
            changes["plays"].push_back({{"id", 1}, {who + "Field", i}});
            statuses.push_back(c.put(path, changes).status);
        }
    };
    std::vector<int> annStatuses, bobStatuses;
    std::thread first([&] { coach(ann, "ann", annStatuses); });
    std::thread second([&] { coach(bob, "bob", bobStatuses); });
    first.join();
    second.join();
    for (int s : annStatuses) EXPECT_EQ(s, 200);
    for (int s : bobStatuses) EXPECT_EQ(s, 200);

    const Json stored = ann.get(path).body;
    ASSERT_EQ(stored["plays"].size(), size_t(1 + 2 * kEach));
    std::set<std::string> names;
    std::set<qint64> playIds;
    for (const Json& p : stored["plays"]) {
        names.insert(p["name"].get<std::string>());
        playIds.insert(p["id"].get<qint64>());
    }
    // The names are "Slant", ann0 to ann11 and bob0 to bob11, 25 in all. A lost upload would make
    // the list shorter, and one stored twice would make this set smaller than the list.
    EXPECT_EQ(names.size(), size_t(1 + 2 * kEach));
    EXPECT_EQ(playIds.size(), size_t(1 + 2 * kEach)) << "ids stay unique within the list";
    // A client waits for each answer before its next upload, so its field ends at 11. Both fields
    // surviving on play 1 shows that a record is merged field by field and not replaced.
    EXPECT_EQ(stored["plays"][0]["annField"], kEach - 1);
    EXPECT_EQ(stored["plays"][0]["bobField"], kEach - 1);
}

TEST_P(MergeTest, TwoInstancesOnOneDatabaseSeeEachOthersChanges) {
    Client annA = user("ann");
    const std::string path = makeBook(annA);
    const auto other = secondInstance();
    Client annB(other->port());
    // Sessions have to be valid on both instances: this token was issued by the first and is now
    // sent to the second.
    annB.token = annA.token;

    // Each instance has read (and cached) the playbook before the other one changes it.
    ASSERT_EQ(annB.get(path).body["plays"].size(), 1u);
    ASSERT_EQ(annA.put(path, Json::parse(R"({"plays":[{"_new":true,"name":"From A"}]})")).status,
              200);
    const Json seenByB = annB.get(path).body;
    ASSERT_EQ(seenByB["plays"].size(), 2u);
    EXPECT_EQ(seenByB["plays"][1]["name"], "From A");
    // If B merged into the copy it read at the start, "From A" would vanish and the count below
    // would be 1.
    ASSERT_EQ(annB.put(path, Json::parse(R"({"plays":[{"id":1,"name":"Renamed by B"}]})")).status,
              200);
    const Json seenByA = annA.get(path).body;
    EXPECT_EQ(seenByA["plays"][0]["name"], "Renamed by B");
    EXPECT_EQ(seenByA["plays"].size(), 2u);
    EXPECT_EQ(seenByA, annB.get(path).body);
}

TEST_P(MergeTest, TwoInstancesMergingIntoOnePlaybookAtOnceLoseNothing) {
    Client annA = user("ann");
    const std::string path = makeBook(annA);
    const auto other = secondInstance();
    Client annB(other->port());
    annB.token = annA.token;
    // Each instance merges outside the database's lock and writes only onto the revision it
    // merged into, so one of two racing writes merges again instead of overwriting.
    constexpr int kEach = 15;
    // Every PUT must answer 200, so a merge that has to be repeated after a lost race may not show
    // up as an error at the client.
    auto upload = [&](Client& c, const std::string& who) {
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(
                c.put(path, {{"plays", {{{"_new", true}, {"name", who + std::to_string(i)}}}}})
                    .status,
                200);
    };
    std::thread first([&] { upload(annA, "A"); });
    std::thread secondUploads([&] { upload(annB, "B"); });
    first.join();
    secondUploads.join();
    const Json stored = annA.get(path).body;
    std::set<qint64> playIds;
    for (const Json& p : stored["plays"]) playIds.insert(p["id"].get<qint64>());
    // One play from makeBook and 15 from each side make 31. Two instances numbering from the same
    // highest id would leave 31 plays but fewer distinct ids.
    EXPECT_EQ(stored["plays"].size(), size_t(1 + 2 * kEach));
    EXPECT_EQ(playIds.size(), size_t(1 + 2 * kEach));
    EXPECT_EQ(annB.get(path).body, stored);
}

TEST_P(MergeTest, AnUploadThatPrefersAMinimalAnswerGetsTheSummaryAndStoresTheSame) {
    Client ann = user("ann");
    Answer created = ann.post("playbooks", {{"name", "Book"}});
    const std::string path = "/api/playbooks/" + std::to_string(created.body["id"].get<qint64>());
    // Client keeps only the status and body of an answer, while this test also reads a response
    // header. It therefore uses httplib directly, with "/api/" in the path; substr(5) takes those
    // five characters off again for Client.
    httplib::Client raw("127.0.0.1", server->port());
    // The Prefer header lists two preferences, so return=minimal has to be found inside a list and
    // not only as the whole value.
    const httplib::Headers minimal{{"Accept-Version", "2.0.0"},
                                   {"Vantrel-Application-Id", kAppId},
                                   {"Vantrel-Session-Id", ann.token},
                                   {"Prefer", "handling=lenient, return=minimal"}};
    const Json upload = {{"plays", {{{"name", "Slant"}, {"_new", true}}}}};
    auto answered = raw.Put(path, minimal, upload.dump(), "application/json");
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->status, 200) << answered->body;
    EXPECT_EQ(answered->get_header_value("Preference-Applied"), "return=minimal");
    const Json summary = Json::parse(answered->body);
    EXPECT_FALSE(summary.contains("plays")) << summary.dump();

    // The stored playbook, as a get and an answer without the preference show it.
    Answer stored = ann.get(path.substr(5));
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body["updatedAt"], summary["updatedAt"]);
    EXPECT_EQ(stored.body["id"], summary["id"]);
    ASSERT_EQ(stored.body["plays"].size(), 1u);
    EXPECT_EQ(stored.body["plays"][0]["name"], "Slant");
    Answer whole = ann.put(path.substr(5), {{"plays", {{{"name", "Post"}, {"_new", true}}}}});
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body["plays"].size(), 2u);
}

// Without the service fields: what a client merges its change set into.
Json contentPart(Json playbook) {
    // The playbook is taken by value, so the caller's copy keeps its fields. Erasing a field that
    // is absent does nothing.
    for (const char* field : {"id", "name", "updatedAt", "owner", "ownerId", "shared", "sharings"})
        playbook.erase(field);
    return playbook;
}

TEST_P(MergeTest, AMinimalAnswerNamesTheVersionMergedIntoSoTheClientCanMergeItself) {
    Client ann = user("ann");
    const std::string path = makeBook(ann);
    Json copy = ann.get(path).body;  // the client's confirmed copy
    // From here on the preference goes out with the GETs as well, and those must still bring the
    // whole playbook.
    ann.preferMinimal = true;
    // The changes build on one another: "Dive" from the first becomes play 2, which the second
    // deletes. The second also deletes a background although the playbook has none, and this must
    // still answer 200.
    const Json changes[] = {
        Json::parse(R"({"plays":[{"id":1,"name":"Slant 2","players":[{"id":1,"x":0.6,
            "routes":[{"id":1,"routePoints":[{"id":2,"_delete":true},{"_new":true,"x":0.9}]}]}]},
            {"_new":true,"name":"Dive"}],"categories":[{"_new":true,"name":"Short"}]})"),
        Json::parse(
            R"({"plays":[{"id":2,"_delete":true}],"backgrounds":[{"id":3,"_delete":true}]})"),
        Json::parse(R"({"name":"Renamed","plays":[{"id":1,"categoryId":1}]})"),
    };
    for (const Json& change : changes) {
        const Answer a = ann.put(path, change);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        EXPECT_FALSE(a.body.contains("plays"));
        // Nobody else writes here, so the version merged into is the one the client holds. That
        // equality is what allows a client to apply its change to its own copy.
        EXPECT_EQ(a.body["basedOn"], copy["updatedAt"]) << change.dump();
        EXPECT_EQ(a.body["exact"], true);
        EXPECT_GT(a.body["updatedAt"].get<std::string>(), copy["updatedAt"].get<std::string>());
        const Json stored = ann.get(path).body;
        Json mine = change_set::mergeStored(contentPart(copy), change);
        // The third change carries a name, which can end up in the merged copy, while contentPart
        // leaves it out on the other side. The name is compared with the summary's instead.
        mine.erase("name");
        EXPECT_EQ(mine, contentPart(stored)) << change.dump();
        EXPECT_EQ(a.body["name"], stored["name"]);
        copy = stored;
    }
    EXPECT_EQ(copy["name"], "Renamed");

    // Answered again from its upload id, nothing was merged into anything.
    ann.uploadId = "u1";
    const Json added = Json::parse(R"({"plays":[{"_new":true,"name":"Post"}]})");
    const Answer first = ann.put(path, added);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["basedOn"], copy["updatedAt"]);
    // The id and the body are the same as before. Merging them again would add a second "Post" and
    // move updatedAt on.
    const Answer again = ann.put(path, added);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["updatedAt"], first.body["updatedAt"]);
    EXPECT_FALSE(again.body.contains("basedOn")) << again.body.dump();
    EXPECT_FALSE(again.body.contains("exact"));
}

// Each test runs once per backend. The Postgres runs are skipped in SetUp when no server address
// is set.
INSTANTIATE_TEST_SUITE_P(Backends, MergeTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
