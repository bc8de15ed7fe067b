/*
 * Runs timers, tweens and frame listeners on a clock of whole microseconds that moves only inside
 * advance(). That loop fires the timer and tween events due up to the next frame, then runs the
 * frame, until the target time is reached. Callbacks run synchronously in the middle of this and
 * may add or cancel entries, so the code looks entries up again by id instead of holding on to
 * them. Timers, tweens and listeners draw ids from one counter, so an id never names two things.
 */
#include "runtime/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace runtime {

qint64 Timeline::toUs(double ms) {
    return static_cast<qint64>(std::llround(ms * 1000.0));
}

// Derived from the frame number instead of adding a rounded step, so the lost fractions never add
// up: frames 1, 2 and 3 fall at 16666, 33333 and 50000 µs.
qint64 Timeline::frameTimeUs(qint64 frame) const {
    return frame * 1000000 / kFramesPerSecond;
}

void Timeline::advance(double ms) {
    // A negative step counts as zero, so the clock cannot run backwards.
    const qint64 targetUs = m_nowUs + std::max<qint64>(0, toUs(ms));
    for (;;) {
        const qint64 nextFrameUs = frameTimeUs(m_frame + 1);
        const qint64 limitUs = std::min(nextFrameUs, targetUs);
        // One event at a time, then the limits are worked out afresh, because a callback may have
        // scheduled something that is due before the same frame. Events due exactly at a frame's
        // time fire before that frame.
        if (fireNextEvent(limitUs)) continue;
        if (nextFrameUs > targetUs) break;
        m_nowUs = nextFrameUs;
        ++m_frame;
        runFrame();
    }
    // Covers the rest after the last event or frame: advance(20) from zero runs the frame at 16666
    // µs and leaves the clock at 20000.
    m_nowUs = targetUs;
}

bool Timeline::fireNextEvent(qint64 limitUs) {
    // Earliest pending event; ties go to timers before tweens, then to the older id.
    qint64 bestUs = std::numeric_limits<qint64>::max();
    Id bestTimer = 0;
    Id bestTween = 0;
    for (const auto& [id, timer] : m_timers) {
        if (!timer.paused && timer.dueUs < bestUs) {
            bestUs = timer.dueUs;
            bestTimer = id;
        }
    }
    for (const auto& [id, tween] : m_tweens) {
        if (tween.paused) continue;
        // A tween has two events, its start and its end; the steps between them come from
        // runFrame().
        const qint64 due = tween.started ? tween.endUs : tween.startUs;
        if (due < bestUs) {
            bestUs = due;
            bestTimer = 0;
            bestTween = id;
        }
    }
    if (bestUs > limitUs || (bestTimer == 0 && bestTween == 0)) return false;
    m_nowUs = std::max(m_nowUs, bestUs);

    if (bestTimer != 0) {
        Timer& timer = m_timers.at(bestTimer);
        // The function is copied and the timer erased or rescheduled before the call, since the
        // callback may cancel this very timer and leave the reference dangling.
        std::function<void()> fn = timer.fn;
        if (timer.remaining == 1) {
            m_timers.erase(bestTimer);
        } else {
            if (timer.remaining > 1) --timer.remaining;
            // Counts from the previous due time, not from the present, so a repeating timer does
            // not drift.
            timer.dueUs += timer.intervalUs;
        }
        if (fn) fn();
        return true;
    }

    if (!m_tweens.at(bestTween).started) {
        startTween(m_tweens.at(bestTween));
        // onStart may have cancelled it; a tween of no length ends at its start.
        auto it = m_tweens.find(bestTween);
        if (it == m_tweens.end() || it->second.endUs > m_nowUs) return true;
    }
    Tween& tween = m_tweens.at(bestTween);
    // Applied at the end time, so progress is exactly 1 and the channels land on their targets
    // whatever the last frame showed.
    applyTween(tween, tween.endUs);
    // The callback is moved out and the tween erased first, so onComplete sees it as inactive and
    // can start another one freely.
    std::function<void()> onComplete = std::move(tween.options.onComplete);
    m_tweens.erase(bestTween);
    if (onComplete) onComplete();
    return true;
}

void Timeline::runFrame() {
    for (auto& [id, tween] : m_tweens) {
        if (tween.started && !tween.paused) applyTween(tween, m_nowUs);
    }
    // Works from a snapshot of the ids: a listener added during this frame first runs in the next
    // one, and one removed meanwhile is skipped by the lookup.
    std::vector<Id> ids;
    ids.reserve(m_frameListeners.size());
    for (const auto& entry : m_frameListeners) ids.push_back(entry.first);
    const FrameEvent event{now(), 1000.0 / kFramesPerSecond};
    for (Id id : ids) {
        auto it = m_frameListeners.find(id);
        if (it == m_frameListeners.end()) continue;
        auto listener = it->second;  // the listener may remove itself
        listener(event);
    }
}

// The first call comes one interval after the present virtual time, never inside this function, so
// the caller has the id before the callback runs.
Id Timeline::performWithDelay(double delayMs, std::function<void()> fn, int iterations) {
    // At least one millisecond, so that a repeating timer can never stall the clock.
    const qint64 interval = std::max<qint64>(1000, toUs(delayMs));
    const Id id = m_nextId++;
    m_timers[id] =
        Timer{m_nowUs + interval, interval, iterations <= 0 ? 0 : iterations, std::move(fn)};
    return id;
}

Id Timeline::addFrameListener(std::function<void(const FrameEvent&)> listener) {
    const Id id = m_nextId++;
    m_frameListeners[id] = std::move(listener);
    return id;
}

void Timeline::removeFrameListener(Id id) {
    m_frameListeners.erase(id);
}

Id Timeline::to(const void* owner, std::vector<TweenChannel> channels, TweenOptions options) {
    const Id id = m_nextId++;
    Tween tween;
    tween.owner = owner;
    tween.channels = std::move(channels);
    // Negative delays and times count as zero. Even without a delay the start is left to
    // advance(), so onStart does not run in here.
    tween.startUs = m_nowUs + std::max<qint64>(0, toUs(options.delay));
    tween.endUs = tween.startUs + std::max<qint64>(0, toUs(options.time));
    tween.options = std::move(options);
    m_tweens.emplace(id, std::move(tween));
    return id;
}

// Start values are read only now, after the delay, so the tween sets out from wherever earlier
// changes left the property. A channel without a getter starts from 0.
void Timeline::startTween(Tween& tween) {
    tween.started = true;
    tween.from.clear();
    for (const auto& channel : tween.channels)
        tween.from.push_back(channel.get ? channel.get() : 0);
    if (tween.options.onStart) tween.options.onStart();
}

void Timeline::applyTween(Tween& tween, qint64 atUs) {
    const qint64 length = tween.endUs - tween.startUs;
    // A tween of no length counts as complete, which also avoids dividing by zero.
    const double progress =
        length <= 0
            ? 1.0
            : std::clamp(static_cast<double>(atUs - tween.startUs) / static_cast<double>(length),
                         0.0, 1.0);
    // The curve is bypassed at the end, so the target is reached exactly even with a curve that
    // does not finish at 1. Halfway through a linear tween from 10 to 30 the value set is 20.
    const double eased = progress >= 1.0 ? 1.0 : tween.options.easing.valueForProgress(progress);
    for (size_t i = 0; i < tween.channels.size(); ++i) {
        const auto& channel = tween.channels[i];
        if (channel.set) channel.set(tween.from[i] + (channel.to - tween.from[i]) * eased);
    }
}

void Timeline::pauseTween(Tween& tween) {
    // A second pause must not overwrite pausedAtUs, or resuming would shift the tween by too
    // little.
    if (tween.paused) return;
    // Frames only come every 16 ms; a paused tween holds the value of the moment it stopped.
    if (tween.started) applyTween(tween, m_nowUs);
    tween.paused = true;
    tween.pausedAtUs = m_nowUs;
}

void Timeline::resumeTween(Tween& tween) {
    if (!tween.paused) return;
    // Start and end move by the length of the pause, which keeps the progress. A tween from 0 to
    // 500 ms paused at 200 and resumed at 1000 then runs from 800 to 1300, with 300 ms still to
    // go.
    const qint64 shift = m_nowUs - tween.pausedAtUs;
    tween.startUs += shift;
    tween.endUs += shift;
    tween.paused = false;
}

void Timeline::pause(Id id) {
    if (auto t = m_timers.find(id); t != m_timers.end() && !t->second.paused) {
        t->second.paused = true;
        t->second.pausedAtUs = m_nowUs;
    } else if (auto w = m_tweens.find(id); w != m_tweens.end()) {
        pauseTween(w->second);
    }
}

void Timeline::resume(Id id) {
    if (auto t = m_timers.find(id); t != m_timers.end() && t->second.paused) {
        t->second.dueUs += m_nowUs - t->second.pausedAtUs;
        t->second.paused = false;
    } else if (auto w = m_tweens.find(id); w != m_tweens.end()) {
        resumeTween(w->second);
    }
}

void Timeline::cancel(Id id) {
    m_timers.erase(id);
    m_tweens.erase(id);
}

bool Timeline::isActive(Id id) const {
    return m_timers.contains(id) || m_tweens.contains(id);
}

void Timeline::pauseObject(const void* owner) {
    for (auto& [id, tween] : m_tweens) {
        if (tween.owner == owner) pauseTween(tween);
    }
}

void Timeline::resumeObject(const void* owner) {
    for (auto& [id, tween] : m_tweens) {
        if (tween.owner == owner) resumeTween(tween);
    }
}

void Timeline::cancelObject(const void* owner) {
    // Cancelled tweens keep their current values and onComplete is not called. A null owner
    // matches the tweens that were created without one.
    std::erase_if(m_tweens, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void Timeline::pauseAllTweens() {
    for (auto& [id, tween] : m_tweens) pauseTween(tween);
}

void Timeline::resumeAllTweens() {
    for (auto& [id, tween] : m_tweens) resumeTween(tween);
}

void Timeline::cancelAllTweens() {
    m_tweens.clear();
}

}  // namespace runtime
