// Read-only inspector of one open SQLite database: its tables and their columns as SQLite
// reports them. It borrows the connection and never changes the database.
#pragma once

#include <optional>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

struct ColumnInfo {
    QString name;
    QString type;  // the declared type text
    bool notNull = false;
    std::optional<QString> defaultValue;  // the declared default, as text
    bool primaryKey = false;              // the column belongs to the primary key
};

class DbMigration {
public:
    explicit DbMigration(const QSqlDatabase& db);

    // The name between double quotes when it is a reserved word ("order", any letter case) or
    // not a plain identifier, with inner quotes doubled; otherwise unchanged.
    static QString quoteIdentifier(const QString& name);

    QStringList getTableNames() const;
    bool tableExists(const QString& name) const;
    // One description per column, in column order; none for a table the database lacks.
    std::vector<ColumnInfo> getTableInfo(const QString& table) const;
    QStringList getColumnNames(const QString& table, bool quote = false) const;

    // Why the last operation could not read the database; empty when it could.
    QString lastError() const { return m_lastError; }

private:
    QSqlDatabase m_db;
    mutable QString m_lastError;
};
