/*
 * Tests searches over JSON arrays and objects used as tables: filtering by a query record, looking
 * up values and keys, and counting children. Most cases share one list of plays with a null in the
 * middle, because findWhere ends there while numChildren counts on. Arguments that are not tables
 * raise std::logic_error with a fixed text.
 */
#include <gtest/gtest.h>

#include "shell/table.h"

namespace {
// The null sits at index 3, so the play with id 4 behind it is out of reach for findWhere although
// its name and category match.
const Json kPlays = Json::parse(R"([
  {"id": 1, "name": "Dive", "categoryId": 1},
  {"id": 2, "name": "Sweep", "categoryId": 2},
  {"id": 3, "name": "Dive", "categoryId": 2},
  null,
  {"id": 4, "name": "Dive", "categoryId": 2}
])");
}

TEST(Table, FindWhereMatchesEveryPairAndStopsAtTheFirstGap) {
    struct Case {
        const char* query;
        const char* expectedIds;
    };
    // A play must match every pair of the query, so adding categoryId 2 drops play 1. An empty
    // query matches each play before the gap, and text is compared with its letter case.
    const Case cases[] = {
        {R"({"name": "Dive"})", "[1,3]"},
        {R"({"name": "Dive", "categoryId": 2})", "[3]"},
        {R"({})", "[1,2,3]"},
        {R"({"name": "Blitz"})", "[]"},
        {R"({"name": "dive"})", "[]"},
    };
    for (const auto& c : cases) {
        Json ids = Json::array();
        for (const auto& play : table::findWhere(kPlays, Json::parse(c.query)))
            ids.push_back(play["id"]);
        EXPECT_EQ(ids, Json::parse(c.expectedIds)) << c.query;
    }
}

TEST(Table, FindWhereCanReturnPositions) {
    // Positions count from 0: the plays with ids 1 and 3 stand at 0 and 2.
    EXPECT_EQ(table::findWhere(kPlays, Json{{"name", "Dive"}}, {.returnIndex = true}),
              Json::parse("[0,2]"));
}

TEST(Table, HelpersRefuseNonTablesWithTheirMessages) {
    auto message = [](auto&& fn) {
        try {
            fn();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        // Returning a text here makes a call that throws nothing show up as a plain mismatch.
        return std::string("no error");
    };
    EXPECT_EQ(message([] { table::findWhere(Json(5), Json::object()); }),
              "table.findWhere: the first argument must be a table");
    EXPECT_EQ(message([] { table::findWhere(kPlays, Json("x")); }),
              "table.findWhere: the second argument must be a table");
    EXPECT_EQ(message([] { table::hasValue(Json("x"), Json(1)); }),
              "table.hasValue: the first argument must be a table");
    EXPECT_EQ(message([] { table::hasKey(Json(true), "a"); }),
              "table.hasKey: the first argument must be a table");
    EXPECT_EQ(message([] { table::find(Json(), Json(1)); }),
              "table.find: the first argument must be a table");
}

TEST(Table, HasValueSearchesNestedRecordsOnlyWhenDeep) {
    const Json play = Json::parse(R"({"name": "Dive", "players": [{"label": "QB"}]})");
    EXPECT_TRUE(table::hasValue(play, Json("Dive")));
    EXPECT_FALSE(table::hasValue(play, Json("QB")));
    EXPECT_TRUE(table::hasValue(play, Json("QB"), true));
    // The result is the key under which the value is stored, not the value.
    EXPECT_EQ(table::find(play, Json("Dive")), Json("name"));
    EXPECT_EQ(table::find(kPlays[0], Json(42)), std::nullopt);
    EXPECT_EQ(table::numChildren(kPlays), 5u);
}
