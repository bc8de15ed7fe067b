/*
 * Draws two-state switches and turns finger touches into state changes. The base class holds the
 * state and follows the touch: a press calls onPress, and a release inside the bounds flips the
 * state, redraws it, then calls onRelease. Subclasses replace only the look, through showState and
 * showPressed. Pictures come from the stage's theme, so a switch built without a stage or a
 * matching style has no on and off pictures but still tracks its state.
 */
#include "platform/widgets/switch.h"

#include "platform/stage.h"
#include "platform/widgets/widget_theme.h"

namespace platform::widgets {

namespace {
QPixmap frameOf(Stage* stage, const QString& name) {
    if (stage == nullptr || stage->widgetTheme() == nullptr) return {};
    return stage->widgetTheme()->frame(stage->pictures(), name);
}
}  // namespace

Switch::Switch(const SwitchOptions& options)
    : Group(options.parent),
      m_style(options.style),
      m_on(options.initialSwitchState),
      m_onPress(options.onPress),
      m_onRelease(options.onRelease) {
    setId(options.id);
    Stage* owner = stage();
    const Theme* theme = owner != nullptr ? owner->widgetTheme() : nullptr;
    const SwitchStyle* style = theme != nullptr ? theme->switchStyle(m_style) : nullptr;
    if (style != nullptr) {
        m_off = new Picture(this, frameOf(owner, style->offFrame), style->width, style->height);
        m_onPicture =
            new Picture(this, frameOf(owner, style->onFrame), style->width, style->height);
    }
    setPosition(options.x, options.y);
    addTouchListener([this](TouchEvent& event) { return touched(event); });
    if (m_off != nullptr) showState();
}

void Switch::setState(bool isOn) {
    m_on = isOn;
    showState();
}

void Switch::showState() {
    if (m_off != nullptr) m_off->setVisible(!m_on);
    if (m_onPicture != nullptr) m_onPicture->setVisible(m_on);
}

bool Switch::touched(TouchEvent& event) {
    Stage* owner = stage();
    switch (event.phase) {
        case TouchPhase::began:
            m_pressed = true;
            showPressed(true);
            if (owner != nullptr) owner->touches().setFocus(this, event.id);
            if (m_onPress) m_onPress(*this);
            break;
        case TouchPhase::moved:
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            if (owner != nullptr) owner->touches().setFocus(nullptr, event.id);
            // A finger may slide off and come up elsewhere, which leaves the state alone; so does
            // a cancelled touch, wherever it ends.
            const bool released = m_pressed && event.phase == TouchPhase::ended &&
                                  contentBounds().contains(event.x, event.y);
            m_pressed = false;
            showPressed(false);
            if (released) {
                // The state turns before the callback runs, so isOn() there gives the new value.
                setState(!m_on);
                if (m_onRelease) m_onRelease(*this);
            }
            break;
        }
    }
    return true;
}

// ---- OnOffSwitch --------------------------------------------------------------------------

OnOffSwitch::OnOffSwitch(const SwitchOptions& options) : Switch(options) {
    Stage* owner = stage();
    m_window = display::newGroup(this);
    m_window->setMask(QRectF(-32, -16, 64, 32), 16);
    m_background =
        new Picture(m_window, frameOf(owner, QStringLiteral("switch_onOffBackground")), 96, 32);
    new Picture(this, frameOf(owner, QStringLiteral("switch_onOffOverlay")), 64, 32);
    m_handle =
        new Picture(this, frameOf(owner, QStringLiteral("switch_onOffHandleDefault")), 32, 32);
    // The base constructor could not do this: a virtual call made there runs Switch's own version,
    // and these pictures did not exist yet.
    showState();
}

void OnOffSwitch::showPressed(bool pressed) {
    if (m_handle != nullptr) m_handle->setPixmap(pressed ? m_handleOver : m_handleDefault);
}

void OnOffSwitch::showState() {
    if (m_background == nullptr) return;
    // On shows the background's left part with the handle at the right end.
    m_background->setX(isOn() ? 16 : -16);
    // The handle is 32 wide in a 64 wide window, so 16 either way from the centre puts it flush
    // with an end.
    m_handle->setX(isOn() ? 16 : -16);
}

}  // namespace platform::widgets
