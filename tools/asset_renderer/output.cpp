/*
 * Draws the listed pictures at base size and, where they have a twin, at double size, saves them
 * as files, and derives the resource list from the same picture list. The checks and the contact
 * sheet read those files back instead of drawing again, so they need a folder that has already
 * been written. File names come from the picture's own path and twin path throughout, which keeps
 * writing, listing and checking in step. Failures are gathered as text or returned as false rather
 * than thrown.
 */
#include "output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include "kit.h"
#include "skin_sheet.h"

using namespace Qt::StringLiterals;

namespace output {

// The painter is scaled, but the paint function still gets the base size, so one drawing routine
// serves both resolutions. A 38 x 38 picture at scale 2 becomes 76 x 76 pixels while its code goes
// on working in 38 x 38 units.
QImage render(const Picture& picture, int scale) {
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    // JPEGs have no alpha: they start black, and their painters cover them completely.
    image.fill(picture.isJpeg() ? Qt::black : Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    picture.paint(p, QSizeF(picture.size));
    // Painting has to end before the image is handed over, as the painter must not outlive its use
    // of the pixels.
    p.end();
    return image;
}

namespace {

// The folder is made first because saving an image does not create one. JPEGs drop their alpha
// channel here, while PNGs keep it.
bool save(const QImage& image, const QString& file, bool jpeg) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (jpeg) return image.convertToFormat(QImage::Format_RGB32).save(file, "JPEG", 92);
    return image.save(file, "PNG");
}

// Shared by the writer of the resource list and by verify, so that both expect the same names.
QStringList resourceFiles(const Pictures& pictures) {
    QStringList files;
    for (const Picture& pic : pictures) {
        files << pic.path;
        if (pic.twin) files << pic.twinPath();
    }
    return files;
}

bool writeQrc(const QString& dir, const Pictures& pictures) {
    // The text goes to a temporary file that replaces the old list at commit, so a failed run
    // leaves the earlier list in place. commit also returns false if a write before it failed.
    QSaveFile qrc(QDir(dir).filePath(kQrcName));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    QString text = u"<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n"_s;
    for (const QString& file : resourceFiles(pictures))
        text += u"  <file alias=\"%1\">%1</file>\n"_s.arg(file.toHtmlEscaped());
    text += u"</qresource>\n</RCC>\n"_s;
    qrc.write(text.toUtf8());
    return qrc.commit();
}

}  // namespace

// A picture that cannot be saved is noted and the loop goes on, so one run reports all failed
// files. The resource list is written even then and names the failed ones too.
QStringList writeAll(const QString& dir, const Pictures& pictures) {
    QStringList problems;
    // One picture after the other, on purpose: glyph outlines come from font caches whose state
    // depends on what was drawn before, so a fixed order is what makes every run give the same
    // bytes. The whole set takes a few seconds.
    for (const Picture& pic : pictures) {
        for (int scale : {1, 2}) {
            if (scale == 2 && !pic.twin) continue;
            const QString path = scale == 2 ? pic.twinPath() : pic.path;
            if (!save(render(pic, scale), QDir(dir).filePath(path), pic.isJpeg()))
                problems << u"cannot write %1"_s.arg(path);
        }
    }
    if (!writeQrc(dir, pictures)) problems << u"cannot write %1"_s.arg(kQrcName);
    return problems;
}

QStringList verify(const QString& dir, const Pictures& pictures) {
    QStringList problems;
    const QDir root(dir);
    auto check = [&](const QString& path, QSize expected) {
        // Asks for the size alone, without decoding the pixels. A file that exists but cannot be
        // read as an image also gives an invalid size and is reported as missing.
        QImageReader reader(root.filePath(path));
        const QSize size = reader.size();
        if (!size.isValid()) {
            problems << u"missing: %1"_s.arg(path);
        } else if (size != expected) {
            problems << u"wrong size: %1 is %2 x %3, expected %4 x %5"_s.arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(expected.width())
                            .arg(expected.height());
        }
    };
    for (const Picture& pic : pictures) {
        check(pic.path, pic.size);
        if (pic.twin) check(pic.twinPath(), pic.size * 2);
    }

    // A registered resource file holds the pictures only; its list stayed in the build folder.
    if (!dir.startsWith(u':')) {
        QFile qrc(root.filePath(kQrcName));
        if (!qrc.open(QIODevice::ReadOnly)) {
            problems << u"missing: %1"_s.arg(kQrcName);
        } else {
            const QString listed = QString::fromUtf8(qrc.readAll());
            for (const QString& file : resourceFiles(pictures))
                if (!listed.contains(u"alias=\"%1\""_s.arg(file.toHtmlEscaped())))
                    problems << u"not in %1: %2"_s.arg(kQrcName, file);
        }
    }

    // Every frame of the control skin must hold some drawing, at both resolutions.
    for (int scale : {1, 2}) {
        const QString path =
            scale == 1 ? skin_sheet::kPath : Picture{skin_sheet::kPath, {}, {}}.twinPath();
        const QImage sheet(root.filePath(path));
        if (sheet.isNull()) continue;  // reported above
        for (const skin_sheet::Frame& frame : skin_sheet::frames()) {
            // Position and size are scaled separately because QRect's right and bottom are
            // inclusive. A frame at (10, 4) of 20 x 8 becomes x 20 to 59 and y 8 to 23 at scale 2,
            // hence the <= in the loops.
            const QRect r(frame.rect.topLeft() * scale, frame.rect.size() * scale);
            bool drawn = false;
            for (int y = r.top(); y <= r.bottom() && !drawn; ++y)
                for (int x = r.left(); x <= r.right() && !drawn; ++x)
                    drawn = qAlpha(sheet.pixel(x, y)) > 0;
            if (!drawn) problems << u"empty frame %1 in %2"_s.arg(frame.name, path);
        }
    }
    return problems;
}

bool contactSheet(const QString& dir, const Pictures& pictures, const QString& file) {
    const int columns = 8, cellW = 240, cellH = 200, thumbW = 224, thumbH = 156;
    // Rounds up: 8 pictures need (8 + 7) / 8 = 1 row and 9 need 2. An empty list leaves just the
    // 40-pixel title strip.
    const int rows = int(pictures.size() + columns - 1) / columns;
    QImage sheet(columns * cellW, rows * cellH + 40, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(48, 50, 54));
    QPainter p(&sheet);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    kit::text(p, QRectF(0, 0, sheet.width(), 40),
              u"Vantrel Pro: %1 pictures, shown from their @2x files"_s.arg(pictures.size()),
              kit::font(18), kit::kAccent);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& pic = pictures[i];
        const QRectF cell((int(i) % columns) * cellW, 40 + (int(i) / columns) * cellH, cellW,
                          cellH);
        const QRectF box(cell.left() + 8, cell.top() + 6, thumbW, thumbH);
        // A checkerboard shows where pictures are transparent.
        p.save();
        // The box is 156 high, which is 19.5 squares, so the clip cuts the last row in half.
        p.setClipRect(box);
        for (int y = 0; y < thumbH; y += 8)
            for (int x = 0; x < thumbW; x += 8)
                p.fillRect(QRectF(box.left() + x, box.top() + y, 8, 8),
                           ((x + y) / 8) % 2 ? QColor(96, 100, 106) : QColor(120, 124, 130));
        p.restore();
        const QImage image(QDir(dir).filePath(pic.twin ? pic.twinPath() : pic.path));
        // A file that cannot be loaded leaves its checkerboard bare, with the name still printed
        // below.
        if (!image.isNull()) {
            QSizeF size = QSizeF(pic.size).scaled(box.size(), Qt::KeepAspectRatio);
            // Small pictures stop at twice their base size, the resolution of their twin. One of
            // 38 x 38 would fill 156 x 156 but is shown at 76 x 76; one of 1024 x 768 fits at 208
            // x 156.
            if (size.width() > pic.size.width() * 2) size = QSizeF(pic.size) * 2;
            const QRectF target(box.center().x() - size.width() / 2,
                                box.center().y() - size.height() / 2, size.width(), size.height());
            p.drawImage(target, image);
        }
        const QString name = pic.path.section(u'/', -1);
        kit::text(p, QRectF(cell.left(), box.bottom() + 2, cellW, 18), name, kit::font(11),
                  kit::kText);
        kit::text(p, QRectF(cell.left(), box.bottom() + 18, cellW, 16),
                  u"%1 x %2  %3"_s.arg(pic.size.width())
                      .arg(pic.size.height())
                      .arg(pic.path.section(u'/', 0, -2)),
                  kit::font(10, false), kit::kTextDim);
    }
    p.end();
    return sheet.save(file, "PNG");
}

}  // namespace output
