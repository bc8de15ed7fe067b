// Chalk over the field: the chalk bar with its pencil, clear, undo, settings and close
// controls, the freehand strokes in their own layer, and the chalk settings panel with the
// nine colours and the width slider. Owns the strokes, the bar and the panel; the colour and
// width values belong to the settings values feature, which writes their files.
#pragma once

#include <QPointer>
#include <QPointF>
#include <vector>

#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/switch.h"
#include "scenes/editor/editor_feature.h"

namespace platform {
class Line;
class Shape;
struct TouchEvent;
}  // namespace platform

class Chalk : public EditorFeature {
public:
    static constexpr double kBarWidth = 480;
    static constexpr double kBarHeight = 68;
    static constexpr double kBarAlpha = 0.5;
    static constexpr double kSlide = 90;
    static constexpr double kSlideMs = 200;
    // No stroke is drawn this close to the top or the bottom edge, over the bars.
    static constexpr double kTopMargin = 48;
    static constexpr double kBottomMargin = 66;
    // A point is kept only this far from the stroke's last one or farther.
    static constexpr double kPointDistance = 3;
    static constexpr double kCircleRadius = 12;
    static constexpr double kOutline = 3;
    static constexpr double kChosenOutline = 8;
    static constexpr double kSliderWidth = 270;
    static constexpr int kColours = 9;

    struct Stroke {
        std::vector<QPointF> points;  // content coordinates
        QPointer<platform::Line> line;
    };

    using EditorFeature::EditorFeature;

    void create() override;
    void dump(Json& state) const override;

    // The Options menu's chalk button: opens the chalk bar, or closes it when it is open.
    void toggleChalkBar();
    void openChalkBar();
    // Only when the bar is shown: it slides down, the pencil goes off and players take
    // touches again.
    void closeChalkBar();
    bool isBarOpen() const { return m_barOpen; }

    void setPencil(bool on);
    bool chalkMode() const { return m_chalkMode; }
    void clearStrokes();
    void undoStroke();
    void showSettings(bool shown);
    bool isSettingsShown() const;
    // Palette position 1 to 9; written to its file.
    void chooseColour(int position);
    // A slider value 0 to 100 gives the width 1 to 11; written to its file.
    void chooseWidth(int sliderValue);

    // The finished strokes, oldest first (a stroke of fewer than three points leaves none).
    const std::vector<Stroke>& strokes() const { return m_strokes; }

private:
    using Switch = platform::widgets::Switch;
    using Button = platform::widgets::Button;

    void buildBar();
    void buildSettingsPanel();
    bool fieldTouched(const platform::TouchEvent& event);
    void addPoint(QPointF point);
    void finishStroke();
    bool inDrawingArea(double y) const;
    QColor strokeColour() const;
    void markChosenColour();
    int chalkColor() const;
    double chalkSize() const;

    QPointer<platform::Group> m_bar;
    QPointer<Switch> m_pencil;
    QPointer<Button> m_clear, m_undo, m_close;
    QPointer<Switch> m_settingsSwitch;
    QPointer<platform::Group> m_settingsPanel;
    std::vector<QPointer<platform::Shape>> m_circles;  // palette positions 1 to 9
    QPointer<platform::widgets::Slider> m_slider;
    std::vector<Stroke> m_strokes;
    std::optional<Stroke> m_current;
    bool m_barOpen = false;
    bool m_chalkMode = false;
    double m_barShownY = 0;
};
