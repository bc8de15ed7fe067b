// The button and icon pictures of the toolbar, the side menus, the panels and the dialogs.
#include <QPainterPath>

#include "icons.h"
#include "kit.h"
#include "picture.h"

using namespace Qt::StringLiterals;

namespace {

QString buttonPath(const QString& name) {
    return u"images/ui/buttons/"_s + name + u".png"_s;
}

// A side-menu button hanging from the screen edge of its menu, and its pressed "Over" form.
void addMenuButton(Pictures& out, const QString& name, const QString& label, icons::Icon icon,
                   Qt::Edge attached, bool withOver) {
    out.push_back({buttonPath(name), {200, 50}, [label, icon, attached](QPainter& p, QSizeF s) {
                       icons::menuButton(p, QRectF(QPointF(0, 0), s), label, icon, false, attached);
                   }});
    if (!withOver) return;
    out.push_back(
        {buttonPath(name + u"Over"_s), {200, 50}, [label, icon, attached](QPainter& p, QSizeF s) {
             icons::menuButton(p, QRectF(QPointF(0, 0), s), label, icon, true, attached);
         }});
}

// A bottom-bar tool icon (50 x 70): the glyph above a short caption, white on transparency,
// laid over the skin's route-option switch.
void addTool(Pictures& out, const QString& name, const QString& caption, icons::Icon icon) {
    out.push_back({buttonPath(name), {50, 70}, [caption, icon](QPainter& p, QSizeF s) {
                       const QRectF box(s.width() / 2 - 17, 10, 34, 34);
                       icon(p, box, kit::kText);
                       kit::text(p, QRectF(0, 46, s.width(), 16), caption, kit::font(10),
                                 kit::kText);
                   }});
}

// A labelled button with an icon, normal (charcoal) and pressed (orange) forms.
void iconButton(QPainter& p, QSizeF s, const QString& label, icons::Icon icon, bool pressed,
                int textSize) {
    const QRectF r(QPointF(0, 0), s);
    kit::panel(p, r.adjusted(1, 1, -1, -1), 7, pressed ? kit::Tone::Accent : kit::Tone::Charcoal);
    const QColor ink = pressed ? QColor(26, 26, 26) : kit::kText;
    const qreal side = s.height() * 0.5;
    if (label.isEmpty()) {
        icon(p, QRectF(s.width() / 2 - side / 2, s.height() / 2 - side / 2, side, side), ink);
        return;
    }
    const QFont f = kit::font(textSize);
    const qreal textWidth = QFontMetricsF(f).horizontalAdvance(label);
    const qreal total = side + 6 + textWidth;
    const qreal x0 = (s.width() - total) / 2;
    icon(p, QRectF(x0, s.height() / 2 - side / 2, side, side), pressed ? ink : kit::kAccent);
    kit::text(p, QRectF(x0 + side + 6, 0, textWidth + 2, s.height()), label, f, ink,
              Qt::AlignLeft | Qt::AlignVCenter, !pressed);
}

void addIconButton(Pictures& out, const QString& name, const QString& overName, QSize size,
                   const QString& label, icons::Icon icon, int textSize) {
    out.push_back({buttonPath(name), size, [label, icon, textSize](QPainter& p, QSizeF s) {
                       iconButton(p, s, label, icon, false, textSize);
                   }});
    out.push_back({buttonPath(overName), size, [label, icon, textSize](QPainter& p, QSizeF s) {
                       iconButton(p, s, label, icon, true, textSize);
                   }});
}

// An undo or redo button (60 x 30), normal (charcoal) and pressed (orange): the arrow at the
// left or the right end, room for the label in the rest.
void addStepButton(Pictures& out, const QString& name, icons::Icon icon, bool arrowLeft) {
    for (const bool pressed : {false, true}) {
        out.push_back({buttonPath(pressed ? name + u"Over"_s : name),
                       {60, 30},
                       [icon, arrowLeft, pressed](QPainter& p, QSizeF s) {
                           const QRectF r(QPointF(0, 0), s);
                           kit::panel(p, r.adjusted(1, 1, -1, -1), 6,
                                      pressed ? kit::Tone::Accent : kit::Tone::Charcoal);
                           const qreal side = 14;
                           const qreal x = arrowLeft ? 6 : s.width() - 6 - side;
                           icon(p, QRectF(x, s.height() / 2 - side / 2, side, side),
                                pressed ? QColor(26, 26, 26) : kit::kAccent);
                       }});
    }
}

// A plain labelled button of one tone.
Picture toneButton(const QString& name, QSize size, const QString& label, kit::Tone tone,
                   int textSize) {
    return {buttonPath(name), size, [label, tone, textSize](QPainter& p, QSizeF s) {
                kit::button(p, QRectF(QPointF(0, 0), s).adjusted(1, 1, -1, -1), label, tone,
                            textSize);
            }};
}

// A chalk bar button (60 x 64): the glyph above its caption on a charcoal panel, orange while
// pressed.
void addChalkButton(Pictures& out, const QString& name, const QString& caption, icons::Icon icon) {
    for (bool pressed : {false, true}) {
        out.push_back({buttonPath(pressed ? name + u"Over"_s : name),
                       {60, 64},
                       [caption, icon, pressed](QPainter& p, QSizeF s) {
                           const QRectF r(QPointF(0, 0), s);
                           kit::panel(p, r.adjusted(2, 2, -2, -2), 8,
                                      pressed ? kit::Tone::Accent : kit::Tone::Charcoal);
                           const QColor ink = pressed ? QColor(26, 26, 26) : kit::kText;
                           icon(p, QRectF(s.width() / 2 - 15, 8, 30, 30), ink);
                           kit::text(p, QRectF(0, 40, s.width(), 16), caption, kit::font(10), ink,
                                     Qt::AlignCenter, !pressed);
                       }});
    }
}

}  // namespace

Pictures buttonPictures() {
    Pictures out;
    // Options panel (left side menu), each with its pressed form.
    addMenuButton(out, u"attachNotes"_s, u"Notes"_s, icons::note, Qt::LeftEdge, true);
    addMenuButton(out, u"emailSharing"_s, u"Share Play"_s, icons::mail, Qt::LeftEdge, true);
    addMenuButton(out, u"flip"_s, u"Flip Left/Right"_s, icons::flipLeftRight, Qt::LeftEdge, true);
    addMenuButton(out, u"flipUpDown"_s, u"Flip Up/Down"_s, icons::flipUpDown, Qt::LeftEdge, true);
    addMenuButton(out, u"settings"_s, u"Settings"_s, icons::gear, Qt::LeftEdge, true);
    addMenuButton(out, u"chalkB"_s, u"Chalk"_s, icons::chalk, Qt::LeftEdge, true);
    // Main menu panel (right side menu).
    addMenuButton(out, u"menuVTNetwork"_s, u"Vantrel Network"_s, icons::network, Qt::RightEdge,
                  false);
    addMenuButton(out, u"menuContact"_s, u"Contact Us"_s, icons::contact, Qt::RightEdge, false);
    addMenuButton(out, u"tutorials"_s, u"Tutorials"_s, icons::tutorials, Qt::RightEdge, false);

    // Bottom bar tools.
    addTool(out, u"normalLine"_s, u"Route"_s, icons::normalLine);
    addTool(out, u"tLine"_s, u"Block"_s, icons::tLine);
    addTool(out, u"motionLine"_s, u"Motion"_s, icons::motionLine);
    addTool(out, u"shootLine"_s, u"Shoot"_s, icons::shootLine);
    addTool(out, u"zoneLine"_s, u"Zone"_s, icons::zoneLine);
    addTool(out, u"passMode"_s, u"Pass"_s, icons::passMode);
    addTool(out, u"playerSettings"_s, u"Player"_s, icons::playerSettings);
    addTool(out, u"trash"_s, u"Trash"_s, icons::trash);

    // Top bar: the main-menu glyph laid over a text switch, and the rewind button.
    out.push_back({buttonPath(u"appMenu"_s), {70, 54}, [](QPainter& p, QSizeF s) {
                       icons::menu(p, QRectF(s.width() / 2 - 14, 7, 28, 26), kit::kText);
                       kit::text(p, QRectF(0, 34, s.width(), 14), u"Menu"_s, kit::font(11),
                                 kit::kText);
                   }});
    addIconButton(out, u"reset"_s, u"resetOver"_s, {100, 50}, u"Reset"_s, icons::rewind, 15);

    // Undo and redo, in the plays field of the top bar: the arrow at the side the step goes to,
    // the app writes the label beside it.
    addStepButton(out, u"undo"_s, icons::undo, true);
    addStepButton(out, u"redo"_s, icons::redo, false);

    // Trash options bar.
    addIconButton(out, u"playersDelete"_s, u"playersDeleteOver"_s, {82, 42}, u"Players"_s,
                  icons::playersDelete, 12);
    addIconButton(out, u"routesDelete"_s, u"routesDeleteOver"_s, {82, 42}, u"Routes"_s,
                  icons::routesDelete, 12);

    // Chalk bar: the two switches' icons over the skin, and its three buttons.
    addTool(out, u"chalkPencil"_s, u"Pencil"_s, icons::chalk);
    addTool(out, u"chalkSetting"_s, u"Colors"_s, icons::gear);
    addChalkButton(out, u"chalkClear"_s, u"Clear"_s, icons::trash);
    addChalkButton(out, u"chalkUndo"_s, u"Undo"_s, icons::rewind);
    addChalkButton(out, u"chalkClose"_s, u"Close"_s, icons::close);
    // The notes window's buttons; their labels come from the app.
    out.push_back(toneButton(u"noteClear"_s, {90, 34}, QString(), kit::Tone::Green, 14));
    out.push_back(toneButton(u"noteClearOver"_s, {90, 34}, QString(), kit::Tone::Charcoal, 14));
    out.push_back(toneButton(u"noteClose"_s, {90, 34}, QString(), kit::Tone::Red, 14));
    out.push_back(toneButton(u"noteCloseOver"_s, {90, 34}, QString(), kit::Tone::Charcoal, 14));

    // Player settings close button.
    addIconButton(out, u"psCloseB"_s, u"psCloseBOver"_s, {52, 36}, QString(), icons::close, 12);

    // Dialog buttons: cancel red, confirm green; the small delete button's label comes from
    // the app, so its two forms carry none.
    out.push_back(toneButton(u"cancel"_s, {52, 32}, u"Cancel"_s, kit::Tone::Red, 11));
    out.push_back(toneButton(u"save"_s, {52, 32}, u"Save"_s, kit::Tone::Green, 13));
    out.push_back(toneButton(u"cancel_small"_s, {68, 34}, QString(), kit::Tone::Red, 14));
    out.push_back(toneButton(u"cancel_small_over"_s, {68, 34}, QString(), kit::Tone::Accent, 14));
    out.push_back(toneButton(u"done"_s, {70, 30}, u"Done"_s, kit::Tone::Accent, 14));

    // The playbook list's add button.
    out.push_back({buttonPath(u"addPlaybook"_s), {126, 31}, [](QPainter& p, QSizeF s) {
                       const QRectF r(QPointF(0, 0), s);
                       kit::panel(p, r.adjusted(1, 1, -1, -1), 7, kit::Tone::Charcoal);
                       icons::plus(p, QRectF(9, s.height() / 2 - 7, 14, 14), kit::kAccent);
                       kit::text(p, QRectF(28, 0, s.width() - 32, s.height()), u"New Playbook"_s,
                                 kit::font(12), kit::kText);
                   }});

    // Small icons of the toolbar switches.
    out.push_back({u"images/icons/downArrow.png"_s, {12, 8}, [](QPainter& p, QSizeF s) {
                       icons::triangleDown(p, QRectF(QPointF(0, 0), s), kit::kText);
                   }});
    out.push_back({u"images/icons/save.png"_s, {14, 14}, [](QPainter& p, QSizeF s) {
                       icons::floppy(p, QRectF(QPointF(0, 0), s), kit::kText);
                   }});
    return out;
}
