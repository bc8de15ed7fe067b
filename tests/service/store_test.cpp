// The service's database layer: writes of many threads at once, some of which fail.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
}

}  // namespace
