/*
 * Keeps alerts in memory, each in a lasting record and on a stack of open ones; presses answer the
 * newest.
 */
#include "shell/alerts.h"

void ScriptedAlerts::showAlert(const QString& title, const QString& text,
                               const QStringList& buttons, AlertCallback onComplete) {
    // The record's callback stays empty; only the open entry can run it.
    m_shown.push_back({title, text, buttons, {}});
    m_open.push_back({title, text, buttons, std::move(onComplete)});
}

bool ScriptedAlerts::press(const QString& label) {
    if (m_open.empty()) return false;
    const qsizetype index = m_open.back().buttons.indexOf(label);
    if (index < 0) return false;
    // indexOf() counts from 0, buttons from 1.
    return pressIndex(static_cast<int>(index) + 1);
}

bool ScriptedAlerts::pressIndex(int index) {
    if (m_open.empty() || index < 1 || index > m_open.back().buttons.size()) return false;
    Alert alert = std::move(m_open.back());
    m_open.pop_back();
    // The callback may open the next alert.
    if (alert.onComplete) alert.onComplete(index);
    return true;
}
