/*
 * Checks password storage with a reachable system keychain and without one. The two tests exclude
 * each other through inKeyringSession(), so a single run exercises at most one of them. Both
 * create further stores for the same service name, to tell what is kept outside a store object
 * from what lives only within it.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "storage/keychain_credential_store.h"
#include "support/console_capture.h"

namespace {
// Set by run_keychain_test.sh, which starts a private session bus with an unlocked keyring.
bool inKeyringSession() {
    return !qEnvironmentVariableIsEmpty("VANTREL_KEYRING_SESSION");
}
}  // namespace

TEST(KeychainIntegration, KeepsThePasswordInTheSystemKeychain) {
    if (!inKeyringSession()) GTEST_SKIP() << "runs under run_keychain_test.sh only";
    const QString service = QStringLiteral("Vantrel Pro Tests");
    {
        KeychainCredentialStore store(service);
        // Only the first save may skip the test; once it has worked, a later failure is a real
        // one.
        if (!store.savePassword(QStringLiteral("first")))
            GTEST_SKIP() << "no secret service reachable on this machine";
        // Saving again must replace the first password, and the apostrophe must survive the round
        // trip.
        ASSERT_TRUE(store.savePassword(QStringLiteral("it's new")));
    }
    KeychainCredentialStore later(service);  // a new run of the app
    EXPECT_EQ(later.loadPassword(), QStringLiteral("it's new"));
    EXPECT_TRUE(later.removePassword());
    EXPECT_EQ(KeychainCredentialStore(service).loadPassword(), std::nullopt);
    EXPECT_TRUE(later.keychainAvailable());
}

TEST(KeychainFallback, WithoutAKeychainThePasswordStaysInMemoryOnly) {
    if (inKeyringSession()) GTEST_SKIP() << "needs a machine without a session bus";
    QTemporaryDir home;
    // No session bus: the keychain cannot be reached, as on a bare Linux box.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrel-bus");
    // The home and XDG folders point into the temporary folder, so a file written under them is
    // found by the scan below.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    ConsoleCapture console;
    KeychainCredentialStore store(QStringLiteral("Vantrel Pro Fallback"));
    const QString secret = QStringLiteral("fallback-secret-4711");
    // False means the password was not stored in the keychain, yet this store can still return it.
    EXPECT_FALSE(store.savePassword(secret));
    EXPECT_FALSE(store.keychainAvailable());
    EXPECT_EQ(store.loadPassword(), secret);
    EXPECT_TRUE(console.contains(QStringLiteral("(W) No keychain available")));
    EXPECT_FALSE(console.contains(secret));

    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
    }
    // A second store for the same service finds nothing, so the fallback memory belongs to one
    // object.
    EXPECT_EQ(KeychainCredentialStore(QStringLiteral("Vantrel Pro Fallback")).loadPassword(),
              std::nullopt);
    EXPECT_TRUE(store.removePassword());
    EXPECT_EQ(store.loadPassword(), std::nullopt);
}
