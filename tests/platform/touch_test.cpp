/*
 * Checks how a stage hands touches to the objects drawn on it: front to back until a listener
 * consumes them, past objects that are hidden, or straight to the object holding the focus. Most
 * tests put squares with listeners writing "name:phase" to a shared log on one spot, feed in
 * touches by hand and compare the log. Objects added later lie in front, so the order of creation
 * matters.
 */
#include <gtest/gtest.h>

#include "platform/stage.h"

using namespace platform;

namespace {

struct TouchTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    std::vector<std::string> log;

    // The position is the square's centre: by default it spans 75 to 125 both ways, so squares
    // made without a position overlap fully. `consumes` is the listener's answer: true stops the
    // event there, false lets it go on to the object behind.
    Shape* square(const QString& name, bool consumes, double x = 100, double y = 100) {
        Shape* shape = display::newRect(stage.root(), x, y, 50, 50, {.id = name});
        shape->addTouchListener([this, name, consumes](TouchEvent& event) {
            log.push_back((name + QLatin1Char(':') + phaseName(event.phase)).toStdString());
            return consumes;
        });
        return shape;
    }
    void tap(double x, double y) {
        stage.touches().began(1, x, y, timeline.now());
        stage.touches().ended(1, x, y, timeline.now());
    }
};

}  // namespace

TEST_F(TouchTest, APressGoesToTheTopMostObjectThenDownUntilOneConsumesIt) {
    square(QStringLiteral("bottom"), true);
    square(QStringLiteral("middle"), false);
    square(QStringLiteral("top"), false);
    stage.touches().began(1, 100, 100, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "middle:began", "bottom:began"}));
    log.clear();
    // Added while touch 1 is down. The move goes to it although "bottom" consumed the press,
    // because no focus was set and the move looks for its object anew.
    square(QStringLiteral("newTop"), true);
    stage.touches().moved(1, 101, 101, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"newTop:moved"}));
}

TEST_F(TouchTest, InvisibleObjectsTakeTouchesOnlyWhenHitTestable) {
    square(QStringLiteral("under"), true);
    Shape* hidden = square(QStringLiteral("hidden"), true);
    hidden->setVisible(false);
    tap(100, 100);
    EXPECT_EQ(log.front(), "under:began");
    log.clear();
    hidden->setHitTestable(true);
    tap(100, 100);
    EXPECT_EQ(log.front(), "hidden:began");
    log.clear();
    // A transparent object is skipped like an invisible one; a hidden group hides its children.
    hidden->setVisible(true);
    // Cleared again so that the alpha alone decides this case.
    hidden->setHitTestable(false);
    hidden->setAlpha(0);
    tap(100, 100);
    EXPECT_EQ(log.front(), "under:began");
}

TEST_F(TouchTest, AFullyTransparentGroupHidesItsChildrenFromTouches) {
    square(QStringLiteral("under"), true);
    Group* panel = display::newGroup(stage.root());
    Shape* button = display::newRect(panel, 100, 100, 50, 50);
    button->addTouchListener([this](TouchEvent& event) {
        log.push_back(std::string("button:") + phaseName(event.phase).toStdString());
        return true;
    });
    // Only the group's alpha changes. At 0.01 the button still gets the press; at exactly 0 it
    // falls to the square behind.
    const std::pair<double, const char*> cases[] = {
        {1, "button:began"}, {0.01, "button:began"}, {0, "under:began"}};
    for (const auto& [alpha, expected] : cases) {
        log.clear();
        panel->setAlpha(alpha);
        tap(100, 100);
        EXPECT_EQ(log.front(), expected) << alpha;
        EXPECT_EQ(button->receivesTouches(), alpha > 0) << alpha;
    }
}

TEST_F(TouchTest, TheFocusedObjectGetsTheRestOfTheTouchWherever) {
    Shape* dragged = display::newRect(stage.root(), 100, 100, 50, 50);
    square(QStringLiteral("far"), true, 500, 500);
    std::vector<TouchEvent> seen;
    dragged->addTouchListener([&](TouchEvent& event) {
        // The focus is tied to this touch id, so the move and release at (500, 500) come here and
        // not to "far", which lies there.
        if (event.phase == TouchPhase::began) stage.touches().setFocus(dragged, event.id);
        seen.push_back(event);
        return true;
    });
    stage.touches().began(3, 100, 100, 10);
    stage.touches().moved(3, 500, 500, 20);
    stage.touches().ended(3, 500, 500, 30);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(seen[2].phase, TouchPhase::ended);
    EXPECT_DOUBLE_EQ(seen[2].xStart, 100);
    EXPECT_DOUBLE_EQ(seen[2].x, 500);
    EXPECT_DOUBLE_EQ(seen[2].time, 30);
    EXPECT_EQ(seen[2].target, dragged);
    // The focus ends with its touch.
    stage.touches().began(4, 500, 500, 40);
    EXPECT_EQ(log, (std::vector<std::string>{"far:began"}));
}

TEST_F(TouchTest, TapsCountWhenCloseInTimeAndPlace) {
    Shape* target = display::newRect(stage.root(), 100, 100, 50, 50);
    std::vector<int> counts;
    target->addTapListener([&](TapEvent& event) {
        counts.push_back(event.numTaps);
        return true;
    });
    // The second tap comes 200 ms later and 2 units right, 1 down, so it counts as 2; after
    // another 1000 ms the count starts again at 1.
    tap(100, 100);
    timeline.advance(200);
    tap(102, 101);
    timeline.advance(1000);
    tap(100, 100);
    // A touch that wanders is no tap.
    stage.touches().began(1, 100, 100, timeline.now());
    stage.touches().moved(1, 120, 100, timeline.now());
    stage.touches().ended(1, 100, 100, timeline.now());
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
}

TEST_F(TouchTest, AListenerThatRemovesItsObjectEndsTheDispatchSafely) {
    square(QStringLiteral("under"), true);
    Shape* top = display::newRect(stage.root(), 100, 100, 50, 50);
    // Returning false would otherwise pass the press on to "under", but once the object is gone
    // the dispatch stops, so "under:began" is never logged. The release then finds "under" in
    // front.
    top->addTouchListener([top](TouchEvent&) {
        top->removeSelf();
        return false;
    });
    stage.touches().began(1, 100, 100, 0);
    stage.touches().ended(1, 100, 100, 0);
    EXPECT_EQ(stage.root()->numChildren(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"under:ended"}));
}
