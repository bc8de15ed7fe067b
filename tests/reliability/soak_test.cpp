// The service under a bounded soak: several vantrel-network processes on one PostgreSQL
// database (and one on SQLite), at least 50 clients of mixed load (reads, small updates,
// log-ins, shares), instances killed with SIGKILL and started again on their port. Afterwards
// every acknowledged write is stored exactly once and the access matrix holds; the figures are
// the requests, errors, p99 latencies and the memory of the instance never killed.
#include <csignal>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <random>

#include "reliability/reliability.h"
#include "service/service_fixture.h"
#include "support/program_run.h"

using reliability::s;
using service_test::Answer;
using service_test::Client;

namespace {

// Reads the resident memory of a process from Linux's /proc in kB. It gives -1 when the status
// file cannot be opened or has no VmRSS line, so a figure of -1 means not measured.
long rssKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// One vantrel-network process on a fixed port.
class Instance {
public:
    // The first start() is given port 0, so the system picks a free port. The banner tells which
    // one, and later starts ask for that same port.
    Instance(QString database, QString config)
        : m_database(std::move(database)), m_config(std::move(config)) {}
    ~Instance() { kill(); }

    // Starts the service and returns true only once its banner has named the port it listens on.
    // Output may arrive in pieces, so it is gathered up to the first newline. The wait also ends
    // when nothing arrives for 20 s or the process ends, and the missing banner then fails the
    // test together with the process's error output.
    bool start() {
        m_process = std::make_unique<QProcess>();
        const QString listen = s("127.0.0.1:") + QString::number(m_port);
        m_process->start(
            programPath("vantrel-network"),
            {s("serve"), s("--listen"), listen, s("--db"), m_database, s("--config"), m_config});
        if (!m_process->waitForStarted()) return false;
        QByteArray out;
        while (!out.contains('\n') && m_process->waitForReadyRead(20000))
            out += m_process->readAllStandardOutput();
        const auto match =
            QRegularExpression(s("127\\.0\\.0\\.1:(\\d+)/")).match(QString::fromUtf8(out));
        if (!match.hasMatch()) {
            ADD_FAILURE() << "no banner: " << out.toStdString()
                          << m_process->readAllStandardError().toStdString();
            return false;
        }
        // Kept across kill(), so clients that ask port() again reach the restarted process at the
        // same place.
        m_port = match.captured(1).toInt();
        return true;
    }
    // SIGKILL cannot be caught, so the service gets no chance to finish a request or close its
    // database. What it has acknowledged must already be stored by then.
    void kill() {
        if (!m_process) return;
        ::kill(pid_t(m_process->processId()), SIGKILL);
        // The old process has to be gone before start() binds the same port again.
        m_process->waitForFinished(10000);
        m_process.reset();
    }
    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }

private:
    QString m_database;
    QString m_config;
    int m_port = 0;
    // Empty before the first start() and after kill().
    std::unique_ptr<QProcess> m_process;
};

// Shared by all client threads, which change it only under the mutex. soak() reads it without the
// lock after joining them. Requests counts attempts, so it is the answered ones plus the
// unanswered ones.
struct Stats {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> latencyMs;  // by kind, answered requests only
    long requests = 0;
    long errors = 0;      // answered, but not as the access matrix says
    long unanswered = 0;  // no answer (an instance killed or starting)
    // Answers of 200, 403 or 404 where another status was due, and playbook lists of the wrong
    // length.
    long matrixBroken = 0;
    // By playbook id. Sets are enough because no two updates use the same name.
    std::map<qint64, std::set<std::string>> acknowledged;  // play names the service answered 200 to
    std::vector<std::string> samples;
};

// The value at position p * n of the sorted list, rounded down: for 250 values and p = 0.99 that
// is index 247, the 248th smallest. The cap at n - 1 keeps p = 1 inside the list, and an empty
// list gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// One user and the one playbook that user owns. These are filled in before the client threads
// start and only read from then on, so they need no lock.
struct Coach {
    std::string name;
    qint64 id = 0;
    qint64 playbook = 0;
};

// Runs the soak on `instances` (the first is never killed) for `seconds`.
void soak(std::vector<std::unique_ptr<Instance>>& instances, int seconds, int clients,
          const std::string& label) {
    // Clients share the coaches, so 50 clients make five sessions for each. At least four coaches
    // are needed for the distances 0 to 3 below to mean four different playbooks.
    const int coaches = 10;
    std::vector<Coach> team(coaches);
    Client setup(instances[0]->port());
    for (int i = 0; i < coaches; ++i) {
        Coach& c = team[std::size_t(i)];
        c.name = label + "coach" + std::to_string(i);
        Answer a = setup.post("users", {{"username", c.name},
                                        {"password", "pw-" + c.name},
                                        {"email", c.name + "@club.example"},
                                        {"fullname", ""}});
        // A failed ASSERT returns from soak() at once. That is possible here and in the checks at
        // the end because no client thread is running at either point.
        ASSERT_EQ(a.status, 201) << a.body.dump();
        c.id = a.body["id"].get<qint64>();
        // The new user's own token, so that the playbook created next belongs to this coach.
        // Registration answers with session_token, a log-in with sessionToken.
        setup.token = a.body["session_token"].get<std::string>();
        Answer created = setup.post("playbooks", {{"name", "Book of " + c.name}});
        ASSERT_EQ(created.status, 201) << created.body.dump();
        c.playbook = created.body["id"].get<qint64>();
    }
    // Coach i may edit the playbook of coach i-1, read that of coach i-2, and sees no other.
    const auto owner = [&](int coach, int distance) {
        // Adding the number of coaches keeps the remainder from going negative: coach 1 at
        // distance 3 gives (1 - 3 + 10) % 10 = 8.
        return (coach - distance + coaches) % coaches;
    };
    for (int i = 0; i < coaches; ++i) {
        setup.token = setup
                          .get("users", {{"username", team[std::size_t(i)].name},
                                         {"password", "pw-" + team[std::size_t(i)].name}})
                          .body.value("sessionToken", std::string());
        // One sharing per request: the second must add to the first, not replace it, or the lists
        // of three playbooks expected later would come up short. The ring closes at the end, so
        // coach 9 lets coach 0 edit and coach 1 read.
        for (const auto& [distance, permission] :
             {std::pair{1, "Can edit"}, std::pair{2, "Read only"}}) {
            const Coach& with = team[std::size_t((i + distance) % coaches)];
            Answer shared = setup.put(
                "playbooks/" + std::to_string(team[std::size_t(i)].playbook),
                {{"sharings",
                  Json::array({Json{{"withUser", with.id}, {"permission", permission}}})}});
            ASSERT_EQ(shared.status, 200) << shared.body.dump();
        }
    }

    Stats stats;
    std::atomic<bool> stop{false};
    // The threads hold references to locals of soak(), so they must be joined before it returns.
    // Between here and the join use EXPECT, not ASSERT, which would return early.
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            // A fixed seed per client repeats the same choices in each run. Only the timing, and
            // so what a kill interrupts, differs.
            std::mt19937 random(unsigned(t) * 7919u + 1u);
            const int me = t % coaches;
            const Coach& self = team[std::size_t(me)];
            std::size_t at = std::size_t(t) % instances.size();
            std::string token;
            int seq = 0;
            // One request to the current instance, moving on to the next when none answers.
            const auto call = [&](const std::string& kind, auto&& send) -> Answer {
                // Three rounds over the instances at most, so nine attempts with three instances
                // and three with one. A stop ends the attempts early.
                for (std::size_t attempt = 0; attempt < instances.size() * 3 && !stop; ++attempt) {
                    Client c(instances[at]->port(), 10);
                    // The token may come from another instance or from before a restart, and a
                    // refused one is not renewed but counted as an error. Sessions therefore have
                    // to outlive the process that opened them.
                    c.token = token;
                    // Timed per attempt, so the pauses and the failed attempts before an answer
                    // are not part of its latency.
                    const auto began = std::chrono::steady_clock::now();
                    Answer a = send(c);
                    const double ms = std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - began)
                                          .count();
                    {
                        // Held only for the counting, so that no client sleeps below while
                        // blocking the others.
                        std::lock_guard lock(stats.mutex);
                        ++stats.requests;
                        if (a.status != 0) {
                            stats.latencyMs[kind].push_back(ms);
                            stats.latencyMs["all"].push_back(ms);
                            return a;
                        }
                        ++stats.unanswered;
                    }
                    // An instance being started again: the next one, after a moment.
                    at = (at + 1) % instances.size();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                return {};
            };
            const auto logIn = [&] {
                Answer a = call("login", [&](Client& c) {
                    return c.get("users",
                                 {{"username", self.name}, {"password", "pw-" + self.name}});
                });
                if (a.status == 200) token = a.body.value("sessionToken", std::string());
                return a.status;
            };
            // True only for the wanted status. No answer is not an error, but it gives false too,
            // so callers then skip their further checks. A 500 in place of a 200 counts as an
            // error only, while a 200 in place of a 404 also counts as a broken matrix.
            const auto expect = [&](const Answer& a, int status, const std::string& what) {
                if (a.status == 0 || a.status == status) return a.status == status;
                std::lock_guard lock(stats.mutex);
                ++stats.errors;
                if (a.status == 403 || a.status == 404 || a.status == 200) ++stats.matrixBroken;
                if (stats.samples.size() < 10)
                    stats.samples.push_back(what + ": " + std::to_string(a.status) + " " +
                                            a.body.dump().substr(0, 200));
                return false;
            };
            if (logIn() != 200) return;
            while (!stop) {
                // The mix in percent: 45 reads of one playbook, 15 lists, 30 updates, 5 log-ins
                // and 5 shares.
                const int dice = int(random() % 100);
                const int distance = int(random() % 4);  // 0 own, 1 can edit, 2 read only, 3 none
                const qint64 book = team[std::size_t(owner(me, distance))].playbook;
                const std::string path = "playbooks/" + std::to_string(book);
                if (dice < 45) {
                    const Answer a = call("get", [&](Client& c) { return c.get(path); });
                    expect(a, distance == 3 ? 404 : 200, "get " + path);
                } else if (dice < 60) {
                    const Answer a = call("list", [&](Client& c) { return c.get("playbooks"); });
                    // Three are the coach's own playbook and the two shared with them.
                    if (expect(a, 200, "list") && a.body.size() != 3) {
                        std::lock_guard lock(stats.mutex);
                        ++stats.matrixBroken;
                    }
                } else if (dice < 90) {
                    const std::string name =
                        label + "c" + std::to_string(t) + "-" + std::to_string(++seq);
                    // Only the new play is sent, not the whole list. If this replaced the plays
                    // already there, earlier acknowledged names would be missing at the end.
                    const Json change{
                        {"plays", Json::array({Json{{"_new", true}, {"name", name}}})}};
                    // A write that got no answer is sent again, under its id as the app does.
                    const Answer a = call("update", [&](Client& c) {
                        // The id stays the same for each attempt of this call. A killed instance
                        // may have stored the play without getting its answer out, and the resend
                        // must not store it a second time.
                        c.uploadId = name;
                        return c.put(path, change);
                    });
                    const int wanted = distance <= 1 ? 200 : distance == 2 ? 403 : 404;
                    // Only an answered 200 obliges the service to have the play. An update without
                    // an answer may be stored or not, but it still must not be there twice.
                    if (expect(a, wanted, "update " + path) && wanted == 200) {
                        std::lock_guard lock(stats.mutex);
                        stats.acknowledged[book].insert(name);
                    }
                } else if (dice < 95) {
                    expect(Answer{logIn(), Json()}, 200, "login");
                } else {
                    // The owner shares again as before (an upsert); anyone else is refused.
                    const int with = (me + 1) % coaches;
                    const Json sharing{
                        {"sharings", Json::array({Json{{"withUser", team[std::size_t(with)].id},
                                                       {"permission", "Can edit"}}})}};
                    const Answer a = call("share", [&](Client& c) { return c.put(path, sharing); });
                    // The right to edit does not include the right to share, so distance 1 is
                    // refused like distance 2. If it were let through, the owner's read-only coach
                    // would gain the right to edit.
                    expect(a, distance == 0 ? 200 : distance == 3 ? 404 : 403, "share " + path);
                }
            }
        });

    // With several instances the first is never killed and its memory is watched all along;
    // a single instance is killed in the first half only and watched in the second.
    const bool single = instances.size() == 1;
    // Lets the clients log in and build up load before the first memory reading.
    QThread::msleep(1500);
    long rssStart = rssKb(instances[0]->pid());
    std::mt19937 chaos(99);
    int kills = 0;
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QThread::msleep(2000);
        // In a 12 s run the kills end after 6 s, and the loop then only waits for the end.
        if (single && std::chrono::steady_clock::now() > begin + std::chrono::seconds(seconds / 2))
            continue;
        // With three instances this gives 1 or 2, never 0. A single instance is handled apart, as
        // the remainder by zero would be undefined.
        const std::size_t victim = single ? 0 : 1 + chaos() % (instances.size() - 1);
        instances[victim]->kill();
        ++kills;
        // A gap with nothing on the port, so that clients meet a dead instance and have to move
        // on.
        QThread::msleep(300);
        EXPECT_TRUE(instances[victim]->start()) << "restart " << kills;
        if (single) {
            QThread::msleep(1000);
            // The restart made a new process, so the earlier reading no longer compares with the
            // one at the end.
            rssStart = rssKb(instances[0]->pid());
        }
    }
    // Read before the stop, while the clients are still sending, so that both readings are taken
    // under load.
    const long rssEnd = rssKb(instances[0]->pid());
    stop = true;
    // After this no more writes can arrive, and the statistics can be read without the lock.
    for (std::thread& thread : threads) thread.join();

    // Every acknowledged write is stored, once; the matrix holds for a fresh look too.
    long missing = 0, doubled = 0, stored = 0;
    for (const Coach& c : team) {
        // Everything is checked through the first instance, so it must also show the writes that
        // other instances acknowledged.
        setup.token = setup.get("users", {{"username", c.name}, {"password", "pw-" + c.name}})
                          .body.value("sessionToken", std::string());
        const Answer a = setup.get("playbooks/" + std::to_string(c.playbook));
        ASSERT_EQ(a.status, 200);
        std::map<std::string, int> seen;
        for (const Json& play : a.body["plays"]) ++seen[play.value("name", std::string())];
        for (const std::string& name : stats.acknowledged[c.playbook]) {
            // Looking up a missing name adds it with a count of 0, which the count of doubles
            // below ignores.
            missing += seen[name] == 0 ? 1 : 0;
            ++stored;
        }
        // Counts the surplus copies over all plays, acknowledged or not: a name stored three times
        // adds 2.
        for (const auto& [name, count] : seen) doubled += count > 1 ? count - 1 : 0;
        EXPECT_EQ(setup.get("playbooks").body.size(), 3u) << c.name;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(stats.matrixBroken, 0);
    EXPECT_EQ(stats.errors, 0) << [&] {
        std::string all;
        for (const std::string& sample : stats.samples) all += sample + "\n";
        return all;
    }();
    // Without a single acknowledged write, the checks for missing ones would pass while proving
    // nothing.
    EXPECT_GT(stored, 0);
    reliability::figure(label + "instances", long(instances.size()));
    reliability::figure(label + "clients", clients);
    reliability::figure(label + "seconds", seconds);
    reliability::figure(label + "instanceKills", kills);
    reliability::figure(label + "requests", stats.requests);
    reliability::figure(label + "errors", stats.errors);
    reliability::figure(label + "unansweredDuringKills", stats.unanswered);
    reliability::figure(label + "acknowledgedWrites", stored);
    reliability::figure(label + "acknowledgedWritesMissing", missing);
    reliability::figure(label + "playsStoredTwice", doubled);
    reliability::figure(label + "accessMatrixBroken", stats.matrixBroken);
    for (const auto& [kind, values] : stats.latencyMs)
        reliability::figure(label + "p99ms." + kind,
                            std::to_string(percentile(values, 0.99)).substr(0, 7) + " (" +
                                std::to_string(values.size()) + " answered)");
    reliability::figure(label + "rssKbStartEnd",
                        std::to_string(rssStart) + " -> " + std::to_string(rssEnd));
}

// The file lies in the caller's temporary directory, which must outlive each instance that may be
// started again with it.
QString writeConfig(const QTemporaryDir& dir) {
    const QString path = dir.filePath(s("soak.ini"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(
        "[service]\npasswordHashing=minimal\nthreads=16\nmaxConnectionsPerAddress=0\n"
        "[api]\nappIds=f26a33923534ede390584f40a0dcc18eef5b7ea1\n");
    return path;
}

}  // namespace

TEST(Soak, OneInstanceOnSqliteKilledAndStartedAgain) {
    // Declared before the instances and so destroyed after them: the processes are killed before
    // their database and configuration are deleted.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Instance>> instances;
    instances.push_back(
        std::make_unique<Instance>(dir.filePath(s("network.db")), writeConfig(dir)));
    ASSERT_TRUE(instances[0]->start());
    soak(instances, reliability::scaled(12, 180), 50, "sqlite-");
}

TEST(Soak, ThreeInstancesOnOnePostgresDatabase) {
    if (service_test::postgresUrl().isEmpty())
        GTEST_SKIP() << "VANTREL_TEST_POSTGRES_URL is not set (ctest runs this through "
                        "tests/service/run_postgres_tests.sh)";
    QTemporaryDir dir;
    const QString database = service_test::freshPostgresDatabase();
    const QString config = writeConfig(dir);
    std::vector<std::unique_ptr<Instance>> instances;
    // start() waits for the banner, so the instances come up on the fresh database one after
    // another.
    for (int i = 0; i < 3; ++i) {
        instances.push_back(std::make_unique<Instance>(database, config));
        ASSERT_TRUE(instances.back()->start());
    }
    soak(instances, reliability::scaled(20, 300), 60, "postgres-");
}
