// The settings of one vantrel-network instance: built-in defaults, a settings file and flags.
// A plain value; the Server copies what it is given.
#pragma once

#include <QString>
#include <QStringList>

namespace service {

struct ServiceConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 8787;
    // A file path for SQLite, or a postgresql:// address.
    QString database;
    QStringList appIds;
    bool requireConfirmation = false;
    QString tlsCert;
    QString tlsKey;
    // Workers that run requests; a connection holds one only while a request is being read,
    // run and answered (and up to a millisecond after, while no other request waits).
    int threads = 64;
    // Open connections one client address may hold (0: no cap; behind a proxy every client
    // has the proxy's address).
    int maxConnectionsPerAddress = 32;
    // A request's head must arrive within headerSeconds of its first byte (of the connection,
    // for the first request), its body within bodySeconds after the head; an idle kept-alive
    // connection is closed after idleSeconds.
    int headerSeconds = 5;
    int bodySeconds = 60;
    int idleSeconds = 5;
    size_t maxBodyBytes = 32u * 1024 * 1024;
    // What one body may hold once parsed: JSON values of any kind, and records (objects) among
    // them. The largest real playbooks hold about a tenth of each.
    size_t maxBodyValues = 2'000'000;
    size_t maxBodyRecords = 400'000;
    int sessionDays = 30;
    // "interactive", "moderate", "sensitive", or "minimal" (only for tests: fast and weak).
    QString passwordHashing = QStringLiteral("interactive");
    int maxFailuresPerAccount = 10;
    int maxFailuresPerAddress = 100;
    int windowMinutes = 15;
    // Prints one line per request (method, path without query, status, time).
    bool accessLog = false;
};

// The built-in settings, then `file` (an ini file) when given. False with `error` when the
// file cannot be read.
bool loadConfig(ServiceConfig& config, const QString& file, QString* error);

// "HOST:PORT", "[::1]:PORT" or ":PORT" into the config.
bool parseListen(ServiceConfig& config, const QString& listen);

// The default SQLite database: "network.db" in the user's local data folder of the service.
QString defaultDatabasePath();

}  // namespace service
