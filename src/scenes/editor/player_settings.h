// The player settings panel: two grids of colour circles (the player's colour and its routes'),
// the label field lifted clear of the keyboard, and applying the label. Owns the panel in its
// layer; the player it works on belongs to the players feature.
#pragma once

#include <QPointer>
#include <vector>

#include "scenes/editor/editor_feature.h"
#include "shell/color.h"

namespace platform {
class DisplayObject;
class Group;
class Shape;
class TextField;
}  // namespace platform
class FieldPlayer;

class PlayerSettings : public EditorFeature {
public:
    static constexpr int kMaxLabelLength = 16;
    static constexpr double kRim = 3;
    static constexpr double kSelectedRim = 8;
    static constexpr double kCircleRadius = 12;
    static constexpr double kLift = 350;
    static constexpr double kLiftMs = 200;
    static constexpr double kFadeMs = 250;

    using EditorFeature::EditorFeature;

    void create() override;
    void toolReset(const ToolReset& reset) override;
    void dump(Json& state) const override;

    void openPlayerSettings(FieldPlayer& player);
    void closePlayerSettings();
    // The label field's text becomes the player's label, unless it is too long.
    void applyPlayerLabel(FieldPlayer& player);
    bool isOpen() const;

private:
    struct Circle {
        QPointer<platform::Shape> shape;
        bool routes = false;
        color::Rgb colour{};
    };

    void buildGrid(bool routes, double firstX, double firstY);
    void markSelection(bool routes, const color::Rgb* colour);
    void circleTouched(const Circle& circle);
    void labelInput(const QString& phase, const QString& text);
    void lift(bool up);
    void removeField();

    QPointer<platform::Group> m_panel;
    QPointer<platform::DisplayObject> m_closeButton;
    QPointer<platform::TextField> m_labelField;
    std::vector<Circle> m_circles;
    bool m_lifted = false;
    QString m_lastText;
    bool m_cutting = false;
};
