// A full synchronisation of 100 and of 300 service playbooks (20 plays each) onto an empty
// device, beside curl fetching the same documents over 4 parallel connections, the limit for
// this transfer; and the active synchronisation after one play of a 1,000-play playbook is
// saved, beside one `get` of that playbook and the same update sent straight to the service;
// and the parts of a full synchronisation alone (the HTTP client, the durable writes).
// All talk to one vantrel-network started in this process on a loopback port.
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QtConcurrent/QtConcurrentMap>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <vector>

#include "bench_plays.h"
#include "runtime/timeline_driver.h"
#include "server.h"
#include "shell/json.h"
#include "storage/startup.h"
#include "sync/flush_behind.h"
#include "sync/playbook_sync.h"

namespace {

constexpr const char* kAppId = "f26a33923534ede390584f40a0dcc18eef5b7ea1";
constexpr int kPlays = 20;
constexpr int kLargePlays = 1000;

using bench::numbered;

Json plays(int count = kPlays) {
    return bench::plays(count);
}

// One coach on the service with the playbooks a case synchronises.
struct Coach {
    std::string name;
    std::string token;
    std::vector<qint64> ids;
};

struct Environment {
    QTemporaryDir dir;
    std::unique_ptr<service::Server> server;
    std::map<int, Coach> coaches;  // by the number of playbooks; 1: the 1,000-play one
    QString endPoint;
};

Environment* env = nullptr;

httplib::Headers headers(const std::string& token) {
    httplib::Headers h{{"Accept-Version", "2.0.0"}, {"Vantrel-Application-Id", kAppId}};
    if (!token.empty()) h.emplace("Vantrel-Session-Id", token);
    return h;
}

bool addCoach(httplib::Client& http, int playbooks, int playsEach) {
    Coach coach;
    coach.name = numbered("coach", playbooks);
    auto reg = http.Post("/api/users", headers(""),
                         Json({{"username", coach.name},
                               {"password", "pw-" + coach.name},
                               {"email", coach.name + "@club.example"},
                               {"fullname", ""}})
                             .dump(),
                         "application/json");
    if (!reg || reg->status != 201) return false;
    coach.token = Json::parse(reg->body)["session_token"];
    const std::string content = Json{{"plays", plays(playsEach)}}.dump();
    for (int n = 1; n <= playbooks; ++n) {
        auto created = http.Post(
            "/api/playbooks", headers(coach.token),
            Json({{"name", numbered("Book ", n)}, {"categories", {{{"name", "Run"}}}}}).dump(),
            "application/json");
        if (!created || created->status != 201) return false;
        const qint64 id = Json::parse(created->body)["id"];
        auto filled = http.Put("/api/playbooks/" + std::to_string(id), headers(coach.token),
                               content, "application/json");
        if (!filled || filled->status != 200) return false;
        coach.ids.push_back(id);
    }
    env->coaches[playbooks] = std::move(coach);
    return true;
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
    http.set_tcp_nodelay(true);
    return addCoach(http, 100, kPlays) && addCoach(http, 300, kPlays) &&
           addCoach(http, 1, kLargePlays);
}

void spin(const std::function<bool()>& done) {
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A device of the app, signed in as `coach`, its documents in a temporary directory.
struct Device {
    QTemporaryDir dir;
    AppConfig config;
    MemoryCredentialStore credentials;
    ScriptedAlerts alerts;
    EventBus bus;
    runtime::Timeline timeline;
    runtime::TimelineDriver clock{timeline};
    std::unique_ptr<StorageContext> context;

    explicit Device(const Coach& coach) {
        app_config::Overrides overrides;
        overrides.documentsDirectory = dir.path();
        overrides.endPoint = env->endPoint;
        overrides.debugMode = false;
        config = app_config::load(overrides);
        clock.start();
        context = std::make_unique<StorageContext>(config, timeline, credentials, alerts, bus,
                                                   [] { return true; });
        startup::run(*context);
        spin([&] { return !context->playbooks.isUnpacking(); });
        bool signedIn = false;
        context->network.login(Json{{"username", coach.name}, {"password", "pw-" + coach.name}},
                               [&](const Json& r) {
                                   if (r["success"] == true || r["error"] != false) signedIn = true;
                               });
        spin([&] { return signedIn; });
    }

    // `sleeping`: the wait sleeps in an event loop, as the app's does, rather than polling (which
    // keeps a core busy that the app's own threads then miss on a loaded machine).
    bool sync(const QString& mode, bool sleeping = false) {
        bool ok = false;
        bool done = false;
        QEventLoop loop;
        context->playbooks.syncPlaybooks(mode, [&](const SyncResult& r) {
            ok = r.succeeded();
            done = r.isFinal();
            if (done) loop.quit();
        });
        if (!sleeping) {
            spin([&] { return done; });
        } else if (!done) {
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return ok;
    }
};

void fullSync(benchmark::State& state, bool sleeping) {
    const Coach& coach = env->coaches.at(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(coach);
        state.ResumeTiming();
        const bool ok = device->sync(QStringLiteral("all"), sleeping);
        state.PauseTiming();
        if (!ok) state.SkipWithError("synchronisation failed");
        device.reset();
        state.ResumeTiming();
    }
    state.counters["playbooks"] = double(coach.ids.size());
}

void BM_FullSyncOntoEmptyDevice(benchmark::State& state) {
    fullSync(state, false);
}

// The same, the app's thread sleeping between events.
void BM_FullSyncOntoEmptyDeviceSleeping(benchmark::State& state) {
    fullSync(state, true);
}

// The editor's road after a save: the play is written into the active playbook and its file,
// then the active synchronisation uploads the change and brings the confirmed copy up to date.
// The time is the synchronisation's alone; the save before it is the `save_ms` counter.
void BM_ActiveSyncAfterOnePlaySaved(benchmark::State& state) {
    const Coach& coach = env->coaches.at(1);
    Device device(coach);
    if (!device.sync(QStringLiteral("all"))) {
        state.SkipWithError("the first synchronisation failed");
        return;
    }
    PlaybookManager& playbooks = device.context->playbooks;
    const auto kept = device.context->registry.keptRow(coach.ids.front());
    if (!kept) {
        state.SkipWithError("the playbook was not synchronised");
        return;
    }
    playbooks.activatePlaybook(kept->id);
    int step = 0;
    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    const auto save = [&] {
        Playbook* active = playbooks.getActivePlaybook();
        Json& play = active->data()["plays"][size_t(step % kLargePlays)];
        play["players"][0]["x"] = 0.001 * (++step % 900);
        return active->save();
    };
    // The first synchronisation after an activation also fingerprints the plays of the
    // versions it compares: it is timed on its own, the editor's later ones in the loop.
    if (!save()) state.SkipWithError("the save failed");
    const auto first = std::chrono::steady_clock::now();
    if (!device.sync(QStringLiteral("active"))) state.SkipWithError("the upload failed");
    state.counters["first_sync_ms"] = since(first);
    double saving = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!save()) state.SkipWithError("the save failed");
        saving += since(start);
        state.ResumeTiming();
        if (!device.sync(QStringLiteral("active"))) state.SkipWithError("the upload failed");
    }
    state.counters["plays"] = kLargePlays;
    if (state.iterations() > 0) state.counters["save_ms"] = saving / double(state.iterations());
}

// The service's part of that road: the same one-play update of the 1,000-play playbook sent
// straight to it on a kept-alive connection, with an upload id and the minimal answer, as the
// app sends it.
void BM_UpdateOnePlayOfLargePlaybook(benchmark::State& state) {
    const Coach& coach = env->coaches.at(1);
    httplib::Client http("127.0.0.1", env->server->port());
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    httplib::Headers h = headers(coach.token);
    h.emplace("Prefer", "return=minimal");
    const std::string path = "/api/playbooks/" + std::to_string(coach.ids.front());
    int step = 0;
    for (auto _ : state) {
        h.erase("Vantrel-Upload-Id");
        h.emplace("Vantrel-Upload-Id", numbered("bench-update-", ++step));
        auto r =
            http.Put(path, h, bench::movedPlayer(kLargePlays, step).dump(), "application/json");
        if (!r || r->status != 200) state.SkipWithError("update failed");
    }
    state.counters["plays"] = kLargePlays;
}

// The app's client renaming and listing on its kept-alive connection: small answers.
void BM_AppClientSmallAnswer(benchmark::State& state) {
    const Coach& coach = env->coaches.at(100);
    Device device(coach);
    VantrelNetwork& network = device.context->network;
    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool done = false;
        const auto finished = [&](const Json& r) {
            if (VantrelNetwork::isFinal(r)) done = true;
            if (VantrelNetwork::isFailure(r)) state.SkipWithError("a request failed");
        };
        if (state.range(0) == 0)
            network.list(finished);
        else
            network.rename(coach.ids.back(), QStringLiteral("Renamed %1").arg(++step % 2),
                           finished);
        spin([&] { return done; });
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) state.counters["p99_ms"] = times[size_t(double(times.size() - 1) * 0.99)];
    state.SetLabel(state.range(0) == 0 ? "list" : "rename");
}

// One `get` of that playbook on a kept-alive connection.
void BM_GetLargePlaybook(benchmark::State& state) {
    const Coach& coach = env->coaches.at(1);
    httplib::Client http("127.0.0.1", env->server->port());
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    const std::string path = "/api/playbooks/" + std::to_string(coach.ids.front());
    size_t bytes = 0;
    for (auto _ : state) {
        auto r = http.Get(path, headers(coach.token));
        if (!r || r->status != 200) state.SkipWithError("get failed");
        bytes = r ? r->body.size() : 0;
    }
    state.counters["bytes"] = double(bytes);
}

// The app's HTTP client alone fetching the same documents and doing nothing with the bodies:
// arg 1 = 0 through Qt's network manager (VantrelNetwork::download, 4 requests at once, as the
// full synchronisation once did), 1 through the download workers (downloadMany, 4 workers).
void BM_ClientDownloadsAlone(benchmark::State& state) {
    const Coach& coach = env->coaches.at(int(state.range(0)));
    Device device(coach);
    VantrelNetwork& network = device.context->network;
    const auto ignore = [](const QByteArray&) { return Json::object(); };
    for (auto _ : state) {
        std::size_t done = 0;
        bool failed = false;
        const auto count = [&](const Json& r) {
            if (!VantrelNetwork::isFinal(r)) return;
            failed = failed || !VantrelNetwork::isSuccess(r);
            ++done;
        };
        if (state.range(1) == 0) {
            std::size_t next = 0;
            std::function<void()> pump = [&] {
                if (next >= coach.ids.size()) return;
                network.download(coach.ids[next++], ignore, [&](const Json& r) {
                    count(r);
                    if (VantrelNetwork::isFinal(r)) pump();
                });
            };
            for (int i = 0; i < 4; ++i) pump();
            spin([&] { return done == coach.ids.size(); });
        } else {
            auto downloads = network.downloadMany(
                ignore,
                [&](VantrelNetwork::Records& records) {
                    for (const auto& record : records) count(record.second);
                },
                4);
            for (std::size_t i = 0; i < coach.ids.size(); ++i) downloads->add(i, coach.ids[i]);
            spin([&] { return done == coach.ids.size(); });
        }
        if (failed || done != coach.ids.size()) state.SkipWithError("a download failed");
    }
    state.SetLabel(state.range(1) == 0 ? "qnam" : "workers");
}

// What the disk alone takes for the downloads of a full synchronisation: the same number of
// bodies (one playbook as the service sends it) checked and written as received, on as many
// threads as there are cores, into a new documents folder, then renamed into place. No network.
// Second argument 0: each file synced as it is written; 1: as the synchronisation does it, the
// disk starts on each file at once, is kept busy meanwhile (FlushBehind), and all are synced
// together before the renames.
void BM_DurableWritesAlone(benchmark::State& state) {
    const Coach& coach = env->coaches.at(int(state.range(0)));
    httplib::Client http("127.0.0.1", env->server->port());
    auto answer =
        http.Get("/api/playbooks/" + std::to_string(coach.ids.front()), headers(coach.token));
    if (!answer || answer->status != 200) {
        state.SkipWithError("get failed");
        return;
    }
    const QByteArray body = QByteArray::fromStdString(answer->body);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const QString fileTemplate = dir->filePath(QStringLiteral(".download-XXXXXX"));
        state.ResumeTiming();
        const bool together = state.range(1) == 1;
        std::vector<QString> files(coach.ids.size());
        FlushBehind flush;
        QThreadPool pool;
        for (std::size_t i = 0; i < coach.ids.size(); ++i)
            pool.start([&, i] {
                const Json written = PlaybookSync::writeAsReceived(body, fileTemplate, nullptr, {},
                                                                   together ? &flush : nullptr);
                if (written.contains("file"))
                    files[i] = QString::fromStdString(written["file"].get<std::string>());
            });
        pool.waitForDone();
        // Each placed as the synchronisation places it: synced as written, or all synced
        // together first.
        std::vector<PlaybookSync::Move> moves;
        for (const QString& file : files)
            if (!file.isEmpty()) moves.push_back({file, file + QStringLiteral(".json")});
        if (together)
            PlaybookSync::placeDurably(moves);
        else
            QtConcurrent::blockingMap(moves, [](PlaybookSync::Move& m) {
                m.placed = QFile::rename(m.staged, m.path);
            });
        const auto placed = std::count_if(moves.begin(), moves.end(),
                                          [](const PlaybookSync::Move& m) { return m.placed; });
        PlaybookSync::syncDirectory(dir->path());
        state.PauseTiming();
        if (placed != qsizetype(coach.ids.size())) state.SkipWithError("a write failed");
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(body.size());
}

void BM_Curl4ParallelConnections(benchmark::State& state) {
    const Coach& coach = env->coaches.at(int(state.range(0)));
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
        QStringLiteral("Vantrel-Session-Id: %1").arg(QString::fromStdString(coach.token))};
    for (qint64 id : coach.ids)
        arguments << env->endPoint + QStringLiteral("playbooks/") + QString::number(id)
                  << QStringLiteral("-o") << QStringLiteral("/dev/null");
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        curl.waitForFinished(120000);
        if (curl.exitCode() != 0) state.SkipWithError("curl failed");
    }
    state.counters["playbooks"] = double(coach.ids.size());
}

// 100 and 300 playbooks, ten runs each, in milliseconds of wall time.
void perSize(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
}

// The same for both forms (0 and 1) a benchmark's second argument chooses.
void perSizeAndForm(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{100, 300}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
}

BENCHMARK(BM_FullSyncOntoEmptyDevice)->Apply(perSize);
BENCHMARK(BM_FullSyncOntoEmptyDeviceSleeping)->Apply(perSize);
BENCHMARK(BM_ClientDownloadsAlone)->Apply(perSizeAndForm);
BENCHMARK(BM_DurableWritesAlone)->Apply(perSizeAndForm);
BENCHMARK(BM_Curl4ParallelConnections)->Apply(perSize);
BENCHMARK(BM_ActiveSyncAfterOnePlaySaved)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(BM_UpdateOnePlayOfLargePlaybook)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
BENCHMARK(BM_AppClientSmallAnswer)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);
BENCHMARK(BM_GetLargePlaybook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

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
