// The active synchronisation's update answered but the answer lost on the way (a proxy on
// loopback drops it), with merges confirmed without a download before and after: the change set
// goes again under its id, is merged once, and the copy confirmed last is the service's own.
#include <QFile>

#include "reliability/fault_proxy.h"
#include "reliability/reliability.h"
#include "support/network_fixture.h"
#include "sync/confirmed_copies.h"

using network_test::Device;
using network_test::waitFor;
using reliability::Fault;
using reliability::FaultProxy;
using reliability::FaultRule;

class ActiveSyncFaultTest : public network_test::CoachTest {
protected:
    // Moves the player of play `name` of the active document to `x` and saves.
    static void movePlayer(Device& d, const std::string& name, double x) {
        Playbook* active = d.manager().getActivePlaybook();
        ASSERT_TRUE(active);
        for (Json& play : active->data()["plays"])
            if (play["name"] == name) play["players"][0]["x"] = x;
        ASSERT_TRUE(active->save());
    }

    Json serviceCopy(qint64 networkId) {
        Device direct(endPoint);
        direct.signIn("coach", "pw-coach");
        return direct.last([&](auto cb) { direct.network().get(networkId, cb); })["data"];
    }
};

TEST_F(ActiveSyncFaultTest, ALostAnswerIsSentAgainAndMergedOnce) {
    FaultProxy through("127.0.0.1", server->port());
    ASSERT_TRUE(through.start());
    Device d(QString::fromStdString(through.baseUrl()));
    d.signIn("coach", "pw-coach");
    Playbook created = d.manager().createPlaybook(QStringLiteral("Season"));
    for (const char* name : {"Play 1", "Play 2", "Play 3"})
        created.newPlay({{"name", name}, {"players", Json::array({{{"x", 0.1}, {"y", 0.5}}})}});
    ASSERT_TRUE(created.save());
    const qint64 networkId = network_test::keepActive(d);
    ASSERT_GT(networkId, 0);
    const std::string one = "/playbooks/" + std::to_string(networkId);

    // The first upload downloads (the copy kept at the creation is the device's), the second
    // is confirmed by merging.
    movePlayer(d, "Play 1", 0.21);
    const auto first = d.sync(QStringLiteral("active"));
    ASSERT_TRUE(first.back().succeeded())
        << first.back().errorCode.toStdString() << " " << first.back().message.toStdString();
    movePlayer(d, "Play 1", 0.22);
    ASSERT_EQ(d.sync(QStringLiteral("active")).back().action, QStringLiteral("update"));

    // Stored, but no answer comes back (Qt sends the request again once: both lost).
    movePlayer(d, "Play 2", 0.31);
    through.add(FaultRule{"PUT", one, Fault::dropAfterApply, 3, 0});
    EXPECT_FALSE(d.sync(QStringLiteral("active")).back().succeeded());
    through.clear();
    EXPECT_FALSE(confirmed_copies::sent(d.dir.path(), networkId).empty());

    // The lost set goes first under its id, the new edit after it; then merges again.
    movePlayer(d, "Play 3", 0.41);
    const auto resent = d.sync(QStringLiteral("active"));
    ASSERT_TRUE(resent.back().succeeded()) << resent.back().errorCode.toStdString();
    EXPECT_EQ(resent.back().action, QStringLiteral("get"));
    movePlayer(d, "Play 3", 0.42);
    ASSERT_EQ(d.sync(QStringLiteral("active")).back().action, QStringLiteral("update"));

    const Json service = serviceCopy(networkId);
    ASSERT_EQ(service["plays"].size(), 3u);
    const std::map<std::string, double> expected{
        {"Play 1", 0.22}, {"Play 2", 0.31}, {"Play 3", 0.42}};
    for (const Json& play : service["plays"])
        EXPECT_EQ(play["players"][0]["x"], expected.at(play["name"])) << play.dump();
    const auto confirmed = confirmed_copies::load(d.dir.path(), networkId);
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(*confirmed, service);
    QFile file(d.dir.filePath(QStringLiteral("Season.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(reliability::content(Json::parse(file.readAll().toStdString())),
              reliability::content(service));
}
