// The alert boundary of vantrel-tool: an alert is printed as {"alert": {...}} and marks the run
// failed; a question is answered "Yes". It also prints what the editor would show for the
// playbook manager's "badChars" and "showReadOnlyWarning".
#pragma once

#include <cstdio>
#include <QObject>

#include "shell/alerts.h"
#include "shell/event_bus.h"

class ToolAlerts : public AlertService {
public:
    explicit ToolAlerts(std::FILE* out = stdout) : m_out(out) {}

    void showAlert(const QString& title, const QString& text, const QStringList& buttons,
                   AlertCallback onComplete = {}) override;

    // Shows the editor's alerts for the events it would answer with one.
    void listen(EventBus& bus);

    bool failed() const { return m_failed; }

private:
    std::FILE* m_out;
    bool m_failed = false;
};
