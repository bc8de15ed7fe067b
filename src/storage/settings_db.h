// The settings database: creation, upgrade and repair, and the one named connection it owns.
#pragma once

#include <optional>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <vector>

#include "shell/json.h"
#include "storage/credential_store.h"

class SettingsDb {
public:
    // The database lives under `documentsDirectory`; the password goes to `credentials`.
    SettingsDb(QString documentsDirectory, CredentialStore& credentials);
    ~SettingsDb();
    SettingsDb(const SettingsDb&) = delete;
    SettingsDb& operator=(const SettingsDb&) = delete;

    // Opens the database, creating or upgrading it; nothing when it cannot be opened.
    std::optional<QSqlDatabase> init();
    // The open connection, opening it first when needed.
    std::optional<QSqlDatabase> get();
    void close();

    bool savePassword(const QString& password) { return m_credentials.savePassword(password); }
    std::optional<QString> loadPassword() { return m_credentials.loadPassword(); }
    bool removePassword() { return m_credentials.removePassword(); }

    // Log-out: blanks the stored account (its team fields stay) and removes the password from
    // the credential store.
    bool clearAccount();

    // The path of the open (or last opened) database file.
    const QString& path() const { return m_path; }

    // Runs one statement with the values bound in order; false when it fails or there is no
    // connection (the error is logged).
    bool exec(const QString& sql, const QVariantList& values = {});
    // Every row of a query, read completely, as records of column name to value (SQL NULL
    // becomes JSON null). Empty when the query fails.
    std::vector<Json> rows(const QString& sql, const QVariantList& values = {});

    // Groups the statements that follow into one transaction until `commit`, so that many
    // small writes share one journal flush. False when none could be started.
    bool transaction();
    bool commit();

private:
    bool prepareAndRun(QSqlQuery& query, const QString& sql, const QVariantList& values);
    void createTables(QSqlDatabase& db);
    void upgrade(QSqlDatabase& db);
    void removeDuplicates(QSqlDatabase& db);
    void movePasswordToStore(QSqlDatabase& db);

    QString m_documentsDirectory;
    CredentialStore& m_credentials;
    QString m_connectionName;
    QString m_path;
};
