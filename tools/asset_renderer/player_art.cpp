// Player pictures and route tips. Everything the app tints is light artwork on transparency:
// the app multiplies it by the player's or the route's colour.
#include <cmath>
#include <QPainterPath>

#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace {

// White takes a multiplied tint unchanged, so the app's colour shows exactly.
const QColor kArt(255, 255, 255);
// Multiplying by this leaves about four fifths of the tint, which gives outlines a slightly darker
// tone of the same colour.
const QColor kArtShade(200, 203, 208);

// Sizes and centres the text by its drawn outline, not by font metrics, so letters sit optically
// in the middle. The transform calls apply in reverse: the outline's centre moves to the origin,
// is scaled, then moves to the target. An outline 70 high with a wanted height of 21 gets scale
// 0.3. The text must have a visible outline, since its height is the divisor.
QPainterPath centredText(const QString& s, qreal height, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, kit::font(100), s);
    const QRectF br = path.boundingRect();
    const qreal scale = height / br.height();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(scale, scale);
    t.translate(-br.center().x(), -br.center().y());
    return t.map(path);
}

// The player disc: white with a soft rim and a shadow, so that any tint keeps its edge.
void paintCircle(QPainter& p, QSizeF s) {
    // The half unit upwards and the smaller radius leave room for the shadow. At 38 x 38 the
    // radius is 17.5 and the shadow ends at 18.5 + 1.2 + 17.5 = 37.2, just inside the picture.
    const QPointF c(s.width() / 2, s.height() / 2 - 0.5);
    const qreal r = std::min(s.width(), s.height()) / 2 - 1.5;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(c + QPointF(0, 1.2), r, r);
    // The gradient starts up and to the left of the centre, so the disc looks lit from there and
    // is darkest at its lower right rim.
    QRadialGradient g(c - QPointF(r * 0.25, r * 0.35), r * 1.3);
    g.setColorAt(0, kArt);
    g.setColorAt(0.75, QColor(246, 246, 246));
    g.setColorAt(1, QColor(214, 216, 220));
    p.setBrush(g);
    p.setPen(QPen(QColor(150, 152, 158), 1.2));
    p.drawEllipse(c, r, r);
    p.restore();
}

void paintReferee(QPainter& p, QSizeF s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    const qreal r = s.width() / 2 - 1.5;
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    p.save();
    // The shirt is drawn as plain full-height rectangles, and this clip gives them their round
    // outline.
    p.setClipPath(disc);
    p.fillRect(QRectF(QPointF(0, 0), s), kArt);
    // The striped shirt of an official.
    for (int i = -3; i <= 3; ++i)
        p.fillRect(QRectF(c.x() + i * 6.2 - 1.8, 0, 3.6, s.height()), QColor(20, 20, 20));
    // The clip must go before the rim is drawn, or the outer half of its stroke would be cut off.
    p.restore();
    p.setPen(QPen(QColor(20, 20, 20), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // A whistle on a cord.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawRoundedRect(QRectF(c.x() - 6, c.y() + 3, 12, 7), 3.5, 3.5);
    p.setBrush(kArt);
    p.drawEllipse(QPointF(c.x() - 2, c.y() + 6.5), 2, 2);
}

void paintFootball(QPainter& p, QSizeF s) {
    const QPointF c(s.width() / 2, s.height() / 2);
    // The margins hold the outline and the shadow. At 40 x 30 the ball reaches 18.5 to each side
    // and about 13 up and down.
    const qreal len = s.width() / 2 - 1.5, h = s.height() / 2 - 2;
    QPainterPath ball;
    ball.moveTo(c.x() - len, c.y());
    // A cubic with both control points at the same height rises to three quarters of it, so 1.35 h
    // gives a peak of about 1.01 h.
    ball.cubicTo(c.x() - len * 0.55, c.y() - h * 1.35, c.x() + len * 0.55, c.y() - h * 1.35,
                 c.x() + len, c.y());
    ball.cubicTo(c.x() + len * 0.55, c.y() + h * 1.35, c.x() - len * 0.55, c.y() + h * 1.35,
                 c.x() - len, c.y());
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawPath(ball.translated(0, 1.2));
    QRadialGradient g(c - QPointF(len * 0.3, h * 0.5), len * 1.2);
    g.setColorAt(0, QColor(176, 96, 46));
    g.setColorAt(1, QColor(104, 48, 18));
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 26, 8), 1));
    p.drawPath(ball);
    // The stripes are straight lines over the full height, and the clip ends them on the curved
    // edge. The restore below lifts it again before the laces.
    p.setClipPath(ball);
    // White stripes near both points.
    p.setPen(QPen(QColor(250, 250, 250), 2));
    for (qreal side : {-1.0, 1.0})
        p.drawLine(QPointF(c.x() + side * len * 0.62, c.y() - h),
                   QPointF(c.x() + side * len * 0.62, c.y() + h));
    p.restore();
    // Laces.
    p.setPen(kit::roundPen(QColor(250, 250, 250), 1.6));
    p.drawLine(QPointF(c.x() - len * 0.32, c.y()), QPointF(c.x() + len * 0.32, c.y()));
    // The cross stitches lie at up to 0.28 of the half length, inside the seam line, which runs to
    // 0.32.
    for (int i = -2; i <= 2; ++i) {
        const qreal x = c.x() + i * len * 0.14;
        p.drawLine(QPointF(x, c.y() - h * 0.32), QPointF(x, c.y() + h * 0.32));
    }
}

void paintCone(QPainter& p, QSizeF s) {
    const qreal w = s.width(), h = s.height();
    p.save();
    p.setPen(Qt::NoPen);
    // Square base seen slightly from above.
    p.setBrush(QColor(0, 0, 0, 70));
    // Drawn from back to front: shadow, base, then body. The body reaches down to h - 8 while the
    // base starts at h - 10, so the overlap leaves no gap between them.
    p.drawRoundedRect(QRectF(3, h - 9, w - 6, 7), 2, 2);
    p.setBrush(QColor(220, 84, 12));
    p.drawRoundedRect(QRectF(4, h - 10, w - 8, 6), 2, 2);
    QPainterPath body;
    body.moveTo(w / 2 - 3, 3);
    body.lineTo(w / 2 + 3, 3);
    body.lineTo(w - 9, h - 8);
    body.lineTo(9, h - 8);
    body.closeSubpath();
    QLinearGradient g(QPointF(9, 0), QPointF(w - 9, 0));
    g.setColorAt(0, QColor(255, 150, 40));
    g.setColorAt(0.45, QColor(255, 120, 20));
    g.setColorAt(1, QColor(200, 70, 8));
    p.setBrush(g);
    p.drawPath(body);
    // The reflective band.
    p.setClipPath(body);
    // A plain rectangle across the full width; the clip to the body gives it the cone's slanted
    // sides.
    p.fillRect(QRectF(0, h * 0.42, w, h * 0.16), QColor(250, 250, 250));
    p.restore();
}

// The offensive line of the palette: five linemen, the centre as a square.
void paintOffensiveLine(QPainter& p, QSizeF s) {
    const QString letters[] = {u"T"_s, u"G"_s, u"C"_s, u"G"_s, u"T"_s};
    // At 130 x 40 a slot is 26 wide and the radius 11.5, which leaves 3 units between neighbours
    // before their outlines. The smaller of slot and height counts, so the shapes fit both ways.
    const qreal slot = s.width() / 5, r = std::min(slot, s.height()) / 2 - 1.5;
    for (int i = 0; i < 5; ++i) {
        const QPointF c(slot * (i + 0.5), s.height() / 2);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 80));
        p.drawEllipse(c + QPointF(0, 1.2), r, r);
        p.setPen(QPen(QColor(150, 152, 158), 1.2));
        p.setBrush(kArt);
        if (i == 2) {
            p.drawRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 3, 3);
        } else {
            p.drawEllipse(c, r, r);
        }
        p.restore();
        // The letter is placed by its outline, so it is centred in circle and square alike, and
        // its height of 0.95 r leaves a margin all round.
        p.fillPath(centredText(letters[i], r * 0.95, c), QColor(40, 40, 44));
    }
}

// A plain square without outline or shadow, unlike the disc. At 38 x 38 its side is about 27.4.
void paintCenter(QPainter& p, QSizeF s) {
    const qreal side = std::min(s.width(), s.height()) * 0.72;
    p.setPen(Qt::NoPen);
    p.setBrush(kArt);
    p.drawRoundedRect(QRectF(s.width() / 2 - side / 2, s.height() / 2 - side / 2, side, side),
                      side * 0.12, side * 0.12);
}

// "O" with a motion arrow: the receiver who goes in motion to one side.
void paintOffenseSide(QPainter& p, QSizeF s, bool toLeft) {
    p.save();
    // Mirrors the painter about the vertical middle, so the code below needs to know just the
    // right-hand form. At width 38 the ring's centre moves from x 14.44 to 23.56.
    if (toLeft) {
        p.translate(s.width(), 0);
        p.scale(-1, 1);
    }
    const QPointF c(s.width() * 0.38, s.height() / 2);
    const qreal r = s.height() * 0.3;
    // A wider, translucent black ring lies under the white one. Black stays black under a
    // multiplied tint, so the ring keeps an edge on light ground.
    p.setPen(QPen(QColor(0, 0, 0, 90), 4.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c + QPointF(0, 1), r, r);
    p.setPen(QPen(kArt, 4));
    p.drawEllipse(c, r, r);
    p.setPen(kit::roundPen(kArt, 3));
    // The line ends inside the arrow head, whose back is at width - 9, so its round cap stays
    // hidden.
    p.drawLine(QPointF(c.x() + r + 3, c.y()), QPointF(s.width() - 7, c.y()));
    QPainterPath head;
    head.moveTo(s.width() - 1.5, c.y());
    head.lineTo(s.width() - 9, c.y() - 6);
    head.lineTo(s.width() - 9, c.y() + 6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kArt);
    p.drawPath(head);
    p.restore();
}

// A slanting lineman: a bold letter with a thick arrow towards the side he slants to,
// downfield. The field shows it at half its size inside the circle, so every stroke is heavy.
void paintSlant(QPainter& p, QSizeF s, const QString& letter, bool toLeft) {
    const qreal w = s.width(), h = s.height();
    // The letter is drawn before the painter is mirrored, or it would come out reversed. Its
    // position is therefore mirrored by hand: 0.64 is 1 - 0.36.
    p.fillPath(centredText(letter, h * 0.6, QPointF(toLeft ? w * 0.64 : w * 0.36, h * 0.36)), kArt);
    p.save();
    if (toLeft) {
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    const QPointF from(w * 0.5, h * 0.62), to(w * 0.95, h * 0.95);
    // A unit vector along the arrow; side is the same vector turned by a right angle. The head is
    // built from these two, so changing the end points turns it with the shaft. The points must
    // differ, since their distance is the divisor.
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF side(-dir.y(), dir.x());
    const QPointF base = to - dir * w * 0.3;
    p.setPen(kit::roundPen(kArt, w * 0.13));
    // The shaft runs slightly past the back of the head, so that no seam shows where they meet.
    p.drawLine(from, base + dir * w * 0.05);
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(base + side * w * 0.2);
    head.lineTo(base - side * w * 0.2);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kArt);
    p.drawPath(head);
    p.restore();
}

// Route tips point up the screen at rotation 0; the app turns them along the route.
void paintArrowTip(QPainter& p, QSizeF s, qreal notch) {
    const qreal w = s.width(), h = s.height();
    QPainterPath head;
    head.moveTo(w / 2, 1);
    head.lineTo(w - 1.5, h - 2);
    // The notch is the share of the height at which the back edge dips in. With 0.74 at 24 units
    // it lies at 17.8, well above the corners at 22. With 0.86 at 18 units it lies at 15.5 against
    // 16, so the back is almost flat.
    head.lineTo(w / 2, h * notch);
    head.lineTo(1.5, h - 2);
    head.closeSubpath();
    p.setPen(QPen(kArtShade, 0.8));
    p.setBrush(kArt);
    p.drawPath(head);
}

void paintTTip(QPainter& p, QSizeF s) {
    p.setPen(QPen(kArtShade, 0.8));
    p.setBrush(kArt);
    // The inset of 1 keeps the outline, 0.4 to each side of the edge, inside the picture.
    p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 2, 2);
}

void paintZone(QPainter& p, QSizeF s) {
    // The inset of 2 holds the outer half of the 3-unit stroke. The filling is about one third
    // opaque, so the field shows through.
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
    p.setPen(QPen(kArt, 3));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(r);
}

// Takes the bare name and adds folder and extension. The twin flag keeps its default, so each
// picture made here is also written at double size.
Picture playerPicture(const char* type, QSize size, std::function<void(QPainter&, QSizeF)> paint) {
    return {u"images/players/"_s + QLatin1String(type) + u".png"_s, size, std::move(paint)};
}

}  // namespace

// Painters that need a letter or a direction are wrapped in lambdas, because a picture's paint
// function takes just the painter and the size.
Pictures playerPictures() {
    const QSize player(38, 38);
    return {
        playerPicture("circle", player, paintCircle),
        playerPicture("referee", player, paintReferee),
        // The ball is shown at 40 x 30 in pass mode and 38 x 30 in the palette.
        playerPicture("football", {40, 30}, paintFootball),
        playerPicture("cone", player, paintCone),
        playerPicture("o-line", {130, 40}, paintOffensiveLine),
        playerPicture("center", player, paintCenter),
        playerPicture("o-left", player,
                      [](QPainter& p, QSizeF s) { paintOffenseSide(p, s, true); }),
        playerPicture("o-right", player,
                      [](QPainter& p, QSizeF s) { paintOffenseSide(p, s, false); }),
        playerPicture("slant-left-E", player,
                      [](QPainter& p, QSizeF s) { paintSlant(p, s, u"E"_s, true); }),
        playerPicture("slant-left-T", player,
                      [](QPainter& p, QSizeF s) { paintSlant(p, s, u"T"_s, true); }),
        playerPicture("slant-right-E", player,
                      [](QPainter& p, QSizeF s) { paintSlant(p, s, u"E"_s, false); }),
        playerPicture("slant-right-T", player,
                      [](QPainter& p, QSizeF s) { paintSlant(p, s, u"T"_s, false); }),
    };
}

Pictures routePictures() {
    // Unlike playerPicture, this expects the extension as part of the name.
    auto tip = [](const char* name, QSize size, std::function<void(QPainter&, QSizeF)> paint) {
        return Picture{u"images/routes/"_s + QLatin1String(name), size, std::move(paint)};
    };
    return {
        tip("V_1.png", {24, 24}, [](QPainter& p, QSizeF s) { paintArrowTip(p, s, 0.74); }),
        // The shoot tip ends a wave: a fuller head reads better at its small size.
        tip("V_11.png", {18, 18}, [](QPainter& p, QSizeF s) { paintArrowTip(p, s, 0.86); }),
        tip("t_tip1.png", {28, 8}, paintTTip),
        tip("flatZone.png", {64, 32}, paintZone),
    };
}
