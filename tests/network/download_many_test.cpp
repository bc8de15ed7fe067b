// Downloads of many playbooks on the client's worker threads, against a real vantrel-network on a
// loopback port: their records, the service's refusals, the service going away, the HTTPS rule
// and the checks of the server's certificate.
#include <atomic>
#include <map>
#include <QElapsedTimer>
#include <QThread>

#include "support/network_fixture.h"
#include "support/test_certificate.h"

using network_test::CoachTest;
using network_test::Device;
using network_test::waitFor;

namespace {

// The records of `ids` downloaded at once through `network`, by tag (the position in `ids`);
// the bodies' names are what the workers make of them.
std::map<std::size_t, Json> downloadAll(VantrelNetwork& network, const std::vector<qint64>& ids,
                                        std::atomic<bool>* onAppThread = nullptr) {
    auto records = std::make_shared<std::map<std::size_t, Json>>();
    QThread* appThread = QThread::currentThread();
    auto downloads = network.downloadMany(
        [appThread, onAppThread](const QByteArray& body) {
            if (onAppThread && QThread::currentThread() == appThread) *onAppThread = true;
            const auto parsed = document::parseJson(body);
            return Json{{"name", parsed ? parsed->value("name", Json()) : Json()}};
        },
        [records](VantrelNetwork::Records& batch) {
            for (auto& [tag, record] : batch) records->emplace(tag, std::move(record));
        },
        4);
    for (std::size_t i = 0; i < ids.size(); ++i) downloads->add(i, ids[i]);
    EXPECT_TRUE(waitFor([&] { return records->size() == ids.size(); })) << records->size();
    return *records;
}

qint64 createPlaybook(Device& d, const std::string& name) {
    const Json r = d.last([&](auto cb) { d.network().create(Json{{"name", name}}, cb); });
    EXPECT_EQ(r["success"], true) << r.dump();
    return jsonutil::integer(r["data"], "id");
}

}  // namespace

TEST_F(CoachTest, ManyDownloadsAnswerByTagWithTheServicesRefusalsBeside) {
    auto d = coachDevice();
    const qint64 week1 = createPlaybook(*d, "Week 1");
    const qint64 week2 = createPlaybook(*d, "Week 2");
    registerUser("rival");
    auto rival = device();
    rival->signIn("rival", "pw-rival");
    const qint64 theirs = createPlaybook(*rival, "Theirs");

    std::atomic<bool> onAppThread = false;
    const auto records = downloadAll(d->network(), {week1, theirs, week2, 999999}, &onAppThread);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_FALSE(onAppThread) << "bodies are prepared off the app's thread";
    for (const auto& [tag, name] :
         {std::pair<std::size_t, const char*>{0, "Week 1"}, {2, "Week 2"}}) {
        const Json& r = records.at(tag);
        EXPECT_EQ(r["success"], true) << r.dump();
        EXPECT_EQ(r["status"], 200);
        EXPECT_EQ(r["action"], "get");
        EXPECT_EQ(r["data"]["name"], name);
    }
    // Another coach's playbook and one that does not exist: the service's code and message.
    for (std::size_t tag : {std::size_t(1), std::size_t(3)}) {
        const Json& r = records.at(tag);
        EXPECT_EQ(r["success"], false) << r.dump();
        EXPECT_EQ(r["status"], 404);
        EXPECT_EQ(r["error"], "NotFoundError");
        EXPECT_EQ(r["message"], "No such playbook.");
    }
    EXPECT_FALSE(d->session().offline);

    // A session the service does not know: refused with its own code.
    d->session().sessionToken = QStringLiteral("not-a-session");
    const Json refused = downloadAll(d->network(), {week1}).at(0);
    EXPECT_EQ(refused["status"], 401) << refused.dump();
    EXPECT_EQ(refused["error"], "UnauthorizedError");
}

TEST_F(CoachTest, WithTheServiceGoneEveryDownloadFailsAndTheClientIsOffline) {
    auto d = coachDevice();
    const qint64 week1 = createPlaybook(*d, "Week 1");
    ASSERT_EQ(downloadAll(d->network(), {week1}).at(0)["success"], true);

    stopServer();
    const auto records = downloadAll(d->network(), {week1, week1, week1});
    ASSERT_EQ(records.size(), 3u);
    for (const auto& [tag, r] : records) {
        EXPECT_EQ(r["success"], false) << r.dump();
        EXPECT_EQ(r["error"], true);
        EXPECT_EQ(r["status"], 113);
    }
    EXPECT_TRUE(d->session().offline);

    startServer(true);
    EXPECT_EQ(downloadAll(d->network(), {week1}).at(0)["success"], true);
    EXPECT_FALSE(d->session().offline);
}

TEST_F(CoachTest, ProductionRefusesPlainHttpOffLoopbackWithoutConnecting) {
    // 192.0.2.0/24 is reserved for documentation: nothing answers there, so a request that left
    // would wait for its timeout.
    Device remote(QStringLiteral("http://192.0.2.10:9/api/"), QStringLiteral("production"));
    remote.session().offline = false;
    QElapsedTimer clock;
    clock.start();
    const Json r = downloadAll(remote.network(), {1}).at(0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(r["success"], false);
    EXPECT_EQ(r["error"], true);
    EXPECT_EQ(r["status"], 113);
    EXPECT_EQ(r["message"], "Vantrel Network is reached over HTTPS only");
    EXPECT_TRUE(remote.session().offline);
}

// The workers speak HTTPS with the server's certificate checked against the system's store
// (OpenSSL's default paths, which SSL_CERT_FILE names here) and its name against the address.
TEST(DownloadManyTls, TheServersCertificateAndNameAreChecked) {
    struct Case {
        const char* altName;
        bool trusted;
        bool downloads;
    };
    const Case cases[] = {
        {"IP:127.0.0.1", false, false},          // not in the store
        {"IP:127.0.0.1", true, true},            // in the store, for this address
        {"DNS:elsewhere.invalid", true, false},  // in the store, for another name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.altName) + (c.trusted ? " trusted" : " untrusted"));
        QTemporaryDir dir;
        const auto [cert, key] = test_certificate::make(QDir(dir.path()), QLatin1String(c.altName),
                                                        QStringLiteral("vantrel-test"));
        ASSERT_FALSE(::testing::Test::HasFailure());

        service::ServiceConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = 0;
        config.appIds = {QString::fromLatin1(network_test::kAppId)};
        config.passwordHashing = QStringLiteral("minimal");
        config.database = dir.filePath(QStringLiteral("network.db"));
        config.tlsCert = cert;
        config.tlsKey = key;
        service::Server server(config);
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();

        const QByteArray before = qgetenv("SSL_CERT_FILE");
        if (c.trusted) qputenv("SSL_CERT_FILE", QFile::encodeName(cert));
        Device d(server.baseUrl(), QStringLiteral("production"));
        // Without a session the service answers 401: any answer means the connection was
        // accepted.
        const Json r = downloadAll(d.network(), {1}).at(0);
        if (before.isNull())
            qunsetenv("SSL_CERT_FILE");
        else
            qputenv("SSL_CERT_FILE", before);
        if (c.downloads) {
            EXPECT_EQ(r["status"], 401) << r.dump();
        } else {
            EXPECT_EQ(r["status"], 113) << r.dump();
            EXPECT_EQ(r["error"], true);
            EXPECT_TRUE(d.session().offline);
        }
    }
}
