// Accounts, sessions, teams and the log-in attempt limits, kept in the Store. The Store and
// the hasher are borrowed from the Server, which outlives this object.
#pragma once

#include <string>

#include "auth.h"
#include "service_config.h"
#include "shell/json.h"
#include "store.h"

namespace service {

// The user a request acts for.
struct SessionUser {
    qint64 id = 0;
    QString username;
    qint64 teamId = 0;  // 0: in no team
};

class UserStore {
public:
    UserStore(Store& store, PasswordHasher& hasher, const ServiceConfig& config);

    // The new account with `session_token`; ConflictError when the name or address is taken.
    Json registerUser(const Json& form);
    // By user name or e-mail; the account with `sessionToken`. `address` is the caller's.
    Json login(const QString& identity, bool byEmail, const std::string& password,
               const QString& address);
    void logout(const std::string& token);
    // The session's user; UnauthorizedError when the token is missing, unknown or expired.
    SessionUser authenticate(const std::string& token);

    // Public fields of the users whose `username` or `email` equals `value` (compared by their
    // accountKey).
    Json find(const QString& field, const QString& value);
    // Oneself: the account with the team when asked; anyone else: the public fields.
    Json info(const SessionUser& caller, qint64 id, bool withTeam);
    std::optional<qint64> userId(const QString& username);
    std::optional<qint64> teamId(const QString& name);
    bool teamExists(qint64 id);

    // Administration.
    std::vector<Json> listUsers();
    bool setConfirmed(const QString& username);
    bool setDisabled(const QString& username);
    qint64 addTeam(const QString& name);
    bool setMember(const QString& team, const QString& username, const QString& role);

private:
    // Log-in attempts per name tried and per address, in a window of windowMinutes; counted
    // (or refused with TooManyRequests) inside the caller's transaction.
    void reserveAttempt(const QString& account, const QString& address);
    void releaseAttempt(const QString& account, const QString& address);
    void forgetOldAttempts();
    Json openSession(qint64 userId, const char* tokenKey, Json record);

    Store& m_store;
    PasswordHasher& m_hasher;
    const ServiceConfig& m_config;
};

}  // namespace service
