// A picture button with a pressed picture and an optional label, drawn from files or the skin.
// The button is a group: it owns its pictures and label.
#pragma once

#include <functional>
#include <QColor>
#include <QString>

#include "platform/display.h"

namespace platform::widgets {

class Button;

struct ButtonOptions {
    QString id;
    double x = 0;
    double y = 0;
    double width = 0;  // 0: the skin's button size
    double height = 0;
    QString defaultFile;  // pictures under "images/…"; empty: the skin's button frames
    QString overFile;
    QString label;
    double fontSize = 0;  // 0: the skin's
    std::optional<QColor> labelDefault;
    std::optional<QColor> labelOver;
    std::function<void(Button&)> onPress;    // the finger went down on the button
    std::function<void(Button&)> onRelease;  // the finger came up on it
    Group* parent = nullptr;
};

class Button : public Group {
    Q_OBJECT
public:
    explicit Button(const ButtonOptions& options);

    bool isPressed() const { return m_pressed; }
    void setLabel(const QString& label);
    Text* label() const { return m_label; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool touched(TouchEvent& event);
    void showPressed(bool pressed);

    Picture* m_default = nullptr;
    Picture* m_over = nullptr;
    Text* m_label = nullptr;
    QColor m_labelDefault;
    QColor m_labelOver;
    bool m_pressed = false;
    bool m_enabled = true;
    std::function<void(Button&)> m_onPress;
    std::function<void(Button&)> m_onRelease;
};

}  // namespace platform::widgets
