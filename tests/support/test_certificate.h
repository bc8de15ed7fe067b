// A throw-away self-signed TLS certificate and key, made with the openssl command in a
// directory the test owns, for services that speak HTTPS on a loopback port.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>

namespace test_certificate {

struct Files {
    QString cert;
    QString key;
};

// Writes cert.pem and key.pem into `dir` for `altName` (an openssl subjectAltName, such as
// "IP:127.0.0.1"); fails the test when openssl cannot.
inline Files make(const QDir& dir, const QString& altName, const QString& commonName) {
    const Files files{dir.filePath(QStringLiteral("cert.pem")),
                      dir.filePath(QStringLiteral("key.pem"))};
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName,
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altName,
         QStringLiteral("-keyout"), files.key, QStringLiteral("-out"), files.cert});
    EXPECT_TRUE(openssl.waitForFinished(60000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    return files;
}

}  // namespace test_certificate
