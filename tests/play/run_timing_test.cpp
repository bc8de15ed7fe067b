/*
 * Checks how long a player takes to run one segment at a given speed.
 */
#include <gtest/gtest.h>

#include "play/run_timing.h"

using run_timing::segmentDuration;

// A player covers (s + 0.3)² × 0.28 units per millisecond, whatever the direction.
TEST(RunTiming, SegmentDurationFollowsTheSpeedRule) {
    struct Case {
        helpers::Point from, to;
        double speed;
        double ms;
    };
    // At speed 0.5 the rate is 0.8² × 0.28 = 0.1792, so 179.2 units take 1000 ms. Speed 0 still
    // moves, at 0.0252, and a segment without length takes no time.
    const Case cases[] = {
        {{0, 0}, {179.2, 0}, 0.5, 1000}, {{10, 10}, {10, 110}, 0, 3968.25},
        {{0, 100}, {0, 0}, 0.5, 558.04}, {{0, 0}, {60, 80}, 1, 211.33},
        {{5, 5}, {5, 5}, 0.5, 0},        {{100, 0}, {0, 0}, 1, 211.33},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(segmentDuration(c.from, c.to, c.speed), c.ms, 0.01)
            << c.from.x << "," << c.from.y << " → " << c.to.x << "," << c.to.y << " at " << c.speed;
}
