#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "storage/playbook_registry.h"

namespace {

PlaybookRegistry::Registration registration(const QString& name, qint64 networkId) {
    PlaybookRegistry::Registration r;
    r.filename = name + QStringLiteral(".json");
    r.friendlyName = name;
    r.updatedAt = QStringLiteral("2026-01-01 10:00:00");
    r.synchronised = true;
    r.networkId = networkId;
    return r;
}

}  // namespace

// The registry keeps its statements prepared between calls; closing the settings database
// (log-out, the tool) must not leave it with dead ones.
TEST(PlaybookRegistry, RegistersAndFindsRowsAcrossAClosedConnection) {
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    SettingsDb settings(dir.path(), credentials);
    ASSERT_TRUE(settings.init());
    PlaybookRegistry registry(settings);

    const auto first = registry.registerRow(registration(QStringLiteral("A"), 11));
    const auto second = registry.registerRow(registration(QStringLiteral("B"), 12));
    ASSERT_TRUE(first.inserted && second.inserted);
    EXPECT_GT(second.id, first.id);
    EXPECT_EQ(registry.rowByFile(QStringLiteral("B.json")).value_or(PlaybookRow{}).id, second.id);

    EXPECT_EQ(registry.count(), 2);
    for (int round = 0; round < 2; ++round) {
        settings.close();
        // A kept statement without values, then kept ones with values.
        EXPECT_EQ(registry.count(), 2) << round;
        settings.close();
        const auto kept = registry.keptRow(11);
        ASSERT_TRUE(kept) << round;
        EXPECT_EQ(kept->id, first.id);
        EXPECT_EQ(kept->friendlyName, QStringLiteral("A"));
        // The same file again updates its row.
        const auto again = registry.registerRow(registration(QStringLiteral("A"), 11));
        EXPECT_FALSE(again.inserted);
        EXPECT_EQ(again.id, first.id);
    }
    settings.close();
    const auto third = registry.registerRow(registration(QStringLiteral("C"), 13));
    ASSERT_TRUE(third.inserted);
    EXPECT_EQ(registry.row(third.id).value_or(PlaybookRow{}).filename, QStringLiteral("C.json"));
    EXPECT_EQ(registry.count(), 3);
    EXPECT_FALSE(registry.rowByFile(QStringLiteral("D.json")));
}
