// One named QtSql SQLite connection, opened on a file and removed again when the object dies;
// the object owns the connection, callers borrow database() while it lives.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace migration {

class SqliteConnection {
public:
    enum class Mode { ReadOnly, ReadWrite };

    SqliteConnection(const QString& path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // False when the driver refused the file; SQLite opens lazily, so a file that is not a
    // database is only noticed by the first statement.
    bool isOpen() const { return m_db.isOpen(); }
    QString errorText() const;
    QSqlDatabase& database() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

}  // namespace migration
