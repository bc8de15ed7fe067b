#include "sync/flush_behind.h"

#include "sync/playbook_sync.h"

FlushBehind::FlushBehind(qint64 everyBytes) : m_everyBytes(everyBytes) {
    m_pushing.setMaxThreadCount(1);
}

FlushBehind::~FlushBehind() {
    m_pushing.waitForDone();
}

void FlushBehind::written(const QString& path, qint64 bytes) {
    const std::lock_guard lock(m_mutex);
    m_pending += bytes;
    // While a push is under way the bytes wait for the next one.
    if (m_pending < m_everyBytes ||
        !m_pushing.tryStart([path] { PlaybookSync::makeDurable(path); }))
        return;
    m_pending = 0;
}
