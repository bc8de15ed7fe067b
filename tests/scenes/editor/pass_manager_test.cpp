/*
 * Checks the chain of pass steps in a play: how touches extend it or are refused, and how it is
 * drawn, cut, loaded, flipped and animated. The tests mostly place the five players of team(),
 * pass named targets to addStep() with the origin from originOf(), and read the outcome from
 * steps(). Steps are numbered from 1, the first being the player who holds the ball, and cutting
 * one takes the later ones with it. Tests that run several cases on one field remove step 1 before
 * they clear the players or load new steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "field_fixture.h"
#include "play/virtual_stage.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_flip.h"

using platform::DisplayObject;
using platform::Line;
using Origin = PassMode::Origin;

namespace {

const char* const kMoversClosed =
    "You can't pass to the original position of a moving player anymore.";
const char* const kDifferentTarget = "Target must be a different player or movement tip.";

}  // namespace

struct PassTest : FieldTest {
    PassManager& pass() const { return feature<PassManager>(); }

    // A finished route of `type` from the player (or the end of its first route) through `to`.
    DisplayObject* route(FieldPlayer* player, const char* type, std::vector<QPointF> to) {
        // The returned tip is the object that addStep() later takes as the target for the end of
        // this route or motion.
        Route& route = routes().newRoute(*player);
        route.type = QLatin1String(type);
        for (const QPointF& point : to) routes().addRoutePoint(route, {point.x(), point.y()});
        routes().finishRoute(route);
        return route.tip;
    }

    // A quarterback without routes, a receiver with a plain route, a back with a motion then a
    // plain route, a tight end with two plain routes, and a linebacker with a zone.
    std::map<std::string, DisplayObject*> team() {
        FieldPlayer* qb = place("QB", "offense", 500, 520);
        FieldPlayer* wr = place("X", "offense", 200, 520);
        FieldPlayer* rb = place("HB", "offense", 600, 600);
        FieldPlayer* te = place("Y", "offense", 850, 520);
        FieldPlayer* lb = place("LB", "defense", 500, 250);
        // Players and tips share one map as DisplayObject pointers, so a test that needs player
        // members casts the entry back to FieldPlayer.
        std::map<std::string, DisplayObject*> t{
            {"qb", qb}, {"wr", wr}, {"rb", rb}, {"te", te}, {"lb", lb}};
        t["wrTip"] = route(wr, "normal", {{200, 400}, {200, 300}});
        t["rbMotion"] = route(rb, "motion", {{650, 600}, {700, 600}});
        // Has to follow the motion, because a second route starts at the end of the first: this
        // one goes on from 700, 600.
        t["rbRoute"] = route(rb, "normal", {{700, 500}, {700, 400}});
        t["teTip"] = route(te, "normal", {{850, 420}, {850, 380}});
        t["teTip2"] = route(te, "normal", {{900, 330}, {950, 300}});
        t["lbTip"] = route(lb, "zone", {{450, 200}, {420, 170}});
        return t;
    }
    static Origin originOf(const std::string& name) {
        // The origin is read from the key alone, so a new entry in team() has to fit these
        // patterns. "teTip2" contains "Tip" and counts as a route end, "wr" matches nothing and
        // counts as a player, and the motion and the zone are singled out below as movement ends.
        if (name.find("Tip") == std::string::npos && name.find("rbRoute") == std::string::npos &&
            name.find("Motion") == std::string::npos)
            return Origin::player;
        return name == "rbMotion" || name == "lbTip" ? Origin::movementEnd : Origin::routeEnd;
    }

    // A snapshot taken from the editor's state at each call, so it has to be called again after a
    // change.
    Json steps() const { return editor()->dumpState()["pass"]["steps"]; }
    int count(const char* name) const {
        return static_cast<int>(named(QLatin1String(name)).size());
    }
};

TEST_F(PassTest, EachRuleRefusesWithItsTextInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> touches;
        const char* refusal;  // of the last touch; empty: accepted
        // In the accepted cases 0 is the first holder, 1 a run along the carrier's own route, 2 a
        // pass to a player, 3 a pass to the route end of a player with a motion, and 4 one to the
        // route end of a player without. It is not read for refused cases.
        int moveType;         // of the accepted last step
    };
    const std::vector<Case> cases = {
        {"route end first", {"wrTip"}, "The ball must be handed over to a player first.", 0},
        {"defender first", {"lb"}, "The ball can't start in a defensive player.", 0},
        {"holder again", {"qb", "qb"}, kDifferentTarget, 0},
        {"an earlier target", {"qb", "wr", "qb"}, kDifferentTarget, 0},
        {"pass to a defender", {"qb", "lb"}, "You can't pass the ball to a defensive player.", 0},
        {"pass to a mover's start",
         {"qb", "rb"},
         "You can't pass to the original position of a player with a pre-snap movement.",
         0},
        {"after a route end", {"qb", "teTip", "wr"}, kMoversClosed, 0},
        // The motion end keeps the movers open, but the next player touch closes them first.
        {"after a motion end", {"qb", "rbMotion", "te"}, kMoversClosed, 0},
        {"defender's route end",
         {"qb", "lbTip"},
         "You can't pass to a defensive player's route end point.",
         0},
        {"carrier's motion",
         {"rb", "rbMotion"},
         "Player can't move with the ball in a pre-snap movement.",
         0},
        {"mover to a second route",
         {"rb", "teTip2"},
         "Can't pass from the original position of a player with a post-snap movement to "
         "another player's final post-snap position. Either run or pass the ball to a "
         "stationary player.",
         0},
        {"holder", {"qb"}, "", 0},
        {"run", {"rb", "rbRoute"}, "", 1},
        {"pass to a player", {"qb", "wr"}, "", 2},
        {"pass to a mover's end", {"qb", "rbRoute"}, "", 3},
        {"pass to a route end", {"qb", "teTip"}, "", 4},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps go before the players they point to. Removing the first one empties the whole
        // chain, and on the first round there is nothing to remove.
        pass().removeStep(1);
        players().clearField();
        std::map<std::string, DisplayObject*> t = team();
        // Alerts pile up over all the cases, so each case compares with the count at its start.
        const size_t alertsBefore = alerts.shown().size();
        for (const std::string& touch : c.touches) pass().addStep(originOf(touch), t.at(touch));
        const int accepted = static_cast<int>(steps().size());
        if (*c.refusal == 0) {
            EXPECT_EQ(alerts.shown().size(), alertsBefore);
            ASSERT_EQ(accepted, static_cast<int>(c.touches.size()));
            EXPECT_EQ(steps().back()["moveType"], c.moveType);
            // The order number starts at 1, so the last step's number equals the length of the
            // chain.
            EXPECT_EQ(steps().back()["PassOrd"], accepted);
            continue;
        }
        ASSERT_EQ(alerts.shown().size(), alertsBefore + 1);
        EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Invalid Pass!"));
        EXPECT_EQ(alerts.shown().back().text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(alerts.shown().back().buttons, QStringList{QStringLiteral("OK")});
        // Only the last touch is refused and the earlier ones stay: "qb", "wr", "qb" leaves two
        // steps.
        EXPECT_EQ(accepted, static_cast<int>(c.touches.size()) - 1);
    }
    // The sixteenth step of any kind.
    pass().removeStep(1);
    players().clearField();
    // Sixteen different stationary attackers, so that no other rule can refuse a touch before the
    // limit does. The holder counts as a step too, which leaves room for fourteen passes.
    for (int i = 0; i < 16; ++i)
        pass().addStep(Origin::player, place("X", "offense", 100 + 50 * i, 300 + 20 * (i % 2)));
    EXPECT_EQ(steps().size(), 15u);
    EXPECT_EQ(alerts.shown().back().text, QStringLiteral("Maximum passes allowed reached!"));
}

TEST_F(PassTest, RemovingAStepCutsTheLaterOnesAndOpensTheMovers) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    for (const char* touch : {"qb", "wr", "teTip"}) pass().addStep(originOf(touch), t.at(touch));
    ASSERT_EQ(steps().size(), 3u);
    // Neither 0 nor an empty number names a step, so the call reports false and the chain stays
    // whole.
    EXPECT_FALSE(pass().removeSteps(0));
    EXPECT_FALSE(pass().removeSteps(std::nullopt));
    EXPECT_EQ(steps().size(), 3u);

    EXPECT_TRUE(pass().removeSteps(2));
    EXPECT_EQ(steps().size(), 1u);
    auto* wr = static_cast<FieldPlayer*>(t["wr"]);
    EXPECT_FALSE(wr->passStep.has_value());
    // Routes are numbered from 1, and this is the one that ends in "teTip". Step 3 pointed there
    // and went along with step 2, so the mark on the tip has to be gone as well.
    EXPECT_FALSE(static_cast<FieldPlayer*>(t["te"])->route(1)->tipPassStep.has_value());
    // Labels count passes, not steps, so the label of step 2 carries the number 1.
    EXPECT_EQ(count("passLabel 1"), 0);
    // The pass to the receiver's start is allowed again, and the number follows on.
    pass().addStep(Origin::player, wr);
    ASSERT_EQ(steps().size(), 2u);
    EXPECT_EQ(steps()[1]["PassOrd"], 2);
    EXPECT_EQ(wr->passStep, 2);

    pass().removeStep(1);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(pass().ball(), nullptr);
    EXPECT_FALSE(static_cast<FieldPlayer*>(t["qb"])->hasBall);
}

TEST_F(PassTest, PassLinesAreDashedByDistance) {
    const struct {
        double distance;
        // The distance is cut into an odd number of segments and every second one is drawn, so the
        // line begins and ends with a dash. Three dashes mean 5 segments and eight mean 15; 80 and
        // 100 both come out at 5.
        int drawn;  // segments 0, 2, 4 … of an odd count
    } cases[] = {{100, 3}, {60, 2}, {80, 3}, {300, 8}};
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        pass().removeStep(1);
        players().clearField();
        FieldPlayer* qb = place("QB", "offense", 300, 400);
        pass().addStep(Origin::player, qb);
        pass().addStep(Origin::player, place("X", "offense", 300 + c.distance, 400));
        const std::vector<DisplayObject*> dashes = named(QStringLiteral("passLine"));
        ASSERT_EQ(static_cast<int>(dashes.size()), c.drawn);
        // Starts beyond any coordinate on the field, so the loop ends with the left edge of the
        // leftmost dash. The passes here run to the right, which makes that edge the start of the
        // line.
        double from = 1e9;
        for (DisplayObject* object : dashes) {
            auto* dash = qobject_cast<Line*>(object);
            EXPECT_EQ(dash->strokeWidth(), PassManager::kPassLineWidth);
            EXPECT_EQ(dash->strokeColor(), QColor(48, 39, 31));
            EXPECT_EQ(dash->y(), 400);
            from = std::min(from, dash->x());
        }
        EXPECT_EQ(from, 300);  // drawn from the previous target on
        EXPECT_EQ(count("passLabel 1"), 1);
        // The ball sits at the holder.
        EXPECT_EQ(pass().ball()->x(), 308);
        EXPECT_EQ(pass().ball()->y(), 408);
    }
}

TEST_F(PassTest, ARunIsDrawnAlongTheCarriersRoute) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    pass().addStep(Origin::player, t["wr"]);
    pass().addStep(Origin::routeEnd, t["wrTip"]);
    const auto* wr = static_cast<FieldPlayer*>(t["wr"]);
    // Each leg between two neighbouring points is a line of its own, so n points give n - 1 lines.
    EXPECT_EQ(count("runLine"), static_cast<int>(wr->route(1)->points.size()) - 1);
    EXPECT_EQ(count("passLine"), 0);
    EXPECT_TRUE(steps()[1]["isRun"]);
}

TEST_F(PassTest, LoadingDropsStepsWhoseTipIsNotThere) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    auto* qb = static_cast<FieldPlayer*>(t["qb"]);
    auto* wr = static_cast<FieldPlayer*>(t["wr"]);
    auto* te = static_cast<FieldPlayer*>(t["te"]);
    const DisplayObject* wrTip = t["wrTip"];
    // Records keep their target in stage coordinates, so the tip's position is converted before it
    // is written into one.
    const virtual_stage::Point atTip = virtual_stage::toStage(wrTip->x(), wrTip->y());
    const virtual_stage::Point elsewhere = virtual_stage::toStage(wrTip->x() + 3, wrTip->y());
    struct Case {
        const char* name;
        virtual_stage::Point target;
        size_t kept;
    };
    // With the target 3 units off, step 2 finds no tip and is dropped. Step 3 goes with it
    // although its own player is there, because a chain cannot have a gap, so only the holder is
    // left.
    for (const Case& c : {Case{"tip found", atTip, 3}, Case{"tip moved", elsewhere, 1}}) {
        SCOPED_TRACE(c.name);
        pass().removeStep(1);
        qb->data["playPasses"] =
            Json::array({{{"PassOrd", 1}, {"moveType", 0}, {"ballOrigin", 1}}});
        wr->data["playPasses"] = Json::array({{{"PassOrd", 2},
                                               {"moveType", 4},
                                               {"ballOrigin", 3},
                                               {"TargetX", c.target.x},
                                               {"TargetY", c.target.y}}});
        te->data["playPasses"] =
            Json::array({{{"PassOrd", 3}, {"moveType", 2}, {"ballOrigin", 1}}});
        for (FieldPlayer* player : {qb, wr, te})
            pass().loadPassInfo(player->data["playPasses"], *player);
        // The chain is spread over the records of three players, so it is drawn once all of them
        // have been loaded.
        pass().drawPasses();
        EXPECT_EQ(steps().size(), c.kept);
        EXPECT_TRUE(qb->hasBall);
        const bool cut = c.kept == 1;
        // A dropped step is not erased from the player's data but marked there with "_delete". A
        // kept record need not have that key, hence the default of false.
        EXPECT_EQ(wr->data["playPasses"][0].value("_delete", false), cut);
        EXPECT_EQ(te->data["playPasses"][0].value("_delete", false), cut);
        EXPECT_EQ(te->passStep.has_value(), !cut);
    }
    // A player without routes cannot hold a route-end step: its record goes at once.
    pass().removeStep(1);
    auto* lone = place("Z", "offense", 100, 650);
    lone->data["playPasses"] = Json::array({{{"PassOrd", 1}, {"moveType", 4}, {"ballOrigin", 3}}});
    pass().loadPassInfo(lone->data["playPasses"], *lone);
    EXPECT_TRUE(steps().empty());
    EXPECT_TRUE(lone->data["playPasses"][0]["_delete"]);
}

TEST_F(PassTest, DroppingMarkersOnTheTrash) {
    struct Case {
        const char* name;
        const char* marker;  // "ball" or a label
        size_t kept;
    };
    open();
    tap(QStringLiteral("passModeB"));
    // Label 2 belongs to step 3, so dropping it leaves two steps. The ball stands for step 1, so
    // dropping it removes the whole chain and the ball itself.
    for (const Case& c : {Case{"second label", "passLabel 2", 2}, Case{"ball", "ball", 0}}) {
        SCOPED_TRACE(c.name);
        pass().removeStep(1);
        players().clearField();
        std::map<std::string, DisplayObject*> t = team();
        for (const char* touch : {"qb", "wr", "te"}) pass().addStep(originOf(touch), t.at(touch));
        timeline.advance(200);
        const DisplayObject* icon = control(QStringLiteral("trashIcon"));
        dropOnTrash(control(QLatin1String(c.marker)));
        EXPECT_EQ(steps().size(), c.kept);
        EXPECT_EQ(static_cast<FieldPlayer*>(t["qb"])->hasBall, c.kept > 0);
        EXPECT_EQ(pass().ball() != nullptr, c.kept > 0);
        EXPECT_FALSE(static_cast<FieldPlayer*>(t["te"])->passStep.has_value());
        // The trash icon popped (it grows for 100 ms, then shrinks back).
        timeline.advance(0);
        EXPECT_GT(icon->xScale(), 1.0);
        // Long enough for both the growing and the shrinking to end, so the scale has to be
        // exactly 1 again.
        timeline.advance(200);
        EXPECT_EQ(icon->xScale(), 1.0);
    }
}

TEST_F(PassTest, PassModeTouchesAddSteps) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    auto* qb = static_cast<FieldPlayer*>(t["qb"]);
    // Outside pass mode a tap on a player adds nothing.
    tap(qb);
    timeline.advance(Routes::kTipGuardMs);
    EXPECT_TRUE(steps().empty());

    tap(QStringLiteral("passModeB"));
    EXPECT_TRUE(pass().isPassingModeActive());
    // The press and the release are sent apart so that the player's growth can be seen in between:
    // full size 60 ms after the press, back to 1 within 60 ms of the release.
    stage.touches().began(1, qb->x(), qb->y(), timeline.now());
    timeline.advance(60);
    EXPECT_EQ(qb->xScale(), Players::kGrowScale);
    stage.touches().ended(1, qb->x(), qb->y(), timeline.now());
    timeline.advance(60);
    EXPECT_EQ(qb->xScale(), 1);
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_TRUE(qb->hasBall);

    // Unlike addStep(), which answers a repeated holder with an alert, a tap on the holder is
    // ignored silently. The check for alert titles further down would catch a refusal here.
    tapAt({qb->x(), qb->y()});  // the holder: nothing
    tap(t["wr"]);
    timeline.advance(Routes::kTipGuardMs);
    tap(t["teTip"]);
    timeline.advance(Routes::kTipGuardMs);
    const Json dumped = editor()->dumpState()["pass"];
    ASSERT_EQ(dumped["steps"].size(), 3u);
    EXPECT_EQ(dumped["steps"][1]["moveType"], 2);
    EXPECT_EQ(dumped["steps"][2]["moveType"], 4);
    EXPECT_EQ(dumped["steps"][2]["ballOrigin"], 3);
    // The holder is dumped as an index into the dumped field, not as a name, so the player's type
    // is looked up there.
    EXPECT_EQ(field()[dumped["ball"]["holder"].get<size_t>()]["type"], "QB");
    EXPECT_EQ(dumped["ball"]["x"], qb->x() + 8);
    EXPECT_EQ(dumped["currentPassIndex"], 1);
    EXPECT_TRUE(alertTitles().empty());

    // Another tool leaves pass mode; touches drag again.
    tap(QStringLiteral("normalLineB"));
    EXPECT_FALSE(pass().isPassingModeActive());
}

TEST_F(PassTest, TheBallFliesAndLeadsARunningReceiver) {
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 400);
    FieldPlayer* wr = place("X", "offense", 548, 400);  // 448 units from the ball's place
    FieldPlayer* te = place("Y", "offense", 800, 600);
    DisplayObject* tip = route(te, "normal", {{800, 450}, {800, 300}});
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, wr);
    pass().addStep(Origin::routeEnd, tip);
    // At this speed the ball needs 1000 ms for its 448 units, from 108 to 556. That is why nothing
    // has arrived at 999 ms and the first arrival is in at 1001 ms.
    pass().setAnimationSpeed(0.5);
    tap(QStringLiteral("passModeB"));
    ASSERT_TRUE(pass().isPassingModeActive());

    std::vector<std::pair<double, std::optional<int>>> arrivals;
    // The callback receives the number of the step to play next, or nothing after the last one:
    // reaching step 2 reports 3, and reaching step 3 reports an empty value.
    auto arrived = [&](std::optional<int> next) { arrivals.emplace_back(timeline.now(), next); };
    const double start = timeline.now();
    EXPECT_FALSE(pass().animatePass(arrived));
    EXPECT_TRUE(pass().animationRunning());
    // Starting the playback also leaves pass mode, and the manager, the button and the tool state
    // have to agree on that.
    EXPECT_FALSE(pass().isPassingModeActive());
    EXPECT_FALSE(switchNamed(QStringLiteral("passModeB"))->isOn());
    EXPECT_FALSE(editor()->toolState().passMode);
    timeline.advance(999);
    EXPECT_TRUE(arrivals.empty());
    timeline.advance(2);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_NEAR(arrivals[0].first - start, 1000, 1000.0 / 60);
    EXPECT_EQ(arrivals[0].second, 3);
    EXPECT_EQ(pass().ball()->x(), 556);

    // The receiver runs its route: the ball waits so that both arrive together.
    te->running = true;
    // Every leg to the next point (as the ball would stand there) at 0.8² × 0.28 units per ms,
    // and a pause of 13 / 0.5 ms at each point.
    double run = 0;
    QPointF at(te->x(), te->y());
    for (const Route::Point& point : te->route(1)->points) {
        // The first point is where the route starts, so no leg leads to it. The comparison by
        // address works because the loop variable refers to the element itself; with a copy it
        // would never match.
        if (&point == &te->route(1)->points.front()) continue;
        // The 8 is added to the target of a leg but not to its start. From 800, 600 to a point at
        // 800, 450 the leg is hypot(8, 142), about 142.2 units, which takes some 794 ms, or 820 ms
        // with the pause.
        run += std::hypot(point.x + 8 - at.x(), point.y + 8 - at.y()) / (0.8 * 0.8 * 0.28) + 26;
        at = QPointF(point.x, point.y);
    }
    const double thrown = timeline.now();
    pass().animatePass(arrived);
    timeline.advance(run + 50);
    ASSERT_EQ(arrivals.size(), 2u);
    // Arrivals are noticed on a frame, so the time may be off by one frame at 60 per second.
    EXPECT_NEAR(arrivals[1].first - thrown, run, 1000.0 / 60);
    EXPECT_EQ(arrivals[1].second, std::nullopt);
    EXPECT_TRUE(pass().animationEnded());
    EXPECT_FALSE(pass().animatePass(arrived));

    // Puts the ball back at the first holder, 100 + 8, and the playback back at step 1, so the
    // play can run again.
    pass().resetBallPosition();
    EXPECT_EQ(pass().currentPassIndex(), 1);
    EXPECT_EQ(pass().ball()->x(), 108);
    EXPECT_FALSE(pass().animationRunning());
}

TEST_F(PassTest, FlipKeepsTheStoredTargetsOnTheirTargets) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    for (const char* touch : {"qb", "teTip"}) pass().addStep(originOf(touch), t.at(touch));
    feature<PlayFlip>().flipPlay(QStringLiteral("horizontal"));
    const DisplayObject* tip = t["teTip"];
    const virtual_stage::Point stored = virtual_stage::toStage(tip->x(), tip->y());
    // The flip moves the tip, so the copy of its position in the step has to move too. Loading
    // finds a tip by this position and would drop a step whose target no longer matches.
    EXPECT_EQ(steps()[1]["TargetX"], stored.x);
    EXPECT_EQ(steps()[1]["TargetY"], stored.y);
    EXPECT_EQ(pass().ball()->x(), t["qb"]->x() + 8);
}

TEST_F(PassTest, PassLinesFadeOutAndBackWithTheBallShownFirst) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    for (const char* touch : {"qb", "wr"}) pass().addStep(originOf(touch), t.at(touch));
    platform::Group* lines = editor()->layer(EditorLayer::passLines);
    // The ball disappears at once, while the lines fade. Their layer stays visible halfway
    // through, at 125 ms, and is hidden only when the fade is over, before 275 ms.
    pass().togglePassesVisibility(false, {.animation = true, .hideBall = true});
    EXPECT_FALSE(pass().ball()->isVisible());
    timeline.advance(125);
    EXPECT_TRUE(lines->isVisible());
    EXPECT_GT(lines->alpha(), 0);
    timeline.advance(150);
    EXPECT_FALSE(lines->isVisible());
    // Without an argument it switches over, fading in.
    pass().togglePassesVisibility();
    EXPECT_TRUE(pass().ball()->isVisible());
    EXPECT_TRUE(lines->isVisible());
    timeline.advance(275);
    EXPECT_EQ(lines->alpha(), 1);
    // Without animation the layer is hidden within the call itself. The ball stays because hiding
    // it has to be asked for separately.
    pass().togglePassesVisibility(false, {.animation = false});
    EXPECT_FALSE(lines->isVisible());
    EXPECT_TRUE(pass().ball()->isVisible());
}

TEST_F(PassTest, AStepWhoseTargetVanishedIsCutBeforeTheNextCheck) {
    open();
    std::map<std::string, DisplayObject*> t = team();
    for (const char* touch : {"qb", "wr", "teTip"}) pass().addStep(originOf(touch), t.at(touch));
    auto* te = static_cast<FieldPlayer*>(t["te"]);
    // The chain still lists step 3 at this point. If addStep() judged the next touch against it,
    // the pass would follow a route end and could be refused like the "after a route end" case.
    // The dead step is cut first, so the new one takes number 3 and counts as a plain pass to a
    // player.
    te->dropRoute(1);  // the tip goes without its step
    // Judged after the pass to the receiver, not after the vanished route end.
    pass().addStep(Origin::player, te);
    EXPECT_TRUE(alertTitles().empty());
    ASSERT_EQ(steps().size(), 3u);
    EXPECT_EQ(steps()[2]["moveType"], 2);
    EXPECT_EQ(te->passStep, 3);
}
