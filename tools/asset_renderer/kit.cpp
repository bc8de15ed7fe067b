/*
 * Gives the pictures a common look through fonts, gradients, pens, panels, text and the wordmark.
 * A button is a panel with text drawn over it, and the panel takes its three colours from one
 * lookup by tone. The wordmark turns letters into paths and has them filled twice, once as shadow
 * and once in colour. Helpers that change the painter save and restore it, so the caller's pen,
 * brush, clip and font survive a call. Fonts are requested by family name only, so registration
 * has to come before any text is drawn.
 */
#include "kit.h"

#include <QFontDatabase>
#include <QLinearGradient>

using namespace Qt::StringLiterals;

namespace kit {

// The static result is computed on the first call and kept, so a failed load is not tried again.
// addApplicationFont returns -1 on failure, and both weights must load.
bool registerFonts() {
    static const bool ok = [] {
        const QString dir = u"/usr/share/fonts/truetype/dejavu/"_s;
        const int plain = QFontDatabase::addApplicationFont(dir + u"DejaVuSans.ttf"_s);
        const int bold = QFontDatabase::addApplicationFont(dir + u"DejaVuSans-Bold.ttf"_s);
        return plain >= 0 && bold >= 0;
    }();
    return ok;
}

QFont font(int pixelSize, bool bold) {
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // Full hinting would snap glyphs to the 1x grid and make the 2x twins differ in shape.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The gradient line runs down the left edge, so colour changes with y only.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QPen roundPen(const QColor& c, qreal width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

namespace {

struct ToneColours {
    QColor top, bottom, rim;
};

// Charcoal leaves the switch and shares the final return, which also gives every path a value.
ToneColours colours(Tone tone) {
    switch (tone) {
        case Tone::Accent:
            return {kAccentLight, kAccentDark, QColor(120, 64, 0)};
        case Tone::Red:
            return {kRedTop, kRedBottom, QColor(80, 12, 10)};
        case Tone::Green:
            return {kGreenTop, kGreenBottom, QColor(20, 60, 16)};
        case Tone::Light:
            return {QColor(238, 240, 242), QColor(196, 200, 206), QColor(120, 124, 130)};
        case Tone::Charcoal:
            break;
    }
    return {kCharcoalTop, kCharcoalBottom, kEdge};
}

}  // namespace

void panel(QPainter& p, const QRectF& r, qreal radius, Tone tone) {
    const ToneColours c = colours(tone);
    p.save();
    // Half a unit of inset keeps the rim inside r: for a span of 0 to 10 the line runs at 0.5 and
    // 9.5 and covers 0 to 1 and 9 to 10.
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.rim, 1));
    p.setBrush(vertical(body, c.top, c.bottom));
    p.drawRoundedRect(body, radius, radius);
    // A thin light line just inside the top edge gives the panel its bevel.
    QColor shine(255, 255, 255, tone == Tone::Light ? 160 : 60);
    p.setPen(QPen(shine, 1));
    p.setBrush(Qt::NoBrush);
    const QRectF inner = body.adjusted(1, 1, -1, -1);
    // Clipping to the upper half keeps the highlight off the bottom edge.
    p.setClipRect(QRectF(inner.left(), inner.top(), inner.width(), inner.height() / 2));
    // One unit further in needs a radius one smaller; qMax stops a square panel from getting a
    // negative one.
    p.drawRoundedRect(inner, qMax<qreal>(radius - 1, 0), qMax<qreal>(radius - 1, 0));
    p.restore();
}

void button(QPainter& p, const QRectF& r, const QString& label, Tone tone, int textSize,
            qreal radius) {
    panel(p, r, radius, tone);
    if (label.isEmpty()) return;
    const QColor ink = tone == Tone::Light ? QColor(30, 30, 30) : kText;
    text(p, r, label, font(textSize), ink, Qt::AlignCenter, tone != Tone::Light);
}

void text(QPainter& p, const QRectF& r, const QString& s, const QFont& f, const QColor& c,
          int align, bool shadow) {
    p.save();
    p.setFont(f);
    if (shadow) {
        p.setPen(QColor(0, 0, 0, 150));
        p.drawText(r.translated(0, 1), align, s);
    }
    p.setPen(c);
    p.drawText(r, align, s);
    p.restore();
}

void shadowed(QPainter& p, const QPainterPath& path, const QBrush& fill, qreal offset) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawPath(path.translated(0, offset));
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

void wordmark(QPainter& p, const QRectF& r) {
    const QFont f = font(100);
    QPainterPath name, pro;
    name.addText(0, 0, f, QStringLiteral("VANTREL"));
    const qreal gap = 28;
    pro.addText(name.boundingRect().right() + gap, 0, f, QStringLiteral("PRO"));
    const QRectF br = name.boundingRect().united(pro.boundingRect());
    const qreal scale = std::min(r.width() / br.width(), r.height() / br.height());
    QTransform t;
    // The last transform applies first: the bounds are centred on the origin, scaled, then moved
    // to the centre of r.
    t.translate(r.center().x(), r.center().y());
    t.scale(scale, scale);
    t.translate(-br.center().x(), -br.center().y());
    // Paths are mapped before the shadow is added, so its offset is in the units of r: scale 0.5
    // gives 3, while 0.2 gives 1.2 and is raised to 1.5.
    shadowed(p, t.map(name), kText, std::max<qreal>(1.5, scale * 6));
    shadowed(p, t.map(pro), kAccent, std::max<qreal>(1.5, scale * 6));
}

}  // namespace kit
