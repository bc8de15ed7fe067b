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

    // The body of that revision (implicitly shared: no copy of the bytes). Plays rewritten
    // since it was assembled are put in now, by the first reader.
    std::optional<QByteArray> find(qint64 id, qint64 revision) {
        rows::Assembled before;
        rows::Rewrites pending;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_entries.find(id);
            if (it == m_entries.end() || it->second.revision != revision) return std::nullopt;
            if (it->second.pending.empty()) return it->second.body;
            before = {it->second.body, it->second.spans};
            pending = it->second.pending;
        }
        std::optional<rows::Assembled> after = rows::patched(before, pending);
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        const bool same = it != m_entries.end() && it->second.revision == revision;
        if (same) {
            m_bytes -= cost(it->second);
            m_entries.erase(it);
        }
        if (!after) return std::nullopt;
        if (same) insert(id, {revision, after->body, after->spans, {}});
        return after->body;
    }

    void put(qint64 id, qint64 revision, const QByteArray& body, rows::Spans spans = {}) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            if (it->second.revision > revision) return;
            m_bytes -= cost(it->second);
            m_entries.erase(it);
        }
        insert(id, {revision, body, std::move(spans), {}});
    }

    // The body of `from` with `rewrites` stands for `to`; they are put in when it is read.
    // False when the cache has not the body of `from` with its spans.
    bool rewrite(qint64 id, qint64 from, qint64 to, const rows::Rewrites& rewrites) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it == m_entries.end() || it->second.revision != from || !it->second.spans) return false;
        Entry& entry = it->second;
        m_bytes -= cost(entry);
        entry.revision = to;
        for (const auto& [position, text] : rewrites) entry.pending[position] = text;
        Entry moved = std::move(entry);
        m_entries.erase(it);
        insert(id, std::move(moved));
        return true;
    }

    // The body of `from` stands for `to` as well (a change of the service fields only).
    void carry(qint64 id, qint64 from, qint64 to) {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(id);
        if (it != m_entries.end() && it->second.revision == from) it->second.revision = to;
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
        rows::Spans spans;       // none: the body is answered whole
        rows::Rewrites pending;  // plays rewritten since, not yet put in
    };
    static qsizetype cost(const Entry& entry) {
        qsizetype bytes = entry.body.size();
        for (const auto& [position, text] : entry.pending) bytes += text.size();
        return bytes;
    }
    void insert(qint64 id, Entry entry) {
        if (cost(entry) > m_maxBytes) return;
        if (m_bytes + cost(entry) > m_maxBytes) {
            m_entries.clear();  // crude but bounded; the database has everything
            m_bytes = 0;
        }
        m_bytes += cost(entry);
        m_entries[id] = std::move(entry);
    }
    std::mutex m_mutex;
    std::unordered_map<qint64, Entry> m_entries;
    qsizetype m_bytes = 0;
    qsizetype m_maxBytes;
};

}  // namespace service
