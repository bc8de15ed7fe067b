/*
 * Builds a normal and a pressed picture with an optional label, and switches between them on
 * touches. A press takes the touch focus, so moves and the release arrive even when the finger is
 * elsewhere; sliding off shows the normal picture and sliding back the pressed one. The release
 * handler runs if the finger lifts inside. Without a theme, sizes and colours not given in the
 * options come from a default ButtonLook.
 */
#include "platform/widgets/button.h"

#include "platform/stage.h"
#include "platform/widgets/widget_theme.h"

namespace platform::widgets {

Button::Button(const ButtonOptions& options)
    : Group(options.parent), m_onPress(options.onPress), m_onRelease(options.onRelease) {
    setId(options.id);
    Stage* owner = stage();
    const Theme* theme = owner != nullptr ? owner->widgetTheme() : nullptr;
    const ButtonLook look = theme != nullptr ? theme->button : ButtonLook{};
    const double width = options.width > 0 ? options.width : look.width;
    const double height = options.height > 0 ? options.height : look.height;
    m_labelDefault = options.labelDefault.value_or(look.labelDefault);
    m_labelOver = options.labelOver.value_or(look.labelOver);

    if (!options.defaultFile.isEmpty()) {
        m_default = display::newImageRect(this, options.defaultFile, width, height);
        // Without a pressed file the normal one is shown in both states.
        m_over = display::newImageRect(
            this, options.overFile.isEmpty() ? options.defaultFile : options.overFile, width,
            height, {.isVisible = false});
    } else {
        QPixmap normal, over;
        if (theme != nullptr && owner != nullptr) {
            normal = theme->frame(owner->pictures(), look.defaultFrame, QSizeF(width, height));
            over = theme->frame(owner->pictures(), look.overFrame, QSizeF(width, height));
        }
        // The pictures are made even when no theme supplied a frame: showPressed() and touched()
        // use them without a null check.
        m_default = new Picture(this, normal, width, height);
        m_over = new Picture(this, over, width, height);
        m_over->setVisible(false);
    }
    if (!options.label.isEmpty()) {
        m_label = display::newText(
            this, {.text = options.label,
                   .fontSize = options.fontSize > 0 ? options.fontSize : look.fontSize,
                   .bold = look.boldFont});
        m_label->setFillColor(m_labelDefault);
    }
    setPosition(options.x, options.y);
    addTouchListener([this](TouchEvent& event) { return touched(event); });
}

void Button::setLabel(const QString& label) {
    if (m_label == nullptr) {
        // A label created here has a fixed size of 15 in bold instead of the skin's font, and its
        // colour matches the current state.
        m_label = display::newText(this, {.text = label, .fontSize = 15, .bold = true});
        m_label->setFillColor(m_pressed ? m_labelOver : m_labelDefault);
        return;
    }
    m_label->setText(label);
}

void Button::showPressed(bool pressed) {
    m_default->setVisible(!pressed);
    m_over->setVisible(pressed);
    if (m_label != nullptr) m_label->setFillColor(pressed ? m_labelOver : m_labelDefault);
}

bool Button::touched(TouchEvent& event) {
    // A disabled button still consumes the touch, so objects below it do not get it.
    if (!m_enabled) return true;
    Stage* owner = stage();
    const bool inside = m_default->contentBounds().contains(event.x, event.y);
    switch (event.phase) {
        case TouchPhase::began:
            m_pressed = true;
            showPressed(true);
            if (owner != nullptr) owner->touches().setFocus(this, event.id);
            if (m_onPress) m_onPress(*this);
            break;
        case TouchPhase::moved:
            // m_pressed stays true while the finger is outside, which lets the button show as
            // pressed again when it returns.
            if (m_pressed) showPressed(inside);
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            if (owner != nullptr) owner->touches().setFocus(nullptr, event.id);
            // Worked out before m_pressed is reset. A cancelled touch, or one that lifts outside,
            // resets the look but calls no handler.
            const bool released = m_pressed && inside && event.phase == TouchPhase::ended;
            m_pressed = false;
            showPressed(false);
            // The handler may remove the button: it runs from a copy, and nothing follows it.
            const auto onRelease = m_onRelease;
            if (released && onRelease) onRelease(*this);
            break;
        }
    }
    return true;
}

}  // namespace platform::widgets
