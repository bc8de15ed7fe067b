#include "sync/version_manager.h"

#include <QDateTime>

#include "document/change_set.h"

namespace version_manager {

std::optional<Json> contentDifference(const Json& oldRecord, const Json& newRecord) {
    // A save stamps `updatedAt`; the service owns these fields and ignores them in uploads.
    static const char* const kNotContent[] = {"updatedAt", "owner",    "ownerId",
                                              "shared",    "sharings", "createdAt"};
    Json before = oldRecord.is_object() ? oldRecord : Json::object();
    Json after = newRecord.is_object() ? newRecord : Json::object();
    for (const char* key : kNotContent) {
        before.erase(key);
        after.erase(key);
    }
    return change_set::difference(before, after);
}

}  // namespace version_manager

void VersionManager::start(Json record) {
    m_confirmed = record;
    m_initialState = std::move(record);
    m_snapshots.clear();
}

std::variant<std::size_t, QString> VersionManager::takeSnapshot(const Json& record) {
    auto changes = change_set::difference(getState(), record);
    if (!changes) return QStringLiteral("No differences found");
    if (m_snapshots.size() >= maxSnapshots) {
        m_initialState = change_set::apply(m_initialState, m_snapshots.front().data);
        m_snapshots.erase(m_snapshots.begin());
    }
    m_snapshots.push_back({QDateTime::currentSecsSinceEpoch(), std::move(*changes)});
    return m_snapshots.size();
}

std::optional<VersionManager::Snapshot> VersionManager::getSnapshot(
    std::optional<std::size_t> index) const {
    if (m_snapshots.empty()) return std::nullopt;
    const std::size_t at = index.value_or(m_snapshots.size() - 1);
    if (at >= m_snapshots.size()) return std::nullopt;
    return m_snapshots[at];
}

Json VersionManager::getState(std::optional<std::size_t> count) const {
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

std::optional<Json> VersionManager::pendingChanges(const Json& record) const {
    return version_manager::contentDifference(m_confirmed, record);
}
