/*
 * Stands in for a user at the alert boundary: every alert is settled at once, with its callback
 * run before showAlert() returns. Bus events are turned into alerts and take the same path.
 */
#include "tool_alerts.h"

#include "shell/json.h"

void ToolAlerts::showAlert(const QString& title, const QString& text, const QStringList& buttons,
                           AlertCallback onComplete) {
    const qsizetype yes = buttons.indexOf(QStringLiteral("Yes"));
    if (yes >= 0) {
        // Button numbers start at 1, so "Yes" in second place is reported as 2.
        if (onComplete) onComplete(static_cast<int>(yes) + 1);
        return;
    }
    const Json alert{{"alert", {{"title", title.toStdString()}, {"text", text.toStdString()}}}};
    std::fprintf(m_out, "%s\n", alert.dump().c_str());
    std::fflush(m_out);
    m_failed = true;
    // Reports the first button, or 0 when there are none.
    if (onComplete) onComplete(buttons.isEmpty() ? 0 : 1);
}

// The connection holds this object's address and lasts as long as the bus, so declare the alerts
// before the bus.
void ToolAlerts::listen(EventBus& bus) {
    QObject::connect(&bus, &EventBus::externalEvent, [this](const ExternalEvent& event) {
        if (event.phase == QStringLiteral("badChars")) {
            const QString context =
                jsonutil::text(event.fields, "context", QStringLiteral("the players' name"));
            showAlert(QStringLiteral("Bad character used!"),
                      QStringLiteral("Sorry, but you cannot use the characters ' ` \u00B4 \\ in ") +
                          context + QStringLiteral("."),
                      {QStringLiteral("OK")});
        } else if (event.phase == QStringLiteral("showReadOnlyWarning")) {
            showAlert(QStringLiteral("Read-Only PlayBook"),
                      QStringLiteral("Plays cannot be modified."), {QStringLiteral("Ok")});
        }
    });
}
