#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "platform/display_visibility.h"
#include "scenes/editor/field.h"
#include "support/console_capture.h"

using namespace platform;

TEST(EditorTitle, NamesAreCutByTheirLengthInBytes) {
    const CurrentPlay sweep{42, QStringLiteral("Sweep"), QStringLiteral("Runs")};
    const CurrentPlay session{7, QStringLiteral("savedSessionPlay"), {}};
    const CurrentPlay unsaved{std::nullopt, QStringLiteral("Sweep"), {}};
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD");
    struct Case {
        QString name;
        CurrentPlay play;
        bool clear;
        QString title;
    };
    const std::vector<Case> cases = {
        {thirty, {}, false, QStringLiteral("abcdefghijklmnopqrstuv...")},
        {QStringLiteral("Tigers"), sweep, false, QStringLiteral("Tigers : Sweep")},
        {QStringLiteral("Tigers"), sweep, true, QStringLiteral("Tigers")},
        {QStringLiteral("Tigers"), session, false, QStringLiteral("Tigers")},
        {QStringLiteral("Tigers"), unsaved, false, QStringLiteral("Tigers")},
        // 24 bytes stay whole; 25 are cut.
        {QString(24, QLatin1Char('a')), {}, false, QString(24, QLatin1Char('a'))},
        {QString(25, QLatin1Char('a')),
         {},
         false,
         QString(22, QLatin1Char('a')) + QStringLiteral("...")},
        // The whole title is cut to 36 bytes and "...".
        {thirty, CurrentPlay{1, QStringLiteral("Quarterback sneak"), {}}, false,
         QStringLiteral("abcdefghijklmnopqrstuv... : Quarterb...")},
        // Thirteen two-byte letters are 26 bytes: cut to eleven, never inside a letter.
        {QString(13, QChar(0x00E9)), {}, false, QString(11, QChar(0x00E9)) + QStringLiteral("...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorScene::titleFor(c.name, c.play, c.clear), c.title) << c.name.toStdString();
}

TEST_F(EditorTest, TheTitleShowsTheActivePlaybookAtItsPlace) {
    open();
    Text* title = controls().title;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), storage->playbooks.getActivePlaybookName());
    EXPECT_DOUBLE_EQ(title->x(), controls().playBookB->x() - 190);
    EXPECT_DOUBLE_EQ(title->anchorX(), 0);
    editor()->currentPlay = {3, QStringLiteral("Sweep"), {}};
    send(QStringLiteral("loadPlaybookName"), {{"clear", false}});
    EXPECT_EQ(title->text(),
              storage->playbooks.getActivePlaybookName() + QStringLiteral(" : Sweep"));
    send(QStringLiteral("loadPlaybookName"), {{"clear", true}});
    EXPECT_EQ(title->text(), storage->playbooks.getActivePlaybookName());
    EXPECT_EQ(controls().title.data(), title);  // replaced text, same object
}

TEST_F(EditorTest, ExternalEventsReachTheirReactions) {
    open();
    int toggles = 0;
    editor()->hooks.toggleRun = [&toggles] { ++toggles; };
    int saveClosed = 0;
    editor()->hooks.toggleSaveWindow = [&saveClosed](bool on) { saveClosed += on ? 0 : 1; };

    send(QStringLiteral("removePlayerTouch"));
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);
    send(QStringLiteral("addPlayerTouch"));
    EXPECT_TRUE(editor()->editorConfig.touchPlayers);

    send(QStringLiteral("runToggle"));
    EXPECT_EQ(toggles, 1);

    tap(controls().playBookB);
    send(QStringLiteral("hidePlaysList"));
    EXPECT_FALSE(controls().playBookB->isOn());

    tap(controls().saveB);
    ASSERT_TRUE(controls().saveB->isOn());
    send(QStringLiteral("hideSavePlayMenu"));
    EXPECT_FALSE(controls().saveB->isOn());
    EXPECT_EQ(saveClosed, 1);

    editor()->currentPlay.id = 9;
    send(QStringLiteral("resetPlayId"));
    EXPECT_EQ(editor()->currentPlay.id, std::nullopt);

    send(QStringLiteral("showReadOnlyWarning"));
    send(QStringLiteral("badChars"), {{"context", "the playbook name"}});
    send(QStringLiteral("badChars"));
    ASSERT_EQ(alerts.shown().size(), 3u);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_EQ(alerts.shown()[1].title, QStringLiteral("Bad character used!"));
    EXPECT_EQ(alerts.shown()[1].text,
              QString::fromUtf8("Sorry, but you cannot use the characters ' ` ´ \\ in the "
                                "playbook name."));
    EXPECT_EQ(alerts.shown()[1].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(alerts.shown()[2].text,
              QString::fromUtf8("Sorry, but you cannot use the characters ' ` ´ \\ in the "
                                "players' name."));

    int listed = 0;
    editor()->hooks.displayPbList = [&listed](auto) { ++listed; };
    send(QStringLiteral("showPlaybookList"));
    EXPECT_EQ(listed, 1);
    // The playbook manager sets the switch itself.
    EXPECT_FALSE(controls().playBookListB->isOn());
}

TEST_F(EditorTest, TheTrashIconPopsAndShrinksBack) {
    open();
    Picture* icon = controls().trashIcon;
    send(QStringLiteral("popTrash"), {}, QStringLiteral("passManager"));
    timeline.advance(100);
    EXPECT_NEAR(icon->xScale(), 1.2, 0.01);
    timeline.advance(60);
    EXPECT_DOUBLE_EQ(icon->xScale(), 1);
    EXPECT_DOUBLE_EQ(icon->yScale(), 1);
}

TEST_F(EditorTest, UnknownPhasesAndSendersChangeNothing) {
    open();
    tap(controls().tLineB);
    const Json before = editor()->dumpState();
    send(QStringLiteral("noSuchPhase"));
    send(QStringLiteral("removePlayerTouch"), {}, QStringLiteral("passManager"));
    send(QStringLiteral("popTrash"));  // the pass manager's phase from another sender
    timeline.advance(200);
    EXPECT_EQ(editor()->dumpState(), before);
    EXPECT_DOUBLE_EQ(controls().trashIcon->xScale(), 1);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(EditorTest, ShakeRewindsARunThenClearsTheField) {
    open();
    std::vector<QString> calls;
    editor()->hooks.rewindPlay = [&calls] { calls.push_back(QStringLiteral("rewind")); };
    editor()->hooks.clearField = [&calls] { calls.push_back(QStringLiteral("clear")); };
    appEvents.deviceShake();
    EXPECT_EQ(calls, std::vector<QString>{QStringLiteral("clear")});
    calls.clear();
    state().playRunning = true;
    state().pause = true;  // a paused run
    appEvents.deviceShake();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("rewind"), QStringLiteral("clear")}));
}

TEST_F(EditorTest, SuspendSavesTheFieldAndResumeSynchronisesEverything) {
    open();
    int saves = 0;
    std::vector<QString> syncs;
    editor()->hooks.saveSessionPlay = [&saves] { ++saves; };
    editor()->hooks.syncPlaybooks = [&syncs](const QString& which) { syncs.push_back(which); };
    appEvents.suspend();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(syncs.empty());
    editor()->spinner()->show(true);
    appEvents.resume();
    EXPECT_EQ(syncs, std::vector<QString>{QStringLiteral("all")});
    timeline.advance(240);
    EXPECT_TRUE(editor()->spinner()->isShown());
    timeline.advance(20);
    EXPECT_FALSE(editor()->spinner()->isShown());
    appEvents.exit();
    EXPECT_EQ(saves, 2);
}

TEST_F(EditorTest, PressingAMainMenuButtonTwiceLeavesTheEditorOnce) {
    open();
    tap(controls().mainMenuOptions);
    timeline.advance(250);
    tap(controls().VTContact);
    tap(controls().VTContact);
    tap(controls().helpB);
    timeline.advance(1000);
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 1);
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 0);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("contact_us"));
}

TEST_F(EditorTest, TheNetworkButtonOpensTheOverlayAndClearsTheFlag) {
    open();
    tap(controls().mainMenuOptions);
    timeline.advance(250);
    tap(controls().VantrelNetwork);
    timeline.advance(600);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("vantrel_network"));
    EXPECT_FALSE(state().changingScenes);
    EXPECT_FALSE(controls().mainMenuOptions->isOn());  // every panel closed first
}

TEST_F(EditorTest, LeavingWaitsForASignedInSynchronisation) {
    initialise = false;  // the manager stays busy until it is opened
    storage->networkSession.username = QStringLiteral("coach");
    open();
    ASSERT_TRUE(storage->playbooks.isBusy());
    editor()->changeScene(QStringLiteral("contact_us"), QStringLiteral("fade"));
    timeline.advance(500);
    EXPECT_TRUE(editor()->spinner()->isShown());
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 0);
    editor()->changeScene(QStringLiteral("how_to"), QStringLiteral("fade"));  // ignored
    storage->playbooks.init();
    timeline.advance(1000);
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 1);
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 0);
}

TEST_F(EditorTest, AScreenThisBuildLacksDoesNotLockTheEditor) {
    open();
    ConsoleCapture console;
    editor()->changeScene(QStringLiteral("no_such_screen"), QStringLiteral("fade"));
    EXPECT_FALSE(state().changingScenes);
    EXPECT_TRUE(console.contains(QStringLiteral("no_such_screen")));
    editor()->changeScene(QStringLiteral("how_to"), QStringLiteral("fade"));
    timeline.advance(600);
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 1);
}

TEST_F(EditorTest, FieldPicturesInColourAndBlackAndWhite) {
    open();
    struct Case {
        const char* name;
        bool blackAndWhite;
        const char* picture;  // empty: none
        bool whiteSheet;
    };
    const std::vector<Case> cases = {
        {"default", false, "", false},
        {"default", true, "images/backgrounds/white_default.png", false},
        {"field_pass", false, "images/backgrounds/field_pass.png", false},
        {"field_pass_green", false, "images/backgrounds/field_pass_green.jpg", false},
        {"endzone_pass_green", false, "images/backgrounds/endzone_pass_green.jpg", false},
        {"field_run_green", false, "images/backgrounds/field_run_green.png", false},
        {"field_run_green", true, "images/backgrounds/field_run.png", true},
        {"endzone_run", true, "images/backgrounds/endzone_run.png", true},
        {"field_pass_green", true, "images/backgrounds/black_field_pass.png", false},
        {"endzone_pass", true, "images/backgrounds/black_endzone_pass.png", false},
        {"unknown_name", true, "images/backgrounds/black_field_pass.png", false},
    };
    Group* layer = editor()->layer(EditorScene::Layer::fieldBackground);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.blackAndWhite ? " bw" : " colour"));
        editor()->editorConfig.blackAndWhite = c.blackAndWhite;
        editor_field::setBackground(*editor(), QString::fromLatin1(c.name));
        EXPECT_EQ(editor()->editorConfig.layoutValue, QString::fromLatin1(c.name));
        const int expected = (*c.picture ? 1 : 0) + (c.whiteSheet ? 1 : 0);
        ASSERT_EQ(layer->numChildren(), expected);
        if (c.whiteSheet) {
            auto* sheet = qobject_cast<Shape*>(layer->child(0));
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->fillColor(), QColor(Qt::white));
            EXPECT_EQ(sheet->contentBounds(), QRectF(0, 0, 1024, 768));
        }
        if (*c.picture) {
            auto* picture = qobject_cast<Picture*>(layer->child(layer->numChildren() - 1));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->path(), QString::fromLatin1(c.picture));
            EXPECT_EQ(picture->contentBounds(), QRectF(0, 0, 1024, 768));
            EXPECT_NEAR(picture->tint().redF(), c.whiteSheet ? 0.15 : 1.0, 0.01);
        }
    }
}

TEST_F(EditorTest, TheBlackAndWhiteSwitchTurnsTheFieldAndBack) {
    open();
    std::vector<bool> painted;
    editor()->hooks.paintPlayers = [&painted](bool bw) { painted.push_back(bw); };
    editor_field::setBackground(*editor(), QStringLiteral("field_run"));
    tap(controls().optionsButton);
    timeline.advance(250);
    tap(controls().blackAndWhiteB);
    EXPECT_TRUE(editor()->editorConfig.blackAndWhite);
    EXPECT_TRUE(state().screenIsBlackAndWhite);
    Group* layer = editor()->layer(EditorScene::Layer::fieldBackground);
    ASSERT_EQ(layer->numChildren(), 2);
    EXPECT_EQ(qobject_cast<Picture*>(layer->child(1))->path(),
              QStringLiteral("images/backgrounds/field_run.png"));
    // From code with a flag: only the mode follows, the screen's record stays.
    editor_field::setBlackAndWhite(*editor(), std::nullopt, false);
    EXPECT_FALSE(editor()->editorConfig.blackAndWhite);
    EXPECT_TRUE(state().screenIsBlackAndWhite);
    ASSERT_EQ(layer->numChildren(), 1);
    EXPECT_EQ(qobject_cast<Picture*>(layer->child(0))->tint(), QColor(Qt::white));
    EXPECT_EQ(painted, (std::vector<bool>{true, false}));
}

TEST(DisplayVisibility, SkipsAndReportsWhatIsNotADisplayObject) {
    runtime::Timeline timeline;
    Stage stage(timeline);
    Shape* first = display::newRect(stage.root(), 0, 0, 10, 10);
    Shape* third = display::newRect(stage.root(), 0, 0, 10, 10);
    QObject plain;
    ConsoleCapture console;
    display::setVisibility(false, {first, &plain, third});
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(third->isVisible());
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral("(W) Object number 2 is not a display object")});
}

TEST_F(EditorTest, TheSignupReminderShowsUnlessDeclinedOrSignedIn) {
    int reminders = 0;
    scenes.registerScene(QStringLiteral("signup_message"), [&reminders] {
        ++reminders;
        return std::make_unique<Scene>(QStringLiteral("signup_message"));
    });
    open();
    timeline.advance(600);
    EXPECT_EQ(reminders, 1);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("signup_message"));
    scenes.hideOverlay();

    // A stored "false" is no refusal; a stored "true" is.
    storage->files.saveValue(QStringLiteral("hide_signup_message"), false);
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    scenes.gotoScene(QStringLiteral("editor"));
    timeline.advance(600);
    EXPECT_EQ(reminders, 2);
    scenes.hideOverlay();
    storage->files.saveValue(QStringLiteral("hide_signup_message"), true);
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    scenes.gotoScene(QStringLiteral("editor"));
    timeline.advance(600);
    EXPECT_EQ(reminders, 2);
}

TEST_F(EditorTest, HidingSavesTheFieldAndStopsListening) {
    open();
    int saves = 0;
    int discarded = 0;
    editor()->hooks.saveSessionPlay = [&saves] { ++saves; };
    editor()->hooks.discardPasses = [&discarded] { ++discarded; };
    QPointer<EditorScene> old = editor();
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(discarded, 1);
    // The editor removed itself; a new one comes next time.
    EXPECT_EQ(scenes.getScene(QStringLiteral("editor")), nullptr);
    EXPECT_TRUE(old.isNull());
    appEvents.suspend();  // nobody listens any more
    EXPECT_EQ(saves, 1);
}

TEST_F(EditorTest, AnEditorLeavesNothingOnTheStageWhenItGoes) {
    open();
    editor()->spinner()->show(true);
    editor()->spinner()->show(false);  // hidden, it waits at the stage's top level
    controls().messageBox->show(true);
    controls().messageBox->show(false);
    const int before = stage.root()->numChildren();
    ASSERT_GE(before, 3);  // the editor's view, the box and the spinner
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    scenes.removeScene(QStringLiteral("how_to"));
    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(600);
    // Only the screen now shown is left.
    EXPECT_EQ(stage.root()->numChildren(), 1);
}
