// A synchronisation without a password makes no request and says why.
#include <gtest/gtest.h>

#include "support/network_fixture.h"

using network_test::Device;

TEST(NoCredentials, ASignedInUserWithoutAPasswordIsAskedToLogInAgain) {
    // Nothing listens on this port: a request would fail with another error.
    Device device(QStringLiteral("http://127.0.0.1:9/"));
    const struct {
        QString username;
        QString code;
    } cases[] = {{QStringLiteral("coach"), QStringLiteral("NoCredentialsError")},
                 {QString(), QString()}};
    for (const auto& c : cases) {
        device.session().username = c.username;
        device.session().password.clear();
        for (const char* mode : {"all", "active"}) {
            const std::vector<SyncResult> results = device.sync(QLatin1String(mode));
            ASSERT_EQ(results.size(), 1u);
            EXPECT_FALSE(results[0].succeeded());
            EXPECT_EQ(results[0].errorCode, c.code) << mode;
            EXPECT_EQ(results[0].message.contains(QStringLiteral("@coach")), !c.username.isEmpty());
            EXPECT_FALSE(device.manager().isBusy());
            EXPECT_FALSE(device.network().hasRequestsInFlight());
        }
    }
}
