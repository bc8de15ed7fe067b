// The version history of the active playbook and the change sets it keeps.
#include <gtest/gtest.h>

#include "document/change_set.h"
#include "sync/version_manager.h"

namespace {

Json withPlays(int count) {
    Json document{{"id", 5}, {"name", "Book"}, {"plays", Json::array()}};
    for (int i = 1; i <= count; ++i)
        document["plays"].push_back({{"id", i}, {"name", "P" + std::to_string(i)}});
    return document;
}

}  // namespace

TEST(VersionManager, NineSnapshotsKeepEightAndTheNewestState) {
    VersionManager history;
    history.start(withPlays(0));
    for (int n = 1; n <= 9; ++n) {
        const auto result = history.takeSnapshot(withPlays(n));
        ASSERT_TRUE(std::holds_alternative<std::size_t>(result));
        EXPECT_EQ(std::get<std::size_t>(result), std::min<std::size_t>(n, 8));
    }
    EXPECT_EQ(history.getSnapshotList().size(), 8u);
    // Added records keep their `_new` mark in the merged state; the content is the newest.
    const Json state = history.getState();
    ASSERT_EQ(state["plays"].size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(state["plays"][i]["name"], "P" + std::to_string(i + 1));
    EXPECT_FALSE(history.takeSnapshot(withPlays(9)).index() == 0);
    // The first snapshot was folded into the base.
    EXPECT_EQ(history.getState(0)["plays"].size(), 1u);
    EXPECT_EQ(history.getState(3)["plays"].size(), 4u);
    const auto last = history.getSnapshot();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->data["plays"][0]["name"], "P9");
    EXPECT_EQ(last->data["plays"][0]["_new"], true);
    // Uploads still start from the confirmed version, which folding leaves alone.
    EXPECT_EQ(history.pendingChanges(withPlays(9))->at("plays").size(), 9u);
}

TEST(VersionManager, AnEqualRecordAddsNothing) {
    VersionManager history;
    history.start(withPlays(2));
    const auto result = history.takeSnapshot(withPlays(2));
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(std::get<QString>(result), QStringLiteral("No differences found"));
    EXPECT_FALSE(history.getSnapshot());
    EXPECT_TRUE(history.getSnapshotList().empty());
}

TEST(VersionManager, SavedTimesAreNotEdits) {
    VersionManager history;
    Json confirmed = withPlays(1);
    confirmed["updatedAt"] = "2026-12-23 10:00:00.000";
    history.start(confirmed);
    Json saved = confirmed;
    saved["updatedAt"] = "2026-12-23 10:05:00.000";
    EXPECT_FALSE(history.pendingChanges(saved));
    saved["plays"][0]["name"] = "Renamed";
    const auto changes = history.pendingChanges(saved);
    ASSERT_TRUE(changes);
    EXPECT_EQ(*changes, Json::parse(R"({"id": 5, "plays": [{"id": 1, "name": "Renamed"}]})"));
}

TEST(ChangeSet, ARemovedPassIsListedByPlayerAndStepAndMergesBack) {
    const Json before = Json::parse(R"({"id": 1, "playPasses": [
        {"PlayerID": 5, "PassOrd": 1, "TargetX": 0.1},
        {"PlayerID": 5, "PassOrd": 2, "TargetX": 0.2},
        {"PlayerID": 6, "PassOrd": 2, "TargetX": 0.3}]})");
    Json after = before;
    after["playPasses"].erase(1);
    const auto changes = change_set::difference(before, after);
    ASSERT_TRUE(changes);
    EXPECT_EQ(*changes,
              Json::parse(
                  R"({"id": 1, "playPasses": [{"PlayerID": 5, "PassOrd": 2, "_delete": true}]})"));
    EXPECT_EQ(change_set::apply(before, *changes), after);
}
