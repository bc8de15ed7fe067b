/*
 * Drives the start of the app over a documents directory that still holds a legacy playbook. The
 * fixture writes a settings row and a legacy database, starts the app in scripted mode and moves
 * its timeline by hand, so the current scene is checked at chosen moments without waiting. The
 * directory outlives each app object, which lets a second launch find what the first one left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/app_context.h"
#include "migration/fixtures.h"

using fixtures::s;

namespace {

struct UpdateFlowTest : ::testing::Test {
    QTemporaryDir documents;
    std::unique_ptr<AppContext> app;

    void launch() {
        // Destroys the old context before the new one is built; assignment alone would keep both
        // alive on the same directory during construction.
        app.reset();
        AppConfig config = app_config::load({.documentsDirectory = documents.path()});
        app = std::make_unique<AppContext>(std::move(config), AppContext::Mode::scripted);
        app->start();
    }
    QString current() const { return app->scenes.getSceneName(s("current")); }
    // The registry of an earlier version of the app, naming its playbook database.
    void registerLegacyPlaybook() {
        MemoryCredentialStore credentials;
        SettingsDb earlier(documents.path(), credentials);
        ASSERT_TRUE(earlier.get());
        ASSERT_TRUE(earlier.exec(s("UPDATE Application SET newInstall = 0")));
        ASSERT_TRUE(earlier.exec(
            s("INSERT INTO Playbooks (friendlyName, filename, status, sync, networkId) VALUES "
              "(?, ?, 1, 0, -1)"),
            {s("Week 1"), s("Week 1.vpb")}));
    }
};

}  // namespace

TEST_F(UpdateFlowTest, ALegacyPlaybookIsConvertedBeforeTheSplashAndTheNextLaunchSkipsTheUpdate) {
    registerLegacyPlaybook();
    fixtures::buildWeekOne(documents.filePath(s("Week 1.vpb")));
    launch();
    EXPECT_EQ(current(), s("update"));
    // Nothing opens the playbooks while their databases are being converted.
    EXPECT_FALSE(app->storage.playbooks.isReady());
    // At 2000 the update scene still holds; the next 20 bring the total to 2020, past its end.
    app->timeline.advance(2000);
    EXPECT_EQ(current(), s("update"));
    EXPECT_FALSE(app->storage.playbooks.isReady());
    app->timeline.advance(20);
    EXPECT_EQ(current(), s("splash"));
    EXPECT_TRUE(app->storage.playbooks.isReady());
    app->timeline.advance(500 + 1000 + 500);  // fade in, promotional line, fade to the editor
    EXPECT_EQ(current(), s("editor"));
    EXPECT_EQ(app->scenes.getScene(s("update")), nullptr);
    EXPECT_EQ(app->scenes.getScene(s("splash")), nullptr);

    // The coach's playbook is still the active one, under its converted file.
    EXPECT_EQ(app->storage.playbooks.getActivePlaybookName(), s("Week 1"));
    EXPECT_EQ(app->storage.playbooks.getActivePlaybookInternalName(), s("Week_1.json"));
    ASSERT_NE(app->storage.playbooks.getActivePlaybook(), nullptr);
    // Plays 1, 2 and 4 of the fixture.
    EXPECT_EQ(app->storage.playbooks.getActivePlaybook()->data()["plays"].size(), 3u);
    EXPECT_TRUE(QDir(documents.path()).entryList({s("*.vpb")}).isEmpty());

    // Same directory, now without a legacy file: the splash is current straight after the start.
    launch();
    EXPECT_EQ(current(), s("splash"));
}
