/*
 * Starts an `AppContext` in scripted mode on a temporary documents directory and follows it from
 * the splash to the editor, other screens and overlays. The fixture puts plain scenes in place of
 * two real ones and starts the app, then each test moves time with `timeline.advance` and sends
 * keys or system events through `appEvents`. Results are read back from the scene manager, from
 * the `dumpState` JSON or from the session file. The tests that need the editor on screen go
 * through `toEditor` first; the others work while the splash is still current.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/app_context.h"
#include "app/script_driver.h"
#include "scenes/editor/editor_scene.h"

using namespace platform;

namespace {

// An overlay that keeps the app-wide flag as the real overlays do.
class FlagOverlay : public Scene {
public:
    explicit FlagOverlay(SceneManager& scenes)
        : Scene(QStringLiteral("vantrel_network")), m_scenes(scenes) {}
    // The flag changes in the `will` phase only, so it is already set while the overlay is still
    // sliding in, and `hide` clears it as the overlay starts to leave.
    void show(const SceneEvent& e) override {
        if (e.phase == ScenePhase::will)
            m_scenes.setVariable(QStringLiteral("isOverlayOpen"), true);
    }
    void hide(const SceneEvent& e) override {
        if (e.phase == ScenePhase::will)
            m_scenes.setVariable(QStringLiteral("isOverlayOpen"), false);
    }

private:
    SceneManager& m_scenes;
};

// Members are destroyed in reverse order, so the app goes before the directory that holds its
// documents.
struct AppFlowTest : ::testing::Test {
    QTemporaryDir documents;
    std::unique_ptr<AppContext> app;
    bool busy = false;

    void SetUp() override {
        AppConfig config = app_config::load({.documentsDirectory = documents.path()});
        app = std::make_unique<AppContext>(std::move(config), AppContext::Mode::scripted);
        // The lambda reads `busy` through `this` at each call, so a test can change the answer
        // after the app has started.
        app->isBusy = [this] { return busy; };
        // Both scenes are registered before `start`, and each is a factory: the scene is built
        // when the manager calls it.
        app->scenes.registerScene(QStringLiteral("vantrel_network"),
                                  [this] { return std::make_unique<FlagOverlay>(app->scenes); });
        app->scenes.registerScene(QStringLiteral("contact_us"), [] {
            return std::make_unique<Scene>(QStringLiteral("contact_us"));
        });
        app->start();
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on with its
    // next line.
    void toEditor() {
        app->timeline.advance(1600);
        ASSERT_EQ(current(), QStringLiteral("editor"));
    }
    QString current() const { return app->scenes.getSceneName(QStringLiteral("current")); }
    // Sends a whole key stroke, because the app acts on the release and not on the press.
    void back() {
        app->appEvents.dispatchKey({QStringLiteral("back"), QStringLiteral("down")});
        app->appEvents.dispatchKey({QStringLiteral("back"), QStringLiteral("up")});
    }
};

}  // namespace

TEST_F(AppFlowTest, LaunchOpensThePlaybooksShowsTheSplashThenTheEditor) {
    EXPECT_EQ(current(), QStringLiteral("splash"));
    EXPECT_TRUE(app->storage.playbooks.isReady());
    EXPECT_NE(app->storage.playbooks.getActivePlaybook(), nullptr);
    toEditor();
    EXPECT_EQ(app->scenes.getScene(QStringLiteral("splash")), nullptr);
    EXPECT_FALSE(app->hasEnded());
}

TEST_F(AppFlowTest, TheEditorBuiltDuringTheSplashStaysOutOfTheStateUntilItAppears) {
    const Json atStart = app->dumpState();
    // 500 ms is well short of the 1600 ms `toEditor` takes, so the editor already exists while the
    // splash is still the current scene.
    app->timeline.advance(500);
    ASSERT_NE(app->scenes.getScene(QStringLiteral("editor")), nullptr);
    const Json during = app->dumpState();
    EXPECT_EQ(during["scene"], "splash");
    EXPECT_FALSE(during.contains("editor"));
    EXPECT_EQ(during["controls"], atStart["controls"]);
    toEditor();
    const Json after = app->dumpState();
    EXPECT_TRUE(after.contains("editor"));
    EXPECT_NE(after["controls"], atStart["controls"]);
}

TEST_F(AppFlowTest, AnEditorBuiltAheadHearsThePlaybookManagerAsACurrentOneWould) {
    app->timeline.advance(500);
    auto* editor = dynamic_cast<EditorScene*>(app->scenes.getScene(QStringLiteral("editor")));
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->hasAppeared());
    // Touches must be on beforehand, or the false expected after `checkEditable` would prove
    // nothing.
    ASSERT_TRUE(editor->touchPlayers());
    // The manager says whether the playbook may be changed; the editor then leaves touches off
    // until its panels are next closed.
    app->storage.playbooks.checkEditable();
    EXPECT_FALSE(editor->touchPlayers());
}

TEST_F(AppFlowTest, AnEditorBuiltAheadLeavesTheAppsEventsAloneUntilItAppears) {
    // A suspended editor writes its field to the session file; one still hidden does not.
    const QString session = documents.filePath(QStringLiteral("settings/session.json"));
    app->timeline.advance(500);
    ASSERT_NE(app->scenes.getScene(QStringLiteral("editor")), nullptr);
    // `remove` succeeds only if the file was there, so the launch has already written one; with it
    // gone, a file found later must be a new write.
    ASSERT_TRUE(QFile::remove(session));
    app->appEvents.suspend();
    app->appEvents.shake();
    EXPECT_FALSE(QFile::exists(session));
    toEditor();
    // The same event that left no file while the editor was hidden now writes one, so the
    // difference comes from the editor having appeared.
    app->appEvents.suspend();
    EXPECT_TRUE(QFile::exists(session));
}

TEST_F(AppFlowTest, TheBackKeyOnTheEditorReachedFromTheSplashEndsTheApp) {
    toEditor();
    bool exitSent = false;
    // Each event overwrites `exitSent`, so it ends up true only if `applicationExit` was the last
    // one sent.
    QObject::connect(&app->appEvents, &AppEvents::systemEvent,
                     [&](SystemEvent e) { exitSent = e == SystemEvent::applicationExit; });
    // Only the release counts.
    EXPECT_FALSE(app->appEvents.dispatchKey({QStringLiteral("back"), QStringLiteral("down")}));
    EXPECT_FALSE(app->hasEnded());
    EXPECT_TRUE(app->appEvents.dispatchKey({QStringLiteral("back"), QStringLiteral("up")}));
    EXPECT_TRUE(app->hasEnded());
    EXPECT_TRUE(exitSent);
}

TEST_F(AppFlowTest, TheBackKeyFromAnotherScreenCrossFadesBackToTheEditor) {
    toEditor();
    app->scenes.gotoScene(QStringLiteral("contact_us"), effectNamed(QStringLiteral("fade")));
    app->timeline.advance(600);
    back();
    // The editor counts as current as soon as the fade begins, before it is fully visible.
    EXPECT_EQ(current(), QStringLiteral("editor"));
    // 250 ms gives an alpha near 0.5, half of the fade; the 300 ms that follow bring the total to
    // 550 ms, by when it has ended.
    app->timeline.advance(250);
    EXPECT_NEAR(app->scenes.getScene(QStringLiteral("editor"))->view()->alpha(), 0.5, 0.05);
    app->timeline.advance(300);
    EXPECT_FALSE(app->scenes.isChanging());
    EXPECT_FALSE(app->hasEnded());
}

TEST_F(AppFlowTest, TheBackKeyLeavesAnOverlayOpenWhileThePlaybookManagerIsBusy) {
    toEditor();
    app->scenes.showOverlay(QStringLiteral("vantrel_network"),
                            effectNamed(QStringLiteral("slideDown")));
    app->timeline.advance(600);
    busy = true;
    back();
    // The same 600 ms is enough for the overlay to leave further down, so finding it still open
    // here means the key was refused and not that the slide was unfinished.
    app->timeline.advance(600);
    EXPECT_EQ(app->scenes.getSceneName(QStringLiteral("overlay")),
              QStringLiteral("vantrel_network"));
    busy = false;
    back();
    app->timeline.advance(600);
    EXPECT_TRUE(app->scenes.getSceneName(QStringLiteral("overlay")).isEmpty());
    // The cleared flag shows that the overlay's own `hide` ran. The one key stroke closed the
    // overlay and went no further: the editor stays and the app has not ended.
    EXPECT_EQ(app->scenes.getVariable(QStringLiteral("isOverlayOpen")), Json(false));
    EXPECT_EQ(current(), QStringLiteral("editor"));
    EXPECT_FALSE(app->hasEnded());
}

TEST_F(AppFlowTest, ScriptStepsFailWithAClearMessage) {
    ScriptDriver driver(*app);
    // The wait of 100 ms leaves the splash current, so the second step must fail. Steps are
    // numbered from 1 in the message, which also quotes the failing step as compact JSON.
    const Json steps = Json::parse(R"([{"wait": 100}, {"expectScene": "editor"}])");
    const ScriptDriver::Result result = driver.run(steps);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              QStringLiteral("Step 2 {\"expectScene\":\"editor\"}: expected the scene \"editor\", "
                             "the current scene is \"splash\""));
    const ScriptDriver::Result unknown = driver.run(Json::parse(R"([{"fly": 1}])"));
    EXPECT_FALSE(unknown.ok);
    EXPECT_TRUE(unknown.message.endsWith(QStringLiteral("unknown step")));
    const ScriptDriver::Result noAlert = driver.run(Json::parse(R"([{"press": "Ok"}])"));
    EXPECT_TRUE(noAlert.message.endsWith(QStringLiteral("no alert is open")));
}

TEST_F(AppFlowTest, ScriptedAlertsCanBeExpectedAndPressed) {
    // -1 is no button's number, so it would show that the callback never ran. Buttons count from
    // 1: "Yes" is 1 and "No" is 2.
    int pressed = -1;
    app->alerts->showAlert(QStringLiteral("Duplicate play"), QStringLiteral("Overwrite it?"),
                           {QStringLiteral("Yes"), QStringLiteral("No")},
                           [&](int b) { pressed = b; });
    ScriptDriver driver(*app);
    const ScriptDriver::Result result = driver.run(Json::parse(R"([
        {"expectAlert": {"title": "Duplicate play", "text": "Overwrite it?"}},
        {"press": "No"}])"));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(pressed, 2);
    const ScriptDriver::Result wrong =
        driver.run(Json::parse(R"([{"expectAlert": {"title": "Other"}}])"));
    EXPECT_FALSE(wrong.ok);
}
