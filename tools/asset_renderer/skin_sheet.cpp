/*
 * Draws the sheet of control skins and the mask of the on/off switch, and hands both on as
 * pictures through skinPictures(). A static table gives every control state a name and a
 * rectangle, and the painters draw at rectangles looked up there by name, directly in sheet
 * coordinates. The slider tracks are the exception: their numbers are written out and have to be
 * kept in step with the table by hand. Some rectangles touch or share rows, so a painter that
 * fills more than its own frame changes its neighbour.
 */
#include "skin_sheet.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include "icons.h"
#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace skin_sheet {

// Built on the first call and shared from then on, so the reference stays valid until the program
// ends. Some entries overlap: slider_fill has the same rectangle as slider_middleFrame, and the
// vertical top cap covers rows 60 to 74 while the vertical middle starts at 70. Art changed under
// one of these shows in the others too.
const std::vector<Frame>& frames() {
    static const std::vector<Frame> table{
        {u"switch_playDefault"_s, {0, 0, 102, 48}},
        {u"switch_playSelected"_s, {0, 49, 102, 48}},
        {u"switch_playListDefault"_s, {0, 97, 452, 36}},
        {u"switch_playListSelected"_s, {0, 132, 452, 36}},
        {u"switch_textDefault"_s, {147, 0, 100, 54}},
        {u"switch_textSelected"_s, {247, 0, 100, 54}},
        {u"slider_handle"_s, {103, 0, 44, 44}},
        {u"slider_middleFrame"_s, {117, 45, 15, 15}},
        {u"slider_leftFrame"_s, {103, 45, 15, 15}},
        {u"slider_rightFrame"_s, {132, 45, 15, 15}},
        {u"slider_fill"_s, {117, 45, 15, 15}},
        {u"slider_topFrameVertical"_s, {102, 60, 15, 15}},
        {u"slider_bottomFrameVertical"_s, {102, 81, 15, 15}},
        {u"slider_middleFrameVertical"_s, {102, 70, 15, 15}},
        {u"slider_fillVertical"_s, {102, 70, 15, 15}},
        {u"scrollBar_bottom"_s, {148, 55, 2, 2}},
        {u"scrollBar_middle"_s, {152, 55, 2, 2}},
        {u"scrollBar_top"_s, {156, 55, 2, 2}},
        {u"button_secondary_small"_s, {147, 64, 64, 32}},
        {u"button_secondary_small_over"_s, {211, 64, 64, 32}},
        {u"switch_onOffBackground"_s, {276, 64, 96, 32}},
        {u"switch_onOffOverlay"_s, {372, 64, 64, 32}},
        {u"switch_onOffHandleDefault"_s, {348, 0, 32, 32}},
        {u"switch_onOffHandleOver"_s, {348, 32, 32, 32}},
        {u"switch_bw"_s, {0, 168, 200, 52}},
        {u"switch_bw_selected"_s, {200, 168, 200, 52}},
    };
    return table;
}

// Walks the table for an exact, case-sensitive match. An unknown name gives a null rectangle and
// no message, so a misspelt name in paintSheet() would leave the real frame unpainted.
QRect frame(const QString& name) {
    for (const Frame& f : frames())
        if (f.name == name) return f.rect;
    return {};
}

namespace {

// Takes each margin off both sides: a 100 x 54 frame with margins of 3 leaves 94 x 48.
QRectF inset(const QRect& r, qreal dx, qreal dy) {
    return QRectF(r).adjusted(dx, dy, -dx, -dy);
}

// The run switch: play when stopped, pause while running. The frame is wider than the body:
// in the top bar the Save and main menu switches reach over its clear edges.
void paintRun(QPainter& p, const QRect& r, bool running) {
    constexpr qreal kBodyWidth = 70;
    // In the 102-wide frame (102 - 70) / 2 leaves 16 clear at each side: the stopped switch's body
    // runs from x 16 to 86.
    const QRectF body = inset(r, (r.width() - kBodyWidth) / 2, 2);
    kit::panel(p, body, 9, running ? kit::Tone::Accent : kit::Tone::Charcoal);
    const QColor ink = running ? QColor(26, 26, 26) : kit::kText;
    const QRectF icon(body.left() + 8, body.center().y() - 8, 16, 16);
    if (running) {
        icons::pause(p, icon, ink);
    } else {
        icons::play(p, icon, kit::kAccent);
    }
    // Begins 3 past the icon and ends 7 before the body's right edge. With the icon ending at x
    // 40, the label gets x 43 to 79, a width of 36.
    const QRectF textBox(icon.right() + 3, body.top(), body.right() - icon.right() - 10,
                         body.height());
    const QString label = running ? u"Pause"_s : u"Run"_s;
    int size = 15;
    // Steps the font down from 15 until the label fits. It stops at 10, where the label is drawn
    // even if it is still too wide.
    while (size > 10 && QFontMetricsF(kit::font(size)).horizontalAdvance(label) > textBox.width())
        --size;
    kit::text(p, textBox, label, kit::font(size), ink, Qt::AlignCenter, !running);
}

// The plays list: a wide drop-down field whose text the app writes over its left part.
void paintPlayList(QPainter& p, const QRect& r, bool open) {
    // One clear row at the top and the bottom: the two frames share a row of the sheet.
    const QRectF body = QRectF(r).adjusted(1, 2, -1, -2);
    p.save();
    p.setPen(QPen(open ? kit::kAccent : kit::kEdge, open ? 1.5 : 1));
    p.setBrush(kit::vertical(body, QColor(24, 26, 29), QColor(44, 48, 53)));
    p.drawRoundedRect(body, 8, 8);
    p.restore();
    const QRectF tab(body.right() - 40, body.top(), 40, body.height());
    p.save();
    // The fill below starts 10 to the left of the tab, so its left corners, with their radius of
    // 8, fall outside this clip: the tab is square on the left and rounded on the right. Without
    // the matching restore() the clip would also cut everything drawn later.
    p.setClipRect(tab);
    p.setPen(Qt::NoPen);
    p.setBrush(open ? kit::vertical(tab, kit::kAccentLight, kit::kAccentDark)
                    : kit::vertical(tab, kit::kCharcoalTop, kit::kCharcoalBottom));
    p.drawRoundedRect(tab.adjusted(-10, 0.5, -0.5, -0.5), 8, 8);
    p.restore();
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawLine(QPointF(tab.left(), tab.top() + 3), QPointF(tab.left(), tab.bottom() - 3));
    const QRectF chevron(tab.center().x() - 8, tab.center().y() - 6, 16, 12);
    p.save();
    if (open) {
        // Pointing up while the list is open.
        p.translate(chevron.center());
        // Between the two translations this turns the chevron about its own centre. Alone, it
        // would turn about the sheet's origin and land at negative coordinates, off the sheet.
        p.rotate(180);
        p.translate(-chevron.center());
    }
    icons::chevronDown(p, chevron, open ? QColor(26, 26, 26) : kit::kText);
    p.restore();
}

// Text switches: the toolbar buttons whose label or icon the app lays over them.
void paintTextSwitch(QPainter& p, const QRect& r, bool on) {
    kit::panel(p, inset(r, 3, 3), 7, on ? kit::Tone::Accent : kit::Tone::Charcoal);
}

// Draws the six track frames as two bars, so the caps meet the middles without a seam. The
// horizontal bar runs from x 103.5 to 146.5 and its rounding ends 4 in from each end, so the
// middle frame, x 117 to 132, holds only straight bar.
void paintSliderTracks(QPainter& p) {
    const QColor track(226, 228, 232);
    const QColor rim(90, 94, 100);
    p.save();
    p.setPen(QPen(rim, 1));
    p.setBrush(kit::vertical(QRectF(103, 48, 44, 9), QColor(244, 245, 247), track));
    // Horizontal: left cap, middle (also the fill) and right cap form one continuous bar.
    p.drawRoundedRect(QRectF(103.5, 48.5, 43, 8), 4, 4);
    // Vertical: top cap, middle and bottom cap, likewise.
    p.setBrush(QColor(236, 238, 241));
    p.drawRoundedRect(QRectF(105.5, 60.5, 8, 35), 4, 4);
    p.restore();
}

void paintHandle(QPainter& p, const QRectF& r, bool pressed) {
    const QPointF c = r.center();
    // The 2 units held back leave room for the shadow, which sits 1.5 lower: in a 32-wide frame
    // the radius is 14 and the shadow ends 15.5 below the centre, inside the 16 available.
    const qreal radius = r.width() / 2 - 2;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c + QPointF(0, 1.5), radius, radius);
    // The highlight sits half a radius up and left of the centre. The disc's far edge is therefore
    // 1.5 radii away, and the gradient reaches its dark end at 1.4, just inside the lower right
    // rim.
    QRadialGradient g(c - QPointF(radius * 0.3, radius * 0.4), radius * 1.4);
    g.setColorAt(0, pressed ? kit::kAccentLight : QColor(255, 255, 255));
    g.setColorAt(1, pressed ? kit::kAccentDark : QColor(190, 194, 200));
    p.setBrush(g);
    p.setPen(QPen(QColor(60, 62, 66), 1));
    p.drawEllipse(c, radius, radius);
    p.restore();
}

void paintSliderHandle(QPainter& p, const QRect& r) {
    paintHandle(p, inset(r, 4, 4), false);
    // An orange centre marks the grip.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kit::kAccent);
    // QRectF gives the true middle, (125, 22) for this frame. The integer QRect::center() would
    // round to (124, 21) and set the dot off centre.
    p.drawEllipse(QRectF(r).center(), 6, 6);
    p.restore();
}

void paintScrollBits(QPainter& p) {
    for (const char* name : {"scrollBar_bottom", "scrollBar_middle", "scrollBar_top"})
        p.fillRect(frame(QLatin1String(name)), QColor(220, 222, 226, 190));
}

void paintSecondary(QPainter& p, const QRect& r, bool pressed) {
    kit::panel(p, inset(r, 2, 2), 6, pressed ? kit::Tone::Accent : kit::Tone::Charcoal);
}

// On/off switch: the background slides under the 64-unit window; its middle third lies
// under the handle, so "ON" shows on the left and "OFF" on the right.
void paintOnOffBackground(QPainter& p, const QRect& r) {
    const QRectF body(r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kit::vertical(body, kit::kAccentDark, kit::kAccentLight));
    p.drawRect(QRectF(body.left(), body.top(), body.width() / 2, body.height()));
    p.setBrush(kit::vertical(body, QColor(30, 32, 36), QColor(70, 74, 80)));
    // The two halves meet at x 324, the centre of the free middle third; the labels keep to the 32
    // units at either end.
    p.drawRect(QRectF(body.center().x(), body.top(), body.width() / 2, body.height()));
    p.restore();
    kit::text(p, QRectF(body.left(), body.top(), 32, body.height()), u"ON"_s, kit::font(12),
              QColor(30, 24, 10), Qt::AlignCenter, false);
    kit::text(p, QRectF(body.right() - 32, body.top(), 32, body.height()), u"OFF"_s, kit::font(12),
              kit::kTextDim);
}

void paintOnOffOverlay(QPainter& p, const QRect& r) {
    // The 2-wide pen is centred on this outline, so an inset of 1 keeps the whole stroke inside
    // the frame.
    const QRectF body = inset(r, 1, 1);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(12, 12, 14), 2));
    p.drawRoundedRect(body, body.height() / 2, body.height() / 2);
    // Inner shade at the top makes the track look sunk into the panel.
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 110));
    shade.setColorAt(0.4, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(255, 255, 255, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    QPainterPath outer;
    outer.addRoundedRect(body, body.height() / 2, body.height() / 2);
    QPainterPath inner;
    // Cutting this smaller pill out of the outer one leaves a ring 3 thick at the top, 2 at the
    // sides and 1 at the bottom. Only the ring is shaded; the middle stays transparent so that the
    // sliding background can show through.
    inner.addRoundedRect(body.adjusted(2, 3, -2, -1), body.height() / 2 - 2, body.height() / 2 - 2);
    p.drawPath(outer.subtracted(inner));
    p.restore();
}

void paintBw(QPainter& p, const QRect& r, bool on) {
    icons::menuButton(p, QRectF(r).adjusted(0, 1, 0, -1), u"Black & White"_s, icons::blackAndWhite,
                      on, Qt::LeftEdge);
}

}  // namespace

// A frame added to the table stays blank until something here draws it. The slider tracks and
// scroll bits take no rectangle because each call covers several frames.
void paintSheet(QPainter& p) {
    paintRun(p, frame(u"switch_playDefault"_s), false);
    paintRun(p, frame(u"switch_playSelected"_s), true);
    paintPlayList(p, frame(u"switch_playListDefault"_s), false);
    paintPlayList(p, frame(u"switch_playListSelected"_s), true);
    paintTextSwitch(p, frame(u"switch_textDefault"_s), false);
    paintTextSwitch(p, frame(u"switch_textSelected"_s), true);
    paintSliderHandle(p, frame(u"slider_handle"_s));
    paintSliderTracks(p);
    paintScrollBits(p);
    paintSecondary(p, frame(u"button_secondary_small"_s), false);
    paintSecondary(p, frame(u"button_secondary_small_over"_s), true);
    paintOnOffBackground(p, frame(u"switch_onOffBackground"_s));
    paintOnOffOverlay(p, frame(u"switch_onOffOverlay"_s));
    paintHandle(p, frame(u"switch_onOffHandleDefault"_s), false);
    paintHandle(p, frame(u"switch_onOffHandleOver"_s), true);
    paintBw(p, frame(u"switch_bw"_s), false);
    paintBw(p, frame(u"switch_bw_selected"_s), true);
}

void paintOnOffMask(QPainter& p, QSizeF size) {
    // White shows, black hides: a pill the size of the switch's window.
    const QRectF all(QPointF(0, 0), size);
    p.fillRect(all, Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // For the 64 x 32 picture this is a 62 x 30 pill with radius 15, the same outline that
    // paintOnOffOverlay() strokes; change the two together.
    p.drawRoundedRect(all.adjusted(1, 1, -1, -1), size.height() / 2 - 1, size.height() / 2 - 1);
}

}  // namespace skin_sheet

// The sheet's size is the extent of the table: the play list frames are 452 wide, and the
// switch_bw frames end at 168 + 52 = 220. The sheet's painter ignores the size it is handed, since
// its frames sit at fixed places.
Pictures skinPictures() {
    return {
        Picture{
            skin_sheet::kPath, {452, 220}, [](QPainter& p, QSizeF) { skin_sheet::paintSheet(p); }},
        Picture{skin_sheet::kMaskPath, {64, 32}, skin_sheet::paintOnOffMask},
    };
}
