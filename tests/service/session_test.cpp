// Sessions and log-in counters as a log-in leaves them in the database.
#include "auth.h"
#include "clock.h"
#include "service_fixture.h"
#include "store.h"

using namespace service_test;

namespace {

class SessionTest : public ServiceTest {
protected:
    // The database of the running server, read beside it.
    qint64 count(const QString& sql, const QVariantList& values) {
        service::Store store(databaseAddress);
        EXPECT_TRUE(store.open(nullptr));
        auto row = store.selectOne(sql, values);
        return row ? (*row)[0].toLongLong() : -1;
    }
    qint64 sessionsOf(qint64 userId) {
        return count(QStringLiteral("SELECT count(*) FROM sessions WHERE user_id = ?"), {userId});
    }

    QString databaseAddress;
};

TEST_P(SessionTest, ALogInEndsItsUsersExpiredSessionsAndKeepsTheValidOnesAcrossTheUpgrade) {
    databaseAddress = GetParam() == Backend::Postgres ? freshPostgresDatabase()
                                                      : dir.filePath(QStringLiteral("version3.db"));
    const std::string valid = service::auth::newToken();
    qint64 ann = 0;
    qint64 bob = 0;
    {
        // Sessions as they were stored before the index on user and expiry.
        service::Store old(databaseAddress);
        ASSERT_TRUE(old.open(nullptr, 3));
        service::PasswordHasher hasher("minimal");
        const QString hash = QString::fromStdString(hasher.hash("pw"));
        for (const char* text : {"ann", "bob"}) {
            const QString name = QString::fromLatin1(text);
            const QString email = name + QStringLiteral("@x.org");
            const qint64 id = old.insert(
                QStringLiteral("INSERT INTO users (username, email, username_key, email_key, "
                               "password_hash, created_at) VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
                {name, email, name, email, hash, service::clock::now()});
            (text[0] == 'a' ? ann : bob) = id;
            for (int i = 0; i < 3; ++i)
                old.exec(
                    QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) "
                                   "VALUES (?, ?, ?)"),
                    {QString::fromStdString(service::auth::tokenDigest(service::auth::newToken())),
                     id, service::clock::inDays(-1 - i)});
        }
        old.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) "
                                "VALUES (?, ?, ?)"),
                 {QString::fromStdString(service::auth::tokenDigest(valid)), ann,
                  service::clock::inDays(5)});
    }
    startServer([&](service::ServiceConfig& c) { c.database = databaseAddress; });
    Client anon = client();
    Answer in = anon.get("users", {{"username", "ann"}, {"password", "pw"}});
    ASSERT_EQ(in.status, 200) << in.body.dump();
    EXPECT_EQ(sessionsOf(ann), 2) << "the session kept from before and the new one";
    EXPECT_EQ(sessionsOf(bob), 3) << "another user's sessions are left for their own log-in";
    for (const std::string& token : {valid, in.body["sessionToken"].get<std::string>()}) {
        Client signedIn = client();
        signedIn.token = token;
        EXPECT_EQ(signedIn.get("playbooks").status, 200);
    }
    EXPECT_EQ(anon.get("users", {{"username", "bob"}, {"password", "pw"}}).status, 200);
    EXPECT_EQ(sessionsOf(bob), 1);
}

TEST_P(SessionTest, TheRightPasswordOfAnUnconfirmedAccountIsNotCountedAndOpensNoSession) {
    startServer([&](service::ServiceConfig& c) {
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
    EXPECT_EQ(sessionsOf(ids["ann"]), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT coalesce(sum(attempts), 0) FROM login_attempts"), {}),
              0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
