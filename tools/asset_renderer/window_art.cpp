// Window, bar, panel and table pictures: the dark frames that the app lays its controls on.
#include <QPainterPath>

#include "icons.h"
#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace {

// A floating window: rounded charcoal body, an orange hairline under the top edge.
void windowFrame(QPainter& p, QSizeF s, qreal radius = 12) {
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -2);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(r.translated(0, 1.5), radius, radius);
    p.restore();
    kit::panel(p, r, radius, kit::Tone::Charcoal);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.setClipPath(clip);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), kit::kAccent);
    p.restore();
}

// A sunken area inside a window, where lists and fields sit.
void inset(QPainter& p, const QRectF& r, qreal radius = 8) {
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.setBrush(kit::vertical(r, QColor(24, 26, 29), QColor(36, 39, 43)));
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// A wide bottom panel that lies across the field (player settings, trash options).
void fieldPanel(QPainter& p, QSizeF s) {
    const QRectF r = QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1);
    p.save();
    p.setPen(QPen(kit::kEdge, 1));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(58, 62, 68));
    g.setColorAt(1, QColor(26, 28, 31));
    p.setBrush(g);
    p.drawRoundedRect(r, 12, 12);
    QPainterPath clip;
    clip.addRoundedRect(r, 12, 12);
    p.setClipPath(clip);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 3), kit::kAccent);
    p.restore();
}

void sectionTitle(QPainter& p, const QRectF& r, const QString& title) {
    kit::text(p, r, title, kit::font(13), kit::kAccent, Qt::AlignCenter, true);
}

void separator(QPainter& p, qreal x, qreal top, qreal bottom) {
    p.fillRect(QRectF(x - 0.5, top, 1, bottom - top), QColor(0, 0, 0, 120));
    p.fillRect(QRectF(x + 0.5, top, 1, bottom - top), QColor(255, 255, 255, 24));
}

// Player settings (979 x 220, centred at x 512, its top at y 470 of the stage): wells under the
// app's two 3 x 3 grids of colour circles, the label field and the close button.
void paintPlayerSettings(QPainter& p, QSizeF s) {
    fieldPanel(p, s);
    const qreal left = 512 - s.width() / 2, top = 768 - 43 - 145 - s.height() / 2;
    auto local = [&](qreal x, qreal y) { return QPointF(x - left, y - top); };
    for (qreal firstColumn : {80.0, 440.0})
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const QPointF c = local(firstColumn + 120 * col, 768 - 43 - 200 + 65 * row);
                p.save();
                p.setPen(QPen(QColor(255, 255, 255, 22), 1));
                p.setBrush(QColor(0, 0, 0, 70));
                p.drawEllipse(c, 21, 21);
                p.restore();
            }
    sectionTitle(p, QRectF(local(20, 0).x(), 10, 360, 22), u"PLAYER COLOR"_s);
    sectionTitle(p, QRectF(local(380, 0).x(), 10, 360, 22), u"ROUTE COLOR"_s);
    sectionTitle(p, QRectF(local(770, 0).x(), 10, 200, 22), u"LABEL"_s);
    separator(p, local(380, 0).x(), 14, s.height() - 14);
    separator(p, local(755, 0).x(), 14, s.height() - 14);
    inset(p, QRectF(local(870 - 104, 768 - 236 - 28), QSizeF(208, 56)), 10);
}

// Trash options (979 x 107): three pairs of delete buttons, each pair under its team's title.
void paintTrashBar(QPainter& p, QSizeF s) {
    fieldPanel(p, s);
    const qreal left = 512 - s.width() / 2;
    auto x = [&](qreal d) { return (1024 + d) / 2 - left; };
    const struct {
        qreal d1, d2;
        QString title;
    } groups[] = {
        {-800, -450, u"BOTH TEAMS"_s}, {-200, 170, u"OFFENSE"_s}, {420, 800, u"DEFENSE"_s}};
    for (const auto& g : groups) {
        const qreal cx = (x(g.d1) + x(g.d2)) / 2;
        kit::text(p, QRectF(cx - 120, s.height() - 30, 240, 22), g.title, kit::font(13),
                  kit::kAccent);
        // A faint rail links the pair.
        p.fillRect(QRectF(x(g.d1), 51.5, x(g.d2) - x(g.d1), 2), QColor(255, 255, 255, 26));
    }
    separator(p, x(-325), 12, s.height() - 12);
    separator(p, x(295), 12, s.height() - 12);
}

void paintMenuBar(QPainter& p, QSizeF s) {
    const QRectF r(QPointF(0, 0), s);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(56, 60, 66));
    g.setColorAt(0.5, QColor(36, 39, 43));
    g.setColorAt(1, QColor(24, 26, 29));
    p.fillRect(r, g);
    // The bar is used at the top and at the bottom of the screen: an accent line on each edge.
    p.fillRect(QRectF(0, 0, s.width(), 1.5), QColor(255, 160, 0, 200));
    p.fillRect(QRectF(0, s.height() - 1.5, s.width(), 1.5), QColor(255, 160, 0, 200));
    p.fillRect(QRectF(0, 1.5, s.width(), 1), QColor(255, 255, 255, 30));
}

enum class RowPlace { Top, Mid, Bottom };

// A row of a grouped table (300 x 46): rounded ends at the top and bottom of a section.
void paintTableRow(QPainter& p, QSizeF s, RowPlace place, bool selected) {
    const QRectF r =
        QRectF(QPointF(0, 0), s)
            .adjusted(1, place == RowPlace::Top ? 1 : 0, -1, place == RowPlace::Bottom ? -1 : 0);
    const qreal radius = 9;
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    // Square off the corners that join the neighbouring rows.
    if (place != RowPlace::Top) shape.addRect(QRectF(r.left(), r.top(), r.width(), radius));
    if (place != RowPlace::Bottom)
        shape.addRect(QRectF(r.left(), r.bottom() - radius, r.width(), radius));
    shape.setFillRule(Qt::WindingFill);
    const QPainterPath body = shape.simplified();
    p.save();
    p.setPen(QPen(selected ? QColor(130, 70, 0) : kit::kEdge, 1));
    p.setBrush(selected ? kit::vertical(r, kit::kAccentLight, kit::kAccentDark)
                        : kit::vertical(r, QColor(56, 60, 66), QColor(40, 43, 47)));
    p.drawPath(body);
    p.setClipPath(body);
    if (place != RowPlace::Bottom)
        p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), QColor(0, 0, 0, 160));
    p.fillRect(QRectF(r.left(), r.top() + (place == RowPlace::Top ? 1 : 0), r.width(), 1),
               QColor(255, 255, 255, selected ? 90 : 26));
    p.restore();
}

void paintMask(QPainter& p, QSizeF s) {
    const QRectF all(QPointF(0, 0), s);
    p.fillRect(all, Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(all.adjusted(2, 2, -2, -2), 10, 10);
}

// The contact screen: a card for each channel, placed over the touch areas of the screen.
void paintContacts(QPainter& p, QSizeF s) {
    const QRectF all(QPointF(0, 0), s);
    QRadialGradient bg(QPointF(s.width() * 0.5, s.height() * 0.4), s.width() * 0.8);
    bg.setColorAt(0, QColor(48, 54, 58));
    bg.setColorAt(1, QColor(18, 20, 22));
    p.fillRect(all, bg);
    // A chalk play faintly in the background.
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 24), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(640 + i * 70, 700), 18, 18);
    QPainterPath route;
    route.moveTo(640, 680);
    route.cubicTo(640, 560, 760, 520, 900, 470);
    p.drawPath(route);
    p.restore();

    kit::wordmark(p, QRectF(560, 300, 400, 60));
    kit::text(p, QRectF(560, 366, 400, 24), u"The virtual playbook for football coaches"_s,
              kit::font(15, false), kit::kTextDim);
    kit::text(p, QRectF(0, 56, s.width(), 40), u"We'd love to hear from you"_s, kit::font(22),
              kit::kText);
    kit::text(p, QRectF(0, 92, s.width(), 24),
              u"Tap a channel below to reach the Vantrel Pro team."_s, kit::font(15, false),
              kit::kTextDim);
    const struct {
        QPointF centre;
        QSizeF size;
        QString title, hint;
        icons::Icon icon;
    } cards[] = {
        {{240, 165},
         {400, 40},
         u"Like us on Facebook"_s,
         u"News, tips and new features"_s,
         icons::contact},
        {{687, 165}, {375, 40}, u"Follow us on Twitter"_s, u"Play ideas every week"_s, nullptr},
        {{240, 357},
         {400, 40},
         u"E-mail Support"_s,
         u"Questions about your playbooks"_s,
         icons::mail},
        {{210, 608},
         {344, 40},
         u"Visit our Website"_s,
         u"Guides and the online playbook"_s,
         icons::network},
    };
    for (const auto& c : cards) {
        const QRectF hit(c.centre - QPointF(c.size.width() / 2, c.size.height() / 2), c.size);
        kit::panel(p, hit, 20, kit::Tone::Charcoal);
        const QRectF iconBox(hit.left() + 12, hit.top() + 8, 24, 24);
        if (c.icon) {
            c.icon(p, iconBox, kit::kAccent);
        } else {
            kit::text(p, iconBox.adjusted(-4, -4, 4, 2), u"@"_s, kit::font(24), kit::kAccent,
                      Qt::AlignCenter, false);
        }
        kit::text(p, hit.adjusted(46, 0, -12, 0), c.title, kit::font(17), kit::kText,
                  Qt::AlignLeft | Qt::AlignVCenter);
        kit::text(p, QRectF(hit.left() + 46, hit.bottom() + 6, hit.width() - 46, 20), c.hint,
                  kit::font(13, false), kit::kTextDim, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

}  // namespace

Pictures windowPictures() {
    Pictures out;
    auto windows = [](const char* name) { return u"images/ui/windows/"_s + QLatin1String(name); };
    out.push_back({windows("message.png"), {328, 208}, [](QPainter& p, QSizeF s) {
                       windowFrame(p, s, 14);
                       // A darker lower band under the spinner and the progress bar.
                       inset(p, QRectF(10, s.height() / 2 - 10, s.width() - 20, s.height() / 2), 9);
                   }});
    out.push_back({windows("baseEdit.png"), {328, 128}, [](QPainter& p, QSizeF s) {
                       windowFrame(p, s, 12);
                       // The sunken bed of the name field, 26 units above the centre.
                       inset(p, QRectF(s.width() / 2 - 154, s.height() / 2 - 26 - 27, 308, 54), 9);
                   }});
    out.push_back({windows("list.png"), {326, 500}, [](QPainter& p, QSizeF s) {
                       windowFrame(p, s, 14);
                       inset(p, QRectF(s.width() / 2 - 152, s.height() - 412, 304, 404), 10);
                   }});
    out.push_back({windows("menuBar.png"), {1024, 70}, paintMenuBar});
    out.push_back({windows("playerSettings.png"), {979, 220}, paintPlayerSettings});
    out.push_back({windows("trash.png"), {979, 107}, paintTrashBar});
    out.push_back({windows("contacts.png"), {1024, 768}, paintContacts});
    // The notes window: a yellow sticky note with a soft shadow.
    out.push_back(
        {windows("stickyNote.png"), {400, 300}, [](QPainter& p, QSizeF s) {
             const QRectF sheet(8, 6, s.width() - 18, s.height() - 16);
             QPainterPath outline;
             outline.addRoundedRect(sheet, 4, 4);
             kit::shadowed(p, outline,
                           kit::vertical(sheet, QColor(255, 240, 140), QColor(250, 222, 96)), 4);
             // The strip of tape over the top edge.
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 255, 255, 120));
             p.drawRect(QRectF(s.width() / 2 - 50, 0, 100, 22));
         }});
    // The update screen's "done": a white tick on a green disc.
    out.push_back({u"images/ui/checkMark.png"_s, {64, 64}, [](QPainter& p, QSizeF s) {
                       const QRectF disc(QPointF(2, 2), s - QSizeF(4, 4));
                       QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
                       fill.setColorAt(0, kit::kGreenTop);
                       fill.setColorAt(1, kit::kGreenBottom);
                       p.setPen(QPen(kit::kEdge, 1.5));
                       p.setBrush(fill);
                       p.drawEllipse(disc);
                       icons::check(p, disc.adjusted(14, 14, -14, -14), kit::kText);
                   }});

    const struct {
        const char* name;
        RowPlace place;
    } rows[] = {{"Top", RowPlace::Top}, {"Mid", RowPlace::Mid}, {"Bottom", RowPlace::Bottom}};
    for (const auto& row : rows) {
        const RowPlace place = row.place;
        for (bool selected : {false, true}) {
            const QString path = u"images/ui/tables/table"_s + QLatin1String(row.name) +
                                 (selected ? u"Selected.png"_s : u".png"_s);
            out.push_back({path, {300, 46}, [place, selected](QPainter& p, QSizeF s) {
                               paintTableRow(p, s, place, selected);
                           }});
        }
    }
    out.push_back({u"images/ui/tables/mask-300x400.png"_s, {300, 400}, paintMask});
    return out;
}
