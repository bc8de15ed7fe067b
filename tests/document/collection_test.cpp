/*
 * Checks that a Collection works directly on the Json list it is built over: records are changed
 * through the collection and the outcome is read back from the list. The tests fix how ids are
 * handed out, how records with equal ids merge, and how removal and sorting behave, while the
 * static normalize applies the id rules to a whole list, nested lists included.
 */
#include <gtest/gtest.h>

#include "document/collection.h"

using document::Collection;

namespace {
Json ids(const Json& list) {
    Json out = Json::array();
    for (const Json& e : list) out.push_back(e["id"]);
    return out;
}
}  // namespace

TEST(Collection, HandsOutIdsAfterTheHighestAndMergesRepeatedIds) {
    Json list = Json::parse(R"([{"id": 3, "name": "a", "keep": 1}, {"id": 10, "name": "b"}])");
    Collection collection(list);
    EXPECT_EQ(collection.add(Json{{"name", "new"}}), 11);
    EXPECT_EQ(collection.add(Json{{"id", 3}, {"name", "changed"}}), 3);
    EXPECT_EQ(collection.length(), 3u);
    EXPECT_EQ(list[0]["name"], "changed");
    EXPECT_EQ(list[0]["keep"], 1);  // fields the record lacks stay
    EXPECT_EQ(collection.add(Json{{"id", 7}}), 7);
    EXPECT_EQ(ids(list), Json::parse("[3, 10, 11, 7]"));
    // The index went from 10 to 11 with the first append and to 12 when id 7 was appended, so the
    // next id is 13; the merge into id 3 did not move it.
    EXPECT_EQ(collection.add(Json::object()), 13);  // every append moves the index on
}

TEST(Collection, NormalizeGivesIdsAtEveryDepthAndMergesRepeats) {
    Json list = Json::parse(R"([
        {"name": "p1", "players": [{"type": "QB", "routes": [{"routePoints": [{"x": 0.1}, {"x": 0.2}]}]}]},
        {"id": 1, "extra": true},
        {"id": 5, "players": []},
        {"tags": [1, 2]}
    ])");
    // The first record gets 1 and so merges with the second, which already carries 1; after 5 the
    // tagged record gets 6.
    Collection::normalize(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], 1);
    EXPECT_EQ(list[0]["extra"], true);  // the second record with id 1 was merged
    EXPECT_EQ(list[0]["name"], "p1");
    EXPECT_EQ(list[0]["players"][0]["id"], 1);
    EXPECT_EQ(list[0]["players"][0]["routes"][0]["routePoints"][1]["id"], 2);
    EXPECT_EQ(list[2]["id"], 6);
    EXPECT_EQ(list[2]["tags"], Json::parse("[1, 2]"));  // a list of numbers is no collection
}

TEST(Collection, RemovesByPositionAndByEveryMatchingCriteria) {
    Json list = Json::parse(R"([{"id": 1}, {"id": 4, "a": 1}, {"id": 4, "a": 2}, {"id": 5}])");
    Collection collection(list);
    collection.remove(Json{{"id", 4}});
    EXPECT_EQ(ids(list), Json::parse("[1, 5]"));
    collection.remove(std::size_t{0});
    // A position past the end changes nothing.
    collection.remove(std::size_t{9});
    EXPECT_EQ(ids(list), Json::parse("[5]"));
}

TEST(Collection, SortsByAFieldOrByIdWhenAnElementLacksIt) {
    Json list = Json::parse(R"([{"id": 1, "u": "c"}, {"id": 2, "u": "a"}, {"id": 3, "u": "b"}])");
    Collection(list).sortBy("u");
    EXPECT_EQ(ids(list), Json::parse("[2, 3, 1]"));
    // One record without u is enough to order the whole list by id.
    list.push_back(Json{{"id", 0}});
    Collection(list).sortBy("u");
    EXPECT_EQ(ids(list), Json::parse("[0, 1, 2, 3]"));
}

TEST(Collection, IdsOutOfRangeAreReplacedAndNoIdPassesTheHighest) {
    Json list =
        Json::parse(R"([{"id": 9223372036854775807, "name": "a"}, {"id": -5}, {"id": 1e300}])");
    Collection::normalize(list);
    EXPECT_EQ(ids(list), Json::parse("[1, 2, 3]"));

    // Once the highest id is taken, new records get the lowest free ids.
    Json full = Json::parse(R"([{"id": 2}, {"id": 9007199254740992}, {}, {"id": 1}, {}])");
    Collection::normalize(full);
    // The third record gets 3, not 1, because the 1 held by a later record counts as taken.
    EXPECT_EQ(ids(full), Json::parse("[2, 9007199254740992, 3, 1, 4]"));
    EXPECT_EQ(Collection(full).add(Json::object()), 5);
}
