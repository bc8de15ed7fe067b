/*
 * Exercises the service from the client's side: accounts and log-in, the matching of names, the
 * migration of an older database, and a playbook's life from creation to deletion. Most steps send
 * a request through a Client and compare the status and the JSON body, while teams are set up
 * directly on the server because the tests need them in place. The migration test fills a database
 * with an old schema first and only then starts the server on it. Every test runs on both
 * backends.
 */
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "auth.h"
#include "service_fixture.h"
#include "store.h"

using namespace service_test;

namespace {

// What SQLite's strftime makes of a time text: seconds since the epoch, or -1.
qint64 sqliteSeconds(const std::string& text) {
    // Stays -1 when the query fails or when strftime gives NULL for a text it cannot read, so a
    // result above zero means the time was understood.
    qint64 seconds = -1;
    {
        // The inner block ends the lifetime of the query and the handle before removeDatabase,
        // which must not run while the connection is in use. The connection's own name keeps it
        // apart from others, and removing it frees the name for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        db.open();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT strftime('%s', ?)"));
        query.addBindValue(QString::fromStdString(text));
        if (query.exec() && query.next() && !query.value(0).isNull())
            seconds = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
    return seconds;
}

TEST_P(ServiceTest, UsersRegisterLogInFindOthersAndReadTheirOwnTeam) {
    Client ann = user("ann");
    ASSERT_EQ(ann.token.size(), 64u);
    Client bob = user("bob");

    Client anon = client();
    Answer byName = anon.get("users", {{"username", "ann"}, {"password", "pw-ann"}});
    ASSERT_EQ(byName.status, 200) << byName.body.dump();
    EXPECT_EQ(byName.body["id"], ids["ann"]);
    EXPECT_EQ(byName.body["username"], "ann");
    EXPECT_EQ(byName.body["email"], "ann@club.example");
    EXPECT_EQ(byName.body["fullname"], "");
    EXPECT_EQ(byName.body["sessionToken"].get<std::string>().size(), 64u);
    // Each log-in opens a session with a token of its own. The token ann already holds stays
    // valid, as her requests further down show.
    EXPECT_NE(byName.body["sessionToken"], ann.token);
    Answer byEmail = anon.get("users", {{"email", "ANN@club.example"}, {"password", "pw-ann"}});
    ASSERT_EQ(byEmail.status, 200);
    EXPECT_EQ(byEmail.body["id"], ids["ann"]);

    // Reserved characters of a query reach the service unchanged.
    Client odd = client();
    ASSERT_EQ(odd.post("users", {{"username", "odd"},
                                 {"password", "a&b=c+d#e%f g"},
                                 {"email", "odd@club.example"},
                                 {"fullname", "Odd Fellow"},
                                 {"firstName", "Odd"},
                                 {"lastName", "Fellow"}})
                  .status,
              201);
    // A log-in carries the password in the query. Sent unescaped, this one would end at the "&"
    // after its first letter, and "+" could arrive as a space.
    Answer oddLogin = anon.get("users", {{"username", "odd"}, {"password", "a&b=c+d#e%f g"}});
    ASSERT_EQ(oddLogin.status, 200);
    EXPECT_EQ(oddLogin.body["firstName"], "Odd");
    EXPECT_EQ(oddLogin.body["lastName"], "Fellow");

    const qint64 team = server->users().addTeam(QStringLiteral("Eagles"));
    ASSERT_TRUE(server->users().setMember(QStringLiteral("Eagles"), QStringLiteral("ann"),
                                          QStringLiteral("coach")));
    Answer self = ann.get("users/" + std::to_string(ids["ann"]), {{"include", R"(["team"])"}});
    ASSERT_EQ(self.status, 200);
    EXPECT_EQ(self.body["email"], "ann@club.example");
    EXPECT_EQ(self.body["team"], (Json{{"id", team}, {"role", "coach"}, {"name", "Eagles"}}));
    // The same request as ann's own, but from another user. The whole body is compared, so neither
    // the address nor the team that was asked for may appear in it.
    Answer other = bob.get("users/" + std::to_string(ids["ann"]), {{"include", R"(["team"])"}});
    ASSERT_EQ(other.status, 200);
    EXPECT_EQ(other.body, (Json{{"id", ids["ann"]}, {"username", "ann"}}));

    const Json annPublic = Json::array({{{"id", ids["ann"]}, {"username", "ann"}}});
    // The filter is JSON text inside the query, and the answer is a list of public records. A name
    // nobody has gives an empty list, not an error.
    EXPECT_EQ(bob.get("users", {{"where", R"({"username":"ann"})"}}).body, annPublic);
    EXPECT_EQ(bob.get("users", {{"where", R"({"email":"ann@club.example"})"}}).body, annPublic);
    EXPECT_EQ(bob.get("users", {{"where", R"({"username":"nobody"})"}}).body, Json::array());

    // Ends bob's session, after which his token is refused with 401.
    ASSERT_EQ(bob.del("users/session").status, 200);
    EXPECT_EQ(bob.get("playbooks").status, 401);
}

TEST_P(ServiceTest, NamesAndAddressesMatchUnderUnicodeCaseFoldingAndNeverTwice) {
    Client anon = client();
    ASSERT_EQ(anon.post("users", {{"username", "Ärger"},
                                  {"password", "pw"},
                                  {"email", "Ärger@Club.example"},
                                  {"fullname", ""}})
                  .status,
              201);
    // "A" followed by a combining diaeresis is the same name as "Ä".
    for (const char* name : {"Ärger", "ärger", "ÄRGER", "A\u0308rger"}) {
        // Whichever spelling is used to log in, the answer holds the name as it was registered.
        // The default given to value() turns an error body without that key into a failed check
        // instead of an exception.
        Answer a = anon.get("users", {{"username", name}, {"password", "pw"}});
        EXPECT_EQ(a.status, 200) << name << ": " << a.body.dump();
        EXPECT_EQ(a.body.value("username", std::string()), "Ärger") << name;
    }
    EXPECT_EQ(anon.get("users", {{"email", "ärger@club.EXAMPLE"}, {"password", "pw"}}).status, 200);

    // The name is a std::string because one case contains a NUL: with its length of 3 given, all
    // of "a\0b" is kept, where a plain C string would stop after "a". The first two cases clash in
    // only one field each, the name or the address, and either is enough for 409. Control
    // characters give 400.
    const struct {
        std::string username;
        const char* email;
        int status;
    } registrations[] = {
        {"ärger", "other@club.example", 409},
        {"other", "ÄRGER@club.example", 409},
        {std::string("a\0b", 3), "nul@club.example", 400},
        {"line\nbreak", "lf@club.example", 400},
        {"tab\there", "tab@club.example", 400},
        {"bell\x07", "bell@club.example", 400},
        {"del\x7f", "del@club.example", 400},
    };
    for (const auto& r : registrations) {
        Answer a =
            anon.post("users", {{"username", r.username}, {"password", "pw"}, {"email", r.email}});
        EXPECT_EQ(a.status, r.status) << r.email << ": " << a.body.dump();
    }
    Client bob = user("bob");
    // The search folds case in the same way as the log-in and finds the one account.
    EXPECT_EQ(bob.get("users", {{"where", R"({"username":"ÄRGER"})"}}).body.size(), 1u);
}

TEST_P(ServiceTest, AccountsAndLogInFailuresFromBeforeTheKeysAreMigrated) {
    const QString database = GetParam() == Backend::Postgres
                                 ? freshPostgresDatabase()
                                 : dir.filePath(QStringLiteral("version1.db"));
    {
        // The old store exists only within this block, so it is gone before the server opens the
        // same database.
        service::Store old(database);
        // The second argument holds the schema at version 1, so the rows below are stored as they
        // were before the migration.
        ASSERT_TRUE(old.open(nullptr, 1));
        service::PasswordHasher hasher("minimal");
        const QString hash = QString::fromStdString(hasher.hash("pw"));
        // Both were possible while names were compared by SQL's lower(), the second spelled
        // with a combining diaeresis.
        for (const char* account : {"Ärger first@x.org", "a\u0308rger second@x.org"}) {
            // Each literal holds a name and an address parted by a space. Both rows get the same
            // created_at, so only the order of insertion makes the first account the older one.
            const QStringList fields = QString::fromUtf8(account).split(QLatin1Char(' '));
            old.exec(QStringLiteral("INSERT INTO users (username, email, password_hash, "
                                    "created_at) VALUES (?, ?, ?, '2026-01-01 00:00:00.000')"),
                     {fields[0], fields[1], hash});
        }
        // Three failures match the limit of 3 set below. They are stamped with the current time so
        // that they still count when the server starts.
        for (int i = 0; i < 3; ++i)
            old.exec(QStringLiteral("INSERT INTO login_failures (subject, at_ms) VALUES (?, ?)"),
                     {QStringLiteral("account:zed"), QDateTime::currentMSecsSinceEpoch()});
    }
    startServer([&](service::ServiceConfig& c) {
        c.database = database;
        c.maxFailuresPerAccount = 3;
    });
    Client anon = client();
    // The older account keeps the name; the newer one logs in by its own address.
    Answer byName = anon.get("users", {{"username", "ÄRGER"}, {"password", "pw"}});
    ASSERT_EQ(byName.status, 200) << byName.body.dump();
    EXPECT_EQ(byName.body["username"], "Ärger");
    // The newer account lost the shared name as a key but kept its spelling, and its address still
    // leads to it, here too regardless of case.
    Answer byEmail = anon.get("users", {{"email", "SECOND@x.org"}, {"password", "pw"}});
    ASSERT_EQ(byEmail.status, 200) << byEmail.body.dump();
    EXPECT_EQ(byEmail.body["username"], "a\u0308rger");
    EXPECT_EQ(
        anon.post("users", {{"username", "ÄRGER"}, {"password", "p"}, {"email", "n@x.org"}}).status,
        409);
    // No attempt for zed was made through this server, so the 429 can only come from the failures
    // carried over by the migration. The limit applies to the name even though no such account
    // exists.
    EXPECT_EQ(anon.get("users", {{"username", "zed"}, {"password", "pw"}}).status, 429);
}

TEST_P(ServiceTest, PlaybooksAreCreatedFilledRenamedListedAndDeleted) {
    Client ann = user("ann");
    Answer created = ann.post("playbooks", {{"name", "Book"},
                                            {"ownerId", ids["ann"]},
                                            {"categories", Json::parse(R"([{"id":4,"name":"A"},
                                                                           {"id":9,"name":"B"}])")}});
    ASSERT_EQ(created.status, 201) << created.body.dump();
    const Json& book = created.body;
    const std::string id = std::to_string(book["id"].get<qint64>());
    EXPECT_EQ(book["name"], "Book");
    EXPECT_EQ(book["owner"], "ann");
    EXPECT_EQ(book["ownerId"], ids["ann"]);
    EXPECT_EQ(book["shared"], false);
    EXPECT_EQ(book["sharings"], Json::array());
    // The request named no backgrounds; a new playbook receives these nine from the service.
    ASSERT_EQ(book["backgrounds"].size(), 9u);
    EXPECT_EQ(book["backgrounds"][8], (Json{{"id", 9}, {"name", "field_run_green"}}));
    // The ids 4 and 9 that were sent are not kept: the categories are numbered again from 1 in the
    // order they came.
    EXPECT_EQ(book["categories"], Json::parse(R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])"));
    EXPECT_GT(sqliteSeconds(book["updatedAt"]), 0);

    // The rest of the document as the app sends it after creating: new records without ids.
    Json rest = Json::parse(R"({"name":"Book","version":2,"createdAt":"2026-12-01 10:00:00+0100",
      "plays":[{"name":"Slant","categoryId":2,"players":[
        {"type":"WR","x":0.4,"routes":[{"order":1,"routePoints":[{"order":1,"x":0.4},{"order":2,"x":0.5}]}],
         "playPasses":[{"PassOrd":2,"moveType":4,"TargetX":0.5}]},
        {"type":"QB","x":0.5,"playPasses":[{"PassOrd":1,"moveType":0}]}],
       "notes":[{"text":"go"}]}]})");
    Answer filled = ann.put("playbooks/" + id, rest);
    ASSERT_EQ(filled.status, 200) << filled.body.dump();
    // Refers into filled.body, so it is valid only as long as filled is unchanged.
    const Json& play = filled.body["plays"][0];
    EXPECT_EQ(play["id"], 1);
    EXPECT_EQ(play["categoryId"], 2);
    // Ids are given out in document order, and nested records receive the id of their parent. The
    // first player becomes 1 and its route points back with playerId 1; the second becomes 2 and
    // its pass carries PlayerID 2.
    EXPECT_EQ(play["players"][1]["id"], 2);
    EXPECT_EQ(play["players"][0]["routes"][0]["playerId"], 1);
    EXPECT_EQ(play["players"][0]["routes"][0]["routePoints"][1]["routeId"], 1);
    EXPECT_EQ(play["players"][1]["playPasses"][0]["PlayerID"], 2);
    EXPECT_EQ(play["notes"][0]["id"], 1);
    // The request had no categories, yet both are still there: a PUT leaves alone what it does not
    // mention. The rename below relies on the same rule to keep the plays.
    EXPECT_EQ(filled.body["categories"].size(), 2u);
    EXPECT_EQ(filled.body["version"], 2);
    // The times are compared as text, which works only while their format sorts in order of time.
    EXPECT_GT(filled.body["updatedAt"].get<std::string>(), book["updatedAt"].get<std::string>());
    EXPECT_EQ(ann.get("playbooks/" + id).body, filled.body);

    Answer renamed = ann.put("playbooks/" + id, {{"name", "Red Book"}});
    ASSERT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body["plays"], filled.body["plays"]);
    Answer list = ann.get("playbooks");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body.size(), 1u);
    EXPECT_EQ(list.body[0]["name"], "Red Book");
    EXPECT_EQ(list.body[0]["updatedAt"], renamed.body["updatedAt"]);
    for (const char* key : {"id", "owner", "ownerId", "shared", "sharings"})
        EXPECT_EQ(list.body[0][key], renamed.body[key]) << key;

    ASSERT_EQ(ann.del("playbooks/" + id).status, 200);
    EXPECT_EQ(ann.get("playbooks/" + id).code(), "NotFoundError");
    EXPECT_EQ(ann.get("playbooks").body, Json::array());
    // A PUT to a deleted playbook must not bring it back.
    EXPECT_EQ(ann.put("playbooks/" + id, {{"name", "Gone"}}).status, 404);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
