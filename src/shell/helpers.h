// Number, plane-geometry, text and file helpers shared by every layer.
#pragma once

#include <QString>
#include <QStringList>

namespace helpers {

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
double round(double value);

// Euclidean distance between (x1, y1) and (x2, y2); note the argument order: both x, then both y.
double distance(double x1, double x2, double y1, double y2);

struct Point {
    double x = 0;
    double y = 0;
};
// Direction from a to b in degrees, in (-90, 270]: atan(dy/dx), plus 180 when dx < 0.
// Screen y grows downwards, so straight down is +90. Equal points give 0.
double angle(Point a, Point b);

// Pieces between separators, in order; empty pieces are kept.
QStringList split(const QString& text, const QString& separator);
QString trim(const QString& text);

// Copies a file byte for byte; on failure prints why ("writeFileName open error!\n<reason>",
// "read error!" or "write error!") and returns false.
bool copyFile(const QString& sourcePath, const QString& destinationPath);
// The same with names resolved inside directories (documents, temporary or resources).
bool copyFile(const QString& sourceName, const QString& sourceDir, const QString& destinationName,
              const QString& destinationDir);

}  // namespace helpers
