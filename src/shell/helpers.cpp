/*
 * Stateless number, geometry, text and file helpers, mostly thin wrappers over the standard
 * library and Qt. The directory form of copyFile() only joins paths and delegates to the path
 * form, which logs the reason for a failure through debug::consolePrint() and returns false.
 */
#include "shell/helpers.h"

#include <cmath>
#include <numbers>
#include <QDir>
#include <QFile>

#include "shell/debug.h"

namespace helpers {

double round(double value) {
    return std::round(value);
}

double distance(double x1, double x2, double y1, double y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

double angle(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Equal points must be caught first; the vertical case below would turn them into -90.
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return dy > 0 ? 90 : -90;
    // atan() covers only the right half-plane, so directions to the left are turned by 180: from
    // (0,0) to (-1,1) it gives -45, which becomes 135.
    double degrees = std::atan(dy / dx) * 180.0 / std::numbers::pi;
    if (dx < 0) degrees += 180;
    return degrees;
}

QStringList split(const QString& text, const QString& separator) {
    return text.split(separator, Qt::KeepEmptyParts);
}

QString trim(const QString& text) {
    return text.trimmed();
}

bool copyFile(const QString& sourcePath, const QString& destinationPath) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        debug::consolePrint(QStringLiteral("read error!"));
        return false;
    }
    // The source is read completely and checked before the destination is opened, so a read
    // failure leaves an existing destination untouched. The whole file is held in memory
    // meanwhile.
    const QByteArray bytes = source.readAll();
    const bool readFailed = source.error() != QFileDevice::NoError;
    source.close();
    if (readFailed) {
        debug::consolePrint(QStringLiteral("read error!"));
        return false;
    }
    QFile destination(destinationPath);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        debug::consolePrint(QStringLiteral("writeFileName open error!\n") +
                            destination.errorString());
        return false;
    }
    // write() may only fill a buffer; flush() makes errors such as a full disk show up while they
    // can still be reported.
    const bool written = destination.write(bytes) == bytes.size() && destination.flush();
    destination.close();
    if (!written) {
        debug::consolePrint(QStringLiteral("write error!"));
        return false;
    }
    return true;
}

bool copyFile(const QString& sourceName, const QString& sourceDir, const QString& destinationName,
              const QString& destinationDir) {
    return copyFile(QDir(sourceDir).filePath(sourceName),
                    QDir(destinationDir).filePath(destinationName));
}

}  // namespace helpers
