// A real vantrel-network in this process on 127.0.0.1, port 0, over a temporary SQLite
// database or, when VANTREL_TEST_POSTGRES_URL names a server, a fresh PostgreSQL database;
// plus a small HTTP client that speaks to it as the app does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include "server.h"
#include "shell/json.h"
#include "user_store.h"

namespace service_test {

// startServer puts this id into the server's list of application ids and Client sends it by
// default, so both sides have to use the same constant.
inline const char* const kAppId = "f26a33923534ede390584f40a0dcc18eef5b7ea1";

// A status of 0 means that no HTTP response arrived. The body is then null, and it is a discarded
// value when the response was not JSON.
struct Answer {
    int status = 0;
    Json body;
    std::string code() const {
        // value() throws on anything but an object, hence the check first; other bodies give an
        // empty code.
        return body.is_object() ? body.value("code", std::string()) : std::string();
    }
};

// The public fields are read again for each request, so a test can change the session, upload id
// or preference between two calls on the same client.
class Client {
public:
    explicit Client(int port, int timeoutSeconds = 60) : m_http("127.0.0.1", port) {
        m_http.set_read_timeout(timeoutSeconds, 0);
        m_http.set_connection_timeout(timeoutSeconds, 0);
    }

    std::string token;
    std::string appId = kAppId;
    std::string uploadId;        // sent as Vantrel-Upload-Id when set
    bool preferMinimal = false;  // sends Prefer: return=minimal

    Answer get(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& query = {}) {
        std::string target = "/api/" + path;
        // The first parameter follows '?' and later ones '&', so a=1 and b="x y" become
        // ?a=1&b=x%20y. Only values are percent-encoded; keys go in as they are.
        char separator = '?';
        for (const auto& [key, value] : query) {
            target += separator + key + "=" +
                      QUrl::toPercentEncoding(QString::fromStdString(value)).toStdString();
            separator = '&';
        }
        return answer(m_http.Get(target, headers()));
    }
    Answer post(const std::string& path, const Json& body) {
        return answer(m_http.Post("/api/" + path, headers(), body.dump(), "application/json"));
    }
    Answer put(const std::string& path, const Json& body) {
        return answer(m_http.Put("/api/" + path, headers(), body.dump(), "application/json"));
    }
    // Sends the text untouched, which allows bodies that are not valid JSON.
    Answer putRaw(const std::string& path, const std::string& body) {
        return answer(m_http.Put("/api/" + path, headers(), body, "application/json"));
    }
    Answer del(const std::string& path) { return answer(m_http.Delete("/api/" + path, headers())); }

private:
    httplib::Headers headers() const {
        httplib::Headers h{{"Accept-Version", "2.0.0"}, {"Accept", "application/json"}};
        // An empty field leaves its header out altogether, so clearing appId or token makes a
        // request without it.
        if (!appId.empty()) h.emplace("Vantrel-Application-Id", appId);
        if (!token.empty()) h.emplace("Vantrel-Session-Id", token);
        if (!uploadId.empty()) h.emplace("Vantrel-Upload-Id", uploadId);
        if (preferMinimal) h.emplace("Prefer", "return=minimal");
        return h;
    }
    static Answer answer(const httplib::Result& result) {
        if (!result) return {0, Json()};
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return {result->status, Json::parse(result->body, nullptr, false)};
    }
    httplib::Client m_http;
};

// One client socket connected to the service on 127.0.0.1.
class RawConnection {
public:
    explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // An ASSERT cannot be used in a constructor, so a failed connection is recorded and the
        // object still exists.
        EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // The source is left with -1, so the descriptor is closed by one destructor only.
    RawConnection(RawConnection&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }

    bool send(const std::string& text) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the test process. A partial write counts as failure too.
        return ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Whatever arrives within `wait`; `closed` tells whether the service closed the connection.
    std::string receive(std::chrono::milliseconds wait, bool* closed = nullptr) {
        std::string out;
        // The deadline is set once, so data trickling in does not prolong the wait. Unless the
        // connection closes, the call lasts the full `wait`.
        const auto until = std::chrono::steady_clock::now() + wait;
        if (closed) *closed = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return out;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both are
            // reported as closed, after handing over what had arrived.
            if (n <= 0) {
                if (closed) *closed = true;
                return out;
            }
            out.append(buffer, size_t(n));
        }
    }

private:
    int m_fd;
};

// The PostgreSQL server the test script started, or empty.
inline QString postgresUrl() {
    return qEnvironmentVariable("VANTREL_TEST_POSTGRES_URL");
}

// A new empty database on that server; its address.
inline QString freshPostgresDatabase() {
    static std::atomic<int> serial{0};
    // The process id keeps test processes running side by side apart, and the counter separates
    // databases within one: process 4711 creates vantrel_test_4711_1 first.
    const QString name =
        QStringLiteral("vantrel_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    QUrl url(postgresUrl());
    {
        // Qt needs every object using a connection to be gone before removeDatabase, so `db` and
        // `query` live in this inner block.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin"));
        // A "host" in the query part, such as a socket directory, wins over the host of the URL
        // itself.
        const QString socketDir = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        db.setHostName(socketDir.isEmpty() ? url.host() : socketDir);
        if (url.port() > 0) db.setPort(url.port());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        if (!db.open()) ADD_FAILURE() << db.lastError().text().toStdString();
        QSqlQuery query(db);
        // A database name cannot be bound as a parameter. This one holds only lower-case letters,
        // digits and underscores, so it needs no quoting.
        if (!query.exec(QStringLiteral("CREATE DATABASE ") + name))
            ADD_FAILURE() << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    url.setPath(QLatin1Char('/') + name);
    return url.toString();
}

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class ServiceTest : public ::testing::TestWithParam<Backend> {
protected:
    // A skip returns before any server exists, and the test body does not run then.
    void SetUp() override {
        if (GetParam() == Backend::Postgres && postgresUrl().isEmpty())
            GTEST_SKIP()
                << "VANTREL_TEST_POSTGRES_URL is not set (run tests/service/run_postgres_tests.sh)";
        startServer();
    }

    void startServer(std::function<void(service::ServiceConfig&)> adjust = {}) {
        // The old server has to go before the new one opens its database. A second call finds the
        // same SQLite file with its data, but creates a fresh PostgreSQL database unless `adjust`,
        // which runs after the defaults, names another.
        server.reset();
        service::ServiceConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = 0;
        config.appIds = {QString::fromLatin1(kAppId)};
        config.passwordHashing = QStringLiteral("minimal");
        config.threads = 16;
        config.database = GetParam() == Backend::Postgres
                              ? freshPostgresDatabase()
                              : dir.filePath(QStringLiteral("network.db"));
        if (adjust) adjust(config);
        server = std::make_unique<service::Server>(config);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
    }

    Client client() { return Client(server->port()); }

    // A registered user's client, signed in.
    Client user(const std::string& name) {
        // Registration already answers with a session token, so no separate sign-in is sent. The
        // id is kept in `ids` for tests that share playbooks or change owners.
        Client c = client();
        Answer a = c.post("users", {{"username", name},
                                    {"password", "pw-" + name},
                                    {"email", name + "@club.example"},
                                    {"fullname", ""}});
        EXPECT_EQ(a.status, 201) << a.body.dump();
        c.token = a.body.value("session_token", std::string());
        ids[name] = a.body.value("id", qint64(0));
        return c;
    }

    // Declared before `server` so that it is destroyed after it: the server is gone before the
    // directory with its database file is removed.
    QTemporaryDir dir;
    std::unique_ptr<service::Server> server;
    std::map<std::string, qint64> ids;
};

}  // namespace service_test
