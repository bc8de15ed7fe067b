// The service's database: SQLite or PostgreSQL through QtSql, one connection per worker
// thread, versioned schema migrations and write transactions. Owns nothing but its address;
// each thread's connection is closed when the thread ends or the Store goes.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QSqlDatabase>
#include <QSqlQuery>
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

    // The same as select, selectOne and exec through a statement prepared once per thread and
    // kept for the next call with the same text: for the statements every request runs
    // (PostgreSQL is spared a PREPARE and a DEALLOCATE, SQLite the parsing). `sql` is a fixed
    // text; values are always bound.
    std::vector<Row> selectPrepared(const QString& sql, const QVariantList& values);
    std::optional<Row> selectOnePrepared(const QString& sql, const QVariantList& values);
    int execPrepared(const QString& sql, const QVariantList& values);

    // Runs `work` in one transaction that holds the write lock from its start, so that a
    // read-merge-write inside it cannot interleave with another writer. Rolls back on throw.
    void write(const std::function<void()>& work);
    // " FOR UPDATE OF alias" on PostgreSQL, where row locks replace SQLite's database lock.
    QString forUpdate(const QString& alias) const;

private:
    QSqlDatabase connection();
    // This thread's kept statement for `sql`, run with `values`.
    QSqlQuery& runPrepared(const QString& sql, const QVariantList& values);
    void forgetPrepared();
    void migrate(int upToVersion);

    QString m_address;
    bool m_postgres = false;
    QString m_prefix;  // of this store's connection names
};

}  // namespace service
