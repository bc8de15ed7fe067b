/*
 * Tracks how a playbook document moves away from the copy the service confirmed, and keeps a
 * bounded history of change sets. The initial state with the snapshots applied in order gives the
 * current state, and the methods that drop or fold snapshots keep it so. Play prints are caches
 * made on demand: whatever changes the confirmed copy or the state must refresh or reset its
 * prints and clear m_stateIsConfirmed.
 */
#include "sync/version_manager.h"

#include <QDateTime>

#include "document/change_set.h"

namespace version_manager {

// A version that is not an object is compared as an empty one, so with a null confirmed copy the
// record's whole content counts as changed.
std::optional<Json> contentDifference(const Json& oldRecord, const Json& newRecord,
                                      const change_set::KnownEqual& knownEqual) {
    // A save stamps `updatedAt`; the service owns these fields and ignores them in uploads.
    static const Json kNone = Json::object();
    return change_set::changedFields(
        oldRecord.is_object() ? oldRecord : kNone, newRecord.is_object() ? newRecord : kNone,
        {"updatedAt", "owner", "ownerId", "shared", "sharings", "createdAt"}, knownEqual);
}

// The returned function holds references, so both sets of prints must outlive it. It answers true
// only when both sets know the id and the prints match; false vouches for nothing.
change_set::KnownEqual samePlays(const document::PlayPrints& before,
                                 const document::PlayPrints& after) {
    return [&before, &after](std::string_view list, const Json& a, const Json& b) {
        if (list != "plays") return false;
        const qint64 id = document::recordId(a);
        if (id < 0 || id != document::recordId(b)) return false;
        const auto first = before.find(id);
        const auto second = after.find(id);
        return first && second && *first == *second;
    };
}

// Expects `document` with `changes` already applied, as the new prints are taken from it. When a
// change cannot be tied to a play id, all prints are dropped and the next request makes them anew.
void refreshPrints(std::optional<document::PlayPrints>& prints, const Json& document,
                   const Json& changes) {
    if (!prints) return;
    const auto changed = changes.find("plays");
    if (changed == changes.end()) return;
    const auto plays = document.find("plays");
    if (!changed->is_array() || plays == document.end() || !plays->is_array()) {
        prints.reset();
        return;
    }
    for (const Json& change : *changed) {
        const qint64 id = change.is_object() ? document::recordId(change) : -1;
        if (id < 0) {
            prints.reset();
            return;
        }
        // Stays null when the changed play is no longer in the document, for example after its
        // removal.
        const Json* play = nullptr;
        for (const Json& candidate : *plays)
            if (candidate.is_object() && document::recordId(candidate) == id) {
                play = &candidate;
                break;
            }
        prints->update(id, play);
    }
}

}  // namespace version_manager

// All three versions begin equal, so m_stateIsConfirmed lets one set of prints serve both the
// state and the confirmed copy.
void VersionManager::start(Json record) {
    m_confirmed = record;
    m_state = record;
    m_initialState = std::move(record);
    m_snapshots.clear();
    m_statePrints.reset();
    m_confirmedPrints.reset();
    m_stateIsConfirmed = true;
}

void VersionManager::setConfirmed(const Json& record) {
    m_confirmed = record;
    m_confirmedPrints.reset();
    m_stateIsConfirmed = false;
}

namespace {

// `own`, made when unknown from `document`; when the two versions are one, `other` serves
// for both (and is made too), so the document is serialised once.
const document::PlayPrints& known(std::optional<document::PlayPrints>& own,
                                  std::optional<document::PlayPrints>& other, bool same,
                                  const Json& document) {
    if (own) return *own;
    if (!same) return own.emplace(document::PlayPrints::ofDocument(document));
    if (!other) other = document::PlayPrints::ofDocument(document);
    return own.emplace(*other);
}

}  // namespace

const document::PlayPrints& VersionManager::confirmedPrints() {
    return known(m_confirmedPrints, m_statePrints, m_stateIsConfirmed, m_confirmed);
}

const document::PlayPrints& VersionManager::statePrints() {
    return known(m_statePrints, m_confirmedPrints, m_stateIsConfirmed, m_state);
}

// Folds the history into its base: with snapshots A and B the initial state becomes initial + A +
// B, and m_state stays as it is.
void VersionManager::startFromState() {
    for (const Snapshot& snapshot : m_snapshots)
        change_set::applyInPlace(m_initialState, snapshot.data);
    m_snapshots.clear();
}

// `fields` are written after the merge and win over it. The prints are refreshed from `content`
// alone, so `fields` must not carry plays.
void VersionManager::mergeConfirmed(const Json& content, const Json& fields) {
    m_confirmed = change_set::mergeStored(std::move(m_confirmed), content);
    for (const auto& [key, value] : fields.items()) m_confirmed[key] = value;
    version_manager::refreshPrints(m_confirmedPrints, m_confirmed, content);
    m_stateIsConfirmed = false;
}

// Returns the number of snapshots kept, or a text when nothing changed. No fields are left out
// here, unlike in contentDifference, so a new `updatedAt` alone is a difference.
std::variant<std::size_t, QString> VersionManager::takeSnapshot(
    const Json& record, const document::PlayPrints* prints) {
    if (m_state.is_null()) m_state = Json::object();
    const bool vouched = prints && !prints->empty();
    auto changes = change_set::changedFields(
        m_state, record, {},
        vouched ? version_manager::samePlays(statePrints(), *prints) : change_set::KnownEqual());
    if (!changes) return QStringLiteral("No differences found");
    // At the limit the oldest change set moves into the initial state before it is erased;
    // otherwise replaying the rest would no longer lead to m_state.
    if (m_snapshots.size() >= maxSnapshots) {
        if (m_initialState.is_null()) m_initialState = Json::object();
        change_set::applyInPlace(m_initialState, m_snapshots.front().data);
        m_snapshots.erase(m_snapshots.begin());
    }
    // The state must take the changes before the prints are refreshed from it, and both need
    // `changes` before it is moved into the snapshot.
    change_set::applyInPlace(m_state, *changes);
    version_manager::refreshPrints(m_statePrints, m_state, *changes);
    m_stateIsConfirmed = false;
    m_snapshots.push_back({QDateTime::currentSecsSinceEpoch(), std::move(*changes)});
    return m_snapshots.size();
}

// Without an index the newest is given: of three snapshots that is index 2, while index 3 gives
// nothing.
std::optional<VersionManager::Snapshot> VersionManager::getSnapshot(
    std::optional<std::size_t> index) const {
    if (m_snapshots.empty()) return std::nullopt;
    const std::size_t at = index.value_or(m_snapshots.size() - 1);
    if (at >= m_snapshots.size()) return std::nullopt;
    return m_snapshots[at];
}

// `count` is how many snapshots to apply: with three kept, 0 gives the initial state, 2 applies
// the first two, and 3 or more gives m_state without a replay.
Json VersionManager::getState(std::optional<std::size_t> count) const {
    if (!count || *count >= m_snapshots.size()) return m_state.is_null() ? Json::object() : m_state;
    Json state = m_initialState.is_null() ? Json::object() : m_initialState;
    const std::size_t n = std::min(count.value_or(m_snapshots.size()), m_snapshots.size());
    for (std::size_t i = 0; i < n; ++i) state = change_set::apply(state, m_snapshots[i].data);
    return state;
}

Json VersionManager::getSnapshotList() const {
    Json out = Json::array();
    for (const Snapshot& snapshot : m_snapshots) out.push_back({{"createdAt", snapshot.createdAt}});
    return out;
}

// Compares with the confirmed copy and not with m_state, so edits already held in snapshots stay
// pending until the confirmed copy has them.
std::optional<Json> VersionManager::pendingChanges(const Json& record) const {
    return version_manager::contentDifference(m_confirmed, record);
}
