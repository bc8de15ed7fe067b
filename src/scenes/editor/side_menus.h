// The two side menus that slide in over the field: the options panel at the left and the
// main menu at the right. Free functions; the panels belong to their layers of the scene.
#pragma once

class EditorScene;

namespace editor_side_menus {

inline constexpr double kStripWidth = 195;
inline constexpr double kStripGrey = 0.11372;
inline constexpr double kStripAlpha = 0.65;

// Built transparent and 201 units to the left.
void buildOptionsPanel(EditorScene& scene);
// Built 200 units to the right.
void buildMainMenu(EditorScene& scene);

}  // namespace editor_side_menus
