/*
 * Pins down when and in what order runtime::Timeline runs timers, frame listeners and tweens. Each
 * test owns a timeline and moves its time by hand with advance(), in milliseconds, so the expected
 * times can be exact. Tweens reach a plain number through a channel of getter, setter and target,
 * and the tests read that number after each step. Many steps stop just short of a due time and
 * then cross it, to catch work that runs early or late.
 */
#include <gtest/gtest.h>

#include "runtime/timeline.h"

using runtime::Timeline;

namespace {
// A property a tween can drive.
struct Value {
    double v = 0;
    // The channel keeps a pointer to this Value, so the Value must stay in place while a tween
    // drives it.
    runtime::TweenChannel to(double target) {
        return {[this] { return v; }, [this](double x) { v = x; }, target};
    }
};
}  // namespace

TEST(Timeline, TimersFireAtTheirExactTimesInOrder) {
    Timeline timeline;
    std::vector<std::pair<int, double>> fired;
    timeline.performWithDelay(50, [&] { fired.push_back({1, timeline.now()}); });
    timeline.performWithDelay(20, [&] { fired.push_back({2, timeline.now()}); });
    const auto repeating = timeline.performWithDelay(
        30,
        [&] {
            fired.push_back({3, timeline.now()});
        },
        3);
    timeline.advance(49.9);
    EXPECT_EQ(fired.size(), 2u);
    // One large step must still run each callback at its own due time: now() reads 50, 60 and 90
    // inside them, not 1049.9.
    timeline.advance(1000);
    const std::vector<std::pair<int, double>> expected{{2, 20}, {3, 30}, {1, 50}, {3, 60}, {3, 90}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(timeline.isActive(repeating));
    EXPECT_DOUBLE_EQ(timeline.now(), 1049.9);
}

TEST(Timeline, TimersCanBePausedResumedAndCancelled) {
    Timeline timeline;
    int a = 0;
    int b = 0;
    const auto ta = timeline.performWithDelay(100, [&] { ++a; });
    // A count of 0 repeats until cancelled.
    const auto tb = timeline.performWithDelay(
        10, [&] { ++b; }, 0);
    timeline.advance(40);
    // 40 of the 100 ms have passed, so 60 must remain after the pause however long it lasts. The
    // steps of 59 and 1 ms check both sides of that.
    timeline.pause(ta);
    timeline.advance(500);
    EXPECT_EQ(a, 0);
    timeline.resume(ta);
    timeline.advance(59);
    EXPECT_EQ(a, 0);
    timeline.advance(1);
    EXPECT_EQ(a, 1);
    timeline.cancel(tb);
    const int bAtCancel = b;
    timeline.advance(100);
    EXPECT_EQ(b, bAtCancel);
    // 40 + 500 + 59 + 1 = 600 ms at one call each 10 ms. Pausing the other timer did not hold this
    // one up.
    EXPECT_EQ(bAtCancel, 60);
}

TEST(Timeline, FramesRunSixtyTimesASecond) {
    Timeline timeline;
    int frames = 0;
    const auto id = timeline.addFrameListener([&](const runtime::FrameEvent&) { ++frames; });
    timeline.advance(1000);
    EXPECT_EQ(frames, 60);
    timeline.removeFrameListener(id);
    timeline.advance(1000);
    EXPECT_EQ(frames, 60);
}

TEST(Timeline, TweenMovesWithItsEasingAndCompletesExactlyAtItsEnd) {
    Timeline timeline;
    Value linear{10};
    Value eased{0};
    double completedAt = -1;
    timeline.to(&linear, {linear.to(110)},
                {.time = 1000, .onComplete = [&] { completedAt = timeline.now(); }});
    timeline.to(&eased, {eased.to(100)}, {.time = 1000, .easing = QEasingCurve::OutExpo});
    timeline.advance(500);
    // Halfway from 10 to 110 without easing: 10 + 100 * 0.5.
    EXPECT_NEAR(linear.v, 60, 1e-9);
    EXPECT_NEAR(eased.v, 100 * QEasingCurve(QEasingCurve::OutExpo).valueForProgress(0.5), 1e-9);
    EXPECT_GT(eased.v, 90);
    timeline.advance(499);
    EXPECT_EQ(completedAt, -1);
    timeline.advance(1);
    EXPECT_DOUBLE_EQ(completedAt, 1000);
    EXPECT_DOUBLE_EQ(linear.v, 110);
    EXPECT_DOUBLE_EQ(eased.v, 100);
    // Finished tweens are dropped, not kept at their end value.
    EXPECT_EQ(timeline.tweenCount(), 0u);
}

TEST(Timeline, DelayedTweenReadsItsStartValueWhenItStarts) {
    Timeline timeline;
    Value alpha{0};
    timeline.to(&alpha, {alpha.to(1)}, {.time = 100, .delay = 200});
    timeline.advance(100);
    alpha.v = 0.5;  // changed by someone else before the tween begins
    timeline.advance(150);
    // The tween starts at 200 from 0.5 and is half done at 250: 0.5 + 0.5 * 0.5. Had it read its
    // start value when it was created, the result would be 0.5.
    EXPECT_NEAR(alpha.v, 0.75, 1e-9);
}

TEST(Timeline, PauseResumeAndCancelPerTweenPerObjectAndAll) {
    Timeline timeline;
    Value a;
    Value b;
    bool aDone = false;
    const auto ta =
        timeline.to(&a, {a.to(100)}, {.time = 100, .onComplete = [&] { aDone = true; }});
    timeline.to(&b, {b.to(100)}, {.time = 100});
    timeline.advance(50);
    timeline.pause(ta);
    timeline.advance(200);
    // Stopped at the halfway point, while the tween of b ran on to its end.
    EXPECT_NEAR(a.v, 50, 1e-9);
    EXPECT_FALSE(aDone);
    timeline.resume(ta);
    timeline.advance(50);
    EXPECT_TRUE(aDone);
    EXPECT_DOUBLE_EQ(b.v, 100);

    Value c;
    Value d;
    timeline.to(&c, {c.to(100)}, {.time = 100});
    timeline.to(&d, {d.to(100)}, {.time = 100});
    timeline.advance(20);
    timeline.pauseAllTweens();
    timeline.advance(100);
    EXPECT_NEAR(c.v, 20, 1e-9);
    timeline.resumeAllTweens();
    // Cancelled right after resuming, so c stays at the 20 it had reached and does not jump to its
    // target.
    timeline.cancelObject(&c);
    timeline.advance(100);
    EXPECT_NEAR(c.v, 20, 1e-9);
    EXPECT_DOUBLE_EQ(d.v, 100);
    timeline.to(&d, {d.to(0)}, {.time = 100});
    timeline.cancelAllTweens();
    timeline.advance(100);
    EXPECT_DOUBLE_EQ(d.v, 100);
}

TEST(Timeline, CallbacksMayScheduleMoreWork) {
    Timeline timeline;
    Value v;
    std::vector<double> times;
    timeline.to(&v, {v.to(1)}, {.time = 100, .onComplete = [&] {
                                    times.push_back(timeline.now());
                                    timeline.performWithDelay(
                                        50, [&] { times.push_back(timeline.now()); });
                                    // A tween of no length, started from within a callback,
                                    // completes at the same time of 100 and so before the timer
                                    // due at 150.
                                    timeline.to(&v, {v.to(0)}, {.time = 0, .onComplete = [&] {
                                                                    times.push_back(timeline.now());
                                                                }});
                                }});
    timeline.advance(1000);
    EXPECT_EQ(times, (std::vector<double>{100, 100, 150}));
    EXPECT_DOUBLE_EQ(v.v, 0);
}
