// The top bar the information screens share: a black strip at 70 % opacity, the bold title and
// the done picture. Free functions; the objects belong to the given parent.
#pragma once

#include "platform/display.h"
#include "platform/stage.h"

namespace info_screen {

struct TopBar {
    platform::Group* bar = nullptr;  // the strip, the title and the done picture
    platform::Picture* done = nullptr;
};

inline TopBar newTopBar(platform::Group* parent, platform::Stage& stage, const QString& title,
                        double fontSize) {
    TopBar made;
    made.bar = platform::display::newGroup(parent);
    platform::Shape* strip = platform::display::newRect(made.bar, 512, 20, 1024, 40);
    strip->setFillColor(platform::rgba(0, 0, 0, 0.7));
    platform::display::newText(
        made.bar, {.text = title, .x = 512, .y = 20, .fontSize = fontSize, .bold = true});
    made.done = platform::display::newImageRect(
        made.bar, QStringLiteral("images/ui/buttons/done.png"), 70, 30,
        {.x = stage.screenOriginX() + stage.viewableContentWidth() - 40,
         .y = stage.screenOriginY() + 20});
    made.done->setObjectName(QStringLiteral("doneB"));
    return made;
}

}  // namespace info_screen
