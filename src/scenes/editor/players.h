// The players on the field: building them from records and templates, painting them and their
// routes, their labels, touching and dragging them, dropping them on the trash, deleting them,
// and their bodies in the physics world. Owns the physics world and the run flags the animation
// sets; the players themselves belong to the frame's two player layers.
#pragma once

#include <memory>
#include <optional>
#include <QPointer>
#include <QPointF>
#include <vector>

#include "platform/physics.h"
#include "scenes/editor/editor_feature.h"
#include "scenes/editor/field_player.h"
#include "shell/color.h"

namespace platform {
struct TouchEvent;
}

class Players : public EditorFeature {
public:
    static constexpr double kGrowScale = 1.5;
    static constexpr double kGrowMs = 50;
    // A single player tapped in the palette stands this far above the tap point.
    static constexpr double kPaletteLift = 80;
    // A drag farther than this in x or y moves the player off its routes and pass step.
    static constexpr double kDragSlop = 5;
    // The label's centre lies this far below or above the player's centre.
    static constexpr double kLabelOffset = 30;
    static constexpr double kLabelFontSize = 18;
    // The trash takes a player dropped at least this far below the icon's top edge.
    static constexpr double kTrashDepth = 5;

    // The run's state; the play animation keeps it.
    struct RunState {
        bool pause = true;
        bool playRunning = false;
        bool playersRunning = false;
        bool animationEnd = false;
    };

    explicit Players(EditorFrame& frame);
    ~Players() override;

    void create() override;
    void hide() override;
    void shake() override;
    void dump(Json& state) const override;

    // A field player from a player record or a template, on top of its team's layer. Without a
    // stored position it stands kPaletteLift above `tapPoint`.
    FieldPlayer* createPlayer(const Json& record, const QString& team,
                              std::optional<QPointF> tapPoint = std::nullopt);
    // Colours the player (default: its team's colour); the colour is kept unless black and white.
    void paintPlayer(FieldPlayer& player, std::optional<color::Rgb> colour = std::nullopt);
    void paintRoutes(FieldPlayer& player, std::optional<color::Rgb> colour = std::nullopt);
    // Below the player in the lower half of the screen, above it in the upper half.
    void placeLabel(FieldPlayer& player);
    // Sets the label's text, making the label when the player has none.
    void setLabel(FieldPlayer& player, const QString& text);
    void deletePlayer(FieldPlayer& player);
    void clearField();
    // The black-and-white mode changed: every player, label and route is painted again.
    void repaintAll();

    // Offense then defense, each bottom to top.
    std::vector<FieldPlayer*> players() const;
    std::vector<FieldPlayer*> team(const QString& name) const;

    FieldPlayer* activePlayer() const { return m_activePlayer; }
    void setActivePlayer(FieldPlayer* player) { m_activePlayer = player; }
    RunState& runState() { return m_run; }
    const RunState& runState() const { return m_run; }
    bool runActive() const { return m_run.playRunning || m_run.playersRunning; }
    platform::PhysicsWorld& physics() { return *m_physics; }
    // loadingPlay: while a play is loaded, deletions leave the stored records unmarked.
    void setLoadingPlay(bool loading) { m_loadingPlay = loading; }

    // What a player or route of the team is drawn in: the colour, or grey / black in black and
    // white.
    color::Rgb shownColor(const QString& team, const color::Rgb& colour) const;
    bool blackAndWhite() const;

    void grow(platform::DisplayObject* object);
    void shrink(platform::DisplayObject* object);
    // Removes the player's pass step and every later one.
    void removePassStep(std::optional<int>& step);

private:
    bool touched(FieldPlayer& player, platform::TouchEvent& event);
    bool dropOnTrash(FieldPlayer& player, const platform::TouchEvent& event);
    void settingsTouch(FieldPlayer& player, const platform::TouchEvent& event);
    void passTouch(FieldPlayer& player, const platform::TouchEvent& event);
    void drag(FieldPlayer& player, const platform::TouchEvent& event, QPointF point);
    void buildGraphic(FieldPlayer& player);
    void onContact(const platform::Contact& contact);

    std::unique_ptr<platform::PhysicsWorld> m_physics;
    QPointer<FieldPlayer> m_activePlayer;
    QPointer<FieldPlayer> m_dragged;
    QPointF m_dragStart;
    RunState m_run;
    bool m_loadingPlay = false;
};

// "r,g,b"
QString colorText(const color::Rgb& rgb);
