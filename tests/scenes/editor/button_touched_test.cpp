/*
 * Checks the press behaviour that buttonTouched gives to a display object, by sending touches
 * through a stage's dispatcher. Each test builds its own timeline, stage and image and shares
 * nothing with the other. A touch runs from began to ended under one id, and the calls list shows
 * whether the action ran and with which target.
 */
#include <gtest/gtest.h>

#include "platform/stage.h"
#include "scenes/editor/button_touched.h"

using namespace platform;

TEST(ButtonTouched, DimsWhileHeldAndActsOnlyWhenReleasedOnTheImage) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    Shape* image = display::newRect(stage.root(), 100, 100, 40, 40);
    std::vector<DisplayObject*> calls;
    editor_buttons::buttonTouched(
        image, {.action = [&calls](DisplayObject* target) { calls.push_back(target); },
                .returnTarget = true});
    TouchDispatcher& touches = stage.touches();
    touches.began(1, 100, 100, 0);
    EXPECT_DOUBLE_EQ(image->alpha(), 0.5);
    touches.moved(1, 300, 300, 10);  // the focus keeps the touch
    // The image reaches from 80 to 120 both ways, so (300, 300) is off it and (105, 95) is on it
    // again.
    EXPECT_DOUBLE_EQ(image->alpha(), 1);
    touches.moved(1, 105, 95, 20);
    EXPECT_DOUBLE_EQ(image->alpha(), 0.5);
    touches.ended(1, 105, 95, 30);
    EXPECT_DOUBLE_EQ(image->alpha(), 1);
    EXPECT_EQ(calls, std::vector<DisplayObject*>{image});

    // A second press, let go off the image, must leave the count at 1.
    touches.began(2, 100, 100, 40);
    touches.moved(2, 300, 300, 50);
    touches.ended(2, 300, 300, 60);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_DOUBLE_EQ(image->alpha(), 1);
}

TEST(ButtonTouched, WithoutReturnTargetTheActionGetsNothing) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    Shape* image = display::newRect(stage.root(), 50, 50, 20, 20);
    std::vector<DisplayObject*> calls;
    editor_buttons::buttonTouched(
        image, {.action = [&calls](DisplayObject* target) { calls.push_back(target); }});
    stage.touches().began(1, 50, 50, 0);
    stage.touches().ended(1, 50, 50, 10);
    // The action still runs once; it is its argument that becomes null.
    EXPECT_EQ(calls, std::vector<DisplayObject*>{nullptr});
}
