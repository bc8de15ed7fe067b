// Touch behaviour of a picture used as a home-made button: dimmed while the finger is on it,
// its action called when the finger comes up on it. Keeps its state in the listener only.
#pragma once

#include <functional>

#include "platform/display.h"

namespace editor_buttons {

inline constexpr double kPressedAlpha = 0.5;

struct ImageButton {
    // Called with the picture when `returnTarget` is set, else with null.
    std::function<void(platform::DisplayObject*)> action;
    bool returnTarget = false;
};

// Adds the button's touch listener to the picture; the touch is always consumed.
void buttonTouched(platform::DisplayObject* image, ImageButton button);

}  // namespace editor_buttons
