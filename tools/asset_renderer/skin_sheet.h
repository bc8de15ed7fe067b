// The control skin sheet: its frame table and the drawing of every frame at its rectangle.
// The table is what the app cuts the sheet by, so the rectangles here are fixed.
#pragma once

#include <QPainter>
#include <QRect>
#include <QString>
#include <vector>

namespace skin_sheet {

inline const QString kPath = QStringLiteral("images/ui/widget_theme_vantrel.png");
inline const QString kMaskPath = QStringLiteral("images/ui/widget_onOffMask.png");

struct Frame {
    QString name;
    QRect rect;
};

// The frames of "images/ui/widget_theme_vantrel.png" (452 x 220), in table order.
const std::vector<Frame>& frames();
QRect frame(const QString& name);

void paintSheet(QPainter& p);
void paintOnOffMask(QPainter& p, QSizeF size);

// The shared looks of the skin, also used by the stand-alone button pictures.
void paintMenuButton(QPainter& p, const QRectF& r, const QString& label, bool pressed);

}  // namespace skin_sheet
