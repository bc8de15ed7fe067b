// Turns touches at content coordinates into touch and tap events for display objects.
// Holds no objects: focus and the current targets are weak pointers.
#pragma once

#include <map>
#include <QPointer>
#include <QString>

#include "platform/display.h"

namespace platform {

enum class TouchPhase { began, moved, ended, cancelled };
QString phaseName(TouchPhase phase);

struct TouchEvent {
    TouchPhase phase = TouchPhase::began;
    double x = 0;
    double y = 0;
    double xStart = 0;
    double yStart = 0;
    double time = 0;  // ms of the app's timeline
    int id = 0;
    DisplayObject* target = nullptr;
};

struct TapEvent {
    double x = 0;
    double y = 0;
    int numTaps = 1;
    double time = 0;
    DisplayObject* target = nullptr;
};

class TouchDispatcher {
public:
    // A touch that moved no farther than this from where it began is also a tap.
    static constexpr double kTapSlop = 10;
    // Taps closer together than this, and near each other, count as one multi-tap.
    static constexpr double kMultiTapMs = 350;

    explicit TouchDispatcher(Group* root) : m_root(root) {}

    void began(int id, double x, double y, double time);
    void moved(int id, double x, double y, double time);
    void ended(int id, double x, double y, double time);
    void cancelled(int id, double x, double y, double time);

    // The object that gets the rest of the touch, wherever the finger goes; null releases.
    void setFocus(DisplayObject* object, int touchId = -1);
    DisplayObject* focus(int touchId = -1) const;

    // Objects under the point that receive touches, the top-most first (groups after their
    // children).
    std::vector<DisplayObject*> objectsAt(QPointF content) const;

private:
    struct Touch {
        double xStart = 0;
        double yStart = 0;
        bool movedFar = false;
        QPointer<DisplayObject> focus;
    };
    void dispatch(TouchPhase phase, int id, double x, double y, double time);
    void collect(DisplayObject* object, QPointF content, std::vector<DisplayObject*>& out) const;
    void tap(double x, double y, double time);

    Group* m_root;
    std::map<int, Touch> m_touches;
    int m_lastTouch = 0;
    double m_lastTapTime = -1e9;
    QPointF m_lastTapPoint;
    int m_tapCount = 0;
};

}  // namespace platform
