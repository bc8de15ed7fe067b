// Saving a play of a playbook kept on a real vantrel-network (127.0.0.1): the editor uploads it
// with the next synchronisation and shows the play again from the service's copy.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "scenes/editor/records_fixture.h"
#include "support/network_fixture.h"

struct RecordsSyncTest : RecordsTest {
    QTemporaryDir serviceDir;
    std::unique_ptr<service::Server> server;

    void SetUp() override {
        server = network_test::startService(serviceDir);
        ASSERT_TRUE(server);
        serviceAddress = server->baseUrl();
        config.api.appId = QString::fromLatin1(network_test::kAppId);
        RecordsTest::SetUp();
    }

    // Runs the event loop and the editor's clock until `done` holds or 20 s pass.
    bool settle(const std::function<bool()>& done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            10);
            timeline.advance(16);
        }
        return done();
    }
    // The final record of one client request (progress records come before it).
    Json request(const std::function<void(VantrelNetwork::Callback)>& start) {
        auto last = std::make_shared<Json>();
        auto done = std::make_shared<bool>(false);
        start([last, done](const Json& record) {
            *last = record;
            if (record["success"] == true || record["error"] != false) *done = true;
        });
        EXPECT_TRUE(settle([done] { return *done; }));
        return *last;
    }
};

TEST_F(RecordsSyncTest, ASavedPlayGoesToTheServiceAndComesBackOnTheField) {
    open();
    VantrelNetwork& network = storage->network;
    const Json account{{"username", "coach"}, {"password", "pw-coach"}};
    const Json registered = request([&](auto done) {
        network.registerUser({{"username", "coach"},
                              {"password", "pw-coach"},
                              {"email", "coach@club.example"},
                              {"fullname", ""}},
                             done);
    });
    ASSERT_EQ(registered["success"], true) << registered.dump();
    const Json login = request([&](auto done) { network.login(account, done); });
    ASSERT_EQ(login["success"], true) << login.dump();
    bool stored = false;
    storage->playbooks.updateUserInfo(login["data"], [&] { stored = true; });
    ASSERT_TRUE(settle([&] { return stored; }));
    std::optional<SyncResult> kept;
    storage->playbooks.keepPlaybook(*storage->playbooks.activeId(), [&](const SyncResult& r) {
        if (r.isFinal()) kept = r;
    });
    ASSERT_TRUE(settle([&] { return kept.has_value(); }));
    ASSERT_TRUE(kept->succeeded()) << kept->errorCode.toStdString();
    const qint64 networkId = jsonutil::integer(kept->data, "id");
    storage->playbooks.getPlaybookList();  // as the playbook list shows it now

    drawPlay();
    ASSERT_TRUE(records().savePlay(QStringLiteral("Dive")));
    const qint64 id = *current().id;
    // The spinner goes once the play is on the field again from the synchronised playbook.
    ASSERT_TRUE(settle([&] { return !editor()->spinner()->isShown(); }));
    const Json copy = request([&](auto done) { network.get(networkId, done); })["data"];
    ASSERT_TRUE(copy.is_object()) << copy.dump();
    ASSERT_EQ(copy["plays"].size(), 1u);
    EXPECT_EQ(copy["plays"][0]["name"], "Dive");
    EXPECT_EQ(copy["plays"][0]["players"].size(), 3u);
    EXPECT_EQ(current().id, id);
    EXPECT_EQ(current().name, QStringLiteral("Dive"));
    EXPECT_EQ(field().size(), 3u);
    EXPECT_EQ(editor()->dumpState()["pass"]["steps"].size(), 2u);

    // Two plays of one name: the one just saved stays on the field after the synchronisation.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(records().savePlay(QString()));
        const qint64 saved = *current().id;
        ASSERT_TRUE(settle([&] { return !editor()->spinner()->isShown(); }));
        EXPECT_EQ(current().id, saved);
        EXPECT_EQ(current().name, QStringLiteral("My Play"));
    }
    EXPECT_EQ(request([&](auto done) { network.get(networkId, done); })["data"]["plays"].size(),
              3u);
}
