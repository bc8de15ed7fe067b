#include "platform/widgets/widget_theme.h"

#include "platform/pictures.h"

namespace platform::widgets {

QPixmap Theme::frame(Pictures& pictures, const QString& name) const {
    const auto it = frames.find(name);
    if (it == frames.end()) return {};
    const QPixmap sheetPixmap = pictures.load(sheet);
    if (sheetPixmap.isNull() || sheetSize.isEmpty()) return {};
    // The loaded sheet may be the double-resolution one.
    const double scale = static_cast<double>(sheetPixmap.width()) / sheetSize.width();
    const QRect& rect = it->second;
    return sheetPixmap.copy(
        QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale)
            .toAlignedRect());
}

const SwitchStyle* Theme::switchStyle(const QString& name) const {
    const auto it = switchStyles.find(name);
    return it == switchStyles.end() ? nullptr : &it->second;
}

}  // namespace platform::widgets
