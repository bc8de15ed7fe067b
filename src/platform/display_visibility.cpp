/*
 * Gives a list of objects one visibility, casting each to DisplayObject; a failed cast, null
 * included, costs only a warning with its place in the list.
 */
#include "platform/display_visibility.h"

#include "platform/display.h"
#include "shell/debug.h"

namespace platform::display {

void setVisibility(bool visible, std::initializer_list<QObject*> objects) {
    int number = 0;
    for (QObject* object : objects) {
        ++number;
        if (auto* shown = qobject_cast<DisplayObject*>(object))
            shown->setVisible(visible);
        else
            debug::consolePrint(
                QStringLiteral("(W) Object number %1 is not a display object").arg(number));
    }
}

}  // namespace platform::display
