/*
 * Keeps the ball's path as a numbered sequence of steps, the first being the player who holds it,
 * and edits, draws and animates that sequence. addStep has the rules judge a touch and appends a
 * step, while removeSteps cuts from a step to the end; both finish in drawPasses, which rebuilds
 * the layer. Loading only fills the sequence and leaves drawing for later. animatePass moves the
 * ball one step per call, using m_currentPassIndex, until resetBallPosition starts over. Targets
 * and owners can vanish, so they are checked before use.
 */
#include "scenes/editor/pass_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/touch.h"
#include "platform/transition.h"
#include "play/virtual_stage.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/field_edits.h"
#include "scenes/editor/players.h"
#include "scenes/scene_context.h"

using namespace platform;
using pass_rules::Point;

namespace {

const QColor kLineColor(48, 39, 31);

Point centre(const DisplayObject* object) {
    return {object->x(), object->y()};
}

// Looks at route 1 only; a second route does not count, whatever its type.
bool hasPreSnapMovement(const FieldPlayer& player) {
    const Route* first = player.route(1);
    return first != nullptr &&
           (first->type == QLatin1String("motion") || first->type == QLatin1String("shoot"));
}

}  // namespace

void PassManager::create() {
    m_screenGroup = frame().layer(EditorLayer::passLines);
    m_ballGroup = frame().layer(EditorLayer::ball);
}

void PassManager::toolReset(const ToolReset& /*reset*/) {
    // Choosing another tool or clearing the tool state leaves pass mode.
    m_passMode = frame().toolState().passMode;
}

// The rules know objects only as keys. The cast holds just for keys made from a FieldPlayer, such
// as a step's owner, so it must not be used on a route's tip. A null key gives default facts.
pass_rules::PlayerFacts PassManager::facts(pass_rules::ObjectKey key) const {
    const auto* player = static_cast<const FieldPlayer*>(key);
    if (player == nullptr) return {};
    return {player->isOffense() ? pass_rules::Team::Offense : pass_rules::Team::Defense,
            player->routeCount() > 0, hasPreSnapMovement(*player)};
}

Route* PassManager::routeOfTip(const DisplayObject* target) const {
    // Without this check a null target would match the first unfinished route, whose tip is null
    // as well.
    if (target == nullptr) return nullptr;
    if (auto* players = frame().feature<Players>()) {
        for (FieldPlayer* player : players->players())
            for (int order = 1; order <= 2; ++order)
                if (Route* route = player->route(order); route && route->tip == target)
                    return route;
    }
    return nullptr;
}

// Writes the step number on whatever the step targets, a player or the route that owns the tip; no
// value clears it. A null target matches neither and changes nothing.
void PassManager::setTargetStep(DisplayObject* target, std::optional<int> step) {
    if (auto* player = qobject_cast<FieldPlayer*>(target))
        player->passStep = step;
    else if (Route* route = routeOfTip(target))
        route->tipPassStep = step;
}

void PassManager::addStep(Origin origin, DisplayObject* target) {
    if (target == nullptr) return;
    auto* touchedPlayer = qobject_cast<FieldPlayer*>(target);
    // A touched tip stands for its route's owner, who becomes the step's player; anything else
    // that is not a player is ignored.
    Route* route = touchedPlayer == nullptr ? routeOfTip(target) : nullptr;
    FieldPlayer* player = touchedPlayer != nullptr ? touchedPlayer
                          : route != nullptr       ? route->owner
                                                   : nullptr;
    if (player == nullptr) return;

    // A step that lost its target (or a gap loading left) cuts the sequence before the check.
    if (std::any_of(m_steps.begin(), m_steps.end(), [](const std::unique_ptr<Step>& step) {
            return !step || !step->touchTarget || !step->owner;
        }))
        drawPasses();
    // The rules get a plain copy of the sequence, built after the cut above so that it does not
    // include the steps just removed.
    std::vector<pass_rules::Step> sequence;
    for (const std::unique_ptr<Step>& step : m_steps) {
        sequence.push_back({step->moveType, static_cast<pass_rules::Origin>(step->ballOrigin),
                            step->owner.data(), step->touchTarget.data()});
    }
    // Order 0 tells the rules that the player was touched, 1 or 2 that the tip of that route was.
    const pass_rules::Touch touch{static_cast<pass_rules::Origin>(origin), target, player,
                                  route != nullptr ? route->order : 0};
    const pass_rules::Decision decision = pass_rules::check(
        sequence, touch, [this](pass_rules::ObjectKey key) { return facts(key); }, m_moversOpen);
    // A refused touch shows the rules' message and leaves the steps as they are, with no edit
    // started.
    if (!decision.accepted) {
        frame().context().alerts.showAlert(pass_rules::kInvalidPassTitle, decision.message,
                                           {QStringLiteral("OK")}, {});
        return;
    }
    frame().edits().edit(FieldEdit::addPassStep, [&] {
        auto step = std::make_unique<Step>();
        // Numbers start at 1: with two steps present the new one gets 3 and sits at index 2.
        // Removal and drawing count on passOrd being the index plus one.
        step->passOrd = static_cast<int>(m_steps.size()) + 1;
        step->moveType = decision.moveType;
        step->ballOrigin = origin;
        step->isRun = decision.isRun;
        step->owner = player;
        step->touchTarget = target;
        // Steps keep their target in stage coordinates, while display objects use screen ones;
        // loadPassInfo converts back to find the tip.
        const virtual_stage::Point stored = virtual_stage::toStage(target->x(), target->y());
        step->targetX = stored.x;
        step->targetY = stored.y;
        if (decision.moveType == 0) player->hasBall = true;
        setTargetStep(target, step->passOrd);
        m_steps.push_back(std::move(step));
        m_redrawNeeded = true;
        drawPasses();
    });
}

void PassManager::removeStep(int step) {
    removeSteps(step);
}

// Marks the stored record instead of erasing it, finding it by its PassOrd in the owner's data. A
// step without a record has nothing to mark.
void PassManager::markRecordDeleted(const Step& step) {
    if (!step.record || !step.owner) return;
    Json& records = step.owner->data["playPasses"];
    if (!records.is_array()) return;
    for (Json& record : records)
        if (record.value("PassOrd", 0) == *step.record) record["_delete"] = true;
}

// Cuts the given step and all after it, since each pass starts where the one before ended. Returns
// false for no number or one below 1, and true otherwise, even when the number lies past the end
// and nothing is cut.
bool PassManager::removeSteps(std::optional<int> from) {
    if (!from || *from <= 0) return false;
    // Set for each valid request, also one that cuts nothing; addStep hands it to the rules.
    m_moversOpen = true;
    if (*from > static_cast<int>(m_steps.size())) return true;  // nothing to cut
    frame().edits().edit(FieldEdit::remove, [&] {
        // Works from the back: with four steps and from = 3, step 4 goes, then step 3, and two
        // remain. A gap left by loading is just popped.
        while (static_cast<int>(m_steps.size()) >= *from) {
            if (const std::unique_ptr<Step>& step = m_steps.back()) {
                setTargetStep(step->touchTarget, std::nullopt);
                if (step->owner) step->owner->hasBall = false;
                // Has to come before the pop, which destroys the step and with it the record's
                // number.
                markRecordDeleted(*step);
            }
            m_steps.pop_back();
        }
        // The ball belongs to step 1, so it goes only when the whole sequence does.
        if (*from == 1 && m_ball) m_ball->removeSelf();
        // Keeps the index within the shortened sequence: 4 with two steps left becomes 2, and with
        // none left it becomes 1, the value an animation starts from.
        m_currentPassIndex =
            std::min(m_currentPassIndex, std::max(1, static_cast<int>(m_steps.size())));
        m_redrawNeeded = true;
        drawPasses();
    });
    return true;
}

// Rebuilds the whole layer from the steps, so it can be called after any change. The ball lies in
// another layer and is moved, not rebuilt.
void PassManager::drawPasses() {
    if (m_screenGroup == nullptr) return;
    while (m_screenGroup->numChildren() > 0)
        m_screenGroup->child(m_screenGroup->numChildren() - 1)->removeSelf();
    // Cleared before the loop, because a broken step leads back here through removeSteps, which
    // sets the flag and draws again.
    m_redrawNeeded = false;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const Step* step = m_steps[i].get();
        if (step == nullptr || !step->touchTarget || !step->owner) {
            // The cut redraws by itself, so this pass stops here. If step 3 of 4 lost its target,
            // steps 3 and 4 go and the nested call draws 1 and 2 afresh. The recursion ends
            // because each cut shortens the list.
            removeSteps(static_cast<int>(i) + 1);
            return;
        }
        // Step 1 is shown by the ball beside its holder, without a line or label.
        if (i == 0) {
            placeBall();
            continue;
        }
        // Each step in a group of its own: a layer restacks all its children on every insert.
        Group* drawing = display::newGroup(m_screenGroup);
        if (step->moveType == 1) {
            if (const Route* route = routeOfTip(step->touchTarget)) drawRun(drawing, *route);
        } else {
            // The previous target is known to exist, as the loop has already checked that step.
            drawDashes(drawing, m_steps[i - 1]->touchTarget, step->touchTarget);
        }
        drawLabel(drawing, *step);
    }
}

// Needs a first step with an owner; both callers check this. An existing ball is reused and put
// back to its place and size.
void PassManager::placeBall() {
    const Step& first = *m_steps.front();
    if (!m_ball) {
        m_ball = display::newImageRect(m_ballGroup, QStringLiteral("images/players/football.png"),
                                       kBallWidth, kBallHeight);
        m_ball->setObjectName(QStringLiteral("ball"));
        // The ball stands for step 1, so dropping it in the trash removes the entire sequence.
        Picture* ball = m_ball;
        ball->addTouchListener(
            [this, ball](TouchEvent& event) { return markerTouched(ball, 1, event); });
    }
    const Point holder = centre(first.owner);
    m_ball->setPosition(holder.x + pass_rules::kBallOffset, holder.y + pass_rules::kBallOffset);
    m_ball->setScale(kBallScale, kBallScale);
}

void PassManager::drawDashes(Group* parent, const DisplayObject* from, const DisplayObject* to) {
    const Point a = centre(from);
    const Point b = centre(to);
    const pass_rules::Dashes dashes = pass_rules::dashes(a.x, a.y, b.x, b.y);
    // Draws every other segment and leaves the rest as gaps: of five segments, 0, 2 and 4 become
    // dashes.
    for (int i = 0; i < dashes.segments; i += 2) {
        Line* dash = display::newLine(parent, a.x + i * dashes.dx, a.y + i * dashes.dy,
                                      a.x + (i + 1) * dashes.dx, a.y + (i + 1) * dashes.dy);
        dash->setObjectName(QStringLiteral("passLine"));
        dash->setStrokeColor(kLineColor);
        dash->setStrokeWidth(kPassLineWidth);
    }
}

void PassManager::drawRun(Group* parent, const Route& route) {
    // Joins each point to the one before it, so a route with fewer than two points draws nothing.
    for (size_t i = 1; i < route.points.size(); ++i) {
        Line* line = display::newLine(parent, route.points[i - 1].x, route.points[i - 1].y,
                                      route.points[i].x, route.points[i].y);
        line->setObjectName(QStringLiteral("runLine"));
        line->setStrokeColor(kLineColor);
        line->setStrokeWidth(kRunLineWidth);
    }
}

void PassManager::drawLabel(Group* parent, const Step& step) {
    const Point at = centre(step.touchTarget);
    Group* label = display::newGroup(parent, {.x = at.x + kLabelOffset, .y = at.y + kLabelOffset});
    // Labels count the moves after the holder, one less than passOrd: step 2 shows 1. The listener
    // keeps passOrd itself, as removal needs it.
    label->setObjectName(QStringLiteral("passLabel %1").arg(step.passOrd - 1));
    Shape* ring = display::newCircle(label, 0, 0, kLabelRadius);
    ring->setFillColor(Qt::transparent);
    ring->setStrokeColor(kLineColor);
    ring->setStrokeWidth(1);
    Text* number = display::newText(label, {.text = QString::number(step.passOrd - 1),
                                            .fontSize = kLabelFontSize,
                                            .align = Qt::AlignCenter});
    number->setFillColor(kLineColor);
    const int passOrd = step.passOrd;
    label->addTouchListener(
        [this, label, passOrd](TouchEvent& event) { return markerTouched(label, passOrd, event); });
}

// Handles dragging the ball or a label while passes may be edited; otherwise false leaves the
// touch to others. Only reaching the trash changes the sequence.
bool PassManager::markerTouched(DisplayObject* marker, int step, TouchEvent& event) {
    if (!m_touchPasses || !m_passMode || !frame().touchPlayers()) return false;
    Transition& transition = frame().context().stage.transition();
    TouchDispatcher& touches = frame().context().stage.touches();
    const bool isBall = marker == m_ball;
    switch (event.phase) {
        case TouchPhase::began:
            // The ball rests at its own scale and a label at 1, so growing multiplies the resting
            // scale.
            transition.to(marker,
                          {{QStringLiteral("xScale"), (isBall ? kBallScale : 1) * kGrowScale},
                           {QStringLiteral("yScale"), (isBall ? kBallScale : 1) * kGrowScale},
                           {QStringLiteral("alpha"), 1}},
                          {.time = kTouchMs});
            marker->toFront();
            if (!isBall) marker->parent()->toFront();  // its step's group, in the layer
            // Sends the rest of this touch to the marker, even when a fast drag leaves it behind.
            touches.setFocus(marker, event.id);
            return true;
        case TouchPhase::moved: {
            marker->setPosition(event.x, event.y);
            const QRectF trash = frame().trashBounds();
            // An empty rectangle means there is no trash to reach. The bottom edge is not tested,
            // so a finger below the trash still counts as over it.
            if (trash.isEmpty() || event.y < trash.top() || event.x < trash.left() ||
                event.x > trash.right())
                return true;
            // The focus is released first, since the marker will not survive removeSteps; nothing
            // may use it after that call.
            touches.setFocus(nullptr, event.id);
            if (isBall)
                if (auto* players = frame().feature<Players>())
                    for (FieldPlayer* player : players->players()) player->hasBall = false;
            frame().externalEvents().dispatch(
                {QStringLiteral("passManager"), QStringLiteral("popTrash"), Json::object()});
            removeSteps(step);  // removes the marker with its step
            return true;
        }
        case TouchPhase::ended:
        case TouchPhase::cancelled: {
            const double rest = isBall ? kBallScale : 1;
            transition.to(marker,
                          {{QStringLiteral("xScale"), rest},
                           {QStringLiteral("yScale"), rest},
                           {QStringLiteral("alpha"), kRestAlpha}},
                          {.time = kTouchMs});
            touches.setFocus(nullptr, event.id);
            return true;
        }
    }
    return true;
}

// Reads the steps stored with one player into the shared sequence. Each goes to the place its
// PassOrd names, so players can be loaded in any order.
void PassManager::loadPassInfo(const Json& records, FieldPlayer& player) {
    if (!records.is_array()) return;
    for (const Json& record : records) {
        const int passOrd = record.value("PassOrd", 0);
        // The upper limit also bounds the resize below.
        if (passOrd < 1 || passOrd > pass_rules::kMaxSteps) continue;
        auto step = std::make_unique<Step>();
        step->passOrd = passOrd;
        step->moveType = record.value("moveType", 0);
        step->ballOrigin = static_cast<Origin>(record.value("ballOrigin", 1));
        step->isRun = record.value("isRun", false);
        step->targetX = record.value("TargetX", 0.0);
        step->targetY = record.value("TargetY", 0.0);
        step->owner = &player;
        // Remembered so that markRecordDeleted can find the record when the step is cut.
        step->record = passOrd;
        // Types 0 and 2 target the player itself; the others need the tip of one of its routes.
        if (step->moveType == 0 || step->moveType == 2) {
            step->touchTarget = &player;
            if (step->moveType == 0) player.hasBall = true;
        } else if (player.routeCount() == 0) {
            // Without routes there is no tip to target, so the record is marked as deleted and its
            // place is not filled.
            markRecordDeleted(*step);
            continue;
        } else {
            // The comparison is exact, so a tip matches only if its position equals this
            // conversion to the last digit. Without a match the target stays null, and the next
            // drawPasses cuts the sequence there.
            const virtual_stage::Point at = virtual_stage::toScreen(step->targetX, step->targetY);
            for (int order = 1; order <= 2; ++order)
                if (Route* route = player.route(order);
                    route && route->tip && route->tip->x() == at.x && route->tip->y() == at.y)
                    step->touchTarget = route->tip.data();
        }
        if (step->touchTarget) setTargetStep(step->touchTarget, passOrd);
        // PassOrd 3 arriving first makes the list three long with two empty places, which other
        // players' records may fill. A repeated number replaces the earlier step.
        if (m_steps.size() < static_cast<size_t>(passOrd)) m_steps.resize(passOrd);
        m_steps[static_cast<size_t>(passOrd - 1)] = std::move(step);
    }
    // Only marked, not drawn: until every player is loaded there may be gaps, and drawing would
    // cut the sequence at the first.
    m_redrawNeeded = true;
}

// For use after players or tips have moved: takes the coordinates from the live targets and draws
// the lines anew. Steps without a target are skipped here and cut by drawPasses.
void PassManager::targetsMoved() {
    for (const std::unique_ptr<Step>& step : m_steps) {
        if (!step || !step->touchTarget) continue;
        const virtual_stage::Point stored =
            virtual_stage::toStage(step->touchTarget->x(), step->touchTarget->y());
        step->targetX = stored.x;
        step->targetY = stored.y;
    }
    drawPasses();
}

// No value flips the mode. A redraw left pending, by loading for instance, is done here.
void PassManager::togglePassingMode(std::optional<bool> on) {
    m_passMode = on.value_or(!m_passMode);
    if (m_redrawNeeded) drawPasses();
}

void PassManager::togglePassesVisibility(std::optional<bool> visible, PassVisibility options) {
    // The ball is shown first in either case; only hiding with hideBall takes it away again.
    if (m_ball && !m_ball->isVisible()) m_ball->setVisible(true);
    if (m_screenGroup == nullptr) return;
    // A plain toggle uses the default options, whatever was passed.
    if (!visible) {
        visible = !m_screenGroup->isVisible();
        options = {};
    }
    Transition& transition = frame().context().stage.transition();
    // An earlier fade-out still running could otherwise hide the layer after it has been shown
    // again.
    transition.cancel(m_screenGroup);
    const double time = options.animation ? kFadeMs : 0;
    if (*visible) {
        m_screenGroup->setVisible(true);
        if (time == 0)
            m_screenGroup->setAlpha(1);
        else
            transition.to(m_screenGroup, {{QStringLiteral("alpha"), 1}}, {.time = time});
        return;
    }
    if (options.hideBall && m_ball) m_ball->setVisible(false);
    Group* group = m_screenGroup;
    if (time == 0) {
        group->setAlpha(0);
        group->setVisible(false);
        return;
    }
    transition.to(group, {{QStringLiteral("alpha"), 0}},
                  {.time = time, .onComplete = [group] { group->setVisible(false); }});
}

// Tells how long the ball should wait so that it meets a receiver still running to the target. A
// receiver at rest, or a target that is not a tip, gives no delay. Needs the ball, which
// animatePass checks.
double PassManager::receiverTime(const Step& step) const {
    const FieldPlayer* receiver = step.owner;
    const Route* target = routeOfTip(step.touchTarget);
    if (receiver == nullptr || target == nullptr || !receiver->running) return 0;
    std::vector<Point> remaining;
    auto addFrom = [&remaining](const Route& route, size_t first) {
        for (size_t i = first; i < route.points.size(); ++i)
            remaining.push_back({route.points[i].x, route.points[i].y});
    };
    const Route* first = receiver->route(1);
    if (target->order == 2 && first != nullptr &&
        first->currentPointNumber + 1 < static_cast<int>(first->points.size())) {
        // Still on its first route: the rest of it, then the whole route to the target.
        addFrom(*first, static_cast<size_t>(first->currentPointNumber) + 1);
        // Starts at 1 because route 2 begins where route 1 ends, a point already listed. With four
        // points on route 1 and the receiver at number 1, its points 2 and 3 come before these.
        addFrom(*target, 1);
    } else {
        addFrom(*target, static_cast<size_t>(target->currentPointNumber) + 1);
    }
    const Point at = centre(receiver);
    const Point end = centre(step.touchTarget);
    // The flight is reckoned in a straight line from the ball's present place to the tip.
    const double flight =
        pass_rules::travelTime(centre(m_ball), end, pass_rules::passSpeed(m_speed));
    return pass_rules::leadDelay(at, remaining, flight, m_speed);
}

bool PassManager::animatePass(Arrived arrived) {
    if (m_passMode) {
        // Pass mode is the only tool while it is on: leaving the tool switches it off.
        frame().resetTool();
        m_passMode = false;
    }
    if (m_passPaused || animationEnded() || !m_ball) return false;
    // The index starts at 1, which is the second step, as the first only says who holds the ball.
    const Step* step = m_steps[static_cast<size_t>(m_currentPassIndex)].get();
    if (step == nullptr || !step->touchTarget) return false;
    // Raised before the ball moves, so on arrival it already counts this step as done.
    ++m_currentPassIndex;
    m_animating = true;
    // A run takes the ball along all the route's points at running speed. If the route is gone the
    // list is empty, and moveBall reports arrival at once.
    if (step->moveType == 1) {
        std::vector<Point> points;
        if (const Route* route = routeOfTip(step->touchTarget))
            for (const Route::Point& point : route->points) points.push_back({point.x, point.y});
        moveBall(points, pass_rules::runSpeed(m_speed), 0, std::move(arrived));
        return false;
    }
    // The index is already raised, so above 2 means the third step or later; the first throw
    // leaves without delay, whatever its type.
    const double delay = step->moveType == 4 && m_currentPassIndex > 2 ? receiverTime(*step) : 0;
    moveBall({centre(step->touchTarget)}, pass_rules::passSpeed(m_speed), delay,
             std::move(arrived));
    return false;
}

// Moves the ball to the first point and, on arrival, calls itself with the rest: three points make
// three transitions and a last call that reports the arrival. The delay applies to the first leg
// only.
void PassManager::moveBall(const std::vector<Point>& points, double unitsPerMs, double delay,
                           Arrived arrived) {
    Transition& transition = frame().context().stage.transition();
    if (points.empty() || !m_ball) {
        // Cleared before the callback, which may start the next step and set it again.
        m_animating = false;
        // Gives the PassOrd of the next step, or none at the end. After the first move the index
        // is 2, so 3 is reported if there are three steps.
        const int next = m_currentPassIndex + 1;
        if (arrived)
            arrived(next <= static_cast<int>(m_steps.size()) ? std::optional(next) : std::nullopt);
        return;
    }
    const Point to = points.front();
    const double time = pass_rules::travelTime(centre(m_ball), to, unitsPerMs);
    // A copy, because the completion callback runs long after this call has returned.
    const std::vector<Point> rest(points.begin() + 1, points.end());
    transition.to(m_ball,
                  {{QStringLiteral("x"), to.x + pass_rules::kBallOffset},
                   {QStringLiteral("y"), to.y + pass_rules::kBallOffset}},
                  {.time = time, .delay = delay, .onComplete = [this, rest, unitsPerMs, arrived] {
                       moveBall(rest, unitsPerMs, 0, arrived);
                   }});
}

void PassManager::resetBallPosition() {
    // A leg still running would pull the ball away from where it is about to be placed.
    if (m_ball) frame().context().stage.transition().cancel(m_ball.data());
    if (!m_steps.empty() && m_steps.front() && m_steps.front()->owner && m_ball) placeBall();
    m_currentPassIndex = 1;
    m_animating = false;
}

// Compares addresses only and never reads the given step, so it can tell whether a step remembered
// earlier is still in the sequence.
bool PassManager::hasPass(const Step* step) const {
    return std::any_of(m_steps.begin(), m_steps.end(),
                       [step](const std::unique_ptr<Step>& s) { return s.get() == step; });
}

void PassManager::dump(Json& state) const {
    std::vector<FieldPlayer*> all;
    if (auto* players = frame().feature<Players>()) all = players->players();
    // Players are written as their place in the players' list, or null when not found there.
    auto indexOf = [&all](const FieldPlayer* player) {
        const auto it = std::find(all.begin(), all.end(), player);
        return it == all.end() ? Json(nullptr) : Json(static_cast<int>(it - all.begin()));
    };
    Json steps = Json::array();
    for (const std::unique_ptr<Step>& step : m_steps) {
        // A gap left by loading is written as null, so that the later steps keep their positions.
        if (!step) {
            steps.push_back(nullptr);
            continue;
        }
        const FieldPlayer* owner = step->owner;
        steps.push_back(
            {{"PassOrd", step->passOrd},
             {"moveType", step->moveType},
             {"ballOrigin", static_cast<int>(step->ballOrigin)},
             {"isRun", step->isRun},
             {"owner", indexOf(owner)},
             {"PlayerID", owner && owner->recordId ? Json(*owner->recordId) : Json(nullptr)},
             {"TargetX", step->targetX},
             {"TargetY", step->targetY}});
    }
    Json ball = nullptr;
    if (m_ball) {
        const FieldPlayer* holder =
            !m_steps.empty() && m_steps.front() ? m_steps.front()->owner.data() : nullptr;
        ball = {{"x", m_ball->x()}, {"y", m_ball->y()}, {"holder", indexOf(holder)}};
    }
    state["pass"] = {{"ball", ball},
                     {"steps", steps},
                     {"currentPassIndex", m_currentPassIndex},
                     {"passMode", m_passMode}};
}
