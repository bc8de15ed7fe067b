// A real vantrel-network in this process (127.0.0.1, port 0, temporary SQLite database) and
// devices on temporary documents directories that talk to it through the app's own client.
// Each test waits on the event loop for callbacks, with bounded waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <vector>

#include "runtime/timeline_driver.h"
#include "server.h"
#include "shell/json.h"
#include "storage/startup.h"

namespace network_test {

inline const char* const kAppId = "f26a33923534ede390584f40a0dcc18eef5b7ea1";

// Runs the loop until `done` holds or 20 s pass.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// One device: its documents, settings, credentials, alerts and client.
struct Device {
    // `documents` replaces the device's own temporary directory when given.
    Device(const QString& endPoint, const QString& environment = QStringLiteral("development"),
           const QString& documents = {}) {
        app_config::Overrides overrides;
        overrides.documentsDirectory = documents.isEmpty() ? dir.path() : documents;
        overrides.endPoint = endPoint;
        overrides.debugMode = false;
        config = app_config::load(environment, overrides);
        clock.start();
        context = std::make_unique<StorageContext>(config, timeline, credentials, alerts, bus,
                                                   [] { return true; });
        startup::run(*context);
    }
    VantrelNetwork& network() { return context->network; }
    PlaybookManager& manager() { return context->playbooks; }
    NetworkSession& session() { return context->networkSession; }

    // Every record of one client operation, until its final one.
    std::vector<Json> call(const std::function<void(VantrelNetwork::Callback)>& start) {
        auto records = std::make_shared<std::vector<Json>>();
        auto done = std::make_shared<bool>(false);
        start([records, done](const Json& r) {
            records->push_back(r);
            if (r["success"] == true || r["error"] != false) *done = true;
        });
        EXPECT_TRUE(waitFor([done] { return *done; })) << "no final record";
        return *records;
    }
    Json last(const std::function<void(VantrelNetwork::Callback)>& start) {
        auto records = call(start);
        return records.empty() ? Json() : records.back();
    }

    // Every result of one synchronisation, until the final one.
    std::vector<SyncResult> sync(const QString& mode = QStringLiteral("all"),
                                 const std::function<void()>& whileWaiting = {}) {
        auto records = std::make_shared<std::vector<SyncResult>>();
        auto done = std::make_shared<bool>(false);
        manager().syncPlaybooks(mode, [records, done](const SyncResult& r) {
            records->push_back(r);
            if (r.isFinal()) *done = true;
        });
        EXPECT_TRUE(waitFor([&] {
            if (whileWaiting) whileWaiting();
            return *done;
        })) << "synchronisation did not end";
        return *records;
    }

    // Signs in and stores the account as the account panel does.
    void signIn(const std::string& username, const std::string& password) {
        const Json result = last([&](auto cb) {
            network().login(Json{{"username", username}, {"password", password}}, cb);
        });
        ASSERT_EQ(result["success"], true) << result.dump();
        bool stored = false;
        manager().updateUserInfo(result["data"], [&] { stored = true; });
        ASSERT_TRUE(waitFor([&] { return stored; }));
    }

    QTemporaryDir dir;
    AppConfig config;
    MemoryCredentialStore credentials;
    ScriptedAlerts alerts;
    EventBus bus;
    // Real time, as in the app: the tests wait on the event loop.
    runtime::Timeline timeline;
    runtime::TimelineDriver clock{timeline};
    std::unique_ptr<StorageContext> context;
};

// An active synchronisation of `d` that finds nothing to send: it ends without any action.
inline void expectNothingToSend(Device& d) {
    const auto results = d.sync(QStringLiteral("active"));
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().kind, SyncResult::Kind::failure);
    EXPECT_TRUE(results.back().action.isEmpty()) << results.back().action.toStdString();
}

// Keeps `d`'s active playbook (made and saved on the device) on the service and reads the
// playbook list again; the service's id, 0 when it failed.
inline qint64 keepActive(Device& d) {
    std::optional<SyncResult> final;
    d.manager().keepPlaybook(*d.manager().activeId(), [&](const SyncResult& r) {
        if (r.isFinal()) final = r;
    });
    EXPECT_TRUE(waitFor([&] { return final.has_value(); }));
    EXPECT_TRUE(final && final->succeeded()) << (final ? final->errorCode.toStdString() : "");
    d.manager().getPlaybookList();
    return final ? jsonutil::integer(final->data, "id") : 0;
}

// A service on 127.0.0.1 (`port`, 0 for a free one) over the database in `dir`; null, with a
// failure, when it cannot start.
inline std::unique_ptr<service::Server> startService(const QTemporaryDir& dir, int port = 0) {
    service::ServiceConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = port;
    config.appIds = {QString::fromLatin1(kAppId)};
    config.passwordHashing = QStringLiteral("minimal");
    config.threads = 8;
    config.database = dir.filePath(QStringLiteral("network.db"));
    auto server = std::make_unique<service::Server>(config);
    QString error;
    const bool started = server->start(&error);
    EXPECT_TRUE(started) << error.toStdString();
    return started ? std::move(server) : nullptr;
}

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(); }

    // Starts (or starts again, on the same database and port when `samePort`) the service.
    void startServer(bool samePort = false) {
        const int port = samePort && server ? server->port() : 0;
        server.reset();
        server = startService(serviceDir, port);
        if (server) endPoint = server->baseUrl();
    }
    void stopServer() { server->stop(); }

    std::unique_ptr<Device> device() { return std::make_unique<Device>(endPoint); }

    // Registers `name` (password "pw-" + name) through the client of a throw-away device.
    Json registerUser(const std::string& name) {
        Device d(endPoint);
        const Json r = d.last([&](auto cb) {
            d.network().registerUser(Json{{"username", name},
                                          {"password", "pw-" + name},
                                          {"email", name + "@club.example"},
                                          {"fullname", ""}},
                                     cb);
        });
        EXPECT_EQ(r["success"], true) << r.dump();
        return r["data"];
    }

    QTemporaryDir serviceDir;
    std::unique_ptr<service::Server> server;
    QString endPoint;
};

// A service with one registered coach, "coach", and devices signed in as that coach.
class CoachTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        registerUser("coach");
    }

    std::unique_ptr<Device> coachDevice() {
        auto d = device();
        d->signIn("coach", "pw-coach");
        return d;
    }
};

}  // namespace network_test
