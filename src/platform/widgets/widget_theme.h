// A control skin: the picture sheet, its frame table and the looks of the controls.
// Plain data, shared by the stage and the controls drawn from it.
#pragma once

#include <map>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

namespace platform {
class Pictures;
}

namespace platform::widgets {

struct SwitchStyle {
    double width = 0;
    double height = 0;
    QString offFrame;
    QString onFrame;
};

struct ButtonLook {
    double width = 64;
    double height = 32;
    double fontSize = 15;
    bool boldFont = true;
    QColor labelDefault = Qt::white;
    QColor labelOver = Qt::black;
    QString defaultFrame;
    QString overFrame;
};

// Table views: the row and category-row backgrounds, normal and pressed, and the separators.
struct TableLook {
    QColor rowDefault = Qt::transparent;
    QColor rowOver = QColor(255, 160, 0);
    QColor categoryDefault = Qt::black;
    QColor categoryOver = QColor(245, 245, 245, 51);
    QColor line = Qt::black;
};

struct Theme {
    QString sheet;    // resource path of the picture sheet
    QSize sheetSize;  // its size in content units (the "@2x" sheet is twice as large)
    std::map<QString, QRect> frames;
    std::map<QString, SwitchStyle> switchStyles;
    ButtonLook button;
    TableLook table;
    QString onOffMask;

    // A frame cut from the sheet; null when the sheet or the frame is missing.
    QPixmap frame(Pictures& pictures, const QString& name) const;
    // The frame made wider for a control of `size` (content units): its rounded ends keep their
    // shape and only the middle is stretched. A frame as wide as the control, or wider, comes as
    // it is.
    QPixmap frame(Pictures& pictures, const QString& name, QSizeF size) const;
    const SwitchStyle* switchStyle(const QString& name) const;
};

}  // namespace platform::widgets
