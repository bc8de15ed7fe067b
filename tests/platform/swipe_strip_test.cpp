#include <gtest/gtest.h>

#include "platform/stage.h"
#include "platform/widgets/swipe_strip.h"

using namespace platform;
using platform::widgets::SwipeStrip;

namespace {

constexpr double kY = 700;
constexpr double kFrameMs = 1000.0 / runtime::Timeline::kFramesPerSecond;

struct SwipeStripTest : ::testing::Test {
    runtime::Timeline timeline;
    Stage stage{timeline};
    SwipeStrip* strip = new SwipeStrip(stage.root());

    // `count` slides of 38 × 38 (a 20-slide strip is 20 × 68 − 30 = 1330 units wide).
    void fill(int count) {
        for (int i = 0; i < count; ++i) strip->addSlide(display::newRect(nullptr, 0, kY, 38, 38));
    }
    double x() const { return strip->strip()->x(); }
    // The finger goes down at `from`, moves by `distance` and then by `lastStep` 16 ms later,
    // and comes up `holdMs` after its last step.
    void fling(double from, double distance, double lastStep, double holdMs) {
        auto& touches = stage.touches();
        touches.began(1, from, kY, timeline.now());
        timeline.advance(16);
        touches.moved(1, from + distance - lastStep, kY, timeline.now());
        timeline.advance(16);
        touches.moved(1, from + distance, kY, timeline.now());
        timeline.advance(holdMs);
        touches.ended(1, from + distance, kY, timeline.now());
    }
};

}  // namespace

TEST_F(SwipeStripTest, SlidesStandInARowFromTheLeft) {
    const struct {
        std::vector<double> widths;
        std::vector<double> xs;
    } cases[] = {
        {{38, 38, 38}, {30, 98, 166}},  // equal slides stand w + 30 apart
        {{100, 20, 60}, {30, 160, 250}},
    };
    for (const auto& c : cases) {
        strip->removeSlide();
        for (double w : c.widths) strip->addSlide(display::newRect(nullptr, 0, kY, w, 38));
        ASSERT_EQ(strip->strip()->numChildren(), static_cast<int>(c.xs.size()));
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(strip->strip()->child(static_cast<int>(i))->x(), c.xs[i]) << i;
            EXPECT_EQ(strip->strip()->child(static_cast<int>(i))->y(), kY);
        }
    }
    EXPECT_EQ(strip->getSprite(), strip);
}

TEST_F(SwipeStripTest, TheStripFollowsTheFinger) {
    fill(20);
    auto& touches = stage.touches();
    touches.began(1, 300, kY, 0);
    touches.moved(1, 260, kY, 16);
    EXPECT_EQ(x(), -40);
    // Only the horizontal movement counts, also when the finger leaves the strip.
    touches.moved(1, 200, 100, 32);
    EXPECT_EQ(x(), -100);
    EXPECT_EQ(touches.focus(1), strip->strip());
    // A touch that began elsewhere and moves onto the strip starts a drag where it arrives.
    touches.cancelled(1, 200, 100, 48);
    touches.began(2, 100, 0, 60);
    touches.moved(2, 100, kY, 76);
    EXPECT_EQ(x(), -100);
    touches.moved(2, 60, kY, 92);
    EXPECT_EQ(x(), -140);
}

TEST_F(SwipeStripTest, AFlingGlidesSlowsDownAndStopsAtItsEnds) {
    const struct {
        double distance;
        double lastStep;
        double holdMs;
        double rest;
    } cases[] = {
        {-100, -20, 0, -300},     // 20 units in 10 ms or less: 2000 units/s, 200 further
        {-100, -20, 40, -150},    // then held for 40 ms: 500 units/s
        {-300, -120, 0, -800},    // faster than 5000 units/s counts as 5000
        {-1100, -100, 0, -1130},  // past the far end: its last 200 units stay in view
        {-1000, 0, 0, -1000},     // the finger stopped: no glide
        {100, 50, 0, 0},          // never past the first slide
    };
    fill(20);
    for (const auto& c : cases) {
        strip->reset();
        fling(900, c.distance, c.lastStep, c.holdMs);
        const double released = x();
        EXPECT_EQ(released, c.distance);
        std::vector<double> frames;
        for (int i = 0; i < 30; ++i) {
            timeline.advance(kFrameMs);
            frames.push_back(x());
        }
        timeline.advance(500);
        EXPECT_NEAR(x(), c.rest, 1e-9) << c.distance << " " << c.lastStep;
        EXPECT_FALSE(strip->isGliding());
        // Easing out: each frame covers less than the one before (the first and the last frame of
        // the glide are partial).
        for (size_t i = 2; i + 1 < frames.size(); ++i) {
            EXPECT_LE(std::abs(frames[i] - frames[i - 1]), std::abs(frames[i - 1] - frames[i - 2]))
                << c.distance << " frame " << i;
        }
    }
}

TEST(SwipeStrip, TheEndStopsOfAGlide) {
    const struct {
        double x;
        double speed;
        double width;
        double rest;
    } cases[] = {
        {0, 1000, 1330, 0},     {-50, 5000, 1330, 0},        {-50, 400, 1330, -10},
        {0, -5000, 1330, -500}, {-1000, -3000, 1330, -1300}, {-1000, -3400, 1330, -1130},
        {-30, -200, 150, -50},  {-120, -600, 150, 0},  // narrower than what stays in view
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SwipeStrip::glideTarget(c.x, c.speed, c.width), c.rest)
            << c.x << " " << c.speed << " " << c.width;
    }
}

TEST_F(SwipeStripTest, ATapReachesItsSlideAndASwipeDoesNot) {
    fill(20);
    int taps = 0;
    DisplayObject* third = strip->strip()->child(2);
    third->addTapListener([&](TapEvent&) { return ++taps > 0; });
    const struct {
        double moved;
        bool tap;
    } cases[] = {{0, true}, {6, true}, {10, true}, {11, false}, {-30, false}};
    for (const auto& c : cases) {
        strip->reset();
        taps = 0;
        timeline.advance(1000);  // far apart: no double taps
        const double centre = third->contentBounds().center().x();
        stage.touches().began(1, centre, kY, timeline.now());
        timeline.advance(20);
        if (c.moved != 0) stage.touches().moved(1, centre + c.moved, kY, timeline.now());
        timeline.advance(20);
        stage.touches().ended(1, centre + c.moved, kY, timeline.now());
        EXPECT_EQ(taps, c.tap ? 1 : 0) << c.moved;
    }
}

TEST_F(SwipeStripTest, ATouchOrAResetStopsAGlide) {
    fill(20);
    fling(900, -100, -40, 0);
    timeline.advance(100);
    ASSERT_TRUE(strip->isGliding());
    stage.touches().began(1, 500, kY, timeline.now());
    const double held = x();
    timeline.advance(500);
    EXPECT_EQ(x(), held);
    stage.touches().ended(1, 500, kY, timeline.now());
    timeline.advance(600);

    fling(900, -100, -40, 0);
    timeline.advance(100);
    strip->reset();
    timeline.advance(500);
    EXPECT_EQ(x(), 0);
    EXPECT_FALSE(strip->isGliding());
    strip->removeSlide();
    EXPECT_EQ(strip->strip()->numChildren(), 0);
}
