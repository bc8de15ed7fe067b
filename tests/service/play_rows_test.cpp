// Playbooks stored as one row per play: an update merged into the rows it names stores, byte
// for byte, what the merge of the whole document stores; documents of the older schema are
// split on the way and answered as before.
#include <random>

#include "merge.h"
#include "play_rows.h"
#include "service_fixture.h"
#include "store.h"

using namespace service_test;

namespace {

// Compares texts and not parsed JSON, so key order, spacing and the way numbers are written count
// too. The expected text comes from running the whole-document merge inside the test process.
class PlayRowsTest : public ServiceTest {
protected:
    // The answer's text as the service sent it.
    std::pair<int, std::string> raw(const std::string& method, const std::string& path,
                                    const std::string& body = {}, bool minimal = false) {
        // The session id is taken from `token`, so newBook or the test itself has to set that
        // before the first call.
        httplib::Client http("127.0.0.1", server->port());
        httplib::Headers h{{"Accept-Version", "2.0.0"},
                           {"Vantrel-Application-Id", kAppId},
                           {"Vantrel-Session-Id", token}};
        if (minimal) h.emplace("Prefer", "return=minimal");
        // Any method other than "GET" goes out as a PUT.
        auto r = method == "GET" ? http.Get("/api/" + path, h)
                                 : http.Put("/api/" + path, h, body, "application/json");
        // Without a response the status is 0, which no HTTP answer has, so the callers' checks
        // fail on it.
        if (!r) return {0, {}};
        return {r->status, r->body};
    }

    // The stored body inside an answer: the text after the service fields.
    static std::string storedBodyOf(const std::string& answer) {
        // Rebuilds the service fields from the parsed answer, drops their closing brace and cuts
        // that text off the front. Shortened to one field: with the prefix {"id":1 of 7
        // characters, the answer {"id":1,"plays":[]} is read from position 8, past the comma, and
        // gets its opening brace back as {"plays":[]}.
        const Json parsed = Json::parse(answer);
        service::merge::Head head{parsed["id"].get<qint64>(),
                                  QString::fromStdString(parsed["name"].get<std::string>()),
                                  QString::fromStdString(parsed["updatedAt"].get<std::string>()),
                                  QString::fromStdString(parsed["owner"].get<std::string>()),
                                  parsed["ownerId"].get<qint64>(),
                                  parsed["sharings"]};
        std::string prefix = service::merge::summary(head).dump();
        prefix.pop_back();
        EXPECT_EQ(answer.compare(0, prefix.size(), prefix), 0) << answer.substr(0, 200);
        // Only the closing brace follows the service fields, so there is no comma to skip and the
        // stored document is empty.
        if (answer.size() == prefix.size() + 1) return "{}";
        return "{" + answer.substr(prefix.size() + 1);
    }

    // Uploads `change` and checks the service stored (or refused) exactly what the merge of
    // the whole stored document gives.
    void expectWholeMergeResult(const std::string& path, const Json& change, bool minimal,
                                const std::string& what) {
        // The stored text has to be read before the upload, because the expected result is worked
        // out from it.
        const std::string before = storedBodyOf(raw("GET", path).second);
        int status = 200;
        // The expected text starts as the stored one and stays so when the merge throws: a refused
        // upload must leave the document exactly as it was.
        std::string expected = before;
        std::string message;
        try {
            expected = service::merge::mergeUpload(Json::parse(before),
                                                   service::merge::contentOf(change, true), {})
                           .body.toStdString();
        } catch (const service::ApiError& e) {
            // The error of the local merge gives the status and message that the service has to
            // answer with.
            status = e.status();
            message = e.what();
        }
        const auto [answered, text] = raw("PUT", path, change.dump(), minimal);
        // A failed ASSERT leaves only this helper, not the test that called it. Callers in a loop
        // therefore ask HasFatalFailure() before they go on.
        ASSERT_EQ(answered, status) << what << ": " << text;
        const std::string stored = raw("GET", path).second;
        EXPECT_EQ(storedBodyOf(stored), expected) << what;
        // The totals the limits are checked against follow the document.
        service::Store db(server->config().database);
        ASSERT_TRUE(db.open(nullptr));
        const auto totals = db.selectOne(
            QStringLiteral("SELECT doc_bytes, doc_records, play_count FROM playbooks WHERE id = ?"),
            {Json::parse(stored)["id"].get<qint64>()});
        ASSERT_TRUE(totals);
        const Json document = Json::parse(expected);
        // The byte total is the length of the document's text as a GET returns it after the
        // service fields, here the length of the expected text.
        EXPECT_EQ((*totals)[0].toLongLong(), qint64(expected.size())) << what;
        EXPECT_EQ((*totals)[1].toULongLong(), service::body::countRecords(document)) << what;
        // The play count is compared only where "plays" is a list; a document without one, or with
        // null in its place, leaves it unchecked.
        if (document.is_object() && document.contains("plays") && document["plays"].is_array()) {
            EXPECT_EQ((*totals)[2].toULongLong(), document["plays"].size()) << what;
        }
        // A refusal must carry the merge's own message. A full answer to the PUT must equal the
        // GET that follows byte for byte; a minimal one is not compared with it.
        if (status != 200) {
            EXPECT_EQ(Json::parse(text)["message"], message) << what;
        } else if (!minimal) {
            EXPECT_EQ(text, stored) << what;
        }
    }

    // The new playbook has one category and no play, and `token` is left holding ann's session for
    // raw().
    std::string newBook() {
        Client ann = user("ann");
        token = ann.token;
        const Json created =
            ann.post("playbooks", {{"name", "Book"}, {"categories", {{{"name", "Run"}}}}}).body;
        return "playbooks/" + std::to_string(created["id"].get<qint64>());
    }

    // Writes a document past the upload's merge and shape checks, which is how the tests get lists
    // holding a 5 or a name that is a number into the database.
    void store(const std::string& path, const char* document) {
        service::Store db(server->config().database);
        ASSERT_TRUE(db.open(nullptr));
        // The id is what follows the slash: "playbooks/7" gives 7.
        const qint64 id = std::stoll(path.substr(path.find('/') + 1));
        service::rows::replaceDocument(db, id, QByteArray(document));
        // The running server may have read this playbook already. The higher revision marks the
        // document as changed, as the rows were replaced behind its back.
        db.exec(QStringLiteral("UPDATE playbooks SET revision = revision + 1 WHERE id = ?"), {id});
    }

    std::string token;
};

// The generator is passed by reference, so each draw moves the one sequence on. Taking remainders,
// instead of a standard distribution whose results differ between libraries, keeps the plays the
// same everywhere. A play has 0 to 2 players, x from 0 to 0.99 and PassOrd 1 or 2.
Json randomPlay(std::mt19937& random) {
    Json players = Json::array();
    const int count = int(random() % 3);
    for (int i = 0; i < count; ++i)
        players.push_back(
            {{"type", "WR"},
             {"x", double(random() % 100) / 100},
             {"routes", {{{"order", 1}, {"routePoints", {{{"order", 1}, {"x", 0.5}}}}}}},
             {"playPasses", {{{"PassOrd", 1 + int(random() % 2)}, {"moveType", 4}}}}});
    return {{"_new", true}, {"name", "P" + std::to_string(random() % 1000)}, {"players", players}};
}

// A change set as an editing coach makes them, of plays that may or may not exist.
Json randomChange(std::mt19937& random) {
    Json plays = Json::array();
    const int count = 1 + int(random() % 4);
    for (int i = 0; i < count; ++i) {
        // Ids run from 1 to 12 whether or not such a play is stored, so updates and deletions also
        // hit plays that are missing, and one change set may name the same play twice.
        const qint64 id = 1 + qint64(random() % 12);
        // Two of the seven outcomes add a play and one deletes, often a play that is not there, so
        // the playbook tends to grow over a long run.
        switch (random() % 7) {
            case 0:
            case 1:
                plays.push_back(randomPlay(random));
                break;
            case 2:
                plays.push_back({{"id", id}, {"_delete", true}});
                break;
            case 3:
                plays.push_back({{"id", id}, {"name", "R" + std::to_string(random() % 100)}});
                break;
            case 4:
                // Reaches down to the points of route 1 of player 1, deleting one and adding
                // another. The play may have been made with no players at all, in which case the
                // path does not exist yet.
                plays.push_back(
                    {{"id", id},
                     {"players",
                      {{{"id", 1},
                        {"x", 0.25},
                        {"routes",
                         {{{"id", 1},
                           {"routePoints",
                            {{{"id", 1}, {"_delete", true}}, {{"_new", true}, {"x", 0.9}}}}}}}}}}});
                break;
            case 5:
                // Passes are addressed by PassOrd and have no id. Random plays give each player a
                // single pass, 1 or 2, so one of the two entries usually names a pass that is
                // missing.
                plays.push_back({{"id", id},
                                 {"players",
                                  {{{"id", 1},
                                    {"playPasses",
                                     {{{"PassOrd", 1}, {"TargetX", 0.3}},
                                      {{"PassOrd", 2}, {"_delete", true}}}}}}}});
                break;
            default:
                plays.push_back({{"id", id}, {"showRoutes", random() % 2 == 0}});
        }
    }
    Json change = {{"plays", plays}};
    // Three of the six outcomes leave the change set with plays alone.
    switch (random() % 6) {
        case 0:
            change["categories"] = {{{"_new", true}, {"name", "Pass"}}};
            break;
        case 1:
            change["backgrounds"] = {{{"id", 1 + int(random() % 9)}, {"name", "Grass"}}};
            break;
        case 2:
            change["name"] = "Book " + std::to_string(random() % 10);
            break;
        default:
            break;
    }
    // The fields may come in any order.
    if (random() % 4 == 0) {
        Json reordered = Json::object();
        for (auto it = change.rbegin(); it != change.rend(); ++it) reordered[it.key()] = *it;
        change = reordered;
    }
    return change;
}

TEST_P(PlayRowsTest, SeededChangeSetsStoreWhatTheMergeOfTheWholeDocumentStores) {
    const std::string path = newBook();
    // A fixed seed repeats the same 80 change sets on each run, and the dumped change passed along
    // identifies the step that failed.
    std::mt19937 random(20261224);
    for (int step = 0; step < 80; ++step) {
        const Json change = randomChange(random);
        expectWholeMergeResult(path, change, step % 2 == 0, change.dump());
        // Every step builds on the document the one before it stored, so going on after a fatal
        // failure would only report follow-up errors.
        if (HasFatalFailure()) return;
    }
    // Guards against a run that passes on a nearly empty playbook: more than three plays must be
    // left at the end.
    EXPECT_GT(Json::parse(raw("GET", path).second)["plays"].size(), 3u);
}

TEST_P(PlayRowsTest, PlaysRewrittenBetweenTwoGetsAreAllInTheSecond) {
    const std::string path = newBook();
    // These plays come without ids and are numbered 1, 2 and 3 in order, which the changes below
    // depend on.
    ASSERT_EQ(raw("PUT", path, R"({"plays":[{"name":"A"},{"name":"B"},{"name":"C"}]})").first, 200);
    std::string expected = storedBodyOf(raw("GET", path).second);
    const char* const changes[] = {
        R"({"plays":[{"id":2,"name":"Bee"}]})",
        R"({"plays":[{"id":1,"name":"A longer name than before"},{"id":3,"x":1}]})",
        R"({"plays":[{"id":2,"name":"B"}]})",
        R"({"plays":[{"id":3,"x":2.5}]})",
    };
    // No GET is sent between these uploads, so the expected text is carried forward locally. Plays
    // 2 and 3 are each rewritten twice and play 1 once, to longer and shorter texts, before the
    // next read.
    for (const char* change : changes) {
        expected = service::merge::mergeUpload(Json::parse(expected), Json::parse(change), {})
                       .body.toStdString();
        ASSERT_EQ(raw("PUT", path, change, true).first, 200) << change;
    }
    EXPECT_EQ(storedBodyOf(raw("GET", path).second), expected);
    // A new play after them: the next get is assembled from the rows.
    expected = service::merge::mergeUpload(Json::parse(expected),
                                           Json::parse(R"({"plays":[{"name":"D"}]})"), {})
                   .body.toStdString();
    ASSERT_EQ(raw("PUT", path, R"({"plays":[{"name":"D"}]})", true).first, 200);
    EXPECT_EQ(storedBodyOf(raw("GET", path).second), expected);
}

TEST_P(PlayRowsTest, StoredDocumentsOfEveryFormMergeAsTheWholeDocumentDoes) {
    const std::string path = newBook();
    // Each case gives only the document put into the database and the change uploaded onto it. The
    // outcome, which may be a refusal, is not written down here but computed by the whole-document
    // merge.
    const struct {
        const char* stored;
        const char* change;
    } cases[] = {
        // The next id passes over the highest, even when it was just removed.
        {R"({"plays":[{"id":1},{"id":5},{"id":3}]})",
         R"({"plays":[{"id":5,"_delete":true},{"_new":true,"name":"A"},{"_new":true}]})"},
        // Of two plays with one id the first still there is matched.
        {R"({"plays":[{"id":3,"name":"a"},{"id":3,"name":"b"},{"name":"no id"},{"id":null}]})",
         R"({"plays":[{"id":3,"_delete":true},{"id":3,"name":"second"},{"id":3,"x":1}]})"},
        // A play added by the change set is matched by later changes under its new id.
        {R"({"plays":[{"id":1}]})",
         R"({"plays":[{"_new":true,"name":"N"},{"id":2,"name":"M"},{"id":2,"_delete":true},{"_new":true}]})"},
        // Ids as doubles, at the top of the range, beyond it, and negative.
        {R"({"plays":[{"id":1.0,"name":"float"},{"id":2}]})",
         R"({"plays":[{"id":1,"name":"int"},{"_new":true}]})"},
        {R"({"plays":[{"id":2.0},{"id":-1}]})",
         R"({"plays":[{"id":2.0,"name":"same"},{"_new":true}]})"},
        {R"({"plays":[{"id":9007199254740991}]})", R"({"plays":[{"_new":true},{"_new":true}]})"},
        {R"({"plays":[{"id":-1}]})", R"({"plays":[{"_new":true},{"id":"1","name":"text id"}]})"},
        {R"({"plays":[{"id":1}]})", R"({"plays":[{"id":18446744073709551615,"name":"huge"}]})"},
        // No play list yet, or a null one; own fields before and after the plays.
        {R"({"categories":[{"id":1,"name":"A"}]})",
         R"({"extra":{"a":1},"plays":[{"_new":true}],"later":[1,2],"categories":[{"id":1,"_delete":true}]})"},
        {R"({"plays":null,"version":2})", R"({"version":3,"plays":[{"name":"x"}]})"},
        {R"({"version":2,"plays":[]})", R"({"plays":[]})"},
        // A play list replaced by something else, and faults the shape check names.
        {R"({"plays":[{"id":1}]})", R"({"plays":[{"id":1},5]})"},
        {R"({"plays":[{"id":1}]})", R"({"plays":null})"},
        {R"({"plays":[{"id":1},{"id":2}]})", R"({"plays":[{"id":2,"players":[{"x":"left"}]}]})"},
        {R"({"plays":[{"id":1}]})", R"({"categories":[{"_new":true,"name":7}]})"},
        {R"({"plays":[{"id":1}]})", R"({"plays":[{"_new":true,"categoryId":9007199254740993}]})"},
        // Documents stored with values of the wrong shape are repaired by the next upload.
        {R"({"plays":[{"id":1,"name":"Slant"},5],"categories":"none"})",
         R"({"plays":[{"_new":true,"name":"Dive"}]})"},
        {R"({"plays":[{"id":1,"name":7}]})", R"({"plays":[{"id":1,"x":2}]})"},
        {R"({ "plays" : [ {"id":1} ] })", R"({"plays":[{"id":1,"name":"spaced"}]})"},
        {R"([1,2])", R"({"plays":[{"_new":true}]})"},
        // A whole document as a change set, the name in it.
        {R"({"plays":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})",
         R"({"name":"Whole","backgrounds":[],"categories":[],"plays":[{"id":2,"name":"b2"},{"id":7,"name":"c"}]})"},
    };
    for (const auto& c : cases) {
        // Replaces the whole document, so no case depends on what the previous one left.
        store(path, c.stored);
        expectWholeMergeResult(path, Json::parse(c.change), false,
                               std::string(c.stored) + " <- " + c.change);
        if (HasFatalFailure()) return;
        // And the next upload onto what that left.
        expectWholeMergeResult(path, Json::parse(R"({"plays":[{"_new":true},{"id":1,"y":1}]})"),
                               true, std::string("after ") + c.change);
        if (HasFatalFailure()) return;
    }
}

TEST_P(PlayRowsTest, DocumentsOfTheOlderSchemaAreSplitAndAnsweredAsBefore) {
    // A database apart from the one SetUp's server opened, because this one has to be filled
    // before any server has seen it.
    const QString database = GetParam() == Backend::Postgres
                                 ? freshPostgresDatabase()
                                 : dir.filePath(QStringLiteral("version3.db"));
    const char* const documents[] = {
        R"({"backgrounds":[{"id":1,"name":"Field"}],"categories":[],"plays":[{"id":1,"name":"Slant","players":[{"id":1,"x":0.5}]},{"id":2,"name":"Dive"}],"version":2})",
        R"({"categories":[{"id":1,"name":"A"}]})",
        R"({"plays":[{"id":1},5],"categories":"none"})",
        R"({ "plays" : [ ] })",
        R"({})",
    };
    {
        // The inner block ends this connection before the server opens the same database.
        service::Store old(database);
        // Opened at schema version 3, where the document is still a single column of the
        // playbook's row, as the INSERT below uses it.
        ASSERT_TRUE(old.open(nullptr, 3));
        old.exec(
            QStringLiteral("INSERT INTO users (username, email, password_hash, created_at) "
                           "VALUES ('old', 'old@x.org', 'x', '2026-01-01 00:00:00.000')"));
        // The table holds a single user, so each INSERT ... SELECT adds exactly one playbook. The
        // new table numbers them 1 to 5 in the order of the list.
        for (const char* document : documents)
            old.exec(QStringLiteral("INSERT INTO playbooks (owner_id, name, updated_at, document) "
                                    "SELECT id, 'Old', '2026-01-01 00:00:00.000', ? FROM users"),
                     {QByteArray(document)});
    }
    // Ends the server from SetUp and starts another on the prepared database. The lambda runs
    // before startServer returns, so capturing by reference is enough.
    startServer([&](service::ServiceConfig& c) { c.database = database; });
    Client ann = user("ann");
    token = ann.token;
    // Everything moves to ann, so that she may read and write it.
    {
        service::Store db(database);
        ASSERT_TRUE(db.open(nullptr));
        EXPECT_EQ(db.schemaVersion(), 5);
        // Without a WHERE the update covers all five playbooks. It comes before the first GET,
        // which ann could not make as a stranger to them.
        db.exec(QStringLiteral("UPDATE playbooks SET owner_id = ?"), {ids["ann"]});
    }
    qint64 id = 0;
    for (const char* document : documents) {
        const std::string path = "playbooks/" + std::to_string(++id);
        const auto [status, answer] = raw("GET", path);
        ASSERT_EQ(status, 200) << answer;
        // Before any upload the text must come back as it was inserted, down to the spaces in {
        // "plays" : [ ] } and the stray 5 in a play list.
        EXPECT_EQ(storedBodyOf(answer), document);
        expectWholeMergeResult(path,
                               Json::parse(R"({"plays":[{"id":1,"name":"New"},{"_new":true}]})"),
                               false, document);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PlayRowsTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
