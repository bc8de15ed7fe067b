/*
 * Builds the configuration in layers, each one replacing only the values it supplies. The base
 * record for the environment comes first, then fixed shared fields, then up to three INI files,
 * then the overrides collected by overridesFrom() from process variables and the command line.
 * load() depends on that order, because readSettings() and the override steps simply assign over
 * what is already there. The two directories are settled last and are not taken from the INI
 * files.
 */
#include "shell/app_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

namespace app_config {
namespace {

// An empty address stays empty instead of becoming "/", so it can still be recognised as unset.
QString withTrailingSlash(QString address) {
    if (!address.isEmpty() && !address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
    return address;
}

// Values from a settings file: first the one shipped in the resources, then the club's own.
void readSettings(const QString& path, AppConfig& config) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QSettings settings(path, QSettings::IniFormat);
    // The address is looked up in a section named after the environment, e.g.
    // "development/endPoint", so one file can serve both environments. The other two keys are
    // shared by them.
    const QString endPoint =
        settings.value(config.environment + QStringLiteral("/endPoint")).toString();
    // An empty entry counts as absent, here and below, so a later file cannot blank a value set by
    // an earlier one.
    if (!endPoint.isEmpty()) config.api.endPoint = withTrailingSlash(endPoint);
    const QString appId = settings.value(QStringLiteral("api/appId")).toString();
    if (!appId.isEmpty()) config.api.appId = appId;
    const QString support = settings.value(QStringLiteral("support/email")).toString();
    if (!support.isEmpty()) config.supportEmail = support;
}

// Three outcomes: empty text gives nullopt and leaves the configuration alone, "0" or "false" in
// any case gives false, and other text gives true, even "no".
std::optional<bool> flag(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text != QLatin1String("0") &&
           text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

}  // namespace

Overrides overridesFrom(const QStringList& arguments, const QProcessEnvironment& environment) {
    Overrides o;
    auto fromEnv = [&](const char* name) -> std::optional<QString> {
        const QString value = environment.value(QLatin1String(name));
        if (value.isEmpty()) return std::nullopt;
        return value;
    };
    o.endPoint = fromEnv("VANTREL_API");
    o.documentsDirectory = fromEnv("VANTREL_DOCUMENTS");
    o.appId = fromEnv("VANTREL_APP_ID");
    o.settingsFile = fromEnv("VANTREL_CONFIG");
    o.debugMode = flag(environment.value(QStringLiteral("VANTREL_DEBUG")));

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Handles both spellings of an option. The two-word form advances i, so the loop does not
        // examine the value as an option: for "--api X" at 0 and 1, i becomes 1 and the loop goes
        // on at 2. As the last argument, a bare "--api" yields nothing.
        auto value = [&](const QString& option) -> std::optional<QString> {
            if (arg == option && i + 1 < arguments.size()) return arguments.at(++i);
            if (arg.startsWith(option + QLatin1Char('='))) return arg.mid(option.size() + 1);
            return std::nullopt;
        };
        // Assigning after the variables were read is what lets the command line win; of repeated
        // options, the last one counts.
        if (auto v = value(QStringLiteral("--api"))) {
            o.endPoint = v;
        } else if (auto d = value(QStringLiteral("--documents"))) {
            o.documentsDirectory = d;
        }
    }
    return o;
}

AppConfig load(const QString& environment, const Overrides& overrides) {
    AppConfig config = environment == QLatin1String("development") ? dev() : production();

    config.documentFiles.tempFiles = {QStringLiteral("debugPB.vpb"), QStringLiteral("debugSB.vpb")};
    config.documentFiles.oldFiles = {
        QStringLiteral("getORC.txt"),           QStringLiteral("getDRC.txt"),
        QStringLiteral("animationSetting.txt"), QStringLiteral("animationSpeed.txt"),
        QStringLiteral("colorSetting.txt"),     QStringLiteral("layoutBackground.txt"),
        QStringLiteral("sharingSetting.txt")};
    config.documentFiles.deprecated = {QStringLiteral("layoutBackground.txt")};
    config.isAndroid = QSysInfo::productType() == QLatin1String("android");
    config.socialLinks.twitter = QStringLiteral("https://twitter.com/vantrelpro");
    config.socialLinks.facebook = QStringLiteral("https://www.facebook.com/vantrelpro");
    config.socialLinks.web = QStringLiteral("https://www.vantrel.app/");
    // Must be set before the files are read, since support/email may replace it.
    config.supportEmail = QStringLiteral("support@vantrel.app");
    config.networkWebAddress = QStringLiteral("https://network.vantrel.app/");

    readSettings(config.resourceDirectory + QStringLiteral("config/vantrel.ini"), config);
    readSettings(
        QStandardPaths::locate(QStandardPaths::AppConfigLocation, QStringLiteral("vantrel.ini")),
        config);
    if (overrides.settingsFile) readSettings(*overrides.settingsFile, config);

    if (overrides.endPoint) config.api.endPoint = withTrailingSlash(*overrides.endPoint);
    if (overrides.appId) config.api.appId = *overrides.appId;
    if (overrides.debugMode) config.debugMode = *overrides.debugMode;

    // A relative override is resolved against the current working directory, so later changes of
    // that directory do not move the documents.
    config.documentsDirectory =
        overrides.documentsDirectory
            ? QDir::cleanPath(QDir(*overrides.documentsDirectory).absolutePath())
            : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Only the path is composed here; the directory is not created.
    config.temporaryDirectory = QDir(QDir::tempPath()).filePath(QStringLiteral("vantrel-pro"));
    return config;
}

AppConfig load(const Overrides& overrides) {
    return load(QStringLiteral(VANTREL_ENVIRONMENT), overrides);
}

}  // namespace app_config
