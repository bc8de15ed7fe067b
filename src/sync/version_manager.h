// The version history of the active playbook: a base, up to 8 snapshots kept as change sets,
// and the copy the service last confirmed. One history per app; it owns all of its records.
#pragma once

#include <optional>
#include <QString>
#include <variant>
#include <vector>

#include "shell/json.h"

class VersionManager {
public:
    static constexpr std::size_t maxSnapshots = 8;

    struct Snapshot {
        qint64 createdAt = 0;  // seconds since the epoch
        Json data;             // change set against the version before it
    };

    // `new`: a history with `record` as its base and no snapshots. The base is also the
    // version the service confirmed last, from which uploads are computed.
    void start(Json record);
    // The number of snapshots after adding one, or "No differences found".
    std::variant<std::size_t, QString> takeSnapshot(const Json& record);
    // A copy of snapshot `index` (counted from 0; default the last), or nothing.
    std::optional<Snapshot> getSnapshot(std::optional<std::size_t> index = std::nullopt) const;
    // The base merged with the first `count` snapshots (default all).
    Json getState(std::optional<std::size_t> count = std::nullopt) const;
    // The snapshots without their data.
    Json getSnapshotList() const;

    // Everything that changed from the confirmed version to `record`: what an upload sends.
    std::optional<Json> pendingChanges(const Json& record) const;
    const Json& confirmed() const { return m_confirmed; }
    void setConfirmed(const Json& record) { m_confirmed = record; }
    bool hasHistory() const { return !m_initialState.is_null(); }

private:
    Json m_initialState;
    Json m_confirmed;
    std::vector<Snapshot> m_snapshots;
};

namespace version_manager {

// Two versions compared as content: the fields the service or a save rewrites are left out.
std::optional<Json> contentDifference(const Json& oldRecord, const Json& newRecord);

}  // namespace version_manager
