/*
 * Feeds began, moved and ended touches to a bare stage and checks what switches, buttons and
 * sliders do with them, both in their own state and through their callbacks. The fixture sets the
 * widget theme in SetUp, before a test body makes a widget, so style sizes and pictures come from
 * that skin. The last test uses no touches: it compares the button frame images the theme makes
 * for different sizes.
 */
#include <gtest/gtest.h>

#include "platform/stage.h"
#include "platform/widgets/button.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/switch.h"
#include "ui/widget_theme_vantrel.h"

using namespace platform;
using namespace platform::widgets;

namespace {

// The timeline is declared before the stage because members are built in that order and the stage
// is constructed from it.
struct ControlsTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    void SetUp() override { stage.setWidgetTheme(widget_theme_vantrel::theme()); }
    // One finger with id 1 goes down at the first point, then moves to and lifts at the second, so
    // a widget that follows each phase hears three events.
    void drag(double x1, double y1, double x2, double y2) {
        stage.touches().began(1, x1, y1, 0);
        stage.touches().moved(1, x2, y2, 0);
        stage.touches().ended(1, x2, y2, 0);
    }
};

}  // namespace

TEST_F(ControlsTest, ASwitchTakesTheSizeOfItsStyleAndTurnsOnReleaseOverIt) {
    int released = 0;
    // Starts as true, so the check for false below passes only if onPress ran and found the switch
    // still off.
    bool stateAtPress = true;
    auto* toggle = new Switch({.id = QStringLiteral("saveB"),
                               .style = QStringLiteral("text"),
                               .x = 200,
                               .y = 100,
                               .onPress = [&](Switch& s) { stateAtPress = s.isOn(); },
                               .onRelease = [&](Switch&) { ++released; },
                               .parent = stage.root()});
    EXPECT_NEAR(toggle->contentBounds().width(), 120, 1e-9);
    EXPECT_NEAR(toggle->contentBounds().height(), 54, 1e-9);
    drag(200, 100, 202, 101);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FALSE(stateAtPress);
    EXPECT_EQ(released, 1);
    // Sliding off before lifting the finger changes nothing.
    drag(200, 100, 600, 600);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(released, 1);
    // Setting the state from code does not run onRelease, so the count stays at 1.
    toggle->setState(false);
    EXPECT_EQ(released, 1);
}

TEST_F(ControlsTest, AButtonShowsItsPressedPictureAndActsOnlyOnReleaseInside) {
    int releases = 0;
    auto* button = new Button({.x = 300,
                               .y = 300,
                               .width = 100,
                               .height = 50,
                               .defaultFile = QStringLiteral("images/ui/buttons/reset.png"),
                               .overFile = QStringLiteral("images/ui/buttons/resetOver.png"),
                               .label = QStringLiteral("Edit"),
                               .onRelease = [&](Button&) { ++releases; },
                               .parent = stage.root()});
    stage.touches().began(1, 300, 300, 0);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->label()->fillColor(), rgba(0.1, 0.1, 0.1));
    // The finger goes 500 to the right of a button 100 wide and lifts there: no release is
    // counted, and the label must return from dark to white.
    stage.touches().moved(1, 800, 300, 0);
    stage.touches().ended(1, 800, 300, 0);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(button->label()->fillColor(), rgba(1, 1, 1));
    drag(300, 300, 310, 305);
    EXPECT_EQ(releases, 1);
}

TEST_F(ControlsTest, ASliderFollowsTheFingerBetweenZeroAndHundred) {
    std::vector<int> values;
    auto* slider =
        new Slider({.x = 100,
                    .y = 400,
                    .width = 200,
                    .value = 50,
                    .listener = [&](Slider& s, TouchPhase) { values.push_back(s.value()); },
                    .parent = stage.root()});
    EXPECT_EQ(slider->value(), 50);
    drag(200, 400, 150, 420);  // began on the handle at 50
    // The track runs from 100 to 300, so a finger at 150 gives (150 - 100) / 200 = 25 percent; the
    // move and the lift each report it.
    EXPECT_EQ(values, (std::vector<int>{50, 25, 25}));
    drag(150, 400, 900, 400);
    // 900 lies far beyond the track's right end at 300, and the value stops at 100.
    EXPECT_EQ(slider->value(), 100);
}

// A wide button's frame keeps the skin's rounded ends pixel for pixel and stretches only its
// middle; a button no wider than the frame takes it as it is.
TEST_F(ControlsTest, AWideButtonsFrameKeepsItsEndsAndStretchesItsMiddle) {
    const auto theme = widget_theme_vantrel::theme();
    const QString name = theme->button.defaultFrame;
    const QImage plain = theme->frame(stage.pictures(), name).toImage();
    // A null image has no rows, so without this check the pixel loops below would compare nothing.
    ASSERT_FALSE(plain.isNull());
    const QImage wide = theme->frame(stage.pictures(), name, QSizeF(300, 44)).toImage();
    ASSERT_EQ(wide.height(), plain.height());
    // The picture keeps its pixel height and takes the proportions asked for: a frame 88 pixels
    // high would become 300 / 44 * 88 = 600 wide.
    EXPECT_EQ(wide.width(), std::lround(300.0 / 44 * plain.height()));
    const int cap = plain.height() / 2;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < cap; ++x) {
            ASSERT_EQ(wide.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
            // The right end is counted back from each picture's own last column, since the two
            // widths differ.
            ASSERT_EQ(wide.pixel(wide.width() - 1 - x, y), plain.pixel(plain.width() - 1 - x, y))
                << x << "," << y;
        }
    EXPECT_EQ(theme->frame(stage.pictures(), name, QSizeF(40, 32)).toImage(), plain);
}
