#include "user_store.h"

#include "account_key.h"
#include "api_error.h"
#include "clock.h"

namespace service {
namespace {

// Never null: a null text would be stored as NULL.
QString field(const Json& form, const char* key) {
    const QString value = jsonutil::text(form, key).trimmed();
    return value.isEmpty() ? QStringLiteral("") : value;
}

const QString kAccountColumns =
    QStringLiteral("id, username, email, fullname, first_name, last_name, created_at");

const QString kAccountById =
    QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(kAccountColumns);

// An account with what a log-in checks, by either of its keys.
const QString kAccountByName = QStringLiteral(
    "SELECT id, username, email, fullname, first_name, last_name, created_at, password_hash, "
    "confirmed, disabled FROM users WHERE username_key = ?");
const QString kAccountByEmail = QStringLiteral(
    "SELECT id, username, email, fullname, first_name, last_name, created_at, password_hash, "
    "confirmed, disabled FROM users WHERE email_key = ?");

Json accountRecord(const Row& row) {
    Json record = {{"id", row[0].toLongLong()},
                   {"username", row[1].toString()},
                   {"email", row[2].toString()},
                   {"fullname", row[3].toString()}};
    if (!row[4].isNull()) record["firstName"] = row[4].toString();
    if (!row[5].isNull()) record["lastName"] = row[5].toString();
    record["createdAt"] = row[6].toString();
    return record;
}

}  // namespace

UserStore::UserStore(Store& store, PasswordHasher& hasher, const ServiceConfig& config)
    : m_store(store), m_hasher(hasher), m_config(config) {}

Json UserStore::openSession(qint64 userId, const char* tokenKey, Json record) {
    // Expired sessions of this user go when a new one starts, so that the table stays small
    // (found by the index on user and expiry, without reading the valid ones).
    m_store.exec(
        QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND expires_at <= ?"),
        {userId, clock::now()});
    const std::string token = auth::newToken();
    m_store.exec(QStringLiteral("INSERT INTO sessions (token_hash, user_id, expires_at) "
                                        "VALUES (?, ?, ?)"),
                         {QString::fromStdString(auth::tokenDigest(token)), userId,
                          clock::inDays(m_config.sessionDays)});
    record[tokenKey] = token;
    return record;
}

Json UserStore::registerUser(const Json& form) {
    if (!form.is_object()) throw ApiError::badRequest("The body must be a JSON object.");
    const QString username = field(form, "username");
    const QString email = field(form, "email");
    const std::string password = jsonutil::text(form, "password").toStdString();
    if (username.isEmpty() || email.isEmpty() || password.empty())
        throw ApiError::badRequest("username, email and password are required.");
    if (hasControlCharacter(username))
        throw ApiError::badRequest("A username cannot hold control characters.");
    const QString usernameKey = accountKey(username);
    const QString emailKey = accountKey(email);

    const std::string hash = m_hasher.hash(password);
    if (hash.empty()) throw StoreError("password hashing failed");
    const QVariant first = form.contains("firstName") ? QVariant(field(form, "firstName"))
                                                      : QVariant(QMetaType(QMetaType::QString));
    const QVariant last = form.contains("lastName") ? QVariant(field(form, "lastName"))
                                                    : QVariant(QMetaType(QMetaType::QString));
    Json account;
    // The checks, the account and its first session in one transaction.
    m_store.write([&] {
        const bool nameTaken =
            m_store
                .selectOne(QStringLiteral("SELECT 1 FROM users WHERE username_key = ?"),
                           {usernameKey})
                .has_value();
        const bool emailTaken =
            m_store.selectOne(QStringLiteral("SELECT 1 FROM users WHERE email_key = ?"), {emailKey})
                .has_value();
        if (nameTaken && emailTaken)
            throw ApiError::conflict("An account with this username and email already exists.");
        if (nameTaken) throw ApiError::conflict("An account with this username already exists.");
        if (emailTaken) throw ApiError::conflict("An account with this email already exists.");
        qint64 id = 0;
        try {
            id = m_store.insert(
                QStringLiteral("INSERT INTO users (username, email, username_key, email_key, "
                               "fullname, first_name, last_name, password_hash, confirmed, "
                               "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                {username, email, usernameKey, emailKey, field(form, "fullname"), first, last,
                 QString::fromStdString(hash), m_config.requireConfirmation ? 0 : 1, clock::now()});
        } catch (const StoreError& e) {
            // Another instance took the name or address between the check and the insert.
            const std::string why = e.what();
            if (why.find("UNIQUE") != std::string::npos || why.find("unique") != std::string::npos)
                throw ApiError::conflict("An account with this username or email already exists.");
            throw;
        }
        auto row = m_store.selectOne(
            QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(kAccountColumns), {id});
        account = openSession(id, "session_token", accountRecord(*row));
    });
    return account;
}

void UserStore::reserveAttempt(const QString& account, const QString& address) {
    const qint64 now = clock::nowMs();
    const qint64 windowStart = now - qint64(m_config.windowMinutes) * 60 * 1000;
    // Both counters in one statement, so that attempts made at the same moment are all counted.
    // The two subjects differ by their prefix, so no row is touched twice.
    const auto counts = m_store.select(
        QStringLiteral("INSERT INTO login_attempts (subject, window_start_ms, attempts) "
                       "VALUES (?, ?, 1), (?, ?, 1) ON CONFLICT (subject) DO UPDATE SET "
                       "attempts = CASE WHEN login_attempts.window_start_ms <= ? THEN 1 "
                       "ELSE login_attempts.attempts + 1 END, "
                       "window_start_ms = CASE WHEN login_attempts.window_start_ms <= ? THEN ? "
                       "ELSE login_attempts.window_start_ms END RETURNING subject, attempts"),
        {account, now, address, now, windowStart, windowStart, now});
    for (const Row& row : counts) {
        const int limit = row[0].toString() == account ? m_config.maxFailuresPerAccount
                                                       : m_config.maxFailuresPerAddress;
        // Thrown inside the caller's transaction: a refused attempt is not counted.
        if (row[1].toInt() > limit)
            throw ApiError(429, "TooManyRequestsError",
                           "Too many failed log-in attempts. Please try again later.");
    }
}

void UserStore::releaseAttempt(const QString& account, const QString& address) {
    m_store.exec(QStringLiteral("DELETE FROM login_attempts WHERE subject = ?"), {account});
    m_store.exec(QStringLiteral("UPDATE login_attempts SET attempts = attempts - 1 "
                                        "WHERE subject = ? AND attempts > 0"),
                         {address});
}

void UserStore::forgetOldAttempts() {
    const qint64 windowStart = clock::nowMs() - qint64(m_config.windowMinutes) * 60 * 1000;
    // Rows that an attempt is counting on right now are left for the next time.
    m_store.exec(m_store.isPostgres()
                     ? QStringLiteral("DELETE FROM login_attempts WHERE subject IN (SELECT subject "
                                      "FROM login_attempts WHERE window_start_ms <= ? "
                                      "FOR UPDATE SKIP LOCKED)")
                     : QStringLiteral("DELETE FROM login_attempts WHERE window_start_ms <= ?"),
                 {windowStart});
}

Json UserStore::login(const QString& identity, bool byEmail, const std::string& password,
                      const QString& address) {
    const QString key = accountKey(identity);
    if (key.isEmpty() || password.empty())
        throw ApiError::badRequest("username or email, and password are required.");
    // The attempt is counted before the password is checked and uncounted when it was right.
    const QString accountSubject = QStringLiteral("account:") + key;
    const QString addressSubject = QStringLiteral("address:") + address;
    // The count is committed before the hash is checked, which holds no lock: the account is
    // read in the same short transaction.
    std::optional<Row> row;
    m_store.write([&] {
        reserveAttempt(accountSubject, addressSubject);
        row = m_store.selectOne(byEmail ? kAccountByEmail : kAccountByName, {key});
    });
    bool valid = false;
    if (row) {
        valid =
            m_hasher.verify((*row)[7].toString().toStdString(), password) && (*row)[9].toInt() == 0;
    } else {
        m_hasher.verifyNothing(password);
    }
    if (!valid) {
        forgetOldAttempts();
        throw ApiError::unauthorized("Invalid username/email or password.");
    }
    // The counters given back and the session opened in one transaction; an unconfirmed
    // account gets its counters back but no session.
    const bool confirmed = !m_config.requireConfirmation || (*row)[8].toInt() != 0;
    Json account;
    m_store.write([&] {
        releaseAttempt(accountSubject, addressSubject);
        if (confirmed)
            account = openSession((*row)[0].toLongLong(), "sessionToken", accountRecord(*row));
    });
    if (!confirmed) throw ApiError::forbidden("This account is not confirmed yet.");
    return account;
}

void UserStore::logout(const std::string& token) {
    m_store.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"),
                         {QString::fromStdString(auth::tokenDigest(token))});
}

SessionUser UserStore::authenticate(const std::string& token) {
    if (token.empty()) throw ApiError::unauthorized();
    auto row = m_store.selectOne(
        QStringLiteral("SELECT u.id, u.username, u.confirmed, u.disabled, m.team_id "
                       "FROM sessions s JOIN users u ON u.id = s.user_id "
                       "LEFT JOIN team_members m ON m.user_id = u.id "
                       "WHERE s.token_hash = ? AND s.expires_at > ?"),
        {QString::fromStdString(auth::tokenDigest(token)), clock::now()});
    if (!row || (*row)[3].toInt() != 0)
        throw ApiError::unauthorized("The session is invalid or has expired.");
    if (m_config.requireConfirmation && (*row)[2].toInt() == 0)
        throw ApiError::forbidden("This account is not confirmed yet.");
    return {(*row)[0].toLongLong(), (*row)[1].toString(),
            (*row)[4].isNull() ? 0 : (*row)[4].toLongLong()};
}

Json UserStore::find(const QString& column, const QString& value) {
    Json users = Json::array();
    const QString sql = column == QLatin1String("email")
                            ? QStringLiteral(
                                  "SELECT id, username FROM users WHERE "
                                  "email_key = ? AND disabled = 0")
                            : QStringLiteral(
                                  "SELECT id, username FROM users WHERE "
                                  "username_key = ? AND disabled = 0");
    for (const Row& row : m_store.select(sql, {accountKey(value)}))
        users.push_back({{"id", row[0].toLongLong()}, {"username", row[1].toString()}});
    return users;
}

Json UserStore::info(const SessionUser& caller, qint64 id, bool withTeam) {
    auto row = m_store.selectOne(kAccountById, {id});
    if (!row) throw ApiError::notFound("No such user.");
    if (caller.id != id) return {{"id", id}, {"username", (*row)[1].toString()}};
    Json record = accountRecord(*row);
    if (withTeam) {
        auto team = m_store.selectOne(
            QStringLiteral("SELECT t.id, m.role, t.name FROM team_members m "
                           "JOIN teams t ON t.id = m.team_id WHERE m.user_id = ?"),
            {id});
        if (team)
            record["team"] = {{"id", (*team)[0].toLongLong()},
                              {"role", (*team)[1].toString()},
                              {"name", (*team)[2].toString()}};
    }
    return record;
}

std::optional<qint64> UserStore::userId(const QString& username) {
    auto row = m_store.selectOne(QStringLiteral("SELECT id FROM users WHERE username_key = ?"),
                                 {accountKey(username)});
    if (!row) return std::nullopt;
    return (*row)[0].toLongLong();
}

std::optional<qint64> UserStore::teamId(const QString& name) {
    auto row = m_store.selectOne(QStringLiteral("SELECT id FROM teams WHERE name = ?"), {name});
    if (!row) return std::nullopt;
    return (*row)[0].toLongLong();
}

bool UserStore::teamExists(qint64 id) {
    return m_store.selectOne(QStringLiteral("SELECT 1 FROM teams WHERE id = ?"), {id})
        .has_value();
}

std::vector<Json> UserStore::listUsers() {
    std::vector<Json> users;
    for (const Row& row : m_store.select(QStringLiteral(
             "SELECT u.id, u.username, u.email, u.confirmed, u.disabled, t.name, m.role "
             "FROM users u LEFT JOIN team_members m ON m.user_id = u.id "
             "LEFT JOIN teams t ON t.id = m.team_id ORDER BY u.id")))
        users.push_back({{"id", row[0].toLongLong()},
                         {"username", row[1].toString()},
                         {"email", row[2].toString()},
                         {"confirmed", row[3].toInt() != 0},
                         {"disabled", row[4].toInt() != 0},
                         {"team", row[5].isNull() ? QString() : row[5].toString()},
                         {"role", row[6].isNull() ? QString() : row[6].toString()}});
    return users;
}

bool UserStore::setConfirmed(const QString& username) {
    return m_store.exec(QStringLiteral("UPDATE users SET confirmed = 1 WHERE username_key = ?"),
                        {accountKey(username)}) > 0;
}

bool UserStore::setDisabled(const QString& username) {
    bool done = false;
    m_store.write([&] {
        auto id = userId(username);
        if (!id) return;
        m_store.exec(QStringLiteral("UPDATE users SET disabled = 1 WHERE id = ?"), {*id});
        m_store.exec(QStringLiteral("DELETE FROM sessions WHERE user_id = ?"), {*id});
        done = true;
    });
    return done;
}

qint64 UserStore::addTeam(const QString& name) {
    return m_store.insert(QStringLiteral("INSERT INTO teams (name) VALUES (?) RETURNING id"),
                          {name});
}

bool UserStore::setMember(const QString& team, const QString& username, const QString& role) {
    bool done = false;
    m_store.write([&] {
        auto teamRow = teamId(team);
        auto user = userId(username);
        if (!teamRow || !user) return;
        m_store.exec(QStringLiteral("DELETE FROM team_members WHERE user_id = ?"), {*user});
        m_store.exec(
            QStringLiteral("INSERT INTO team_members (user_id, team_id, role) VALUES (?, ?, ?)"),
            {*user, *teamRow, role});
        done = true;
    });
    return done;
}

}  // namespace service
