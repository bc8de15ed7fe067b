/*
 * Drives the splash scene through its whole life: the layout of its pictures, the line that fades
 * in, the editor built behind it, and the hidden hot spot that composes a support mail. Time moves
 * only when a test advances the timeline, so states between two steps can be checked exactly.
 * Touches reach the hot spot through the fixture's begin and end, and the resulting mails are
 * recorded instead of sent. The mail test also writes data files beforehand and compares the
 * attached copies with them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "scenes/editor/editor_scene.h"
#include "scenes/splash.h"
#include "support/console_capture.h"
#include "support/scene_fixture.h"

using namespace platform;

namespace {

// Creates the parent directories first, because QFile does not do so when it opens a file for
// writing. A short write counts as a failure too.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison with its
// expected text.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The splash and editor scenes on a stage of their own, with recording services.
struct SplashTest : SceneFixture {
    void SetUp() override {
        SceneFixture::SetUp();
        config.supportEmail = QStringLiteral("support@example.org");
        registerScene<SplashScene>(QStringLiteral("splash"));
        registerScene<EditorScene>(QStringLiteral("editor"));
        // The app opens the playbooks before its splash shows.
        startup::configureNetwork(storage->networkSession, storage->settings, storage->playbooks);
    }
    // Null once the splash has been removed after the change to the editor, so call it only while
    // the splash still exists.
    SplashScene* splash() {
        return static_cast<SplashScene*>(scenes.getScene(QStringLiteral("splash")));
    }
    // Both helpers use the point (50, 50), the middle of the hot spot's 100 by 100 square. The id
    // tells fingers apart when touches overlap.
    void begin(int id) { stage.touches().began(id, 50, 50, timeline.now()); }
    void end(int id) { stage.touches().ended(id, 50, 50, timeline.now()); }
};

}  // namespace

TEST_F(SplashTest, ThePicturesSitWhereTheyBelong) {
    scenes.gotoScene(QStringLiteral("splash"));
    auto* background = splash()->getObject<Picture>(QStringLiteral("background"));
    auto* promo = splash()->getObject<Picture>(QStringLiteral("promoText"));
    EXPECT_EQ(background->contentBounds(), QRectF(0, 0, 1024, 768));
    // The line is centred on (512, 544), 160 units below the middle of the stage. Half its size of
    // 525 by 37 is taken off, which puts its top left corner at (249.5, 525.5).
    EXPECT_EQ(promo->contentBounds(), QRectF(512 - 262.5, 384 + 160 - 18.5, 525, 37));
    EXPECT_DOUBLE_EQ(promo->alpha(), 0);
    Picture* hotSpot = splash()->hotSpot();
    EXPECT_EQ(hotSpot->contentBounds(), QRectF(0, 0, 100, 100));
    // The picture is not drawn, yet it must still receive the touches that the mail tests send.
    EXPECT_FALSE(hotSpot->isVisible());
    EXPECT_TRUE(hotSpot->isHitTestable());
}

TEST_F(SplashTest, ThePromotionalLineFadesInForASecondThenTheEditorFollows) {
    scenes.gotoScene(QStringLiteral("splash"));
    EXPECT_TRUE(storage->networkSession.offline);
    EXPECT_FALSE(storage->networkSession.isSignedIn());
    auto* promo = splash()->getObject<Picture>(QStringLiteral("promoText"));
    timeline.advance(500);
    // Half of the one-second fade has passed, so the alpha should be about one half.
    EXPECT_NEAR(promo->alpha(), 0.5, 0.02);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("splash"));
    // 500 + 510 = 1010 ms, just past the end of the fade. The current name is already the editor's
    // while the two scenes are still fading into each other.
    timeline.advance(510);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("editor"));
    timeline.advance(500);  // the fade between the two
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_EQ(scenes.getScene(QStringLiteral("splash")), nullptr);
    auto* editor = static_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->layer(EditorScene::Layer::baseBackground)->numChildren(), 1);
    EXPECT_EQ(editor->getObject<Group>(QStringLiteral("oPlayersGroup")),
              editor->layer(EditorScene::Layer::oPlayersGroup));
    EXPECT_EQ(editor->view()->numChildren(), EditorScene::kLayerCount);
}

TEST_F(SplashTest, TheEditorIsBuiltHiddenWhileTheLineFadesInAndThenShown) {
    scenes.gotoScene(QStringLiteral("splash"));
    EXPECT_EQ(scenes.getScene(QStringLiteral("editor")), nullptr);
    // Stops 20 ms after the editor is due to be built, while the splash is still the current
    // scene.
    timeline.advance(SplashScene::kBuildEditorAfterMs + 20);
    // A QPointer turns null when its object is deleted, so the comparisons below cannot match the
    // stale address of an editor that was thrown away and built again.
    QPointer<EditorScene> built =
        static_cast<EditorScene*>(scenes.getScene(QStringLiteral("editor")));
    ASSERT_FALSE(built.isNull());
    EXPECT_FALSE(built->view()->isVisible());
    EXPECT_FALSE(built->hasAppeared());
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("splash"));
    EXPECT_TRUE(splash()->view()->isVisible());
    timeline.advance(SplashScene::kFadeMs);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("editor"));
    // The hand-over must show the editor that was built earlier, not create a second one.
    EXPECT_EQ(scenes.getScene(QStringLiteral("editor")), built.data());
    EXPECT_TRUE(built->hasAppeared());
    EXPECT_TRUE(built->view()->isVisible());
    timeline.advance(500);
    EXPECT_EQ(scenes.getScene(QStringLiteral("splash")), nullptr);
    EXPECT_EQ(scenes.getScene(QStringLiteral("editor")), built.data());
}

TEST_F(SplashTest, TheThirdReleaseOnTheHotSpotComposesTheSupportMail) {
    // The splash attaches copies from the temporary directory under other names: debugSettings
    // comes from settings.db and debugSB from session.json. Different contents show that the two
    // are not swapped.
    ASSERT_TRUE(writeFile(documents.filePath(QStringLiteral("settings/settings.db")), "db bytes"));
    ASSERT_TRUE(writeFile(documents.filePath(QStringLiteral("settings/session.json")), "{}"));
    scenes.gotoScene(QStringLiteral("splash"));
    for (int i = 0; i < 2; ++i) {
        begin(1);
        end(1);
    }
    EXPECT_TRUE(mail.shown().empty());
    begin(1);
    end(1);
    ASSERT_EQ(mail.shown().size(), 1u);
    const MailRequest& sent = mail.shown().front();
    EXPECT_EQ(sent.to, QStringList{QStringLiteral("support@example.org")});
    EXPECT_EQ(sent.subject, QStringLiteral("Data files for debugging"));
    EXPECT_EQ(sent.body, QStringLiteral("Please help! Thank you :-)"));
    ASSERT_EQ(sent.attachments.size(), 2u);
    EXPECT_EQ(sent.attachments[0].path, temporary.filePath(QStringLiteral("debugSettings")));
    EXPECT_EQ(sent.attachments[1].path, temporary.filePath(QStringLiteral("debugSB")));
    EXPECT_EQ(sent.attachments[0].type, QStringLiteral("text"));
    // Copies of the two files as they stand when the mail is written.
    EXPECT_EQ(readFile(sent.attachments[0].path), "db bytes");
    EXPECT_EQ(readFile(sent.attachments[1].path), "{}");
    EXPECT_EQ(splash()->hotSpotTouches(), 0);
    // The count starts again: three more taps, one more mail.
    for (int i = 0; i < 3; ++i) {
        begin(1);
        end(1);
    }
    EXPECT_EQ(mail.shown().size(), 2u);
}

// Touches are counted as they begin, but the mail is decided on release and needs a count of
// exactly three. Here the third and fourth touches have both begun before either ends, so the
// releases see 1, 2, 4 and 4.
TEST_F(SplashTest, AFourthTouchBegunBeforeTheThirdEndsMeansNoMail) {
    scenes.gotoScene(QStringLiteral("splash"));
    begin(1);
    end(1);
    begin(1);
    end(1);
    begin(1);
    begin(2);
    end(1);
    end(2);
    EXPECT_EQ(splash()->hotSpotTouches(), 4);
    // The count starts again only when a mail is composed, so these taps take it from 4 to 5, 6
    // and 7 and never back to three.
    for (int i = 0; i < 3; ++i) {
        begin(1);
        end(1);
    }
    EXPECT_TRUE(mail.shown().empty());
}

// The test writes neither data file and checks only that the mail opens, not what is attached to
// it.
TEST_F(SplashTest, MissingDataFilesStillOpenTheMail) {
    ConsoleCapture console;
    scenes.gotoScene(QStringLiteral("splash"));
    for (int i = 0; i < 3; ++i) {
        begin(1);
        end(1);
    }
    EXPECT_EQ(mail.shown().size(), 1u);
}
