// The app's configuration record: the build-time environment completed with the shared fields
// and with what a club or a test sets at run time (settings file, environment, command line).
#pragma once

#include <optional>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct AppConfig {
    // "development" or "production"; chosen at build time.
    QString environment;

    struct Api {
        QString endPoint;  // base address of Vantrel Network, ending with "/"
        QString appId;     // 40 lower-case hexadecimal digits, sent with every request
    } api;

    bool debugMode = false;

    struct DocumentFiles {
        QStringList tempFiles;   // deleted from the documents root at every start
        QStringList oldFiles;    // moved from the documents root into "settings"
        QStringList deprecated;  // deleted from "settings"
    } documentFiles;

    bool isAndroid = false;

    struct SocialLinks {
        QString twitter;
        QString facebook;
        QString web;
    } socialLinks;

    QString supportEmail;
    QString networkWebAddress;  // the web pages of Vantrel Network

    QString documentsDirectory;
    QString temporaryDirectory;
    QString resourceDirectory = QStringLiteral(":/");
};

namespace app_config {

// What can be set at run time; unset fields keep the configuration's values.
struct Overrides {
    std::optional<QString> endPoint;
    std::optional<QString> documentsDirectory;
    std::optional<QString> appId;
    std::optional<QString> settingsFile;
    std::optional<bool> debugMode;
};

// Reads --api URL, --documents DIR (also as --api=URL) and the variables VANTREL_API,
// VANTREL_DOCUMENTS, VANTREL_APP_ID, VANTREL_CONFIG and VANTREL_DEBUG; the command line wins.
Overrides overridesFrom(const QStringList& arguments, const QProcessEnvironment& environment);

// The two environment configurations, before the shared fields are added.
AppConfig dev();
AppConfig production();

// The configuration of `environment` ("development" selects dev(), anything else
// production()), completed with the shared fields, the settings file and the overrides.
AppConfig load(const QString& environment, const Overrides& overrides = {});
// The same for the environment this build was made for.
AppConfig load(const Overrides& overrides = {});

}  // namespace app_config
