#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/stage.h"
#include "play/player_rules.h"

using namespace platform;

namespace {

BodyOptions teamBody(const char* team) {
    const auto p = player_rules::bodyProperties(QString::fromLatin1(team));
    return {.solid = {.density = p.density,
                      .friction = p.friction,
                      .bounce = p.bounce,
                      .categoryBits = p.categoryBits,
                      .maskBits = p.maskBits},
            .linearDamping = p.linearDamping,
            .angularDamping = p.angularDamping};
}

struct PhysicsTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    PhysicsWorld world{timeline};
    std::vector<Contact> contacts;

    void SetUp() override {
        world.onContact = [this](const Contact& contact) { contacts.push_back(contact); };
    }
    // A player-sized box; its layer is offset so that content and local positions differ.
    DisplayObject* player(double x, double y, const BodyOptions& options) {
        if (layer == nullptr) layer = display::newGroup(stage.root(), {.x = 40.0, .y = 10.0});
        Shape* box = display::newRect(layer, x, y, 38, 38);
        EXPECT_TRUE(world.addBody(box, options));
        return box;
    }
    Group* layer = nullptr;
};

bool sameObjects(const Contact& c, const DisplayObject* a, const DisplayObject* b) {
    return (c.a == a && c.b == b) || (c.a == b && c.b == a);
}

}  // namespace

TEST_F(PhysicsTest, ABodyMovesUnderItsVelocityAndDampingSlowsIt) {
    const struct {
        double damping;
        double speed;  // units per second
        int frames;
    } cases[] = {{0, 300, 60}, {0, -90, 30}, {1, 300, 60}, {0.3, 600, 90}, {5, 300, 45}};
    for (const auto& c : cases) {
        DisplayObject* box = player(100, 300, {.linearDamping = c.damping});
        world.setLinearVelocity(box, c.speed, 0);
        world.start();
        timeline.advance(c.frames * 1000.0 / runtime::Timeline::kFramesPerSecond);
        world.pause();
        // One fixed step per frame: the velocity is damped, then moves the body for 1/60 s.
        const double h = PhysicsWorld::kStepSeconds;
        const double f = 1 / (1 + h * c.damping);
        double travelled = 0;
        for (int frame = 1; frame <= c.frames; ++frame)
            travelled += c.speed * h * std::pow(f, frame);
        EXPECT_NEAR(box->x(), 100 + travelled, 0.05) << c.damping << " " << c.speed;
        EXPECT_DOUBLE_EQ(box->y(), 300);
        box->removeSelf();
    }
}

TEST_F(PhysicsTest, ADampedBodyComesToRest) {
    DisplayObject* box = player(100, 300, {.linearDamping = 1});
    world.setLinearVelocity(box, 300, 0);
    world.start();
    timeline.advance(20000);
    const double restingX = box->x();
    EXPECT_NEAR(restingX, 100 + 300 / 1.0, 1);  // speed over damping, less the last crawl
    EXPECT_EQ(world.linearVelocity(box), QPointF(0, 0));
    timeline.advance(5000);
    EXPECT_EQ(box->x(), restingX);
}

TEST_F(PhysicsTest, APausedWorldDoesNotMove) {
    DisplayObject* box = player(100, 300, {});
    world.setLinearVelocity(box, 120, 0);
    timeline.advance(1000);
    EXPECT_EQ(box->x(), 100);
    world.start();
    timeline.advance(500);
    EXPECT_NEAR(box->x(), 160, 0.01);
    world.pause();
    timeline.advance(1000);
    EXPECT_NEAR(box->x(), 160, 0.01);
    // The velocity is kept for the next start.
    world.start();
    timeline.advance(500);
    EXPECT_NEAR(box->x(), 220, 0.01);
}

TEST_F(PhysicsTest, ARunIsRepeatable) {
    auto run = [this] {
        DisplayObject* runner = player(100, 300, teamBody("offense"));
        DisplayObject* blocker = player(300, 310, teamBody("defense"));
        world.setLinearVelocity(runner, 500, 0);
        world.start();
        timeline.advance(2000);
        world.pause();
        const std::vector<double> end{runner->x(), runner->y(), blocker->x(), blocker->y()};
        runner->removeSelf();
        blocker->removeSelf();
        return end;
    };
    const auto first = run();
    EXPECT_GT(first[2], 300);  // the runner pushed the blocker
    EXPECT_EQ(run(), first);
}

TEST_F(PhysicsTest, SensorContactsBeginAndEndWithTheirObjects) {
    DisplayObject* runner = player(100, 300, teamBody("offense"));
    DisplayObject* standing = player(300, 300, teamBody("offense"));
    world.setLinearVelocity(runner, 400, 0);
    world.start();
    double beganAt = 0;
    world.onContact = [&](const Contact& contact) {
        contacts.push_back(contact);
        if (contact.phase == Contact::Phase::began) beganAt = runner->x();
    };
    timeline.advance(1000);
    // Teammates' solid shapes never meet: only the sensors touch, and the runner passes through.
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].phase, Contact::Phase::began);
    EXPECT_EQ(contacts[1].phase, Contact::Phase::ended);
    for (const Contact& contact : contacts) {
        EXPECT_TRUE(sameObjects(contact, runner, standing));
        EXPECT_TRUE(contact.aIsSensor && contact.bIsSensor);
    }
    // It began in the first step in which the 38-unit boxes overlapped.
    EXPECT_GT(beganAt, 300 - 38);
    EXPECT_LE(beganAt, 300 - 38 + 400.0 / 60 + 0.01);
    EXPECT_EQ(standing->x(), 300);
}

// A long edit in a paused world (here 600 moves) is settled now and then without a step of time:
// nothing moves, and the contacts of players that stand together are still reported once, at
// the first step of the run, and none for a player removed before it.
TEST_F(PhysicsTest, ALongPausedEditMovesNothingAndKeepsItsContactsForTheRun) {
    DisplayObject* a = player(300, 300, teamBody("offense"));
    DisplayObject* b = player(320, 300, teamBody("offense"));
    DisplayObject* gone = player(500, 300, teamBody("offense"));
    DisplayObject* c = player(520, 300, teamBody("offense"));
    DisplayObject* moved = player(100, 600, teamBody("defense"));
    for (int i = 0; i < 600; ++i) world.setPosition(moved, 100 + i % 2, 600);
    timeline.advance(100);
    EXPECT_TRUE(contacts.empty());
    EXPECT_EQ(a->x(), 300);
    EXPECT_EQ(b->x(), 320);
    world.removeBody(gone);
    world.start();
    timeline.advance(1000.0 / 60);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].phase, Contact::Phase::began);
    EXPECT_TRUE(sameObjects(contacts[0], a, b));
    EXPECT_EQ(a->x(), 300);  // teammates' sensors only meet
    EXPECT_EQ(c->x(), 520);
}

TEST_F(PhysicsTest, TeamsPushOnlyTheirOpponents) {
    const struct {
        const char* mover;
        const char* standing;
        int contactPairs;  // shape pairs that report when the two meet
        bool pushed;
    } cases[] = {
        {"offense", "offense", 1, false},
        {"defense", "defense", 3, false},
        {"offense", "defense", 3, true},
        {"defense", "offense", 3, true},
    };
    for (const auto& c : cases) {
        contacts.clear();
        DisplayObject* mover = player(100, 300, teamBody(c.mover));
        DisplayObject* standing = player(300, 300, teamBody(c.standing));
        world.setLinearVelocity(mover, 400, 0);
        world.start();
        timeline.advance(1500);
        world.pause();
        int began = 0;
        for (const Contact& contact : contacts) began += contact.phase == Contact::Phase::began;
        EXPECT_EQ(began, c.contactPairs) << c.mover << " " << c.standing;
        EXPECT_EQ(standing->x() != 300, c.pushed) << c.mover << " " << c.standing;
        mover->removeSelf();
        standing->removeSelf();
    }
}

TEST_F(PhysicsTest, ABodyFollowsItsObjectWhenSomethingElseMovesIt) {
    DisplayObject* runner = player(100, 300, teamBody("offense"));
    DisplayObject* blocker = player(250, 300, teamBody("defense"));
    // In another layer: bodies meet where their objects are on the stage.
    Shape* far = display::newRect(stage.root(), 740, 510, 38, 38);
    ASSERT_TRUE(world.addBody(far, teamBody("defense")));
    world.start();
    // A run moves players with tweens: the bodies go along and push whom they meet.
    stage.transition().to(runner, {{QStringLiteral("x"), 400.0}}, {.time = 1000});
    timeline.advance(1000);
    EXPECT_NEAR(runner->x(), 400, 10);  // held back a little by the blocker
    EXPECT_GT(std::abs(blocker->y() - 300) + std::abs(blocker->x() - 250), 19);
    // Moved by hand while paused, a body starts from its object's new place.
    world.pause();
    contacts.clear();
    world.setPosition(runner, 700, 500);
    world.start();
    timeline.advance(100);
    EXPECT_NEAR(runner->x(), 700, 20);
    EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(), [&](const Contact& contact) {
        return contact.phase == Contact::Phase::began && sameObjects(contact, runner, far);
    }));
}

TEST_F(PhysicsTest, ARemovedObjectTakesItsBodyAlongWithoutReports) {
    DisplayObject* a = player(100, 300, teamBody("offense"));
    DisplayObject* b = player(120, 300, teamBody("defense"));
    DisplayObject* c = player(600, 300, teamBody("offense"));
    // Removed by a contact report: the other reports of that step about it are dropped.
    world.onContact = [&](const Contact& contact) {
        contacts.push_back(contact);
        if (sameObjects(contact, a, b)) a->removeSelf();
    };
    world.start();
    timeline.advance(100);
    EXPECT_EQ(contacts.size(), 1u);
    EXPECT_EQ(world.bodyCount(), 2);
    EXPECT_FALSE(world.hasBody(a));

    // Removed while touching: its contacts end without a report.
    contacts.clear();
    world.onContact = [&](const Contact& contact) { contacts.push_back(contact); };
    world.setPosition(c, 130, 300);
    timeline.advance(50);
    ASSERT_FALSE(contacts.empty());
    contacts.clear();
    b->removeSelf();
    world.setLinearVelocity(c, 200, 0);
    timeline.advance(1000);
    EXPECT_TRUE(contacts.empty());
    EXPECT_EQ(world.bodyCount(), 1);
    EXPECT_GT(c->x(), 200);

    // Taken out explicitly, the object stays and stops moving with the world.
    world.removeBody(c);
    const double x = c->x();
    timeline.advance(500);
    EXPECT_EQ(c->x(), x);
    EXPECT_EQ(world.bodyCount(), 0);
}

TEST(PhysicsWorld, ObjectsMayOutliveTheWorld) {
    runtime::Timeline timeline;
    Stage stage{timeline};
    Shape* box = display::newRect(stage.root(), 100, 100, 38, 38);
    {
        PhysicsWorld world{timeline};
        ASSERT_TRUE(world.addBody(box, {}));
        EXPECT_FALSE(world.addBody(box, {}));
        EXPECT_FALSE(world.addBody(display::newGroup(stage.root()), {}));  // nothing to hold
        world.start();
    }
    timeline.advance(100);
    box->removeSelf();
    EXPECT_EQ(stage.root()->numChildren(), 1);
}
