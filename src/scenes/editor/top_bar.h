// Where the bars and the controls of the top bar sit, in content units from the visible
// area's edges, and how the crowded right end of the top bar fits its three controls. Shared by
// the frame (the title), the toolbar and the side menus; holds no state.
#pragma once

#include "platform/widgets/switch.h"

namespace top_bar {

inline constexpr double kTopY = 27;         // below the top edge: the centre of the top switches
inline constexpr double kBottomY = 33;      // above the bottom edge: the centre of the bottom bar
inline constexpr double kPlayerBarY = 108;  // above the bottom edge

inline constexpr double kOptionsX = 60;  // from the left edge
inline constexpr double kPlayBooksX = 180;
inline constexpr double kPlaysX = 480;
inline constexpr double kSaveX = 785;  // the reset button shares this place
inline constexpr double kRunX = 875;
inline constexpr double kMainMenuX = 60;  // from the right edge

// Save, Run and the main menu switch stand 90 units apart, closer than the skin's text switch
// is wide: the two text switches are narrowed to these widths (the Save icon, 40 left of the
// centre, still lies inside), and the Run picture draws its body 70 wide, between them.
inline constexpr double kSaveWidth = 106;
inline constexpr double kMainMenuWidth = 104;

// The Undo and Redo buttons stand in the plays field, side by side just left of the tab at the
// switch's right end, where its chevron is; each shows its arrow and a label beside it.
inline constexpr double kPlaysWidth = 452;
inline constexpr double kChevronTabWidth = 41;
inline constexpr double kStepButtonWidth = 60;
inline constexpr double kStepButtonHeight = 30;
inline constexpr double kStepButtonGap = 4;
inline constexpr double kStepLabelSize = 12;
inline constexpr double kStepLabelShift = 9;  // the label's centre, away from the arrow
inline constexpr double kRedoX =
    kPlaysX + kPlaysWidth / 2 - kChevronTabWidth - kStepButtonGap - kStepButtonWidth / 2;
inline constexpr double kUndoX = kRedoX - kStepButtonWidth - kStepButtonGap;

// The title starts 190 left of the plays switch and ends a little before the Undo button.
inline constexpr double kTitleX = kPlaysX - 190;
inline constexpr double kTitleGap = 12;
inline constexpr double kTitleWidth = kUndoX - kStepButtonWidth / 2 - kTitleGap - kTitleX;

// Narrows the switch's skin pictures (those cut from the skin sheet, which have no file) to
// `width`; its icons and labels keep their size.
inline void fitSkin(platform::widgets::Switch& button, double width) {
    for (platform::DisplayObject* child : button.children())
        if (auto* picture = qobject_cast<platform::Picture*>(child);
            picture != nullptr && picture->path().isEmpty())
            picture->setSize(width, picture->height());
}

}  // namespace top_bar
