#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "field_fixture.h"
#include "platform/animation_encoder.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/play_frames.h"
#include "support/decoded_media.h"

using platform::AnimationEncoder;
using platform::EncodeResult;

struct PlayFramesTest : FieldTest {
    // A finished route of `type` from the player through `to`.
    void route(FieldPlayer* player, const char* type, std::vector<QPointF> to) {
        Route& made = routes().newRoute(*player, std::nullopt, std::nullopt);
        made.type = QLatin1String(type);
        for (const QPointF& point : to) routes().addRoutePoint(made, {point.x(), point.y()});
        routes().finishRoute(made);
    }
    std::string runState() const {
        return editor()->dumpState()["run"]["state"].get<std::string>();
    }
};

// The run is taken with the editor's own animation, a frame every 1/30 s: both clips decode with
// one frame per step of the run plus the held end, at the stage's size, and frame 15 shows the
// receiver where the dump had it at that step, away from where it started.
TEST_F(PlayFramesTest, ClipsShowThePlayerWhereTheRunHadIt) {
    open();
    FieldPlayer* x = place("X", "offense", 200, 500);
    route(x, "normal", {{379.2, 500}});  // one second at the default speed
    const QPointF start(x->x(), x->y());

    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("Slant.gif"));
    const QString mp4 = dir.filePath(QStringLiteral("Slant.mp4"));
    AnimationEncoder gifEncoder({.path = gif});
    AnimationEncoder mp4Encoder({.path = mp4});
    PlayFrames frames(*editor());
    ASSERT_TRUE(frames.start());
    int playing = 0;
    std::vector<QPointF> dumped;
    for (;;) {
        const Json player = field()[0];
        const bool running = runState() == "playing";
        std::optional<QImage> frame = frames.next();
        if (!frame) break;
        playing += running;
        dumped.emplace_back(player["x"].get<double>(), player["y"].get<double>());
        ASSERT_TRUE(gifEncoder.addFrame(*frame));
        ASSERT_TRUE(mp4Encoder.addFrame(*frame));
    }
    EXPECT_TRUE(frames.runEnded());
    frames.finish();
    gifEncoder.finish();
    mp4Encoder.finish();
    const EncodeResult gifResult = gifEncoder.wait();
    const EncodeResult mp4Result = mp4Encoder.wait();
    ASSERT_TRUE(gifResult.ok) << gifResult.message.toStdString();
    ASSERT_TRUE(mp4Result.ok) << mp4Result.message.toStdString();

    EXPECT_GE(playing, 30);
    EXPECT_LE(playing, 31);
    const int expected = playing + PlayFrames::kHoldFrames;
    EXPECT_EQ(frames.taken(), expected);
    // The run is rewound afterwards.
    EXPECT_EQ(runState(), "idle");
    EXPECT_DOUBLE_EQ(x->x(), start.x());

    const QPointF at15 = dumped[15];
    EXPECT_NEAR(at15.x(), 200 + 179.2 * 15 / 30, 3.0);
    for (const QString& clip : {gif, mp4}) {
        const ClipInfo info = probeClip(clip);
        EXPECT_EQ(info.frames, expected) << clip.toStdString();
        EXPECT_EQ(info.width, 1024);
        EXPECT_EQ(info.height, 768);
        const QImage first = clipFrame(clip, 0);
        const QImage middle = clipFrame(clip, 15);
        ASSERT_FALSE(middle.isNull());
        const auto differs = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) >
                   90;
        };
        const QPoint there = at15.toPoint();
        const QPoint home = start.toPoint();
        // Frame 15 has the player where the dump put it and the field where it stood at first.
        EXPECT_TRUE(differs(middle.pixelColor(there), first.pixelColor(there)))
            << clip.toStdString();
        EXPECT_TRUE(differs(middle.pixelColor(home), first.pixelColor(home))) << clip.toStdString();
        // Its colour is the one the player had at the start.
        EXPECT_FALSE(differs(middle.pixelColor(there), first.pixelColor(home)))
            << middle.pixelColor(there).name().toStdString() << " "
            << first.pixelColor(home).name().toStdString();
    }
}

// A field where nothing can run gives no clip and no alert.
TEST_F(PlayFramesTest, NothingToRunGivesNoFrames) {
    open();
    place("QB", "offense", 500, 500);
    PlayFrames frames(*editor());
    EXPECT_FALSE(frames.start());
    EXPECT_FALSE(frames.next().has_value());
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(runState(), "idle");
}
