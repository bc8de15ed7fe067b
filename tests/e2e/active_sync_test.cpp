// The active synchronisation after a save, against a real vantrel-network on a loopback port:
// when the service's answer shows it merged exactly the change set into the confirmed copy,
// that copy is brought up to date here without a download; otherwise the playbook is
// downloaded. Either way nothing of either device's edits is lost.
#include <httplib.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "support/network_fixture.h"
#include "sync/confirmed_copies.h"
#include "sync/playbook_sync.h"

using network_test::Device;
using network_test::waitFor;

class ActiveSyncTest : public network_test::CoachTest {
protected:
    // A playbook of `plays` plays (one player each) made on `d` and kept on the service.
    qint64 keep(Device& d, const QString& name, int plays) {
        Playbook created = d.manager().createPlaybook(name);
        for (int i = 1; i <= plays; ++i)
            created.newPlay({{"name", "Play " + std::to_string(i)},
                             {"players", Json::array({{{"x", 0.1 * i}, {"y", 0.5}}})}});
        EXPECT_TRUE(created.save());
        return network_test::keepActive(d);
    }

    static void activate(Device& d, const QString& filename) {
        for (const PlaybookRow& row : d.manager().getPlaybookList())
            if (row.filename == filename) d.manager().activatePlaybook(row.id);
        ASSERT_TRUE(d.manager().getActivePlaybook());
        ASSERT_EQ(d.manager().getActivePlaybook()->filename(), filename);
    }

    // Moves the player of play `playName` of the active document to `x` and saves, as the
    // editor does.
    static void movePlayer(Device& d, const std::string& playName, double x) {
        Playbook* active = d.manager().getActivePlaybook();
        ASSERT_TRUE(active);
        bool found = false;
        for (Json& play : active->data()["plays"])
            if (play["name"] == playName) {
                play["players"][0]["x"] = x;
                found = true;
            }
        ASSERT_TRUE(found) << playName;
        ASSERT_TRUE(active->save());
    }

    // The service's copy as its answer's bytes, fetched by `d`'s session.
    std::string fetched(Device& d, qint64 networkId) {
        httplib::Client http("127.0.0.1", server->port());
        const httplib::Headers headers{
            {"Accept-Version", "2.0.0"},
            {"Vantrel-Application-Id", network_test::kAppId},
            {"Vantrel-Session-Id", d.session().sessionToken.toStdString()}};
        const auto answer = http.Get("/api/playbooks/" + std::to_string(networkId), headers);
        EXPECT_TRUE(answer && answer->status == 200);
        return answer ? answer->body : std::string();
    }

    static ino_t inode(Device& d, const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(d.dir.filePath(file)).constData(), &info) == 0 ? info.st_ino
                                                                                       : 0;
    }

    static double playerX(const Json& document, const std::string& playName) {
        for (const Json& play : document["plays"])
            if (play["name"] == playName) return play["players"][0]["x"].get<double>();
        return -1;
    }

    // The players of plays 1 to 3 stand at `xs` on the service, in `d`'s active document and in
    // its confirmed copy, which is the service's answer byte for byte.
    void expectEverywhere(Device& d, const QString& documents, qint64 networkId,
                          const std::vector<double>& xs) {
        const std::string service = fetched(d, networkId);
        const auto confirmed = confirmed_copies::load(documents, networkId);
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->dump(), service);
        for (const Json& document : {Json::parse(service), d.manager().getActivePlaybook()->data()})
            for (std::size_t i = 0; i < xs.size(); ++i)
                EXPECT_EQ(playerX(document, "Play " + std::to_string(i + 1)), xs[i]);
    }

    static Json row(Device& d, const QString& filename) {
        const auto rows = d.context->settings.rows(
            QStringLiteral("SELECT * FROM Playbooks WHERE filename = ?"), {filename});
        return rows.empty() ? Json() : rows.back();
    }
};

TEST_F(ActiveSyncTest, AnEditTheServiceMergedExactlyIsConfirmedWithoutADownload) {
    auto d = coachDevice();
    const qint64 networkId = keep(*d, QStringLiteral("Trips"), 3);
    const QString file = QStringLiteral("Trips.json");
    // The copy kept at the creation was saved here, under the device's time: the first upload
    // takes the service's copy as it sends it.
    movePlayer(*d, "Play 1", 0.6);
    ASSERT_EQ(d->sync(QStringLiteral("active")).back().action, QStringLiteral("get"));
    // Twice: the second builds on the merge the first recorded.
    for (const double x : {0.61, 0.62}) {
        movePlayer(*d, "Play 2", x);
        const ino_t saved = inode(*d, file);
        const auto results = d->sync(QStringLiteral("active"));
        ASSERT_FALSE(results.empty());
        ASSERT_TRUE(results.back().succeeded()) << results.back().errorCode.toStdString();
        EXPECT_EQ(results.back().action, QStringLiteral("update"));
        // No download replaced the file the save wrote.
        EXPECT_EQ(inode(*d, file), saved);

        const std::string service = fetched(*d, networkId);
        const auto confirmed = confirmed_copies::load(d->dir.path(), networkId);
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(confirmed->dump(), service);
        EXPECT_EQ(playerX(Json::parse(service), "Play 2"), x);
        EXPECT_EQ(row(*d, file)["updatedAt"], Json::parse(service)["updatedAt"]);
    }
    // The device holds what the service confirmed: nothing is left to send.
    network_test::expectNothingToSend(*d);
}

TEST_F(ActiveSyncTest, AnotherDevicesChangeBetweenTwoSavesIsDownloadedAndBothEditsHold) {
    auto a = coachDevice();
    const qint64 networkId = keep(*a, QStringLiteral("Trips"), 3);
    const QString file = QStringLiteral("Trips.json");
    auto b = coachDevice();
    ASSERT_TRUE(b->sync().back().succeeded());
    activate(*b, file);

    movePlayer(*a, "Play 1", 0.71);
    ASSERT_TRUE(a->sync(QStringLiteral("active")).back().succeeded());
    // B's confirmed copy is older than the one A's change set was merged into.
    movePlayer(*b, "Play 2", 0.72);
    const ino_t savedOnB = inode(*b, file);
    ASSERT_TRUE(b->sync(QStringLiteral("active")).back().succeeded());
    EXPECT_NE(inode(*b, file), savedOnB);
    // And now A's is older than B's merge.
    movePlayer(*a, "Play 3", 0.73);
    const ino_t savedOnA = inode(*a, file);
    const auto results = a->sync(QStringLiteral("active"));
    ASSERT_TRUE(results.back().succeeded());
    EXPECT_EQ(results.back().action, QStringLiteral("get"));
    EXPECT_NE(inode(*a, file), savedOnA);

    expectEverywhere(*a, a->dir.path(), networkId, {0.71, 0.72, 0.73});
}

TEST_F(ActiveSyncTest, ANewPlayTakesTheServicesIdsFromADownload) {
    auto d = coachDevice();
    const qint64 networkId = keep(*d, QStringLiteral("Trips"), 1);
    // After this the confirmed copy is the service's own, as merges are confirmed from.
    movePlayer(*d, "Play 1", 0.2);
    ASSERT_TRUE(d->sync(QStringLiteral("active")).back().succeeded());
    Playbook* active = d->manager().getActivePlaybook();
    ASSERT_TRUE(active);
    active->newPlay({{"name", "Added"}, {"players", Json::array({{{"x", 0.3}, {"y", 0.5}}})}});
    ASSERT_TRUE(active->save());
    const auto results = d->sync(QStringLiteral("active"));
    ASSERT_TRUE(results.back().succeeded());
    EXPECT_EQ(results.back().action, QStringLiteral("get"));
    const std::string service = fetched(*d, networkId);
    EXPECT_EQ(confirmed_copies::load(d->dir.path(), networkId)->dump(), service);
    EXPECT_EQ(d->manager().getActivePlaybook()->data()["plays"], Json::parse(service)["plays"]);
}

// The records of merges are not synced to the disk: lost in a crash, the copy is older than the
// service's, the edits they stood for go up again and the next answer makes it download.
TEST_F(ActiveSyncTest, LostRecordsOfMergesSendTheirEditsAgainAndNothingIsLost) {
    QTemporaryDir documents;
    auto d = std::make_unique<Device>(endPoint, QStringLiteral("development"), documents.path());
    d->signIn("coach", "pw-coach");
    const qint64 networkId = keep(*d, QStringLiteral("Trips"), 3);
    const QString file = QStringLiteral("Trips.json");
    movePlayer(*d, "Play 1", 0.51);
    ASSERT_TRUE(d->sync(QStringLiteral("active")).back().succeeded());
    movePlayer(*d, "Play 2", 0.52);
    ASSERT_EQ(d->sync(QStringLiteral("active")).back().action, QStringLiteral("update"));
    ASSERT_TRUE(QFile::remove(
        QDir(documents.path())
            .filePath(QStringLiteral("settings/network/%1.merged.json").arg(networkId))));

    // A restart: the history starts from the copy on the disk.
    d.reset();
    auto again =
        std::make_unique<Device>(endPoint, QStringLiteral("development"), documents.path());
    again->signIn("coach", "pw-coach");
    activate(*again, file);
    movePlayer(*again, "Play 3", 0.53);
    const auto results = again->sync(QStringLiteral("active"));
    ASSERT_TRUE(results.back().succeeded());
    EXPECT_EQ(results.back().action, QStringLiteral("get"));
    expectEverywhere(*again, documents.path(), networkId, {0.51, 0.52, 0.53});
}
