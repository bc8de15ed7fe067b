/*
 * Checks how the service refuses requests: the status, the error code in the JSON body and, for
 * conflicts, the wording. The parameterised tests run against both storage backends; those that
 * need particular limits call `startServer` with a changed configuration before creating users, so
 * that the accounts belong to the server under test. Two tests walk through tables of requests,
 * and the first also compares the codes with the API reference. The last test runs its own server
 * on a file and searches the stored bytes for secrets.
 */
#include <set>
#include <thread>

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "service_fixture.h"

using namespace service_test;

namespace {

// The error codes the API reference lists in its table.
std::set<std::string> documentedCodes() {
    QFile file(QStringLiteral(VANTREL_TEST_DATA "/../../docs/network-api.md"));
    // If the file can't be opened the set stays empty, and each lookup in it fails too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::set<std::string> codes;
    const QString text = QString::fromUtf8(file.readAll());
    // The multiline option lets `^` match at the start of every line, not just of the text. A row
    // starting "| 404 | `NotFoundError` |" gives NotFoundError; the status is matched but not
    // captured.
    auto rows = QRegularExpression(QStringLiteral("^\\| \\d{3} \\| `(\\w+)` \\|"),
                                   QRegularExpression::MultilineOption)
                    .globalMatch(text);
    while (rows.hasNext()) codes.insert(rows.next().captured(1).toStdString());
    return codes;
}

class ErrorTest : public ServiceTest {};

TEST_P(ErrorTest, EveryRefusalHasItsStatusAndCode) {
    Client ann = user("ann");
    Client anon = client();
    Client noApp = client();
    noApp.appId.clear();
    Client otherApp = client();
    otherApp.appId = "0000000000000000000000000000000000000000";
    Client forged = client();
    forged.token = std::string(64, 'a');
    // A playbook that exists, so the forged session is refused for its token and not because the
    // address is unknown.
    const std::string annBook =
        "playbooks/" +
        std::to_string(ann.post("playbooks", {{"name", "B"}}).body["id"].get<qint64>());

    // The lambdas hold the clients by reference and run in the loop below, so the clients must
    // outlive the table.
    const struct {
        const char* what;
        std::function<Answer()> call;
        int status;
        const char* code;
    } cases[] = {
        {"no application key", [&] { return noApp.get("playbooks"); }, 400,
         "InvalidApplicationError"},
        {"unknown application key", [&] { return otherApp.post("users", {}); }, 400,
         "InvalidApplicationError"},
        {"no session", [&] { return anon.get("playbooks"); }, 401, "UnauthorizedError"},
        {"forged session", [&] { return forged.get(annBook); }, 401, "UnauthorizedError"},
        {"find without session",
         [&] {
             return anon.get("users", {{"where", R"({"username":"ann"})"}});
         },
         401, "UnauthorizedError"},
        {"wrong password",
         [&] {
             return anon.get("users", {{"username", "ann"}, {"password", "x"}});
         },
         401, "UnauthorizedError"},
        {"unknown user",
         [&] {
             return anon.get("users", {{"username", "zed"}, {"password", "x"}});
         },
         401, "UnauthorizedError"},
        {"unknown playbook", [&] { return ann.get("playbooks/9999"); }, 404, "NotFoundError"},
        {"unknown user id", [&] { return ann.get("users/9999"); }, 404, "NotFoundError"},
        {"unknown address", [&] { return ann.get("nothing"); }, 404, "NotFoundError"},
        {"name taken",
         [&] {
             // The e-mail address is new and the name differs from "ann" in case alone, so the
             // conflict shows that names are compared without regard to case.
             return anon.post("users",
                              {{"username", "ANN"}, {"password", "p"}, {"email", "new@x.org"}});
         },
         409, "ConflictError"},
        {"body not JSON", [&] { return ann.putRaw(annBook, "{plays:"); }, 400, "BadRequestError"},
        {"body not an object", [&] { return ann.putRaw(annBook, "[1]"); }, 400, "BadRequestError"},
        {"playbook without a name",
         [&] {
             return ann.post("playbooks", {{"categories", Json::array()}});
         },
         400, "BadRequestError"},
        {"playbook for someone else",
         [&] {
             // Any id other than ann's own will do; one more than hers is certain to differ.
             return ann.post("playbooks", {{"name", "X"}, {"ownerId", ids["ann"] + 1}});
         },
         403, "ForbiddenError"},
        {"registration without password",
         [&] {
             return anon.post("users", {{"username", "nopw"}, {"email", "nopw@x.org"}});
         },
         400, "BadRequestError"},
        {"log-in without password value",
         [&] {
             // An empty password counts as a malformed request (400), while a wrong one is a
             // failed log-in (401).
             return anon.get("users", {{"username", "ann"}, {"password", ""}});
         },
         400, "BadRequestError"},
        {"find by a number",
         [&] {
             return ann.get("users", {{"where", R"({"username":5})"}});
         },
         400, "BadRequestError"},
        {"address too long", [&] { return ann.get(std::string(10000, 'a')); }, 414,
         "UriTooLongError"},
    };
    const std::set<std::string> listed = documentedCodes();
    for (const auto& c : cases) {
        // Called once per case, since the checks below must all look at the same answer.
        Answer a = c.call();
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), c.code) << c.what;
        EXPECT_TRUE(a.body.contains("message")) << c.what;
        EXPECT_TRUE(listed.count(a.code())) << c.what << ": " << a.code() << " is not documented";
    }
}

TEST_P(ErrorTest, ConflictsSayWhetherTheNameTheAddressOrBothAreTaken) {
    user("ann");
    Client anon = client();
    const struct {
        const char* username;
        const char* email;
        const char* says;
    } cases[] = {
        {"ann", "ann@club.example", "username and email"},
        {"ann", "other@club.example", "username"},
        {"other", "ANN@club.example", "email"},
    };
    for (const auto& c : cases) {
        Answer a =
            anon.post("users", {{"username", c.username}, {"password", "p"}, {"email", c.email}});
        EXPECT_EQ(a.status, 409);
        const std::string message = a.body.value("message", std::string());
        // "username" is also part of "username and email", so finding the expected words isn't
        // enough. For the case "username", `both` must be false and `name` true; for "email" both
        // must be false.
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        const std::string says = c.says;
        const bool both = message.find("username and email") != std::string::npos;
        EXPECT_EQ(both, says == "username and email") << message;
        const bool name = message.find("username") != std::string::npos;
        EXPECT_EQ(name, says != "email") << message;
    }
}

TEST_P(ErrorTest, UnconfirmedAccountsAreForbiddenUntilConfirmed) {
    startServer([](service::ServiceConfig& c) { c.requireConfirmation = true; });
    Client ann = user("ann");
    Client anon = client();
    // A wrong password gets 401 even here; the missing confirmation is reported only once the
    // password is right.
    EXPECT_EQ(anon.get("users", {{"username", "ann"}, {"password", "x"}}).status, 401);
    EXPECT_EQ(anon.get("users", {{"username", "ann"}, {"password", "pw-ann"}}).code(),
              "ForbiddenError");
    EXPECT_EQ(ann.get("playbooks").status, 403);
    // Set directly on the running server: the session ann already holds works from the next
    // request on, without a new log-in.
    ASSERT_TRUE(server->users().setConfirmed(QStringLiteral("ann")));
    EXPECT_EQ(anon.get("users", {{"username", "ann"}, {"password", "pw-ann"}}).status, 200);
    EXPECT_EQ(ann.get("playbooks").status, 200);
}

TEST_P(ErrorTest, RepeatedFailedLogInsAreLimitedPerAccountAndPerAddress) {
    startServer([](service::ServiceConfig& c) {
        c.maxFailuresPerAccount = 3;
        c.maxFailuresPerAddress = 5;
    });
    user("ann");
    user("bob");
    Client anon = client();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(anon.get("users", {{"username", "ann"}, {"password", "guess"}}).status, 401);
    // Even the right password waits now.
    Answer limited = anon.get("users", {{"username", "ann"}, {"password", "pw-ann"}});
    // The three failures have used up the account's limit. This refusal must not count towards the
    // address: it would make four, and bob's second guess would then meet a full limit of five and
    // get 429 instead of 401.
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(anon.get("users", {{"email", "ann@club.example"}, {"password", "pw-ann"}}).status,
              200)
        << "the limit counts the name tried, not the account behind it";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(anon.get("users", {{"username", "bob"}, {"password", "guess"}}).status, 401);
    // Bob has two failures of his own, below three, so it is the address total of 3 + 2 that stops
    // him. The successful log-in by e-mail in between did not reset that total.
    EXPECT_EQ(anon.get("users", {{"username", "bob"}, {"password", "pw-bob"}}).status, 429)
        << "five failures from this address";
}

TEST_P(ErrorTest, WrongPasswordsSentAllAtOnceAreCountedOneByOne) {
    startServer([](service::ServiceConfig& c) {
        // Sixty requests come from one address at once, so the connection limit must not turn them
        // away, and many threads are needed for the attempts to overlap.
        c.maxFailuresPerAccount = 10;
        c.maxConnectionsPerAddress = 0;
        c.threads = 32;
    });
    user("ann");
    std::vector<int> statuses(60);
    std::vector<std::thread> attempts;
    for (size_t i = 0; i < statuses.size(); ++i)
        attempts.emplace_back([&, i] {
            // Each thread writes its own element of a vector that is already full size, so no lock
            // is needed; `i` is captured by value because the loop moves on.
            statuses[i] =
                client().get("users", {{"username", "ann"}, {"password", "guess"}}).status;
        });
    for (auto& attempt : attempts) attempt.join();
    // Checking the limit and counting the failure must be one step. If two attempts could both see
    // nine failures, both would get 401 and the total would exceed ten.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 10);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 50);
}

TEST_P(ErrorTest, ExpiredSessionsDisabledAccountsAndOversizedBodiesAreRefused) {
    startServer([](service::ServiceConfig& c) {
        // A negative lifetime makes the session expired from the moment it is issued, so no
        // waiting is needed.
        c.sessionDays = -1;
        c.maxBodyBytes = 2000;
    });
    Client ann = user("ann");
    EXPECT_EQ(ann.get("playbooks").code(), "UnauthorizedError");

    // A new server with `sessionDays` left alone, so bob's session is valid and the refusals below
    // have other causes.
    startServer([](service::ServiceConfig& c) { c.maxBodyBytes = 2000; });
    Client bob = user("bob");
    Answer big = bob.post("playbooks", {{"name", std::string(3000, 'x')}});
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.code(), "PayloadTooLargeError");
    ASSERT_TRUE(server->users().setDisabled(QStringLiteral("bob")));
    // Disabling ends the open session as well as new log-ins, and the right password gets 401, not
    // the 403 of an unconfirmed account.
    EXPECT_EQ(bob.get("playbooks").status, 401);
    EXPECT_EQ(client().get("users", {{"username", "bob"}, {"password", "pw-bob"}}).status, 401);
}

TEST(ServiceSecrets, PasswordsAndTokensAreStoredOnlyAsHashes) {
    QTemporaryDir dir;
    service::ServiceConfig config;
    config.port = 0;
    config.appIds = {QString::fromLatin1(kAppId)};
    config.database = dir.filePath(QStringLiteral("network.db"));
    service::Server server(config);  // the production hashing cost
    ASSERT_TRUE(server.start(nullptr));
    Client anon(server.port());
    Answer a = anon.post(
        "users", {{"username", "ann"}, {"password", "correct horse"}, {"email", "a@x.org"}});
    ASSERT_EQ(a.status, 201);
    const std::string token = a.body["session_token"];
    // Stopped before the file is read, so that no write is still under way.
    server.stop();

    QFile file(config.database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // SQLite's write-ahead log can hold pages not yet copied into the main file. It may be gone
    // after a clean close, so its absence is no failure.
    QFile wal(config.database + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly)) bytes += wal.readAll();
    // Finding the hash proves that the account is in these bytes; without it the two absences
    // below would prove nothing.
    EXPECT_TRUE(bytes.contains("$argon2id$"));
    EXPECT_FALSE(bytes.contains("correct horse"));
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(token)));
}

// Runs each `TEST_P` above once per backend. The plain `TEST` isn't included, as it reads the
// database file itself.
INSTANTIATE_TEST_SUITE_P(Backends, ErrorTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
