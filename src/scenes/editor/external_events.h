// The editor's reactions to externalEvent, looked up by sender and phase; units register
// their own phases. Events of an unlisted sender or phase change nothing.
#pragma once

#include <functional>
#include <map>
#include <QString>
#include <utility>

#include "shell/event_bus.h"

class ExternalEvents {
public:
    using Handler = std::function<void(const ExternalEvent&)>;

    void add(const QString& sender, const QString& phase, Handler handler);
    // True when a handler ran.
    bool dispatch(const ExternalEvent& event) const;
    bool handles(const QString& sender, const QString& phase) const;

private:
    std::map<std::pair<QString, QString>, Handler> m_handlers;
};
