#include "platform/widgets/swipe_strip.h"

#include <algorithm>

#include "platform/stage.h"

namespace platform::widgets {

SwipeStrip::SwipeStrip(Group* parent) : Group(parent), m_strip(new Group(this)) {
    m_strip->addTouchListener([this](TouchEvent& event) { return touched(event); });
}

void SwipeStrip::addSlide(DisplayObject* slide) {
    if (slide == nullptr) return;
    const double x = m_strip->numChildren() == 0 ? kFirstSlideX : m_strip->width() + kSlideOffset;
    m_strip->insert(slide);
    slide->setX(x);
}

void SwipeStrip::removeSlide() {
    while (m_strip->numChildren() > 0) m_strip->child(m_strip->numChildren() - 1)->removeSelf();
}

void SwipeStrip::reset() {
    stopGlide();
    m_strip->setX(0);
    m_dragging = false;
    m_lastStep = 0;
}

bool SwipeStrip::isGliding() const {
    Stage* owner = stage();
    return m_glide != 0 && owner != nullptr && owner->timeline().isActive(m_glide);
}

double SwipeStrip::glideTarget(double x, double speed, double stripWidth) {
    double target = x + speed * kGlideSeconds;
    if (target > 0) target = 0;
    if (target < -stripWidth) target = -stripWidth + kFarEndShown;
    // A strip narrower than what stays in view still keeps its first slide at the left end.
    return std::min(target, 0.0);
}

bool SwipeStrip::touched(TouchEvent& event) {
    Stage* owner = stage();  // touches come only through a stage's dispatcher
    if (owner == nullptr) return false;
    // The strip keeps the touch from its start, so that a quick first move off the strip
    // still drags it; taps are found by the dispatcher where the finger comes up.
    if (event.phase == TouchPhase::began) {
        beginDrag(event);
        owner->touches().setFocus(m_strip, event.id);
        return true;
    }
    if (event.phase == TouchPhase::ended) {
        owner->touches().setFocus(nullptr, event.id);
        if (!m_dragging) return true;
        m_dragging = false;
        const double seconds = std::max(event.time - m_lastStepTime, kMinStepMs) / 1000;
        const double speed = std::clamp(m_lastStep / seconds, -kMaxSpeed, kMaxSpeed);
        const double target = glideTarget(m_strip->x(), speed, m_strip->width());
        m_glide = owner->transition().to(m_strip, {{QStringLiteral("x"), target}},
                                         {.time = kGlideMs, .easing = QEasingCurve::OutExpo});
        return true;
    }
    // A move, or a cancellation: the strip follows the finger. A cancelled touch is over, so
    // its drag ends there, without a glide.
    if (!m_dragging) beginDrag(event);
    owner->touches().setFocus(m_strip, event.id);
    m_strip->setX(m_stripStartX + event.x - m_fingerStartX);
    m_lastStep = event.x - m_lastFingerX;
    m_lastFingerX = event.x;
    m_lastStepTime = event.time;
    if (event.phase == TouchPhase::cancelled) m_dragging = false;
    return true;
}

void SwipeStrip::beginDrag(const TouchEvent& event) {
    stopGlide();
    m_dragging = true;
    m_fingerStartX = event.x;
    m_stripStartX = m_strip->x();
    m_lastFingerX = event.x;
    m_lastStep = 0;
    m_lastStepTime = event.time;
}

void SwipeStrip::stopGlide() {
    Stage* owner = stage();
    if (m_glide != 0 && owner != nullptr) owner->transition().cancel(m_glide);
    m_glide = 0;
}

}  // namespace platform::widgets
