#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/animation_encoder.h"
#include "support/decoded_media.h"
#include "support/file_size_limit.h"

using platform::AnimationEncoder;
using platform::EncodeResult;

namespace {

const QColor kField(30, 140, 60);
const QColor kPlayer(230, 40, 40);

// Frame `i` of a small clip: a red square moving 10 units a frame over a green field; from
// frame 12 on it stands still, as a shared play holds its end.
QImage movingSquare(int i, QSize size = {160, 120}) {
    i = std::min(i, 12);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kField);
    QPainter painter(&image);
    painter.fillRect(QRectF(10 + 10 * i, 40, 20, 20), kPlayer);
    return image;
}

bool near(QColor seen, QColor wanted, int tolerance = 40) {
    return std::abs(seen.red() - wanted.red()) <= tolerance &&
           std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

EncodeResult encode(const QString& path, int frames, QSize size = {160, 120},
                    QSize drawn = {160, 120}) {
    AnimationEncoder encoder({.path = path, .size = size});
    for (int i = 0; i < frames; ++i)
        if (!encoder.addFrame(movingSquare(i, drawn))) break;
    encoder.finish();
    return encoder.wait();
}

}  // namespace

struct EncodeCase {
    const char* file;
    const char* codec;
    QSize size;
    QSize drawn;
};

class AnimationEncoderTest : public ::testing::TestWithParam<EncodeCase> {};

// The clip decodes again with every frame, the size asked for and the square where frame 7
// drew it (scaled with the frame when the clip is smaller than the pictures).
TEST_P(AnimationEncoderTest, DecodesWithEveryFrameAtItsPlace) {
    const EncodeCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(c.file));
    const EncodeResult result = encode(path, 24, c.size, c.drawn);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.frames, 24);

    const ClipInfo info = probeClip(path);
    EXPECT_EQ(info.codec, QLatin1String(c.codec));
    EXPECT_EQ(info.width, c.size.width());
    EXPECT_EQ(info.height, c.size.height());
    EXPECT_EQ(info.frames, 24);  // the held end too, to the last frame

    const QImage frame = clipFrame(path, 7);
    ASSERT_EQ(frame.size(), c.size);
    const double scale = double(c.size.width()) / c.drawn.width();
    const auto at = [&](double x, double y) {
        return frame.pixelColor(int(x * scale), int(y * scale));
    };
    EXPECT_TRUE(near(at(90, 50), kPlayer)) << at(90, 50).name().toStdString();  // frame 7's square
    EXPECT_TRUE(near(at(30, 50), kField)) << at(30, 50).name().toStdString();   // frame 1's place
    EXPECT_TRUE(near(at(140, 100), kField));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QLatin1String(c.file)});
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationEncoderTest,
                         ::testing::Values(EncodeCase{"play.gif", "gif", {160, 120}, {160, 120}},
                                           EncodeCase{"play.mp4", "h264", {160, 120}, {160, 120}},
                                           EncodeCase{"half.gif", "gif", {80, 60}, {160, 120}},
                                           EncodeCase{"half.mp4", "h264", {80, 60}, {160, 120}}),
                         [](const auto& test) {
                             std::string name = test.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Cancelling part-way leaves no file and no temporary file, and a clip that was there before
// stays as it was.
TEST(AnimationEncoderCancel, LeavesNothingAndKeepsTheOldClip) {
    QTemporaryDir dir;
    for (const char* name : {"new.gif", "old.mp4"}) {
        const QString path = dir.filePath(QLatin1String(name));
        const bool existed = QLatin1String(name) == QLatin1String("old.mp4");
        if (existed) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the earlier clip");
        }
        AnimationEncoder encoder({.path = path, .size = {160, 120}});
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(encoder.addFrame(movingSquare(i)));
        encoder.cancel();
        EXPECT_FALSE(encoder.addFrame(movingSquare(5)));
        const EncodeResult result = encoder.wait();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.cancelled);
        QFile after(path);
        EXPECT_EQ(after.exists(), existed) << name;
        if (existed && after.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(after.readAll(), QByteArray("the earlier clip"));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.mp4")});
}

// An encoder dropped before it finished cancels too.
TEST(AnimationEncoderCancel, DroppedUnfinishedLeavesNoFile) {
    QTemporaryDir dir;
    {
        AnimationEncoder encoder(
            {.path = dir.filePath(QStringLiteral("dropped.mp4")), .size = {160, 120}});
        ASSERT_TRUE(encoder.addFrame(movingSquare(0)));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A disk that fills up while the clip is written fails the clip with a message; nothing is left.
TEST(AnimationEncoderFailure, FullDiskFailsAndLeavesNothing) {
    QTemporaryDir dir;
    EncodeResult result;
    {
        const FileSizeLimit limit(4096);
        AnimationEncoder encoder(
            {.path = dir.filePath(QStringLiteral("full.mp4")), .size = {320, 240}});
        for (int i = 0; i < 30; ++i) {
            QImage noisy = movingSquare(i, {320, 240});
            for (int p = 0; p < 2000; ++p)
                noisy.setPixel((p * 37 + i * 11) % 320, (p * 53 + i * 7) % 240,
                               qRgb(p % 255, i * 8, 9));
            if (!encoder.addFrame(noisy)) break;
        }
        encoder.finish();
        result = encoder.wait();
    }
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Only .gif and .mp4 files are made; another name fails before anything is written.
TEST(AnimationEncoderFailure, UnknownSuffixFails) {
    QTemporaryDir dir;
    const EncodeResult result = encode(dir.filePath(QStringLiteral("play.avi")), 2);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QLatin1String("not a .gif or .mp4")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
