// A full synchronisation of 100 service playbooks (20 plays each) onto an empty device, beside
// curl fetching the same 100 documents over 4 parallel connections, the limit for this
// transfer. Both talk to one vantrel-network started in this process on a loopback port.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "runtime/timeline_driver.h"
#include "server.h"
#include "shell/json.h"
#include "storage/startup.h"

namespace {

constexpr const char* kAppId = "f26a33923534ede390584f40a0dcc18eef5b7ea1";
constexpr int kPlaybooks = 100;
constexpr int kPlays = 20;

std::string numbered(const char* prefix, int n) {
    std::string out = prefix;
    out += std::to_string(n);
    return out;
}

// 20 plays of 11 players, each running one route of 6 points.
Json plays() {
    Json out = Json::array();
    for (int p = 1; p <= kPlays; ++p) {
        Json players = Json::array();
        for (int i = 1; i <= 11; ++i) {
            Json points = Json::array();
            for (int k = 1; k <= 6; ++k)
                points.push_back({{"order", k}, {"x", 0.05 * k}, {"y", 0.3 + 0.02 * k}});
            players.push_back(
                {{"type", "WR"},
                 {"x", 0.05 * i},
                 {"y", 0.5},
                 {"name", numbered("P", i)},
                 {"color", "255,255,255"},
                 {"routes", {{{"order", 1}, {"type", "normal"}, {"routePoints", points}}}}});
        }
        out.push_back({{"name", numbered("Play ", p)}, {"categoryId", 1}, {"players", players}});
    }
    return out;
}

struct Environment {
    QTemporaryDir dir;
    std::unique_ptr<service::Server> server;
    std::string token;
    std::vector<qint64> ids;
    QString endPoint;
};

Environment* env = nullptr;

httplib::Headers headers() {
    httplib::Headers h{{"Accept-Version", "2.0.0"}, {"Vantrel-Application-Id", kAppId}};
    if (!env->token.empty()) h.emplace("Vantrel-Session-Id", env->token);
    return h;
}

bool prepare() {
    service::ServiceConfig config;
    config.port = 0;
    config.appIds = {QString::fromLatin1(kAppId)};
    config.passwordHashing = QStringLiteral("minimal");
    config.threads = 16;
    config.database = env->dir.filePath(QStringLiteral("network.db"));
    env->server = std::make_unique<service::Server>(config);
    QString error;
    if (!env->server->start(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return false;
    }
    env->endPoint = env->server->baseUrl();
    httplib::Client http("127.0.0.1", env->server->port());
    auto reg = http.Post("/api/users", headers(),
                         Json({{"username", "coach"},
                               {"password", "pw-coach"},
                               {"email", "coach@club.example"},
                               {"fullname", ""}})
                             .dump(),
                         "application/json");
    if (!reg || reg->status != 201) return false;
    env->token = Json::parse(reg->body)["session_token"];
    const Json content{{"plays", plays()}};
    for (int n = 1; n <= kPlaybooks; ++n) {
        auto created = http.Post(
            "/api/playbooks", headers(),
            Json({{"name", numbered("Book ", n)}, {"categories", {{{"name", "Run"}}}}}).dump(),
            "application/json");
        if (!created || created->status != 201) return false;
        const qint64 id = Json::parse(created->body)["id"];
        auto filled = http.Put("/api/playbooks/" + std::to_string(id), headers(), content.dump(),
                               "application/json");
        if (!filled || filled->status != 200) return false;
        env->ids.push_back(id);
    }
    return true;
}

void spin(const std::function<bool()>& done) {
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_FullSyncOntoEmptyDevice(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        app_config::Overrides overrides;
        overrides.documentsDirectory = dir->path();
        overrides.endPoint = env->endPoint;
        overrides.debugMode = false;
        const AppConfig config = app_config::load(overrides);
        MemoryCredentialStore credentials;
        ScriptedAlerts alerts;
        EventBus bus;
        runtime::Timeline timeline;
        runtime::TimelineDriver clock(timeline);
        clock.start();
        auto context = std::make_unique<StorageContext>(config, timeline, credentials, alerts, bus,
                                                        [] { return true; });
        startup::run(*context);
        spin([&] { return !context->playbooks.isUnpacking(); });
        bool signedIn = false;
        context->network.login(Json{{"username", "coach"}, {"password", "pw-coach"}},
                               [&](const Json& r) {
                                   if (r["success"] == true || r["error"] != false) signedIn = true;
                               });
        spin([&] { return signedIn; });
        state.ResumeTiming();

        bool ok = false;
        bool done = false;
        context->playbooks.syncPlaybooks(QStringLiteral("all"), [&](const SyncResult& r) {
            ok = r.succeeded();
            done = r.isFinal();
        });
        spin([&] { return done; });

        state.PauseTiming();
        if (!ok) state.SkipWithError("synchronisation failed");
        context.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["playbooks"] = kPlaybooks;
}

void BM_Curl4ParallelConnections(benchmark::State& state) {
    QStringList arguments{
        QStringLiteral("--silent"),
        QStringLiteral("--fail"),
        QStringLiteral("--parallel"),
        QStringLiteral("--parallel-max"),
        QStringLiteral("4"),
        QStringLiteral("--parallel-immediate"),
        QStringLiteral("-H"),
        QStringLiteral("Accept-Version: 2.0.0"),
        QStringLiteral("-H"),
        QStringLiteral("Vantrel-Application-Id: %1").arg(QLatin1String(kAppId)),
        QStringLiteral("-H"),
        QStringLiteral("Vantrel-Session-Id: %1").arg(QString::fromStdString(env->token))};
    for (qint64 id : env->ids)
        arguments << env->endPoint + QStringLiteral("playbooks/") + QString::number(id)
                  << QStringLiteral("-o") << QStringLiteral("/dev/null");
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        curl.waitForFinished(120000);
        if (curl.exitCode() != 0) state.SkipWithError("curl failed");
    }
    state.counters["playbooks"] = kPlaybooks;
}

BENCHMARK(BM_FullSyncOntoEmptyDevice)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Curl4ParallelConnections)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Environment environment;
    env = &environment;
    if (!prepare()) {
        std::fprintf(stderr, "could not prepare the service\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    env = nullptr;
    return 0;
}
