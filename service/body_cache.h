// Stored bodies by playbook id and revision, so that reading a large playbook does not assemble
// it from its rows each time. Shared by the worker threads; holds about `maxBytes`. Entries are
// only put after their transaction committed, and a revision never repeats; several instances
// may share one database, so an entry answers only for the revision it was made from.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include <QByteArray>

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

    void put(qint64 id, qint64 revision, const QByteArray& body) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            if (it->second.revision > revision) return;
            m_bytes -= it->second.body.size();
            m_entries.erase(it);
        }
        if (body.size() > m_maxBytes) return;
        if (m_bytes + body.size() > m_maxBytes) {
            m_entries.clear();  // crude but bounded; the database has everything
            m_bytes = 0;
        }
        m_bytes += body.size();
        m_entries[id] = {revision, body};
    }

    // The body of `from` stands for `to` as well (a change of the service fields only).
    void carry(qint64 id, qint64 from, qint64 to) {
        if (auto body = find(id, from)) put(id, to, *body);
    }

    void drop(qint64 id) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end()) return;
        m_bytes -= it->second.body.size();
        m_entries.erase(it);
    }

private:
    struct Entry {
        qint64 revision = 0;
        QByteArray body;
    };
    std::mutex m_mutex;
    std::unordered_map<qint64, Entry> m_entries;
    qsizetype m_bytes = 0;
    qsizetype m_maxBytes;
};

}  // namespace service
