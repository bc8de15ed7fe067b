/*
 * Keeps one handler for each pair of sender and phase and runs it synchronously on dispatch.
 */
#include "scenes/editor/external_events.h"

void ExternalEvents::add(const QString& sender, const QString& phase, Handler handler) {
    // Assignment, not insertion: a later registration for the same pair replaces the earlier one.
    m_handlers[{sender, phase}] = std::move(handler);
}

bool ExternalEvents::dispatch(const ExternalEvent& event) const {
    const auto it = m_handlers.find({event.sender, event.phase});
    if (it == m_handlers.end()) return false;
    it->second(event);
    return true;
}

bool ExternalEvents::handles(const QString& sender, const QString& phase) const {
    return m_handlers.contains({sender, phase});
}
