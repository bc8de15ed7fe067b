// Two-state switches: pictures of a named skin style, and the sliding on/off switch.
// Each switch is a group that owns its pictures; callers may add icons and labels to it.
#pragma once

#include <functional>
#include <QString>

#include "platform/display.h"

namespace platform::widgets {

class Switch;

struct SwitchOptions {
    QString id;
    QString style;  // a style of the skin ("text", "animate", …)
    double x = 0;
    double y = 0;
    bool initialSwitchState = false;
    std::function<void(Switch&)> onPress;    // finger down; the state has not changed yet
    std::function<void(Switch&)> onRelease;  // finger up on the switch; the state has turned
    Group* parent = nullptr;
};

class Switch : public Group {
    Q_OBJECT
public:
    explicit Switch(const SwitchOptions& options);

    bool isOn() const { return m_on; }
    // Changes the look only; no callback runs.
    void setState(bool isOn);
    const QString& style() const { return m_style; }

protected:
    bool touched(TouchEvent& event);
    virtual void showState();
    // The look while the finger is down on the switch.
    virtual void showPressed(bool pressed) { Q_UNUSED(pressed); }
    Picture* m_off = nullptr;
    Picture* m_onPicture = nullptr;

private:
    QString m_style;
    bool m_on;
    bool m_pressed = false;
    std::function<void(Switch&)> m_onPress;
    std::function<void(Switch&)> m_onRelease;
};

// The on/off switch of the skin: a background that slides under a rounded window.
class OnOffSwitch : public Switch {
    Q_OBJECT
public:
    explicit OnOffSwitch(const SwitchOptions& options);

protected:
    void showState() override;
    void showPressed(bool pressed) override;

private:
    QPixmap m_handleDefault;
    QPixmap m_handleOver;
    Group* m_window = nullptr;
    Picture* m_background = nullptr;
    Picture* m_handle = nullptr;
};

}  // namespace platform::widgets
