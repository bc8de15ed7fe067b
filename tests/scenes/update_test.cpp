/*
 * Follows the update scene from its first layout through the conversion of old playbooks to the
 * moment it hands over. The conversion starts when the scene is shown and handles one entry per
 * timeline tick, so the tests can stop between two entries. When it is done the scene waits, then
 * emits its leaving signal, which the fixture answers by counting it and changing to the splash.
 * The scene itself does not choose what comes next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "migration/fixtures.h"
#include "scenes/splash.h"
#include "scenes/update.h"
#include "support/scene_fixture.h"

using fixtures::s;
using namespace platform;

namespace {

// The update and splash scenes on a stage of their own, with recording services; the editor
// that the splash hands over to is a bare scene.
struct UpdateSceneTest : SceneFixture {
    void SetUp() override {
        SceneFixture::SetUp();
        scenes.registerScene(s("update"), [this] {
            auto scene = std::make_unique<UpdateScene>(*context);
            // Connected inside the factory, so that a newly built scene has its listener before it
            // can emit the signal. The connection ends with the scene, since Qt drops it when the
            // sender is destroyed.
            QObject::connect(scene.get(), &UpdateScene::leaving, [this] {
                ++handOvers;
                scenes.gotoScene(s("splash"), effectNamed(s("fade")));
            });
            return scene;
        });
        registerScene<SplashScene>(s("splash"));
        scenes.registerScene(s("editor"), [] { return std::make_unique<Scene>(s("editor")); });
    }
    // Null after the scene has removed itself, which the hand-over test relies on.
    UpdateScene* update() const { return static_cast<UpdateScene*>(scenes.getScene(s("update"))); }
    QString current() const { return scenes.getSceneName(s("current")); }
    int handOvers = 0;
};

}  // namespace

TEST_F(UpdateSceneTest, TheScreenShowsItsTextsAndTheSpinnerOverTheHiddenCheckMark) {
    scenes.gotoScene(s("update"));
    UpdateScene* scene = update();
    auto* title = scene->getObject<Text>(s("title"));
    auto* message = scene->getObject<Text>(s("message"));
    EXPECT_EQ(title->text(), s("Updating data to the latest version"));
    EXPECT_EQ(title->fontSize(), 28);
    EXPECT_EQ(message->text(), s("Please wait while the app is updating your data..."));
    EXPECT_EQ(message->fontSize(), 18);
    EXPECT_LT(title->contentBounds().bottom(), message->contentBounds().top());

    auto* square = scene->getObject<Shape>(s("spinnerBackground"));
    // A square of 100 around the stage's centre (512, 384): 512 - 50 = 462 and 384 - 50 = 334. The
    // check mark of 64 shares that centre, hence 480 and 352 below.
    EXPECT_EQ(square->contentBounds(), QRectF(462, 334, 100, 100));
    EXPECT_EQ(square->fillColor(), rgba(0.1, 0.1, 0.1));
    EXPECT_LT(message->contentBounds().bottom(), square->contentBounds().top());
    ASSERT_NE(scene->spinner()->view(), nullptr);
    EXPECT_TRUE(scene->spinner()->isShown());
    EXPECT_TRUE(scene->spinner()->view()->isSpinning());
    EXPECT_EQ(scene->spinner()->view()->contentBounds().center(), QPointF(512, 384));

    auto* checkMark = scene->getObject<Picture>(s("checkMark"));
    EXPECT_EQ(checkMark->contentBounds(), QRectF(480, 352, 64, 64));
    EXPECT_FALSE(checkMark->isVisible());
}

TEST_F(UpdateSceneTest, OneEntryATickThenTheCheckMarkAndTwoSecondsLaterTheHandOver) {
    fixtures::buildWeekOne(documents.filePath(s("Week 1.vpb")));
    fixtures::buildWeekOne(documents.filePath(s("Week 2.vpb")), s("Week 2"));
    // Work list: the two playbooks and the session database this device does not have.
    scenes.gotoScene(s("update"));
    UpdateScene* scene = update();
    ASSERT_NE(scene->conversion(), nullptr);
    EXPECT_EQ(scene->conversion()->entriesDone(), 0);
    // Each step of 5 ms completes one entry. Three entries need three steps, and the scene is
    // finished in the same step as the last one.
    timeline.advance(5);
    EXPECT_EQ(scene->conversion()->entriesDone(), 1);
    EXPECT_TRUE(scene->spinner()->isShown());
    timeline.advance(5);
    EXPECT_EQ(scene->conversion()->entriesDone(), 2);
    EXPECT_FALSE(scene->isFinished());
    timeline.advance(5);
    ASSERT_TRUE(scene->isFinished());

    EXPECT_FALSE(scene->spinner()->isShown());
    // Taken while the scene still exists, so that the end of the test can see whether the view was
    // destroyed along with it.
    QPointer<Group> spinner = scene->spinner()->view();
    EXPECT_FALSE(scene->getObject<Shape>(s("spinnerBackground"))->isVisible());
    auto* checkMark = scene->getObject<Picture>(s("checkMark"));
    EXPECT_TRUE(checkMark->isVisible());
    // Half visible after 500 ms, so the check mark needs about a second to fade in.
    timeline.advance(500);
    EXPECT_NEAR(checkMark->alpha(), 0.5, 0.02);
    EXPECT_TRUE(QDir(documents.path()).entryList({s("*.vpb")}).isEmpty());
    EXPECT_TRUE(QFile::exists(documents.filePath(s("Week_2.json"))));

    // 500 + 1499 = 1999 ms since the conversion finished, one short of the two seconds. The next 2
    // ms cross the limit, which pins the wait from both sides.
    timeline.advance(1499);
    EXPECT_EQ(current(), s("update"));
    EXPECT_EQ(handOvers, 0);
    EXPECT_FALSE(scenes.isChanging());
    timeline.advance(2);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(current(), s("splash"));
    timeline.advance(500);  // the fade
    EXPECT_FALSE(scenes.isChanging());
    // Hidden, the update screen removed itself, and its spinner with it.
    EXPECT_EQ(update(), nullptr);
    EXPECT_TRUE(spinner.isNull());
    // Opening the playbooks is the launcher's next step, not the screen's.
    EXPECT_FALSE(storage->playbooks.isReady());
    // Checked again after the fade, because a second signal would start another change of scene.
    EXPECT_EQ(handOvers, 1);
}
