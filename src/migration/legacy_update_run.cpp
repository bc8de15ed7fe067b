/*
 * Each tick takes one entry from the update and reports it; when the list is at its end, also when
 * it was empty, the same tick cancels the ticks, marks the run finished and books the hand-over.
 */
#include "migration/legacy_update_run.h"

#include <utility>

namespace migration {

LegacyUpdateRun::LegacyUpdateRun(runtime::Timeline& timeline, LegacyUpdate& update,
                                 Callbacks callbacks)
    : m_timeline(timeline), m_update(update), m_callbacks(std::move(callbacks)) {}

LegacyUpdateRun::~LegacyUpdateRun() {
    // Both timer callbacks capture this, so neither may outlive the object.
    m_timeline.cancel(m_ticks);
    m_timeline.cancel(m_leave);
}

void LegacyUpdateRun::start() {
    if (m_started) return;
    m_started = true;
    m_ticks = m_timeline.performWithDelay(
        kTickMs, [this] { tick(); }, 0);
}

void LegacyUpdateRun::tick() {
    if (!m_update.atEnd()) {
        const EntryReport& report = m_update.step();
        if (m_callbacks.onEntry) m_callbacks.onEntry(report);
    }
    if (!m_update.atEnd()) return;
    m_timeline.cancel(m_ticks);
    m_finished = true;
    if (m_callbacks.onFinished) m_callbacks.onFinished();
    m_leave = m_timeline.performWithDelay(kLeaveAfterMs, [this] {
        if (m_callbacks.onLeave) m_callbacks.onLeave();
    });
}

}  // namespace migration
