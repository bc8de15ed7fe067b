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

// A registry over the settings database of a new temporary directory.
struct TempRegistry {
    TempRegistry() { EXPECT_TRUE(settings.init()); }
    QTemporaryDir dir;
    MemoryCredentialStore credentials;
    SettingsDb settings{dir.path(), credentials};
    PlaybookRegistry registry{settings};
};

}  // namespace

// The registry keeps its statements prepared between calls; closing the settings database
// (log-out, the tool) must not leave it with dead ones.
TEST(PlaybookRegistry, RegistersAndFindsRowsAcrossAClosedConnection) {
    TempRegistry temp;
    SettingsDb& settings = temp.settings;
    PlaybookRegistry& registry = temp.registry;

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

// Registering many at once (a full synchronisation's end) stores what registering them one
// after the other stores: updates keep the active bit and drop the held one, a file met twice
// is inserted once.
TEST(PlaybookRegistry, RegisteringManyAtOnceStoresWhatOneAfterTheOtherStores) {
    std::vector<PlaybookRegistry::Registration> batch = {
        registration(QStringLiteral("A"), 21), registration(QStringLiteral("C"), 23),
        registration(QStringLiteral("B"), 22), registration(QStringLiteral("C"), 24)};
    batch[3].updatedAt = QStringLiteral("2026-02-02 10:00:00");
    const auto stored = [&](bool atOnce) {
        TempRegistry temp;
        PlaybookRegistry& registry = temp.registry;
        const auto a = registry.registerRow(registration(QStringLiteral("A"), 11));
        const auto b = registry.registerRow(registration(QStringLiteral("B"), 12));
        registry.setStatus(a.id, PlaybookStatus::activeHeld());
        registry.setStatus(b.id, PlaybookStatus::held());
        std::vector<PlaybookRegistry::Registered> done;
        if (atOnce)
            done = registry.registerRows(batch);
        else
            for (const auto& r : batch) done.push_back(registry.registerRow(r));
        Json out = Json::array();
        for (const auto& r : done) out.push_back({r.id, r.inserted});
        return Json{{"registered", out}, {"rows", toListRecords(registry.rows())}};
    };
    const Json oneByOne = stored(false);
    EXPECT_EQ(stored(true), oneByOne);
    // What both store: A active, B ordinary, one row for C with the later registration's id.
    EXPECT_EQ(oneByOne["rows"].size(), 3u);
    EXPECT_EQ(oneByOne["rows"][0]["status"], PlaybookStatus::active().value());
    EXPECT_EQ(oneByOne["rows"][1]["status"], PlaybookStatus::ordinary().value());
    EXPECT_EQ(oneByOne["rows"][2]["networkId"], 24);
    EXPECT_EQ(oneByOne["registered"][3][1], false);
}
