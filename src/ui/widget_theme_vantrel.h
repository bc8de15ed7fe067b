// The app's control skin: the frame table of its picture sheet and its named switch styles.
#pragma once

#include <memory>

#include "platform/widgets/widget_theme.h"

namespace widget_theme_vantrel {

inline const QString kSheet = QStringLiteral("images/ui/widget_theme_vantrel.png");
inline const QString kOnOffMask = QStringLiteral("images/ui/widget_onOffMask.png");

// The frame table of the sheet (452 × 220).
const std::map<QString, QRect>& widget_theme_vantrel_sheet();

// The whole skin, ready to be made current on the stage.
std::shared_ptr<const platform::widgets::Theme> theme();

}  // namespace widget_theme_vantrel
