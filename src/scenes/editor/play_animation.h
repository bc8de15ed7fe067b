// Running the play on the field: the Run switch's states, the pre-snap and post-snap routes
// stepped point by point, the snap, the ball through the pass manager, pausing, ending and
// rewinding. Owns the run's lists and its tweens; the run flags live in the players feature, the
// players and routes belong to it, the ball to the pass manager.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "scenes/editor/editor_feature.h"
#include "scenes/editor/field_player.h"

class PassManager;
class Players;

class PlayAnimation : public EditorFeature {
public:
    static constexpr double kHideRoutesMs = 250;
    static constexpr double kShowRoutesMs = 500;

    using EditorFeature::EditorFeature;

    void create() override;
    void rewindRequested(Rewind when) override;
    void dump(Json& state) const override;

    // The Run switch: starts, pauses or resumes the run; an ended run is rewound and run again.
    void toggleRun();
    // Pauses a run that is playing, as the Run switch does; anything else stays as it is.
    void pauseIfPlaying();
    // Stops the run and puts every player and the ball back; touches and routes come back.
    void rewindPlay();
    // The core of rewindPlay, for loading and saving a play.
    void stopPlay();

    bool preSnapPhase() const { return m_preSnapPhase; }
    // Some player has a route or the ball has a pass step: Run would start a run.
    bool canRun() const;

private:
    void startPlay();
    void refuseRun();
    void stepRoute(Route& route, int point, bool byBall);
    void moveToPoint(Route& route, int point, bool byBall);
    void routeDone(Route& route);
    void snap();
    void startPasses();
    void onPassStep(std::optional<int> step);
    void endIfStill();
    void endPlay();
    void clearLists();
    // A post-snap route that stays put until the ball starts it.
    bool waitsForBall(const Route& route, bool byBall) const;
    // The first route of `player` left in the post-snap list, or null.
    Route* nextPostSnap(const FieldPlayer* player) const;
    void startFirstRoutes(const std::vector<Route*>& routes);
    void hideRoutes();
    void showRoutes();
    void setRunSwitch(bool on);
    void showRunControls(bool active);
    double speed() const;

    Players& players() const;
    PassManager* passes() const;

    std::vector<Route*> m_preSnap;
    std::vector<FieldPlayer*> m_inMotion;
    std::vector<Route*> m_postSnap;
    std::vector<FieldPlayer*> m_running;
    std::set<const Route*> m_waiting;   // post-snap routes waiting for the ball
    std::set<const Route*> m_moving;    // routes whose player is being tweened
    std::set<const Route*> m_released;  // routes the ball started before their player reached them
    bool m_preSnapPhase = false;
    bool m_routesHidden = false;
    bool m_moved = false;  // a run started since the last stop: players go back
};
