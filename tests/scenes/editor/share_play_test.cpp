/*
 * Shares a play through the editor's menu and checks what arrives: mail attachments or pictures in
 * the photo folder, the alerts, and the pixels of the picture itself. The sharing setting picks
 * the way, and the picture is taken only after a short delay, so the timeline has to pass that
 * delay before anything can be checked. Mail attachments are temporary files in the documents
 * directory that go when the editor is left. Taking a picture changes the look of the field for a
 * moment, so the tests also check that the screen returns to its former state.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "field_fixture.h"
#include "scenes/editor/chalk.h"
#include "scenes/editor/field.h"
#include "scenes/editor/notes.h"
#include "scenes/editor/settings_values.h"
#include "scenes/editor/share_play.h"

namespace {

struct SharePlayTest : FieldTest {
    SharePlay& share() const { return feature<SharePlay>(); }
    SettingsValues& settings() const { return feature<SettingsValues>(); }

    // Sets the name and the note directly, then goes through the options menu. The 10 ms on top of
    // the capture delay make sure the picture has been taken on return.
    void sharePlay(const QString& name, const std::optional<QString>& note) {
        editor()->currentPlay().name = name;
        feature<Notes>().setNotes(note);
        tap(QStringLiteral("optionsButton"));
        timeline.advance(250);
        tap(QStringLiteral("emailSharingB"));
        timeline.advance(SharePlay::kCaptureDelayMs + 10);
    }
    QString documentFile(const QString& name) const { return documents.filePath(name); }
    QStringList storedPictures() const {
        return QDir(photos.directory()).entryList({QStringLiteral("*.png")}, QDir::Files);
    }
    // Empty when no alert is up, so a comparison fails with a readable text instead of reading
    // through a null pointer.
    QString alertText() const { return alerts.current() ? alerts.current()->text : QString(); }
};

}  // namespace

// With a note there are two attachments, picture first, both named after the play. They have to
// outlive the call, since the mail window still refers to their paths; leaving the scene removes
// them.
TEST_F(SharePlayTest, AMailCarriesThePictureAndTheNoteUntilTheEditorIsLeft) {
    open();
    sharePlay(QStringLiteral("Trips Right"), QStringLiteral("Run it twice"));
    ASSERT_EQ(mail.shown().size(), 1u);
    const std::vector<platform::MailAttachment>& attached = mail.shown().front().attachments;
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0].path, documentFile(QStringLiteral("Trips Right.png")));
    EXPECT_EQ(attached[0].type, QStringLiteral("image/png"));
    EXPECT_EQ(attached[1].path, documentFile(QStringLiteral("Trips Right_Notes.txt")));
    EXPECT_EQ(attached[1].type, QStringLiteral("text/plain"));
    EXPECT_EQ(QImage(attached[0].path).size(), QSize(1024, 768));
    QFile note(attached[1].path);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "Run it twice");
    // Closed before the editor is left, because some systems refuse to delete a file that is still
    // open.
    note.close();
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_FALSE(editor()->touchPlayers());

    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(1000);
    EXPECT_FALSE(QFile::exists(attached[0].path));
    EXPECT_FALSE(QFile::exists(attached[1].path));
}

// A slash would act as a folder separator in the path, so it becomes an underscore. The null note
// produces no text file and hence no second attachment.
TEST_F(SharePlayTest, AnEmptyNoteAndASlashInTheNameMakeOneAttachment) {
    open();
    sharePlay(QStringLiteral("Red/Blue 22"), QString());
    ASSERT_EQ(mail.shown().size(), 1u);
    ASSERT_EQ(mail.shown().front().attachments.size(), 1u);
    EXPECT_EQ(mail.shown().front().attachments[0].path,
              documentFile(QStringLiteral("Red_Blue 22.png")));
    EXPECT_TRUE(QFile::exists(documentFile(QStringLiteral("Red_Blue 22.png"))));
}

// The two files are written before the mail window turns out to be unavailable, so they still need
// the cleanup on leaving the scene.
TEST_F(SharePlayTest, WithoutAMailWindowTheUserIsToldAndTheFilesStillGo) {
    open();
    mail.setCanShow(false);
    sharePlay(QStringLiteral("Sweep"), QStringLiteral("Pull the guard"));
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Can't Open Email"));
    EXPECT_EQ(alertText(), QStringLiteral("You need to configure your email on the device "
                                          "before you can share by email."));
    EXPECT_EQ(share().temporaryFiles().size(), 2u);
    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(1000);
    EXPECT_FALSE(QFile::exists(documentFile(QStringLiteral("Sweep.png"))));
    EXPECT_FALSE(QFile::exists(documentFile(QStringLiteral("Sweep_Notes.txt"))));
}

TEST_F(SharePlayTest, LeavingTheEditorBeforeThePictureIsTakenSharesNothing) {
    open();
    editor()->currentPlay().name = QStringLiteral("Sweep");
    tap(QStringLiteral("optionsButton"));
    timeline.advance(250);
    tap(QStringLiteral("emailSharingB"));
    // The scene changes with no wait after the tap, while the capture is still pending. The 1000
    // ms that follow would be enough for it to fire, so the absent mail and file show that it was
    // dropped.
    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(1000);
    EXPECT_TRUE(mail.shown().empty());
    EXPECT_FALSE(QFile::exists(documentFile(QStringLiteral("Sweep.png"))));
}

TEST_F(SharePlayTest, AComposerThatGivesUpLaterIsReportedToo) {
    open();
    sharePlay(QStringLiteral("Sweep"), std::nullopt);
    EXPECT_TRUE(alerts.shown().empty());
    // The composer first opens without trouble and fails only afterwards, so the alert must come
    // from this later report and not from the opening.
    mail.giveUp();
    ASSERT_NE(alerts.current(), nullptr);
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Can't Open Email"));
}

// The first share stores two pictures, the field and the note page. The second has no note and the
// same name, so it adds one file under the next free name, "Trips Right 2.png", making 3.
TEST_F(SharePlayTest, ThePhotoLibraryGetsTheFieldAndTheNotePageAndNeverReplacesOne) {
    open();
    settings().setSharingValue(QStringLiteral("photo"));
    sharePlay(QStringLiteral("Trips Right"), QStringLiteral("Run it twice"));
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Vantrel® Pro"));
    EXPECT_EQ(alertText(), QStringLiteral("Your play was added to your photo gallery."));
    alerts.press(QStringLiteral("Ok"));
    // The list is sorted by name, and a space sorts before a dot, so the notes picture comes
    // first.
    EXPECT_EQ(storedPictures(), (QStringList{QStringLiteral("Trips Right Notes.png"),
                                             QStringLiteral("Trips Right.png")}));
    EXPECT_TRUE(mail.shown().empty());
    sharePlay(QStringLiteral("Trips Right"), std::nullopt);
    EXPECT_EQ(storedPictures().size(), 3);
    EXPECT_TRUE(storedPictures().contains(QStringLiteral("Trips Right 2.png")));
}

TEST_F(SharePlayTest, APictureThatCannotBeStoredIsNotReportedAsAdded) {
    // The Pictures folder cannot be made: a file stands where it would be.
    QFile blocker(photos.directory());
    // Opening for writing creates the file, which then occupies the folder's path. It has to be in
    // place before the play is shared.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    open();
    settings().setSharingValue(QStringLiteral("photo"));
    sharePlay(QStringLiteral("Trips Right"), std::nullopt);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Can't save picture"));
    EXPECT_EQ(alertText(),
              QStringLiteral("The picture could not be saved to your Pictures folder."));
}

TEST_F(SharePlayTest, NothingIsSharedFromAReadOnlyPlaybook) {
    open();
    editor()->setEditable(false);
    sharePlay(QStringLiteral("Trips Right"), QStringLiteral("Run it twice"));
    // Extra time beyond the capture delay, so a picture taken late would still be caught.
    timeline.advance(500);
    EXPECT_EQ(alerts.current()->title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_TRUE(mail.shown().empty());
    EXPECT_FALSE(QFile::exists(documentFile(QStringLiteral("Trips Right.png"))));
}

// The shared picture in black and white: a white sheet, the run field darkened, black offense,
// grey defense, and no bar, header or chalk of the screen; the screen comes back as it was.
TEST_F(SharePlayTest, ABlackAndWhitePictureIsPrintedCleanAndTheScreenComesBack) {
    open();
    feature<EditorField>().setBackground(QStringLiteral("field_run_green"));
    place("QB", "offense", 300, 400);
    place("LB", "defense", 700, 300);
    Chalk& chalk = feature<Chalk>();
    chalk.openChalkBar();
    timeline.advance(250);
    chalk.chooseColour(4);
    drag({{450, 500}, {500, 500}, {550, 500}, {600, 500}});
    chalk.closeChalkBar();
    timeline.advance(250);
    ASSERT_EQ(chalk.strokes().size(), 1u);
    // The reference for the last check, taken once the chalk bar has closed and the stroke is on
    // the field.
    const QImage screen = stage.capture();

    sharePlay(QStringLiteral("Trips Right"), std::nullopt);
    ASSERT_EQ(mail.shown().size(), 1u);
    const QImage picture(mail.shown().front().attachments[0].path);
    ASSERT_EQ(picture.size(), QSize(1024, 768));
    // Checks that the pixel is colourless and returns its red channel as the brightness, from 0
    // for black to 255 for white. A failed check does not stop the test, and the message names the
    // pixel.
    const auto grey = [&picture](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        // Grey: no channel more than the circle picture's shading apart.
        EXPECT_LE(
            std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}), 3)
            << x << "," << y << " is " << c.name().toStdString();
        return c.red();
    };
    // The players' circles, below their labels: the palette's black and grey.
    EXPECT_LT(grey(300, 412), 70);
    // The sample lies 12 units below the defender's centre at (700, 300), clear of the label; the
    // tolerance allows for the circle's shading.
    EXPECT_NEAR(grey(700, 312), 128, 20);
    // Where the chalk and the bars were, only the sheet and the field's dark lines show.
    for (int x = 455; x <= 595; x += 5) EXPECT_GT(grey(x, 500), 30) << x;
    EXPECT_EQ(grey(990, 735), 255);  // the bottom bar
    EXPECT_EQ(grey(1000, 24), 255);  // the top bar
    // The run field's lines are there, darkened to print: a share of the sheet is dark grey.
    int dark = 0;
    int white = 0;
    // Samples every fourth pixel: 150 rows of 238, or 35700 in all. More than 20000 white ones
    // means over half the sheet is bare, while over 200 dark ones prove that the field's lines
    // were not lost. The ranges leave out the bars at the top and bottom.
    for (int y = 80; y < 680; y += 4)
        for (int x = 40; x < 990; x += 4) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
            if (c == QColor(Qt::white)) ++white;
        }
    EXPECT_GT(dark, 200);
    EXPECT_GT(white, 20000);
    // The name line in black near the top left.
    int ink = 0;
    // Looks through 26 rows of 160 pixels where the name is printed; more than 50 dark ones count
    // as writing.
    for (int y = 4; y < 30; ++y)
        for (int x = 40; x < 200; ++x) ink += picture.pixelColor(x, y).red() < 60 ? 1 : 0;
    EXPECT_GT(ink, 50);

    // Afterwards the screen is in colour again, with its bars and its chalk.
    EXPECT_FALSE(feature<EditorField>().blackAndWhite());
    EXPECT_TRUE(chalk.strokes().front().line->isVisible());
    timeline.advance(1000);
    // Compares every pixel, so anything hidden or recoloured for the picture and not put back
    // would fail here.
    EXPECT_EQ(stage.capture(), screen);
}

TEST_F(SharePlayTest, AColourPictureKeepsTheColoursAndPrintsTheNotePage) {
    open();
    settings().setSharingValue(QStringLiteral("photo"));
    settings().setExportGreyscale(false);
    feature<EditorField>().setBackground(QStringLiteral("field_pass_green"));
    // The screen is put into the opposite mode from the export setting, which shows that the
    // setting decides the picture's colours. It also makes the last check meaningful: the old mode
    // must be restored, not simply switched off.
    feature<EditorField>().setBlackAndWhite(true);
    FieldPlayer* qb = place("QB", "offense", 300, 400);
    sharePlay(QStringLiteral("Trips Right"), QStringLiteral("Run it twice"));
    // The field comes first and the note page second.
    ASSERT_EQ(share().lastPictures().size(), 2u);
    const QImage field(share().lastPictures()[0]);
    const QImage notePage(share().lastPictures()[1]);
    // In colour the grass is green and the player has its team colour, not black.
    const QColor grass = field.pixelColor(150, 650);
    // The margin of 20 rules out a grey pixel whose channels differ only slightly.
    EXPECT_GT(grass.green(), grass.red() + 20);
    const QColor player = field.pixelColor(qRound(qb->x()), qRound(qb->y()));
    EXPECT_NE(player, QColor(50, 50, 50));
    EXPECT_GT(std::max({player.red(), player.green(), player.blue()}), 120);
    // The note page shows no player.
    EXPECT_NE(notePage.pixelColor(qRound(qb->x()), qRound(qb->y())), player);
    // The screen is back in its own black-and-white mode.
    EXPECT_TRUE(feature<EditorField>().blackAndWhite());
}

// The picture follows the content scale: 1024 by 768 doubled is 2048 by 1536. The scale is set
// before the editor opens.
TEST_F(SharePlayTest, AtDoubleResolutionThePictureIsTwiceAsLarge) {
    stage.pictures().setContentScale(2);
    open();
    sharePlay(QStringLiteral("Trips Right"), std::nullopt);
    ASSERT_EQ(mail.shown().size(), 1u);
    EXPECT_EQ(QImage(mail.shown().front().attachments[0].path).size(), QSize(2048, 1536));
}

// Suspending keeps the files in both cases, as the mail may still need them. Only the exit
// separates the two: on a device the picture and the note go, on a desktop they stay.
TEST_F(SharePlayTest, TheAttachmentsGoAtExitOnADeviceAndStayOnADesktop) {
    for (const bool onDevice : {false, true}) {
        // Replaced before open(), so that each pass starts its editor with the right kind of
        // device.
        device = platform::FixedDeviceInfo(QStringLiteral("iPhone OS"), QStringLiteral("iPad"),
                                           onDevice);
        open();
        sharePlay(QStringLiteral("Sweep"), QStringLiteral("Pull the guard"));
        const QString picture = documentFile(QStringLiteral("Sweep.png"));
        appEvents.suspend();
        ASSERT_TRUE(QFile::exists(picture));
        appEvents.exit();
        EXPECT_EQ(QFile::exists(picture), !onDevice) << onDevice;
        EXPECT_EQ(QFile::exists(documentFile(QStringLiteral("Sweep_Notes.txt"))), !onDevice);
        // The desktop pass leaves its picture behind; without removing it, the existence check
        // before the exit in the device pass could be met by the old file.
        QFile::remove(picture);
    }
}
