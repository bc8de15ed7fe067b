/*
 * Composes a mock editor screen from a folder of pictures and saves it as a PNG. Everything is
 * painted back to front: background, field, players, routes, toolbars, then the optional panels.
 * The canvas has 2048 by 1536 pixels under a scale of two, so positions are in a stage of 1024 by
 * 768 units and the @2x twins fit it. One small struct carries the folder and the painter through
 * the helpers. A missing skin sheet stops the work, while any other picture that fails to load
 * just leaves its place empty.
 */
#include "mock_stage.h"

#include <cmath>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "kit.h"
#include "skin_sheet.h"

using namespace Qt::StringLiterals;

namespace mock_stage {

namespace {

// Holds the painter by reference, so it must not outlive the one in write.
struct Stage {
    QDir dir;
    QPainter& p;

    QImage load(const QString& path) const {
        const qsizetype dot = path.lastIndexOf(u'.');
        return QImage(dir.filePath(path.left(dot) + u"@2x"_s + path.mid(dot)));
    }
    // Draws a picture centred at (x, y) at a size in stage units, optionally turned.
    void put(const QImage& img, qreal x, qreal y, qreal w, qreal h, qreal angle = 0) const {
        p.save();
        // Moving the origin first makes the picture turn about its own centre; positive angles
        // turn clockwise on screen.
        p.translate(x, y);
        p.rotate(angle);
        p.drawImage(QRectF(-w / 2, -h / 2, w, h), img);
        p.restore();
    }
    void put(const QString& path, qreal x, qreal y, qreal w, qreal h, qreal angle = 0) const {
        put(load(path), x, y, w, h, angle);
    }
};

// The app tints by multiplying each channel by the colour; alpha stays.
QImage tinted(const QImage& src, const QColor& c) {
    // This format is not premultiplied, so the channels hold plain colour and can be multiplied
    // without regard to alpha. White under the accent's green of 160 gives 255 * 160 / 255 = 160.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            line[x] = qRgba(qRed(px) * c.red() / 255, qGreen(px) * c.green() / 255,
                            qBlue(px) * c.blue() / 255, qAlpha(px));
        }
    }
    return img;
}

// Frames are listed in 1x units but the sheet is the @2x twin, so position and size are both
// doubled: 60 by 27 at (10, 20) is cut as 120 by 54 at (20, 40).
QImage sheetFrame(const QImage& sheet, const QString& name) {
    const QRect r = skin_sheet::frame(name);
    return sheet.copy(QRect(r.topLeft() * 2, r.size() * 2));
}

// Maps fractions of the field to stage units; (0.5, 0.5) becomes (512.5, 377).
QPointF toScreen(qreal fx, qreal fy) {
    return {fx * 969 + 28, fy * 646 + 54};
}

// Defense is an orange disc with white letters, offense the reverse. Labels of three or more
// letters get the smaller font to stay within the 38-unit disc.
void player(const Stage& s, QPointF at, const QString& letters, bool defense) {
    const QColor fill = defense ? kit::kAccent : QColor(255, 255, 255);
    const QColor ink = defense ? QColor(255, 255, 255) : kit::kAccent;
    s.put(tinted(s.load(u"images/players/circle.png"_s), fill), at.x(), at.y(), 38, 38);
    const int size = letters.size() < 3 ? 19 : 15;
    kit::text(s.p, QRectF(at.x() - 19, at.y() - 19, 38, 38), letters, kit::font(size), ink,
              Qt::AlignCenter, false);
}

// Needs at least two points, since the last segment sets the direction of the tip. The tip is
// centred on the last point and drawn over the line.
void route(const Stage& s, const QVector<QPointF>& pts, const QString& tip, const QColor& c,
           QSizeF tipSize) {
    s.p.save();
    s.p.setPen(kit::roundPen(c, 5));
    s.p.drawPolyline(pts);
    s.p.restore();
    const QPointF last = pts.back(), before = pts[pts.size() - 2];
    // Rotation 0 points up the screen: the angle from the last to the second-last point - 90.
    qreal angle = qRadiansToDegrees(std::atan2(before.y() - last.y(), before.x() - last.x())) - 90;
    // The zone tip stays level whatever the direction of its line. For other tips, a last segment
    // going straight up gives 90 - 90 = 0, and one going right gives 180 - 90 = 90.
    if (tip.contains(u"flatZone"_s)) angle = 0;
    s.put(tinted(s.load(tip), c), last.x(), last.y(), tipSize.width(), tipSize.height(), angle);
}

// An empty label draws the frame alone, which lets the caller place an icon and text of its own on
// it.
void textSwitch(const Stage& s, const QImage& frame, qreal x, qreal y, qreal w, qreal h,
                const QString& label, int size = 15) {
    s.put(frame, x, y, w, h);
    if (!label.isEmpty())
        kit::text(s.p, QRectF(x - w / 2, y - h / 2, w, h), label, kit::font(size), kit::kText);
}

}  // namespace

// Returns false when the skin sheet cannot be loaded or the file cannot be written.
bool write(const QString& dirPath, const QString& file, const QString& field, bool panels) {
    QImage canvas(2048, 1536, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);
    p.scale(2, 2);
    const Stage s{QDir(dirPath), p};
    const QImage sheet(s.dir.filePath(u"images/ui/widget_theme_vantrel@2x.png"_s));
    if (sheet.isNull()) return false;

    s.put(u"images/ui/windows/background.jpg"_s, 512, 384, 1024, 768);
    // With an empty field name the window background stays visible.
    if (!field.isEmpty()) s.put(u"images/backgrounds/"_s + field, 512, 384, 1024, 768);

    // Offense: the line, quarterback, backs and receivers; defense: the 4-3 of the palette.
    const char* line[] = {"T", "G", "C", "G", "T"};
    const qreal lineX[] = {0.37792969, 0.44140625, 0.50488281, 0.56835938, 0.63183594};
    for (int i = 0; i < 5; ++i)
        player(s, toScreen(lineX[i], 0.51953125), QLatin1String(line[i]), false);
    player(s, toScreen(0.50488281, 0.6), u"QB"_s, false);
    player(s, toScreen(0.50488281, 0.72), u"RB"_s, false);
    player(s, toScreen(0.1, 0.53), u"X"_s, false);
    player(s, toScreen(0.9, 0.53), u"Z"_s, false);
    player(s, toScreen(0.7, 0.53), u"Y"_s, false);
    const struct {
        const char* t;
        qreal x, y;
    } defense[] = {{"E", 0.35351563, 0.43744792},  {"T", 0.45117188, 0.43744792},
                   {"T", 0.54882813, 0.43744792},  {"E", 0.64648438, 0.43744792},
                   {"LB", 0.40234375, 0.36328125}, {"LB", 0.5, 0.36328125},
                   {"LB", 0.59765625, 0.36328125}, {"C", 0.10703125, 0.45911458},
                   {"FS", 0.40234375, 0.25911458}, {"SS", 0.59765625, 0.25911458},
                   {"C", 0.89296875, 0.45911458}};
    for (const auto& d : defense) player(s, toScreen(d.x, d.y), QLatin1String(d.t), true);

    const QColor white(255, 255, 255), orange = kit::kAccent;
    // These repeat the positions of X, Z and Y above; move a receiver and its route start has to
    // move too. Routes are painted after the players, so the lines run over the discs.
    const QPointF x = toScreen(0.1, 0.53), z = toScreen(0.9, 0.53), y = toScreen(0.7, 0.53);
    // Offsets are in stage units and negative y goes up the screen.
    route(s, {x, x + QPointF(0, -190), x + QPointF(120, -300)}, u"images/routes/V_1.png"_s, white,
          {24, 24});
    route(s, {z, z + QPointF(0, -90), z + QPointF(-160, -200)}, u"images/routes/V_1.png"_s, white,
          {24, 24});
    route(s, {y, y + QPointF(0, -60), y + QPointF(40, -70)}, u"images/routes/t_tip1.png"_s, white,
          {28, 8});
    const QPointF lb = toScreen(0.5, 0.36328125);
    route(s, {lb, lb + QPointF(-40, -80)}, u"images/routes/flatZone.png"_s, orange, {64, 32});
    // The ball sits 8 units right of and below the quarterback's centre, at 60 percent of 40 by
    // 30, that is 24 by 18.
    s.put(u"images/players/football.png"_s, toScreen(0.50488281, 0.6).x() + 8,
          toScreen(0.50488281, 0.6).y() + 8, 40 * 0.6, 30 * 0.6);

    // Toolbars.
    const QImage bar = s.load(u"images/ui/windows/menuBar.png"_s);
    // Centred at 24 with a height of 60, the bar spans -6 to 54, so its top 6 units fall off the
    // canvas.
    s.put(bar, 512, 24, 1024, 60);
    s.put(bar, 512, 768 - 33, 1024, 70);
    const QImage off = sheetFrame(sheet, u"switch_textDefault"_s);
    const QImage on = sheetFrame(sheet, u"switch_textSelected"_s);
    textSwitch(s, off, 60, 24, 120, 54, u"Options"_s);
    textSwitch(s, off, 180, 24, 120, 54, QString());
    s.put(u"images/icons/downArrow.png"_s, 130, 24, 12, 8);
    kit::text(p, QRectF(130, 0, 110, 48), u"PlayBooks"_s, kit::font(15), kit::kText);
    s.put(sheetFrame(sheet, u"switch_playListDefault"_s), 480, 24, 452, 36);
    kit::text(p, QRectF(290, 6, 360, 36), u"Spring Playbook : Trips Right"_s, kit::font(20, false),
              kit::kText, Qt::AlignLeft | Qt::AlignVCenter);
    // The Run frame's clear edges lie under its two neighbours, as in the app.
    s.put(sheetFrame(sheet, u"switch_playDefault"_s), 875, 24, 102, 48);
    // This frame ends at 838 and the next one starts at 912, while the Run frame spans 824 to 926,
    // so both have to be drawn after it.
    textSwitch(s, off, 785, 24, 106, 54, QString());
    s.put(u"images/icons/save.png"_s, 745, 24, 14, 14);
    kit::text(p, QRectF(760, 0, 60, 48), u"Save"_s, kit::font(15), kit::kText);
    textSwitch(s, on, 964, 24, 104, 54, QString());
    s.put(u"images/ui/buttons/appMenu.png"_s, 964, 24, 70, 54);

    const char* tools[] = {"normalLine", "tLine",    "motionLine",    "shootLine",
                           "zoneLine",   "passMode", "playerSettings"};
    for (int i = 1; i <= 7; ++i) {
        // Centres run from 26 to 386 in steps of 60, and the first tool is shown as selected. The
        // trash button below takes the eighth place at 446.
        s.put(i == 1 ? on : off, 60 * i - 34, 768 - 33, 60, 68);
        s.put(u"images/ui/buttons/"_s + QLatin1String(tools[i - 1]) + u".png"_s, 60 * i - 34,
              768 - 33, 50, 70);
    }
    s.put(off, 60 * 7 - 34 + 60, 768 - 33, 60, 68);
    s.put(u"images/ui/buttons/trash.png"_s, 60 * 7 - 34 + 60, 768 - 33, 50, 70);
    const char* lists[] = {"Presets", "Defense", "Offense"};
    for (int i = 1; i <= 3; ++i) {
        // Counts from the right edge: 964, 844, 724, so Presets is the rightmost. The arrow is
        // turned by 180 degrees, and the text box starts at cx - 36, just past the arrow's end at
        // cx - 39.
        const qreal cx = 1024 + 60 - 120 * i;
        s.put(off, cx, 768 - 33, 120, 68);
        s.put(u"images/icons/downArrow.png"_s, cx - 45, 768 - 33, 12, 8, 180);
        kit::text(p, QRectF(cx - 36, 768 - 67, 96, 68), QLatin1String(lists[i - 1]), kit::font(16),
                  kit::kText);
    }
    // Painted last, so the strip also darkens the left ends of both toolbars.
    if (panels) {
        // The options panel: a translucent dark strip with its buttons, and the trash bar.
        p.fillRect(QRectF(0, 0, 195, 768), QColor(29, 29, 29, 166));
        const char* options[] = {"attachNotes", "emailSharingOver", "flip", "flipUpDown",
                                 "settings"};
        for (int i = 0; i < 5; ++i)
            s.put(u"images/ui/buttons/"_s + QLatin1String(options[i]) + u".png"_s, 95, 120 + 80 * i,
                  200, 50);
        // Continues the column of five buttons, which ends at 440, in the same steps of 80.
        s.put(sheetFrame(sheet, u"switch_bw_selected"_s), 95, 520, 200, 50);
        s.put(u"images/ui/buttons/chalkB.png"_s, 95, 600, 200, 50);
        s.put(u"images/ui/windows/trash.png"_s, 512, 768 - 43 - 89, 979, 107);
        const struct {
            int d;
            const char* name;
        } trash[] = {{-800, "playersDelete"}, {-450, "routesDeleteOver"}, {-200, "playersDelete"},
                     {170, "routesDelete"},   {420, "playersDelete"},     {800, "routesDelete"}};
        // The offsets count from the middle in canvas pixels, two per stage unit: -800 gives (1024
        // - 800) / 2 = 112.
        for (const auto& t : trash)
            s.put(u"images/ui/buttons/"_s + QLatin1String(t.name) + u".png"_s, (1024 + t.d) / 2.0,
                  768 - 133, 82, 42);
    }
    p.end();
    // The format is fixed, so the result is a PNG whatever the extension of the file name.
    return canvas.save(file, "PNG");
}

}  // namespace mock_stage
