/*
 * Tests the frame of the play editor: its title, the events it answers, the moments it passes to
 * its features, the ways out of it, and the field picture. Most tests open an editor from the
 * fixture, act through taps, event bus messages or direct calls, and advance the virtual timeline
 * before they look at the result. Changes of scene need that time to finish, so expectations about
 * a new screen come after an advance. The title rule, FieldEdits and display visibility are also
 * tested without an editor.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "platform/controls.h"
#include "platform/display_visibility.h"
#include "scenes/editor/field.h"
#include "scenes/editor/top_bar.h"
#include "support/console_capture.h"

using namespace platform;

// Calls the title rule directly, without a scene. A playbook name over 24 bytes is cut to 22 and
// three dots, and the joined title has a limit of its own.
TEST(EditorTitle, NamesAreCutByTheirLengthInBytes) {
    // Of these three plays, sweep is the one that appears in a title. The session play is left out
    // because of its reserved name although it has an id, and the unsaved one because it has no
    // id.
    const CurrentPlay sweep{42, QStringLiteral("Sweep"), QStringLiteral("Runs")};
    const CurrentPlay session{7, QStringLiteral("savedSessionPlay"), {}};
    const CurrentPlay unsaved{std::nullopt, QStringLiteral("Sweep"), {}};
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCD");
    struct Case {
        QString name;
        CurrentPlay play;
        // True leaves the play out of the title even when it is a saved one.
        bool clear;
        QString title;
    };
    // In the long row the playbook name becomes 22 letters and three dots, 25 bytes; the separator
    // brings it to 28. That leaves 8 bytes of the play's name, Quarterb, before the cut at 36.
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
    Text* title = control<Text>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), storage->playbooks.getActivePlaybookName());
    // The title is placed relative to the play switch, so moving that switch moves the title with
    // it.
    EXPECT_DOUBLE_EQ(title->x(), control(QStringLiteral("playBookB"))->x() - 190);
    EXPECT_DOUBLE_EQ(title->anchorX(), 0);
    // Setting the current play does not redraw anything by itself; the title is expected to follow
    // with the event on the next line.
    editor()->currentPlay() = {3, QStringLiteral("Sweep"), {}};
    send(QStringLiteral("loadPlaybookName"), {{"clear", false}});
    EXPECT_EQ(title->text(),
              storage->playbooks.getActivePlaybookName() + QStringLiteral(" : Sweep"));
    send(QStringLiteral("loadPlaybookName"), {{"clear", true}});
    EXPECT_EQ(title->text(), storage->playbooks.getActivePlaybookName());
    EXPECT_EQ(control<Text>(QStringLiteral("title")), title);  // replaced text, same object
}

// A second limit on top of the byte rule: the drawn title has to end within its field, however few
// bytes it has.
TEST_F(EditorTest, ALongTitleEndsBeforeThePlaysSwitchsChevron) {
    open();
    Text* title = control<Text>(QStringLiteral("title"));
    // Adding the width to x gives the right edge because the title is anchored at its left side.
    const double fieldEnd = title->x() + top_bar::kTitleWidth;
    const QString playbook = storage->playbooks.getActivePlaybookName();
    struct Case {
        QString play;
        bool cut;  // by its width, beyond the byte rule
    };
    // The rows with sixteen i and sixteen W have the same number of bytes, so titleFor() treats
    // them alike and the drawn width makes the difference. The last row has blanks among its
    // letters to test a cut that falls next to one.
    const std::vector<Case> cases = {
        {QStringLiteral("Sweep"), false},
        // Narrow letters fit the field where as many wide ones do not.
        {QString(16, QLatin1Char('i')), false},
        {QString(16, QLatin1Char('W')), true},
        // Wide ones do not.
        {QString(24, QLatin1Char('W')), true},
        {QStringLiteral("WWWWWWWWWW WWWW WWWW W"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play.toStdString());
        editor()->currentPlay() = {1, c.play, {}};
        editor()->updateTitle();
        // The title after the byte rule and before the width rule. It may itself end in dots
        // already.
        const QString full = EditorScene::titleFor(playbook, editor()->currentPlay(), false);
        EXPECT_LE(title->contentBounds().right(), fieldEnd);
        if (!c.cut) {
            EXPECT_EQ(title->text(), full);
            continue;
        }
        ASSERT_TRUE(title->text().endsWith(QStringLiteral("...")));
        // Takes the three dots off again, leaving the part of the full title that was kept.
        const QString cut = title->text().chopped(3);
        EXPECT_TRUE(full.startsWith(cut));
        EXPECT_FALSE(cut.endsWith(QLatin1Char(' ')));
        EXPECT_TRUE(cut.startsWith(playbook + QStringLiteral(" : W")));
        // One letter more would not have fitted.
        qsizetype next = cut.size();
        while (next < full.size() && full[next] == QLatin1Char(' ')) ++next;
        // Shows that the cut is as long as it can be. Blanks after the cut are passed over first,
        // because they were trimmed and would not count as a letter. With the next letter and the
        // dots the title must reach past the field. This overwrites the title, which updateTitle()
        // sets again in the next round.
        title->setText(full.left(next + 1) + QStringLiteral("..."));
        EXPECT_GT(title->contentBounds().right(), fieldEnd);
    }
}

// The events here go out under the fixture's default sender, playbookManager. Each reaction is
// first given something to undo, such as a switch that is on, so that an event without effect
// cannot pass.
TEST_F(EditorTest, ExternalEventsReachTheirReactions) {
    open();
    send(QStringLiteral("removePlayerTouch"));
    EXPECT_FALSE(editor()->touchPlayers());
    send(QStringLiteral("addPlayerTouch"));
    EXPECT_TRUE(editor()->touchPlayers());

    tap(QStringLiteral("playBookB"));
    ASSERT_TRUE(switchNamed(QStringLiteral("playBookB"))->isOn());
    send(QStringLiteral("hidePlaysList"));
    EXPECT_FALSE(switchNamed(QStringLiteral("playBookB"))->isOn());

    tap(QStringLiteral("saveB"));
    ASSERT_TRUE(switchNamed(QStringLiteral("saveB"))->isOn());
    send(QStringLiteral("hideSavePlayMenu"));
    EXPECT_FALSE(switchNamed(QStringLiteral("saveB"))->isOn());

    editor()->currentPlay().id = 9;
    send(QStringLiteral("resetPlayId"));
    EXPECT_EQ(editor()->currentPlay().id, std::nullopt);

    send(QStringLiteral("showReadOnlyWarning"));
    send(QStringLiteral("badChars"), {{"context", "the playbook name"}});
    // Without a context the warning speaks of the players' name, as the third alert shows.
    send(QStringLiteral("badChars"));
    // Has to be an ASSERT, since the lines below index the three alerts.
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

    // The playbook list opens as from its switch: every panel closes and touches go off; the
    // playbook manager sets the switch itself.
    tap(QStringLiteral("optionsButton"));
    // Lets the options panel open fully, so that the event finds a panel to close.
    timeline.advance(250);
    send(QStringLiteral("showPlaybookList"));
    timeline.advance(250);
    EXPECT_TRUE(editor()->panels().openPanels().isEmpty());
    EXPECT_FALSE(editor()->touchPlayers());
    EXPECT_FALSE(switchNamed(QStringLiteral("playBookListB"))->isOn());
}

// The pop is over within 160 ms: at 100 ms the icon is close to 1.2 times its size, and at 160 ms
// it is exactly back at 1.
TEST_F(EditorTest, TheTrashIconPopsAndShrinksBack) {
    open();
    Picture* icon = control<Picture>(QStringLiteral("trashIcon"));
    // What counts as dropping on the trash follows the icon's own bounds.
    EXPECT_EQ(editor()->trashBounds(), icon->contentBounds());
    // This phase is answered when it comes from passManager; the next test sends it from another
    // sender.
    send(QStringLiteral("popTrash"), {}, QStringLiteral("passManager"));
    timeline.advance(100);
    EXPECT_NEAR(icon->xScale(), 1.2, 0.01);
    timeline.advance(60);
    EXPECT_DOUBLE_EQ(icon->xScale(), 1);
    EXPECT_DOUBLE_EQ(icon->yScale(), 1);
}

// Compares the editor's whole dumped state before and after, so a side effect on any dumped value
// is noticed, not just the expected ones.
TEST_F(EditorTest, UnknownPhasesAndSendersChangeNothing) {
    open();
    // Chooses a tool, so that the editor is not in the state in which it opens.
    tap(QStringLiteral("tLineB"));
    const Json before = editor()->dumpState();
    send(QStringLiteral("noSuchPhase"));
    // A known phase under the wrong sender: sender and phase must both match.
    send(QStringLiteral("removePlayerTouch"), {}, QStringLiteral("passManager"));
    send(QStringLiteral("popTrash"));  // the pass manager's phase from another sender
    timeline.advance(200);
    EXPECT_EQ(editor()->dumpState(), before);
    EXPECT_DOUBLE_EQ(control(QStringLiteral("trashIcon"))->xScale(), 1);
    EXPECT_TRUE(alerts.shown().empty());
}

// Two recorders write into one log, which makes the order between features visible. On the way in
// and for the rewind they are told in list order, and for hide in reverse.
TEST_F(EditorTest, FeaturesHearTheMomentsInListOrderAndLeaveInReverse) {
    // Recorders have to be added before open(), because an editor takes its list of features when
    // it is made.
    record(QStringLiteral("first"));
    record(QStringLiteral("second"));
    open();
    // The show moment comes after the scene's transition, so the time has to pass before the log
    // is compared.
    timeline.advance(600);
    const std::vector<QString> opening = {
        QStringLiteral("first create"), QStringLiteral("second create"),
        QStringLiteral("first ready"),  QStringLiteral("second ready"),
        QStringLiteral("first title"),  QStringLiteral("second title"),
        QStringLiteral("first show"),   QStringLiteral("second show")};
    EXPECT_EQ(moments, opening);

    moments.clear();
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    // The run goes back to its start before anything writes the field away.
    EXPECT_EQ(moments,
              (std::vector<QString>{QStringLiteral("first rewind"), QStringLiteral("second rewind"),
                                    QStringLiteral("second hide"), QStringLiteral("first hide")}));
    moments.clear();
    appEvents.suspend();  // the editor and its features are gone
    EXPECT_TRUE(moments.empty());
}

// The request differs from the one made on leaving: the recorder notes Rewind::always as plain
// rewind, and here it must note the other value. The rewind comes before the shake.
TEST_F(EditorTest, ShakeAsksForARewindOfAnActiveRunThenTellsTheFeatures) {
    record();
    open();
    moments.clear();
    appEvents.deviceShake();
    EXPECT_EQ(moments, (std::vector<QString>{QStringLiteral("recorder rewind if active"),
                                             QStringLiteral("recorder shake")}));
}

TEST_F(EditorTest, SuspendAndExitReachTheFeaturesAndResumeSynchronisesEverything) {
    record();
    open();
    moments.clear();
    appEvents.suspend();
    EXPECT_EQ(moments, std::vector<QString>{QStringLiteral("recorder suspend")});
    // A signed-in coach's playbooks are synchronised: the manager is busy at once.
    storage->networkSession.username = QStringLiteral("coach");
    storage->networkSession.password = QStringLiteral("secret");
    // Makes sure that the busy state seen after the resume comes from the resume.
    ASSERT_FALSE(storage->playbooks.isBusy());
    editor()->spinner()->show(true);
    appEvents.resume();
    EXPECT_TRUE(storage->playbooks.isBusy());
    // The spinner goes off with a delay after the resume: it is still shown at 240 ms and gone by
    // 260.
    timeline.advance(240);
    EXPECT_TRUE(editor()->spinner()->isShown());
    timeline.advance(20);
    EXPECT_FALSE(editor()->spinner()->isShown());
    moments.clear();
    appEvents.exit();
    EXPECT_EQ(moments, std::vector<QString>{QStringLiteral("recorder exit")});
}

// Each tap takes 50 ms of virtual time, so the second and third arrive while the first change of
// screen is still under way. They must be ignored, whether they ask for the same screen or
// another.
TEST_F(EditorTest, PressingAMainMenuButtonTwiceLeavesTheEditorOnce) {
    open();
    tap(QStringLiteral("mainMenuOptions"));
    timeline.advance(250);
    tap(QStringLiteral("VTContact"));
    tap(QStringLiteral("VTContact"));
    tap(QStringLiteral("helpB"));
    timeline.advance(1000);
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 1);
    // Reading a screen that was not made through the map's brackets yields 0.
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 0);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("current")), QStringLiteral("contact_us"));
}

// An overlay does not replace the editor, so the guard against a second change of screen must be
// released once it is shown.
TEST_F(EditorTest, TheNetworkButtonOpensTheOverlayAndLeavesTheEditorFreeToGo) {
    open();
    tap(QStringLiteral("mainMenuOptions"));
    timeline.advance(250);
    tap(QStringLiteral("VantrelNetwork"));
    timeline.advance(600);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), QStringLiteral("vantrel_network"));
    EXPECT_FALSE(switchNamed(QStringLiteral("mainMenuOptions"))->isOn());  // panels closed first
    // The change of screen is over: the next one is not ignored.
    scenes.hideOverlay();
    timeline.advance(600);
    // Would be ignored if the editor still took itself to be leaving.
    editor()->changeScene(QStringLiteral("contact_us"), QStringLiteral("fade"));
    timeline.advance(600);
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 1);
}

// With a signed-in user the change of screen is held back while the playbook manager is busy, and
// the spinner is shown meanwhile. The first request is remembered and carried out when the manager
// is free.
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
    // Ends the busy state; the advance below then lets the waiting change run.
    storage->playbooks.init();
    timeline.advance(1000);
    EXPECT_EQ(screensMade[QStringLiteral("contact_us")], 1);
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 0);
}

// A change to an unregistered screen is reported on the console and must not leave the guard set,
// or the valid change after it would be ignored.
TEST_F(EditorTest, AScreenThisBuildLacksDoesNotLockTheEditor) {
    open();
    ConsoleCapture console;
    editor()->changeScene(QStringLiteral("no_such_screen"), QStringLiteral("fade"));
    EXPECT_TRUE(console.contains(QStringLiteral("no_such_screen")));
    editor()->changeScene(QStringLiteral("how_to"), QStringLiteral("fade"));
    timeline.advance(600);
    EXPECT_EQ(screensMade[QStringLiteral("how_to")], 1);
}

// Walks through names in both modes. In black and white some names use a dark picture of their
// own, and others a picture tinted dark on a white sheet. A name that is not known still gets a
// picture there.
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
    EditorField& field = feature<EditorField>();
    Group* layer = editor()->layer(EditorLayer::fieldBackground);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.blackAndWhite ? " bw" : " colour"));
        // The mode is set before the background, so that the picture loaded on the next line is
        // the one for this row's mode.
        field.setBlackAndWhite(std::nullopt, c.blackAndWhite);
        field.setBackground(QString::fromLatin1(c.name));
        // The name is kept as it was given, even when the picture shown is a different or
        // substituted one.
        EXPECT_EQ(field.layoutValue(), QString::fromLatin1(c.name));
        EXPECT_EQ(editor()->dumpState()["background"], c.name);
        // The layer must hold just what this row needs, which also shows that the previous row's
        // objects were removed. For field_run_green in black and white that is 2, for the default
        // in colour 0.
        const int expected = (*c.picture ? 1 : 0) + (c.whiteSheet ? 1 : 0);
        ASSERT_EQ(layer->numChildren(), expected);
        if (c.whiteSheet) {
            // The sheet has to be the first child, since later children are drawn over earlier
            // ones and it would cover the picture.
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
            // 0.15 is the dark tint for pictures on a white sheet; 1.0 leaves the picture's own
            // colours.
            EXPECT_NEAR(picture->tint().redF(), c.whiteSheet ? 0.15 : 1.0, 0.01);
        }
    }
}

TEST_F(EditorTest, TheBlackAndWhiteSwitchTurnsTheFieldAndBack) {
    open();
    EditorField& field = feature<EditorField>();
    field.setBackground(QStringLiteral("field_run"));
    tap(QStringLiteral("optionsButton"));
    timeline.advance(250);
    tap(QStringLiteral("blackAndWhiteB"));
    // Two records are kept: the field's mode and the screen's own. A tap on the switch sets both,
    // while the call with a flag further down changes the first alone.
    EXPECT_TRUE(field.blackAndWhite());
    EXPECT_TRUE(field.screenIsBlackAndWhite());
    EXPECT_EQ(editor()->dumpState()["blackAndWhite"], true);
    Group* layer = editor()->layer(EditorLayer::fieldBackground);
    ASSERT_EQ(layer->numChildren(), 2);
    EXPECT_EQ(qobject_cast<Picture*>(layer->child(1))->path(),
              QStringLiteral("images/backgrounds/field_run.png"));
    // From code with a flag: only the mode follows, the screen's record stays.
    field.setBlackAndWhite(std::nullopt, false);
    EXPECT_FALSE(field.blackAndWhite());
    EXPECT_TRUE(field.screenIsBlackAndWhite());
    // Back in colour, the white sheet is gone and the picture is the single child.
    ASSERT_EQ(layer->numChildren(), 1);
    EXPECT_EQ(qobject_cast<Picture*>(layer->child(0))->tint(), QColor(Qt::white));
}

// Each act must be announced once before and once after the change, with the name of the outermost
// edit.
TEST_F(EditorTest, AnObserverHearsEachEditOfTheFieldOnceWithItsName) {
    open();
    std::vector<QString> before;
    std::vector<QString> after;
    FieldEdits& edits = editor()->edits();
    QObject::connect(&edits, &FieldEdits::aboutToEdit,
                     [&before](FieldEdit kind) { before.push_back(FieldEdits::name(kind)); });
    QObject::connect(&edits, &FieldEdits::edited, [&after, &edits](FieldEdit kind) {
        EXPECT_FALSE(edits.isEditing());  // heard once the change is complete
        after.push_back(FieldEdits::name(kind));
    });
    struct Case {
        const char* name;
        std::function<void()> act;
        // Expected in both lists, so an edit that was begun but not ended shows up as a
        // difference.
        std::vector<QString> heard;
    };
    const std::vector<Case> cases = {
        {"a background",
         [this] { feature<EditorField>().setBackground(QStringLiteral("field_pass")); },
         {QStringLiteral("background")}},
        // Switching the mode shows the field picture again, within the one edit.
        {"the black-and-white switch",
         [this] {
             // The switch sits in the options panel, which has to be open before it can be tapped.
             tap(QStringLiteral("optionsButton"));
             timeline.advance(250);
             tap(QStringLiteral("blackAndWhiteB"));
         },
         {QStringLiteral("blackAndWhite")}},
        {"an edit inside another",
         [&edits] {
             // The remove edit runs inside the clear edit and must not be heard, or an observer
             // would take one change for two.
             edits.edit(FieldEdit::clear, [&edits] { edits.edit(FieldEdit::remove, [] {}); });
         },
         {QStringLiteral("clear")}},
        {"no edit: a tool switch", [this] { tap(QStringLiteral("tLineB")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied before each act, so that what was heard belongs to this row.
        before.clear();
        after.clear();
        c.act();
        EXPECT_EQ(before, c.heard);
        EXPECT_EQ(after, c.heard);
    }
}

// If the editing state survived the exception, the next edit would count as nested and go
// unannounced, and heard would stay at 1 instead of 2.
TEST(FieldEdits, AChangeThatThrowsStillEndsItsEdit) {
    FieldEdits edits;
    int heard = 0;
    QObject::connect(&edits, &FieldEdits::aboutToEdit, [&heard](FieldEdit) { ++heard; });
    EXPECT_THROW(edits.edit(FieldEdit::move, [] { throw std::runtime_error("broken"); }),
                 std::runtime_error);
    EXPECT_FALSE(edits.isEditing());
    edits.edit(FieldEdit::move, [] {});
    EXPECT_EQ(heard, 2);
}

// Scripts and the fixture's control() look things up by name, so a missing or doubled name breaks
// them. The search goes through the whole tree of the editor's view.
TEST_F(EditorTest, EveryControlCarriesItsNameOnce) {
    open();
    const char* const names[] = {
        "background",     "topBar",          "bottomBar",     "playerBar",       "title",
        "optionsButton",  "playBookListB",   "playBookB",     "saveB",           "buttonReset",
        "buttonRun",      "mainMenuOptions", "normalLineB",   "tLineB",          "motionLineB",
        "shootLineB",     "zoneLineB",       "passModeB",     "playerSettingsB", "trash",
        "trashIcon",      "offenseB",        "defenseB",      "presetsB",        "lineMode",
        "lineModeSwitch", "attachNoteB",     "emailSharingB", "flipB",           "flipVert",
        "settingsB",      "blackAndWhiteB",  "chalkB",        "VantrelNetwork",  "VTContact",
        "helpB"};
    for (const char* name : names) EXPECT_EQ(named(QString::fromLatin1(name)).size(), 1u) << name;
}

TEST_F(EditorTest, WithChalkOpenPlayersStayUntouchable) {
    open();
    editor()->disableTouches();
    // While this is set, neither enableTouches() nor closing the panels may make players
    // touchable.
    editor()->setDrawingChalk(true);
    editor()->enableTouches();
    tap(512, 384);  // closing the panels enables touches where allowed
    EXPECT_FALSE(editor()->touchPlayers());
    editor()->setDrawingChalk(false);
    // After chalk has ended, the same tap on the field does enable touches.
    tap(512, 384);
    EXPECT_TRUE(editor()->touchPlayers());
}

// An object of the wrong kind in the list is skipped with a warning, and the ones after it are
// still handled.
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
    // Positions are counted from 1 in the message: the plain object has index 1 and is reported as
    // number 2.
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral("(W) Object number 2 is not a display object")});
}

TEST_F(EditorTest, TheSignupReminderShowsUnlessDeclinedOrSignedIn) {
    int reminders = 0;
    // Registered before the editor opens, because the reminder is asked for as the editor is
    // shown. The counter tells how many times the screen was made.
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
    // Going away and back makes a new editor, which decides afresh whether to remind.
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
    // Still 2, as the stored refusal kept the third editor from asking.
    EXPECT_EQ(reminders, 2);
}

TEST_F(EditorTest, HidingRemovesTheEditorAndStopsListening) {
    open();
    // A QPointer turns null when its object is destroyed, so it can show below that the editor was
    // deleted and not just taken off the list.
    QPointer<EditorScene> old = editor();
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    // The editor removed itself; a new one comes next time.
    EXPECT_EQ(scenes.getScene(QStringLiteral("editor")), nullptr);
    EXPECT_TRUE(old.isNull());
    send(QStringLiteral("showReadOnlyWarning"));  // nobody listens any more
    EXPECT_TRUE(alerts.shown().empty());
}

// The spinner and the message box live at the stage's top level and not in the editor's view, so
// they do not go away with that view and have to be removed separately.
TEST_F(EditorTest, AnEditorLeavesNothingOnTheStageWhenItGoes) {
    open();
    // Each is shown once and hidden again, to make sure that it exists before the editor goes.
    editor()->spinner()->show(true);
    editor()->spinner()->show(false);  // hidden, it waits at the stage's top level
    editor()->messageBox()->show(true);
    editor()->messageBox()->show(false);
    const int before = stage.root()->numChildren();
    // Without this the final count could pass merely because the helpers had not been put on the
    // stage.
    ASSERT_GE(before, 3);  // the editor's view, the box and the spinner
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    // Takes the screen in between off the stage too, so that contact_us alone accounts for the
    // last count.
    scenes.removeScene(QStringLiteral("how_to"));
    scenes.gotoScene(QStringLiteral("contact_us"));
    timeline.advance(600);
    // Only the screen now shown is left.
    EXPECT_EQ(stage.root()->numChildren(), 1);
}

// Buttons whose words are part of their pictures are listed under those words, so that a
// script can tap them by what the coach reads.
TEST_F(EditorTest, PictureButtonsAreListedUnderTheWordsTheyShow) {
    open();
    scenes.hideOverlay();  // the sign-up reminder
    timeline.advance(400);
    const std::pair<const char*, const char*> bars[] = {
        {"Route", "normalLineB"},      {"Block", "tLineB"},   {"Motion", "motionLineB"},
        {"Shoot", "shootLineB"},       {"Zone", "zoneLineB"}, {"Pass", "passModeB"},
        {"Player", "playerSettingsB"}, {"Trash", "trash"},    {"Run", "buttonRun"},
        {"Menu", "mainMenuOptions"}};
    for (const auto& [label, name] : bars) {
        const auto found = platform::findControl(stage, QString::fromLatin1(label));
        // Stops before the next line reads through an empty optional.
        ASSERT_TRUE(found.has_value()) << label;
        EXPECT_EQ(found->name, QLatin1String(name)) << label;
    }
    // These buttons belong to the options panel, so they are looked up after it has opened.
    tap(QStringLiteral("optionsButton"));
    timeline.advance(400);
    const std::pair<const char*, const char*> options[] = {
        {"Notes", "attachNoteB"},     {"Share Play", "emailSharingB"},
        {"Flip Left/Right", "flipB"}, {"Flip Up/Down", "flipVert"},
        {"Settings", "settingsB"},    {"Black & White", "blackAndWhiteB"},
        {"Chalk", "chalkB"}};
    for (const auto& [label, name] : options) {
        const auto found = platform::findControl(stage, QString::fromLatin1(label));
        ASSERT_TRUE(found.has_value()) << label;
        EXPECT_EQ(found->name, QLatin1String(name)) << label;
    }
    // Tapping by the words works the button.
    tap(platform::findControl(stage, QStringLiteral("Settings"))->object);
    timeline.advance(600);
    EXPECT_TRUE(editor()->dumpState()["settingsWindow"]["open"].get<bool>());
}
