/*
 * Lays out a track, a fill and a handle, and maps touch positions to a value from 0 to 100. A
 * touch takes the focus when it begins, so the drag continues off the slider. Each phase goes
 * through setValue(), which moves the pictures, before the listener is called, so the listener
 * reads the new value. Calling setValue() from code does not notify it.
 */
#include "platform/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/stage.h"
#include "platform/touch.h"
#include "platform/widgets/widget_theme.h"

namespace platform::widgets {

namespace {
constexpr double kFrame = 15;
constexpr double kHandle = 44;
}  // namespace

Slider::Slider(const SliderOptions& options)
    : Group(options.parent),
      m_width(std::max(2 * kFrame, options.width)),
      m_listener(options.listener) {
    setId(options.id);
    Stage* owner = stage();
    const Theme* theme = owner != nullptr ? owner->widgetTheme() : nullptr;
    auto frame = [&](const char* name) {
        return theme != nullptr ? theme->frame(owner->pictures(), QString::fromLatin1(name))
                                : QPixmap();
    };
    // The track runs from 0 to width in the slider's units, centred on its height.
    const Props leftAnchored{.anchorX = 0.0};
    (new Picture(this, frame("slider_leftFrame"), kFrame, kFrame))->apply(leftAnchored);
    // With a width of 200 the middle piece is 170 wide, from 15 to 185. The lower limit of 30 on
    // m_width keeps this from going negative.
    auto* middle = new Picture(this, frame("slider_middleFrame"), m_width - 2 * kFrame, kFrame);
    middle->apply({.x = kFrame, .anchorX = 0.0});
    auto* right = new Picture(this, frame("slider_rightFrame"), kFrame, kFrame);
    right->apply({.x = m_width - kFrame, .anchorX = 0.0});
    m_fill = new Picture(this, frame("slider_fill"), 0, kFrame);
    m_fill->apply({.x = kFrame / 2, .anchorX = 0.0});
    m_handle = new Picture(this, frame("slider_handle"), kHandle, kHandle);
    setPosition(options.x, options.y);
    setValue(options.value);
    addTouchListener([this](TouchEvent& event) { return touched(event); });
}

void Slider::setValue(int value) {
    m_value = std::clamp(value, 0, 100);
    // At width 200, value 25 puts the handle at 50 and makes the fill 42.5 wide, as the fill
    // starts 7.5 in. Value 0 would give -7.5, hence the limit at 0.
    const double position = m_width * m_value / 100.0;
    m_handle->setX(position);
    m_fill->setWidth(std::max(0.0, position - kFrame / 2));
}

bool Slider::touched(TouchEvent& event) {
    Stage* owner = stage();
    if (event.phase == TouchPhase::began && owner != nullptr)
        owner->touches().setFocus(this, event.id);
    const double local = contentToLocal({event.x, event.y}).x();
    // At width 200, a point at 73 gives 36.5, rounded to 37; one at -20 gives -10, which
    // setValue() clamps to 0.
    setValue(static_cast<int>(std::lround(100.0 * local / m_width)));
    if (event.phase == TouchPhase::ended || event.phase == TouchPhase::cancelled) {
        if (owner != nullptr) owner->touches().setFocus(nullptr, event.id);
    }
    if (m_listener) m_listener(*this, event.phase);
    return true;
}

}  // namespace platform::widgets
