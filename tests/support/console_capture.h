// Captures what the console printer prints, with debug mode set for the capture's lifetime.
#pragma once

#include <QString>
#include <QStringList>

#include "shell/debug.h"

// Collects printed lines by installing its own sink, and on destruction resets the sink and
// restores the debug mode found at construction.
class ConsoleCapture {
public:
    explicit ConsoleCapture(bool debugMode = true) : m_previousMode(debug::getDebugMode()) {
        debug::setDebugMode(debugMode);
        debug::setSink([this](const QString& line) { m_lines << line; });
    }
    ~ConsoleCapture() {
        debug::resetSink();
        debug::setDebugMode(m_previousMode);
    }
    // The sink holds a pointer to this object, so it must stay where it was built; deleting the
    // copies also rules out moves.
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    bool contains(const QString& fragment) const { return text().contains(fragment); }

private:
    bool m_previousMode;
    QStringList m_lines;
};
