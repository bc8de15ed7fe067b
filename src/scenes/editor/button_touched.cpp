/*
 * Makes a display object behave as a button: it dims while pressed, brightens when the finger
 * slides off, and runs its action only if the touch both began on it and ended inside its bounds.
 * The listener keeps the pressed state between events and sets the touch focus at the start,
 * clearing it at the end or on cancellation.
 */
#include "scenes/editor/button_touched.h"

#include <memory>

#include "platform/stage.h"
#include "platform/touch.h"

using namespace platform;

namespace editor_buttons {

void buttonTouched(DisplayObject* image, ImageButton button) {
    // Shared, so that copies of the listener see the same flag.
    auto active = std::make_shared<bool>(false);
    image->addTouchListener([image, button = std::move(button), active](TouchEvent& event) {
        Stage* stage = image->stage();
        const bool inside = image->contentBounds().contains(QPointF(event.x, event.y));
        switch (event.phase) {
            case TouchPhase::began:
                image->setAlpha(kPressedAlpha);
                *active = true;
                if (stage != nullptr) stage->touches().setFocus(image, event.id);
                break;
            case TouchPhase::moved:
                if (*active) image->setAlpha(inside ? kPressedAlpha : 1);
                break;
            case TouchPhase::ended:
                if (stage != nullptr) stage->touches().setFocus(nullptr, event.id);
                if (*active) {
                    *active = false;
                    // The pressed state is reset before the action runs, so the action finds the
                    // image at full alpha.
                    image->setAlpha(1);
                    if (inside && button.action)
                        button.action(button.returnTarget ? image : nullptr);
                }
                break;
            case TouchPhase::cancelled:
                if (stage != nullptr) stage->touches().setFocus(nullptr, event.id);
                *active = false;
                image->setAlpha(1);
                break;
        }
        return true;
    });
}

}  // namespace editor_buttons
