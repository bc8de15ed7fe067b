#include "runtime/timeline_driver.h"

namespace runtime {

TimelineDriver::TimelineDriver(Timeline& timeline, QObject* parent)
    : QObject(parent), m_timeline(timeline) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000 / static_cast<int>(Timeline::kFramesPerSecond));
    connect(&m_timer, &QTimer::timeout, this, &TimelineDriver::tick);
}

void TimelineDriver::start() {
    m_elapsed.start();
    m_lastNs = 0;
    m_timer.start();
}

void TimelineDriver::stop() {
    m_timer.stop();
}

void TimelineDriver::tick() {
    const qint64 nowNs = m_elapsed.nsecsElapsed();
    // A long stall (the app suspended, a debugger) must not replay minutes of frames at once.
    const double ms = std::min(250.0, static_cast<double>(nowNs - m_lastNs) / 1.0e6);
    m_lastNs = nowNs;
    m_timeline.advance(ms);
}

}  // namespace runtime
