/*
 * Checks when a message box takes touches, how its progress bar fills, where its title sits and
 * how it and the activity spinner survive the screen they were made in. The fixture supplies a
 * stage with a touch-counting rectangle on it; a count that stands still means something above
 * took the touch. The spinner test builds its own stage and moves the timeline by hand, so no real
 * time passes.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "platform/stage.h"
#include "ui/activity_spinner.h"
#include "ui/message_box.h"

using namespace platform;

namespace {

struct MessageBoxTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    int beneath = 0;

    void SetUp() override {
        // Added before a test makes its box, so that the box lies above it. The listener counts
        // each touch event that reaches it, whatever its phase.
        display::newRect(stage.root(), 900, 700, 50, 50)->addTouchListener([this](TouchEvent&) {
            ++beneath;
            return true;
        });
    }
    void touch(double x, double y) {
        stage.touches().began(1, x, y, timeline.now());
        stage.touches().ended(1, x, y, timeline.now());
    }
};

}  // namespace

TEST_F(MessageBoxTest, TheBackdropSwallowsTouchesOnlyWhileTheBoxIsShown) {
    auto* box = new MessageBox(stage, {.title = QStringLiteral("Syncing")});
    EXPECT_FALSE(box->isShown());
    touch(900, 700);
    EXPECT_EQ(beneath, 2);  // began and ended
    box->show(true);
    touch(900, 700);
    EXPECT_EQ(beneath, 2);
    box->show(false);
    touch(900, 700);
    EXPECT_EQ(beneath, 4);
}

TEST_F(MessageBoxTest, ProgressGrowsPastItsStartingWidthAndResetsWhenHidden) {
    auto* box =
        new MessageBox(stage, {.title = QStringLiteral("Transfer"), .hasProgressIndicator = true});
    ProgressBar* bar = box->progressBar();
    ASSERT_NE(bar, nullptr);
    box->show(true);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 5);
    bar->setValue(0.01);  // 3 wide: stays at 5
    // The full bar is 300 wide, so 0.01 would be 3, and the fill never goes below its starting 5.
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 5);
    bar->setValue(0.5);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 150);
    bar->setValue(0.1);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 30);
    box->show(false);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 5);
}

TEST_F(MessageBoxTest, TheTitleSitsAQuarterOfTheBoxAboveItsCentre) {
    auto* box = new MessageBox(stage, {.title = QStringLiteral("A"), .x = 300.0, .y = 200.0});
    // The longer text is set after the box is built, so the checks below show that the title stays
    // centred on x = 300 when its width changes.
    box->setText(QStringLiteral("A much longer title"));
    EXPECT_DOUBLE_EQ(box->title()->x(), 300);
    // 52 is a quarter of the box's height of 208; y grows downwards, so above means less.
    EXPECT_DOUBLE_EQ(box->title()->y(), 200 - 52);
    EXPECT_NEAR(box->title()->contentBounds().center().x(), 300, 1);
    EXPECT_EQ(box->title()->text(), QStringLiteral("A much longer title"));
}

TEST_F(MessageBoxTest, AHiddenBoxOutlivesTheScreenThatMadeIt) {
    Group* screen = display::newGroup(stage.root());
    // A QPointer turns null when its object is destroyed, so the test can ask whether the box is
    // still there after its screen is removed.
    QPointer<MessageBox> box = new MessageBox(
        stage,
        {.title = QStringLiteral("Syncing"), .hasActivityIndicator = true, .parent = screen});
    box->show(true);
    EXPECT_TRUE(box->spinner()->view()->isSpinning());
    box->show(false);
    EXPECT_FALSE(box->spinner()->view()->isSpinning());
    // Hiding moves the box from the screen's group to the stage root, which keeps it out of the
    // screen's removal; the spinner stays the box's child and moves with it.
    EXPECT_EQ(box->parent(), stage.root());
    EXPECT_EQ(box->spinner()->view()->parent(), box.data());
    screen->removeSelf();
    ASSERT_FALSE(box.isNull());
    box->show(true);
    EXPECT_TRUE(box->isShown());
}

TEST(ActivitySpinnerTest, SpinsOnlyWhileShownAndWaitsAtTheTopOfTheStage) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    Group* screen = display::newGroup(stage.root());
    ActivitySpinner spinner(stage, {.parent = screen, .x = 100.0, .y = 50.0});
    EXPECT_FALSE(spinner.isShown());
    spinner.show();
    timeline.advance(250);
    EXPECT_NEAR(spinner.view()->rotation(), 90, 1e-9);  // three of twelve steps a second
    spinner.show(false);
    timeline.advance(250);
    // A spinner still turning would have reached 180 by now.
    EXPECT_NEAR(spinner.view()->rotation(), 90, 1e-9);
    EXPECT_EQ(spinner.view()->parent(), stage.root());
    EXPECT_DOUBLE_EQ(spinner.view()->x(), 100);
}
