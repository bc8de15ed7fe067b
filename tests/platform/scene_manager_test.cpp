/*
 * Drives a SceneManager through scene changes, preloading, overlays and removal, on a stage whose
 * clock moves when a test advances the timeline. The fixture registers factories that build
 * LoggingScene objects, and these append their phases to one shared log, so the order of calls
 * across several scenes can be compared as a single list. A gotoScene without an effect finishes
 * at once, which is why tests use it to set up the opening scene. With an effect, the calls up to
 * the will phases come immediately and the did phases come once enough time has been advanced.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "platform/scene_manager.h"
#include "support/console_capture.h"

using namespace platform;

namespace {

// A scene that writes its phases into a shared log.
class LoggingScene : public Scene {
public:
    // Scenes keep a reference to the caller's log, not a copy, so entries from different scenes
    // interleave in the order they happen.
    LoggingScene(const QString& name, std::vector<std::string>& log) : Scene(name), m_log(log) {}
    void create(const SceneEvent&) override {
        m_log.push_back((name() + QStringLiteral(".create")).toStdString());
        // The box is registered under a name and also stands in the scene's view, so a test can
        // check that it leaves both.
        addObject(QStringLiteral("box"), display::newRect(view(), 512, 384, 100, 100));
    }
    void show(const SceneEvent& e) override { record(QStringLiteral("show"), e); }
    void hide(const SceneEvent& e) override {
        record(QStringLiteral("hide"), e);
        // The callback runs after the did entry is logged and not at will, so it may change the
        // manager's scenes once the view has gone from the screen.
        if (onHidden && e.phase == ScenePhase::did) onHidden();
    }
    void destroy(const SceneEvent&) override {
        m_log.push_back((name() + QStringLiteral(".destroy")).toStdString());
    }
    // Empty unless a test sets it; hide checks for that before calling.
    std::function<void()> onHidden;

private:
    // Builds entries such as "a.hide(will)"; any phase other than will is written as did.
    void record(const QString& what, const SceneEvent& e) {
        m_log.push_back(
            (name() + QLatin1Char('.') + what +
             (e.phase == ScenePhase::will ? QStringLiteral("(will)") : QStringLiteral("(did)")))
                .toStdString());
    }
    std::vector<std::string>& m_log;
};

struct SceneManagerTest : ::testing::Test {
    // Members are constructed in the order they are declared: the stage needs the timeline, and
    // the manager needs the stage.
    runtime::Timeline timeline;
    Stage stage{timeline};
    SceneManager scenes{stage};
    std::vector<std::string> log;

    void SetUp() override {
        for (const char* name : {"a", "b", "overlay"}) {
            const QString scene = QString::fromLatin1(name);
            // The lambda copies the name because the loop variable is gone by the time the factory
            // runs. Registering creates nothing; the scene is built when it is first loaded or
            // shown.
            scenes.registerScene(
                scene, [this, scene] { return std::make_unique<LoggingScene>(scene, log); });
        }
    }
    // The cast is unchecked and holds because each factory registered here builds a LoggingScene.
    // A scene that does not exist comes back as null, which some tests rely on.
    LoggingScene* scene(const char* name) {
        return static_cast<LoggingScene*>(scenes.getScene(QString::fromLatin1(name)));
    }
};

}  // namespace

TEST_F(SceneManagerTest, RegistryTextsAndOperations) {
    // This scene is built directly, not by the manager, so create has not run and its registry
    // starts empty.
    LoggingScene scene(QStringLiteral("solo"), log);
    try {
        scene.getObject(QStringLiteral("missing"));
        // Reached only if getObject returns normally; a different exception type would escape the
        // catch and fail the test too.
        FAIL() << "getObject must raise";
    } catch (const SceneObjectError& error) {
        EXPECT_STREQ(error.what(), "Cannot get scene object 'missing' as it doesn't exist");
    }
    // The capture must exist before the call that warns. Unlike getObject, removing an unknown
    // name does not throw.
    ConsoleCapture console;
    scene.removeObject(QStringLiteral("missing"));
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral(
                  "Warning: Did not remove scene object 'missing' as it does not exist")});

    // The object lives on the stack, so the registry must only forget it; deleting it would be an
    // error.
    QObject plain;
    scene.addObject(QStringLiteral("plain"), &plain);
    EXPECT_EQ(scene.getObject(QStringLiteral("plain")), &plain);
    scene.removeObject(QStringLiteral("plain"));
    EXPECT_FALSE(scene.hasObject(QStringLiteral("plain")));
}

TEST_F(SceneManagerTest, RemoveAllObjectsTakesDisplayObjectsOffTheDisplay) {
    scenes.gotoScene(QStringLiteral("a"));
    // A QPointer turns null when its object is destroyed, so the check below proves deletion and
    // not mere detachment from the view.
    QPointer<DisplayObject> box = scene("a")->getObject<DisplayObject>(QStringLiteral("box"));
    QObject plain;
    scene("a")->addObject(QStringLiteral("plain"), &plain);
    scene("a")->removeAllObjects();
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(scene("a")->hasObject(QStringLiteral("plain")));
    EXPECT_EQ(scene("a")->view()->numChildren(), 0);
}

TEST_F(SceneManagerTest, AFadeRunsOutThenInAndThePhasesComeInOrder) {
    scenes.gotoScene(QStringLiteral("a"));
    log.clear();
    scenes.gotoScene(QStringLiteral("b"), effectNamed(QStringLiteral("fade"), 500));
    // No time has passed yet: b is created and both will phases run inside gotoScene itself.
    EXPECT_EQ(log, (std::vector<std::string>{"a.hide(will)", "b.create", "b.show(will)"}));
    EXPECT_TRUE(scenes.isChanging());
    // The 500 ms are split in two halves of 250 ms. At 125 ms a is half faded and b still at 0; at
    // 375 ms b is halfway in; at 505 ms the change is over.
    timeline.advance(125);
    EXPECT_NEAR(scene("a")->view()->alpha(), 0.5, 0.05);
    EXPECT_DOUBLE_EQ(scene("b")->view()->alpha(), 0);
    timeline.advance(250);
    EXPECT_NEAR(scene("b")->view()->alpha(), 0.5, 0.05);
    timeline.advance(130);
    EXPECT_EQ(log, (std::vector<std::string>{"a.hide(will)", "b.create", "b.show(will)",
                                             "a.hide(did)", "b.show(did)"}));
    EXPECT_FALSE(scenes.isChanging());
    // The old scene is kept but hidden through its visibility, so its alpha can go back to 1
    // without showing it.
    EXPECT_FALSE(scene("a")->view()->isVisible());
    EXPECT_DOUBLE_EQ(scene("a")->view()->alpha(), 1);  // ready for its next appearance
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("b"));
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("previous")), QStringLiteral("a"));
}

TEST_F(SceneManagerTest, ASceneLoadedAheadIsMadeHiddenAndTheChangeOnlyShowsIt) {
    scenes.gotoScene(QStringLiteral("a"));
    log.clear();
    EXPECT_TRUE(scenes.loadScene(QStringLiteral("b")));
    EXPECT_EQ(log, std::vector<std::string>{"b.create"});
    LoggingScene* loaded = scene("b");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->view()->isVisible());
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("a"));
    // Hidden, it takes no touches from the scene on screen.
    int touches = 0;
    // The listener would count and take the touch at (100, 100) if the hidden view were hit.
    display::newRect(loaded->view(), 100, 100, 50, 50)->addTouchListener([&](TouchEvent&) {
        ++touches;
        return true;
    });
    stage.touches().began(1, 100, 100, timeline.now());
    stage.touches().ended(1, 100, 100, timeline.now());
    EXPECT_EQ(touches, 0);
    // Made once: a second load and the change itself make nothing again.
    EXPECT_TRUE(scenes.loadScene(QStringLiteral("b")));
    EXPECT_FALSE(scenes.loadScene(QStringLiteral("nowhere")));
    scenes.gotoScene(QStringLiteral("b"), effectNamed(QStringLiteral("fade"), 500));
    EXPECT_EQ(scene("b"), loaded);
    EXPECT_TRUE(loaded->view()->isVisible());
    timeline.advance(510);
    // b.create stands first and only once, because the load made the scene before the change
    // began.
    EXPECT_EQ(log, (std::vector<std::string>{"b.create", "a.hide(will)", "b.show(will)",
                                             "a.hide(did)", "b.show(did)"}));
    EXPECT_DOUBLE_EQ(loaded->view()->alpha(), 1);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("b"));
}

TEST_F(SceneManagerTest, ACrossFadeRunsBothAtOnce) {
    scenes.gotoScene(QStringLiteral("a"));
    scenes.gotoScene(QStringLiteral("b"), effectNamed(QStringLiteral("crossFade"), 500));
    timeline.advance(250);
    // Both are half transparent at the same moment, where a plain fade would have one of them at 0
    // for its first half.
    EXPECT_NEAR(scene("a")->view()->alpha(), 0.5, 0.05);
    EXPECT_NEAR(scene("b")->view()->alpha(), 0.5, 0.05);
    // A second request while the change runs is ignored.
    scenes.gotoScene(QStringLiteral("a"));
    timeline.advance(260);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("b"));
}

TEST_F(SceneManagerTest, OverlaysSlideDownInAndUpOutAndBlockTheSceneBeneath) {
    scenes.gotoScene(QStringLiteral("a"));
    int beneath = 0;
    display::newRect(scene("a")->view(), 100, 100, 50, 50)->addTouchListener([&](TouchEvent&) {
        ++beneath;
        return true;
    });
    scenes.showOverlay(QStringLiteral("overlay"), effectNamed(QStringLiteral("slideDown"), 400));
    // The overlay starts one content height, 768 units, above its place.
    EXPECT_DOUBLE_EQ(scene("overlay")->view()->y(), -768);
    timeline.advance(200);
    // 768 units in 400 ms is about 32 units per 60 Hz frame, so 35 allows for one frame of lag.
    EXPECT_NEAR(scene("overlay")->view()->y(), -384, 35);  // within a frame
    timeline.advance(210);
    EXPECT_DOUBLE_EQ(scene("overlay")->view()->y(), 0);
    EXPECT_EQ(scene("overlay")->parentScene(), scene("a"));
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("overlay"));
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("a"));

    // The overlay's own box is around (512, 384), far from this point, so it is the overlay as a
    // whole that stops the touch.
    stage.touches().began(1, 100, 100, 0);
    stage.touches().ended(1, 100, 100, 0);
    EXPECT_EQ(beneath, 0);

    log.clear();
    scenes.hideOverlay(effectNamed(QStringLiteral("slideUp"), 400));
    timeline.advance(200);
    EXPECT_NEAR(scene("overlay")->view()->y(), -384, 35);  // within a frame
    timeline.advance(210);
    // Hiding an overlay destroys its scene, while a scene left through gotoScene stays available.
    EXPECT_EQ(scene("overlay"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"overlay.hide(will)", "overlay.hide(did)",
                                             "overlay.destroy"}));
    EXPECT_TRUE(scenes.getSceneName(QStringLiteral("overlay")).isEmpty());
    stage.touches().began(1, 100, 100, 0);
    EXPECT_EQ(beneath, 1);
}

TEST_F(SceneManagerTest, ASceneCanRemoveItselfWhenItHasDisappeared) {
    scenes.gotoScene(QStringLiteral("a"));
    QPointer<Group> view = scene("a")->view();
    // By the time hide(did) runs, a is already the previous scene, so the callback removes a in
    // the middle of the manager's own change.
    scene("a")->onHidden = [this] {
        scenes.removeScene(scenes.getSceneName(QStringLiteral("previous")));
    };
    scenes.gotoScene(QStringLiteral("b"), effectNamed(QStringLiteral("fade")));
    timeline.advance(600);
    EXPECT_EQ(scenes.getScene(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(view.isNull());
    // The change still completes after the removal: the new scene gets its last phase.
    EXPECT_EQ(log.back(), "b.show(did)");
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("b"));
}

TEST_F(SceneManagerTest, TheVariableStoreHoldsAppWideValues) {
    // An unset variable reads as a null value and does not raise.
    EXPECT_TRUE(scenes.getVariable(QStringLiteral("isOverlayOpen")).is_null());
    scenes.setVariable(QStringLiteral("isOverlayOpen"), true);
    EXPECT_EQ(scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(true));
}
