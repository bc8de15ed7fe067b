/*
 * Tests small helpers for rounding, plane geometry, text and file copying. The copy tests work in
 * temporary directories and look at both the result and the console, since a failed copy returns
 * false and also prints a reason.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/helpers.h"
#include "support/console_capture.h"

TEST(Helpers, RoundsHalfAwayFromZero) {
    // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
    const std::pair<double, double> cases[] = {{2.5, 3}, {-2.5, -3},  {-0.5, -1}, {0.49, 0},
                                               {1.5, 2}, {-1.49, -1}, {0, 0}};
    for (auto [in, out] : cases) EXPECT_EQ(helpers::round(in), out) << in;
}

TEST(Helpers, AngleFollowsScreenAxes) {
    struct Case {
        helpers::Point b;
        double degrees;
    };
    // With y growing downwards, (0, 1) lies at 90 degrees. Points to the left continue past 90 and
    // do not turn negative, so (-1, -1) is 225 and not -135. Two equal points give 0.
    const Case cases[] = {{{-1, 0}, 180}, {{0, 1}, 90},    {{1, -1}, -45}, {{0, -1}, -90},
                          {{1, 0}, 0},    {{-1, -1}, 225}, {{-1, 1}, 135}, {{0, 0}, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(helpers::angle({0, 0}, c.b), c.degrees, 1e-9) << c.b.x << "," << c.b.y;
    }
}

TEST(Helpers, DistanceTakesBothXThenBothY) {
    // (1, 2) to (4, 6): x1, x2, y1, y2.
    EXPECT_DOUBLE_EQ(helpers::distance(1, 4, 2, 6), 5.0);
    EXPECT_DOUBLE_EQ(helpers::distance(4, 1, 6, 2), 5.0);
}

TEST(Helpers, SplitKeepsOrderAndTrimStripsBlanks) {
    EXPECT_EQ(helpers::split(QStringLiteral("255,160,0"), QStringLiteral(",")),
              (QStringList{QStringLiteral("255"), QStringLiteral("160"), QStringLiteral("0")}));
    EXPECT_EQ(helpers::split(QStringLiteral("John Ray Smith"), QStringLiteral(" ")).size(), 3);
    EXPECT_EQ(helpers::trim(QStringLiteral(" \t Blue 42 \n")), QStringLiteral("Blue 42"));
}

TEST(Helpers, CopyFileCopiesBytesExactly) {
    QTemporaryDir dir;
    static const char kRaw[] = "SQLite format 3\0\x01\xff binary";
    // The zero byte inside the text rules out measuring it as a C string; sizeof less one drops
    // just the terminator.
    const QByteArray bytes(kRaw, sizeof kRaw - 1);
    {
        // The block closes the file, so its bytes are on disk before the copy starts.
        QFile f(dir.filePath(QStringLiteral("a.db")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(
        helpers::copyFile(QStringLiteral("a.db"), dir.path(), QStringLiteral("b"), dir.path()));
    QFile copy(dir.filePath(QStringLiteral("b")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
}

TEST(Helpers, CopyFileReportsWhyItFailed) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("src")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    {
        ConsoleCapture console;
        EXPECT_FALSE(helpers::copyFile(dir.filePath(QStringLiteral("src")),
                                       dir.filePath(QStringLiteral("missing/dst"))));
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(
            console.lines().first().startsWith(QStringLiteral("writeFileName open error!\n")));
        // The system's own reason follows the line break. Its wording varies, so the test asks
        // just that there is some.
        EXPECT_GT(console.lines().first().size(),
                  QStringLiteral("writeFileName open error!\n").size());
    }
    {
        ConsoleCapture console;
        EXPECT_FALSE(helpers::copyFile(dir.filePath(QStringLiteral("nope")),
                                       dir.filePath(QStringLiteral("dst"))));
        EXPECT_EQ(console.lines(), QStringList{QStringLiteral("read error!")});
        // A source that cannot be read must not leave an empty target behind.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("dst"))));
    }
}
