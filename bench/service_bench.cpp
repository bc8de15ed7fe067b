// Requests per second and p99 latency of vantrel-network's `get` and `update` of a large
// playbook, at 1 and 50 concurrent clients over loopback HTTP, against nginx serving the same
// bytes as a static file (the practical limit of this machine and client); and the time of the
// stored merge as a change set grows. VANTREL_BENCH_POSTGRES_URL runs the service on that
// (empty) PostgreSQL database instead of SQLite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include <httplib.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include "bench_plays.h"
#include "document/change_set.h"
#include "request_body.h"
#include "server.h"
#include "shell/json.h"

namespace {

constexpr const char* kAppId = "f26a33923534ede390584f40a0dcc18eef5b7ea1";

using bench::numbered;

// 200 plays of 22 players; 8 of them run two routes of 10 points; 3 pass steps per play.
Json largePlaybook() {
    Json plays = Json::array();
    for (int p = 1; p <= 200; ++p) {
        Json players = Json::array();
        for (int i = 1; i <= 22; ++i) {
            Json player = {{"type", i <= 11 ? "WR" : "LB"},
                           {"team", i <= 11 ? "offense" : "defense"},
                           {"x", 0.02 * i},
                           {"y", 0.5},
                           {"name", numbered("P", i)},
                           {"color", "255,255,255"},
                           {"routes", Json::array()},
                           {"playPasses", Json::array()}};
            if (i <= 8) {
                for (int order = 1; order <= 2; ++order) {
                    Json points = Json::array();
                    for (int k = 1; k <= 10; ++k)
                        points.push_back(
                            {{"order", k}, {"x", 0.01 * k + 0.3 * order}, {"y", 0.4 + 0.01 * k}});
                    player["routes"].push_back({{"order", order},
                                                {"type", "normal"},
                                                {"color", ""},
                                                {"routePoints", points}});
                }
            }
            if (i <= 3)
                player["playPasses"].push_back({{"PassOrd", i},
                                                {"moveType", i == 1 ? 0 : 4},
                                                {"ballOrigin", 3},
                                                {"TargetX", 0.5},
                                                {"TargetY", 0.4}});
            players.push_back(std::move(player));
        }
        plays.push_back({{"name", numbered("Play ", p)},
                         {"categoryId", 1 + p % 3},
                         {"animationSpeed", 0.5},
                         {"showRoutes", true},
                         {"createdAt", "2026-12-23 10:15:00+0000"},
                         {"updatedAt", "2026-12-23 10:15:00+0000"},
                         {"players", players},
                         {"notes", {{{"text", "Read the safety."}}}}});
    }
    return {{"version", 2}, {"plays", plays}};
}

httplib::Headers headers(const std::string& token) {
    return {{"Vantrel-Application-Id", kAppId},
            {"Accept-Version", "2.0.0"},
            {"Accept", "application/json"},
            {"Vantrel-Session-Id", token}};
}

// An upload as the app sends it: the answer holds only the playbook's summary.
httplib::Headers minimalAnswer(const std::string& token) {
    httplib::Headers h = headers(token);
    h.emplace("Prefer", "return=minimal");
    return h;
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<service::Server> server;
    std::string token;
    std::string path;
    std::string bytes;      // what `get` answers
    std::string smallPath;  // a playbook of no plays, shared by the small-answer cases
    qint64 mateId = 0;      // the user it is shared with
    QProcess nginx;
    int nginxPort = 0;
    std::map<int, std::string> sizedPaths;  // playbooks of 10 and of 1,000 plays
    std::vector<std::string> ownPaths;      // 50 playbooks of 20 plays, one per client

    std::string newPlaybook(httplib::Client& c, const char* name, int plays) {
        auto created =
            c.Post("/api/playbooks", headers(token),
                   Json{{"name", numbered(name, plays)}, {"categories", {{{"name", "A"}}}}}.dump(),
                   "application/json");
        const std::string at =
            "/api/playbooks/" + std::to_string(Json::parse(created->body)["id"].get<qint64>());
        c.Put(at, headers(token), Json{{"plays", bench::plays(plays)}}.dump(), "application/json");
        return at;
    }

    World() {
        service::ServiceConfig config;
        config.port = 0;
        config.appIds = {QString::fromLatin1(kAppId)};
        config.database = dir.filePath(QStringLiteral("network.db"));
        // An empty PostgreSQL database instead, when one is named.
        if (const QString postgres = qEnvironmentVariable("VANTREL_BENCH_POSTGRES_URL");
            !postgres.isEmpty())
            config.database = postgres;
        config.passwordHashing = QStringLiteral("minimal");
        config.threads = 64;
        config.maxConnectionsPerAddress = 0;  // 50 clients on one loopback address
        config.accessLog = qEnvironmentVariableIsSet("VANTREL_BENCH_LOG");
        server = std::make_unique<service::Server>(config);
        QString error;
        if (!server->start(&error)) std::fprintf(stderr, "%s\n", qPrintable(error));

        httplib::Client c("127.0.0.1", server->port());
        auto reg =
            c.Post("/api/users", headers(""),
                   Json{{"username", "bench"}, {"password", "bench"}, {"email", "b@x.org"}}.dump(),
                   "application/json");
        token = Json::parse(reg->body)["session_token"];
        auto created =
            c.Post("/api/playbooks", headers(token),
                   Json{{"name", "Bench"},
                        {"categories", {{{"name", "A"}}, {{"name", "B"}}, {{"name", "C"}}}}}
                       .dump(),
                   "application/json");
        path = "/api/playbooks/" + std::to_string(Json::parse(created->body)["id"].get<qint64>());
        c.Put(path, headers(token), largePlaybook().dump(), "application/json");
        bytes = c.Get(path, headers(token))->body;
        auto small = c.Post("/api/playbooks", headers(token), Json{{"name", "Small"}}.dump(),
                            "application/json");
        smallPath =
            "/api/playbooks/" + std::to_string(Json::parse(small->body)["id"].get<qint64>());
        auto mate =
            c.Post("/api/users", headers(""),
                   Json{{"username", "mate"}, {"password", "mate"}, {"email", "m@x.org"}}.dump(),
                   "application/json");
        mateId = Json::parse(mate->body)["id"].get<qint64>();
        for (int plays : {10, 1000}) sizedPaths[plays] = newPlaybook(c, "Sized", plays);
        for (int n = 0; n < 50; ++n) ownPaths.push_back(newPlaybook(c, "Own", 20));

        // nginx's workers drop root: they must be able to enter the directory.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup);
        QFile file(dir.filePath(QStringLiteral("playbook.json")));
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), qint64(bytes.size()));
        file.close();
        startNginx();
    }

    void startNginx() {
        nginxPort = freePort();
        const QString root = dir.path();
        QFile conf(dir.filePath(QStringLiteral("nginx.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write(
            QStringLiteral(
                "daemon off; worker_processes auto; pid %1/nginx.pid; error_log %1/error.log;\n"
                "events { worker_connections 1024; }\n"
                "http { access_log off; sendfile on; tcp_nopush on; keepalive_requests 1000000;\n"
                "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path "
                "%1/scgi;\n"
                "  server { listen 127.0.0.1:%2; root %1; default_type application/json; } }\n")
                .arg(root)
                .arg(nginxPort)
                .toUtf8());
        conf.close();
        nginx.start(QStringLiteral("/usr/sbin/nginx"), {QStringLiteral("-c"), conf.fileName()});
        for (int i = 0; i < 200; ++i) {
            httplib::Client probe("127.0.0.1", nginxPort);
            if (probe.Get("/playbook.json")) return;
            QThread::msleep(10);
        }
        std::fprintf(stderr, "nginx did not start\n");
    }

    ~World() {
        nginx.terminate();
        nginx.waitForFinished(5000);
        server->stop();
    }
};

// Made and ended in main, while the Qt application lives.
std::unique_ptr<World> g_world;
World& world() {
    return *g_world;
}

std::mutex g_latencyLock;
std::vector<double> g_latencies;

// CPU time of the whole process (service and clients), in microseconds.
double processCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}
double g_cpuAtStart = 0;

// Runs `request` in the loop of every benchmark thread and reports the rate and the p99.
template <typename Request>
void measure(benchmark::State& state, int port, Request request, size_t answerBytes = 0) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    // Without it a body sent after its head waits for the head's delayed acknowledgement.
    client.set_tcp_nodelay(true);
    client.set_read_timeout(120, 0);
    if (state.thread_index() == 0) {
        g_latencies.clear();  // before the threads start together
        g_cpuAtStart = processCpuMicros();
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = request(client);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        {
            std::lock_guard lock(g_latencyLock);
            g_latencies.push_back(ms);
        }
        if (status != 200) {
            std::string why = "a request answered ";
            why += std::to_string(status);
            why += " after ";
            why += std::to_string(int(ms));
            why += " ms";
            state.SkipWithError(why.c_str());  // ends this thread's loop at the next turn
        }
    }
    state.counters["req/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(answerBytes ? answerBytes : world().bytes.size()));
    if (state.thread_index() == 0) {
        // Every thread has left its loop (the loop ends on a barrier): all latencies are in.
        std::lock_guard lock(g_latencyLock);
        std::sort(g_latencies.begin(), g_latencies.end());
        if (!g_latencies.empty()) {
            state.counters["p99_ms"] = g_latencies[size_t(double(g_latencies.size() - 1) * 0.99)];
            // What one request costs the machine, the service's and the client's share together:
            // where it grows with the clients, their requests cost each other.
            state.counters["cpu_us/req"] =
                (processCpuMicros() - g_cpuAtStart) / double(g_latencies.size());
        }
    }
}

void BM_ServiceGet(benchmark::State& state) {
    World& w = world();
    measure(state, w.server->port(), [&](httplib::Client& c) {
        auto r = c.Get(w.path, headers(w.token));
        return r ? r->status : 0;
    });
}

void BM_ServiceUpdateSmallChangeSet(benchmark::State& state) {
    World& w = world();
    int step = 0;
    measure(state, w.server->port(), [&](httplib::Client& c) {
        ++step;
        const Json changes = {
            {"plays",
             {{{"id", 1 + (step * 7 + state.thread_index()) % 200},
               {"players", {{{"id", 1 + step % 22}, {"x", 0.001 * (step % 900)}}}}}}}};
        auto r = c.Put(w.path, headers(w.token), changes.dump(), "application/json");
        return r ? r->status : -int(r.error());
    });
}

// Small answers on one kept-alive connection: the list, a log-in, a sharing of a small playbook.
void BM_ServiceSmallAnswer(benchmark::State& state) {
    World& w = world();
    const int which = int(state.range(0));
    state.SetLabel(which == 0 ? "list" : which == 1 ? "login" : "share");
    measure(
        state, w.server->port(),
        [&](httplib::Client& c) {
            if (which == 0) {
                auto r = c.Get("/api/playbooks", headers(w.token));
                return r ? r->status : 0;
            }
            if (which == 1) {
                auto r = c.Get("/api/users?username=bench&password=bench", headers(""));
                return r ? r->status : 0;
            }
            auto r = c.Put(
                w.smallPath, headers(w.token),
                Json{{"sharings", {{{"withUser", w.mateId}, {"permission", "Read only"}}}}}.dump(),
                "application/json");
            return r ? r->status : 0;
        },
        1);
}

// One player of one play moved, as the app uploads a saved play, in a playbook of
// `state.range(0)` plays; with `thenGet` followed by a get of the whole playbook, as another
// device would fetch it after the change.
void updateOnePlay(benchmark::State& state, bool thenGet) {
    World& w = world();
    const int plays = int(state.range(0));
    const std::string& at = w.sizedPaths.at(plays);
    int step = 0;
    measure(
        state, w.server->port(),
        [&](httplib::Client& c) {
            ++step;
            auto put = c.Put(at, minimalAnswer(w.token), bench::movedPlayer(plays, step).dump(),
                             "application/json");
            if (!thenGet || !put || put->status != 200) return put ? put->status : 0;
            auto got = c.Get(at, headers(w.token));
            return got ? got->status : 0;
        },
        1);
}

// In a playbook of 10 and of 1,000 plays: what it costs should follow the change, not the
// playbook.
void BM_ServiceUpdateOnePlay(benchmark::State& state) {
    updateOnePlay(state, false);
}

// The get after the update is no longer the cached body of the revision before.
void BM_ServiceUpdateThenGet(benchmark::State& state) {
    updateOnePlay(state, true);
}

// Each client updates a playbook of its own: 1 client, then 50 at once.
void BM_ServiceUpdateOwnPlaybooks(benchmark::State& state) {
    World& w = world();
    const std::string& at = w.ownPaths.at(size_t(state.thread_index()));
    int step = 0;
    measure(
        state, w.server->port(),
        [&](httplib::Client& c) {
            ++step;
            auto r = c.Put(at, minimalAnswer(w.token), bench::movedPlayer(20, step).dump(),
                           "application/json");
            return r ? r->status : 0;
        },
        1);
}

void BM_NginxStaticSameBytes(benchmark::State& state) {
    World& w = world();
    measure(state, w.nginxPort, [&](httplib::Client& c) {
        auto r = c.Get("/playbook.json");
        return r && r->body.size() == w.bytes.size() ? r->status : 0;
    });
}

// A change set of n empty records (what an upload of `{"plays":[{},{},…]}` is) merged into a
// playbook as the service stores it: each becomes a new play with the next id. The fitted
// complexity shows whether matching and id assignment stay linear in n.
void BM_MergeStoredNewRecords(benchmark::State& state) {
    const Json stored = {{"plays", Json::array()}};
    Json changes = {{"plays", Json::array()}};
    for (int64_t i = 0; i < state.range(0); ++i) changes["plays"].push_back(Json::object());
    for (auto _ : state) benchmark::DoNotOptimize(change_set::mergeStored(stored, changes));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeStoredNewRecords)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same body as text, parsed within the service's limits: linear in n as well (a parser
// callback made nlohmann scan the list at the end of each record).
void BM_ParseBodyRecords(benchmark::State& state) {
    std::string text = "{\"plays\":[";
    for (int64_t i = 0; i < state.range(0); ++i) text += i ? ",{}" : "{}";
    text += "]}";
    for (auto _ : state) benchmark::DoNotOptimize(service::body::parseObject(text, {}));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseBodyRecords)
    ->RangeMultiplier(2)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Bounded: each case runs for about two seconds of real time.
BENCHMARK(BM_ServiceSmallAnswer)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceUpdateOnePlay)->Arg(10)->Arg(1000)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceUpdateThenGet)->Arg(10)->Arg(1000)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceUpdateOwnPlaybooks)->Threads(1)->Threads(50)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceGet)->Threads(1)->Threads(50)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NginxStaticSameBytes)->Threads(1)->Threads(50)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ServiceUpdateSmallChangeSet)->Threads(1)->Threads(50)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    std::fprintf(stderr, "playbook answer: %zu bytes\n", world().bytes.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
