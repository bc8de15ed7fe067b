#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "shell/json.h"
#include "support/program_run.h"

// tests/e2e/data/share.json places a QB, types a note, draws a red chalk stroke, chooses black and
// white on "Field (Run) Green" in the settings window and shares the play by e-mail.
TEST(ShareScript, ThePlayIsSharedInBlackAndWhiteWithItsNoteAndWithoutChalk) {
    QTemporaryDir work;
    const ProgramRun run = runAppScript(e2eScript("share.json"), work.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile dumpFile(work.filePath(QStringLiteral("share.json")));
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    const Json editor = Json::parse(dumpFile.readAll().toStdString())["editor"];
    EXPECT_EQ(editor["chalk"]["strokes"], 1);
    EXPECT_EQ(editor["notes"]["text"], "Hand off to the right.");
    EXPECT_EQ(editor["settings"]["exportGreyscale"], true);
    EXPECT_EQ(editor["background"], "field_run_green");
    EXPECT_EQ(editor["settingsWindow"]["checked"]["background"], "field_run_green");
    // The play on the field has no name yet: the files are named by the empty name.
    EXPECT_EQ(editor["share"]["attachments"],
              Json::parse(R"([{"filename": ".png", "type": "image/png"},
                              {"filename": "_Notes.txt", "type": "text/plain"}])"));
    const QDir documents(work.filePath(QStringLiteral("documents")));
    QFile note(documents.filePath(QStringLiteral("_Notes.txt")));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "Hand off to the right.");

    const QImage picture(documents.filePath(QStringLiteral(".png")));
    ASSERT_EQ(picture.size(), QSize(1024, 768));
    EXPECT_EQ(picture.pixelColor(1010, 735), QColor(Qt::white));  // no bottom bar
    EXPECT_LT(qGray(picture.pixel(517, 462)), 70);                // the QB in black
    for (int x = 305; x <= 445; x += 10)                          // no chalk
        EXPECT_EQ(picture.pixelColor(x, 300).red(), picture.pixelColor(x, 300).green()) << x;
    // On screen the red chalk is back.
    const QImage screen(work.filePath(QStringLiteral("after.png")));
    EXPECT_GT(screen.pixelColor(375, 300).red(), 150);
    EXPECT_LT(screen.pixelColor(375, 300).green(), 100);
}
