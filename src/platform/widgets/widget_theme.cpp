/*
 * Cuts named pictures out of a theme's sheet and widens them to fit a control. The sized `frame`
 * builds on the plain one, so both give a null pixmap for an unknown name or a sheet that fails to
 * load.
 */
#include "platform/widgets/widget_theme.h"

#include <cmath>

#include <QPainter>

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

QPixmap Theme::frame(Pictures& pictures, const QString& name, QSizeF size) const {
    const QPixmap plain = frame(pictures, name);
    if (plain.isNull() || size.height() <= 0) return plain;
    // The control's width in the frame's pixels when its height is the frame's.
    const int wide = static_cast<int>(std::lround(size.width() / size.height() * plain.height()));
    // The caps are half the height, which suits round ends. A 60 x 32 frame for a 100 x 20 control
    // gives wide 160 and cap 16, so the middle 28 pixels stretch to 128. A frame with no middle
    // left is returned unstretched.
    const int cap = plain.height() / 2;
    if (wide <= plain.width() || plain.width() <= 2 * cap) return plain;
    QPixmap out(wide, plain.height());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, plain, 0, 0, cap, plain.height());
    painter.drawPixmap(QRectF(cap, 0, wide - 2 * cap, plain.height()), plain,
                       QRectF(cap, 0, plain.width() - 2 * cap, plain.height()));
    painter.drawPixmap(wide - cap, 0, plain, plain.width() - cap, 0, cap, plain.height());
    return out;
}

// The pointer refers into `switchStyles` and holds only while that entry stays in the map.
const SwitchStyle* Theme::switchStyle(const QString& name) const {
    const auto it = switchStyles.find(name);
    return it == switchStyles.end() ? nullptr : &it->second;
}

}  // namespace platform::widgets
