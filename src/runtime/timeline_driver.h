// Feeds a Timeline with real elapsed time at about 60 frames a second (the app's clock).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "runtime/timeline.h"

namespace runtime {

class TimelineDriver : public QObject {
    Q_OBJECT
public:
    explicit TimelineDriver(Timeline& timeline, QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

private:
    void tick();

    Timeline& m_timeline;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    qint64 m_lastNs = 0;
};

}  // namespace runtime
