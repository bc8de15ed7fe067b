/*
 * Covers the parts of the platform layer that touch the system around the app: picture files and
 * their scale variants, text fields with keyboard focus, the folder for saved pictures and clips,
 * mail through xdg-email, and the debug printouts. File tests work in temporary folders, and
 * printed output is read back through ConsoleCapture. The mail tests that start a composer swap
 * PATH for the length of the call and restore it before checking the result, so a failed check
 * cannot leave the changed value behind for later tests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "platform/display_debug.h"
#include "platform/native.h"
#include "platform/stage.h"
#include "platform/text_input.h"
#include "support/console_capture.h"

using namespace platform;

namespace {

// Creates the parent folders first because QImage::save does not. The result is false if either
// step fails, and then no save is tried after a failed mkpath.
bool savePng(const QString& path, const QSize& size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

}  // namespace

TEST(Pictures, TheDoubleResolutionTwinIsChosenFromScaleTwo) {
    QTemporaryDir root;
    ASSERT_TRUE(savePng(root.filePath(QStringLiteral("images/a.png")), {10, 10}, Qt::red));
    // The two variants differ in size, so the width of a loaded picture tells which file was used.
    ASSERT_TRUE(savePng(root.filePath(QStringLiteral("images/a@2x.png")), {20, 20}, Qt::blue));
    ASSERT_TRUE(savePng(root.filePath(QStringLiteral("images/single.png")), {10, 10}, Qt::green));
    Pictures pictures;
    pictures.setRoot(root.path() + QLatin1Char('/'));
    // Just below the threshold the plain file is still used; at exactly 2 the @2x file takes over.
    pictures.setContentScale(1.9);
    EXPECT_EQ(pictures.load(QStringLiteral("images/a.png")).width(), 10);
    pictures.setContentScale(2);
    EXPECT_EQ(pictures.load(QStringLiteral("images/a.png")).width(), 20);
    // A picture without an @2x file falls back to its plain one at scale 2.
    EXPECT_EQ(pictures.load(QStringLiteral("images/single.png")).width(), 10);
    // Every loaded variant counts at 4 bytes a pixel: (100 + 400 + 100) * 4 = 2400. The plain
    // a.png stays in the sum after the scale has changed.
    EXPECT_EQ(pictures.textureBytes(), (10 * 10 + 20 * 20 + 10 * 10) * 4);
}

TEST(Pictures, ATintMultipliesThePictureAndKeepsItsShape) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 255, 255));
    // White times the tint gives the tint itself, while a fully transparent pixel must stay
    // transparent, or the tint would fill the picture's whole rectangle.
    image.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    const QImage tinted =
        Pictures::tinted(QPixmap::fromImage(image), QColor(255, 160, 0)).toImage();
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(255, 160, 0));
    EXPECT_EQ(tinted.pixelColor(1, 0).alpha(), 0);
}

TEST(TextFields, TypingSubmittingAndTheKeyboardSendTheirEvents) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    auto* field = new TextField(stage.root(), {.x = 512,
                                               .y = 300,
                                               .isSecure = true,
                                               .inputType = QStringLiteral("email"),
                                               .placeholder = QStringLiteral("E-mail")});
    std::vector<std::string> events;
    // Each event is recorded as phase=text, so one comparison checks the order of the phases and
    // the text carried by each.
    field->setUserInputListener([&](const UserInputEvent& e) {
        events.push_back((e.phase + QLatin1Char('=') + e.text).toStdString());
    });
    EXPECT_TRUE(field->isSecure());
    EXPECT_EQ(field->editor()->placeholderText(), QStringLiteral("E-mail"));
    // A touch on the field brings the keyboard to it.
    stage.touches().began(1, 512, 300, 0);
    stage.touches().ended(1, 512, 300, 0);
    ASSERT_EQ(stage.keyboardFocus(), field);
    field->type(QStringLiteral("coach@club"));
    field->submit();
    // Taking the focus away is what sends the ended event; submitting alone does not.
    stage.setKeyboardFocus(nullptr);
    // Typing the whole string gives one editing event, and the events carry the plain text
    // although the field is secure.
    EXPECT_EQ(events, (std::vector<std::string>{"began=", "editing=coach@club",
                                                "submitted=coach@club", "ended=coach@club"}));
    // Removing the focused field takes the keyboard away with it.
    stage.setKeyboardFocus(field);
    // The stage must let go of the field when it is removed, or its keyboard focus would point to
    // a deleted object.
    field->removeSelf();
    EXPECT_EQ(stage.keyboardFocus(), nullptr);
}

TEST(PicturesFolder, SavesPngsAndKeepsNamesInsideTheFolder) {
    QTemporaryDir dir;
    PicturesFolder folder(dir.filePath(QStringLiteral("Pictures")));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    EXPECT_TRUE(folder.savePicture(picture, QStringLiteral("Sweep")));
    // Only the last part of the name is used, so the picture is stored as escape.png in the folder
    // itself.
    EXPECT_TRUE(folder.savePicture(picture, QStringLiteral("../../escape")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Pictures/Sweep.png"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Pictures/escape.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.png"))));
}

TEST(PicturesFolder, ANameThatIsTakenGetsTheNextNumberAndNothingIsReplaced) {
    QTemporaryDir dir;
    PicturesFolder folder(dir.filePath(QStringLiteral("Vantrel Pro")));
    QImage first(8, 8, QImage::Format_RGB32);
    first.fill(Qt::red);
    QImage second = first;
    second.fill(Qt::blue);
    EXPECT_EQ(folder.savePicture(first, QStringLiteral("Sweep")),
              dir.filePath(QStringLiteral("Vantrel Pro/Sweep.png")));
    // Numbering starts at 2 and is added after a space: Sweep, Sweep 2, Sweep 3.
    EXPECT_EQ(folder.savePicture(second, QStringLiteral("Sweep")),
              dir.filePath(QStringLiteral("Vantrel Pro/Sweep 2.png")));
    EXPECT_EQ(folder.savePicture(second, QStringLiteral("Sweep")),
              dir.filePath(QStringLiteral("Vantrel Pro/Sweep 3.png")));
    // The first picture was red and the later ones blue, so a red pixel proves that the first file
    // was not overwritten.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("Vantrel Pro/Sweep.png"))).pixelColor(0, 0),
              QColor(Qt::red));
    // A folder that cannot be made stores nothing and says so.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(PicturesFolder(dir.filePath(QStringLiteral("file/Pictures")))
                  .savePicture(first, QStringLiteral("Sweep")),
              std::nullopt);
    EXPECT_TRUE(PicturesFolder().directory().endsWith(QStringLiteral("/Vantrel Pro")));
}

// A clip is stored as a copy with its own suffix, numbered like pictures, its name kept inside
// the folder; a file that is not there stores nothing.
TEST(PicturesFolder, FilesAreCopiedUnderTheNextFreeName) {
    QTemporaryDir dir;
    PicturesFolder folder(dir.filePath(QStringLiteral("Vantrel Pro")));
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QFile made(clip);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("frames");
    made.close();
    EXPECT_EQ(folder.saveFile(clip, QStringLiteral("Sweep")),
              dir.filePath(QStringLiteral("Vantrel Pro/Sweep.mp4")));
    // The name is first reduced to Sweep, which is already taken by the copy above, so this copy
    // gets number 2. The suffix comes from the source file.
    EXPECT_EQ(folder.saveFile(clip, QStringLiteral("../Sweep")),
              dir.filePath(QStringLiteral("Vantrel Pro/Sweep 2.mp4")));
    QFile stored(dir.filePath(QStringLiteral("Vantrel Pro/Sweep 2.mp4")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("frames"));
    // The source must remain, as the clip is copied and not moved.
    EXPECT_TRUE(QFile::exists(clip));
    EXPECT_EQ(folder.saveFile(dir.filePath(QStringLiteral("missing.gif")), QStringLiteral("Gone")),
              std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Vantrel Pro/Gone.gif"))));
}

TEST(XdgMail, AttachmentsAndNamesTravelAsSeparateArguments) {
    MailRequest mail;
    mail.attachments = {{QStringLiteral("/docs/Trips Right.png"), QStringLiteral("image/png")},
                        {QStringLiteral("/docs/$(rm -rf ~);'.txt"), QStringLiteral("text/plain")}};
    EXPECT_EQ(XdgMail::arguments(mail),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"),
                           QStringLiteral("/docs/Trips Right.png"), QStringLiteral("--attach"),
                           QStringLiteral("/docs/$(rm -rf ~);'.txt")}));
    mail.to = {QStringLiteral("coach@club.example")};
    mail.subject = QStringLiteral("Plays");
    mail.attachments.clear();
    // Options come before the recipients, and with no attachments left there is no --attach. The
    // first mail had no subject and therefore no --subject.
    EXPECT_EQ(XdgMail::arguments(mail),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                           QStringLiteral("Plays"), QStringLiteral("coach@club.example")}));
}

TEST(XdgMail, AMailWithAttachmentsIsNotShownWithoutThem) {
    // No xdg-email on the path: a mailto: address could not carry the files.
    QTemporaryDir emptyPath;
    // Kept so that the search path can be put back as soon as the call returns.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    MailRequest mail;
    mail.attachments = {{QStringLiteral("/docs/Trips Right.png"), QStringLiteral("image/png")}};
    // With files to attach the call must report false instead of opening a mail that lacks them.
    const bool shown = XdgMail().showMail(mail);
    qputenv("PATH", path);
    EXPECT_FALSE(shown);
}

TEST(DisplayDebug, PrintPlayerGroupDumpsChildrenAndNestedGroups) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    Group* players = display::newGroup(stage.root());
    Line* route = display::newLine(players, 0, 0, 10, 10);
    route->append(20, 20);
    Group* inner = display::newGroup(players);
    display::newCircle(inner, 0, 0, 5);
    ConsoleCapture console;
    // The printer asks this callback for facts about each child. Only the route gets new points
    // and an owner; for the others the default facts are returned.
    debug::printPlayerGroup(*players, [route](const DisplayObject& child) {
        debug::ChildFacts facts;
        if (&child == route) {
            facts.newPoints = 1;
            facts.owner = debug::PointOwner{QStringLiteral("0xowner"), 3, 1};
        }
        return facts;
    });
    // The children of the outer group are listed first and the nested group follows with its own
    // heading, its numbering starting again at 1. The route has three points: two from its
    // creation and one appended.
    EXPECT_EQ(
        console.lines(),
        (QStringList{
            QStringLiteral("\nGroup ") + players->identity() + QStringLiteral(" has 2 children"),
            QStringLiteral("Child #1, has 3 points, has 1 new points, its owner is object "
                           "0xowner which has 3 points and 1 New Points"),
            QStringLiteral("Child #2 is a Display Group ") + inner->identity(),
            QStringLiteral("\nGroup ") + inner->identity() + QStringLiteral(" has 1 children"),
            QStringLiteral("Child #1")}));
}

TEST(DisplayDebug, TheMemoryMonitorReportsAtItsIntervalUntilStopped) {
    runtime::Timeline timeline;
    Pictures pictures;
    ConsoleCapture console;
    debug::MemoryMonitor monitor = debug::monitorMemoryUsage(timeline, pictures);
    monitor.start(500);
    // An interval of 500 falls due twice within 1000, and each report prints two lines, which
    // makes the four lines expected below. The second advance, after stop(), must add none.
    timeline.advance(1000);
    monitor.stop();
    timeline.advance(1000);
    ASSERT_EQ(console.lines().size(), 4);
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("Memory Usage: ")));
    EXPECT_TRUE(console.lines()[0].endsWith(QStringLiteral(" KB")));
    // No picture has been loaded, so the texture total is 0.
    EXPECT_EQ(console.lines()[1], QStringLiteral("Texture Memory Usage: 0 KB\n"));
}

TEST(XdgMail, AComposerThatGivesUpIsReportedLater) {
    // An xdg-email that finds no mail client ends with a failure, as the real one does.
    QTemporaryDir bin;
    const QString fake = bin.filePath(QStringLiteral("xdg-email"));
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 3\n");
    // Closing writes the buffered script to disk; it has to be complete before it is run.
    script.close();
    // A new file is not executable by default, and the composer could not be started without this
    // permission.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Only the folder with the fake is searched, so an xdg-email installed on the machine cannot
    // be picked up. The script still finds its shell through the absolute path.
    qputenv("PATH", bin.path().toLocal8Bit());
    bool failed = false;
    MailRequest mail;
    mail.attachments = {{QStringLiteral("/docs/Sweep.png"), QStringLiteral("image/png")}};
    mail.onFailed = [&failed] { failed = true; };
    const bool shown = XdgMail().showMail(mail);
    qputenv("PATH", path);
    // True only says that the composer was started; its exit code arrives later through onFailed.
    EXPECT_TRUE(shown);
    QDeadlineTimer deadline(10000);
    // The failure is delivered through the event loop, which has to be run by hand here. The loop
    // ends as soon as the callback fires or after 10 seconds, so a missing callback fails the test
    // instead of hanging it.
    while (!failed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(failed);
}
