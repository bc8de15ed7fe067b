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

// Snapshots with the prints of a save: plays the prints show alike are passed over, and a play
// a snapshot changed gets its print made again, so that going back to the old version is seen.
TEST(VersionManager, PrintsOfASaveSpareComparisonsAndFollowEachSnapshot) {
    const Json v0 = withPlays(3);
    Json v1 = v0;
    v1["plays"][1]["name"] = "Moved";
    VersionManager history;
    history.start(v0);
    const document::PlayPrints p1 = document::PlayPrints::ofDocument(v1);
    const auto first = history.takeSnapshot(v1, &p1);
    ASSERT_EQ(std::get<std::size_t>(first), 1u);
    EXPECT_EQ(history.getSnapshot()->data,
              Json::parse(R"({"id": 5, "plays": [{"id": 2, "name": "Moved"}]})"));
    // Back to the first version: its prints differ from the state's for play 2 only.
    const document::PlayPrints p0 = document::PlayPrints::ofDocument(v0);
    const auto back = history.takeSnapshot(v0, &p0);
    ASSERT_EQ(std::get<std::size_t>(back), 2u);
    EXPECT_EQ(history.getSnapshot()->data,
              Json::parse(R"({"id": 5, "plays": [{"id": 2, "name": "P2"}]})"));
    EXPECT_EQ(history.getState(), v0);
    // Prints older than the record (a save before an edit) leave a play they vouch for as the
    // state has it until the next save's prints show the edit.
    Json v2 = v0;
    v2["plays"][0]["name"] = "Unsaved";
    const document::PlayPrints stale = document::PlayPrints::ofDocument(v0);
    EXPECT_FALSE(history.takeSnapshot(v2, &stale).index() == 0);
    const document::PlayPrints p2 = document::PlayPrints::ofDocument(v2);
    const auto saved = history.takeSnapshot(v2, &p2);
    ASSERT_EQ(std::get<std::size_t>(saved), 3u);
    EXPECT_EQ(history.getState(), v2);
}

// The confirmed copy merged with a change set as the service stores it, with the answer's own
// fields; its prints follow.
TEST(VersionManager, AMergedConfirmedCopyTakesTheAnswersFieldsAndKeepsItsPrintsTrue) {
    VersionManager history;
    Json confirmed = withPlays(2);
    confirmed["updatedAt"] = "t1";
    history.start(confirmed);
    const auto before = *history.confirmedPrints().find(1);
    history.mergeConfirmed(Json::parse(R"({"plays": [{"id": 1, "name": "Slant"}]})"),
                           Json{{"updatedAt", "t2"}, {"name", "Book"}});
    EXPECT_EQ(history.confirmed()["updatedAt"], "t2");
    EXPECT_EQ(history.confirmed()["plays"][0]["name"], "Slant");
    EXPECT_NE(*history.confirmedPrints().find(1), before);
    EXPECT_EQ(history.confirmedPrints().find(1),
              document::PlayPrints::ofDocument(history.confirmed()).find(1));
    // The history's state is not the confirmed copy's.
    EXPECT_EQ(history.getState()["plays"][0]["name"], "P1");
}
