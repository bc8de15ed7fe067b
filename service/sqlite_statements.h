// The statements run on one SQLite connection through SQLite's own interface (QtSql's binding
// made and looked up a name for every value, which cost more than many statements), each
// prepared once and kept until the connection closes. Owned by the Store's connection of one
// thread; the connection itself is opened and closed by QtSql.
#pragma once

#include <unordered_map>
#include <vector>

#include <QString>
#include <QVariant>

#include "store.h"

struct sqlite3_stmt;

namespace service {

class SqliteStatements {
public:
    explicit SqliteStatements(sqlite3* db) : m_db(db) {}
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    // `sql` with `values`, its rows (up to `most`) into `rows`; the rows it changed. Run to its
    // end and reset after each use: a statement left open would hold the read snapshot.
    int run(const QString& sql, const QVariantList& values, std::vector<Row>* rows, size_t most);

private:
    sqlite3* m_db;
    std::unordered_map<QString, sqlite3_stmt*> m_statements;
};

}  // namespace service
