#include "store.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <variant>

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include "account_key.h"

namespace service {
namespace {

std::atomic<int> g_storeSerial{0};

// The connections a worker thread opened, removed when the thread ends.
struct ThreadConnections {
    std::map<QString, bool> names;
    ~ThreadConnections() {
        for (const auto& [name, unused] : names) {
            { QSqlDatabase::database(name, false).close(); }
            QSqlDatabase::removeDatabase(name);
        }
    }
};
thread_local ThreadConnections t_connections;

// The statements a thread keeps, per Store (by its connection prefix) and text. First used after
// the thread's first connection, so destroyed (and finalised) before that connection closes.
struct ThreadStatements {
    std::map<QString, std::unordered_map<QString, QSqlQuery>> byStore;
};
thread_local ThreadStatements t_statements;

QString threadTag() {
    std::ostringstream out;
    out << std::this_thread::get_id();
    return QString::fromStdString(out.str());
}

// Gives every account its compare keys. Of accounts whose names (or addresses) became one under
// the keys, the oldest keeps the key; the others can no longer log in by that name.
void fillAccountKeys(Store& store) {
    std::set<QString> names;
    std::set<QString> emails;
    for (const Row& row :
         store.select(QStringLiteral("SELECT id, username, email FROM users ORDER BY id"))) {
        const QString name = accountKey(row[1].toString());
        const QString email = accountKey(row[2].toString());
        const bool nameFree = names.insert(name).second;
        const bool emailFree = emails.insert(email).second;
        if (!nameFree || !emailFree)
            std::fprintf(stderr,
                         "(W) account %lld shares its user name or e-mail address with an older "
                         "account when letter case is ignored; it keeps only what is its own\n",
                         row[0].toLongLong());
        const QVariant none(QMetaType(QMetaType::QString));
        store.exec(QStringLiteral("UPDATE users SET username_key = ?, email_key = ? WHERE id = ?"),
                   {nameFree ? QVariant(name) : none, emailFree ? QVariant(email) : none, row[0]});
    }
}

using Step = std::variant<const char*, void (*)(Store&)>;

// Schema versions, oldest first. %PK%, %ID% and %BLOB% are filled per database.
const std::vector<std::vector<Step>> kMigrations = {
    {
        "CREATE TABLE users (id %PK%, username TEXT NOT NULL, email TEXT NOT NULL, "
        "fullname TEXT NOT NULL DEFAULT '', first_name TEXT, last_name TEXT, "
        "password_hash TEXT NOT NULL, confirmed INTEGER NOT NULL DEFAULT 1, "
        "disabled INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL)",
        "CREATE UNIQUE INDEX users_username ON users (lower(username))",
        "CREATE UNIQUE INDEX users_email ON users (lower(email))",
        "CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id %ID% NOT NULL "
        "REFERENCES users(id), expires_at TEXT NOT NULL)",
        "CREATE INDEX sessions_user ON sessions (user_id)",
        "CREATE TABLE teams (id %PK%, name TEXT NOT NULL UNIQUE)",
        "CREATE TABLE team_members (user_id %ID% PRIMARY KEY REFERENCES users(id), "
        "team_id %ID% NOT NULL REFERENCES teams(id), role TEXT NOT NULL)",
        "CREATE TABLE playbooks (id %PK%, owner_id %ID% NOT NULL REFERENCES users(id), "
        "name TEXT NOT NULL, updated_at TEXT NOT NULL, revision %ID% NOT NULL DEFAULT 1, "
        "document %BLOB% NOT NULL)",
        "CREATE INDEX playbooks_owner ON playbooks (owner_id)",
        "CREATE TABLE sharings (id %PK%, playbook_id %ID% NOT NULL REFERENCES playbooks(id), "
        "with_user %ID% REFERENCES users(id), with_team %ID% REFERENCES teams(id), "
        "permission TEXT NOT NULL)",
        "CREATE INDEX sharings_playbook ON sharings (playbook_id)",
        "CREATE INDEX sharings_user ON sharings (with_user)",
        "CREATE INDEX sharings_team ON sharings (with_team)",
        "CREATE TABLE login_failures (subject TEXT NOT NULL, at_ms %ID% NOT NULL)",
        "CREATE INDEX login_failures_subject ON login_failures (subject, at_ms)",
    },
    {
        // Names and addresses compared by Unicode case folding (lower() folds ASCII only).
        "ALTER TABLE users ADD COLUMN username_key TEXT",
        "ALTER TABLE users ADD COLUMN email_key TEXT",
        &fillAccountKeys,
        "DROP INDEX users_username",
        "DROP INDEX users_email",
        "CREATE UNIQUE INDEX users_username_key ON users (username_key)",
        "CREATE UNIQUE INDEX users_email_key ON users (email_key)",
        // One counter per name or address, raised in one statement (see UserStore::login).
        "CREATE TABLE login_attempts (subject TEXT PRIMARY KEY, window_start_ms %ID% NOT NULL, "
        "attempts INTEGER NOT NULL)",
        "INSERT INTO login_attempts (subject, window_start_ms, attempts) "
        "SELECT subject, min(at_ms), count(*) FROM login_failures GROUP BY subject",
        "DROP TABLE login_failures",
    },
    {
        // Uploads already merged, by the key the client sends with each change set: a change
        // set sent again after its answer was lost is not merged twice (see PlaybookStore).
        "CREATE TABLE uploads (playbook_id %ID% NOT NULL, upload_id TEXT NOT NULL, "
        "at_ms %ID% NOT NULL, PRIMARY KEY (playbook_id, upload_id))",
    },
    {
        // A log-in clears its user's expired sessions by this index, without reading the ones
        // still valid (see UserStore::login); it serves lookups by user as the old one did.
        "CREATE INDEX sessions_user_expiry ON sessions (user_id, expires_at)",
        "DROP INDEX sessions_user",
    },
};

QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // PostgreSQL prepares no DDL or transaction statements; those carry no values anyway.
    if (values.isEmpty()) {
        if (!query.exec(sql)) throw StoreError(query.lastError().text().toStdString());
        return query;
    }
    if (!query.prepare(sql)) throw StoreError(query.lastError().text().toStdString());
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) throw StoreError(query.lastError().text().toStdString());
    return query;
}

std::vector<Row> rowsOf(QSqlQuery& query) {
    std::vector<Row> rows;
    const int columns = query.record().count();
    while (query.next()) {
        Row row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) row.push_back(query.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

Store::Store(QString address)
    : m_address(std::move(address)),
      m_postgres(m_address.startsWith(QLatin1String("postgresql://")) ||
                 m_address.startsWith(QLatin1String("postgres://"))),
      m_prefix(QStringLiteral("vantrel-network-%1-").arg(++g_storeSerial)) {}

Store::~Store() {
    // Threads of the server have ended by now; this thread's connection goes with the store.
    forgetPrepared();
    const QString name = m_prefix + threadTag();
    if (t_connections.names.erase(name)) {
        { QSqlDatabase::database(name, false).close(); }
        QSqlDatabase::removeDatabase(name);
    }
}

QSqlDatabase Store::connection() {
    const QString name = m_prefix + threadTag();
    if (t_connections.names.count(name)) return QSqlDatabase::database(name, false);
    QSqlDatabase db;
    if (m_postgres) {
        const QUrl url(m_address);
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        const QString socketDir = QUrlQuery(url).queryItemValue(QStringLiteral("host"));
        db.setHostName(socketDir.isEmpty() ? url.host() : socketDir);
        if (url.port() > 0) db.setPort(url.port());
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_address);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }
    t_connections.names[name] = true;
    if (!db.open()) throw StoreError(db.lastError().text().toStdString());
    if (!m_postgres) {
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"), {});
        run(db, QStringLiteral("PRAGMA synchronous=NORMAL"), {});
        // Large documents: read them through the shared page cache of the system, and
        // checkpoint (which syncs) every 64 MiB of log rather than every 4 MiB.
        run(db, QStringLiteral("PRAGMA mmap_size=1073741824"), {});
        run(db, QStringLiteral("PRAGMA wal_autocheckpoint=16384"), {});
        run(db, QStringLiteral("PRAGMA foreign_keys=ON"), {});
    }
    return db;
}

bool Store::open(QString* error, int upToVersion) {
    try {
        if (!m_postgres) {
            const QFileInfo file(m_address);
            QDir().mkpath(file.absolutePath());
        }
        connection();
        migrate(upToVersion < 0 ? int(kMigrations.size()) : upToVersion);
        return true;
    } catch (const StoreError& e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
}

int Store::schemaVersion() {
    auto row = selectOne(QStringLiteral("SELECT max(version) FROM schema_version"));
    return row && !(*row)[0].isNull() ? (*row)[0].toInt() : 0;
}

void Store::migrate(int upToVersion) {
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"));
    const QString pk = m_postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                  : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString id = m_postgres ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const QString blob = m_postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    for (size_t i = 0; i < kMigrations.size() && int(i) < upToVersion; ++i) {
        const int version = int(i) + 1;
        write([&] {
            // Checked inside the lock: two instances starting together migrate once.
            if (schemaVersion() >= version) return;
            for (const Step& step : kMigrations[i]) {
                if (auto fill = std::get_if<void (*)(Store&)>(&step)) {
                    (*fill)(*this);
                    continue;
                }
                QString sql = QString::fromLatin1(std::get<const char*>(step));
                sql.replace(QLatin1String("%PK%"), pk)
                    .replace(QLatin1String("%ID%"), id)
                    .replace(QLatin1String("%BLOB%"), blob);
                exec(sql);
            }
            exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {version});
        });
    }
}

std::vector<Row> Store::select(const QString& sql, const QVariantList& values) {
    QSqlQuery query = run(connection(), sql, values);
    return rowsOf(query);
}

std::optional<Row> Store::selectOne(const QString& sql, const QVariantList& values) {
    auto rows = select(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int Store::exec(const QString& sql, const QVariantList& values) {
    return run(connection(), sql, values).numRowsAffected();
}

qint64 Store::insert(const QString& sql, const QVariantList& values) {
    QSqlQuery query = run(connection(), sql, values);
    if (!query.next()) throw StoreError("the insert returned no id");
    return query.value(0).toLongLong();
}

void Store::write(const std::function<void()>& work) {
    QSqlDatabase db = connection();
    run(db, m_postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), {});
    try {
        work();
        run(db, QStringLiteral("COMMIT"), {});
    } catch (...) {
        try {
            run(db, QStringLiteral("ROLLBACK"), {});
        } catch (const StoreError&) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
}

QSqlQuery& Store::runPrepared(const QString& sql, const QVariantList& values) {
    QSqlDatabase db = connection();
    auto& statements = t_statements.byStore[m_prefix];
    auto it = statements.find(sql);
    if (it == statements.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) throw StoreError(query.lastError().text().toStdString());
        it = statements.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = it->second;
    for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(int(i), values[i]);
    if (!query.exec()) {
        const std::string why = query.lastError().text().toStdString();
        statements.erase(it);  // prepared afresh next time, in case the failure was the statement's
        throw StoreError(why);
    }
    return query;
}

void Store::forgetPrepared() {
    t_statements.byStore.erase(m_prefix);
}

std::vector<Row> Store::selectPrepared(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = runPrepared(sql, values);
    std::vector<Row> rows = rowsOf(query);
    // A statement left active would hold SQLite's read snapshot until its next use.
    query.finish();
    return rows;
}

std::optional<Row> Store::selectOnePrepared(const QString& sql, const QVariantList& values) {
    auto rows = selectPrepared(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int Store::execPrepared(const QString& sql, const QVariantList& values) {
    QSqlQuery& query = runPrepared(sql, values);
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

QString Store::forUpdate(const QString& alias) const {
    return m_postgres ? QStringLiteral(" FOR UPDATE OF ") + alias : QString();
}

}  // namespace service
