// Alert boxes as Qt message boxes, opened without blocking the loop.
// Each box deletes itself when closed; the service holds only the parent window (weakly).
#pragma once

#include <QPointer>
#include <QWidget>

#include "shell/alerts.h"

namespace platform {

class QtAlerts : public AlertService {
public:
    explicit QtAlerts(QWidget* window = nullptr) : m_window(window) {}
    void setWindow(QWidget* window) { m_window = window; }
    void showAlert(const QString& title, const QString& text, const QStringList& buttons,
                   AlertCallback onComplete = {}) override;

private:
    QPointer<QWidget> m_window;
};

}  // namespace platform
