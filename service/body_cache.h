// Stored documents by playbook id and revision, so that reading a large playbook does not fetch
// it from the database each time, and the parsed tree of a playbook being edited, so that the
// next merge need not parse it again. Shared by the worker threads; holds about `maxBytes`.
// Entries are only put after their transaction committed, and a revision never repeats.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <QByteArray>

#include "shell/json.h"

namespace service {

class BodyCache {
public:
    explicit BodyCache(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

    std::optional<QByteArray> find(qint64 id, qint64 revision) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end() || it->second.revision != revision) return std::nullopt;
        return it->second.body;  // implicitly shared: no copy of the bytes
    }

    // The tree of that revision for the caller alone (it will change it), or nothing.
    std::shared_ptr<Json> takeTree(qint64 id, qint64 revision) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end() || it->second.revision != revision) return nullptr;
        m_bytes -= cost(it->second) - it->second.body.size();
        return std::move(it->second.tree);
    }

    void put(qint64 id, qint64 revision, const QByteArray& body,
             std::shared_ptr<Json> tree = nullptr) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            if (it->second.revision > revision) return;
            m_bytes -= cost(it->second);
            m_entries.erase(it);
        }
        Entry entry{revision, body, std::move(tree)};
        if (cost(entry) > m_maxBytes) return;
        if (m_bytes + cost(entry) > m_maxBytes) {
            m_entries.clear();  // crude but bounded; the database has everything
            m_bytes = 0;
        }
        m_bytes += cost(entry);
        m_entries[id] = std::move(entry);
    }

    void drop(qint64 id) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end()) return;
        m_bytes -= cost(it->second);
        m_entries.erase(it);
    }

private:
    struct Entry {
        qint64 revision = 0;
        QByteArray body;
        std::shared_ptr<Json> tree;
    };
    // A parsed tree takes about eight times the bytes of its text.
    static qsizetype cost(const Entry& entry) { return entry.body.size() * (entry.tree ? 9 : 1); }
    std::mutex m_mutex;
    std::unordered_map<qint64, Entry> m_entries;
    qsizetype m_bytes = 0;
    qsizetype m_maxBytes;
};

}  // namespace service
