#include <gtest/gtest.h>

#include "field_fixture.h"
#include "platform/widgets/button.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"

using Origin = PassMode::Origin;

namespace {

// One frame of the timeline: tweens land on frame times.
constexpr double kFrame = 1000.0 / 60;

}  // namespace

struct RunTest : FieldTest {
    PassManager& pass() const { return feature<PassManager>(); }

    // A finished route of `type` through `to`, from the player or, for a second route, from the
    // end of its first.
    Route& route(FieldPlayer* player, const char* type, std::vector<QPointF> to) {
        std::optional<Route::Point> start;
        if (const Route* first = player->route(1)) start = first->points.back();
        Route& made = routes().newRoute(*player, std::nullopt, start);
        made.type = QLatin1String(type);
        for (const QPointF& point : to) routes().addRoutePoint(made, {point.x(), point.y()});
        routes().finishRoute(made);
        return made;
    }
    // Presses Run; returns the time the switch acted.
    double run() {
        tap(QStringLiteral("buttonRun"));
        return timeline.now();
    }
    Json runDump() const { return editor()->dumpState()["run"]; }
    std::string state() const { return runDump()["state"].get<std::string>(); }
    bool runSwitchOn() const { return switchNamed(QStringLiteral("buttonRun"))->isOn(); }
    bool resetShown() const { return control(QStringLiteral("buttonReset"))->isVisible(); }
    static QPointF at(const FieldPlayer* player) { return {player->x(), player->y()}; }
};

TEST_F(RunTest, NothingToRunShowsTheAlertAndStaysIdle) {
    open();
    place("QB", "offense", 500, 500);
    run();
    EXPECT_EQ(alertTitles(), std::vector<QString>{QStringLiteral("Run Button Touched")});
    EXPECT_EQ(state(), "idle");
    EXPECT_FALSE(runSwitchOn());
    EXPECT_FALSE(resetShown());
    EXPECT_TRUE(editor()->touchPlayers());
}

// At speed 0.5 a player covers 179.2 units a second, point after point without a stop; two
// receivers move together and a second route follows the first.
TEST_F(RunTest, ReceiversRunTogetherAndRouteTwoFollowsRouteOne) {
    open();
    FieldPlayer* x = place("X", "offense", 200, 500);
    FieldPlayer* y = place("Y", "offense", 700, 500);
    route(x, "normal", {{250, 500}, {300, 500}, {379.2, 500}});
    route(y, "normal", {{700, 400}});  // 100 units: 558 ms
    route(y, "normal", {{800, 400}});
    const double start = run();
    EXPECT_EQ(state(), "playing");
    EXPECT_TRUE(runSwitchOn());
    EXPECT_TRUE(resetShown());
    EXPECT_FALSE(editor()->touchPlayers());

    timeline.advance(500);
    EXPECT_NEAR(x->x(), 200 + 179.2 * (timeline.now() - start) / 1000, 179.2 * kFrame / 1000);
    EXPECT_LT(y->y(), 500);
    EXPECT_EQ(y->x(), 700);
    timeline.advance(1000 - 500 - kFrame - (timeline.now() - start - 500));
    EXPECT_LT(x->x(), 379.2);
    timeline.advance(2 * kFrame);
    EXPECT_DOUBLE_EQ(x->x(), 379.2);
    // Y is on its second route by now, and X's arrival did not end the run.
    EXPECT_DOUBLE_EQ(y->y(), 400);
    EXPECT_GT(y->x(), 700);
    EXPECT_EQ(state(), "playing");

    timeline.advance(200);
    EXPECT_EQ(at(y), QPointF(800, 400));
    EXPECT_EQ(state(), "ended");
    EXPECT_FALSE(runSwitchOn());
    EXPECT_TRUE(resetShown());
    // The dumped field shows where the run left the players.
    EXPECT_EQ(field()[1]["x"], 800);
}

TEST_F(RunTest, MotionMovesAloneUntilTheSnap) {
    open();
    FieldPlayer* motion = place("HB", "offense", 300, 600);
    FieldPlayer* receiver = place("X", "offense", 600, 500);
    route(motion, "motion", {{400, 600}});  // 558 ms
    route(receiver, "normal", {{600, 400}});
    run();
    timeline.advance(300);
    EXPECT_EQ(runDump()["preSnapPhase"], true);
    EXPECT_GT(motion->x(), 300);
    EXPECT_EQ(at(receiver), QPointF(600, 500));
    timeline.advance(400);
    EXPECT_EQ(runDump()["preSnapPhase"], false);
    EXPECT_EQ(at(motion), QPointF(400, 600));
    EXPECT_LT(receiver->y(), 500);
}

TEST_F(RunTest, PauseHoldsThePlayersAndResumeContinuesTheSameMove) {
    open();
    FieldPlayer* x = place("X", "offense", 200, 500);
    route(x, "normal", {{379.2, 500}});
    const double start = run();
    timeline.advance(400);
    EXPECT_TRUE(players().physics().isRunning());
    const double paused = run();
    const QPointF held = at(x);
    EXPECT_EQ(state(), "paused");
    EXPECT_FALSE(players().physics().isRunning());
    EXPECT_FALSE(runSwitchOn());
    EXPECT_TRUE(resetShown());
    EXPECT_TRUE(editor()->touchPlayers());
    timeline.advance(3000);
    EXPECT_EQ(at(x), held);

    const double resumed = run();
    EXPECT_EQ(state(), "playing");
    EXPECT_TRUE(players().physics().isRunning());
    EXPECT_FALSE(editor()->touchPlayers());
    // 1 s of moving in all, the pause not counted.
    const double due = 1000 - (paused - start) + resumed;
    timeline.advance(due - timeline.now() - kFrame);
    EXPECT_LT(x->x(), 379.2);
    timeline.advance(2 * kFrame);
    EXPECT_DOUBLE_EQ(x->x(), 379.2);
    EXPECT_EQ(state(), "ended");
    EXPECT_FALSE(players().physics().isRunning());
}

TEST_F(RunTest, ResetPutsPlayersAndBallBack) {
    open();
    FieldPlayer* qb = place("QB", "offense", 500, 600);
    FieldPlayer* x = place("X", "offense", 200, 500);
    route(x, "normal", {{200, 300}});
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, x);
    const QPointF ball(pass().ball()->x(), pass().ball()->y());
    run();
    timeline.advance(300);
    ASSERT_NE(at(x), QPointF(200, 500));
    ASSERT_NE(QPointF(pass().ball()->x(), pass().ball()->y()), ball);

    tap(QStringLiteral("buttonReset"));
    EXPECT_EQ(at(x), QPointF(200, 500));
    EXPECT_EQ(QPointF(pass().ball()->x(), pass().ball()->y()), ball);
    EXPECT_EQ(state(), "idle");
    EXPECT_FALSE(resetShown());
    EXPECT_TRUE(editor()->touchPlayers());
    timeline.advance(2000);
    EXPECT_EQ(at(x), QPointF(200, 500));
}

TEST_F(RunTest, RunAfterTheEndRewindsAndPlaysAgain) {
    open();
    FieldPlayer* x = place("X", "offense", 200, 500);
    route(x, "normal", {{379.2, 500}});
    run();
    timeline.advance(1100);
    ASSERT_EQ(state(), "ended");
    EXPECT_EQ(at(x), QPointF(379.2, 500));
    EXPECT_TRUE(resetShown());

    const double again = run();
    EXPECT_EQ(state(), "playing");
    timeline.advance(500);
    EXPECT_NEAR(x->x(), 200 + 179.2 * (timeline.now() - again) / 1000, 179.2 * kFrame / 1000);
}

TEST_F(RunTest, APlayOfPassesOnlyEndsWithTheLastStep) {
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 400);
    FieldPlayer* x = place("X", "offense", 548, 400);  // the ball flies 448 units: 1 s
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, x);
    run();
    timeline.advance(500);
    EXPECT_EQ(state(), "playing");
    timeline.advance(600);
    EXPECT_EQ(pass().ball()->x(), 556);
    EXPECT_EQ(state(), "ended");
}

// A hand-off: the back stands still while the ball comes, then runs its route with it.
TEST_F(RunTest, TheCarrierWaitsForTheBall) {
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 400);
    FieldPlayer* back = place("HB", "offense", 548, 400);
    FieldPlayer* x = place("X", "offense", 800, 600);
    Route& run1 = route(back, "normal", {{548, 300}});
    route(x, "normal", {{800, 100}});
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, back);
    pass().addStep(Origin::routeEnd, run1.tip);
    ASSERT_EQ(pass().steps()[2]->moveType, 1);
    run();
    timeline.advance(900);
    EXPECT_EQ(at(back), QPointF(548, 400));
    EXPECT_LT(x->y(), 600);
    timeline.advance(300);
    EXPECT_LT(back->y(), 400);
    EXPECT_EQ(state(), "playing");
    timeline.advance(3000);
    EXPECT_EQ(at(back), QPointF(548, 300));
    EXPECT_EQ(state(), "ended");
}

// Plays where the steps as first laid out would leave the run playing with nothing moving.
TEST_F(RunTest, RunsWhereNothingIsLeftToMoveEnd) {
    struct Case {
        const char* name;
        std::function<FieldPlayer*(RunTest&)> build;  // returns the player that must move
    };
    const Case cases[] = {
        {"only motion routes",
         [](RunTest& t) {
             FieldPlayer* motion = t.place("HB", "offense", 300, 600);
             t.route(motion, "motion", {{400, 600}});
             return motion;
         }},
        {"every runner waits for the ball",
         [](RunTest& t) {
             FieldPlayer* qb = t.place("QB", "offense", 100, 400);
             FieldPlayer* back = t.place("HB", "offense", 300, 400);
             Route& carry = t.route(back, "normal", {{300, 300}});
             t.pass().addStep(Origin::player, qb);
             t.pass().addStep(Origin::player, back);
             t.pass().addStep(Origin::routeEnd, carry.tip);
             return back;
         }},
        {"only the holder",
         [](RunTest& t) {
             FieldPlayer* qb = t.place("QB", "offense", 100, 400);
             t.pass().addStep(Origin::player, qb);
             return static_cast<FieldPlayer*>(nullptr);
         }},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldPlayer* mover = c.build(*this);
        const QPointF start = mover ? at(mover) : QPointF();
        run();
        timeline.advance(5000);
        EXPECT_EQ(state(), "ended");
        EXPECT_FALSE(runSwitchOn());
        EXPECT_TRUE(alertTitles().empty());
        if (mover) {
            EXPECT_NE(at(mover), start);
        }
        tap(QStringLiteral("buttonReset"));
        players().clearField();
        pass().resetBallPosition();
    }
}

// "Hide Routes": the route layers and the pass lines fade out with Run and come back with a
// pause and with the end; the ball stays.
TEST_F(RunTest, HiddenRoutesFadeOutWithTheRunAndBack) {
    storage->files.createDefaultDirectories();
    storage->files.saveValue(QStringLiteral("animationSetting.txt"), false);
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 400);
    FieldPlayer* x = place("X", "offense", 500, 500);
    route(x, "normal", {{500, 321.6}});  // 1 s
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, x);
    platform::Group* offense = editor()->layer(EditorLayer::offensiveRoutes);
    platform::Group* defense = editor()->layer(EditorLayer::defensiveRoutes);
    platform::Group* lines = editor()->layer(EditorLayer::passLines);
    run();
    timeline.advance(120);
    EXPECT_GT(offense->alpha(), 0);
    EXPECT_LT(offense->alpha(), 1);
    timeline.advance(200);
    for (platform::Group* layer : {offense, defense, lines}) {
        EXPECT_FALSE(layer->isVisible());
        EXPECT_DOUBLE_EQ(layer->alpha(), 0);
    }
    EXPECT_TRUE(pass().ball()->isVisible());

    run();  // paused: back in view
    timeline.advance(600);
    for (platform::Group* layer : {offense, defense, lines}) {
        EXPECT_TRUE(layer->isVisible());
        EXPECT_DOUBLE_EQ(layer->alpha(), 1);
    }
    run();  // resumed: they stay
    timeline.advance(300);
    EXPECT_TRUE(offense->isVisible());
    EXPECT_DOUBLE_EQ(offense->alpha(), 1);

    timeline.advance(3000);
    ASSERT_EQ(state(), "ended");
    EXPECT_TRUE(offense->isVisible());
    EXPECT_DOUBLE_EQ(offense->alpha(), 1);
}

// The playbook manager's "runToggle" works the Run switch.
TEST_F(RunTest, RunToggleFromThePlaybookManagerPausesAndResumes) {
    open();
    FieldPlayer* x = place("X", "offense", 200, 500);
    route(x, "normal", {{379.2, 500}});
    run();
    timeline.advance(300);
    send(QStringLiteral("runToggle"));
    EXPECT_EQ(state(), "paused");
    EXPECT_FALSE(runSwitchOn());
    const QPointF held = at(x);
    timeline.advance(500);
    EXPECT_EQ(at(x), held);
    send(QStringLiteral("runToggle"));
    EXPECT_EQ(state(), "playing");
    EXPECT_TRUE(runSwitchOn());
    timeline.advance(200);
    EXPECT_GT(x->x(), held.x());
}

// Opening either side menu pauses a playing run; closing it does not resume it, and a paused run
// stays paused when a menu opens.
TEST_F(RunTest, OpeningASideMenuPausesAPlayingRun) {
    for (const char* menu : {"optionsButton", "mainMenuOptions"}) {
        SCOPED_TRACE(menu);
        open();
        FieldPlayer* x = place("X", "offense", 200, 500);
        route(x, "normal", {{379.2, 500}});
        run();
        timeline.advance(300);
        tap(QString::fromLatin1(menu));
        EXPECT_EQ(state(), "paused");
        const QPointF held = at(x);
        timeline.advance(400);
        tap(QString::fromLatin1(menu));
        timeline.advance(400);
        EXPECT_EQ(state(), "paused");
        EXPECT_EQ(at(x), held);
        tap(QString::fromLatin1(menu));
        EXPECT_EQ(state(), "paused");
        feature<PlayAnimation>().rewindPlay();
        players().clearField();
    }
}

// A pass to the end of route 1, then a run along route 2: the receiver runs route 1, catches and
// runs route 2 with the ball.
TEST_F(RunTest, AReceiverCatchesAtRouteOnesEndAndRunsRouteTwoWithTheBall) {
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 600);
    FieldPlayer* x = place("X", "offense", 500, 600);
    Route& first = route(x, "normal", {{500, 420.8}});     // 1 s
    Route& second = route(x, "normal", {{679.2, 420.8}});  // 1 s more
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::routeEnd, first.tip);
    pass().addStep(Origin::routeEnd, second.tip);
    ASSERT_EQ(pass().steps()[2]->moveType, 1);
    run();
    timeline.advance(500);
    EXPECT_LT(x->y(), 600);
    EXPECT_EQ(x->x(), 500);
    timeline.advance(4000);
    EXPECT_EQ(at(x), QPointF(679.2, 420.8));
    EXPECT_NEAR(pass().ball()->x(), 679.2 + 8, 0.01);
    EXPECT_EQ(state(), "ended");
}

// A pass to a receiver standing still, then a run along its second route: it runs with the ball
// while its first route still waits. The ended run keeps nothing of the receiver, which may
// then be deleted before the rewind.
TEST_F(RunTest, AnEndedRunLetsGoOfItsPlayers) {
    open();
    FieldPlayer* qb = place("QB", "offense", 100, 600);
    FieldPlayer* x = place("X", "offense", 548, 600);
    FieldPlayer* y = place("Y", "offense", 800, 600);
    route(x, "normal", {{548, 500}});
    Route& second = route(x, "normal", {{648, 500}});
    route(y, "normal", {{800, 500}});
    pass().addStep(Origin::player, qb);
    pass().addStep(Origin::player, x);
    pass().addStep(Origin::routeEnd, second.tip);
    ASSERT_EQ(pass().steps()[2]->moveType, 1);
    run();
    timeline.advance(6000);
    ASSERT_EQ(state(), "ended");
    EXPECT_EQ(at(x), QPointF(648, 500));
    players().deletePlayer(*x);
    tap(QStringLiteral("buttonReset"));
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(at(y), QPointF(800, 600));
}
