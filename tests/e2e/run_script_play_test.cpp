#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

namespace {

Json readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return Json::parse(file.readAll().toStdString());
}

// The field player of that type in a dump.
Json player(const Json& state, const char* type) {
    for (const Json& entry : state["editor"]["field"])
        if (entry["type"] == type) return entry;
    return nullptr;
}

}  // namespace

// tests/e2e/data/run.json places a QB and an X from the palette, draws X a straight route of
// 179.2 units to the right, gives the ball to the QB and passes it to the end of X's route, then
// runs the play: 500 ms, a pause held for 2 s, the rest of the run, and the reset.
TEST(RunScript, APlayRunsInVirtualTimePausesEndsAndRewinds) {
    QTemporaryDir work;
    const ProgramRun run = runAppScript(e2eScript("run.json"), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto dump = [&](const char* name) {
        return readJson(work.filePath(QString::fromLatin1(name)));
    };
    const Json ready = dump("ready.json");
    ASSERT_TRUE(ready.is_object());
    const Json& steps = ready["editor"]["pass"]["steps"];
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0]["moveType"], 0);  // the QB holds the ball
    EXPECT_EQ(steps[1]["moveType"], 4);  // thrown to where X's route ends
    EXPECT_EQ(ready["editor"]["run"]["state"], "idle");
    const Json ballAtRest = ready["editor"]["pass"]["ball"];
    EXPECT_EQ(ballAtRest["x"], 517 + 8);
    EXPECT_EQ(ballAtRest["y"], 450 + 8);

    // At speed 0.5 a runner covers 179.2 units a second: half-way after 500 ms. The first pass
    // of a play is thrown at once, so the ball already waits at the end of the route.
    const Json half = dump("half.json");
    EXPECT_EQ(half["editor"]["run"]["state"], "playing");
    EXPECT_NEAR(player(half, "X")["x"].get<double>(), 200 + 89.6, 1e-6);
    EXPECT_EQ(player(half, "X")["y"], 400);
    EXPECT_NEAR(half["editor"]["pass"]["ball"]["x"].get<double>(), 379.2 + 8, 1e-6);
    EXPECT_EQ(half["editor"]["pass"]["currentPassIndex"], 2);

    // The pause came with the next tap (50 ms later) and held X for the 2 s that followed.
    const Json paused = dump("paused.json");
    EXPECT_EQ(paused["editor"]["run"]["state"], "paused");
    EXPECT_NEAR(player(paused, "X")["x"].get<double>(), 200 + 179.2 * 0.55, 1e-6);

    // Resumed, the same move ends where the route does.
    const Json ended = dump("ended.json");
    EXPECT_EQ(ended["editor"]["run"]["state"], "ended");
    EXPECT_EQ(player(ended, "X")["x"], 379.2);
    EXPECT_EQ(player(ended, "QB")["x"], 517);

    // Reset puts the players and the ball back where they stood.
    const Json rewound = dump("rewound.json");
    EXPECT_EQ(rewound["editor"]["run"]["state"], "idle");
    EXPECT_EQ(player(rewound, "X")["x"], 200);
    EXPECT_EQ(rewound["editor"]["pass"]["ball"], ballAtRest);
    EXPECT_EQ(rewound["editor"]["pass"]["currentPassIndex"], 1);

    // The picture of the ended run has X's white circle at the end of its route.
    const QImage shot(work.filePath(QStringLiteral("ended.png")));
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    EXPECT_GT(qGray(shot.pixel(379 - 12, 400 - 12)), 200);
    EXPECT_LT(qGray(shot.pixel(200 + 8, 400 - 40)), 100);  // the field above where X started
}
