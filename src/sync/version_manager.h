// The version history of the active playbook: a base, up to 8 snapshots kept as change sets,
// the current state (the base with every snapshot merged, kept so that a snapshot never replays
// the history) and the copy the service last confirmed. One history per app; it owns all of its
// records.
#pragma once

#include <optional>
#include <QString>
#include <variant>
#include <vector>

#include "document/change_set.h"
#include "document/playbook.h"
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
    // A new history from the current state: the snapshots are folded into the base where it
    // lies (each a small merge), so nothing is copied. The confirmed copy is left alone.
    void startFromState();
    // The number of snapshots after adding one, or "No differences found". `prints`, when
    // given, are prints of `record`'s plays (they may be older than it): plays they show alike
    // in the current state are not compared.
    std::variant<std::size_t, QString> takeSnapshot(const Json& record,
                                                    const document::PlayPrints* prints = nullptr);
    // A copy of snapshot `index` (counted from 0; default the last), or nothing.
    std::optional<Snapshot> getSnapshot(std::optional<std::size_t> index = std::nullopt) const;
    // The base merged with the first `count` snapshots (default all).
    Json getState(std::optional<std::size_t> count = std::nullopt) const;
    // The snapshots without their data.
    Json getSnapshotList() const;

    // Everything that changed from the confirmed version to `record`: what an upload sends.
    std::optional<Json> pendingChanges(const Json& record) const;
    const Json& confirmed() const { return m_confirmed; }
    void setConfirmed(const Json& record);
    // The prints of the confirmed copy's plays, made on first use after it changed whole.
    const document::PlayPrints& confirmedPrints();
    // The service stored `content` (a change set without the service's fields) into the
    // confirmed copy and answered with its own `fields`: the same merge here, in place.
    void mergeConfirmed(const Json& content, const Json& fields);
    bool hasHistory() const { return !m_initialState.is_null(); }

private:
    const document::PlayPrints& statePrints();

    Json m_initialState;
    Json m_state;
    Json m_confirmed;
    // Prints of m_state's and m_confirmed's plays, when known; kept up to date play by play.
    std::optional<document::PlayPrints> m_statePrints;
    std::optional<document::PlayPrints> m_confirmedPrints;
    bool m_stateIsConfirmed = false;  // the two are one version: one set of prints serves both
    std::vector<Snapshot> m_snapshots;
};

namespace version_manager {

// Two versions compared as content: the fields the service or a save rewrites are left out.
// Neither version is copied, and unchanged list elements cost one comparison each, or none
// where `knownEqual` vouches for them.
std::optional<Json> contentDifference(const Json& oldRecord, const Json& newRecord,
                                      const change_set::KnownEqual& knownEqual = {});
// Vouches for two plays of one id whose prints in `before` and `after` agree.
change_set::KnownEqual samePlays(const document::PlayPrints& before,
                                 const document::PlayPrints& after);
// After `changes` were merged into `document`: the prints of the plays they name made again;
// all forgotten when a change names no play by its id.
void refreshPrints(std::optional<document::PlayPrints>& prints, const Json& document,
                   const Json& changes);

}  // namespace version_manager
