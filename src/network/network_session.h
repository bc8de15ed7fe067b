// The in-memory record of the user signed in to Vantrel Network; owned by whoever runs the
// session (the start-up until the service client exists), read by the playbook manager.
#pragma once

#include <optional>
#include <QString>
#include <QtGlobal>

struct NetworkSession {
    bool offline = true;
    std::optional<qint64> id;  // the user's id on the service
    QString username;
    QString password;  // kept in memory only, never written or logged
    QString displayUsername;
    QString fullname;
    QString email;
    QString sessionToken;  // held by the service client while signed in; never stored

    // A user is signed in when the session names one.
    bool isSignedIn() const { return !username.isEmpty(); }
    bool hasValidSession() const { return !username.isEmpty() && !password.isEmpty(); }
};
