// Stored bodies by playbook id and revision, so that reading a large playbook does not assemble
// it from its rows each time. Shared by the worker threads; holds about `maxBytes`. Entries are
// only put after their transaction committed, and a revision never repeats; several instances
// may share one database, so an entry answers only for the revision it was made from.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>

#include <QByteArray>

#include "play_rows.h"

namespace service {

class BodyCache {
public:
    explicit BodyCache(qsizetype maxBytes) : m_maxBytes(maxBytes) {}

    // The body with where its plays stand (implicitly shared: no copy of the bytes).
    std::optional<rows::Assembled> find(qint64 id, qint64 revision) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end() || it->second.revision != revision) return std::nullopt;
        return rows::Assembled{it->second.body, it->second.spans};
    }

    void put(qint64 id, qint64 revision, const QByteArray& body, rows::Spans spans = {}) {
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
        m_entries[id] = {revision, body, std::move(spans)};
    }

    // The body of `from` stands for `to` as well (a change of the service fields only).
    void carry(qint64 id, qint64 from, qint64 to) {
        if (auto entry = find(id, from)) put(id, to, entry->body, entry->spans);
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
        rows::Spans spans;  // none: the body is answered whole
    };
    std::mutex m_mutex;
    std::unordered_map<qint64, Entry> m_entries;
    qsizetype m_bytes = 0;
    qsizetype m_maxBytes;
};

}  // namespace service
