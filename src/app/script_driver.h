// Runs a JSON script of steps against the app in virtual time: touches, waits, keys, alert
// presses, typing, app events, screenshots, expectations and state dumps.
#pragma once

#include <QImage>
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
    // How long `waitIdle` waits at most when the step names no limit.
    static constexpr double kIdleLimitMs = 20000;

    explicit ScriptDriver(AppContext& app) : m_app(app) {}

    // Steps are a JSON list of one-key records; stops at the first failure or when the app ends.
    Result run(const Json& steps);
    Result runFile(const QString& path);

private:
    Result step(const Json& record);
    void settle();
    // Runs the loop and the app's clock until no request is in flight and the playbook manager
    // is not busy; false when that has not happened within `limitMs` of real time.
    bool waitIdle(double limitMs);
    // A dark band along the picture's bottom with the caption in the accent colour.
    static void drawCaption(QImage& picture, const QString& caption);

    AppContext& m_app;
};
