#include <QProcess>

#include "service_fixture.h"

using namespace service_test;

namespace {

TEST(ServiceTls, ServesHttpsWithTheGivenCertificate) {
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    service::ServiceConfig config;
    config.port = 0;
    config.appIds = {QString::fromLatin1(kAppId)};
    config.database = dir.filePath(QStringLiteral("network.db"));
    config.passwordHashing = QStringLiteral("minimal");
    config.tlsCert = cert;
    config.tlsKey = key;
    service::Server server(config);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    EXPECT_TRUE(server.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));

    httplib::SSLClient https("127.0.0.1", server.port());
    https.set_ca_cert_path(cert.toStdString().c_str());
    https.enable_server_certificate_verification(true);
    auto answer =
        https.Post("/api/users", {{"Vantrel-Application-Id", kAppId}},
                   R"({"username":"ann","password":"p","email":"a@x.org"})", "application/json");
    ASSERT_TRUE(answer) << int(answer.error());
    EXPECT_EQ(answer->status, 201);

    httplib::Client plain("127.0.0.1", server.port());
    auto refused = plain.Get("/api/playbooks", {{"Vantrel-Application-Id", kAppId}});
    EXPECT_TRUE(!refused || refused->status != 401) << "plain HTTP must not be served";
}

}  // namespace
