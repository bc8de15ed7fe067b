// Runs a JSON script of steps against the app in virtual time: touches, waits, keys, alert
// presses, typing, app events, screenshots, expectations and state dumps.
#pragma once

#include <QString>

#include "app/app_context.h"
#include "shell/json.h"

class ScriptDriver {
public:
    struct Result {
        bool ok = true;
        QString message;
    };

    // How long a tap keeps the finger down.
    static constexpr double kTapMs = 50;

    explicit ScriptDriver(AppContext& app) : m_app(app) {}

    // Steps are a JSON list of one-key records; stops at the first failure or when the app ends.
    Result run(const Json& steps);
    Result runFile(const QString& path);

private:
    Result step(const Json& record);
    void settle();

    AppContext& m_app;
};
