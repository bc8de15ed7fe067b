/*
 * Keeps the application's settings in one SQLite file, reached through a single named Qt
 * connection. Statement helpers fetch that connection through get(), which falls back to init()
 * when nothing is open, so callers need no separate opening step. Opening either creates the
 * tables or upgrades and repairs an existing file, and it also moves a password found in the table
 * to the credential store. The account and install methods sit on top of exec() and rows(), where
 * a failed statement shows up as false or an empty list.
 */
#include "storage/settings_db.h"

#include <atomic>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

#include "shell/debug.h"

namespace {

// Several databases may be open at once in one process (tests, the tool); each gets its name.
QString nextConnectionName() {
    // Atomic, so that objects built on different threads cannot draw the same number. The
    // increment comes first, which makes the first name settings_db_1.
    static std::atomic<int> counter{0};
    return QStringLiteral("settings_db_%1").arg(++counter);
}

Json toJson(const QVariant& value) {
    // A null variant can still carry its column's type, so this test has to precede the switch;
    // otherwise a NULL integer would come out as 0.
    if (value.isNull()) return nullptr;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong();
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::Bool:
            return value.toBool();
        default:
            return value.toString().toStdString();
    }
}

}  // namespace

SettingsDb::SettingsDb(QString documentsDirectory, CredentialStore& credentials)
    : m_documentsDirectory(std::move(documentsDirectory)),
      m_credentials(credentials),
      m_connectionName(nextConnectionName()) {}

// Qt expects no QSqlDatabase handle to be in use when a connection is removed. The handle inside
// close() is gone by then, but copies handed out by get() or init() must not outlive this object.
SettingsDb::~SettingsDb() {
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void SettingsDb::close() {
    if (!QSqlDatabase::contains(m_connectionName)) return;
    // The false argument stops Qt from opening a closed connection merely because it is looked up.
    // The connection stays registered after closing, and init() picks it up again.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen()) db.close();
}

// A failed open is not remembered, so the next call tries again. After close(), the next call goes
// through init() and repeats its checks on the file.
std::optional<QSqlDatabase> SettingsDb::get() {
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) return db;
    }
    return init();
}

std::optional<QSqlDatabase> SettingsDb::init() {
    const QDir root(m_documentsDirectory);
    m_path = root.filePath(QStringLiteral("settings/settings.db"));
    // Must be read before db.open(), because SQLite creates a missing file on opening and the
    // choice between creating and upgrading would be lost.
    bool exists = QFileInfo::exists(m_path);
    if (!exists) {
        if (!root.mkpath(QStringLiteral("settings"))) {
            debug::consolePrint(QStringLiteral(
                "(W) Can't create 'settings' directory... falling back to Documents root"));
            m_path = root.filePath(QStringLiteral("settings.db"));
            // A database made by an earlier fallback is opened as it is, so that its one
            // Application row is never inserted again.
            exists = QFileInfo::exists(m_path);
        }
    }
    // Adding a connection under a name already in use would replace the registered one, so a
    // connection left by an earlier open is reused.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    if (!db.open()) {
        debug::consolePrint(QStringLiteral("(E) Can't open settings database in ") + m_path);
        return std::nullopt;
    }
    if (!exists) {
        // One journal flush for the whole new file instead of one per statement.
        const bool grouped = db.transaction();
        createTables(db);
        if (grouped) db.commit();
    } else {
        // These run on every open of an existing file, so each must tolerate repetition: a version
        // of 3 matches no upgrade branch, unique filenames give no groups, and a blank password is
        // not selected.
        upgrade(db);
        removeDuplicates(db);
        movePasswordToStore(db);
    }
    return db;
}

void SettingsDb::createTables(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS owner (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
        "networkId INTEGER, username TEXT NOT NULL, password TEXT NOT NULL, displayUsername "
        "TEXT, fullname TEXT, email TEXT, role TEXT, teamId INTEGER, teamName TEXT, teamRole "
        "TEXT)"));
    query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Playbooks (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
        "UNIQUE, networkId INTEGER, filename TEXT NOT NULL, friendlyName TEXT NOT NULL, "
        "updatedAt TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, status INTEGER, sync INTEGER, "
        "shared BOOLEAN, readOnly BOOLEAN, owner TEXT)"));
    // The row inserted below starts at settingsVersion 3 and usersListVersion 2, the same values
    // upgrade() writes, so a new file is left alone by upgrade() on its next open.
    query.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Application (newInstall INTEGER NOT NULL, settingsVersion "
        "INTEGER NOT NULL, usersListVersion INTEGER NOT NULL)"));
    // Guarded so that a re-created file can never hold two rows (two first installs).
    query.exec(QStringLiteral(
        "INSERT INTO Application (newInstall, settingsVersion, usersListVersion) SELECT 1, 3, 2 "
        "WHERE NOT EXISTS (SELECT 1 FROM Application)"));
}

void SettingsDb::upgrade(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM Application"))) return;
    // The versions are gathered first, so that no table is altered while the SELECT is still
    // stepping through Application.
    std::vector<QVariant> versions;
    while (query.next()) {
        const int column = query.record().indexOf(QStringLiteral("settingsVersion"));
        versions.push_back(column < 0 ? QVariant() : query.value(column));
    }
    for (const QVariant& version : versions) {
        QSqlQuery step(db);
        // Null stands for both a missing settingsVersion column (indexOf gives -1) and a stored
        // NULL. The closing UPDATE in the list relies on the two Application columns added before
        // it.
        if (version.isNull()) {
            // Each step by itself: a column that is already there only fails its own step.
            const char* statements[] = {
                "ALTER TABLE owner ADD COLUMN networkId INTEGER",
                "ALTER TABLE Playbooks ADD COLUMN networkId INTEGER",
                "ALTER TABLE Playbooks ADD COLUMN shared BOOLEAN",
                "ALTER TABLE Playbooks ADD COLUMN readOnly BOOLEAN",
                "ALTER TABLE Application ADD COLUMN settingsVersion INTEGER",
                "ALTER TABLE Application ADD COLUMN usersListVersion INTEGER",
                "ALTER TABLE owner ADD COLUMN role TEXT",
                "ALTER TABLE owner ADD COLUMN teamId INTEGER",
                "ALTER TABLE owner ADD COLUMN teamRole TEXT",
                "ALTER TABLE owner ADD COLUMN teamName TEXT",
                "UPDATE Application SET settingsVersion = 3, usersListVersion = 2",
            };
            for (const char* sql : statements) step.exec(QString::fromLatin1(sql));
        } else if (version.toInt() == 1 || version.toInt() == 2) {
            step.exec(QStringLiteral("UPDATE Application SET settingsVersion = 3"));
        }
    }
}

// Leaves one row per filename. The id comes from whichever row SQLite picks within the group, so
// do not count on the oldest surviving: for ids 4, 7 and 9 with 7 picked, 4 and 9 are deleted.
void SettingsDb::removeDuplicates(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT id, filename, COUNT(filename) AS numOccurrences FROM Playbooks GROUP BY "
            "filename HAVING(COUNT(filename) > 1)")))
        return;
    // Collected before any DELETE, so that rows are not removed from the table while it is being
    // read.
    std::vector<std::pair<QVariant, QVariant>> keep;
    while (query.next()) keep.emplace_back(query.value(0), query.value(1));
    for (const auto& [id, filename] : keep) {
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM Playbooks WHERE filename = ? AND id != ?"));
        remove.addBindValue(filename);
        remove.addBindValue(id);
        remove.exec();
    }
}

// If several rows hold a password, the last one read goes to the store. When saving fails the
// table is left unchanged, and the next open tries again.
void SettingsDb::movePasswordToStore(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT password FROM owner WHERE password != ''"))) return;
    QString password;
    while (query.next()) password = query.value(0).toString();
    if (password.isEmpty()) return;
    // Blanked only once the store holds it, so that a password is never lost on the way.
    if (!m_credentials.savePassword(password)) return;
    QSqlQuery blank(db);
    blank.exec(QStringLiteral("UPDATE owner SET password = ''"));
}

// The query belongs to the caller, so rows() can read its results afterwards. Values fill the
// placeholders by position, and only the database's error text is logged, not the bound values.
bool SettingsDb::prepareAndRun(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    if (!query.prepare(sql)) {
        debug::consolePrint(QStringLiteral("(E) ") + query.lastError().text());
        return false;
    }
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec()) {
        debug::consolePrint(QStringLiteral("(E) ") + query.lastError().text());
        return false;
    }
    return true;
}

bool SettingsDb::exec(const QString& sql, const QVariantList& values) {
    const auto db = get();
    if (!db) return false;
    QSqlQuery query(*db);
    return prepareAndRun(query, sql, values);
}

// SQLite does not nest transactions, so a second call before commit() returns false. An inner
// Transaction scope therefore stays inactive and leaves the commit to the outer one.
bool SettingsDb::transaction() {
    auto db = get();
    return db && db->transaction();
}

bool SettingsDb::commit() {
    auto db = get();
    return db && db->commit();
}

std::vector<Json> SettingsDb::rows(const QString& sql, const QVariantList& values) {
    std::vector<Json> result;
    const auto db = get();
    if (!db) return result;
    QSqlQuery query(*db);
    // Each row is visited once, so the driver need not cache earlier ones. This has to be set
    // before the query is executed.
    query.setForwardOnly(true);
    if (!prepareAndRun(query, sql, values)) return result;
    while (query.next()) {
        const QSqlRecord record = query.record();
        // Keyed by column name, so two result columns with the same name would leave only the
        // later value; give them aliases in the SQL.
        Json row = Json::object();
        for (int i = 0; i < record.count(); ++i)
            row[record.fieldName(i).toStdString()] = toJson(query.value(i));
        result.push_back(std::move(row));
    }
    return result;
}

Json SettingsDb::columnValue(const QVariant& value) {
    return toJson(value);
}

bool SettingsDb::clearAccount() {
    const bool blanked =
        exec(QStringLiteral("UPDATE owner SET username = ?, displayUsername = ?, password = ?, "
                            "fullname = ?, email = ?, networkId = NULL"),
             {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
              QStringLiteral("")});
    // removePassword() stands first on purpose: with the operands swapped, a failed UPDATE would
    // short-circuit and leave the password in the store.
    return removePassword() && blanked;
}

// Should several rows name a user, the last one read wins. A NULL networkId arrives as JSON null
// and becomes an empty optional.
std::optional<SettingsDb::StoredAccount> SettingsDb::storedAccount() {
    std::optional<StoredAccount> account;
    for (const Json& owner : rows(QStringLiteral("SELECT * FROM owner"))) {
        const QString username = jsonutil::text(owner, "username");
        if (username.isEmpty()) continue;
        const auto networkId = owner.find("networkId");
        account = StoredAccount{networkId != owner.end() && networkId->is_number()
                                    ? std::optional<qint64>(networkId->get<qint64>())
                                    : std::nullopt,
                                username, jsonutil::text(owner, "displayUsername"),
                                jsonutil::text(owner, "email")};
    }
    return account;
}

// Builds columns and values in step, from the fields present in the user record. Fields it lacks
// keep their stored value on an update, apart from the team fields. Column names come from the
// fixed list, so the record's own keys never reach the SQL text.
void SettingsDb::storeAccount(const Json& user) {
    static const char* const kFields[] = {"email",     "username", "displayUsername",
                                          "networkId", "fullname", "role",
                                          "teamId",    "teamRole", "teamName"};
    QStringList columns;
    QVariantList values;
    for (const char* field : kFields) {
        const auto it = user.find(field);
        if (it == user.end()) continue;
        columns << QString::fromLatin1(field);
        if (it->is_null())
            values << QVariant();
        else if (it->is_number_integer())
            values << QVariant::fromValue(it->get<qint64>());
        else if (it->is_number())
            values << it->get<double>();
        else
            values << jsonutil::toQString(*it);
    }
    const QString password = jsonutil::text(user, "password");
    if (!password.isEmpty()) savePassword(password);
    // A row blanked by clearAccount() still counts, so logging in again updates it and does not
    // add a second one.
    if (!rows(QStringLiteral("SELECT id FROM owner")).empty()) {
        // Has to run before the main UPDATE: a user without a team would otherwise keep the
        // previous team, and running it afterwards would wipe the new one.
        exec(QStringLiteral("UPDATE owner SET teamId = NULL, teamRole = NULL, teamName = NULL"));
        QStringList assignments;
        for (const QString& column : columns) assignments << column + QStringLiteral(" = ?");
        // A literal, not a placeholder, so the number of bound values still matches. It also keeps
        // the SET list from being empty when no field was supplied.
        assignments << QStringLiteral("password = ''");
        exec(QStringLiteral("UPDATE owner SET ") + assignments.join(QStringLiteral(", ")), values);
        return;
    }
    // One mark per bound value; the columns added below use literals. A record with only an email
    // gives columns (email, username, password) and values (?, '', '').
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    // Both columns are NOT NULL; the password itself never goes into the table.
    if (!columns.contains(QStringLiteral("username"))) {
        columns << QStringLiteral("username");
        marks << QStringLiteral("''");
    }
    columns << QStringLiteral("password");
    marks << QStringLiteral("''");
    exec(QStringLiteral("INSERT INTO owner (%1) VALUES (%2)")
             .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
         values);
}

// An empty result, whether from a failed query or a table without rows, counts as not a new
// install.
bool SettingsDb::isNewInstall() {
    const auto application = rows(QStringLiteral("SELECT newInstall FROM Application"));
    return !application.empty() && jsonutil::integer(application.front(), "newInstall") == 1;
}

void SettingsDb::markInstalled() {
    exec(QStringLiteral("UPDATE Application SET newInstall = 0;"));
}
