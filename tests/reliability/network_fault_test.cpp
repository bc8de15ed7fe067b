// Network faults between the app's client and a real vantrel-network: a proxy on loopback drops,
// delays and garbles exchanges; the next synchronisation must bring device and service to the
// same playbook with every edit in it and no play twice.
#include <QFile>

#include "document/file_key.h"

#include "reliability/fault_proxy.h"
#include "reliability/reliability.h"
#include "support/network_fixture.h"
#include "sync/confirmed_copies.h"
#include "sync/playbook_sync.h"
#include "sync/version_manager.h"

using network_test::Device;
using network_test::waitFor;
using reliability::Fault;
using reliability::FaultProxy;
using reliability::FaultRule;

namespace {

// One play with a player and a route, as the editor writes it.
Json playRecord(const std::string& name, double x) {
    return Json{
        {"name", name},
        {"players",
         Json::array({Json{
             {"type", "QB"},
             {"team", "offense"},
             {"x", x},
             {"y", 0.5},
             {"routes",
              Json::array({Json{
                  {"order", 1},
                  {"type", "normal"},
                  {"routePoints", Json::array({Json{{"order", 1}, {"x", x}, {"y", 0.5}},
                                               Json{{"order", 2}, {"x", x}, {"y", 0.2}}})}}})}}})}};
}

}  // namespace

class NetworkFaultTest : public network_test::NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        registerUser("coach");
        registerUser("assistant");
    }

    std::unique_ptr<FaultProxy> proxy() {
        auto p = std::make_unique<FaultProxy>("127.0.0.1", server->port());
        EXPECT_TRUE(p->start());
        return p;
    }

    // A device of `user` that reaches the service through `through`.
    std::unique_ptr<Device> deviceOf(const std::string& user, FaultProxy& through) {
        auto d = std::make_unique<Device>(QString::fromStdString(through.baseUrl()));
        d->signIn(user, "pw-" + user);
        return d;
    }

    // Keeps a new playbook of `plays` plays on the service; its service id.
    qint64 keep(Device& d, const QString& name, int plays) {
        Playbook created = d.manager().createPlaybook(name);
        for (int i = 1; i <= plays; ++i)
            created.newPlay(playRecord("Play " + std::to_string(i), 0.1 * i));
        EXPECT_TRUE(created.save());
        const qint64 id = *d.manager().activeId();
        std::optional<SyncResult> final;
        d.manager().keepPlaybook(id, [&](const SyncResult& r) {
            if (r.isFinal()) final = r;
        });
        EXPECT_TRUE(waitFor([&] { return final.has_value(); }));
        EXPECT_TRUE(final && final->succeeded());
        d.manager().getPlaybookList();
        return final ? jsonutil::integer(final->data, "id") : 0;
    }

    // The service's copy, read by `user` straight from the service.
    Json serviceCopy(const std::string& user, qint64 networkId) {
        Device direct(endPoint);
        direct.signIn(user, "pw-" + user);
        return direct.last([&](auto cb) { direct.network().get(networkId, cb); })["data"];
    }

    static Json deviceCopy(Device& d, const QString& file) {
        QFile f(d.dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }

    // What the device copy holds that the service has not confirmed.
    static std::optional<Json> unsent(Device& d, qint64 networkId, const QString& file) {
        const auto confirmed = confirmed_copies::load(d.dir.path(), networkId);
        if (!confirmed) return Json::object();
        return version_manager::contentDifference(*confirmed, deviceCopy(d, file));
    }

    // Edits of the active playbook, saved as the editor saves them.
    static Json* findPlay(Playbook& book, const std::string& name) {
        for (Json& play : book.data()["plays"])
            if (play.value("name", std::string()) == name) return &play;
        return nullptr;
    }

    // Counts what the service's copy lacks of `expected` (names) and what it has twice, and
    // whether the device holds the same content.
    struct Outcome {
        int lost = 0;
        int duplicates = 0;
        bool converged = false;
    };
    Outcome compare(const std::string& user, qint64 networkId, Device& d, const QString& file,
                    const std::set<std::string>& expected, const std::string& label) {
        const Json service = serviceCopy(user, networkId);
        const Json device = deviceCopy(d, file);
        Outcome out;
        const auto names = reliability::playNames(service);
        for (const std::string& name : expected)
            if (!names.contains(name)) ++out.lost;
        out.duplicates = int(service["plays"].size()) - int(names.size());
        for (const std::string& name : names)
            if (!expected.contains(name)) ++out.duplicates;
        out.converged = reliability::content(service) == reliability::content(device);
        std::string listed;
        for (const Json& play : service["plays"]) listed += play.value("name", "") + "; ";
        EXPECT_EQ(out.lost, 0) << label << ": " << listed;
        EXPECT_EQ(out.duplicates, 0) << label << ": " << listed;
        EXPECT_TRUE(out.converged) << label << "\nservice " << reliability::content(service).dump()
                                   << "\ndevice  " << reliability::content(device).dump();
        return out;
    }
};

// Every fault at every exchange of an upload and a download; after each, the next
// synchronisation converges.
TEST_F(NetworkFaultTest, EveryFaultOfAnUploadOrDownloadConvergesAtTheNextSync) {
    auto through = proxy();
    auto d = deviceOf("coach", *through);
    const qint64 networkId = keep(*d, QStringLiteral("Season"), 3);
    ASSERT_GT(networkId, 0);
    const QString file = QStringLiteral("Season.json");
    std::set<std::string> expected = {"Play 1", "Play 2", "Play 3"};

    struct Case {
        const char* method;
        const char* path;
        Fault fault;
        const char* faultedMode;
        const char* nextMode;
    };
    const std::string one = "/playbooks/" + std::to_string(networkId);
    const Case cases[] = {
        {"PUT", "/playbooks/", Fault::dropMidRequest, "active", "active"},
        {"PUT", "/playbooks/", Fault::dropMidResponse, "active", "active"},
        {"PUT", "/playbooks/", Fault::dropAfterApply, "active", "active"},
        {"PUT", "/playbooks/", Fault::dropAfterApply, "active", "all"},
        {"PUT", "/playbooks/", Fault::delay, "active", "active"},
        {"PUT", "/playbooks/", Fault::garbageBody, "active", "active"},
        {"PUT", "/playbooks/", Fault::garbageBytes, "active", "all"},
        {"GET", "/playbooks/", Fault::dropMidResponse, "active", "active"},
        {"GET", "/playbooks/", Fault::dropAfterApply, "active", "all"},
        {"GET", "/playbooks/", Fault::garbageBody, "active", "active"},
        {"PUT", "/playbooks/", Fault::dropAfterApply, "all", "all"},
        {"PUT", "/playbooks/", Fault::dropMidResponse, "all", "active"},
        {"GET", "/playbooks$", Fault::garbageBody, "all", "all"},
        {"GET", "/playbooks$", Fault::dropMidRequest, "all", "all"},
        {"GET", "/playbooks/", Fault::garbageBytes, "all", "all"},
        {"GET", "/playbooks/", Fault::delay, "all", "active"},
    };
    const int rounds = reliability::scaled(1, 4);
    int injected = 0, lost = 0, duplicates = 0, diverged = 0, step = 0;
    for (int round = 0; round < rounds; ++round)
        for (const Case& c : cases) {
            ++step;
            const std::string label = std::string(c.method) + " " + c.path + " " +
                                      reliability::faultName(c.fault) + " in " + c.faultedMode +
                                      ", then " + c.nextMode + " (step " + std::to_string(step) +
                                      ")";
            Playbook* book = d->manager().getActivePlaybook();
            ASSERT_TRUE(book) << label;
            // A new play, a renamed one, a moved player and, every other step, a removed play.
            const std::string added = "Added " + std::to_string(step);
            book->newPlay(playRecord(added, 0.01 * (step % 90)));
            expected.insert(added);
            const std::string renamed = *std::next(expected.begin(), step % expected.size());
            if (Json* play = findPlay(*book, renamed)) {
                (*play)["name"] = renamed + "'";
                expected.erase(renamed);
                expected.insert(renamed + "'");
            }
            if (Json* play = findPlay(*book, *expected.begin()))
                (*play)["players"][0]["x"] = 0.001 * step;
            if (step % 2 == 0 && expected.size() > 4) {
                // Never the play just added: every step sends a new play, so the active
                // synchronisation downloads the service's ids and a fault of its `get` is met.
                std::string removed = *std::prev(expected.end());
                if (removed == added) removed = *std::prev(expected.end(), 2);
                document::Collection(book->data()["plays"]).remove(Json{{"name", removed}});
                expected.erase(removed);
            }
            ASSERT_TRUE(book->save()) << label;

            through->add(FaultRule{c.method, c.path == std::string("/playbooks/") ? one : c.path,
                                   c.fault, 1, 1500});
            d->sync(QString::fromLatin1(c.faultedMode));
            injected += through->rulesLeft() == 0 ? 1 : 0;
            through->clear();
            // An active synchronisation with nothing left to send reports that it sent nothing.
            const bool pending =
                std::string(c.nextMode) == "all" || unsent(*d, networkId, file).has_value();
            const auto next = d->sync(QString::fromLatin1(c.nextMode));
            EXPECT_TRUE(!pending || (!next.empty() && next.back().succeeded()))
                << label << ": "
                << (next.empty() ? "no result"
                                 : next.back().errorCode.toStdString() + " " +
                                       next.back().message.toStdString() + " " +
                                       std::to_string(next.back().status));
            const Outcome outcome = compare("coach", networkId, *d, file, expected, label);
            lost += outcome.lost;
            duplicates += outcome.duplicates;
            diverged += outcome.converged ? 0 : 1;
        }
    EXPECT_EQ(injected, step) << "a fault was never reached";
    reliability::figure("network.faultsInjected", injected);
    reliability::figure("network.editsLost", lost);
    reliability::figure("network.duplicatePlays", duplicates);
    reliability::figure("network.notConverged", diverged);
}

// Two devices of one coach and two coaches on one shared playbook: one side works offline on
// the same and on different plays, the other through a flaky network; after both have synced
// twice, every device holds the service's playbook with every edit in it, once.
TEST_F(NetworkFaultTest, OfflineEditsOfTwoDevicesAndTwoCoachesConverge) {
    struct Pair {
        const char* label;
        const char* second;  // the user of the second device
    };
    for (const Pair pair : {Pair{"two devices of one coach", "coach"},
                            Pair{"two coaches on a shared playbook", "assistant"}}) {
        auto firstNet = proxy();
        auto secondNet = proxy();
        auto first = deviceOf("coach", *firstNet);
        auto second = deviceOf(pair.second, *secondNet);
        const QString name =
            QString::fromLatin1(pair.label).replace(QLatin1Char(' '), QLatin1Char('-'));
        const qint64 networkId = keep(*first, name, 4);
        ASSERT_GT(networkId, 0);
        if (std::string(pair.second) != "coach") {
            ASSERT_TRUE(second->session().id);
            const Json assistant = *second->session().id;
            const Json r = first->last([&](auto cb) {
                first->network().share(
                    networkId, Json{{"withUser", assistant}, {"permission", "Can edit"}}, cb);
            });
            ASSERT_EQ(r["success"], true) << r.dump();
        }
        ASSERT_TRUE(second->sync().back().succeeded());
        const QString file = document::fileKey(name) + QStringLiteral(".json");
        const auto activate = [&](Device& d) {
            for (const PlaybookRow& row : d.manager().getPlaybookList())
                if (row.filename == file && d.manager().activeId() != row.id)
                    d.manager().activatePlaybook(row.id);
            return d.manager().getActivePlaybook();
        };
        std::set<std::string> expected = {"Play 1", "Play 2", "Play 3", "Play 4"};

        // The second device goes offline and edits: a new play, a rename of play 1 and a new
        // player in play 2 (the first device changes play 2 too).
        secondNet->setOffline(true);
        Playbook* offline = activate(*second);
        ASSERT_TRUE(offline);
        offline->newPlay(playRecord("Offline play", 0.3));
        findPlay(*offline, "Play 1")->operator[]("name") = "Play 1 renamed offline";
        document::Collection((*findPlay(*offline, "Play 2"))["players"])
            .add(Json{{"type", "LB"}, {"team", "defense"}, {"x", 0.7}, {"y", 0.3}});
        ASSERT_TRUE(offline->save());
        EXPECT_FALSE(second->sync(QStringLiteral("active")).back().succeeded());
        expected.insert("Offline play");
        expected.erase("Play 1");
        expected.insert("Play 1 renamed offline");

        // Meanwhile the first device edits through a network that loses an answer.
        Playbook* online = activate(*first);
        ASSERT_TRUE(online);
        online->newPlay(playRecord("Online play", 0.6));
        (*findPlay(*online, "Play 2"))["animationSpeed"] = 0.9;
        (*findPlay(*online, "Play 3"))["name"] = "Play 3 renamed online";
        ASSERT_TRUE(online->save());
        firstNet->add(FaultRule{"PUT", "/playbooks/", Fault::dropAfterApply, 1, 0});
        first->sync(QStringLiteral("active"));
        expected.insert("Online play");
        expected.erase("Play 3");
        expected.insert("Play 3 renamed online");

        // Back online: both synchronise, the first twice so that it takes the second's edits.
        secondNet->setOffline(false);
        ASSERT_TRUE(second->sync().back().succeeded()) << pair.label;
        ASSERT_TRUE(first->sync().back().succeeded()) << pair.label;
        ASSERT_TRUE(second->sync().back().succeeded()) << pair.label;

        const std::string label = pair.label;
        compare("coach", networkId, *first, file, expected, label + ", first device");
        compare(pair.second, networkId, *second, file, expected, label + ", second device");
        const Json service = serviceCopy("coach", networkId);
        for (const Json& play : service["plays"])
            if (play["name"] == "Play 2") {
                // Both edits of the same play are there: the speed and the new player.
                EXPECT_EQ(play["animationSpeed"], 0.9) << label;
                EXPECT_EQ(play["players"].size(), 2u) << label << play.dump();
            }
    }
}

// An upload whose answer was lost, then more edits before the next synchronisation: the
// lost change set goes again under its own id, the new edits on top of it, nothing twice.
TEST_F(NetworkFaultTest, EditsAfterALostAnswerGoUpOnceWithTheLostOnes) {
    auto through = proxy();
    auto d = deviceOf("coach", *through);
    const qint64 networkId = keep(*d, QStringLiteral("Season"), 2);
    ASSERT_GT(networkId, 0);
    const QString file = QStringLiteral("Season.json");
    std::set<std::string> expected = {"Play 1", "Play 2"};
    struct Case {
        const char* method;
        Fault fault;
        int lostSyncs;  // synchronisations that lose their answers before one gets through
    };
    const std::string one = "/playbooks/" + std::to_string(networkId);
    int step = 0;
    for (const Case c :
         {Case{"PUT", Fault::dropAfterApply, 1}, Case{"PUT", Fault::dropMidResponse, 2},
          Case{"PUT", Fault::garbageBytes, 1}, Case{"GET", Fault::dropAfterApply, 2}}) {
        for (int lost = 0; lost < c.lostSyncs; ++lost) {
            Playbook* book = d->manager().getActivePlaybook();
            ASSERT_TRUE(book);
            const std::string added = "Lost " + std::to_string(++step);
            book->newPlay(playRecord(added, 0.5));
            expected.insert(added);
            ASSERT_TRUE(book->save());
            // Every try of this synchronisation (Qt sends a request again once) loses its answer.
            through->add(FaultRule{c.method, one, c.fault, 3, 0});
            d->sync(QStringLiteral("active"));
            through->clear();
        }
        Playbook* book = d->manager().getActivePlaybook();
        const std::string later = "Later " + std::to_string(step);
        book->newPlay(playRecord(later, 0.4));
        expected.insert(later);
        ASSERT_TRUE(book->save());
        const auto next = d->sync(QStringLiteral("active"));
        EXPECT_TRUE(!next.empty() && next.back().succeeded()) << reliability::faultName(c.fault);
        compare("coach", networkId, *d, file, expected,
                std::string(c.method) + " " + reliability::faultName(c.fault));
    }
}

// A change set the service refuses is not kept for sending again: once the coach may edit
// again, the edits go up once.
TEST_F(NetworkFaultTest, ARefusedChangeSetIsNotSentAgain) {
    auto ownerNet = proxy();
    auto assistantNet = proxy();
    auto owner = deviceOf("coach", *ownerNet);
    auto assistant = deviceOf("assistant", *assistantNet);
    const qint64 networkId = keep(*owner, QStringLiteral("Shared"), 1);
    ASSERT_TRUE(assistant->session().id);
    const auto share = [&](const char* permission) {
        const Json r = owner->last([&](auto cb) {
            owner->network().share(
                networkId, Json{{"withUser", *assistant->session().id}, {"permission", permission}},
                cb);
        });
        ASSERT_EQ(r["success"], true) << r.dump();
    };
    share("Can edit");
    ASSERT_TRUE(assistant->sync().back().succeeded());
    for (const PlaybookRow& row : assistant->manager().getPlaybookList())
        if (row.filename == QStringLiteral("Shared.json"))
            assistant->manager().activatePlaybook(row.id);
    share("Read only");
    Playbook* book = assistant->manager().getActivePlaybook();
    ASSERT_TRUE(book);
    book->newPlay(playRecord("Assistant play", 0.5));
    ASSERT_TRUE(book->save());
    const auto refused = assistant->sync(QStringLiteral("active"));
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused.back().errorCode, QStringLiteral("ForbiddenError"));
    EXPECT_EQ(confirmed_copies::sent(assistant->dir.path(), networkId), Json::array());
    share("Can edit");
    ASSERT_TRUE(assistant->sync(QStringLiteral("active")).back().succeeded());
    compare("assistant", networkId, *assistant, QStringLiteral("Shared.json"),
            {"Play 1", "Assistant play"}, "after the refusal");
}
