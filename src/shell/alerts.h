// The native alert box boundary: a title, a text, buttons and a callback with the pressed button.
#pragma once

#include <functional>
#include <QString>
#include <QStringList>
#include <vector>

// Pressed button, counted from 1 as the buttons were given; 0 when the alert was dismissed
// without a button (closed by the system).
using AlertCallback = std::function<void(int pressedButton)>;

class AlertService {
public:
    virtual ~AlertService() = default;
    // Opens the alert without blocking the loop; the callback runs once, later, on the loop.
    virtual void showAlert(const QString& title, const QString& text, const QStringList& buttons,
                           AlertCallback onComplete = {}) = 0;
};

// Records every alert and lets the caller press its buttons: for tests and scripted runs.
class ScriptedAlerts : public AlertService {
public:
    struct Alert {
        QString title;
        QString text;
        QStringList buttons;
        AlertCallback onComplete;
    };

    void showAlert(const QString& title, const QString& text, const QStringList& buttons,
                   AlertCallback onComplete = {}) override;

    // Every alert shown so far, the pressed ones included, oldest first.
    const std::vector<Alert>& shown() const { return m_shown; }
    bool isOpen() const { return !m_open.empty(); }
    // The alert on top, or nullptr.
    const Alert* current() const { return m_open.empty() ? nullptr : &m_open.back(); }

    // Presses the button with this label on the top alert; false when there is no such button.
    bool press(const QString& label);
    // Presses the button at this position (from 1) on the top alert.
    bool pressIndex(int index);

private:
    std::vector<Alert> m_shown;
    std::vector<Alert> m_open;
};
