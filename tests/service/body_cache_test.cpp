// The cache of assembled playbooks: bounded in all, and never answering for another revision.
#include <gtest/gtest.h>

#include "body_cache.h"

namespace {

TEST(BodyCacheTest, HoldsAtMostItsBytesAndOnlyTheRevisionsItWasGiven) {
    constexpr qsizetype kMost = 1000;
    service::BodyCache cache(kMost);
    // Ids that fall into every shard, and a body larger than the whole bound.
    for (qint64 id = 1; id <= 64; ++id) cache.put(id, 1, QByteArray(100, char('a' + id % 26)));
    cache.put(65, 1, QByteArray(kMost + 1, 'x'));
    EXPECT_FALSE(cache.find(65, 1));
    qsizetype held = 0;
    for (qint64 id = 1; id <= 64; ++id) {
        EXPECT_FALSE(cache.find(id, 2));
        if (auto body = cache.find(id, 1)) {
            EXPECT_EQ(*body, QByteArray(100, char('a' + id % 26)));
            held += body->size();
        }
    }
    EXPECT_GT(held, 0);
    EXPECT_LE(held, kMost);
    // The last one put is kept, and dropping it leaves nothing to find.
    ASSERT_TRUE(cache.find(64, 1));
    cache.drop(64);
    EXPECT_FALSE(cache.find(64, 1));
}

}  // namespace
