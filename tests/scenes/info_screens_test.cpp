// The tutorial's slides, the contact screen's channels and the sign-up reminder's choices.
#include "platform/controls.h"
#include "scenes/contact_us.h"
#include "scenes/how_to.h"
#include "scenes/signup_message.h"
#include "support/control_tap.h"
#include "support/scene_fixture.h"

using namespace platform;

namespace {

// Every test starts from "editor" with the three screens registered, so leaving a screen has
// somewhere to lead and the name of the current scene can prove it.
struct InfoScreenTest : SceneFixture {
    void SetUp() override {
        SceneFixture::SetUp();
        storage->playbooks.init();
        registerScene<HowToScene>(QStringLiteral("how_to"));
        registerScene<ContactUsScene>(QStringLiteral("contact_us"));
        registerScene<SignupMessageScene>(QStringLiteral("signup_message"));
        // A bare Scene is enough here, because the tests compare only the name of the scene they
        // return to.
        scenes.registerScene(QStringLiteral("editor"),
                             [] { return std::make_unique<Scene>(QStringLiteral("editor")); });
        scenes.gotoScene(QStringLiteral("editor"));
    }
    // Drags touch 1 sideways from x = 512 in five moves 16 ms apart, then lets go and runs 500 ms
    // so that the slides have come to rest before their positions are compared. A negative dx is a
    // swipe to the left, towards the next slide: -40 passes through 504, 496, 488 and 480 to 472.
    void swipe(double dx) {
        stage.touches().began(1, 512, 400, timeline.now());
        for (int step = 1; step <= 5; ++step) {
            timeline.advance(16);
            stage.touches().moved(1, 512 + dx * step / 5, 400, timeline.now());
        }
        stage.touches().ended(1, 512 + dx, 400, timeline.now());
        timeline.advance(500);
    }
    // A failed ASSERT in a helper returns from the helper only, so the calling test carries on
    // after a control was not found. The streamed name tells which tap it was.
    void tapOn(const QString& name) {
        ASSERT_TRUE(tapControl(stage, timeline, name)) << name.toStdString();
    }
    // The 600 ms let the change of scene finish before any touch is sent. The cast relies on SetUp
    // having registered a HowToScene under this name.
    HowToScene& howTo() {
        scenes.gotoScene(QStringLiteral("how_to"));
        timeline.advance(600);
        return *static_cast<HowToScene*>(scenes.getScene(QStringLiteral("how_to")));
    }
};

}  // namespace

TEST_F(InfoScreenTest, SlidesMoveOnPastFortyUnitsAndSnapBackAtTheEnds) {
    HowToScene& tutorial = howTo();
    EXPECT_DOUBLE_EQ(tutorial.slide(1)->x(), tutorial.centreX());
    EXPECT_DOUBLE_EQ(tutorial.slide(2)->x(), tutorial.rightX());
    // A snap back on slide 1 moves slides 1 and 2 only; 40 units exactly is no swipe.
    swipe(-40);
    EXPECT_EQ(tutorial.currentSlide(), 1);
    EXPECT_DOUBLE_EQ(tutorial.slide(1)->x(), tutorial.centreX());
    EXPECT_DOUBLE_EQ(tutorial.slide(2)->x(), tutorial.rightX());
    EXPECT_DOUBLE_EQ(tutorial.slide(3)->x(), tutorial.rightX());
    swipe(60);  // right on the first slide
    EXPECT_EQ(tutorial.currentSlide(), 1);
    EXPECT_DOUBLE_EQ(tutorial.slide(1)->x(), tutorial.centreX());

    // One unit more than the swipe that snapped back is enough. Slide 1 leaves to the left, slide
    // 2 takes the centre and slide 3 keeps waiting on the right.
    swipe(-41);
    EXPECT_EQ(tutorial.currentSlide(), 2);
    EXPECT_DOUBLE_EQ(tutorial.slide(1)->x(), tutorial.leftX());
    EXPECT_DOUBLE_EQ(tutorial.slide(2)->x(), tutorial.centreX());
    EXPECT_DOUBLE_EQ(tutorial.slide(3)->x(), tutorial.rightX());
    swipe(41);
    EXPECT_EQ(tutorial.currentSlide(), 1);
    EXPECT_DOUBLE_EQ(tutorial.slide(1)->x(), tutorial.centreX());
    EXPECT_DOUBLE_EQ(tutorial.slide(2)->x(), tutorial.rightX());

    // Slide 1 is current again at this point, so eleven swipes end on slide 12.
    for (int i = 0; i < 11; ++i) swipe(-100);
    EXPECT_EQ(tutorial.currentSlide(), 12);
    swipe(-100);  // left on the last slide
    EXPECT_EQ(tutorial.currentSlide(), 12);
    EXPECT_DOUBLE_EQ(tutorial.slide(12)->x(), tutorial.centreX());
    EXPECT_DOUBLE_EQ(tutorial.slide(11)->x(), tutorial.leftX());
}

TEST_F(InfoScreenTest, TheTutorialsBarFadesWithTheFingerAndDoneGoesBack) {
    HowToScene& tutorial = howTo();
    // The finger stays down while the alpha is read, which shows that the fade starts with the
    // touch and not with its release. Each new touch turns the bar the other way: 1 to 0 on the
    // first, back to 1 on the second.
    stage.touches().began(1, 512, 400, timeline.now());
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(tutorial.topBar()->alpha(), 0);  // it was opaque: it fades out
    stage.touches().ended(1, 512, 400, timeline.now());
    stage.touches().began(1, 512, 400, timeline.now());
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(tutorial.topBar()->alpha(), 1);
    stage.touches().ended(1, 512, 400, timeline.now());
    const auto done = findControl(stage, QStringLiteral("doneB"));
    ASSERT_TRUE(done);
    // Done acts as the finger goes down.
    stage.touches().began(1, done->bounds.center().x(), done->bounds.center().y(), timeline.now());
    // Neither a release nor any passing of time comes before this check, so the press itself must
    // have changed the current scene.
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("editor"));
}

TEST_F(InfoScreenTest, TheContactAreasOpenTheirChannels) {
    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(600);
    // The order of the taps matters, since the browser's record is read by index below. The email
    // area must go to the mail service instead, which is why four taps leave only three opened
    // pages.
    for (const char* area : {"facebook", "twitter", "website", "email"}) tapOn(QLatin1String(area));
    ASSERT_EQ(browser.opened().size(), 3u);
    EXPECT_EQ(browser.opened()[0].toString(), config.socialLinks.facebook);
    EXPECT_EQ(browser.opened()[1].toString(), config.socialLinks.twitter);
    EXPECT_EQ(browser.opened()[2].toString(), config.socialLinks.web);
    ASSERT_EQ(mail.shown().size(), 1u);
    EXPECT_EQ(mail.shown()[0].to, QStringList{config.supportEmail});
    tapOn(QStringLiteral("doneB"));
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("editor"));
}

TEST_F(InfoScreenTest, TheRemindersRule) {
    // The rule depends on the stored setting, the device and the session's user. The test changes
    // them one at a time from a state in which the reminder shows.
    EXPECT_TRUE(SignupMessageScene::shouldShow(*context));
    // "Remind me later" stores nothing: it shows again next time.
    scenes.showOverlay(QStringLiteral("signup_message"), effectNamed(QStringLiteral("slideDown")));
    timeline.advance(600);
    // The area around the panel is dimmed once it has come down.
    EXPECT_DOUBLE_EQ(
        scenes.overlay()->getObject<DisplayObject>(QStringLiteral("underlay"))->alpha(), 0.35);
    tapOn(QStringLiteral("Remind me later"));
    timeline.advance(600);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QString());
    EXPECT_TRUE(SignupMessageScene::shouldShow(*context));
    // "Don't show this again" is kept in its setting file, read again after a restart.
    scenes.showOverlay(QStringLiteral("signup_message"));
    timeline.advance(600);
    tapOn(QStringLiteral("Don't show this again"));
    timeline.advance(600);
    EXPECT_FALSE(SignupMessageScene::shouldShow(*context));
    // A second manager built from the same config plays the restarted app: it has to find a value
    // that another object saved.
    FileManager restarted(config);
    EXPECT_EQ(restarted.loadValue(QStringLiteral("hide_signup_message")), Json(true));
    // Any stored value but false keeps it away; a user signed in or Android too.
    storage->files.saveValue(QStringLiteral("hide_signup_message"), false);
    EXPECT_TRUE(SignupMessageScene::shouldShow(*context));
    storage->files.saveValue(QStringLiteral("hide_signup_message"), "yes");
    EXPECT_FALSE(SignupMessageScene::shouldShow(*context));
    // Back to false, the value that lets the reminder show, so that the Android device alone can
    // be the reason for the next refusal.
    storage->files.saveValue(QStringLiteral("hide_signup_message"), false);
    device = platform::FixedDeviceInfo(QStringLiteral("Android"));
    EXPECT_FALSE(SignupMessageScene::shouldShow(*context));
    // The default device takes Android's place before the user name is set, which leaves the
    // signed-in user as the only reason to stay away.
    device = platform::FixedDeviceInfo();
    storage->networkSession.username = QStringLiteral("coach");
    EXPECT_FALSE(SignupMessageScene::shouldShow(*context));
}

TEST_F(InfoScreenTest, AReminderRemovedByAScreenChangeLeavesNoOverlayOpen) {
    scenes.showOverlay(QStringLiteral("signup_message"));
    timeline.advance(600);
    // Without this check the last one could pass even if the overlay had never counted as open.
    ASSERT_EQ(scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(true));
    // The back key would keep trying to close an overlay that is gone.
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    EXPECT_EQ(scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(false));
}
