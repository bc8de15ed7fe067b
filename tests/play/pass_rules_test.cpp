/*
 * Checks which steps a ball may take between players and route ends, and the numbers used to draw
 * and time a pass. The rule tests offer touches one after another to a small field that remembers
 * the accepted steps, so each answer depends on what was accepted before it. The timing tests call
 * the geometry and speed functions directly with worked figures.
 */
#include <gtest/gtest.h>

#include <map>

#include "play/pass_rules.h"

using namespace pass_rules;

namespace {

// A small field: a quarterback without routes, a receiver with a plain route, a back in motion
// (motion route then a plain route) and a linebacker with a zone.
struct Field {
    // Only the addresses of these ints matter: they serve as the object keys. The facts are keyed
    // by this object's own members, so a copied Field would still hold the keys of the original;
    // tests make a new Field instead.
    int qb, wr, wrTip, rb, rbMotionTip, rbRouteTip, lb, lbTip;
    std::map<ObjectKey, PlayerFacts> facts{
        {&qb, {Team::Offense, false, false}},
        {&wr, {Team::Offense, true, false}},
        {&rb, {Team::Offense, true, true}},
        {&lb, {Team::Defense, true, false}},
    };
    std::vector<Step> steps;
    bool moversOpen = true;

    Touch player(int& p) { return {Origin::Player, &p, &p, 0}; }
    Touch end(int& tip, int& p, int order, Origin origin = Origin::RouteEnd) {
        return {origin, &tip, &p, order};
    }

    // Adds the step when the rules accept it; returns the refusal text or "".
    QString add(const Touch& touch) {
        // `moversOpen` is passed so that check() can change it: an accepted pass to a route end
        // may set it to false. A refusal returns before the push, so a test can offer several bad
        // touches in a row against the same steps.
        const Decision d = check(
            steps, touch, [this](ObjectKey k) { return facts.at(k); }, moversOpen);
        if (!d.accepted) return d.message;
        steps.push_back({d.moveType, touch.origin, d.owner, touch.target});
        return {};
    }
};

}  // namespace

TEST(PassRules, FirstStepMustBeAnOffensivePlayer) {
    Field f;
    EXPECT_EQ(f.add(f.end(f.wrTip, f.wr, 1)),
              QStringLiteral("The ball must be handed over to a player first."));
    EXPECT_EQ(f.add(f.player(f.lb)), QStringLiteral("The ball can't start in a defensive player."));
    EXPECT_EQ(f.add(f.player(f.qb)), QString());
    EXPECT_EQ(f.steps[0].moveType, 0);
    EXPECT_EQ(f.add(f.player(f.qb)),
              QStringLiteral("Target must be a different player or movement tip."));
}

TEST(PassRules, RefusalsInRuleOrder) {
    Field f;
    ASSERT_EQ(f.add(f.player(f.qb)), QString());
    EXPECT_EQ(f.add(f.player(f.lb)),
              QStringLiteral("You can't pass the ball to a defensive player."));
    EXPECT_EQ(f.add(f.player(f.rb)),
              QStringLiteral(
                  "You can't pass to the original position of a player with a pre-snap movement."));
    EXPECT_EQ(f.add(f.end(f.lbTip, f.lb, 1, Origin::MovementEnd)),
              QStringLiteral("You can't pass to a defensive player's route end point."));
    ASSERT_EQ(f.add(f.player(f.wr)), QString());
    EXPECT_EQ(f.steps.back().moveType, 2);
    // The ball is with the receiver by now, yet the quarterback is still refused, as he is the
    // target of an earlier step.
    EXPECT_EQ(f.add(f.player(f.qb)),
              QStringLiteral("Target must be a different player or movement tip."));
}

TEST(PassRules, PassToARouteEndClosesTheMoversUntilItIsRemoved) {
    Field f;
    ASSERT_EQ(f.add(f.player(f.qb)), QString());
    ASSERT_EQ(f.add(f.end(f.rbRouteTip, f.rb, 2)), QString());
    EXPECT_EQ(f.steps.back().moveType, 3);  // the back has a pre-snap movement
    EXPECT_FALSE(f.moversOpen);
    EXPECT_EQ(
        f.add(f.player(f.wr)),
        QStringLiteral("You can't pass to the original position of a moving player anymore."));
    // Dropping that step on the trash opens the movers again.
    f.steps.pop_back();
    // Popping the step doesn't touch the flag, so it has to be set back by hand.
    f.moversOpen = true;
    EXPECT_EQ(f.add(f.player(f.wr)), QString());
}

TEST(PassRules, RunsAlongTheCarriersOwnRoute) {
    Field f;
    ASSERT_EQ(f.add(f.player(f.qb)), QString());
    ASSERT_EQ(f.add(f.end(f.wrTip, f.wr, 1)), QString());
    // A pass to another player's route end is type 4 here, against 3 for the back in motion; the
    // same tip reached by its own player, below, is a run, type 1.
    EXPECT_EQ(f.steps.back().moveType, 4);
    Field g;
    ASSERT_EQ(g.add(g.player(g.wr)), QString());
    ASSERT_EQ(g.add(g.end(g.wrTip, g.wr, 1)), QString());
    EXPECT_EQ(g.steps.back().moveType, 1);
    // A carrier in motion may only run along its second route.
    Field h;
    ASSERT_EQ(h.add(h.player(h.rb)), QString());
    EXPECT_EQ(h.add(h.end(h.rbMotionTip, h.rb, 1, Origin::MovementEnd)),
              QStringLiteral("Player can't move with the ball in a pre-snap movement."));
    EXPECT_EQ(h.add(h.end(h.rbRouteTip, h.rb, 2)), QString());
    EXPECT_EQ(h.steps.back().moveType, 1);
    EXPECT_TRUE(h.steps.size() == 2);
}

TEST(PassRules, NoPassFromAMoverToAnotherPlayersPostSnapEnd) {
    Field f;
    // Must come before the first add(), which looks the facts up. Of the two route ends offered
    // next, the back's second one is refused and the receiver's first and only one is accepted.
    f.facts[&f.qb] = {Team::Offense, true, true};  // the holder starts in motion
    ASSERT_EQ(f.add(f.player(f.qb)), QString());
    EXPECT_EQ(f.add(f.end(f.rbRouteTip, f.rb, 2)),
              QStringLiteral(
                  "Can't pass from the original position of a player with a post-snap movement to "
                  "another player's final post-snap position. Either run or pass the ball to a "
                  "stationary player."));
    EXPECT_EQ(f.add(f.end(f.wrTip, f.wr, 1)), QString());
}

TEST(PassRules, SixteenthStepIsRefused) {
    Field f;
    // The filler steps have null targets, so the quarterback is not a repeated target and the
    // refusal comes from the count.
    f.steps.assign(kMaxSteps, Step{2, Origin::Player, nullptr, nullptr});
    EXPECT_EQ(f.add(f.player(f.qb)), QStringLiteral("Maximum passes allowed reached!"));
}

TEST(PassRules, DashesAndSpeeds) {
    // The cases fit one segment per 20 units, made odd and kept between 3 and 111: 80 / 20 = 4
    // becomes 5, 10 becomes 3, and 2200 / 20 = 110 becomes 111.
    const struct {
        double distance;
        int segments;
    } cases[] = {{100, 5}, {60, 3}, {80, 5}, {10, 3}, {5000, 111}, {2200, 111}};
    for (const auto& c : cases)
        EXPECT_EQ(dashes(0, 0, c.distance, 0).segments, c.segments) << c.distance;
    const Dashes d = dashes(10, 20, 110, 20);
    EXPECT_EQ(d.dx, 20);
    EXPECT_EQ(d.dy, 0);
    // A pass of 448 units at speed 0.5 takes one second.
    EXPECT_NEAR(448 / passSpeed(0.5), 1000, 1e-9);
    // The speed 0.2 is raised to 0.35, giving a pause of about 37.1 ms instead of 65.
    EXPECT_NEAR(legPause(0.2), 13 / 0.35, 1e-12);
}

TEST(PassRules, LeadDelayLetsTheBallArriveWithTheReceiver) {
    // At speed 0.5 a runner covers 0.8² × 0.28 units per ms and pauses 13 / 0.5 ms per point;
    // at 0.2 the pause is counted at 0.35.
    const double run = 0.8 * 0.8 * 0.28;
    const double slowRun = 0.5 * 0.5 * 0.28;
    // The delay is the running time left minus the flight time, and never below 0: 100 / 0.1792 +
    // 26 - 200 is about 384 ms. A leg ends 8 units right of and below its listed point, so (-8,
    // 92) counts as (0, 100), 100 units from the start. The next leg starts from the point as
    // listed: (-8, 92) to (0, 200) gives hypot(8, 108).
    const struct {
        const char* name;
        std::vector<Point> remaining;
        double flightMs;
        double speed;
        double delay;
    } cases[] = {
        {"one leg of 100 to the ball's place", {{-8, 92}}, 200, 0.5, 100 / run + 26 - 200},
        {"two legs", {{-8, 92}, {-8, 192}}, 0, 0.5, 100 / run + 26 + std::hypot(8, 108) / run + 26},
        {"slow runner", {{-8, 92}}, 0, 0.2, 100 / slowRun + 13 / 0.35},
        {"ball slower than the runner", {{-8, 92}}, 5000, 0.5, 0},
        {"receiver at the end", {}, 100, 0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(leadDelay({0, 0}, c.remaining, c.flightMs, c.speed), c.delay, 1e-9) << c.name;
}
