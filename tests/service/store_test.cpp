// The service's database layer: writes of many threads at once, some of which fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QFileInfo>
#include <QTemporaryDir>

#include "store.h"

namespace {

TEST(StoreTest, WritesOfManyThreadsAtOnceKeepEachOnesOutcome) {
    QTemporaryDir dir;
    service::Store store(dir.filePath(QStringLiteral("network.db")));
    ASSERT_TRUE(store.open(nullptr));
    store.exec(QStringLiteral("CREATE TABLE marks (writer INTEGER, n INTEGER)"));
    constexpr int kThreads = 16;
    constexpr int kEach = 40;
    std::atomic<int> wrongOutcomes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < kEach; ++n) {
                // Every fifth write fails after its first statement: that one is undone alone.
                const bool fails = n % 5 == 0;
                bool thrown = false;
                try {
                    store.write([&] {
                        store.exec(QStringLiteral("INSERT INTO marks (writer, n) VALUES (?, ?)"),
                                   {t, n});
                        if (fails) throw std::runtime_error("refused");
                        store.exec(QStringLiteral("INSERT INTO marks (writer, n) VALUES (?, ?)"),
                                   {t, -n});
                    });
                } catch (const std::runtime_error& e) {
                    thrown = std::string(e.what()) == "refused";
                }
                if (thrown != fails) ++wrongOutcomes;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrongOutcomes, 0);
    const auto count = store.selectOne(QStringLiteral("SELECT count(*), sum(n) FROM marks"));
    ASSERT_TRUE(count);
    // Two rows per write that went through (n and -n), none of those that failed.
    EXPECT_EQ((*count)[0].toInt(), kThreads * kEach / 5 * 4 * 2);
    EXPECT_EQ((*count)[1].toInt(), 0);
    EXPECT_TRUE(store.select(QStringLiteral("SELECT 1 FROM marks WHERE n % 5 = 0")).empty());
    // A write alone after the crowd, which the writer may take, keeps its outcome as well.
    EXPECT_THROW(store.write([&] {
        store.exec(QStringLiteral("INSERT INTO marks (writer, n) VALUES (-1, 1)"));
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    store.write(
        [&] { store.exec(QStringLiteral("INSERT INTO marks (writer, n) VALUES (-1, 2)")); });
    const auto alone = store.select(QStringLiteral("SELECT n FROM marks WHERE writer = -1"));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0][0].toInt(), 2);
}

// The reads of one request see one state of the database, whatever is written meanwhile; and
// no write may start inside them (it could not see its own reads' state).
TEST(StoreTest, ReadsTogetherSeeOneStateOfTheDatabase) {
    QTemporaryDir dir;
    service::Store store(dir.filePath(QStringLiteral("network.db")));
    ASSERT_TRUE(store.open(nullptr));
    store.exec(QStringLiteral("CREATE TABLE marks (n INTEGER)"));
    store.exec(QStringLiteral("INSERT INTO marks (n) VALUES (1)"));
    const QString count = QStringLiteral("SELECT count(*) FROM marks");
    int first = 0;
    int second = 0;
    store.read([&] {
        first = (*store.selectOne(count))[0].toInt();
        std::thread([&] {
            store.write([&] { store.exec(QStringLiteral("INSERT INTO marks (n) VALUES (2)")); });
        }).join();
        store.read([&] { second = (*store.selectOne(count))[0].toInt(); });
        EXPECT_THROW(store.write([] {}), service::StoreError);
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ((*store.selectOne(count))[0].toInt(), 2);
}

// Checkpoints run beside the writers, not in their commits; the log must still stay bounded
// under a stream of writes, and start again from its beginning, with nothing lost.
TEST(StoreTest, LogStaysBoundedUnderAStreamOfWrites) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("network.db"));
    service::Store store(file);
    ASSERT_TRUE(store.open(nullptr));
    store.exec(QStringLiteral("CREATE TABLE blobs (id INTEGER PRIMARY KEY, body BLOB)"));
    constexpr int kWrites = 96;  // 96 MiB of pages through the log, which may hold 64 MiB
    qint64 largestLog = 0;
    for (int n = 0; n < kWrites; ++n) {
        const QByteArray body(1024 * 1024, char('a' + n % 26));
        store.write([&] {
            store.exec(QStringLiteral("INSERT OR REPLACE INTO blobs (id, body) VALUES (?, ?)"),
                       {n % 8, body});
        });
        largestLog = std::max(largestLog, QFileInfo(file + QStringLiteral("-wal")).size());
    }
    EXPECT_LT(largestLog, qint64(70) * 1024 * 1024);
    const auto rows = store.select(QStringLiteral("SELECT id, body FROM blobs ORDER BY id"));
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& row : rows) {
        const int last = kWrites - 8 + row[0].toInt();
        EXPECT_EQ(row[1].toByteArray(), QByteArray(1024 * 1024, char('a' + last % 26)));
    }
}

}  // namespace
