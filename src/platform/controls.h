// The touchable controls on screen as a scripted check sees them: what can be tapped, under
// which name or label, where. A read-only walk of the stage's display tree; owns nothing.
#pragma once

#include <optional>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/display.h"
#include "shell/json.h"

namespace platform {

class Stage;

struct Control {
    DisplayObject* object = nullptr;
    QString name;            // the object's name (objectName, else its id)
    QString label;           // the text it shows, if any
    QRectF bounds;           // in content units
    std::optional<bool> on;  // for switches
    // For text fields and boxes: what they hold.
    std::optional<QString> text;
};

// Gives a control whose text is part of its picture the label it shows, for the listing.
void setControlLabel(DisplayObject* object, const QString& label);

// Every visible control that listens for touches or taps and has a name or a label, or is one
// of the kit's widgets, whose centre lies on the visible part of the stage and is not hidden by
// the mask of an enclosing group. In drawing order:
// a later control lies over an earlier one.
std::vector<Control> visibleControls(const Stage& stage);

// The topmost visible control named or labelled `nameOrLabel`.
std::optional<Control> findControl(const Stage& stage, const QString& nameOrLabel);

// `name`, `label`, `x`, `y`, `width`, `height`, for switches `on`, for text fields `text`.
Json controlRecord(const Control& control);

}  // namespace platform
