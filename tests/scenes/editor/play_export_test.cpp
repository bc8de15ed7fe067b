#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "field_fixture.h"
#include "platform/controls.h"
#include "scenes/editor/play_export.h"
#include "scenes/editor/settings_values.h"
#include "support/decoded_media.h"
#include "ui/message_box.h"

namespace {

struct PlayExportTest : FieldTest {
    PlayExport& exporter() const { return feature<PlayExport>(); }

    // A receiver with a straight route of 179.2 units: one second at the default speed.
    void fieldWithARoute(const QString& name) {
        editor()->currentPlay().name = name;
        FieldPlayer* x = place("X", "offense", 300, 500);
        Route& made = routes().newRoute(*x, std::nullopt, std::nullopt);
        made.type = QStringLiteral("normal");
        routes().addRoutePoint(made, {300, 320.8});
        routes().finishRoute(made);
    }
    void pressInOptions(const QString& label) {
        tap(QStringLiteral("optionsButton"));
        timeline.advance(250);
        const std::optional<platform::Control> button = platform::findControl(stage, label);
        ASSERT_TRUE(button.has_value()) << label.toStdString();
        tap(button->bounds.center().x(), button->bounds.center().y());
    }
    // Share Animation, answering its question about the clips' size.
    void shareClips(bool halfSize = false) {
        pressInOptions(PlayExport::kShareLabel);
        alerts.press(halfSize ? PlayExport::kHalfSize : PlayExport::kFullSize);
    }
    Json exportDump() const { return editor()->dumpState()["export"]; }
    std::string state() const { return exportDump()["state"].get<std::string>(); }
    // App frames until the clips are done (or `limit` frames): one frame of the clip each.
    void runFrames(int limit = 400) {
        for (int i = 0; i < limit && exporter().isExporting(); ++i) timeline.advance(1000.0 / 60);
    }
    QStringList files(const QString& directory, const QString& pattern) const {
        return QDir(directory).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

}  // namespace

// The two buttons sit in the Options menu under their labels. Share Animation runs the play on
// a hidden field a frame of the app at a time, with the progress in the message box, and stores
// a GIF and an MP4 of the whole run in the Pictures folder; the field on screen never moved.
TEST_F(PlayExportTest, ShareAnimationStoresBothClipsWithTheProgressShown) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("photo"));
    fieldWithARoute(QStringLiteral("Go Route"));
    const Json fieldBefore = field();
    shareClips();
    EXPECT_EQ(state(), "encoding");
    MessageBox* box = editor()->messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isShown());
    EXPECT_NE(platform::findControl(stage, QStringLiteral("Cancel")), std::nullopt);
    // Twenty frames of the app hand over twenty of the clip's 45 frames; with at most 8 waiting
    // and one in the works, each encoder has done at least 11 of them.
    for (int i = 0; i < 20; ++i) timeline.advance(1000.0 / 60);
    const double partway = exportDump()["progress"].get<double>();
    EXPECT_GE(partway, 11.0 / 45);
    EXPECT_LE(partway, 20.0 / 45);
    // The bar shows what was done at the last frame; the encoders may have gone on since.
    EXPECT_GE(box->progressBar()->fillWidth(), ProgressBar::kTrackWidth * 11 / 45 - 1e-6);
    EXPECT_LE(box->progressBar()->fillWidth(), ProgressBar::kTrackWidth * partway + 1e-6);
    runFrames();
    EXPECT_EQ(state(), "done");
    EXPECT_FALSE(box->isShown());
    EXPECT_EQ(field(), fieldBefore);

    EXPECT_EQ(files(photos.directory(), QStringLiteral("Go Route.*")),
              (QStringList{QStringLiteral("Go Route.gif"), QStringLiteral("Go Route.mp4")}));
    for (const QString& clip : files(photos.directory(), QStringLiteral("Go Route.*"))) {
        const ClipInfo info = probeClip(QDir(photos.directory()).filePath(clip));
        EXPECT_EQ(info.frames, 30 + 15) << clip.toStdString();  // one second and the held end
        EXPECT_EQ(info.width, 1024);
    }
    EXPECT_TRUE(files(documents.path(), QStringLiteral("Go Route.*")).isEmpty());
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("Your play was added to your photo gallery."));
}

// The coach chooses the clips' size; Cancel at that question shares nothing.
TEST_F(PlayExportTest, TheClipsComeAtTheChosenSizeOrNotAtAll) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("email"));
    fieldWithARoute(QStringLiteral("Go Route"));
    pressInOptions(PlayExport::kShareLabel);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().text, PlayExport::kSizeText);
    alerts.press(QStringLiteral("Cancel"));
    runFrames();
    EXPECT_TRUE(mail.shown().empty());
    EXPECT_FALSE(exporter().isExporting());
    shareClips(true);
    runFrames();
    ASSERT_EQ(mail.shown().size(), 1u);
    for (const auto& clip : mail.shown().front().attachments) {
        const ClipInfo info = probeClip(clip.path);
        EXPECT_EQ(info.width, 512) << clip.path.toStdString();
        EXPECT_EQ(info.height, 384) << clip.path.toStdString();
    }
}

// By mail the clips are attached with their types.
TEST_F(PlayExportTest, ByMailBothClipsAreAttached) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("email"));
    fieldWithARoute(QStringLiteral("Go Route"));
    shareClips();
    runFrames();
    ASSERT_EQ(mail.shown().size(), 1u);
    const auto& attached = mail.shown().front().attachments;
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0].path, documents.filePath(QStringLiteral("Go Route.gif")));
    EXPECT_EQ(attached[0].type, QStringLiteral("image/gif"));
    EXPECT_EQ(attached[1].path, documents.filePath(QStringLiteral("Go Route.mp4")));
    EXPECT_EQ(attached[1].type, QStringLiteral("video/mp4"));
    EXPECT_EQ(probeClip(attached[1].path).codec, QStringLiteral("h264"));
}

// A play the coach never named, or the session play, is shared as "My Play", as its header reads.
TEST_F(PlayExportTest, UnnamedPlaysAreSharedAsMyPlay) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("email"));
    int shares = 0;
    for (const QString& name : {QString(), QStringLiteral("savedSessionPlay")}) {
        players().clearField();
        fieldWithARoute(name);
        shareClips();
        runFrames();
        ASSERT_EQ(mail.shown().size(), static_cast<size_t>(++shares));
        EXPECT_EQ(mail.shown().back().attachments.front().path,
                  documents.filePath(QStringLiteral("My Play.gif")))
            << name.toStdString();
    }
}

// Cancel stops the clips part-way: no clip and no half-written file anywhere.
TEST_F(PlayExportTest, CancellingLeavesNoPartialFile) {
    open();
    fieldWithARoute(QStringLiteral("Go Route"));
    shareClips();
    for (int i = 0; i < 10; ++i) timeline.advance(1000.0 / 60);
    ASSERT_EQ(state(), "encoding");
    tap(QStringLiteral("exportCancelB"));
    EXPECT_EQ(state(), "cancelled");
    EXPECT_FALSE(exporter().isExporting());
    EXPECT_FALSE(editor()->messageBox()->isShown());
    runFrames(60);
    EXPECT_TRUE(files(documents.path(), QStringLiteral("Go Route*")).isEmpty());
    EXPECT_TRUE(files(photos.directory(), QStringLiteral("*")).isEmpty());
    EXPECT_TRUE(mail.shown().empty());
}

// Print PlayBook asks how; four a page puts the active playbook's plays on PDF pages that open
// in the desktop's viewer.
TEST_F(PlayExportTest, PrintPlaybookOpensThePdfInTheViewer) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("photo"));
    pressInOptions(PlayExport::kPrintLabel);
    ASSERT_NE(alerts.current(), nullptr);
    EXPECT_EQ(alerts.current()->title, PlayExport::kPrintTitle);
    EXPECT_EQ(alerts.current()->buttons, PlayExport::kPrintChoices);
    ASSERT_TRUE(alerts.press(QStringLiteral("Four Plays a Page")));
    ASSERT_EQ(browser.opened().size(), 1u);
    const QString pdf = browser.opened().front().toLocalFile();
    EXPECT_TRUE(pdf.endsWith(QLatin1String(".pdf")));
    const Json plays = storage->playbooks.getActivePlaybook()->data()["plays"];
    EXPECT_EQ(pdfPageCount(pdf), std::max<int>(1, (static_cast<int>(plays.size()) + 3) / 4));
    const QString text = pdfText(pdf);
    for (const Json& play : plays)
        EXPECT_TRUE(text.contains(jsonutil::text(play, "name")))
            << jsonutil::text(play, "name").toStdString();
}

// With a play of a category on the field, the coach may print only that category.
TEST_F(PlayExportTest, PrintingOneCategoryLeavesTheOthersOut) {
    open();
    feature<SettingsValues>().setSharingValue(QStringLiteral("photo"));
    document::Playbook& active = *storage->playbooks.getActivePlaybook();
    const qint64 pass = active.categories().add({{"name", "Pass"}});
    const qint64 run = active.categories().add({{"name", "Run"}});
    active.newPlay({{"name", "Slant Flat"}, {"categoryId", pass}});
    active.newPlay({{"name", "Power Left"}, {"categoryId", run}});
    editor()->currentPlay().category = QStringLiteral("Pass");
    pressInOptions(PlayExport::kPrintLabel);
    ASSERT_NE(alerts.current(), nullptr);
    EXPECT_EQ(alerts.current()->buttons,
              (QStringList{QStringLiteral("Whole PlayBook"), QStringLiteral("Only Pass"),
                           QStringLiteral("Cancel")}));
    ASSERT_TRUE(alerts.press(QStringLiteral("Only Pass")));
    ASSERT_TRUE(alerts.press(QStringLiteral("One Play a Page")));
    ASSERT_EQ(browser.opened().size(), 1u);
    const QString text = pdfText(browser.opened().front().toLocalFile());
    EXPECT_TRUE(text.contains(QStringLiteral("Slant Flat")));
    EXPECT_FALSE(text.contains(QStringLiteral("Power Left")));
}

// A read-only playbook shares nothing: the button is greyed and says why.
TEST_F(PlayExportTest, ReadOnlyPlaybooksShareNoAnimation) {
    open();
    fieldWithARoute(QStringLiteral("Go Route"));
    editor()->setEditable(false);
    EXPECT_DOUBLE_EQ(control(QStringLiteral("shareAnimationB"))->alpha(), 0.5);
    shareClips();
    EXPECT_EQ(state(), "idle");
    EXPECT_FALSE(exporter().isExporting());
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Read-Only PlayBook"));
}
