// Carries messages from the core modules to the editor: sender, phase and extra fields.
#pragma once

#include <QObject>
#include <QString>

#include "shell/json.h"

struct ExternalEvent {
    QString sender;  // "playbookManager" or "passManager"
    QString phase;
    Json fields = Json::object();  // the extra field some phases carry
};

class EventBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void send(const ExternalEvent& event) { emit externalEvent(event); }

signals:
    void externalEvent(const ExternalEvent& event);
};
