// Vector icons of the toolbar, side menus and panels, each drawn into a box in one ink, plus
// the menu-button look that pairs an icon with a label. Stateless; the caller owns the painter.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace icons {

using Icon = void (*)(QPainter&, const QRectF& box, const QColor& ink);

void play(QPainter& p, const QRectF& box, const QColor& ink);
void pause(QPainter& p, const QRectF& box, const QColor& ink);
void rewind(QPainter& p, const QRectF& box, const QColor& ink);
void chevronDown(QPainter& p, const QRectF& box, const QColor& ink);
void triangleDown(QPainter& p, const QRectF& box, const QColor& ink);
void floppy(QPainter& p, const QRectF& box, const QColor& ink);
void menu(QPainter& p, const QRectF& box, const QColor& ink);
void note(QPainter& p, const QRectF& box, const QColor& ink);
void mail(QPainter& p, const QRectF& box, const QColor& ink);
void flipLeftRight(QPainter& p, const QRectF& box, const QColor& ink);
void flipUpDown(QPainter& p, const QRectF& box, const QColor& ink);
void gear(QPainter& p, const QRectF& box, const QColor& ink);
void chalk(QPainter& p, const QRectF& box, const QColor& ink);
void blackAndWhite(QPainter& p, const QRectF& box, const QColor& ink);
void network(QPainter& p, const QRectF& box, const QColor& ink);
void contact(QPainter& p, const QRectF& box, const QColor& ink);
void tutorials(QPainter& p, const QRectF& box, const QColor& ink);
void trash(QPainter& p, const QRectF& box, const QColor& ink);
void close(QPainter& p, const QRectF& box, const QColor& ink);
void plus(QPainter& p, const QRectF& box, const QColor& ink);
void check(QPainter& p, const QRectF& box, const QColor& ink);
void playersDelete(QPainter& p, const QRectF& box, const QColor& ink);
void routesDelete(QPainter& p, const QRectF& box, const QColor& ink);
// A hooked arrow turning back to the left (undo) and its mirror image (redo).
void undo(QPainter& p, const QRectF& box, const QColor& ink);
void redo(QPainter& p, const QRectF& box, const QColor& ink);

// The route tools and the other bottom-bar tools.
void normalLine(QPainter& p, const QRectF& box, const QColor& ink);
void tLine(QPainter& p, const QRectF& box, const QColor& ink);
void motionLine(QPainter& p, const QRectF& box, const QColor& ink);
void shootLine(QPainter& p, const QRectF& box, const QColor& ink);
void zoneLine(QPainter& p, const QRectF& box, const QColor& ink);
void passMode(QPainter& p, const QRectF& box, const QColor& ink);
void playerSettings(QPainter& p, const QRectF& box, const QColor& ink);

// A side-menu button: charcoal normally, orange with a near-black label while pressed;
// `attached` is the screen edge its menu hangs from.
void menuButton(QPainter& p, const QRectF& r, const QString& label, Icon icon, bool pressed,
                Qt::Edge attached);

}  // namespace icons
