// Where the service listens: a port it shares with nobody, and one it can take again at once.
#include "service_fixture.h"

using namespace service_test;

namespace {

class ListenTest : public ServiceTest {};

TEST_P(ListenTest, APortAnotherInstanceListensOnIsRefusedAndTheFirstKeepsEveryRequest) {
    const int port = server->port();
    service::ServiceConfig config = server->config();
    config.port = port;
    service::Server second(config);
    QString error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_TRUE(error.contains(QString::number(port))) << error.toStdString();

    // Had the second one bound too, the kernel would hand it some of the connections.
    Client anyone = client();
    for (int i = 0; i < 20; ++i) {
        Client fresh = client();
        EXPECT_EQ(fresh.get("playbooks").status, 401) << "request " << i;
    }
    EXPECT_EQ(anyone.get("playbooks").status, 401);
}

TEST_P(ListenTest, ARestartTakesThePortItsPredecessorJustServedOn) {
    const int port = server->port();
    Client c = user("ann");
    ASSERT_EQ(c.get("playbooks").status, 200);
    service::ServiceConfig config = server->config();
    server->stop();
    server.reset();
    // The closed connections wait out TIME_WAIT on this port.
    config.port = port;
    server = std::make_unique<service::Server>(config);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    Client again(port);
    EXPECT_EQ(
        again.post("users", {{"username", "bob"}, {"password", "pw"}, {"email", "b@x.org"}}).status,
        201);
}

INSTANTIATE_TEST_SUITE_P(Backends, ListenTest, ::testing::Values(Backend::Sqlite), backendName);

}  // namespace
