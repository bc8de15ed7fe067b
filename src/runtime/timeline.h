// Virtual time for the whole app: timers, per-frame listeners and property tweens.
// The app feeds it real elapsed time from a 60 Hz timer; tests advance it by hand.
#pragma once

#include <functional>
#include <map>
#include <QEasingCurve>
#include <QtGlobal>
#include <vector>

namespace runtime {

using Id = quint64;

struct FrameEvent {
    double time = 0;   // ms since the timeline started
    double delta = 0;  // ms since the previous frame
};

// One numeric property a tween drives: how to read it when the tween starts and how to set it.
struct TweenChannel {
    std::function<double()> get;
    std::function<void(double)> set;
    double to = 0;
};

struct TweenOptions {
    double time = 500;  // ms
    double delay = 0;   // ms before the start values are read
    QEasingCurve easing = QEasingCurve::Linear;
    std::function<void()> onStart;
    std::function<void()> onComplete;
};

class Timeline {
public:
    static constexpr qint64 kFramesPerSecond = 60;

    double now() const { return static_cast<double>(m_nowUs) / 1000.0; }

    // Moves virtual time forward, firing every timer, tween step and frame that falls due,
    // each at its own exact time and in time order.
    void advance(double ms);

    // Calls `fn` after `delayMs`, `iterations` times (0 or less: until cancelled).
    Id performWithDelay(double delayMs, std::function<void()> fn, int iterations = 1);

    Id addFrameListener(std::function<void(const FrameEvent&)> listener);
    void removeFrameListener(Id id);

    // Tweens the channels from their values at the start to their targets. `owner` groups the
    // tweens of one object for pauseObject / resumeObject / cancelObject (may be null).
    Id to(const void* owner, std::vector<TweenChannel> channels, TweenOptions options);

    // These act on a timer or a tween by its id; unknown ids are ignored.
    void pause(Id id);
    void resume(Id id);
    void cancel(Id id);
    bool isActive(Id id) const;

    void pauseObject(const void* owner);
    void resumeObject(const void* owner);
    void cancelObject(const void* owner);

    void pauseAllTweens();
    void resumeAllTweens();
    void cancelAllTweens();

    size_t tweenCount() const { return m_tweens.size(); }
    size_t timerCount() const { return m_timers.size(); }

private:
    struct Timer {
        qint64 dueUs = 0;
        qint64 intervalUs = 0;
        int remaining = 1;  // <= 0: repeats forever
        std::function<void()> fn;
        bool paused = false;
        qint64 pausedAtUs = 0;
    };
    struct Tween {
        const void* owner = nullptr;
        std::vector<TweenChannel> channels;
        std::vector<double> from;
        TweenOptions options;
        qint64 startUs = 0;
        qint64 endUs = 0;
        bool started = false;
        bool paused = false;
        qint64 pausedAtUs = 0;
    };

    static qint64 toUs(double ms);
    qint64 frameTimeUs(qint64 frame) const;
    void startTween(Tween& tween);
    void applyTween(Tween& tween, qint64 atUs);
    void pauseTween(Tween& tween);
    void resumeTween(Tween& tween);
    // Fires the earliest timer or tween event due at or before `limitUs`; false if none.
    bool fireNextEvent(qint64 limitUs);
    void runFrame();

    qint64 m_nowUs = 0;
    qint64 m_frame = 0;
    Id m_nextId = 1;
    std::map<Id, Timer> m_timers;
    std::map<Id, Tween> m_tweens;
    std::map<Id, std::function<void(const FrameEvent&)>> m_frameListeners;
};

}  // namespace runtime
