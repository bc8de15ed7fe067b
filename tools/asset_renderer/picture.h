// One picture of the app's resources: its resource path, base size and the code that draws it.
// Catalogues return these by value; the renderer owns the list while it works.
#pragma once

#include <functional>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <vector>

struct Picture {
    QString path;  // resource path, e.g. "images/ui/windows/message.png"
    QSize size;    // base size in content units; the twin has twice as many pixels
    // Draws the picture in logical units: the painter is already scaled to the output.
    std::function<void(QPainter&, QSizeF)> paint;
    bool twin = true;  // false for a file whose own name already is the double form

    bool isJpeg() const {
        return path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"));
    }
    // "images/a/b.png" -> "images/a/b@2x.png"
    QString twinPath() const {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        return path.left(dot) + QLatin1String("@2x") + path.mid(dot);
    }
};

using Pictures = std::vector<Picture>;

// The catalogues, one per family of pictures.
Pictures fieldPictures();
Pictures playerPictures();
Pictures routePictures();
Pictures buttonPictures();
Pictures windowPictures();
Pictures skinPictures();
Pictures promoPictures();

// Every picture of the app, in a stable order.
Pictures manifest();
