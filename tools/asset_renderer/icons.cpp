/*
 * Draws the editor's tool icons and the side-menu button as vector shapes, so they can be painted
 * into a box of whatever size the caller passes. An icon places its points as fractions of the box
 * through at() and takes stroke widths and radii from unit(), the shorter side. Solid shapes with
 * holes are built as one path and filled once; the rest set pen and brush between save() and
 * restore(), so the icon functions leave the painter's state as they found it. Some icons reuse
 * others: a mirrored, turned or smaller copy is drawn by calling the first one with a changed
 * transform or box. menuButton() ties them together by taking an icon as a parameter and placing
 * it beside a label on a panel.
 */
#include "icons.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainterPath>

#include "kit.h"

namespace icons {

namespace {

// A point at fractions of the box.
QPointF at(const QRectF& b, qreal fx, qreal fy) {
    // The fractions are not clamped, and x and y scale separately, so a shape stretches with a box
    // that isn't square.
    return {b.left() + fx * b.width(), b.top() + fy * b.height()};
}

// Stroke widths, radii and arrowhead sizes come from the shorter side so that they stay even in
// both directions when the box isn't square. In a 40 by 20 box, a factor of 0.08 gives a stroke of
// 1.6 units.
qreal unit(const QRectF& b) {
    return std::min(b.width(), b.height());
}

// An arrowhead with its point at `tip`, pointing along `angle` degrees (0 = right, 90 = down).
QPainterPath arrowHead(QPointF tip, qreal angle, qreal size) {
    // The y axis points down, so growing angles turn clockwise on the screen. With angle 0 and
    // size 10 the barbs lie 10 units behind the tip and 6 to either side, and the notch between
    // them lies 7.2 behind it. A line leading into the head has to reach that notch to look
    // joined.
    const qreal a = qDegreesToRadians(angle);
    const QPointF back(std::cos(a) * size, std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip - back + side);
    path.lineTo(tip - back * 0.72);
    path.lineTo(tip - back - side);
    path.closeSubpath();
    return path;
}

// A small player marker: a ring with a letter-less centre, as on a coach's sheet.
void ring(QPainter& p, QPointF c, qreal r, const QColor& ink, qreal width) {
    // Pen and brush stay changed on return, so callers wrap this in save() and restore(). The
    // stroke is centred on the radius, so the ring reaches half the pen width further out.
    p.setPen(QPen(ink, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

}  // namespace

void play(QPainter& p, const QRectF& b, const QColor& ink) {
    QPainterPath path;
    path.moveTo(at(b, 0.2, 0.1));
    path.lineTo(at(b, 0.9, 0.5));
    path.lineTo(at(b, 0.2, 0.9));
    path.closeSubpath();
    p.save();
    // The outline uses the same ink as the fill; it rounds the corners and grows the triangle by
    // half the pen width on each side.
    p.setPen(kit::roundPen(ink, unit(b) * 0.08));
    p.setBrush(ink);
    p.drawPath(path);
    p.restore();
}

void pause(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal w = b.width() * 0.26, r = w * 0.25;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The bars cover 0.16 to 0.42 and 0.58 to 0.84 of the width, which leaves equal margins of
    // 0.16 at both sides.
    p.drawRoundedRect(QRectF(at(b, 0.16, 0.12), QSizeF(w, b.height() * 0.76)), r, r);
    p.drawRoundedRect(QRectF(at(b, 0.58, 0.12), QSizeF(w, b.height() * 0.76)), r, r);
    p.restore();
}

void rewind(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.06));
    p.setBrush(ink);
    p.drawRect(QRectF(at(b, 0.08, 0.2), QSizeF(b.width() * 0.08, b.height() * 0.6)));
    // Each value is the x of a tip that points left; the base stands 0.38 further right. The first
    // triangle ends at 0.56 and the second starts at 0.52, so the two overlap slightly and read as
    // one sign.
    for (qreal x0 : {0.18, 0.52}) {
        QPainterPath t;
        t.moveTo(at(b, x0, 0.5));
        t.lineTo(at(b, x0 + 0.38, 0.18));
        t.lineTo(at(b, x0 + 0.38, 0.82));
        t.closeSubpath();
        p.drawPath(t);
    }
    p.restore();
}

void chevronDown(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.18));
    // drawPath() also fills open paths, as if they were closed. Without NoBrush a brush set by the
    // caller would turn the chevron into a triangle.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(at(b, 0.15, 0.3));
    path.lineTo(at(b, 0.5, 0.72));
    path.lineTo(at(b, 0.85, 0.3));
    p.drawPath(path);
    p.restore();
}

void triangleDown(QPainter& p, const QRectF& b, const QColor& ink) {
    QPainterPath path;
    path.moveTo(at(b, 0.04, 0.1));
    path.lineTo(at(b, 0.96, 0.1));
    path.lineTo(at(b, 0.5, 0.92));
    path.closeSubpath();
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.12));
    p.setBrush(ink);
    p.drawPath(path);
    p.restore();
}

void floppy(QPainter& p, const QRectF& b, const QColor& ink) {
    const QRectF r =
        b.adjusted(b.width() * 0.06, b.height() * 0.06, -b.width() * 0.06, -b.height() * 0.06);
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - r.width() * 0.22, r.top());
    body.lineTo(r.right(), r.top() + r.height() * 0.22);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    // A slot in the shutter and the label are cut out so that the icon reads at 14 units.
    QPainterPath slot;
    slot.addRect(QRectF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.06, r.width() * 0.16,
                        r.height() * 0.22));
    QPainterPath label;
    label.addRect(QRectF(r.left() + r.width() * 0.16, r.top() + r.height() * 0.52, r.width() * 0.68,
                         r.height() * 0.34));
    // Subtracting the paths leaves real holes, so whatever lies under the icon shows through and
    // no background colour has to be known.
    p.fillPath(body.subtracted(slot).subtracted(label), ink);
}

void menu(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.13));
    for (qreal fy : {0.25, 0.5, 0.75}) p.drawLine(at(b, 0.14, fy), at(b, 0.86, fy));
    p.restore();
}

void note(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    const QRectF sheet(at(b, 0.18, 0.12), at(b, 0.82, 0.9));
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    page.lineTo(sheet.topRight());
    page.lineTo(sheet.right(), sheet.bottom() - u * 0.18);
    page.lineTo(sheet.right() - u * 0.18, sheet.bottom());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    p.save();
    p.setPen(kit::roundPen(ink, u * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawPath(page);
    for (qreal fy : {0.36, 0.52, 0.68}) p.drawLine(at(b, 0.3, fy), at(b, 0.7, fy));
    // The paper clip over the top edge.
    p.setPen(kit::roundPen(ink, u * 0.06));
    p.drawRoundedRect(QRectF(at(b, 0.6, 0.02), QSizeF(u * 0.13, u * 0.32)), u * 0.06, u * 0.06);
    p.restore();
}

void mail(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    const QRectF env(at(b, 0.1, 0.22), at(b, 0.9, 0.8));
    p.save();
    p.setPen(kit::roundPen(ink, u * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(env, u * 0.06, u * 0.06);
    QPainterPath flap;
    // The corners of the envelope are rounded, so the flap starts 0.04 of the unit in from both
    // edges. Its ends then lie under the corner strokes instead of sticking out past them.
    flap.moveTo(env.topLeft() + QPointF(u * 0.04, u * 0.04));
    flap.lineTo(env.center().x(), env.top() + env.height() * 0.58);
    flap.lineTo(env.topRight() + QPointF(-u * 0.04, u * 0.04));
    p.drawPath(flap);
    p.restore();
}

void flipLeftRight(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    QPen dash(ink, u * 0.06, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths: 1.5 at a width of 0.06 units gives dashes and gaps of 0.09
    // each. The flat cap matters, because other caps would lengthen the dashes and eat into the
    // gaps.
    dash.setDashPattern({1.5, 1.5});
    p.setPen(dash);
    p.drawLine(at(b, 0.5, 0.06), at(b, 0.5, 0.94));
    p.setPen(kit::roundPen(ink, u * 0.07));
    // A solid arrowhead and its outlined mirror image across the axis.
    QPainterPath left;
    left.moveTo(at(b, 0.06, 0.5));
    left.lineTo(at(b, 0.4, 0.2));
    left.lineTo(at(b, 0.4, 0.8));
    left.closeSubpath();
    p.setBrush(ink);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(at(b, 0.94, 0.5));
    right.lineTo(at(b, 0.6, 0.2));
    right.lineTo(at(b, 0.6, 0.8));
    right.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.drawPath(right);
    p.restore();
}

void flipUpDown(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    // The same picture turned a quarter: the mirror axis lies across.
    const QPointF c = b.center();
    // Moves the origin to the centre, turns, and moves it back, so the quarter turn keeps the
    // centre in place. The turn is clockwise, which brings the solid left arrowhead to the top.
    p.translate(c);
    p.rotate(90);
    p.translate(-c);
    // Width and height are swapped because the turn swaps them back. For a 40 by 20 box at the
    // origin this passes a box of 20 by 40 at (10, -10), which covers the 40 by 20 area again once
    // turned.
    flipLeftRight(p, QRectF(c.x() - b.height() / 2, c.y() - b.width() / 2, b.height(), b.width()),
                  ink);
    p.restore();
}

void gear(QPainter& p, const QRectF& b, const QColor& ink) {
    const QPointF c = b.center();
    const qreal u = unit(b), outer = u * 0.46, inner = u * 0.34, hole = u * 0.15;
    QPainterPath teeth;
    const int n = 8;
    // Four points make one tooth, so 32 points stand 11.25 degrees apart. Points 1 and 2 of each
    // group lie on the outer radius and form the tooth's top; points 3 and 0 lie on the inner one
    // and form the gap, and the steps between the radii give sloping flanks.
    for (int i = 0; i < n * 4; ++i) {
        const qreal a = 2 * M_PI * i / (n * 4);
        const qreal r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? teeth.moveTo(pt) : teeth.lineTo(pt);
    }
    teeth.closeSubpath();
    QPainterPath centre;
    centre.addEllipse(c, hole, hole);
    p.fillPath(teeth.subtracted(centre), ink);
}

void chalk(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    // A squiggle written by a stick of chalk.
    p.setPen(kit::roundPen(ink, u * 0.07));
    QPainterPath squiggle;
    squiggle.moveTo(at(b, 0.08, 0.82));
    squiggle.cubicTo(at(b, 0.2, 0.55), at(b, 0.32, 0.98), at(b, 0.46, 0.74));
    p.drawPath(squiggle);
    // From here the origin is the middle of the stick and its x axis runs from lower left to upper
    // right. The negative x end therefore comes down near the end of the squiggle, as if it had
    // just written it.
    p.translate(at(b, 0.62, 0.42));
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(-u * 0.4, -u * 0.12, u * 0.8, u * 0.24), u * 0.05, u * 0.05);
    // Translucent black darkens the writing end whatever the ink colour is.
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRect(QRectF(-u * 0.4, -u * 0.12, u * 0.14, u * 0.24));
    p.restore();
}

void blackAndWhite(QPainter& p, const QRectF& b, const QColor& ink) {
    const QPointF c = b.center();
    const qreal r = unit(b) * 0.42;
    p.save();
    p.setPen(QPen(ink, unit(b) * 0.07));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    QPainterPath half;
    half.moveTo(c);
    // arcTo() counts angles counterclockwise from three o'clock, unlike rotate(). Starting at 90
    // and sweeping 180 runs from the top over the left side to the bottom, so the left half is
    // filled.
    half.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90, 180);
    half.closeSubpath();
    p.fillPath(half, ink);
    p.restore();
}

void network(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    const QPointF c = b.center();
    const qreal r = u * 0.42;
    p.save();
    p.setPen(kit::roundPen(ink, u * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    // Half the chord length by Pythagoras, so that the two parallels end exactly on the circle.
    // With r = 10, dy is 5.5 and dx about 8.35.
    const qreal dy = r * 0.55, dx = std::sqrt(r * r - dy * dy);
    p.drawLine(QPointF(c.x() - dx, c.y() - dy), QPointF(c.x() + dx, c.y() - dy));
    p.drawLine(QPointF(c.x() - dx, c.y() + dy), QPointF(c.x() + dx, c.y() + dy));
    p.restore();
}

void contact(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(at(b, 0.08, 0.14), at(b, 0.92, 0.7)), u * 0.16, u * 0.16);
    QPainterPath tail;
    tail.moveTo(at(b, 0.28, 0.66));
    tail.lineTo(at(b, 0.22, 0.92));
    tail.lineTo(at(b, 0.5, 0.66));
    tail.closeSubpath();
    QPainterPath dots;
    for (qreal fx : {0.3, 0.5, 0.7}) dots.addEllipse(at(b, fx, 0.42), u * 0.06, u * 0.06);
    // The tail starts at 0.66, inside the bubble that ends at 0.7, so the two overlap. united()
    // merges them first; simply adding both to one path would leave the overlap as a hole under
    // the default odd-even fill.
    p.fillPath(bubble.united(tail).subtracted(dots), ink);
}

void tutorials(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    const QPointF c = b.center();
    QPainterPath disc;
    disc.addEllipse(c, u * 0.44, u * 0.44);
    QPainterPath mark;
    QFont f = kit::font(100);
    mark.addText(0, 0, f, QStringLiteral("?"));
    const QRectF br = mark.boundingRect();
    // The scale comes from the measured glyph, so the mark is 0.58 units tall whatever the font's
    // own proportions are. In a 20 unit box that is 11.6 inside a disc 17.6 across.
    const qreal s = u * 0.58 / br.height();
    QTransform t;
    // Qt applies the last call first: the glyph's centre moves to the origin, is scaled there, and
    // then goes to the centre of the disc. Another order would push the mark off centre.
    t.translate(c.x(), c.y());
    t.scale(s, s);
    t.translate(-br.center().x(), -br.center().y());
    p.fillPath(disc.subtracted(t.map(mark)), ink);
}

void trash(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Lid with handle.
    p.drawRoundedRect(QRectF(at(b, 0.1, 0.14), at(b, 0.9, 0.24)), u * 0.03, u * 0.03);
    p.drawRoundedRect(QRectF(at(b, 0.38, 0.04), at(b, 0.62, 0.16)), u * 0.04, u * 0.04);
    // Can with slots.
    QPainterPath can;
    can.moveTo(at(b, 0.16, 0.3));
    can.lineTo(at(b, 0.84, 0.3));
    can.lineTo(at(b, 0.76, 0.96));
    can.lineTo(at(b, 0.24, 0.96));
    can.closeSubpath();
    QPainterPath gaps;
    for (qreal fx : {0.36, 0.5, 0.64})
        gaps.addRoundedRect(QRectF(at(b, fx - 0.035, 0.4), at(b, fx + 0.035, 0.86)), u * 0.02,
                            u * 0.02);
    // The slots are cut from the can before it is drawn, and they stay within its narrowing sides,
    // so a rim of ink remains around them.
    p.drawPath(can.subtracted(gaps));
    p.restore();
}

void close(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.16));
    p.drawLine(at(b, 0.2, 0.2), at(b, 0.8, 0.8));
    p.drawLine(at(b, 0.8, 0.2), at(b, 0.2, 0.8));
    p.restore();
}

void undo(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    // The shaft comes from the lower right, bends over the top and heads back to the left.
    QPainterPath shaft;
    shaft.moveTo(at(b, 0.86, 0.86));
    shaft.cubicTo(at(b, 0.98, 0.5), at(b, 0.78, 0.22), at(b, 0.46, 0.24));
    shaft.lineTo(at(b, 0.3, 0.24));
    p.setPen(kit::roundPen(ink, u * 0.14));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    p.setPen(kit::roundPen(ink, u * 0.06));
    p.setBrush(ink);
    // In a square box the head runs from 0.04 to 0.34 with its notch at 0.256. The shaft ends at
    // 0.3 and its round cap reaches 0.23, which fills the notch without coming near the tip.
    p.drawPath(arrowHead(at(b, 0.04, 0.24), 180, u * 0.3));
    p.restore();
}

void redo(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    const QPointF c = b.center();
    p.translate(c);
    // Mirrors around the vertical line through the box's centre and lets undo() draw, so a change
    // to undo() shows here as well.
    p.scale(-1, 1);
    p.translate(-c);
    undo(p, b, ink);
    p.restore();
}

void plus(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.2));
    p.drawLine(at(b, 0.5, 0.14), at(b, 0.5, 0.86));
    p.drawLine(at(b, 0.14, 0.5), at(b, 0.86, 0.5));
    p.restore();
}

void check(QPainter& p, const QRectF& b, const QColor& ink) {
    p.save();
    p.setPen(kit::roundPen(ink, unit(b) * 0.16));
    QPainterPath path;
    path.moveTo(at(b, 0.14, 0.54));
    path.lineTo(at(b, 0.4, 0.8));
    path.lineTo(at(b, 0.88, 0.2));
    p.drawPath(path);
    p.restore();
}

void playersDelete(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    ring(p, at(b, 0.36, 0.4), u * 0.24, ink, u * 0.09);
    p.setPen(QPen(ink, u * 0.09));
    // ring() has left the brush empty, so this inner circle is a thick outline with a small hole
    // in it.
    p.drawEllipse(at(b, 0.36, 0.4), u * 0.08, u * 0.08);
    // A small cross badge in the corner.
    const QPointF badge = at(b, 0.74, 0.72);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::kRedTop);
    p.drawEllipse(badge, u * 0.22, u * 0.22);
    p.restore();
    // The cross gets a box of 0.32 units around the badge's centre. Its arms reach 0.096 units out
    // in x and y, well inside the badge radius of 0.22. It comes last so that it lies on top of
    // the badge.
    close(p, QRectF(badge.x() - u * 0.16, badge.y() - u * 0.16, u * 0.32, u * 0.32), Qt::white);
}

void routesDelete(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    p.setPen(kit::roundPen(ink, u * 0.09));
    p.setBrush(Qt::NoBrush);
    QPainterPath route;
    route.moveTo(at(b, 0.12, 0.9));
    route.lineTo(at(b, 0.12, 0.45));
    route.lineTo(at(b, 0.5, 0.14));
    p.drawPath(route);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The angle follows the route's last leg, which rises 0.31 over 0.38, about 39 degrees. It is
    // negative because y points down; moving the leg's points means adjusting the angle too.
    p.drawPath(arrowHead(at(b, 0.62, 0.04), -39, u * 0.26));
    const QPointF badge = at(b, 0.74, 0.72);
    p.setBrush(kit::kRedTop);
    p.drawEllipse(badge, u * 0.22, u * 0.22);
    p.restore();
    close(p, QRectF(badge.x() - u * 0.16, badge.y() - u * 0.16, u * 0.32, u * 0.32), Qt::white);
}

// Route tools: a player ring at the bottom left and the route's own line and tip.
namespace {

// Sets pen and brush without saving them. The route tools call it inside their own save(), and
// some rely on the empty brush it leaves, which keeps their open routes from being filled.
void toolPlayer(QPainter& p, const QRectF& b, const QColor& ink) {
    ring(p, at(b, 0.2, 0.82), unit(b) * 0.13, ink, unit(b) * 0.07);
}

}  // namespace

void normalLine(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    toolPlayer(p, b, ink);
    p.setPen(kit::roundPen(ink, u * 0.08));
    QPainterPath route;
    route.moveTo(at(b, 0.2, 0.66));
    // The first control point lies straight above the start, so the route leaves the player
    // upwards; the second is almost level with the end, so the curve runs nearly flat into an
    // arrowhead at angle 0.
    route.cubicTo(at(b, 0.2, 0.3), at(b, 0.45, 0.22), at(b, 0.74, 0.2));
    p.drawPath(route);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(arrowHead(at(b, 0.94, 0.2), 0, u * 0.24));
    p.restore();
}

void tLine(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    toolPlayer(p, b, ink);
    p.setPen(kit::roundPen(ink, u * 0.08));
    p.drawLine(at(b, 0.2, 0.66), at(b, 0.2, 0.4));
    p.drawLine(at(b, 0.2, 0.4), at(b, 0.66, 0.24));
    // The block: a bar across the end of the line.
    p.setPen(kit::roundPen(ink, u * 0.12));
    const QPointF end = at(b, 0.7, 0.23);
    // Half of the bar, at right angles to the last leg: the leg runs (0.46, -0.16) and the product
    // with (0.08, 0.22) is almost zero. A new slope for the leg needs a new vector here.
    const QPointF across(u * 0.08, u * 0.22);
    p.drawLine(end - across, end + across);
    p.restore();
}

void motionLine(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    toolPlayer(p, b, ink);
    QPen dash(ink, u * 0.08, Qt::CustomDashLine, Qt::FlatCap);
    dash.setDashPattern({1.6, 1.1});
    p.setPen(dash);
    p.drawLine(at(b, 0.34, 0.82), at(b, 0.78, 0.82));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(arrowHead(at(b, 0.96, 0.82), 0, u * 0.22));
    // Motion happens before the snap: a small "pre" tick above.
    p.setPen(kit::roundPen(ink, u * 0.06));
    // drawArc() takes sixteenths of a degree, counterclockwise from three o'clock: 30 to 150
    // degrees, the upper part of the ellipse.
    p.drawArc(QRectF(at(b, 0.3, 0.3), at(b, 0.8, 0.7)), 30 * 16, 120 * 16);
    p.restore();
}

void shootLine(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    toolPlayer(p, b, ink);
    p.setPen(kit::roundPen(ink, u * 0.06));
    QPainterPath wave;
    const QPointF start = at(b, 0.2, 0.66);
    wave.moveTo(start);
    wave.lineTo(at(b, 0.2, 0.56));
    const int n = 24;
    for (int i = 1; i <= n; ++i) {
        const qreal t = qreal(i) / n;
        const QPointF along = at(b, 0.2 + 0.56 * t, 0.56 - 0.36 * t);
        // Two full waves over the route. The sine is zero at t = 1, so the wave ends on its axis
        // where the arrowhead takes over; at i = 3, t is 1/8 and the offset peaks at 0.07 units.
        const qreal off = std::sin(t * 4 * M_PI) * u * 0.07;
        // (0.54, 0.84) is the unit vector at right angles to the route's direction (0.56, -0.36),
        // so the wave swings evenly to both sides of it.
        wave.lineTo(along + QPointF(off * 0.54, off * 0.84));
    }
    p.drawPath(wave);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(arrowHead(at(b, 0.9, 0.12), -33, u * 0.2));
    p.restore();
}

void zoneLine(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    toolPlayer(p, b, ink);
    p.setPen(kit::roundPen(ink, u * 0.08));
    p.drawLine(at(b, 0.28, 0.7), at(b, 0.56, 0.38));
    QColor fill = ink;
    // Replaces the ink's own alpha. The end of the line lies inside the ellipse and shows through
    // the pale fill.
    fill.setAlphaF(0.35);
    p.setBrush(fill);
    p.setPen(QPen(ink, u * 0.07));
    p.drawEllipse(at(b, 0.64, 0.28), u * 0.3, u * 0.16);
    p.restore();
}

void passMode(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    // The flight of the ball: a dotted arc from the passer to the receiver.
    QPen dots(ink, u * 0.07, Qt::CustomDashLine, Qt::RoundCap);
    // The dash is only a tenth of the pen width, so the round caps turn it into a dot. Dots follow
    // each other every 1.9 pen widths, about 0.13 units.
    dots.setDashPattern({0.1, 1.8});
    p.setPen(dots);
    QPainterPath arc;
    arc.moveTo(at(b, 0.16, 0.86));
    arc.quadTo(at(b, 0.3, 0.2), at(b, 0.72, 0.3));
    p.drawPath(arc);
    // The ball at the end of its flight.
    p.translate(at(b, 0.7, 0.3));
    p.rotate(-30);
    QPainterPath ball;
    const qreal len = u * 0.3, h = u * 0.17;
    ball.moveTo(-len, 0);
    // A quadratic curve reaches only half the height of its control point, so 1.9 h bulges the
    // ball by 0.95 h on each side.
    ball.quadTo(0, -h * 1.9, len, 0);
    ball.quadTo(0, h * 1.9, -len, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(ball);
    p.setPen(QPen(QColor(0, 0, 0, 160), u * 0.04));
    p.drawLine(QPointF(-len * 0.35, 0), QPointF(len * 0.35, 0));
    for (qreal x : {-0.2, 0.0, 0.2})
        p.drawLine(QPointF(len * x, -h * 0.3), QPointF(len * x, h * 0.3));
    p.restore();
}

void playerSettings(QPainter& p, const QRectF& b, const QColor& ink) {
    const qreal u = unit(b);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(at(b, 0.38, 0.42), u * 0.3, u * 0.3);
    // Three colour dots: the palette of the player settings.
    const QColor dots[] = {kit::kAccent, QColor(60, 130, 230), QColor(220, 50, 50)};
    const QPointF spots[] = {at(b, 0.78, 0.22), at(b, 0.86, 0.52), at(b, 0.74, 0.8)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(ink);
        // A disc of ink goes under each colour dot; the smaller dot on top leaves a rim of 0.035
        // units.
        p.drawEllipse(spots[i], u * 0.12, u * 0.12);
        p.setBrush(dots[i]);
        p.drawEllipse(spots[i], u * 0.085, u * 0.085);
    }
    p.restore();
}

void menuButton(QPainter& p, const QRectF& r, const QString& label, Icon icon, bool pressed,
                Qt::Edge attached) {
    // The side menus stand 5 units over the screen edge they hang from: the panel runs flat
    // into that edge and the icon and label keep clear of it.
    constexpr qreal kRadius = 8;
    constexpr qreal kBeyondEdge = 5;
    const bool left = attached == Qt::LeftEdge;
    // The part of the button that is visible on the screen. An edge other than the left one is
    // treated as the right.
    const QRectF shown = r.adjusted(left ? kBeyondEdge : 0, 0, left ? 0 : -kBeyondEdge, 0);
    p.save();
    // The panel is drawn 8 units, its corner radius, past the attached side, and the clip cuts
    // that part off. The rounded corners there vanish while those on the free side stay.
    p.setClipRect(r);
    kit::panel(p, r.adjusted(left ? -kRadius : 1, 1, left ? -1 : kRadius, -1), kRadius,
               pressed ? kit::Tone::Accent : kit::Tone::Charcoal);
    p.restore();
    const QColor ink = pressed ? QColor(26, 26, 26) : kit::kText;
    const qreal side = r.height() * 0.56;
    const QRectF iconBox(shown.left() + 12, r.center().y() - side / 2, side, side);
    // The icon may be null; its space stays reserved, so labels line up with or without one.
    if (icon) icon(p, iconBox, pressed ? ink : kit::kAccent);
    // The 26 units are the gap of 12 before the text plus 14 kept free behind it. For a 200 by 50
    // button on the left edge the icon covers 17 to 45 and the text 57 to 186.
    const QRectF textBox(iconBox.right() + 12, r.top(), shown.right() - iconBox.right() - 26,
                         r.height());
    // Long labels step down in size rather than run off the button.
    int size = 16;
    // Stops at size 11 even if the label is still too wide, so very long labels can exceed the
    // text box.
    while (size > 11 && QFontMetricsF(kit::font(size)).horizontalAdvance(label) > textBox.width())
        --size;
    kit::text(p, textBox, label, kit::font(size), ink, Qt::AlignLeft | Qt::AlignVCenter, !pressed);
}

}  // namespace icons
