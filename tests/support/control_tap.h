// A tap on a control found as scripts find it: by its name or label, the topmost visible one.
#pragma once

#include "platform/controls.h"
#include "platform/stage.h"

// Puts a finger down on the control's centre and lifts it 50 ms later; false when no visible
// control has that name or label.
inline bool tapControl(platform::Stage& stage, runtime::Timeline& timeline, const QString& name) {
    const auto found = platform::findControl(stage, name);
    if (!found) return false;
    const QPointF at = found->bounds.center();
    stage.touches().began(1, at.x(), at.y(), timeline.now());
    timeline.advance(50);
    stage.touches().ended(1, at.x(), at.y(), timeline.now());
    return true;
}
