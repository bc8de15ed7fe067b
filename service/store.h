// The service's database: SQLite or PostgreSQL through QtSql, one connection per worker
// thread, versioned schema migrations and write transactions. Owns nothing but its address;
// each thread's connection is closed when the thread ends or the Store goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;

namespace service {

// A database failure: the driver's message, never the bound values.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Row = std::vector<QVariant>;

struct StoreConnection;

class Store {
public:
    // `address` is a file path (SQLite) or "postgresql://user:password@host:port/db"; a
    // "host" query item names a unix socket directory.
    explicit Store(QString address);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Connects and brings the schema to the newest version (or to `upToVersion`, for tests of
    // the migrations). False with `error` on failure.
    bool open(QString* error, int upToVersion = -1);
    bool isPostgres() const { return m_postgres; }
    int schemaVersion();

    std::vector<Row> select(const QString& sql, const QVariantList& values = {});
    std::optional<Row> selectOne(const QString& sql, const QVariantList& values = {});
    // Rows changed.
    int exec(const QString& sql, const QVariantList& values = {});
    // An INSERT ... RETURNING id; the new id.
    qint64 insert(const QString& sql, const QVariantList& values = {});

    // Runs the reads of `work` in one read transaction on SQLite: one snapshot, begun once (a
    // snapshot begun after another connection wrote starts with an empty page cache). Left as
    // single statements on PostgreSQL. May be nested, or run inside a write (whose reads it
    // then are); no write may run inside it.
    void read(const std::function<void()>& work);

    // Runs `work` in one transaction that holds the write lock from its start, so that a
    // read-merge-write inside it cannot interleave with another writer. Rolls back on throw.
    // Not to be nested. On SQLite, writes of several threads may share one transaction (each
    // rolled back alone when it throws), run by one of those threads on its connection; `work`
    // may then run twice (the second time after everything the first did was undone), so it
    // must leave what it captures fit to run again (nothing moved out of it).
    void write(const std::function<void()>& work);
    // " FOR UPDATE OF alias" on PostgreSQL, where row locks replace SQLite's database lock.
    QString forUpdate(const QString& alias) const;

private:
    // This thread's connection, opened on first use.
    StoreConnection& connection();
    void migrate(int upToVersion);
    void transaction(const std::function<void()>& work);
    // A write waiting for the transaction it runs in. Once done, it wakes up to two turns of
    // its batch in turn, so that the writer wakes only the first.
    struct Turn {
        const std::function<void()>* work = nullptr;
        std::exception_ptr error;
        Turn* wakes[2] = {nullptr, nullptr};
        bool done = false;
        std::mutex lock;
        std::condition_variable moved;
        void wait();
        void finish();
    };
    void runTogether(const std::vector<Turn*>& batch);
    // The store's writer: runs the writes that queue up while one runs, one transaction after
    // another on its own connection, whose page cache stays valid between them.
    void writeQueued();

    // A thread of the store's own that runs `job` when asked (once for any number of asks
    // meanwhile); started on the first ask, ended by stop().
    class Helper {
    public:
        explicit Helper(std::function<void()> job) : m_job(std::move(job)) {}
        ~Helper() { stop(); }
        void ask();
        void stop();

    private:
        void run();
        std::function<void()> m_job;
        std::mutex m_lock;
        std::condition_variable m_asked;
        bool m_due = false;
        bool m_stopping = false;
        std::thread m_thread;
    };

    // SQLite's log is copied into the database file (a checkpoint, which syncs both) by a
    // thread of the store's own, so that writers do not wait for it; a writer does it only
    // when the log has grown past a bound all the same.
    static int logGrew(void* store, sqlite3* db, const char* name, int frames);
    void checkpoint();
    void restartLog();

    QString m_address;
    bool m_postgres = false;
    int m_serial;  // tells this store's connections from those of other stores
    std::mutex m_queueLock;
    std::vector<Turn*> m_queue;       // writes for the next transaction
    bool m_leading = false;           // a write runs, and then the writer while writes are queued
    int m_crowded = 0;                // writes met lately: the writer takes the next one too
    int m_savepointBatches = 0;       // the writer's: a write failed lately, batches use savepoints
    std::atomic<int> m_logFrames{0};  // in SQLite's log after the last commit
    std::mutex m_checkpointRunning;   // one checkpoint at a time
    Helper m_writer{[this] { writeQueued(); }};
    Helper m_checkpointer{[this] { checkpoint(); }};
};

}  // namespace service
