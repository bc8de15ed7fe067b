// The service client against a real vantrel-network on a loopback port.
#include <httplib.h>
#include <stdexcept>
#include <thread>

#include "network/form.h"
#include "support/console_capture.h"
#include "support/network_fixture.h"

using network_test::Device;
using network_test::NetworkTest;

namespace {

// Interim records have false in both fields. A final failure has something else in error: true
// when there was no answer, the service's code as a string, or the HTTP status as a number.
bool isProgress(const Json& r) {
    return r["success"] == false && r["error"] == false;
}

}  // namespace

TEST_F(NetworkTest, RegistrationAndLogInFillTheSessionAndKeepReservedCharacters) {
    auto d = device();
    // These characters have a meaning in URLs and form bodies. Left unescaped, "&" would end the
    // field and "+" would be read as a space, so the login further down would fail.
    const std::string password = "a&b=c+d#e%f g?h";
    d->session().displayUsername = QStringLiteral("Coach.Ann");
    const Json registered = d->last([&](auto cb) {
        d->network().registerUser(Json{{"username", "Coach.Ann"},
                                       {"password", password},
                                       {"email", "ann@club.example"},
                                       {"fullname", "Ann Marie Smith"}},
                                  cb);
    });
    ASSERT_EQ(registered["success"], true) << registered.dump();
    EXPECT_EQ(registered["action"], "register");
    EXPECT_EQ(registered["status"], 201);
    // The username comes back in lower case and the session takes that form, while displayUsername
    // keeps the spelling set before the call.
    EXPECT_EQ(registered["data"]["username"], "coach.ann");
    // The full name is split at its first space, so whatever follows the first word lands in
    // lastName.
    EXPECT_EQ(registered["data"]["firstName"], "Ann");
    EXPECT_EQ(registered["data"]["lastName"], "Marie Smith");
    EXPECT_EQ(registered["data"]["password"], password);
    EXPECT_EQ(d->session().username, QStringLiteral("coach.ann"));
    EXPECT_EQ(d->session().displayUsername, QStringLiteral("Coach.Ann"));
    EXPECT_FALSE(d->session().sessionToken.isEmpty());
    EXPECT_FALSE(d->session().offline);

    // A second device signs in with the e-mail address; the password's reserved characters
    // must reach the service unchanged.
    auto other = device();
    // An empty username beside an e-mail address is accepted: the address alone identifies the
    // account, and the session still ends up with the account's username and id.
    const Json login = other->last([&](auto cb) {
        other->network().login(
            Json{{"username", ""}, {"email", "ann@club.example"}, {"password", password}}, cb);
    });
    ASSERT_EQ(login["success"], true) << login.dump();
    EXPECT_EQ(login["action"], "login");
    EXPECT_EQ(other->session().username, QStringLiteral("coach.ann"));
    EXPECT_EQ(other->session().id, registered["data"]["id"].get<qint64>());
    EXPECT_EQ(other->session().password, QString::fromStdString(password));

    const Json found = other->last(
        [&](auto cb) { other->network().findUser(QStringLiteral("ann@club.example"), cb); });
    ASSERT_EQ(found["success"], true);
    ASSERT_EQ(found["data"].size(), 1u);
    EXPECT_EQ(found["data"][0]["id"], registered["data"]["id"]);
    // A search without a match is an empty list, not a NotFoundError.
    const Json nobody =
        other->last([&](auto cb) { other->network().findUser(QStringLiteral("nobody"), cb); });
    EXPECT_EQ(nobody["data"].size(), 0u);
}

TEST_F(NetworkTest, ServiceRefusalsCarryTheirCodes) {
    registerUser("bob");
    auto d = device();
    const Json wrong = d->last([&](auto cb) {
        d->network().login(Json{{"username", "bob"}, {"password", "nope"}}, cb);
    });
    EXPECT_EQ(wrong["success"], false);
    EXPECT_EQ(wrong["error"], "UnauthorizedError");
    EXPECT_EQ(wrong["status"], 401);
    // A refusal has false in data, so callers must look at success before they index into it.
    EXPECT_EQ(wrong["data"], false);
    EXPECT_TRUE(wrong["message"].is_string());
    EXPECT_TRUE(d->session().sessionToken.isEmpty());

    const Json taken = d->last([&](auto cb) {
        // The e-mail address is new and the username differs from the registered one in case
        // alone, so the conflict has to come from a comparison that ignores case. The message must
        // name the field at fault.
        d->network().registerUser(Json{{"username", "BOB"},
                                       {"password", "x"},
                                       {"email", "other@club.example"},
                                       {"fullname", ""}},
                                  cb);
    });
    EXPECT_EQ(taken["error"], "ConflictError");
    EXPECT_TRUE(QString::fromStdString(taken["message"].get<std::string>())
                    .contains(QStringLiteral("username")));
}

TEST_F(NetworkTest, OfflineWhileTheServiceIsDownAndOnlineAgainAfterwards) {
    registerUser("cat");
    auto d = device();
    stopServer();
    const Json down = d->last([&](auto cb) {
        d->network().login(Json{{"username", "cat"}, {"password", "pw-cat"}}, cb);
    });
    EXPECT_EQ(down["success"], false);
    // With no answer to take a code from, error is plain true, where a refusal by the service has
    // a string.
    EXPECT_EQ(down["error"], true);
    EXPECT_EQ(down["status"], 113);
    EXPECT_TRUE(d->session().offline);

    // The login below uses the account registered before the stop, so the restarted service must
    // still know it. No new device is made: a request that succeeds is enough to clear offline.
    startServer(true);
    const Json up = d->last([&](auto cb) {
        d->network().login(Json{{"username", "cat"}, {"password", "pw-cat"}}, cb);
    });
    EXPECT_EQ(up["success"], true) << up.dump();
    EXPECT_FALSE(d->session().offline);
}

TEST_F(NetworkTest, CreateUploadsThePlaybookWithServiceIdsAndProgressHasATotal) {
    registerUser("dan");
    auto d = device();
    d->signIn("dan", "pw-dan");
    // 7 and 8 are ids local to this document. The service gives out its own, so the plays'
    // categoryId values have to be translated along with the categories.
    Json document{{"name", "Trips"},
                  {"categories", {{{"id", 7}, {"name", "Run"}}, {{"id", 8}, {"name", "Pass"}}}},
                  {"plays", Json::array()}};
    // The play's number decides its category, even for 7 and odd for 8, and is also put in its
    // name so that the pairing can be checked after the download.
    for (int i = 0; i < 40; ++i)
        document["plays"].push_back({{"id", i + 1},
                                     {"name", "Play " + std::to_string(i)},
                                     {"categoryId", i % 2 == 0 ? 7 : 8},
                                     {"players", {{{"id", 1}, {"x", 0.5}, {"y", 0.25}}}}});
    // Uses call rather than last because the progress records matter here as well as the final
    // one.
    const auto records = d->call([&](auto cb) { d->network().create(document, cb); });
    ASSERT_FALSE(records.empty());
    const Json& created = records.back();
    ASSERT_EQ(created["success"], true) << created.dump();
    // The final record of a create names the action "update", so code that tells records apart by
    // action must not wait for "create".
    EXPECT_EQ(created["action"], "update");
    for (const Json& r : records)
        if (isProgress(r)) {
            EXPECT_GT(r["total"].get<qint64>(), 0);
        }

    const qint64 id = created["data"]["id"].get<qint64>();
    const auto downloads = d->call([&](auto cb) { d->network().get(id, cb); });
    const Json stored = downloads.back()["data"];
    ASSERT_EQ(stored["plays"].size(), 40u);
    // The stored ids can't be predicted, so this map leads from them back to the category names.
    std::map<qint64, std::string> categories;
    for (const Json& c : stored["categories"]) categories[c["id"]] = c["name"];
    ASSERT_EQ(categories.size(), 2u);
    for (const Json& play : stored["plays"]) {
        // Skips the five characters of "Play " to get the number back: "Play 12" gives 12, which
        // is even, so its category must be "Run".
        const int n = std::stoi(play["name"].get<std::string>().substr(5));
        EXPECT_EQ(categories[play["categoryId"]], n % 2 == 0 ? "Run" : "Pass") << play.dump();
    }
    // The uploaded document had no backgrounds; the stored playbook has a set of nine all the
    // same.
    EXPECT_EQ(stored["backgrounds"].size(), 9u);
}

TEST_F(NetworkTest, RawRequestRefusesWrongArgumentsWithItsTexts) {
    auto d = device();
    // Wrong arguments are thrown at the caller as std::logic_error instead of being reported
    // through the callback, which is why an empty callback will do. If nothing is thrown the
    // helper returns an empty string, and the comparison fails.
    const auto message = [&](const QString& method, const Json& url) {
        try {
            d->network().rawRequest(method, url, Json::object(), QStringLiteral("x"), {});
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // The url is well formed here and the method is a valid one in the next check, so each text
    // can be put down to a single wrong argument.
    EXPECT_EQ(message(QStringLiteral("PATCH"), "http://127.0.0.1/"),
              "(E) The method parameter must be one of DELETE, GET, POST, PUT");
    EXPECT_EQ(message(QStringLiteral("GET"), 42), "(E) The url parameter must be a string");
    const auto loginMessage = [&](const Json& credentials) {
        try {
            d->network().login(credentials, {});
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(loginMessage(Json("x")),
              "(E) Vantrel Network - First argument to login must be a table");
    // A username without a password and a password without a username give the same text.
    EXPECT_EQ(loginMessage(Json{{"username", "a"}}),
              "(E) Vantrel Network - Missing login credentials");
    EXPECT_EQ(loginMessage(Json{{"password", "a"}}),
              "(E) Vantrel Network - Missing login credentials");
}

TEST_F(NetworkTest, A404LineNeverShowsTheQuery) {
    ConsoleCapture console;
    auto d = device();  // reads the debug switch when made
    // No user has this id, so a signed-in request gets as far as the lookup and fails there.
    const QString url = endPoint + QStringLiteral("users/987654");
    const Json r = d->last([&](auto cb) {
        d->network().rawRequest(QStringLiteral("GET"), url.toStdString(),
                                Json{{"password", "s3cret-word"}}, QStringLiteral("probe"), cb);
    });
    EXPECT_EQ(r["status"], 401);  // no session: refused before the lookup
    auto signedIn = device();
    registerUser("eve");
    signedIn->signIn("eve", "pw-eve");
    const Json missing = signedIn->last([&](auto cb) {
        signedIn->network().rawRequest(QStringLiteral("GET"), url.toStdString(),
                                       Json{{"password", "s3cret-word"}}, QStringLiteral("probe"),
                                       cb);
    });
    EXPECT_EQ(missing["error"], "NotFoundError");
    // The expected text ends with the bare url. The two checks after it make sure that neither the
    // request's parameters nor the login password were printed anywhere, not just on this line.
    EXPECT_TRUE(console.contains(
        QStringLiteral("(E) Vantrel Network - rawRequest Error - Server returned 404: File not "
                       "found: ") +
        url))
        << console.text().toStdString();
    EXPECT_FALSE(console.contains(QStringLiteral("s3cret-word")));
    EXPECT_FALSE(console.contains(QStringLiteral("pw-eve")));
}

TEST_F(NetworkTest, AnErrorWithoutACodeReachesTheCallerAsAFailure) {
    // A proxy in front of the service answering with its own page.
    httplib::Server proxy;
    proxy.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 502;
        res.set_content("<html>Bad Gateway</html>", "text/html");
    });
    // Binding comes before the thread starts because the client's address below needs the port
    // that the system picked.
    const int port = proxy.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { proxy.listen_after_bind(); });
    Device d(QStringLiteral("http://127.0.0.1:%1/api/").arg(port));
    const Json r = d.last([&](auto cb) { d.network().list(cb); });
    // listen_after_bind blocks until stop is called, so joining first would hang. The thread uses
    // proxy by reference and must have ended before proxy goes out of scope.
    proxy.stop();
    thread.join();
    EXPECT_EQ(r["success"], false);
    // The HTML page has no error code to pass on, so the status number stands in for it. Code that
    // reads error must therefore cope with a string, a number or true.
    EXPECT_EQ(r["error"], 502);
    EXPECT_EQ(r["status"], 502);
}

TEST_F(NetworkTest, ProductionSpeaksHttpsExceptOnLoopback) {
    registerUser("fay");
    // This address is in a range reserved for documentation. It differs from the device below in
    // its host, while scheme and mode are the same, so the host decides the outcome.
    Device remote(QStringLiteral("http://192.0.2.10:9/api/"), QStringLiteral("production"));
    const Json refused = remote.last([&](auto cb) {
        remote.network().login(Json{{"username", "fay"}, {"password", "pw-fay"}}, cb);
    });
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(refused["error"], true);
    EXPECT_EQ(refused["status"], 113);

    Device local(endPoint, QStringLiteral("production"));
    const Json accepted = local.last([&](auto cb) {
        local.network().login(Json{{"username", "fay"}, {"password", "pw-fay"}}, cb);
    });
    EXPECT_EQ(accepted["success"], true) << accepted.dump();
}

TEST_F(NetworkTest, LogoutKeepsOnlyOffline) {
    registerUser("gus");
    auto d = device();
    d->signIn("gus", "pw-gus");
    // Makes sure there is a session to lose; otherwise the checks after logout would prove
    // nothing.
    ASSERT_TRUE(d->network().hasValidSession());
    d->network().logout();
    // Offline is set although the service is still running: logging out counts as being offline
    // until a later request succeeds.
    EXPECT_TRUE(d->session().offline);
    EXPECT_TRUE(d->session().sessionToken.isEmpty());
    EXPECT_TRUE(d->session().username.isEmpty());
    EXPECT_FALSE(d->session().id.has_value());
    EXPECT_FALSE(d->network().hasValidSession());
    // A request after logout is not held back by the offline flag. It ends with the code for a
    // missing session, not with the plain true of a failed connection.
    const Json after = d->last([&](auto cb) { d->network().list(cb); });
    EXPECT_EQ(after["error"], "UnauthorizedError");
}

TEST(VantrelNetworkIds, StripLocalIdsDropsIdsOfNewRecordsOnly) {
    // The _new mark sits on the play alone, yet the records nested in its players must lose their
    // ids too. The links to a category and a background point outside the play and have to
    // survive, and meta is left as it is, even its id.
    const Json play{
        {"_new", true},
        {"id", 4},
        {"categoryId", 2},
        {"backgroundId", 3},
        {"meta", {{"id", 9}}},
        {"players",
         {{{"id", 1},
           {"routes",
            {{{"id", 5}, {"playerId", 1}, {"routePoints", {{{"id", 6}, {"routeId", 5}}}}}}},
           {"playPasses", {{{"PlayerID", 1}, {"PassOrd", 1}, {"passId", 3}}}}}}}};
    // Neither the playbook nor the second play is marked as new, so their ids are the service's
    // own and must stay, or the update could not be matched to stored records.
    const Json changes{{"id", 12}, {"plays", {play, {{"id", 2}, {"name", "kept"}}}}};
    const Json out = VantrelNetwork::stripLocalIds(changes);
    EXPECT_EQ(out["id"], 12);
    const Json& p = out["plays"][0];
    EXPECT_FALSE(p.contains("id"));
    EXPECT_EQ(p["_new"], true);
    EXPECT_EQ(p["categoryId"], 2);
    EXPECT_EQ(p["backgroundId"], 3);
    EXPECT_EQ(p["meta"], Json({{"id", 9}}));
    const Json& player = p["players"][0];
    EXPECT_FALSE(player.contains("id"));
    // The route loses its own id and the playerId that pointed to its parent, and its point loses
    // id and routeId, which leaves an empty object. The point itself must remain in the list.
    EXPECT_EQ(player["routes"][0], Json({{"routePoints", {Json::object()}}}));
    // PlayerID and passId refer to local records and are dropped; PassOrd is an order, not an id,
    // and stays.
    EXPECT_EQ(player["playPasses"][0], Json({{"PassOrd", 1}}));
    EXPECT_EQ(out["plays"][1], Json({{"id", 2}, {"name", "kept"}}));
}

TEST(VantrelNetworkIds, MergeNetworkIdsMovesEachPlayOnce) {
    // Local 1 and 2 become 2 and 3: the play of category 1 must stop at 2, not go on to 3.
    Json document{{"categories", {{{"id", 1}, {"name", "A"}}, {{"id", 2}, {"name", "B"}}}},
                  {"plays",
                   {{{"id", 1}, {"categoryId", 1}},
                    {{"id", 2}, {"categoryId", 2}},
                    {{"id", 3}, {"categoryId", 1.0}, {"backgroundId", 4}}}}};
    // Category A pairs 1 with 2 and B pairs 2 with 3, so the new id of one is the old id of the
    // other.
    const Json service{{"id", 77},
                       {"categories", {{{"id", 2}, {"name", "A"}}, {{"id", 3}, {"name", "B"}}}}};
    VantrelNetwork::mergeNetworkIds(document, service);
    EXPECT_EQ(document["id"], 77);
    // The merge removes the categories from the document, so the old ids can't be looked up there
    // afterwards.
    EXPECT_FALSE(document.contains("categories"));
    EXPECT_EQ(document["plays"][0]["categoryId"], 2);
    EXPECT_EQ(document["plays"][1]["categoryId"], 3);
    // This play's categoryId was the floating-point 1.0, which must match the integer id 1.
    EXPECT_EQ(document["plays"][2]["categoryId"], 2);
    EXPECT_EQ(document["plays"][2]["backgroundId"], 4);
}

TEST(Form, IsValidEmail) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"ann@club.com", true},    {"a.b+c%d-e@x-y.org", true}, {"x ann@club.io y", true},
        {"ann@club.museum", true}, {"ann@club", false},         {"@club.com", false},
        {"ann club.com", false},   {"ann@club.c", false},       {"", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(form::isValidEmail(QString::fromLatin1(text)), expected) << text;
}

TEST_F(NetworkTest, ALargePlaybookArrivesWholeAndAnswersAfterItStillCome) {
    registerUser("eve");
    auto d = device();
    d->signIn("eve", "pw-eve");
    Json document{{"name", "Big"}, {"plays", Json::array()}};
    // Six hundred plays make the body large enough to exceed the size checked at the end.
    for (int i = 0; i < 600; ++i)
        document["plays"].push_back({{"name", "Play " + std::to_string(i)},
                                     {"players", {{{"x", 0.5}, {"y", 0.25}, {"name", "QB"}}}}});
    const Json created = d->last([&](auto cb) { d->network().create(document, cb); });
    ASSERT_EQ(created["success"], true) << created.dump();
    const qint64 id = created["data"]["id"].get<qint64>();

    // Big bodies are decoded aside; the small answers asked right after still reach callers.
    std::vector<std::string> finished;
    Json big;
    d->network().get(id, [&](const Json& r) {
        // Lets progress records pass, as they have false in both fields. A failure is recorded
        // too, so that the wait below ends and the success check reports it.
        if (r["success"] == true || r["error"] != false) {
            finished.push_back("get");
            big = r;
        }
    });
    // No playbook has this id, so the answer is a short refusal whose error is a string.
    d->network().get(id + 1000, [&](const Json& r) {
        if (r["error"] != false) finished.push_back(r["error"].get<std::string>());
    });
    // Both callbacks write to locals of this test by reference, so it waits for the two final
    // answers before going on.
    ASSERT_TRUE(network_test::waitFor([&] { return finished.size() == 2; }));
    // Either answer may come first, so they are compared as a set. Two entries that form a set of
    // two also show that neither callback finished twice.
    EXPECT_EQ(std::set<std::string>(finished.begin(), finished.end()),
              (std::set<std::string>{"get", "NotFoundError"}));
    ASSERT_EQ(big["success"], true);
    EXPECT_GT(big["total"].get<qint64>(), 32 * 1024);
    ASSERT_EQ(big["data"]["plays"].size(), 600u);
    // The last play shows that the end of the body was neither cut off nor put out of order.
    EXPECT_EQ(big["data"]["plays"][599]["name"], "Play 599");
    EXPECT_EQ(big["data"]["name"], "Big");
}
