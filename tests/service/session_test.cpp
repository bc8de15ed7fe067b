// Sessions and log-in counters as a log-in leaves them in the database, and the check of a
// session that comes with an update.
#include <thread>

#include "auth.h"
#include "clock.h"
#include "service_fixture.h"
#include "store.h"

using namespace service_test;

namespace {

// A test has to set databaseAddress before it calls count or sessionsOf. The first test chooses
// the database itself, the other two copy the address from the config that startServer hands them.
class SessionTest : public ServiceTest {
protected:
    // The database of the running server, read beside it.
    qint64 count(const QString& sql, const QVariantList& values) {
        service::Store store(databaseAddress);
        EXPECT_TRUE(store.open(nullptr));
        auto row = store.selectOne(sql, values);
        // No row gives -1, which count(*) cannot return, so a failed query breaks an equality
        // check instead of passing for zero.
        return row ? (*row)[0].toLongLong() : -1;
    }
    qint64 sessionsOf(qint64 userId) {
        return count(QStringLiteral("SELECT count(*) FROM sessions WHERE user_id = ?"), {userId});
    }

    QString databaseAddress;
};

TEST_P(SessionTest, ALogInEndsItsUsersExpiredSessionsAndKeepsTheValidOnesAcrossTheUpgrade) {
    // The address is chosen here, not by the fixture, because the database must be filled before
    // the server opens it.
    databaseAddress = GetParam() == Backend::Postgres ? freshPostgresDatabase()
                                                      : dir.filePath(QStringLiteral("version3.db"));
    // The clear token stays in the test because the table gets just its digest. It is used again
    // below to sign in with the session from before.
    const std::string valid = service::auth::newToken();
    qint64 ann = 0;
    qint64 bob = 0;
    {
        // Sessions as they were stored before the index on user and expiry.
        service::Store old(databaseAddress);
        // The enclosing block ends before startServer, so this store is gone when the server opens
        // the same database.
        ASSERT_TRUE(old.open(nullptr, 3));
        service::PasswordHasher hasher("minimal");
        // These users do not register through the service, so their stored hash is made here from
        // the password that the log-ins below send.
        const QString hash = QString::fromStdString(hasher.hash("pw"));
        for (const char* text : {"ann", "bob"}) {
            const QString name = QString::fromLatin1(text);
            const QString email = name + QStringLiteral("@x.org");
            const qint64 id = old.insert(
                QStringLiteral("INSERT INTO users (username, email, username_key, email_key, "
                               "password_hash, created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                {name, email, name, email, hash, service::clock::now()});
            (text[0] == 'a' ? ann : bob) = id;
            // For i = 0, 1, 2 the sessions expired 1, 2 and 3 days ago. The tokens are thrown
            // away, since these rows are just counted.
            for (int i = 0; i < 3; ++i)
                old.exec(
                    QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) "
                                   "VALUES (?, ?, ?)"),
                    {QString::fromStdString(service::auth::tokenDigest(service::auth::newToken())),
                     id, service::clock::inDays(-1 - i)});
        }
        // Ann now has four sessions, three expired and this valid one, while bob has three expired
        // ones.
        old.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) "
                                "VALUES (?, ?, ?)"),
                 {QString::fromStdString(service::auth::tokenDigest(valid)), ann,
                  service::clock::inDays(5)});
    }
    startServer([&](service::ServiceConfig& c) { c.database = databaseAddress; });
    Client anon = client();
    Answer in = anon.get("users", {{"username", "ann"}, {"password", "pw"}});
    ASSERT_EQ(in.status, 200) << in.body.dump();
    // Of ann's four rows the three expired ones go, one stays and the log-in adds one: 4 - 3 + 1 =
    // 2.
    EXPECT_EQ(sessionsOf(ann), 2) << "the session kept from before and the new one";
    EXPECT_EQ(sessionsOf(bob), 3) << "another user's sessions are left for their own log-in";
    // The count does not tell which rows survived, so both tokens have to open a request that
    // needs a session.
    for (const std::string& token : {valid, in.body["sessionToken"].get<std::string>()}) {
        Client signedIn = client();
        signedIn.token = token;
        EXPECT_EQ(signedIn.get("playbooks").status, 200);
    }
    EXPECT_EQ(anon.get("users", {{"username", "bob"}, {"password", "pw"}}).status, 200);
    // Bob's own log-in now clears his three and adds one: 3 - 3 + 1 = 1.
    EXPECT_EQ(sessionsOf(bob), 1);
}

TEST_P(SessionTest, TheRightPasswordOfAnUnconfirmedAccountIsNotCountedAndOpensNoSession) {
    startServer([&](service::ServiceConfig& c) {
        // Both limits lie below the four attempts made below. If a right password counted as a
        // failure, the limits would be reached on the way and the later answers could differ from
        // ForbiddenError.
        c.requireConfirmation = true;
        c.maxFailuresPerAccount = 2;
        c.maxFailuresPerAddress = 2;
        databaseAddress = c.database;
    });
    user("ann");  // registration opens the account's first session
    Client anon = client();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(anon.get("users", {{"username", "ann"}, {"password", "pw-ann"}}).code(),
                  "ForbiddenError")
            << "attempt " << i;
    // The one session is that of the registration, so the four refused log-ins added none.
    EXPECT_EQ(sessionsOf(ids["ann"]), 1);
    // sum over an empty table is NULL, which coalesce turns into 0. The check thus holds whether
    // there are no rows or just rows without attempts.
    EXPECT_EQ(count(QStringLiteral("SELECT coalesce(sum(attempts), 0) FROM login_attempts"), {}),
              0);
}

// The session of an update is checked whether its body came with its head (then inside the
// merge's read) or after it: a session that is unknown, logged out, expired or of a disabled
// account is refused before the body is read, and nothing is stored.
TEST_P(SessionTest, AnUpdateWithASessionThatNoLongerCountsIsRefusedBeforeItsBodyIsRead) {
    startServer([&](service::ServiceConfig& c) { databaseAddress = c.database; });
    Client ann = user("ann");
    Client bob = user("bob");
    const qint64 book = ann.post("playbooks", {{"name", "B"}}).body["id"];
    const std::string at = "playbooks/" + std::to_string(book);
    // The stored play is the one that the raw requests below address as id 1. Its name shows later
    // whether a refused update got through.
    ASSERT_EQ(ann.put(at, {{"plays", {{{"name", "Dive"}}}}}).status, 200);
    // An answer without a sessionToken gives an empty string here.
    const auto logIn = [&](const char* name) {
        return client()
            .get("users", {{"username", name}, {"password", std::string("pw-") + name}})
            .body.value("sessionToken", std::string());
    };
    const std::string loggedOut = logIn("ann");
    Client leaving = client();
    leaving.token = loggedOut;
    // This ends the session of loggedOut alone; ann.token belongs to another session and must
    // still work at the end of the test.
    ASSERT_EQ(leaving.del("users/session").status, 200);
    // No log-in of ann may follow this one: it would delete her expired sessions, and the case
    // would then test an unknown token instead of an expired one.
    const std::string expired = logIn("ann");
    {
        service::Store beside(databaseAddress);
        ASSERT_TRUE(beside.open(nullptr));
        beside.exec(QStringLiteral("UPDATE sessions SET expires_at = ? WHERE token_hash = ?"),
                    {service::clock::inDays(-1),
                     QString::fromStdString(service::auth::tokenDigest(expired))});
    }
    // Bob is disabled after he got his token, so the case covers a session opened while the
    // account was still in use.
    ASSERT_TRUE(server->users().setDisabled(QStringLiteral("bob")));

    // Sends the update over a raw socket, as the test must decide when the body leaves, and
    // returns the status line. Without a line end find gives npos and substr returns all that
    // came, so a missing answer compares as an empty string and fails.
    const auto put = [&](const std::string& token, const std::string& body, bool together) {
        const std::string head =
            "PUT /api/" + at + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            "Vantrel-Application-Id: " + kAppId + "\r\nVantrel-Session-Id: " + token +
            "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n";
        RawConnection c(server->port());
        if (together) {
            EXPECT_TRUE(c.send(head + body));
        } else {
            EXPECT_TRUE(c.send(head));
            // The pause lets the head reach the service alone, with its Content-Length announcing
            // a body that is still to come.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.send(body);  // the service may have answered and closed already
        }
        const std::string answer = c.receive(std::chrono::milliseconds(2000));
        return answer.substr(0, answer.find("\r\n"));
    };
    const std::string renamed = R"({"plays":[{"id":1,"name":"Sweep"}]})";
    // The last case tells the order of the checks: a body that cannot be parsed must still get 401
    // for its session, not an error about its JSON.
    const struct {
        const char* what;
        std::string token;
        std::string body;
    } refused[] = {
        {"unknown", std::string(64, 'a'), renamed},
        {"logged out", loggedOut, renamed},
        {"expired", expired, renamed},
        {"of a disabled account", bob.token, renamed},
        {"unknown, with a body that is not JSON", std::string(64, 'a'), "{plays:"},
    };
    for (const auto& c : refused)
        for (bool together : {true, false})
            EXPECT_EQ(put(c.token, c.body, together), "HTTP/1.1 401 Unauthorized")
                << c.what << (together ? ", body with the head" : ", body after the head");
    // After ten refused requests, five cases sent in two ways, the play still has its first name.
    EXPECT_EQ(ann.get(at).body["plays"][0]["name"], "Dive");

    // The same requests with a session that counts are merged, either way.
    for (bool together : {true, false}) {
        // The two turns use different names, so the second cannot pass on what the first one
        // stored.
        const std::string name = together ? "Sweep" : "Counter";
        EXPECT_EQ(put(ann.token, R"({"plays":[{"id":1,"name":")" + name + R"("}]})", together),
                  "HTTP/1.1 200 OK");
        EXPECT_EQ(ann.get(at).body["plays"][0]["name"], name);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
