// Start-up measuring: prints a line when the window first paints each scene, and quits the
// app once it has painted the chosen one. Watches the view's viewport; owns nothing.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

namespace platform {
class SceneManager;
}

class FirstFrameProbe : public QObject {
public:
    // `clock` runs from the start of main; `target` is the scene whose first frame ends the app.
    FirstFrameProbe(QWidget* viewport, platform::SceneManager& scenes, QString target,
                    QElapsedTimer clock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void painted(const QString& scene);

    platform::SceneManager& m_scenes;
    QString m_target;
    QElapsedTimer m_clock;
    QSet<QString> m_seen;
};
