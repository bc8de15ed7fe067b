// The field picture under the players and the black-and-white display mode.
// Free functions over the editor scene; the pictures belong to the field background layer.
#pragma once

#include <optional>
#include <QString>

class EditorScene;

namespace editor_field {

// A dark grey that multiplies the black-and-white field lines down to a print-friendly tone.
inline constexpr double kDarkenTint = 0.15;

// Shows the field picture of that name in the current display mode.
void setBackground(EditorScene& scene, const QString& name);
// From the switch (its state also becomes the screen's) or from code with a flag only.
void setBlackAndWhite(EditorScene& scene, std::optional<bool> switchState,
                      std::optional<bool> flag = std::nullopt);

}  // namespace editor_field
