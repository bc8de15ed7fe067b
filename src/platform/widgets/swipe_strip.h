// The palette scroller: a horizontal strip of slides that the finger drags and that glides on
// after a fling, stopping at its ends. The strip is a group that owns its slides; the caller puts
// it (getSprite) where it is shown. Taps on slides still reach them: only a touch that moves
// farther than the dispatcher's tap distance is a swipe.
#pragma once

#include "platform/display.h"
#include "platform/touch.h"
#include "runtime/timeline.h"

namespace platform::widgets {

class SwipeStrip : public Group {
    Q_OBJECT
public:
    // The first slide's x; later slides go this far past the slides' bounding box.
    static constexpr double kFirstSlideX = 30;
    static constexpr double kSlideOffset = 60;
    // The release speed is the finger's last step over the time since it, at least this long.
    static constexpr double kMinStepMs = 10;
    static constexpr double kMaxSpeed = 5000;  // units per second
    // A glide covers the release speed times this many seconds, easing out exponentially.
    static constexpr double kGlideSeconds = 0.1;
    static constexpr double kGlideMs = 500;
    // How much of the strip stays in view when a glide would carry it past its far end.
    static constexpr double kFarEndShown = 200;

    explicit SwipeStrip(Group* parent);

    Group* getSprite() { return this; }
    // The group that moves; it holds the slides.
    Group* strip() const { return m_strip; }

    // Puts `slide` at the right end of the strip, which takes it over.
    void addSlide(DisplayObject* slide);
    // Removes and deletes every slide.
    void removeSlide();
    // Puts the strip back at its start, ending any drag or glide.
    void reset();
    bool isGliding() const;

    // Where a glide that starts at `x` with `speed` (units per second) comes to rest.
    static double glideTarget(double x, double speed, double stripWidth);

private:
    bool touched(TouchEvent& event);
    void beginDrag(const TouchEvent& event);
    void stopGlide();

    Group* m_strip;
    bool m_dragging = false;
    double m_fingerStartX = 0;
    double m_stripStartX = 0;
    double m_lastFingerX = 0;
    double m_lastStep = 0;
    double m_lastStepTime = 0;
    runtime::Id m_glide = 0;
};

}  // namespace platform::widgets
