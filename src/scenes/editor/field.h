// The field picture under the players and the black-and-white display mode. Owns the display
// mode and the pictures of the field background layer.
#pragma once

#include <optional>
#include <QPointer>
#include <QString>

#include "scenes/editor/editor_feature.h"

namespace platform {
class Picture;
class Shape;
}  // namespace platform

class EditorField : public EditorFeature {
public:
    // A dark grey that multiplies the black-and-white field lines down to a print-friendly tone.
    static constexpr double kDarkenTint = 0.15;

    using EditorFeature::EditorFeature;

    void create() override;
    void dump(Json& state) const override;

    // Shows the field picture of that name in the current display mode.
    void setBackground(const QString& name);
    // From the switch (its state also becomes the screen's) or from code with a flag only.
    void setBlackAndWhite(std::optional<bool> switchState, std::optional<bool> flag = std::nullopt);

    // Draws players, routes and the field in black and white or in colour for a moment (a
    // shared picture), leaving the switch as it is; not an edit of the play.
    void showBlackAndWhite(bool flag);

    // layoutValue: the name of the field picture shown.
    const QString& layoutValue() const { return m_layoutValue; }
    // Players, routes and the field are drawn in black and white.
    bool blackAndWhite() const { return m_blackAndWhite; }
    // The black-and-white switch is on; sharing switches the mode for a moment and comes back.
    bool screenIsBlackAndWhite() const { return m_screenIsBlackAndWhite; }

private:
    void showBackground(const QString& name);
    void applyDisplayMode();

    QString m_layoutValue = QStringLiteral("default");
    bool m_blackAndWhite = false;
    bool m_screenIsBlackAndWhite = false;
    QPointer<platform::Shape> m_whiteRect;
    QPointer<platform::Picture> m_fieldPicture;
};
