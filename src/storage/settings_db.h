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

    // The account stored by the last log-in: the `owner` row that names a user. Nothing after
    // log-out (the row's user name is blank) or before any log-in.
    struct StoredAccount {
        std::optional<qint64> networkId;
        QString username;
        QString displayUsername;
        QString email;
    };
    std::optional<StoredAccount> storedAccount();
    // Stores the account fields of `user` (text, numbers or null) in the `owner` row, clearing
    // the team fields first; the password goes to the credential store only.
    void storeAccount(const Json& user);
    // Log-out: blanks the stored account (its team fields stay) and removes the password from
    // the credential store.
    bool clearAccount();

    // The first-install flag of the `Application` row, and its end.
    bool isNewInstall();
    void markInstalled();

    // The path of the open (or last opened) database file.
    const QString& path() const { return m_path; }

    // Runs one statement with the values bound in order; false when it fails or there is no
    // connection (the error is logged).
    bool exec(const QString& sql, const QVariantList& values = {});
    // Every row of a query, read completely, as records of column name to value (SQL NULL
    // becomes JSON null). Empty when the query fails.
    std::vector<Json> rows(const QString& sql, const QVariantList& values = {});
    // A column's value as rows() gives it.
    static Json columnValue(const QVariant& value);

    // Groups the statements that follow into one transaction until `commit`, so that many
    // small writes share one journal flush. False when none could be started.
    bool transaction();
    bool commit();

    // A transaction for the statements of one scope: committed when it ends. Nothing is
    // grouped when one could not be started (the statements then run one by one).
    class Transaction {
    public:
        explicit Transaction(SettingsDb& settings) : m_settings(settings) {
            m_open = settings.transaction();
        }
        ~Transaction() {
            if (m_open) m_settings.commit();
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        SettingsDb& m_settings;
        bool m_open = false;
    };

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
