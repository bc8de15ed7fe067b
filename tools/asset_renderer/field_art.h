// Draws the football field pictures: grass or board, yard lines, numbers, hash marks, end zones.
// Pure functions of a view and a style; the painter belongs to the caller.
#pragma once

#include <QColor>
#include <QPainter>
#include <QSizeF>

namespace field_art {

// Which part of the field shows and at what scale. The offense faces up the screen.
struct View {
    double unitsPerYard;  // content units per yard
    double losYard;       // yards from the goal line at the top to the line of scrimmage
    bool endzone;         // the view starts at the far end line, so the whole end zone shows
};

// Run views are closer (36 yards across), pass views show the full width of the field.
View runView(bool endzone);
View passView(bool endzone);

enum class Surface {
    Grass,      // mowed green turf, opaque
    Board,      // the dark slate board of the app, opaque
    Paper,      // a white sheet with black lines, opaque
    LinesOnly,  // white lines on transparency, laid over whatever lies beneath
};

void paintField(QPainter& p, QSizeF size, const View& view, Surface surface);

// The blank board of the base background, and its black-and-white sheet.
void paintBoard(QPainter& p, QSizeF size, bool paper);

}  // namespace field_art
