/*
 * Describes the look of the app's controls as data: where their pictures lie on one sheet, and
 * which pictures, sizes and colours they take. theme() fills a new skin on each call, with its own
 * copy of the frame table, and hands it out read-only. Styles and buttons refer to pictures by
 * frame name, so a renamed frame has to be renamed in both functions.
 */
#include "ui/widget_theme_vantrel.h"

#include "platform/display.h"

namespace widget_theme_vantrel {

const std::map<QString, QRect>& widget_theme_vantrel_sheet() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A rectangle is x, y, width, height in sheet pixels: the frame at 147 with width 100
    // ends where its neighbour starts, at 247. Some names share one rectangle, such as the middle
    // and the fill of a slider.
    static const std::map<QString, QRect> frames = {
        {QStringLiteral("switch_playDefault"), {0, 0, 102, 48}},
        {QStringLiteral("switch_playSelected"), {0, 49, 102, 48}},
        {QStringLiteral("switch_playListDefault"), {0, 97, 452, 36}},
        {QStringLiteral("switch_playListSelected"), {0, 132, 452, 36}},
        {QStringLiteral("switch_textDefault"), {147, 0, 100, 54}},
        {QStringLiteral("switch_textSelected"), {247, 0, 100, 54}},
        {QStringLiteral("slider_handle"), {103, 0, 44, 44}},
        {QStringLiteral("slider_middleFrame"), {117, 45, 15, 15}},
        {QStringLiteral("slider_leftFrame"), {103, 45, 15, 15}},
        {QStringLiteral("slider_rightFrame"), {132, 45, 15, 15}},
        {QStringLiteral("slider_fill"), {117, 45, 15, 15}},
        {QStringLiteral("slider_topFrameVertical"), {102, 60, 15, 15}},
        {QStringLiteral("slider_bottomFrameVertical"), {102, 81, 15, 15}},
        {QStringLiteral("slider_middleFrameVertical"), {102, 70, 15, 15}},
        {QStringLiteral("slider_fillVertical"), {102, 70, 15, 15}},
        {QStringLiteral("scrollBar_bottom"), {148, 55, 2, 2}},
        {QStringLiteral("scrollBar_middle"), {152, 55, 2, 2}},
        {QStringLiteral("scrollBar_top"), {156, 55, 2, 2}},
        {QStringLiteral("button_secondary_small"), {147, 64, 64, 32}},
        {QStringLiteral("button_secondary_small_over"), {211, 64, 64, 32}},
        {QStringLiteral("switch_onOffBackground"), {276, 64, 96, 32}},
        {QStringLiteral("switch_onOffOverlay"), {372, 64, 64, 32}},
        {QStringLiteral("switch_onOffHandleDefault"), {348, 0, 32, 32}},
        {QStringLiteral("switch_onOffHandleOver"), {348, 32, 32, 32}},
        {QStringLiteral("switch_bw"), {0, 168, 200, 52}},
        {QStringLiteral("switch_bw_selected"), {200, 168, 200, 52}},
    };
    return frames;
}

std::shared_ptr<const platform::widgets::Theme> theme() {
    using platform::widgets::SwitchStyle;
    auto skin = std::make_shared<platform::widgets::Theme>();
    skin->sheet = kSheet;
    // The extent of the frames: the widest are 452 across, and the lowest start at 168 and are 52
    // high, which makes 220.
    skin->sheetSize = QSize(452, 220);
    skin->frames = widget_theme_vantrel_sheet();
    const QString textDefault = QStringLiteral("switch_textDefault");
    const QString textSelected = QStringLiteral("switch_textSelected");
    // Width and height of the control, then its default and selected frames. The size need not be
    // the frame's: three styles share the 100 × 54 text frames at 120 × 68, 60 × 68 and 120 × 54.
    skin->switchStyles = {
        {QStringLiteral("animate"), SwitchStyle{102, 48, QStringLiteral("switch_playDefault"),
                                                QStringLiteral("switch_playSelected")}},
        {QStringLiteral("playList"), SwitchStyle{452, 36, QStringLiteral("switch_playListDefault"),
                                                 QStringLiteral("switch_playListSelected")}},
        {QStringLiteral("playerOption"), SwitchStyle{120, 68, textDefault, textSelected}},
        {QStringLiteral("routeOption"), SwitchStyle{60, 68, textDefault, textSelected}},
        {QStringLiteral("text"), SwitchStyle{120, 54, textDefault, textSelected}},
        {QStringLiteral("secondaryButton"),
         SwitchStyle{64, 32, QStringLiteral("button_secondary_small"),
                     QStringLiteral("button_secondary_small_over")}},
        {QStringLiteral("bw"),
         SwitchStyle{200, 50, QStringLiteral("switch_bw"), QStringLiteral("switch_bw_selected")}},
    };
    // Buttons: 64 × 32, bold 15, white label that turns near-black while pressed.
    skin->button.width = 64;
    skin->button.height = 32;
    skin->button.fontSize = 15;
    skin->button.boldFont = true;
    skin->button.labelDefault = platform::rgba(1, 1, 1, 1);
    skin->button.labelOver = platform::rgba(0.1, 0.1, 0.1, 1);
    // The same two frames as the secondaryButton switch style, so a change to them shows in both.
    skin->button.defaultFrame = QStringLiteral("button_secondary_small");
    skin->button.overFrame = QStringLiteral("button_secondary_small_over");
    skin->onOffMask = kOnOffMask;
    // Table views: separators across the whole row; pressed rows orange, pressed categories a
    // faint white over their black.
    skin->table.rowDefault = Qt::transparent;
    // Green is 160 / 255, so this is the orange (255, 160, 0) in fractions.
    skin->table.rowOver = platform::rgba(1, 0.6274509803921569, 0);
    skin->table.categoryDefault = platform::rgba(0, 0, 0);
    skin->table.categoryOver = platform::rgba(0.96, 0.96, 0.96, 0.2);
    skin->table.line = platform::rgba(0, 0, 0);
    return skin;
}

}  // namespace widget_theme_vantrel
