/*
 * Plays a drawn play as an animation and puts it back afterwards. startPlay sorts the routes into
 * motions before the snap and routes after it; each finished tween then leads through stepRoute
 * and moveToPoint to the next point, or to routeDone at the end. The last motion calls snap, which
 * starts the remaining routes and the ball, whose arrivals come back through onPassStep and can
 * release a waiting runner. endIfStill closes the run once neither a route nor the ball moves. The
 * lists in between hold raw pointers, so they are emptied at every end or stop.
 */
#include "scenes/editor/play_animation.h"

#include <algorithm>

#include "play/run_timing.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/players.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/toolbar.h"
#include "scenes/scene_context.h"

using namespace platform;

namespace {

// These two types run before the snap; routes of other types wait for it and then run alongside
// the ball.
bool isPreSnap(const Route& route) {
    return route.type == QLatin1String("motion") || route.type == QLatin1String("shoot");
}

// Takes out one entry even if the item is listed more than once. m_running depends on this: a
// player with two routes after the snap is in it twice, and each finished route must remove just
// one of the entries.
template <typename T>
void eraseOne(std::vector<T*>& list, const T* item) {
    if (auto found = std::find(list.begin(), list.end(), item); found != list.end())
        list.erase(found);
}

}  // namespace

void PlayAnimation::create() {
    frame().externalEvents().add(QStringLiteral("playbookManager"), QStringLiteral("runToggle"),
                                 [this](const ExternalEvent&) { toggleRun(); });
}

// Dereferenced without a check, so the players feature must exist before anything here runs. The
// pass, settings and toolbar features are optional and tested at each use.
Players& PlayAnimation::players() const {
    return *frame().feature<Players>();
}

PassManager* PlayAnimation::passes() const {
    return frame().feature<PassManager>();
}

double PlayAnimation::speed() const {
    const SettingsValues* settings = frame().feature<SettingsValues>();
    return settings != nullptr ? settings->values().animationSpeed : 0.5;
}

void PlayAnimation::setRunSwitch(bool on) {
    if (Toolbar* toolbar = frame().feature<Toolbar>()) toolbar->setRunSwitch(on);
}

void PlayAnimation::showRunControls(bool active) {
    if (Toolbar* toolbar = frame().feature<Toolbar>()) toolbar->showRunControls(active);
}

// With Rewind::ifRunActive, a run that is playing, paused or ended is rewound; other values rewind
// whenever players have moved since the last stop.
void PlayAnimation::rewindRequested(Rewind when) {
    // With no run since the last stop there is nothing to put back, and the touches stay as
    // the open tool or panel left them.
    if (!m_moved) return;
    const Players::RunState& run = players().runState();
    if (when == Rewind::ifRunActive && !run.playRunning && !run.animationEnd) return;
    rewindPlay();
}

// `pause` is also set after an end, a stop or a refused start, so it can't tell a paused run from
// no run. playRunning does: when set, the tweens resume, otherwise startPlay begins a new run.
void PlayAnimation::toggleRun() {
    Players::RunState& run = players().runState();
    runtime::Timeline& timeline = frame().context().timeline;
    if (run.pause) {
        // Comes before the lines below because the rewind sets `pause` again and hides the run
        // controls.
        if (run.animationEnd) rewindPlay();
        run.pause = false;
        showRunControls(true);
        setRunSwitch(true);
        if (PassManager* pass = passes()) pass->setPausePass(false);
        players().physics().start();
        if (run.playRunning)
            timeline.resumeAllTweens();
        else
            startPlay();
        // Tested again because startPlay may have refused, or ended at once with nothing to move;
        // touches then stay as they are.
        if (run.playRunning) frame().disableTouches();
        return;
    }
    run.pause = true;
    players().physics().pause();
    setRunSwitch(false);
    if (PassManager* pass = passes()) pass->setPausePass(true);
    timeline.pauseAllTweens();
    frame().enableTouches();
    // Must follow pauseAllTweens, or the fade that brings the routes back would be paused along
    // with the players.
    showRoutes();
}

// The test matters because toggleRun would start or resume a run when none is playing.
void PlayAnimation::pauseIfPlaying() {
    const Players::RunState& run = players().runState();
    if (run.playRunning && !run.pause) toggleRun();
}

bool PlayAnimation::canRun() const {
    const std::vector<FieldPlayer*> all = players().players();
    const PassManager* pass = passes();
    return std::any_of(all.begin(), all.end(),
                       [](const FieldPlayer* p) { return p->routeCount() > 0; }) ||
           (pass != nullptr && pass->hasPasses());
}

// Undoes what toggleRun switched on before it called startPlay: the pause flags, the run controls,
// the physics and the run switch.
void PlayAnimation::refuseRun() {
    Players::RunState& run = players().runState();
    run.pause = true;
    run.animationEnd = false;
    showRunControls(false);
    if (PassManager* pass = passes()) pass->setPausePass(true);
    players().physics().pause();
    setRunSwitch(false);
    frame().alertUser(editor_alerts::Alert::cantRun);
}

void PlayAnimation::startPlay() {
    frame().closePanels();
    frame().resetTool();
    PassManager* pass = passes();
    const std::vector<FieldPlayer*> all = players().players();
    if (!canRun()) {
        refuseRun();
        return;
    }
    hideRoutes();
    m_moved = true;
    Players::RunState& run = players().runState();
    run.playersRunning = true;
    run.playRunning = true;
    run.animationEnd = false;
    frame().toolState().drawing = false;
    // The ball gets its speed once per run, whereas players' segments read the setting as each one
    // begins.
    if (pass != nullptr) pass->setAnimationSpeed(speed());

    // Start positions are saved for all players, with or without a route, since stopPlay puts
    // every one of them back.
    for (FieldPlayer* player : all) {
        player->xS = player->x();
        player->yS = player->y();
        for (int order = 1; order <= 2; ++order) {
            Route* route = player->route(order);
            // A route needs two points to have a segment. A shorter one would start no tween, so
            // routeDone would never take its player off the lists.
            if (route == nullptr || route->points.size() < 2) continue;
            if (isPreSnap(*route)) {
                m_preSnap.push_back(route);
                m_inMotion.push_back(player);
                player->inMotion = true;
                m_preSnapPhase = true;
            } else {
                m_postSnap.push_back(route);
                m_running.push_back(player);
            }
        }
    }
    // With a motion present, the other routes and the ball stay put until snap() starts them.
    if (!m_preSnap.empty()) {
        startFirstRoutes(m_preSnap);
        return;
    }
    if (m_postSnap.empty()) run.playersRunning = false;
    startFirstRoutes(m_postSnap);
    // The ball starts with the snap even when every runner waits for it; a run where nothing
    // can move ends at once.
    startPasses();
    endIfStill();
}

// Starts one route per player, the first in the list; as lists are filled in route order, that is
// route 1 if it qualifies. A second route after the snap is started by routeDone. The loop uses a
// copy because stepping can lead to changes in the member lists.
void PlayAnimation::startFirstRoutes(const std::vector<Route*>& routes) {
    const std::vector<Route*> list = routes;
    std::set<const FieldPlayer*> started;
    for (Route* route : list)
        if (started.insert(route->owner).second) stepRoute(*route, 0, false);
}

// Tells whether a route must hold until the ball's run step starts it. Only a player the ball is
// meant for can wait, and not the one who owns the first step. Say the steps are holder, B with
// moveType 4, B with moveType 1: firstPassToEnd is 1 and firstRun is 2, so B's route 1 runs at
// once and route 2 waits. Without the moveType 4 step both would wait.
bool PlayAnimation::waitsForBall(const Route& route, bool byBall) const {
    const PassManager* pass = passes();
    if (isPreSnap(route) || byBall || pass == nullptr || m_released.count(&route)) return false;
    const FieldPlayer* player = route.owner;
    const Route* first = player->route(1);
    const Route* second = player->route(2);
    const bool targeted = player->passStep.has_value() || (first && first->tipPassStep) ||
                          (second && second->tipPassStep);
    if (!targeted) return false;
    const auto& steps = pass->steps();
    // An entry can be null where loading left a gap, hence the test here and in the loop.
    if (!steps.empty() && steps.front() && steps.front()->owner == player) return false;
    int ownSteps = 0;
    std::optional<size_t> firstRun, firstPassToEnd;
    for (size_t i = 1; i < steps.size(); ++i) {
        const PassManager::Step* step = steps[i].get();
        if (step == nullptr || step->owner != player) continue;
        ++ownSteps;
        if (step->moveType == 1 && !firstRun) firstRun = i;
        if (step->moveType == 4 && !firstPassToEnd) firstPassToEnd = i;
    }
    // Without a run step onPassStep would never start the route, so it must not wait.
    if (!firstRun) return false;
    // A receiver that catches at the end of its first route before running runs that route.
    return !(route.order == 1 && ownSteps > 1 && firstPassToEnd && *firstPassToEnd < *firstRun);
}

// Called at every point of the route, not just the first. The point is stored before the wait test
// so that onPassStep can pick the route up from there.
void PlayAnimation::stepRoute(Route& route, int point, bool byBall) {
    route.currentPointNumber = point;
    if (waitsForBall(route, byBall)) {
        m_waiting.insert(&route);
        return;
    }
    m_waiting.erase(&route);
    route.owner->running = true;
    // byBall travels along to the later points; without it a route the ball had started would be
    // made to wait again at its next point.
    moveToPoint(route, point + 1, byBall);
    // The first step after the snap sets the ball off; on later ones startPasses returns if the
    // ball is moving or done.
    if (!isPreSnap(route)) startPasses();
}

// Tweens one segment, from currentPointNumber to `point`. With three points, arriving at 1 gives 2
// < 3 and steps on; arriving at 2 gives 3 < 3, false, and the route is done.
void PlayAnimation::moveToPoint(Route& route, int point, bool byBall) {
    if (point < 1 || point >= static_cast<int>(route.points.size())) return;
    FieldPlayer* player = route.owner;
    const Route::Point from = route.points[static_cast<size_t>(route.currentPointNumber)];
    const Route::Point to = route.points[static_cast<size_t>(point)];
    // This entry keeps endIfStill from closing the run while the tween lasts. The callback holds a
    // raw pointer, so the route must outlive the tween.
    m_moving.insert(&route);
    Route* moving = &route;
    frame().context().stage.transition().to(
        player, {{QStringLiteral("x"), to.x}, {QStringLiteral("y"), to.y}},
        {.time = run_timing::segmentDuration(from, to, speed()),
         .onComplete = [this, moving, point, byBall] {
             m_moving.erase(moving);
             if (point + 1 < static_cast<int>(moving->points.size()))
                 stepRoute(*moving, point, byBall);
             else
                 routeDone(*moving);
         }});
}

Route* PlayAnimation::nextPostSnap(const FieldPlayer* player) const {
    for (Route* route : m_postSnap)
        if (route->owner == player) return route;
    return nullptr;
}

void PlayAnimation::routeDone(Route& route) {
    FieldPlayer* player = route.owner;
    route.currentPointNumber = 0;
    if (player->inMotion) {
        eraseOne(m_inMotion, player);
        eraseOne(m_preSnap, &route);
        player->inMotion = false;
    }
    // The phase test keeps a finished motion from using up the player's entry for a route after
    // the snap. For two such routes, the first to finish leaves one entry, so the player stays
    // running and goes on to the second.
    if (!m_preSnapPhase && player->running) {
        eraseOne(m_running, player);
        eraseOne(m_postSnap, &route);
        if (std::find(m_running.begin(), m_running.end(), player) == m_running.end())
            player->running = false;
        else if (Route* next = nextPostSnap(player))
            stepRoute(*next, 0, false);
    }
    // snap() checks for the end of the run itself, hence the return.
    if (m_preSnapPhase && m_inMotion.empty()) {
        snap();
        return;
    }
    // Only the players are finished here; the ball may still be under way, so ending the run is
    // left to endIfStill.
    if (!m_preSnapPhase && m_running.empty()) {
        players().physics().pause();
        m_postSnap.clear();
        players().runState().playersRunning = false;
    }
    endIfStill();
}

void PlayAnimation::snap() {
    m_preSnap.clear();
    // Cleared before anything starts, since startPasses and endIfStill both do nothing during the
    // phase.
    m_preSnapPhase = false;
    if (m_postSnap.empty()) {
        players().physics().pause();
        players().runState().playersRunning = false;
    }
    startFirstRoutes(m_postSnap);
    // The ball is snapped even when no runner takes a step: all may be waiting for it.
    startPasses();
    endIfStill();
}

// May be called repeatedly: it acts only after the snap, with steps left and the ball at rest.
void PlayAnimation::startPasses() {
    PassManager* pass = passes();
    if (m_preSnapPhase || pass == nullptr || !pass->hasPasses() || pass->animationEnded() ||
        pass->animationRunning())
        return;
    pass->animatePass([this](std::optional<int> next) { onPassStep(next); });
}

void PlayAnimation::onPassStep(std::optional<int> step) {
    PassManager* pass = passes();
    if (!step || pass == nullptr) {
        endIfStill();
        return;
    }
    // The ball is sent on before the runner is looked up, so both set off together.
    pass->animatePass([this](std::optional<int> next) { onPassStep(next); });
    const auto& steps = pass->steps();
    // The arrival counts the steps from 1 with the holder first: step n is at index n - 1.
    const int index = *step - 1;
    const PassManager::Step* taken = index >= 0 && index < static_cast<int>(steps.size())
                                         ? steps[static_cast<size_t>(index)].get()
                                         : nullptr;
    if (taken != nullptr && taken->moveType == 1 && taken->owner) {
        for (int order = 1; order <= 2; ++order) {
            Route* route = taken->owner->route(order);
            if (route == nullptr || route->tip != taken->touchTarget) continue;
            // A route already under way must not get a second tween.
            if (m_moving.count(route)) continue;
            const Route* other = taken->owner->route(order == 1 ? 2 : 1);
            if (other != nullptr && m_moving.count(other))
                // Its player is still on its other route: this one runs with the ball when due.
                m_released.insert(route);
            else
                stepRoute(*route, route->currentPointNumber, true);
        }
    }
    endIfStill();
}

// Waiting routes don't hold the run open: once the ball rests and no player moves, nothing is left
// that could release them.
void PlayAnimation::endIfStill() {
    const Players::RunState& run = players().runState();
    if (!run.playRunning || m_preSnapPhase || !m_moving.empty()) return;
    const PassManager* pass = passes();
    if (pass != nullptr && pass->animationRunning()) return;
    endPlay();
}

// Leaves the players where they stopped. m_moved stays set, so a later rewind can still put them
// back.
void PlayAnimation::endPlay() {
    Players::RunState& run = players().runState();
    run.animationEnd = true;
    run.playRunning = false;
    run.playersRunning = false;
    run.pause = true;
    if (PassManager* pass = passes()) pass->setPausePass(true);
    players().physics().pause();
    // Before showRoutes, whose fade would otherwise be cancelled too.
    frame().context().timeline.cancelAllTweens();
    // An ended run keeps nothing of its players or routes: they may be deleted before a rewind.
    clearLists();
    setRunSwitch(false);
    showRoutes();
}

// Reads the listed routes to reset their points, so they must still exist when this is called.
void PlayAnimation::clearLists() {
    for (Route* route : m_preSnap) route->currentPointNumber = 0;
    for (Route* route : m_postSnap) route->currentPointNumber = 0;
    m_preSnap.clear();
    m_inMotion.clear();
    m_postSnap.clear();
    m_running.clear();
    m_waiting.clear();
    m_moving.clear();
    m_released.clear();
    m_preSnapPhase = false;
}

void PlayAnimation::rewindPlay() {
    stopPlay();
    frame().enableTouches();
    showRoutes();
    setRunSwitch(false);
}

// Leaves touches, route visibility and the run switch alone; rewindPlay adds those. animationEnd
// also keeps its value until the next start.
void PlayAnimation::stopPlay() {
    Players::RunState& run = players().runState();
    run.playRunning = false;
    run.playersRunning = false;
    run.pause = true;
    showRunControls(false);
    // Stopping cancels every tween of the app; an editor still hidden (built while the splash
    // fades in, its session play loading) has run nothing and leaves the splash's fade alone.
    if (frame().hasAppeared()) frame().context().timeline.cancelAllTweens();
    PassManager* pass = passes();
    if (pass != nullptr) pass->setPausePass(true);
    players().physics().pause();
    clearLists();
    for (FieldPlayer* player : players().players()) {
        // Start positions are taken when a run starts: a play that never ran stays put.
        if (m_moved) player->setPosition(player->xS, player->yS);
        player->running = false;
        player->inMotion = false;
        players().placeLabel(*player);
    }
    // Cleared only after the loop has used it. A second stop then leaves players where they have
    // been placed since, rather than at old start positions.
    m_moved = false;
    if (pass != nullptr) pass->resetBallPosition();
}

void PlayAnimation::hideRoutes() {
    const SettingsValues* settings = frame().feature<SettingsValues>();
    if (settings == nullptr || settings->values().showRoutes) return;
    // Remembered so that showRoutes restores the layers even if the setting changes during the
    // run.
    m_routesHidden = true;
    Transition& transition = frame().context().stage.transition();
    for (EditorLayer which : {EditorLayer::offensiveRoutes, EditorLayer::defensiveRoutes}) {
        Group* layer = frame().layer(which);
        transition.cancel(layer);
        transition.to(layer, {{QStringLiteral("alpha"), 0}},
                      {.time = kHideRoutesMs, .onComplete = [layer] { layer->setVisible(false); }});
    }
    if (PassManager* pass = passes()) pass->togglePassesVisibility(false);
}

void PlayAnimation::showRoutes() {
    if (!m_routesHidden) return;
    m_routesHidden = false;
    Transition& transition = frame().context().stage.transition();
    for (EditorLayer which : {EditorLayer::offensiveRoutes, EditorLayer::defensiveRoutes}) {
        Group* layer = frame().layer(which);
        // Drops a fade-out that may be paused halfway; on resuming, its completion would hide the
        // layer again.
        transition.cancel(layer);
        layer->setVisible(true);
        transition.to(layer, {{QStringLiteral("alpha"), 1}}, {.time = kShowRoutesMs});
    }
    if (PassManager* pass = passes()) pass->togglePassesVisibility(true);
}

void PlayAnimation::dump(Json& state) const {
    const Players::RunState& run = players().runState();
    // A rewind keeps animationEnd; the players are back, so the run is idle again.
    const char* name = run.playRunning               ? (run.pause ? "paused" : "playing")
                       : run.animationEnd && m_moved ? "ended"
                                                     : "idle";
    state["run"] = {{"state", name}, {"preSnapPhase", m_preSnapPhase}};
}
