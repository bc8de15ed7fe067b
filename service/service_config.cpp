/*
 * Fills a ServiceConfig in layers: the ini file compiled into the program is applied first, then
 * the given settings file on top. Both go through the same function, which writes into the config
 * it is handed, so a later layer changes just the keys it names. Listen addresses are split by a
 * parser that callers can also use directly. The default database path is computed on demand and
 * is not filled in here.
 */
#include "service_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace service {
namespace {

// Each key falls back to the value config already holds, so a key missing from this layer keeps
// the earlier one. tlsCert, tlsKey and accessLog are not read from settings.
void apply(ServiceConfig& config, QSettings& settings) {
    if (settings.contains(QStringLiteral("service/listen")))
        parseListen(config, settings.value(QStringLiteral("service/listen")).toString());
    config.threads = settings.value(QStringLiteral("service/threads"), config.threads).toInt();
    // The cast gives QVariant an exact type: where size_t is unsigned long, its constructors would
    // be ambiguous.
    config.maxBodyBytes =
        settings.value(QStringLiteral("service/maxBodyBytes"), qulonglong(config.maxBodyBytes))
            .toULongLong();
    config.maxBodyValues =
        settings.value(QStringLiteral("service/maxBodyValues"), qulonglong(config.maxBodyValues))
            .toULongLong();
    config.maxBodyRecords =
        settings.value(QStringLiteral("service/maxBodyRecords"), qulonglong(config.maxBodyRecords))
            .toULongLong();
    config.maxConnectionsPerAddress = settings
                                          .value(QStringLiteral("service/maxConnectionsPerAddress"),
                                                 config.maxConnectionsPerAddress)
                                          .toInt();
    config.headerSeconds =
        settings.value(QStringLiteral("service/headerSeconds"), config.headerSeconds).toInt();
    config.bodySeconds =
        settings.value(QStringLiteral("service/bodySeconds"), config.bodySeconds).toInt();
    config.idleSeconds =
        settings.value(QStringLiteral("service/idleSeconds"), config.idleSeconds).toInt();
    config.sessionDays =
        settings.value(QStringLiteral("service/sessionDays"), config.sessionDays).toInt();
    config.passwordHashing =
        settings.value(QStringLiteral("service/passwordHashing"), config.passwordHashing)
            .toString();
    config.requireConfirmation =
        settings.value(QStringLiteral("service/requireConfirmation"), config.requireConfirmation)
            .toBool();
    if (settings.contains(QStringLiteral("service/database")))
        config.database = settings.value(QStringLiteral("service/database")).toString();
    // A list replaces the earlier layer's list instead of adding to it. Entries are trimmed and
    // blank ones dropped, so " a, ,b" leaves "a" and "b".
    if (settings.contains(QStringLiteral("api/appIds"))) {
        config.appIds.clear();
        for (const QString& id : settings.value(QStringLiteral("api/appIds")).toStringList())
            if (!id.trimmed().isEmpty()) config.appIds << id.trimmed();
    }
    config.maxFailuresPerAccount =
        settings.value(QStringLiteral("login/maxFailuresPerAccount"), config.maxFailuresPerAccount)
            .toInt();
    config.maxFailuresPerAddress =
        settings.value(QStringLiteral("login/maxFailuresPerAddress"), config.maxFailuresPerAddress)
            .toInt();
    config.windowMinutes =
        settings.value(QStringLiteral("login/windowMinutes"), config.windowMinutes).toInt();
}

}  // namespace

// When this returns false, config already carries the built-in settings.
bool loadConfig(ServiceConfig& config, const QString& file, QString* error) {
    QSettings builtIn(QStringLiteral(":/vantrel-network.ini"), QSettings::IniFormat);
    apply(config, builtIn);
    if (file.isEmpty()) return true;
    // QSettings treats a missing file as an empty one without an error, so a mistyped path has to
    // be caught here.
    if (!QFileInfo(file).isReadable()) {
        if (error) *error = QStringLiteral("cannot read the settings file ") + file;
        return false;
    }
    QSettings custom(file, QSettings::IniFormat);
    if (custom.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("the settings file is not valid: ") + file;
        return false;
    }
    apply(config, custom);
    return true;
}

// Config is written after every check has passed, so a false return leaves it unchanged. Port 0 is
// accepted, and the server then binds any free port.
bool parseListen(ServiceConfig& config, const QString& listen) {
    // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:8787"
    // gives port 8787 and host "[::1]", whose brackets are then removed.
    const int colon = listen.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    bool ok = false;
    const int port = listen.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535) return false;
    QString host = listen.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // ":8787" has an empty host and listens on all IPv4 interfaces.
    config.host = host.isEmpty() ? QStringLiteral("0.0.0.0") : host;
    config.port = port;
    return true;
}

// GenericDataLocation does not depend on the application's name, so different programs run by one
// user get the same path.
QString defaultDatabasePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/vantrel-network");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/network.db");
}

}  // namespace service
