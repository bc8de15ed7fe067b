#include "app/first_frame_probe.h"

#include <cstdio>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "platform/scene_manager.h"

FirstFrameProbe::FirstFrameProbe(QWidget* viewport, platform::SceneManager& scenes, QString target,
                                 QElapsedTimer clock)
    : QObject(viewport), m_scenes(scenes), m_target(std::move(target)), m_clock(clock) {
    viewport->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        const QString scene = m_scenes.getSceneName(QStringLiteral("current"));
        // The frame is on screen once the paint event has been handled and flushed: report it
        // from the next turn of the event loop.
        if (!scene.isEmpty() && !m_seen.contains(scene)) {
            m_seen.insert(scene);
            QTimer::singleShot(0, this, [this, scene] { painted(scene); });
        }
    }
    return false;
}

void FirstFrameProbe::painted(const QString& scene) {
    std::printf("first frame %s %lld ms\n", qPrintable(scene),
                static_cast<long long>(m_clock.elapsed()));
    std::fflush(stdout);
    if (scene == m_target) QApplication::quit();
}
