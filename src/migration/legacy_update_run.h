// Paces a LegacyUpdate on the timeline for the update screen: one work-list entry every 5 ms,
// so that the screen keeps drawing, then the end of the run and, 2000 ms later, the hand-over.
// It borrows the timeline and the update; its own timers end with it.
#pragma once

#include <functional>

#include "migration/legacy_update.h"
#include "runtime/timeline.h"

namespace migration {

class LegacyUpdateRun {
public:
    static constexpr double kTickMs = 5;
    static constexpr double kLeaveAfterMs = 2000;

    struct Callbacks {
        std::function<void(const EntryReport&)> onEntry;  // after each entry (may be empty)
        std::function<void()> onFinished;  // the list is done: spinner away, check mark in
        std::function<void()> onLeave;     // kLeaveAfterMs after the end: on to the splash
    };

    LegacyUpdateRun(runtime::Timeline& timeline, LegacyUpdate& update, Callbacks callbacks);
    ~LegacyUpdateRun();
    LegacyUpdateRun(const LegacyUpdateRun&) = delete;
    LegacyUpdateRun& operator=(const LegacyUpdateRun&) = delete;

    // Starts the ticks (the screen has been shown); later calls do nothing.
    void start();
    bool isFinished() const { return m_finished; }

private:
    void tick();

    runtime::Timeline& m_timeline;
    LegacyUpdate& m_update;
    Callbacks m_callbacks;
    runtime::Id m_ticks = 0;
    runtime::Id m_leave = 0;
    bool m_started = false;
    bool m_finished = false;
};

}  // namespace migration
