// The title screen, its promotional line and the app icon of the splash screen.
#include <cmath>
#include <QPainterPath>
#include <QRadialGradient>

#include "field_art.h"
#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace {

// A chalk play on the field plane: an offensive set and two routes in orange.
void paintPlayDiagram(QPainter& p) {
    const QPen chalk = kit::roundPen(QColor(255, 255, 255, 230), 6);
    const QPen route = kit::roundPen(kit::kAccent, 7);
    // Heights are given relative to this line, so moving it moves the whole play. Smaller y is
    // downfield: the offence stands at positive offsets, the defenders at negative ones. The x
    // values assume a field 1024 units wide.
    const qreal los = 400;
    p.setPen(chalk);
    p.setBrush(Qt::NoBrush);
    for (int i = -2; i <= 2; ++i) p.drawEllipse(QPointF(512 + i * 62, los + 26), 20, 20);
    p.drawEllipse(QPointF(512, los + 110), 20, 20);
    p.drawEllipse(QPointF(160, los + 26), 20, 20);
    p.drawEllipse(QPointF(860, los + 40), 20, 20);
    // Defenders as crosses.
    for (QPointF d : {QPointF(420, los - 70), QPointF(600, los - 70), QPointF(200, los - 150),
                      QPointF(820, los - 160), QPointF(512, los - 240)}) {
        p.drawLine(d + QPointF(-14, -14), d + QPointF(14, 14));
        p.drawLine(d + QPointF(14, -14), d + QPointF(-14, 14));
    }
    p.setPen(route);
    QPainterPath post;
    // Each route starts at the rim of its player: this circle is centred 26 below the line with
    // radius 20, so its top is at 6 and the route begins at 4, within the stroke.
    post.moveTo(160, los + 4);
    post.lineTo(160, los - 170);
    post.lineTo(330, los - 330);
    p.drawPath(post);
    QPainterPath slant;
    slant.moveTo(860, los + 18);
    slant.lineTo(860, los - 60);
    slant.lineTo(650, los - 230);
    p.drawPath(slant);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::kAccent);
    // Builds a triangle along the direction from the second point to the first, reaching 10 units
    // past the tip to cover the round end of the line. It uses the pen and brush set just above.
    auto head = [&](QPointF tip, QPointF from) {
        const QPointF d = (tip - from) / std::hypot(tip.x() - from.x(), tip.y() - from.y());
        const QPointF side(-d.y(), d.x());
        QPainterPath h;
        h.moveTo(tip + d * 10);
        h.lineTo(tip - d * 22 + side * 16);
        h.lineTo(tip - d * 22 - side * 16);
        h.closeSubpath();
        p.drawPath(h);
    };
    // These points repeat the last leg of each route, so a change to a route must be made here
    // too.
    head(QPointF(330, los - 330), QPointF(160, los - 170));
    head(QPointF(650, los - 230), QPointF(860, los - 60));
    // The pass: a dotted arc from the quarterback to the post.
    QPen dots(QColor(255, 255, 255, 200), 5, Qt::CustomDashLine, Qt::RoundCap);
    // Dash lengths count in pen widths: at width 5 a dash is 0.5 long and a gap 13. The round caps
    // turn each tiny dash into a dot.
    dots.setDashPattern({0.1, 2.6});
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    QPainterPath pass;
    pass.moveTo(512, los + 90);
    pass.quadTo(360, los - 300, 318, los - 318);
    p.drawPath(pass);
}

void paintHomeScreen(QPainter& p, QSizeF s) {
    // Reads the output scale from the painter, so the flat image has as many pixels as the target,
    // 2048 x 1536 for the twin, and stays sharp. This relies on the painter being scaled but not
    // rotated.
    const qreal scale = p.transform().m11();
    // The field is drawn flat first, then laid down in perspective across the lower screen.
    QImage flat(QSize(1024, 768) * scale, QImage::Format_ARGB32_Premultiplied);
    flat.fill(Qt::transparent);
    {
        // The inner block ends this painter before the flat image is drawn onto the screen.
        QPainter fp(&flat);
        fp.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        fp.scale(scale, scale);
        field_art::paintField(fp, QSizeF(1024, 768), field_art::passView(true),
                              field_art::Surface::Grass);
        paintPlayDiagram(fp);
    }
    // Covers the whole picture, as a JPEG needs, since the field leaves the upper part free.
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(14, 16, 18));
    QTransform plane;
    QPolygonF from;
    from << QPointF(0, 0) << QPointF(flat.width(), 0) << QPointF(flat.width(), flat.height())
         << QPointF(0, flat.height());
    QPolygonF to;
    // The corners must follow the order of the first polygon. The far edge is 452 wide at y 306
    // and the near edge 1916 wide at y 920, both centred on 512. The near edge lies below the
    // 768-unit screen, so the field runs off the picture.
    to << QPointF(286, 306) << QPointF(738, 306) << QPointF(1470, 920) << QPointF(-446, 920);
    QTransform::quadToQuad(from, to, plane);
    p.save();
    // Combined with the present transform instead of replacing it, so the output scale still
    // applies. The source corners are pixels of the flat image, the target corners screen units.
    p.setTransform(plane, true);
    p.drawImage(QPointF(0, 0), flat);
    p.restore();

    // Night sky fading into the far end of the field, stadium lights, a vignette.
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 360));
    // The sky stays nearly opaque down to y 288 and is gone at 360, which softens the hard far
    // edge of the field at 306.
    sky.setColorAt(0, QColor(10, 12, 16));
    sky.setColorAt(0.8, QColor(18, 22, 28, 235));
    sky.setColorAt(1, QColor(18, 22, 28, 0));
    p.fillRect(QRectF(0, 0, s.width(), 360), sky);
    for (qreal x : {140.0, 884.0}) {
        QRadialGradient glow(QPointF(x, 60), 260);
        glow.setColorAt(0, QColor(255, 240, 200, 70));
        glow.setColorAt(1, QColor(255, 240, 200, 0));
        p.fillRect(QRectF(QPointF(0, 0), s), glow);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 250, 230));
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawEllipse(QPointF(x - 25 + i * 10, 52 + j * 10), 3.2, 3.2);
    }
    // Clear up to 0.55 x 700 = 385 units from its centre, then darker towards the corners. It is
    // painted before the title, so the lettering keeps its full brightness.
    QRadialGradient vignette(QPointF(512, 420), 700);
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor(0, 0, 0, 170));
    p.fillRect(QRectF(QPointF(0, 0), s), vignette);

    kit::wordmark(p, QRectF(172, 118, 680, 110));
    p.fillRect(QRectF(352, 244, 320, 3), kit::kAccent);
    kit::text(p, QRectF(0, 256, s.width(), 36), u"The virtual playbook for football coaches"_s,
              kit::font(22, false), kit::kText);
    // A darker band where the promotional line fades in, 160 units below the centre.
    QLinearGradient band(QPointF(0, 490), QPointF(0, 600));
    // Darkest at y 545, which matches the line's place at 384 + 160 = 544.
    band.setColorAt(0, QColor(0, 0, 0, 0));
    band.setColorAt(0.5, QColor(0, 0, 0, 90));
    band.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 490, s.width(), 110), band);
}

void paintScreenFlash(QPainter& p, QSizeF s) {
    const QStringList parts{u"Draw it."_s, u"Run it."_s, u"Share it."_s};
    const QFont f = kit::font(24);
    const QFontMetricsF fm(f);
    const qreal dot = 22;
    qreal total = 0;
    // The widths are added up first because the row is centred as a whole. Three parts have two
    // dots between them, so 44 units are added.
    for (const QString& part : parts) total += fm.horizontalAdvance(part);
    total += dot * (parts.size() - 1);
    qreal x = (s.width() - total) / 2;
    for (int i = 0; i < parts.size(); ++i) {
        const qreal w = fm.horizontalAdvance(parts[i]);
        // The box is two units wider than the measured text to leave some slack; x moves on by the
        // measured width alone, so the centring holds.
        kit::text(p, QRectF(x, 0, w + 2, s.height()), parts[i], f, kit::kText,
                  Qt::AlignLeft | Qt::AlignVCenter);
        x += w;
        // No dot follows the last part, in line with the total computed above.
        if (i + 1 < parts.size()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::kAccent);
            p.drawEllipse(QPointF(x + dot / 2, s.height() / 2 + 1), 3.5, 3.5);
            x += dot;
        }
    }
}

void paintAppIcon(QPainter& p, QSizeF s) {
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(2, 2, -2, -2);
    const qreal radius = s.width() * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(kit::vertical(r, QColor(62, 68, 76), QColor(22, 24, 28)));
    p.drawRoundedRect(r, radius, radius);
    // A "V" drawn as a route: up from the player, then cutting, with an arrow tip.
    const qreal u = s.width() / 144;
    p.setPen(kit::roundPen(kit::kAccent, 16 * u));
    QPainterPath v;
    v.moveTo(34 * u, 34 * u);
    v.lineTo(72 * u, 104 * u);
    v.lineTo(104 * u, 44 * u);
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
    QPainterPath head;
    // The right arm of the V ends at (104, 44), inside this triangle, so line and head join
    // without a gap. The thin pen of the same colour rounds the corners.
    head.moveTo(114 * u, 22 * u);
    head.lineTo(118 * u, 56 * u);
    head.lineTo(88 * u, 40 * u);
    head.closeSubpath();
    p.setPen(kit::roundPen(kit::kAccent, 4 * u));
    p.setBrush(kit::kAccent);
    p.drawPath(head);
    p.setPen(QPen(Qt::white, 6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(34 * u, 110 * u), 12 * u, 12 * u);
}

}  // namespace

// The file extension decides the format: the .jpg name makes the title screen an opaque JPEG,
// while the other two are PNGs with transparency. The icon is written once, at 144 x 144.
Pictures promoPictures() {
    return {
        {u"images/promotional/homeScreen.jpg"_s, {1024, 768}, paintHomeScreen},
        {u"images/promotional/screenFlash.png"_s, {525, 37}, paintScreenFlash},
        // The splash screen's hot spot names the double-size icon itself: no twin.
        {u"Icon-72@2x.png"_s, {144, 144}, paintAppIcon, false},
    };
}
