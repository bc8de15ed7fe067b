// Stored bodies by playbook id and revision, so that reading a large playbook does not assemble
// it from its rows each time. Shared by the worker threads, in shards by id, each with its lock,
// so that updates of different playbooks do not take turns; holds about `maxBytes` in all. Entries
// are only put after their transaction committed, and a revision never repeats; several instances
// may share one database, so an entry answers only for the revision it was made from.
#pragma once

#include <atomic>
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
        Shard& shard = m_shards[size_t(id) % kShards];
        rows::Assembled before;
        rows::Rewrites pending;
        {
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(id);
            if (it == shard.entries.end() || it->second.revision != revision) return std::nullopt;
            if (it->second.pending.empty()) return it->second.body;
            before = {it->second.body, it->second.spans};
            pending = it->second.pending;
        }
        std::optional<rows::Assembled> after = rows::patched(before, pending);
        bool over = false;
        {
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(id);
            const bool same = it != shard.entries.end() && it->second.revision == revision;
            if (same) {
                count(shard, -cost(it->second));
                shard.entries.erase(it);
            }
            if (same && after) over = insert(shard, id, {revision, after->body, after->spans, {}});
        }
        if (over) makeRoom(shard);
        if (!after) return std::nullopt;
        return after->body;
    }

    void put(qint64 id, qint64 revision, const QByteArray& body, rows::Spans spans = {}) {
        Shard& shard = m_shards[size_t(id) % kShards];
        bool over = false;
        {
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(id);
            if (it != shard.entries.end()) {
                if (it->second.revision > revision) return;
                count(shard, -cost(it->second));
                shard.entries.erase(it);
            }
            over = insert(shard, id, {revision, body, std::move(spans), {}});
        }
        if (over) makeRoom(shard);
    }

    // The body of `from` with `rewrites` stands for `to`; they are put in when it is read.
    // False when the cache has not the body of `from` with its spans.
    bool rewrite(qint64 id, qint64 from, qint64 to, const rows::Rewrites& rewrites) {
        Shard& shard = m_shards[size_t(id) % kShards];
        bool over = false;
        {
            std::lock_guard lock(shard.mutex);
            auto it = shard.entries.find(id);
            if (it == shard.entries.end() || it->second.revision != from || !it->second.spans)
                return false;
            Entry& entry = it->second;
            count(shard, -cost(entry));
            entry.revision = to;
            for (const auto& [position, text] : rewrites) entry.pending[position] = text;
            Entry moved = std::move(entry);
            shard.entries.erase(it);
            over = insert(shard, id, std::move(moved));
        }
        if (over) makeRoom(shard);
        return true;
    }

    // The body of `from` stands for `to` as well (a change of the service fields only).
    void carry(qint64 id, qint64 from, qint64 to) {
        Shard& shard = m_shards[size_t(id) % kShards];
        std::lock_guard lock(shard.mutex);
        auto it = shard.entries.find(id);
        if (it != shard.entries.end() && it->second.revision == from) it->second.revision = to;
    }

    void drop(qint64 id) {
        Shard& shard = m_shards[size_t(id) % kShards];
        std::lock_guard lock(shard.mutex);
        auto it = shard.entries.find(id);
        if (it == shard.entries.end()) return;
        count(shard, -cost(it->second));
        shard.entries.erase(it);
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
    struct Shard {
        std::mutex mutex;
        std::unordered_map<qint64, Entry> entries;
        qsizetype bytes = 0;
    };
    static constexpr size_t kShards = 16;
    void count(Shard& shard, qsizetype bytes) {
        shard.bytes += bytes;
        m_bytes += bytes;
    }
    // True when the shards hold more than the bound now: the caller makes room, without this
    // shard's lock (shards are locked one at a time).
    bool insert(Shard& shard, qint64 id, Entry entry) {
        const qsizetype bytes = cost(entry);
        if (bytes > m_maxBytes) return false;
        // Crude but bounded; the database has everything. This shard first.
        if (m_bytes + bytes > m_maxBytes) {
            m_bytes -= shard.bytes;
            shard.bytes = 0;
            shard.entries.clear();
        }
        count(shard, bytes);
        shard.entries[id] = std::move(entry);
        return m_bytes > m_maxBytes;
    }
    // Empties other shards until all hold no more than the bound.
    void makeRoom(Shard& kept) {
        for (Shard& shard : m_shards) {
            if (m_bytes <= m_maxBytes) return;
            if (&shard == &kept) continue;
            std::lock_guard lock(shard.mutex);
            m_bytes -= shard.bytes;
            shard.bytes = 0;
            shard.entries.clear();
        }
    }
    Shard m_shards[kShards];
    std::atomic<qsizetype> m_bytes{0};  // in all shards
    const qsizetype m_maxBytes;
};

}  // namespace service
