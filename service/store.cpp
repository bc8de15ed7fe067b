#include "store.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <variant>

#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include "account_key.h"
#include "play_rows.h"

namespace service {
namespace {

std::atomic<int> g_storeSerial{0};

// Frames (pages) of SQLite's log after which it is checkpointed in the background, and after
// which a writer checkpoints it and starts it again before it writes (16 and 64 MiB of 4 KiB
// pages): under a steady stream of writes the background checkpoint never catches up with the
// last commit, which is what lets the log start again from its beginning.
constexpr int kCheckpointFrames = 4096;
constexpr int kMostLogFrames = 16384;

// Batches of one write in a row after which writes run on their own threads again (see
// Store::write).
constexpr int kCrowdedBatches = 16;

// Batches that run with a savepoint per write after a write of a batch failed.
constexpr int kSavepointBatches = 16;

}  // namespace

// A worker thread's connection to one store, and the statements prepared on it, kept as long as
// the connection (the SQL texts are a fixed set). Closed when the thread ends or the store goes.
struct StoreConnection {
    QString name;
    QSqlDatabase db;
    sqlite3* sqlite = nullptr;  // the handle of an SQLite connection
    int reading = 0;            // depth of Store::read
    bool writing = false;       // in a write transaction, whose reads see its own state
    bool writerCache = false;   // the larger page cache of the store's writer is set
    std::unordered_map<QString, QSqlQuery> prepared;
    ~StoreConnection() {
        prepared.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

// This thread's connections, by the serial number of their store.
thread_local std::map<int, std::unique_ptr<StoreConnection>> t_connections;

QString threadTag() {
    std::ostringstream out;
    out << std::this_thread::get_id();
    return QString::fromStdString(out.str());
}

// Gives every account its compare keys. Of accounts whose names (or addresses) became one under
// the keys, the oldest keeps the key; the others can no longer log in by that name.
void fillAccountKeys(Store& store) {
    std::set<QString> names;
    std::set<QString> emails;
    for (const Row& row :
         store.select(QStringLiteral("SELECT id, username, email FROM users ORDER BY id"))) {
        const QString name = accountKey(row[1].toString());
        const QString email = accountKey(row[2].toString());
        const bool nameFree = names.insert(name).second;
        const bool emailFree = emails.insert(email).second;
        if (!nameFree || !emailFree)
            std::fprintf(stderr,
                         "(W) account %lld shares its user name or e-mail address with an older "
                         "account when letter case is ignored; it keeps only what is its own\n",
                         row[0].toLongLong());
        const QVariant none(QMetaType(QMetaType::QString));
        store.exec(QStringLiteral("UPDATE users SET username_key = ?, email_key = ? WHERE id = ?"),
                   {nameFree ? QVariant(name) : none, emailFree ? QVariant(email) : none, row[0]});
    }
}

using Step = std::variant<const char*, void (*)(Store&)>;

// Schema versions, oldest first. %PK%, %ID% and %BLOB% are filled per database.
const std::vector<std::vector<Step>> kMigrations = {
    {
        "CREATE TABLE users (id %PK%, username TEXT NOT NULL, email TEXT NOT NULL, "
        "fullname TEXT NOT NULL DEFAULT '', first_name TEXT, last_name TEXT, "
        "password_hash TEXT NOT NULL, confirmed INTEGER NOT NULL DEFAULT 1, "
        "disabled INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)",
        "CREATE UNIQUE INDEX users_username ON users (lower(username))",
        "CREATE UNIQUE INDEX users_email ON users (lower(email))",
        "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id %ID% NOT NULL "
        "REFERENCES users(id), expires_at TEXT NOT NULL)",
        "CREATE INDEX sessions_user ON sessions (user_id)",
        "CREATE TABLE teams (id %PK%, name TEXT NOT NULL UNIQUE)",
        "CREATE TABLE team_members (user_id %ID% PRIMARY KEY REFERENCES users(id), "
        "team_id %ID% NOT NULL REFERENCES teams(id), role TEXT NOT NULL)",
        "CREATE TABLE playbooks (id %PK%, owner_id %ID% NOT NULL REFERENCES users(id), "
        "name TEXT NOT NULL, updated_at TEXT NOT NULL, revision %ID% NOT NULL DEFAULT 1, "
        "document %BLOB% NOT NULL)",
        "CREATE INDEX playbooks_owner ON playbooks (owner_id)",
        "CREATE TABLE sharings (id %PK%, playbook_id %ID% NOT NULL REFERENCES playbooks(id), "
        "with_user %ID% REFERENCES users(id), with_team %ID% REFERENCES teams(id), "
        "permission TEXT NOT NULL)",
        "CREATE INDEX sharings_playbook ON sharings (playbook_id)",
        "CREATE INDEX sharings_user ON sharings (with_user)",
        "CREATE INDEX sharings_team ON sharings (with_team)",
        "CREATE TABLE login_failures (subject TEXT NOT NULL, at_ms %ID% NOT NULL)",
        "CREATE INDEX login_failures_subject ON login_failures (subject, at_ms)",
    },
    {
        // Names and addresses compared by Unicode case folding (lower() folds ASCII only).
        "ALTER TABLE users ADD COLUMN username_key TEXT",
        "ALTER TABLE users ADD COLUMN email_key TEXT",
        &fillAccountKeys,
        "DROP INDEX users_username",
        "DROP INDEX users_email",
        "CREATE UNIQUE INDEX users_username_key ON users (username_key)",
        "CREATE UNIQUE INDEX users_email_key ON users (email_key)",
        // One counter per name or address, raised in one statement (see UserStore::login).
        "CREATE TABLE login_attempts (subject TEXT PRIMARY KEY, window_start_ms %ID% NOT NULL, "
        "attempts INTEGER NOT NULL)",
        "INSERT INTO login_attempts (subject, window_start_ms, attempts) "
        "SELECT subject, min(at_ms), count(*) FROM login_failures GROUP BY subject",
        "DROP TABLE login_failures",
    },
    {
        // Uploads already merged, by the key the client sends with each change set: a change
        // set sent again after its answer was lost is not merged twice (see PlaybookStore).
        "CREATE TABLE uploads (playbook_id %ID% NOT NULL, upload_id TEXT NOT NULL, "
        "at_ms %ID% NOT NULL, PRIMARY KEY (playbook_id, upload_id))",
    },
    {
        // One row per play beside the playbook's own fields, so that an update reads and
        // writes only the plays it names (see play_rows.h); the totals are for the limits.
        "ALTER TABLE playbooks RENAME COLUMN document TO own_fields",
        "ALTER TABLE playbooks ADD COLUMN plays_at %ID% NOT NULL DEFAULT -1",
        "ALTER TABLE playbooks ADD COLUMN sound INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE playbooks ADD COLUMN play_count %ID% NOT NULL DEFAULT 0",
        "ALTER TABLE playbooks ADD COLUMN doc_records %ID% NOT NULL DEFAULT 0",
        "ALTER TABLE playbooks ADD COLUMN doc_bytes %ID% NOT NULL DEFAULT 0",
        "CREATE TABLE plays (playbook_id %ID% NOT NULL REFERENCES playbooks(id), "
        "position %ID% NOT NULL, key_int %ID%, id_int %ID%, records %ID% NOT NULL, "
        "body %BLOB% NOT NULL, PRIMARY KEY (playbook_id, position))",
        "CREATE INDEX plays_key ON plays (playbook_id, key_int, position)",
        "CREATE INDEX plays_id ON plays (playbook_id, id_int)",
        &rows::splitDocuments,
    },
    {
        // A log-in clears its user's expired sessions by this index, without reading the ones
        // still valid (see UserStore::login); it serves lookups by user as the old one did.
        "CREATE INDEX sessions_user_expiry ON sessions (user_id, expires_at)",
        "DROP INDEX sessions_user",
    },
};

// `sql` with `values`, its rows (up to `most`) into `rows`; the rows it changed. The statement is
// prepared once per connection and finished after each use (a statement left open would hold
// SQLite's read snapshot).
int run(StoreConnection& connection, const QString& sql, const QVariantList& values,
        std::vector<Row>* rows = nullptr, size_t most = SIZE_MAX) {
    auto& prepared = connection.prepared;
    auto it = prepared.find(sql);
    const bool fresh = it == prepared.end();
    if (fresh) {
        it = prepared.emplace(sql, QSqlQuery(connection.db)).first;
        it->second.setForwardOnly(true);
    }
    QSqlQuery& query = it->second;
    // PostgreSQL prepares no DDL or transaction statements; those carry no values anyway.
    // SQLite prepares them too, so that BEGIN, COMMIT and savepoints are not parsed each time.
    bool done = false;
    if (values.isEmpty() && !connection.sqlite) {
        done = query.exec(sql);
    } else if (!fresh || query.prepare(sql)) {
        for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(int(i), values[i]);
        done = query.exec();
    }
    if (!done) {
        const std::string error = query.lastError().text().toStdString();
        prepared.erase(it);
        throw StoreError(error);
    }
    const int columns = query.record().count();
    while (rows && rows->size() < most && query.next()) {
        Row row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) row.push_back(query.value(c));
        rows->push_back(std::move(row));
    }
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

void runOnly(StoreConnection& connection, const QString& sql) {
    run(connection, sql, {});
}

}  // namespace

Store::Store(QString address)
    : m_address(std::move(address)),
      m_postgres(m_address.startsWith(QLatin1String("postgresql://")) ||
                 m_address.startsWith(QLatin1String("postgres://"))),
      m_serial(++g_storeSerial) {
    // SQLite counts every allocation of every connection under one process-wide mutex, on
    // which the workers queue. It can be told not to only before it starts: when something
    // in this process started it already, it keeps counting.
    static std::once_flag uncounted;
    if (!m_postgres) std::call_once(uncounted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

Store::~Store() {
    m_writer.stop();
    m_checkpointer.stop();
    // Threads of the server have ended by now; this thread's connection goes with the store.
    t_connections.erase(m_serial);
}

void Store::Helper::ask() {
    {
        std::lock_guard lock(m_lock);
        if (m_stopping) return;
        m_due = true;
        if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    }
    m_asked.notify_one();
}

void Store::Helper::run() {
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_asked.wait(lock, [this] { return m_due || m_stopping; });
            if (m_stopping) return;
            m_due = false;
        }
        m_job();
    }
}

void Store::Helper::stop() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_asked.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

int Store::logGrew(void* store, sqlite3*, const char*, int frames) {
    auto* self = static_cast<Store*>(store);
    self->m_logFrames.store(frames, std::memory_order_relaxed);
    if (frames >= kCheckpointFrames) self->m_checkpointer.ask();
    return SQLITE_OK;
}

void Store::checkpoint() {
    try {
        // Copies what no reader still needs from the log, without waiting for anyone.
        std::lock_guard running(m_checkpointRunning);
        select(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const StoreError& e) {
        std::fprintf(stderr, "(W) a checkpoint of the database failed: %s\n", e.what());
    }
}

void Store::restartLog() {
    try {
        // Waits for the background checkpoint (a checkpoint that meets another is refused at
        // once) and for readers of the log, so that this writer's transaction starts the log
        // again from its beginning.
        std::lock_guard running(m_checkpointRunning);
        const auto done = selectOne(QStringLiteral("PRAGMA wal_checkpoint(RESTART)"));
        if (done && (*done)[0].toInt() == 0) m_logFrames.store(0, std::memory_order_relaxed);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "(W) a checkpoint of the database failed: %s\n", e.what());
    }
}

StoreConnection& Store::connection() {
    auto it = t_connections.find(m_serial);
    if (it != t_connections.end()) return *it->second;
    auto made = std::make_unique<StoreConnection>();
    made->name = QStringLiteral("vantrel-network-%1-%2").arg(m_serial).arg(threadTag());
    QSqlDatabase& db = made->db;
    if (m_postgres) {
        const QUrl url(m_address);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), made->name);
        const QString socketDir = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        db.setHostName(socketDir.isEmpty() ? url.host() : socketDir);
        if (url.port() > 0) db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), made->name);
        db.setDatabaseName(m_address);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }
    StoreConnection& connection = *t_connections.emplace(m_serial, std::move(made)).first->second;
    if (!db.open()) throw StoreError(db.lastError().text().toStdString());
    if (!m_postgres) {
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw StoreError("the SQLite driver gives no handle");
        connection.sqlite = *static_cast<sqlite3* const*>(handle.constData());
        if (!connection.sqlite) throw StoreError("the SQLite driver gives no handle");
        runOnly(connection, QStringLiteral("PRAGMA journal_mode=WAL"));
        runOnly(connection, QStringLiteral("PRAGMA synchronous=NORMAL"));
        // No memory map: each read transaction that finds the log changed by another
        // connection unmaps it, which stalls every thread of the process.
        runOnly(connection, QStringLiteral("PRAGMA mmap_size=0"));
        runOnly(connection, QStringLiteral("PRAGMA foreign_keys=ON"));
        // Checkpoints off the commit (see logGrew).
        runOnly(connection, QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        sqlite3_wal_hook(connection.sqlite, &Store::logGrew, this);
    }
    return connection;
}

bool Store::open(QString* error, int upToVersion) {
    try {
        if (!m_postgres) {
            const QFileInfo file(m_address);
            QDir().mkpath(file.absolutePath());
        }
        connection();
        migrate(upToVersion < 0 ? int(kMigrations.size()) : upToVersion);
        return true;
    } catch (const StoreError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

int Store::schemaVersion() {
    auto row = selectOne(QStringLiteral("SELECT max(version) FROM schema_version"));
    return row && !(*row)[0].isNull() ? (*row)[0].toInt() : 0;
}

void Store::migrate(int upToVersion) {
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    const QString pk = m_postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString id = m_postgres ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const QString blob = m_postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    for (size_t i = 0; i < kMigrations.size() && int(i) < upToVersion; ++i) {
        const int version = int(i) + 1;
        write([&] {
            // Checked inside the lock: two instances starting together migrate once.
            if (schemaVersion() >= version) return;
            for (const Step& step : kMigrations[i]) {
                if (auto fill = std::get_if<void (*)(Store&)>(&step)) {
                    (*fill)(*this);
                    continue;
                }
                QString sql = QString::fromLatin1(std::get<const char*>(step));
                sql.replace(QLatin1String("%PK%"), pk)
                    .replace(QLatin1String("%ID%"), id)
                    .replace(QLatin1String("%BLOB%"), blob);
                exec(sql);
            }
            exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {version});
        });
    }
}

std::vector<Row> Store::select(const QString& sql, const QVariantList& values) {
    std::vector<Row> rows;
    run(connection(), sql, values, &rows);
    return rows;
}

std::optional<Row> Store::selectOne(const QString& sql, const QVariantList& values) {
    auto rows = select(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int Store::exec(const QString& sql, const QVariantList& values) {
    return run(connection(), sql, values);
}

qint64 Store::insert(const QString& sql, const QVariantList& values) {
    std::vector<Row> rows;
    run(connection(), sql, values, &rows, 1);
    if (rows.empty() || rows.front().empty()) throw StoreError("the insert returned no id");
    return rows.front().front().toLongLong();
}

void Store::transaction(const std::function<void()>& work) {
    StoreConnection& db = connection();
    runOnly(db, m_postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    db.writing = true;
    try {
        work();
        db.writing = false;
        runOnly(db, QStringLiteral("COMMIT"));
    } catch (...) {
        db.writing = false;
        try {
            runOnly(db, QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
}

void Store::read(const std::function<void()>& work) {
    if (m_postgres) return work();
    StoreConnection& db = connection();
    if (db.reading > 0 || db.writing) return work();
    runOnly(db, QStringLiteral("BEGIN"));
    ++db.reading;
    const auto end = [&] {
        --db.reading;
        try {
            runOnly(db, QStringLiteral("COMMIT"));
        } catch (const StoreError&) {
            // Nothing was written: the snapshot is let go all the same.
            runOnly(db, QStringLiteral("ROLLBACK"));
        }
    };
    try {
        work();
    } catch (...) {
        try {
            end();
        } catch (const StoreError&) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
    end();
}

void Store::Turn::wait() {
    std::unique_lock held(lock);
    moved.wait(held, [this] { return done; });
    held.unlock();
    for (Turn* next : wakes)
        if (next) next->finish();
}

void Store::Turn::finish() {
    // Under the lock: the waiting thread cannot end the turn before it is notified.
    std::lock_guard held(lock);
    done = true;
    moved.notify_one();
}

void Store::write(const std::function<void()>& work) {
    if (connection().reading > 0) throw StoreError("a write inside a read transaction");
    // PostgreSQL locks rows: its writers run side by side, each in its own transaction.
    if (m_postgres) return transaction(work);
    // SQLite has one writer at a time. A write that meets no other runs at once on this
    // thread; those that queue up meanwhile go to the store's writer, which runs them together
    // in one transaction, each in a savepoint of its own, so that they share one commit. They
    // wait here rather than in SQLite's busy handler, which sleeps for milliseconds between
    // its tries.
    // While writes keep meeting, they all go to the writer, whose page cache stays valid: a
    // write run here in between would find this connection's cache stale, and leave the
    // writer's so.
    Turn turn;
    turn.work = &work;
    std::unique_lock lock(m_queueLock);
    if (m_leading || m_crowded > 0) {
        const bool wakeWriter = !m_leading;
        m_leading = true;
        m_queue.push_back(&turn);
        lock.unlock();
        if (wakeWriter) m_writer.ask();
        turn.wait();
    } else {
        m_leading = true;
        lock.unlock();
        if (m_logFrames.load(std::memory_order_relaxed) >= kMostLogFrames) restartLog();
        runTogether({&turn});
        lock.lock();
        const bool queued = !m_queue.empty();
        if (!queued) m_leading = false;
        lock.unlock();
        if (queued) m_writer.ask();
    }
    if (turn.error) std::rethrow_exception(turn.error);
}

void Store::writeQueued() {
    // The writer touches the rows of every playbook being written, and the pages it frees and
    // takes again: they stay in a cache of 16 MiB, where SQLite's default of 2 MiB would read
    // them again in every batch. The workers' caches are emptied by each new snapshot anyway.
    try {
        StoreConnection& db = connection();
        if (db.sqlite && !db.writerCache) {
            runOnly(db, QStringLiteral("PRAGMA cache_size=-16384"));
            db.writerCache = true;
        }
    } catch (const StoreError&) {
        // Only a cache size: the writes below report what fails.
    }
    for (;;) {
        std::vector<Turn*> batch;
        {
            std::lock_guard lock(m_queueLock);
            batch.swap(m_queue);
            if (batch.empty()) {
                m_leading = false;
                return;
            }
        }
        if (m_logFrames.load(std::memory_order_relaxed) >= kMostLogFrames) restartLog();
        runTogether(batch);
        {
            std::lock_guard lock(m_queueLock);
            // Writes that met go on meeting for a while; a few batches of one in a row end it.
            if (batch.size() > 1 || !m_queue.empty())
                m_crowded = kCrowdedBatches;
            else if (m_crowded > 0)
                --m_crowded;
        }
        // The turns wake one another as a tree: the writer goes on after one wake-up.
        for (size_t i = 0; i < batch.size(); ++i)
            for (size_t k = 0; k < 2; ++k)
                if (2 * i + 1 + k < batch.size()) batch[i]->wakes[k] = batch[2 * i + 1 + k];
        batch.front()->finish();
    }
}

void Store::runTogether(const std::vector<Turn*>& batch) {
    if (batch.size() == 1) {
        try {
            transaction(*batch.front()->work);
        } catch (...) {
            batch.front()->error = std::current_exception();
        }
        return;
    }
    // Writes mostly succeed: the batch runs first without a savepoint per write, which would
    // copy every page a write changes so that it could be undone alone. When one fails, the
    // whole batch is undone and runs again, each write in its savepoint; so do the next
    // batches for a while, so that a stream of failing writes is not run twice.
    if (m_savepointBatches > 0) {
        --m_savepointBatches;
    } else {
        try {
            transaction([&] {
                for (Turn* turn : batch) (*turn->work)();
            });
            return;
        } catch (...) {
            m_savepointBatches = kSavepointBatches;
        }
    }
    try {
        StoreConnection& db = connection();
        transaction([&] {
            for (Turn* turn : batch) {
                runOnly(db, QStringLiteral("SAVEPOINT turn"));
                try {
                    (*turn->work)();
                    runOnly(db, QStringLiteral("RELEASE turn"));
                } catch (...) {
                    turn->error = std::current_exception();
                    runOnly(db, QStringLiteral("ROLLBACK TO turn"));
                    runOnly(db, QStringLiteral("RELEASE turn"));
                }
            }
        });
    } catch (...) {
        // Nothing was committed: every write of the batch failed.
        for (Turn* turn : batch) turn->error = std::current_exception();
    }
}

QString Store::forUpdate(const QString& alias) const {
    return m_postgres ? QStringLiteral(" FOR UPDATE OF ") + alias : QString();
}

}  // namespace service
