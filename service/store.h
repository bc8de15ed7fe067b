// The service's database: SQLite or PostgreSQL through QtSql, one connection per worker
// thread, versioned schema migrations and write transactions. Owns nothing but its address;
// each thread's connection is closed when the thread ends or the Store goes.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace service {

// A database failure: the driver's message, never the bound values.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Row = std::vector<QVariant>;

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

    // Runs `work` in one transaction that holds the write lock from its start, so that a
    // read-merge-write inside it cannot interleave with another writer. Rolls back on throw.
    // Not to be nested. On SQLite, writes of several threads may share one transaction (each
    // rolled back alone when it throws), run by one of those threads on its connection.
    void write(const std::function<void()>& work);
    // " FOR UPDATE OF alias" on PostgreSQL, where row locks replace SQLite's database lock.
    QString forUpdate(const QString& alias) const;

private:
    QSqlDatabase connection();
    void migrate(int upToVersion);
    void transaction(const std::function<void()>& work);
    // A write waiting for the transaction it runs in.
    struct Turn {
        const std::function<void()>* work = nullptr;
        std::exception_ptr error;
        bool done = false;
        bool leads = false;  // runs the next batch
        std::condition_variable moved;
    };
    void runTogether(const std::vector<Turn*>& batch);

    QString m_address;
    bool m_postgres = false;
    QString m_prefix;  // of this store's connection names
    std::mutex m_queueLock;
    std::vector<Turn*> m_queue;  // writes for the next transaction
    bool m_leading = false;      // a thread runs a transaction of queued writes
};

}  // namespace service
