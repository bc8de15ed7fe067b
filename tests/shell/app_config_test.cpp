/*
 * Checks how a configuration is put together, first from an environment name alone and then with
 * overrides on top. The last test follows the whole path: a settings file, environment variables
 * and arguments go through app_config::overridesFrom, and its result goes into app_config::load.
 * That test builds its environment as a local object and keeps its settings file in a temporary
 * directory, so the variables set on the machine play no part in the overrides.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "shell/app_config.h"

TEST(AppConfig, EnvironmentChoosesTheConfiguration) {
    const AppConfig dev = app_config::load(QStringLiteral("development"));
    EXPECT_EQ(dev.environment, QStringLiteral("development"));
    EXPECT_TRUE(dev.debugMode);
    // Names other than "development" fall back to production with debug mode off, the empty name
    // included. The environment field reports the configuration chosen, so "staging" comes back as
    // "production".
    for (const char* other : {"production", "staging", ""}) {
        const AppConfig config = app_config::load(QString::fromLatin1(other));
        EXPECT_EQ(config.environment, QStringLiteral("production")) << other;
        EXPECT_FALSE(config.debugMode);
    }
    EXPECT_NE(dev.api.endPoint, app_config::load(QStringLiteral("production")).api.endPoint);
}

TEST(AppConfig, SharedFieldsAndShippedSettings) {
    const AppConfig config = app_config::load(QStringLiteral("production"));
    EXPECT_TRUE(config.api.endPoint.startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(config.api.endPoint.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(config.api.appId).hasMatch());
    EXPECT_EQ(config.documentFiles.tempFiles,
              (QStringList{QStringLiteral("debugPB.vpb"), QStringLiteral("debugSB.vpb")}));
    EXPECT_EQ(config.documentFiles.oldFiles.size(), 7);
    EXPECT_EQ(config.documentFiles.deprecated, QStringList{QStringLiteral("layoutBackground.txt")});
    EXPECT_FALSE(config.isAndroid);
    EXPECT_FALSE(config.socialLinks.twitter.isEmpty());
    EXPECT_FALSE(config.socialLinks.facebook.isEmpty());
    EXPECT_FALSE(config.socialLinks.web.isEmpty());
    EXPECT_TRUE(config.supportEmail.contains(QLatin1Char('@')));
}

TEST(AppConfig, CommandLineWinsOverEnvironmentAndSettingsFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("club.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The end point sits in the section named after the environment, the application id in [api].
    // The address is written without a final slash and load adds it: ".../api" becomes ".../api/".
    f.write(
        "[production]\nendPoint=https://club.example/"
        "api\n[api]\nappId=0123456789abcdef0123456789abcdef01234567\n");
    f.close();

    QProcessEnvironment env;
    env.insert(QStringLiteral("VANTREL_CONFIG"), ini);
    env.insert(QStringLiteral("VANTREL_DOCUMENTS"), dir.filePath(QStringLiteral("from-env")));
    auto overrides = app_config::overridesFrom({QStringLiteral("vantrel")}, env);
    AppConfig config = app_config::load(QStringLiteral("production"), overrides);
    EXPECT_EQ(config.api.endPoint, QStringLiteral("https://club.example/api/"));
    EXPECT_EQ(config.api.appId, QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_EQ(config.documentsDirectory, dir.filePath(QStringLiteral("from-env")));

    // The same environment is passed again, so the arguments compete with the file and the
    // variable. One option takes its value as the next argument, the other after an equals sign.
    overrides = app_config::overridesFrom(
        {QStringLiteral("vantrel"), QStringLiteral("--api"),
         QStringLiteral("http://127.0.0.1:9000"),
         QStringLiteral("--documents=") + dir.filePath(QStringLiteral("from-args"))},
        env);
    config = app_config::load(QStringLiteral("production"), overrides);
    EXPECT_EQ(config.api.endPoint, QStringLiteral("http://127.0.0.1:9000/"));
    EXPECT_EQ(config.documentsDirectory, dir.filePath(QStringLiteral("from-args")));
}
