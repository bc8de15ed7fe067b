// The look the app's own panels share: palette colours as display colours and the dark panel
// with its shadow. Free functions; the objects they make belong to the given parent.
#pragma once

#include <QColor>

#include "platform/display.h"
#include "shell/color.h"

namespace panel_look {

// A drop shadow at half opacity and the dark panel (grey 0.2) over it, centred at (x, y); the
// panel swallows touches so that they never reach what lies beneath.
inline platform::Shape* newPanel(platform::Group* parent, double x, double y, double width,
                                 double height) {
    platform::Shape* shadow =
        platform::display::newRoundedRect(parent, x + 6, y + 8, width + 8, height + 8, 14);
    shadow->setFillColor(platform::rgba(0, 0, 0, 0.5));
    platform::Shape* panel = platform::display::newRoundedRect(parent, x, y, width, height, 12);
    panel->setFillColor(platform::rgba(0.2, 0.2, 0.2));
    panel->setStrokeColor(platform::rgba(0.35, 0.35, 0.35));
    panel->setStrokeWidth(2);
    panel->addTouchListener([](platform::TouchEvent&) { return true; });
    return panel;
}

}  // namespace panel_look
