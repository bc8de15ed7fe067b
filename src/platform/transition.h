// Tweens display-object properties on the app's timeline by name ("x", "alpha", …).
// Holds no objects: a removed object's tweens are cancelled when it is deleted.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "runtime/timeline.h"

namespace platform {

class Transition {
public:
    using Target = std::pair<QString, double>;

    explicit Transition(runtime::Timeline& timeline) : m_timeline(timeline) {}

    // Properties: "x", "y", "alpha", "xScale", "yScale", "rotation", "width", "height".
    // Unknown names are ignored.
    runtime::Id to(DisplayObject* object, const std::vector<Target>& targets,
                   runtime::TweenOptions options = {});
    void cancel(runtime::Id id) { m_timeline.cancel(id); }
    void cancel(DisplayObject* object) { m_timeline.cancelObject(object); }
    void pause(DisplayObject* object) { m_timeline.pauseObject(object); }
    void resume(DisplayObject* object) { m_timeline.resumeObject(object); }

    runtime::Timeline& timeline() { return m_timeline; }

private:
    runtime::Timeline& m_timeline;
    QSet<const DisplayObject*> m_watched;
    QObject m_context;  // ends the watches when the transition goes first
};

}  // namespace platform
