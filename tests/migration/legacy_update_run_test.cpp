/*
 * Drives LegacyUpdateRun on a simulated timeline and records its callbacks in one list, so their
 * order can be checked without waiting. After start, one work list entry is handled per 5 ms tick;
 * the last tick also finishes the run and leaves a single timer that leads to onLeave.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "fixtures.h"
#include "migration/legacy_update_run.h"
#include "migration/legacy_work_list.h"

using fixtures::s;
using migration::LegacyUpdate;
using migration::LegacyUpdateRun;

TEST(LegacyUpdateRunTest, OneEntryPerTickThenTheEndAndTheHandOverTwoSecondsLater) {
    QTemporaryDir dir;
    fixtures::buildWeekOne(dir.filePath(s("A.vpb")), s("A"));
    fixtures::buildWeekOne(dir.filePath(s("B.vpb")), s("B"));
    // Two playbooks give three entries, because workList adds the session database at the end.
    LegacyUpdate update(dir.path(), migration::workList({s("A.vpb"), s("B.vpb")}));
    runtime::Timeline timeline;
    QStringList events;
    LegacyUpdateRun run(timeline, update,
                        {.onEntry = [&](const migration::EntryReport& r) { events << r.entry; },
                         .onFinished = [&] { events << s("finished"); },
                         .onLeave = [&] { events << s("leave"); }});
    timeline.advance(100);
    EXPECT_TRUE(events.isEmpty()) << "nothing runs before the screen is shown";

    run.start();
    timeline.advance(4.9);
    EXPECT_TRUE(events.isEmpty());
    timeline.advance(0.1);
    EXPECT_EQ(events, QStringList{s("A.vpb")});
    EXPECT_TRUE(QFile::exists(dir.filePath(s("A.json"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(s("B.vpb"))));
    timeline.advance(5);
    EXPECT_EQ(events, QStringList({s("A.vpb"), s("B.vpb")}));
    // Both playbooks are done at 10 ms, but the session entry is still open, so the run goes on.
    EXPECT_FALSE(run.isFinished());
    timeline.advance(5);  // the session database: absent here
    EXPECT_EQ(events,
              QStringList({s("A.vpb"), s("B.vpb"), s("settings/session.db"), s("finished")}));
    EXPECT_TRUE(run.isFinished());
    EXPECT_EQ(timeline.timerCount(), 1u) << "the ticks stop; only the hand-over waits";

    timeline.advance(LegacyUpdateRun::kLeaveAfterMs - 0.1);
    EXPECT_EQ(events.size(), 4);
    timeline.advance(0.1);
    EXPECT_EQ(events.last(), s("leave"));
    EXPECT_EQ(timeline.timerCount(), 0u);
    // A long further wait shows that onLeave comes once.
    timeline.advance(10000);
    EXPECT_EQ(events.size(), 5);
}
