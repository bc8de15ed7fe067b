// Turns the picture list into files: renders both resolutions, writes the resource list,
// checks a folder against the list, and composes the review sheets. Stateless functions.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "picture.h"

namespace output {

inline const QString kQrcName = QStringLiteral("vantrel-images.qrc");

// Draws a picture at `scale` times its base size (1 or 2), transparent unless it is a JPEG.
QImage render(const Picture& picture, int scale);

// Writes every picture and its twin under `dir` and the resource list beside them.
// Returns the problems met; empty means success.
QStringList writeAll(const QString& dir, const Pictures& pictures);

// Checks that every picture exists in `dir` at its size, with a twin of exactly twice the size,
// that the resource list names every file, and that the control skin's frames are drawn.
// `dir` may be ":/" to check a registered resource file instead of a folder.
QStringList verify(const QString& dir, const Pictures& pictures);

// One overview image of all pictures of `dir` with their names.
bool contactSheet(const QString& dir, const Pictures& pictures, const QString& file);

}  // namespace output
