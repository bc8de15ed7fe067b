// The horizontal slider of the skin: a track of frames, a fill and a handle; value 0 to 100.
// The slider is a group that owns its pictures.
#pragma once

#include <functional>

#include "platform/display.h"
#include "platform/touch.h"

namespace platform::widgets {

class Slider;

struct SliderOptions {
    QString id;
    double x = 0;
    double y = 0;
    double width = 200;
    int value = 50;
    std::function<void(Slider&, TouchPhase)> listener;  // called while the handle is moved
    Group* parent = nullptr;
};

class Slider : public Group {
    Q_OBJECT
public:
    explicit Slider(const SliderOptions& options);

    int value() const { return m_value; }
    void setValue(int value);
    double trackWidth() const { return m_width; }

private:
    bool touched(TouchEvent& event);
    Picture* m_fill = nullptr;
    Picture* m_handle = nullptr;
    double m_width;
    int m_value = 0;
    std::function<void(Slider&, TouchPhase)> m_listener;
};

}  // namespace platform::widgets
