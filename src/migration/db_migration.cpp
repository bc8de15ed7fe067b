/*
 * Answers questions about a SQLite schema by running read queries on the connection it was given.
 * The listing methods clear m_lastError first and fill it on failure, and the other instance
 * methods build on them. An empty result can mean "nothing there" or "could not read", so callers
 * look at lastError() right after the call, before another one resets it.
 */
#include "migration/db_migration.h"

#include <array>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <utility>

namespace {
// Entries must be upper case, because names are compared after toUpper().
const std::array<const char*, 1> kReserved{"ORDER"};

// The driver may have no error to report for a connection that was never opened, so a fixed text
// keeps lastError() from looking like success.
QString notOpen(const QSqlDatabase& db) {
    const QString reason = db.lastError().text();
    return reason.isEmpty() ? QStringLiteral("the database is not open") : reason;
}
}  // namespace

DbMigration::DbMigration(const QSqlDatabase& db) : m_db(db) {}

QString DbMigration::quoteIdentifier(const QString& name) {
    // Plain means ASCII letters, digits and underscores, not starting with a digit: "play_id"
    // passes, while "2nd", "my col" and an empty name need quotes.
    auto isPlain = [](const QString& text) {
        if (text.isEmpty() || text.front().isDigit()) return false;
        for (const QChar c : text) {
            const bool ascii = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
            if (!ascii) return false;
        }
        return true;
    };
    bool quote = !isPlain(name);
    const QString upper = name.toUpper();
    for (const char* word : kReserved) quote = quote || upper == QLatin1String(word);
    if (!quote) return name;
    // Names read from a file go into SQL text; doubling quotes keeps them names.
    QString inner = name;
    // Runs before the outer quotes are added, so only quotes inside the name are doubled: a"b
    // becomes "a""b".
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QStringList DbMigration::getTableNames() const {
    m_lastError.clear();
    QStringList names;
    if (!m_db.isOpen()) {
        m_lastError = notOpen(m_db);
        return names;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM sqlite_master WHERE type='table'"))) {
        m_lastError = query.lastError().text();
        return names;
    }
    // SELECT * fixes no column order here, so the position of `name` is looked up in the result.
    const int nameColumn = query.record().indexOf(QStringLiteral("name"));
    while (query.next()) names << query.value(nameColumn).toString();
    // next() returns false both at the end and on an error. The names read up to a failure are
    // still returned, with the error set.
    if (query.lastError().isValid()) m_lastError = query.lastError().text();
    return names;
}

// The comparison is case-sensitive. False can also mean that the listing failed, which lastError()
// shows.
bool DbMigration::tableExists(const QString& name) const {
    return getTableNames().contains(name);
}

std::vector<ColumnInfo> DbMigration::getTableInfo(const QString& table) const {
    m_lastError.clear();
    std::vector<ColumnInfo> columns;
    if (!m_db.isOpen()) {
        m_lastError = notOpen(m_db);
        return columns;
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)))) {
        m_lastError = query.lastError().text();
        return columns;
    }
    // PRAGMA table_info: cid, name, type, notnull, dflt_value, pk
    while (query.next()) {
        ColumnInfo column;
        column.name = query.value(1).toString();
        column.type = query.value(2).toString();
        column.notNull = query.value(3).toLongLong() == 1;
        // A column without a declared default keeps an empty optional, which differs from a
        // default that is an empty text.
        if (!query.value(4).isNull()) column.defaultValue = query.value(4).toString();
        // pk is the column's position within the key: 1, 2, ... for a composite key.
        column.primaryKey = query.value(5).toLongLong() > 0;
        columns.push_back(std::move(column));
    }
    if (query.lastError().isValid()) m_lastError = query.lastError().text();
    return columns;
}

QStringList DbMigration::getColumnNames(const QString& table, bool quote) const {
    QStringList names;
    for (const ColumnInfo& column : getTableInfo(table)) {
        names << (quote ? quoteIdentifier(column.name) : column.name);
    }
    return names;
}
