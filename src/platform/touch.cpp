/*
 * Keeps a record per touch id and delivers its phases to the listeners under the point, or to the
 * focused object alone. began() must come first for an id: the other phases are dropped when there
 * is no record. Listeners are tried from the top down until one consumes the event or takes the
 * focus. When a finger lifts near its start, tap() follows the "ended" phase with a fresh search,
 * so consuming the touch does not block the tap.
 */
#include "platform/touch.h"

#include <cmath>
#include <exception>

#include "shell/debug.h"

namespace platform {

QString phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::began:
            return QStringLiteral("began");
        case TouchPhase::moved:
            return QStringLiteral("moved");
        case TouchPhase::ended:
            return QStringLiteral("ended");
        case TouchPhase::cancelled:
            return QStringLiteral("cancelled");
    }
    return {};
}

namespace {
// No exception may cross the event loop: a failing listener is logged and counts as consumed.
template <typename Fn>
bool guarded(Fn&& fn) {
    try {
        return fn();
    } catch (const std::exception& error) {
        debug::consolePrint(QStringLiteral("(E) ") + QString::fromUtf8(error.what()));
        return true;
    }
}
}  // namespace

void TouchDispatcher::began(int id, double x, double y, double time) {
    m_touches[id] = Touch{x, y, false, {}};
    m_lastTouch = id;
    dispatch(TouchPhase::began, id, x, y, time);
}

void TouchDispatcher::moved(int id, double x, double y, double time) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    // The flag sticks: a finger that starts at x 100, goes to 112 and returns to 100 is no longer
    // a tap, because 12 exceeds the slop of 10.
    if (std::hypot(x - it->second.xStart, y - it->second.yStart) > kTapSlop)
        it->second.movedFar = true;
    dispatch(TouchPhase::moved, id, x, y, time);
}

void TouchDispatcher::ended(int id, double x, double y, double time) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    const bool isTap = !it->second.movedFar &&
                       std::hypot(x - it->second.xStart, y - it->second.yStart) <= kTapSlop;
    dispatch(TouchPhase::ended, id, x, y, time);
    // The record stays until the listeners have run, since dispatch() and setFocus() look it up.
    // Erasing by id does no harm if a listener has already ended the touch.
    m_touches.erase(id);
    if (isTap) tap(x, y, time);
}

void TouchDispatcher::cancelled(int id, double x, double y, double time) {
    if (!m_touches.contains(id)) return;
    dispatch(TouchPhase::cancelled, id, x, y, time);
    m_touches.erase(id);
}

void TouchDispatcher::setFocus(DisplayObject* object, int touchId) {
    // A negative id stands for the touch that began last. If that touch is over, the call does
    // nothing.
    const int id = touchId < 0 ? m_lastTouch : touchId;
    auto it = m_touches.find(id);
    if (it != m_touches.end()) it->second.focus = object;
}

DisplayObject* TouchDispatcher::focus(int touchId) const {
    const auto it = m_touches.find(touchId < 0 ? m_lastTouch : touchId);
    return it == m_touches.end() ? nullptr : it->second.focus.data();
}

void TouchDispatcher::collect(DisplayObject* object, QPointF content,
                              std::vector<DisplayObject*>& out) const {
    if (auto* group = qobject_cast<Group*>(object)) {
        if (!group->isHitTestable() && (!group->isVisible() || group->alpha() <= 0)) return;
        // What a mask hides cannot be touched.
        if (!group->maskContains(content)) return;
        const auto& children = group->children();
        // Children are visited last to first, so the top-most object leads the list and the group
        // itself goes in after them.
        for (auto it = children.rbegin(); it != children.rend(); ++it) collect(*it, content, out);
        // A group takes touches that land on any of its children.
        if (group->hasTouchListeners() || group->hasTapListeners()) {
            const QRectF bounds = group->contentBounds();
            if (bounds.contains(content) && group->receivesTouches()) out.push_back(group);
        }
        return;
    }
    if ((object->hasTouchListeners() || object->hasTapListeners()) && object->receivesTouches() &&
        object->containsContentPoint(content))
        out.push_back(object);
}

std::vector<DisplayObject*> TouchDispatcher::objectsAt(QPointF content) const {
    std::vector<DisplayObject*> out;
    collect(m_root, content, out);
    return out;
}

void TouchDispatcher::dispatch(TouchPhase phase, int id, double x, double y, double time) {
    Touch& touch = m_touches[id];
    TouchEvent event{phase, x, y, touch.xStart, touch.yStart, time, id, nullptr};
    if (!touch.focus.isNull()) {
        // A copy, because the listener may change or release the focus while it runs. The focused
        // object gets the event even when the point is outside it, and no other object is tried if
        // it declines.
        QPointer<DisplayObject> target = touch.focus;
        event.target = target.data();
        guarded([&] { return target->dispatchTouch(event); });
        return;
    }
    // The list is fixed before any listener runs. Weak pointers let the loop skip objects that an
    // earlier listener deleted.
    std::vector<QPointer<DisplayObject>> candidates;
    for (DisplayObject* object : objectsAt({x, y}))
        if (object->hasTouchListeners()) candidates.emplace_back(object);
    for (const auto& candidate : candidates) {
        if (candidate.isNull()) continue;
        event.target = candidate.data();
        if (guarded([&] { return candidate->dispatchTouch(event); })) return;
        // A listener that took the focus owns the touch from now on.
        auto it = m_touches.find(id);
        // The record is looked up again because the listener may have ended the touch.
        if (it != m_touches.end() && !it->second.focus.isNull()) return;
    }
}

void TouchDispatcher::tap(double x, double y, double time) {
    // Each tap is measured against the previous one, not the first of the series. Taps on one spot
    // at 1000, 1300 and 1700 ms count 1, 2 and 1, since the last gap of 400 exceeds 350.
    const bool continues =
        time - m_lastTapTime <= kMultiTapMs &&
        std::hypot(x - m_lastTapPoint.x(), y - m_lastTapPoint.y()) <= 2 * kTapSlop;
    m_tapCount = continues ? m_tapCount + 1 : 1;
    m_lastTapTime = time;
    m_lastTapPoint = {x, y};
    TapEvent event{x, y, m_tapCount, time, nullptr};
    std::vector<QPointer<DisplayObject>> candidates;
    for (DisplayObject* object : objectsAt({x, y}))
        if (object->hasTapListeners()) candidates.emplace_back(object);
    for (const auto& candidate : candidates) {
        if (candidate.isNull()) continue;
        event.target = candidate.data();
        if (guarded([&] { return candidate->dispatchTap(event); })) return;
    }
}

}  // namespace platform
