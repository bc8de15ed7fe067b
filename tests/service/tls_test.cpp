/*
 * Starts a server with a freshly made certificate, registers a user through a client that verifies
 * it, and then tries plain HTTP on the same port.
 */
#include "service_fixture.h"
#include "support/test_certificate.h"

using namespace service_test;

namespace {

TEST(ServiceTls, ServesHttpsWithTheGivenCertificate) {
    QTemporaryDir dir;
    // The certificate must name the address that the client connects to, or the verification below
    // would fail.
    const auto [cert, key] = test_certificate::make(
        QDir(dir.path()), QStringLiteral("IP:127.0.0.1"), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(::testing::Test::HasFailure());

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
    // The server's own certificate is given as the authority to trust, so the check does not
    // depend on the system's store.
    https.set_ca_cert_path(cert.toStdString().c_str());
    https.enable_server_certificate_verification(true);
    auto answer =
        https.Post("/api/users", {{"Vantrel-Application-Id", kAppId}},
                   R"({"username":"ann","password":"p","email":"a@x.org"})", "application/json");
    ASSERT_TRUE(answer) << int(answer.error());
    EXPECT_EQ(answer->status, 201);

    // A 401 would mean that the service had read the plain request and missed its session; no
    // answer or another status passes.
    httplib::Client plain("127.0.0.1", server.port());
    auto refused = plain.Get("/api/playbooks", {{"Vantrel-Application-Id", kAppId}});
    EXPECT_TRUE(!refused || refused->status != 401) << "plain HTTP must not be served";
}

}  // namespace
