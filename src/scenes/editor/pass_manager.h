// The play's ball sequence: checks and records new steps, draws the ball, the pass and run lines
// and the step labels, takes them to the trash, rebuilds steps from pass records and moves the
// ball step by step for the animation. Owns the steps and its two layers' contents; the players
// and route tips the steps point at belong to the players feature.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QPointer>
#include <vector>

#include "play/pass_rules.h"
#include "scenes/editor/field_player.h"
#include "scenes/editor/pass_mode.h"

namespace platform {
struct TouchEvent;
}

// How togglePassesVisibility shows or hides the pass lines.
struct PassVisibility {
    bool animation = true;  // fade in 250 ms rather than at once
    bool hideBall = false;  // hiding takes the ball too
};

class PassManager : public PassMode {
public:
    static constexpr double kBallWidth = 40;
    static constexpr double kBallHeight = 30;
    static constexpr double kBallScale = 0.6;
    static constexpr double kPassLineWidth = 4;
    static constexpr double kRunLineWidth = 2;
    static constexpr double kLabelRadius = 16;
    static constexpr double kLabelFontSize = 30;
    // A label's centre lies this far right of and below its target's centre.
    static constexpr double kLabelOffset = 25;
    static constexpr double kGrowScale = 1.5;
    static constexpr double kTouchMs = 50;
    static constexpr double kFadeMs = 250;
    static constexpr double kRestAlpha = 0.9;

    struct Step {
        int passOrd = 0;
        int moveType = 0;
        Origin ballOrigin = Origin::player;
        bool isRun = false;
        QPointer<FieldPlayer> owner;
        QPointer<platform::DisplayObject> touchTarget;
        double targetX = 0;  // field units
        double targetY = 0;
        // The PassOrd of the owner's pass record this step was read from, if any.
        std::optional<int> record;
    };

    // Called when the ball has arrived, with the number of the step that follows, if any.
    using Arrived = std::function<void(std::optional<int> next)>;

    using PassMode::PassMode;

    void create() override;
    void toolReset(const ToolReset& reset) override;
    void dump(Json& state) const override;

    void addStep(Origin origin, platform::DisplayObject* target) override;
    void removeStep(int step) override;
    // Removes step `step` and every later one; false for a missing or zero number.
    bool removeSteps(std::optional<int> step);
    void drawPasses();
    // Adds the player's stored steps (its pass records, sorted by PassOrd) to the sequence.
    void loadPassInfo(const Json& records, FieldPlayer& player);
    // The players or routes moved (a flip): every step's stored target follows its target.
    void targetsMoved();

    // Without an argument, switches pass mode over.
    void togglePassingMode(std::optional<bool> on = std::nullopt);
    bool isPassingModeActive() const { return m_passMode; }
    void setTouchPasses(bool allowed) { m_touchPasses = allowed; }
    void togglePassesVisibility(std::optional<bool> visible = std::nullopt,
                                PassVisibility options = {});
    void setPausePass(bool paused) { m_passPaused = paused; }
    void setAnimationSpeed(double speed) { m_speed = speed; }

    // Moves the ball through the next step and calls `arrived` when it is there. Always false.
    bool animatePass(Arrived arrived);
    void resetBallPosition();
    bool animationEnded() const { return m_currentPassIndex >= static_cast<int>(m_steps.size()); }
    bool animationRunning() const { return m_animating; }
    int currentPassIndex() const { return m_currentPassIndex; }

    bool hasPass(const Step* step) const;
    bool hasPasses() const { return !m_steps.empty(); }
    // The steps in order; a step is null where loading left a gap.
    const std::vector<std::unique_ptr<Step>>& steps() const { return m_steps; }
    platform::Picture* ball() const { return m_ball; }

private:
    pass_rules::PlayerFacts facts(pass_rules::ObjectKey player) const;
    // The route whose tip `target` is, or null.
    Route* routeOfTip(const platform::DisplayObject* target) const;
    void setTargetStep(platform::DisplayObject* target, std::optional<int> step);
    void markRecordDeleted(const Step& step);
    void placeBall();
    void drawDashes(platform::Group* parent, const platform::DisplayObject* from,
                    const platform::DisplayObject* to);
    void drawRun(platform::Group* parent, const Route& route);
    void drawLabel(platform::Group* parent, const Step& step);
    bool markerTouched(platform::DisplayObject* marker, int step, platform::TouchEvent& event);
    void moveBall(const std::vector<pass_rules::Point>& points, double unitsPerMs, double delay,
                  Arrived arrived);
    double receiverTime(const Step& step) const;

    std::vector<std::unique_ptr<Step>> m_steps;
    bool m_passMode = false;
    bool m_touchPasses = true;
    bool m_moversOpen = true;
    bool m_redrawNeeded = false;
    int m_currentPassIndex = 1;
    bool m_passPaused = false;
    bool m_animating = false;
    double m_speed = 0.5;
    platform::Group* m_screenGroup = nullptr;
    platform::Group* m_ballGroup = nullptr;
    QPointer<platform::Picture> m_ball;
};
