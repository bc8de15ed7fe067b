/*
 * Opens a SQLite file under a connection name unique in the process, since QtSql would replace an
 * existing connection of the same name.
 */
#include "migration/sqlite_connection.h"

#include <atomic>
#include <QSqlError>

namespace migration {

namespace {
QString nextConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("vantrel-legacy-%1").arg(++counter);
}
}  // namespace

SqliteConnection::SqliteConnection(const QString& path, Mode mode) : m_name(nextConnectionName()) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // Read-only opening never creates a missing file and never changes a legacy database.
    if (mode == Mode::ReadOnly) m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_db.open();
}

SqliteConnection::~SqliteConnection() {
    m_db.close();
    // removeDatabase() expects no handle to the connection to be left, so the member lets go of it
    // first; callers' queries must be gone by then too.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

QString SqliteConnection::errorText() const {
    return m_db.lastError().text();
}

}  // namespace migration
