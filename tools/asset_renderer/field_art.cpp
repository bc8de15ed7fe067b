#include "field_art.h"

#include <cmath>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace field_art {

namespace {

// The field rectangle of the editor: players stand inside it and the toolbars frame it.
constexpr double kLeft = 28, kTop = 54, kWidth = 969;  // 969 x 646 units
constexpr double kCentreX = kLeft + kWidth / 2;
// Between the defensive line (y 337) and the offensive line (y 390) of the formations.
constexpr double kScrimmageY = 364;
constexpr double kFieldWidthYards = 160.0 / 3.0;  // 53 1/3 yards from sideline to sideline
constexpr double kHashFromSideline = 20.0;        // college hash marks, 60 feet in
constexpr double kNumbersFromSideline = 10.0;     // the bottom of the numbers; tops 2 yards further

struct Ink {
    QColor line, number, hatch, post, letters, lettersRim;
};

Ink inkFor(Surface s) {
    const QColor chalk(255, 255, 255, 225);
    switch (s) {
        case Surface::Grass:
            return {.line = QColor(255, 255, 255, 235),
                    .number = QColor(255, 255, 255, 235),
                    .hatch = QColor(255, 255, 255, 40),
                    .post = QColor(255, 214, 40),
                    .letters = QColor(28, 32, 38, 150),
                    .lettersRim = QColor(255, 255, 255, 190)};
        case Surface::Paper:
            return {.line = QColor(40, 40, 40),
                    .number = QColor(40, 40, 40),
                    .hatch = QColor(40, 40, 40, 70),
                    .post = QColor(40, 40, 40),
                    .letters = QColor(0, 0, 0, 0),
                    .lettersRim = QColor(40, 40, 40, 150)};
        case Surface::Board:
        case Surface::LinesOnly:
            break;
    }
    return {.line = chalk,
            .number = chalk,
            .hatch = QColor(255, 255, 255, 55),
            .post = chalk,
            .letters = QColor(0, 0, 0, 0),
            .lettersRim = QColor(255, 255, 255, 130)};
}

// Maps field positions to content units: d yards from the top goal line, s yards from the
// left sideline.
struct Mapper {
    View view;
    double topYard;  // the yard at the top edge of the field rectangle

    explicit Mapper(const View& v) : view(v) {
        topYard = v.endzone ? -10.6 : v.losYard - (kScrimmageY - kTop) / v.unitsPerYard;
    }
    double y(double d) const { return kTop + (d - topYard) * view.unitsPerYard; }
    double x(double s) const { return kCentreX + (s - kFieldWidthYards / 2) * view.unitsPerYard; }
    double yards(double u) const { return u * view.unitsPerYard; }
    double firstYard() const { return std::max(-10.0, topYard - kTop / view.unitsPerYard); }
    double lastYard(QSizeF size) const {
        return std::min(110.0, topYard + (size.height() - kTop) / view.unitsPerYard);
    }
};

void paintGrass(QPainter& p, QSizeF size, const Mapper& m) {
    // Off the field: a darker, unstriped green.
    p.fillRect(QRectF(QPointF(0, 0), size), QColor(38, 92, 42));
    const double left = m.x(0), right = m.x(kFieldWidthYards);
    // Mowing stripes: one band per five yards, in two shades.
    for (int band = -2; band < 22; ++band) {
        const double d0 = band * 5.0, d1 = d0 + 5.0;
        const QColor c = (band % 2 == 0) ? QColor(64, 140, 62) : QColor(54, 124, 54);
        p.fillRect(QRectF(left, m.y(d0), right - left, m.y(d1) - m.y(d0)), c);
    }
    // Fine turf grain, seeded so that every run draws the same blades.
    QRandomGenerator rng(20261223);
    p.setPen(Qt::NoPen);
    const int specks = int(size.width() * size.height() / 40);
    for (int i = 0; i < specks; ++i) {
        const double x = rng.bounded(size.width()), y = rng.bounded(size.height());
        const bool light = rng.bounded(2) == 0;
        p.setBrush(light ? QColor(255, 255, 255, 10) : QColor(0, 30, 0, 22));
        p.drawRect(QRectF(x, y, 0.8, 2.2));
    }
    // Soft light from the top of the picture gives the turf some depth.
    QRadialGradient light(QPointF(size.width() / 2, -size.height() * 0.2), size.height() * 1.3);
    light.setColorAt(0, QColor(255, 255, 230, 34));
    light.setColorAt(1, QColor(0, 0, 0, 46));
    p.fillRect(QRectF(QPointF(0, 0), size), light);
}

void paintSlate(QPainter& p, QSizeF size) {
    QRadialGradient g(QPointF(size.width() / 2, size.height() * 0.45), size.width() * 0.75);
    g.setColorAt(0, QColor(50, 60, 62));
    g.setColorAt(1, QColor(24, 28, 30));
    p.fillRect(QRectF(QPointF(0, 0), size), g);
    // Old chalk dust: faint, deterministic smudges.
    QRandomGenerator rng(7031);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        const double x = rng.bounded(size.width()), y = rng.bounded(size.height());
        const double r = 6 + rng.bounded(40.0);
        QRadialGradient smudge(QPointF(x, y), r);
        smudge.setColorAt(0, QColor(255, 255, 255, 7));
        smudge.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(smudge);
        p.drawEllipse(QPointF(x, y), r, r);
    }
}

void paintBase(QPainter& p, QSizeF size, const Mapper& m, Surface s) {
    switch (s) {
        case Surface::Grass:
            paintGrass(p, size, m);
            break;
        case Surface::Board:
            paintSlate(p, size);
            break;
        case Surface::Paper:
            p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
            break;
        case Surface::LinesOnly:
            break;
    }
}

double lineWidth(const Mapper& m) {
    return std::max(2.4, m.yards(0.13));
}

void hLine(QPainter& p, double x0, double x1, double y, double w, const QColor& c) {
    p.fillRect(QRectF(x0, y - w / 2, x1 - x0, w), c);
}

void paintEndZone(QPainter& p, const Mapper& m, Surface s, const Ink& ink) {
    const double top = m.y(-10), bottom = m.y(0), left = m.x(0), right = m.x(kFieldWidthYards);
    const QRectF zone(left, top, right - left, bottom - top);
    p.save();
    p.setClipRect(zone);
    if (s == Surface::Grass) {
        p.fillRect(zone, QColor(0, 40, 10, 40));
    } else {
        // Diagonal hatching marks the end zone on the board and on paper.
        p.setPen(QPen(ink.hatch, lineWidth(m)));
        const double step = m.yards(1.6);
        for (double x = left - zone.height(); x < right; x += step)
            p.drawLine(QPointF(x, bottom), QPointF(x + zone.height(), top));
    }
    // The end-zone lettering, read from the field, sized to fit well inside the zone.
    QFont f = kit::font(100);
    QPainterPath word;
    word.addText(0, 0, f, u"VANTREL"_s);
    const QRectF br = word.boundingRect();
    const double scale =
        std::min(zone.height() * 0.42 / br.height(), zone.width() * 0.5 / br.width());
    QTransform t;
    t.translate(zone.center().x(), zone.center().y());
    t.scale(scale, scale);
    t.translate(-br.center().x(), -br.center().y());
    const QPainterPath placed = t.map(word);
    p.setPen(QPen(ink.lettersRim, std::max(2.0, m.yards(0.12)), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(ink.letters.alpha() ? QBrush(ink.letters) : QBrush(Qt::NoBrush));
    if (s == Surface::Grass) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawPath(placed.translated(m.yards(0.12), m.yards(0.16)));
        p.restore();
    }
    p.drawPath(placed);
    p.restore();

    // The goal post seen from above: the crossbar on the end line with its two uprights.
    const double half = m.yards(6.17 / 2), cx = m.x(kFieldWidthYards / 2), y = m.y(-10);
    p.save();
    p.setPen(kit::roundPen(ink.post, std::max(3.0, m.yards(0.22))));
    p.drawLine(QPointF(cx - half, y), QPointF(cx + half, y));
    p.setBrush(ink.post);
    p.drawEllipse(QPointF(cx - half, y), m.yards(0.16), m.yards(0.16));
    p.drawEllipse(QPointF(cx + half, y), m.yards(0.16), m.yards(0.16));
    p.restore();
}

// One digit glyph, rotated so that its foot faces the nearer sideline.
QPainterPath digitPath(QChar digit, const QFont& f) {
    QPainterPath path;
    path.addText(0, 0, f, QString(digit));
    return path;
}

void paintNumber(QPainter& p, const Mapper& m, double d, int label, const Ink& ink) {
    const double capYards = 2.0;
    // DejaVu Sans Bold digits are 0.73 em tall.
    QFont f = kit::font(100);
    const double scale = m.yards(capYards) / 73.0;
    const QString digits = QString::number(label);
    const double gap = m.yards(0.35);
    const double yLine = m.y(d);
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        // Left: rotated a quarter turn clockwise, read downwards; right: the other way round.
        const double baseX =
            left ? m.x(kNumbersFromSideline) : m.x(kFieldWidthYards - kNumbersFromSideline);
        for (int i = 0; i < digits.size(); ++i) {
            const QPainterPath glyph = digitPath(digits[i], f);
            const QRectF br = glyph.boundingRect();
            QTransform t;
            const bool before = (i == 0) == left;  // this digit lies above the line
            double ty;
            if (left) {
                ty = before ? yLine - gap - br.right() * scale : yLine + gap - br.left() * scale;
            } else {
                ty = before ? yLine - gap + br.left() * scale : yLine + gap + br.right() * scale;
            }
            t.translate(baseX, ty);
            t.rotate(left ? 90 : -90);
            t.scale(scale, scale);
            p.fillPath(t.map(glyph), ink.number);
        }
        if (label == 50) continue;
        // The arrow beside the number points to the nearer goal line.
        const bool up = d < 50;
        const double width = m.yards(0.9), length = m.yards(0.7);
        const double ax = left ? m.x(kNumbersFromSideline + 1.6)
                               : m.x(kFieldWidthYards - kNumbersFromSideline - 1.6);
        const double digitsSpan = m.yards(1.7) + gap;
        const double tipY = up ? yLine - digitsSpan - m.yards(0.35) - length
                               : yLine + digitsSpan + m.yards(0.35) + length;
        const double baseY = up ? tipY + length : tipY - length;
        QPainterPath arrow;
        arrow.moveTo(ax, tipY);
        arrow.lineTo(ax - width / 2, baseY);
        arrow.lineTo(ax + width / 2, baseY);
        arrow.closeSubpath();
        p.fillPath(arrow, ink.number);
    }
}

}  // namespace

View runView(bool endzone) {
    return {969.0 / 36.0, 30.0, endzone};
}
View passView(bool endzone) {
    return {969.0 / kFieldWidthYards, 35.0, endzone};
}

void paintField(QPainter& p, QSizeF size, const View& view, Surface surface) {
    const Mapper m(view);
    const Ink ink = inkFor(surface);
    paintBase(p, size, m, surface);

    const double w = lineWidth(m);
    const double left = m.x(0), right = m.x(kFieldWidthYards);
    const double first = m.firstYard(), last = m.lastYard(size);

    if (view.endzone) paintEndZone(p, m, surface, ink);

    // Sidelines: a white border just outside the field of play.
    const double border = m.yards(0.45);
    const double top = view.endzone ? m.y(-10) : 0;
    p.fillRect(QRectF(left - border, top, border, size.height() - top), ink.line);
    p.fillRect(QRectF(right, top, border, size.height() - top), ink.line);
    if (view.endzone)
        hLine(p, left - border, right + border, m.y(-10) - border / 2, border, ink.line);

    for (int d = int(std::ceil(first)); d <= int(last); ++d) {
        if (d < 0 || d > 100) continue;
        const double y = m.y(d);
        if (d % 5 == 0) {
            hLine(p, left, right, y, d == 0 || d == 100 ? w * 2.4 : w, ink.line);
            continue;
        }
        // One-yard marks along both sidelines and at both hashes.
        const double tick = m.yards(0.75);
        hLine(p, left + m.yards(0.12), left + m.yards(0.12) + tick, y, w, ink.line);
        hLine(p, right - m.yards(0.12) - tick, right - m.yards(0.12), y, w, ink.line);
        hLine(p, m.x(kHashFromSideline) - tick, m.x(kHashFromSideline), y, w, ink.line);
        hLine(p, m.x(kFieldWidthYards - kHashFromSideline),
              m.x(kFieldWidthYards - kHashFromSideline) + tick, y, w, ink.line);
    }
    // The try line, three yards out, in the middle of the field.
    if (view.endzone) hLine(p, m.x(26.67 - 0.5), m.x(26.67 + 0.5), m.y(3), w, ink.line);

    // Only whole numbers: shared pictures show the full picture, not just the field rectangle.
    const double numberHalf = 1.7 + 0.35;
    for (int d = 10; d <= 90; d += 10) {
        if (m.y(d - numberHalf - 1.4) < 0 || m.y(d + numberHalf + 1.4) > size.height()) continue;
        paintNumber(p, m, d, d <= 50 ? d : 100 - d, ink);
    }
}

void paintBoard(QPainter& p, QSizeF size, bool paper) {
    // Left blank on purpose: the run pictures are line art laid over this board, and guides
    // of their own would not line up with them.
    if (paper) {
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    } else {
        paintSlate(p, size);
    }
}

}  // namespace field_art

Pictures fieldPictures() {
    using field_art::Surface;
    const QSize screen(1024, 768);
    auto field = [&](const char* name, field_art::View view, Surface surface) {
        return Picture{QLatin1String("images/backgrounds/") + QLatin1String(name), screen,
                       [view, surface](QPainter& p, QSizeF size) {
                           field_art::paintField(p, size, view, surface);
                       }};
    };
    using field_art::passView;
    using field_art::runView;
    return {
        Picture{u"images/ui/windows/background.jpg"_s, screen,
                [](QPainter& p, QSizeF size) { field_art::paintBoard(p, size, false); }},
        Picture{u"images/backgrounds/white_default.png"_s, screen,
                [](QPainter& p, QSizeF size) { field_art::paintBoard(p, size, true); }},
        // Run pictures are line art over the board; black and white tints them dark on white.
        field("field_run.png", runView(false), Surface::LinesOnly),
        field("endzone_run.png", runView(true), Surface::LinesOnly),
        field("field_pass.png", passView(false), Surface::Board),
        field("endzone_pass.png", passView(true), Surface::Board),
        field("field_run_green.png", runView(false), Surface::Grass),
        field("field_pass_green.jpg", passView(false), Surface::Grass),
        field("endzone_run_green.png", runView(true), Surface::Grass),
        field("endzone_pass_green.jpg", passView(true), Surface::Grass),
        field("black_field_pass.png", passView(false), Surface::Paper),
        field("black_endzone_pass.png", passView(true), Surface::Paper),
    };
}
