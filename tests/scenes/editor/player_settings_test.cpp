/*
 * Works the player settings panel, the trash bar and the touch handling of the editor the way a
 * finger and a keyboard would, then checks the player, the field and the alerts. Setup opens the
 * editor with one quarterback at (500, 450), and the tests act on that player through tools, taps
 * and drags. The panel and its label field appear after a tap on the player with the settings
 * tool, so tests look them up by name after letting the timeline run.
 */
#include <gtest/gtest.h>

#include "field_fixture.h"
#include "platform/text_input.h"
#include "scenes/editor/field.h"
#include "scenes/editor/player_settings.h"
#include "scenes/editor/trash_bar.h"

using platform::TextField;

struct SettingsTest : FieldTest {
    // The field holds this player. Once a test has cleared the field, the pointer must not be used
    // again.
    FieldPlayer* player = nullptr;

    // The base setup has to come first, because open() and place() work on what it prepares.
    void SetUp() override {
        FieldTest::SetUp();
        open();
        player = place("QB", "offense", 500, 450);
    }
    // Opens the player's settings as the player-settings tool does.
    TextField* openSettings() {
        // Starting from no tool makes the result independent of what the test had selected before.
        editor()->resetTool();
        tap(QStringLiteral("playerSettingsB"));
        tap(player);
        timeline.advance(100);
        const std::vector<platform::DisplayObject*> fields = named(QStringLiteral("playerLabel"));
        // Null means that the panel did not open, or that the object of that name is not a text
        // field. The black and white test counts on this.
        return fields.empty() ? nullptr : qobject_cast<TextField*>(fields.front());
    }
};

TEST_F(SettingsTest, LabelsOfSixteenCharactersAreAppliedLongerOnesRefused) {
    struct Case {
        const char* name;
        QString label;
        bool accepted;
    };
    // Length is counted in characters, not in storage units. The last of the 16-letter cases takes
    // 32 UTF-16 units, so a check of QString::size() would wrongly refuse it.
    const std::vector<Case> cases = {
        {"16 letters", QStringLiteral("ABCDEFGHIJKLMNOP"), true},
        {"17 letters", QStringLiteral("ABCDEFGHIJKLMNOPQ"), false},
        // 16 characters of two bytes each in UTF-8, and of two UTF-16 units each.
        {"16 accented letters", QString::fromUtf8("éééééééééééééééé"), true},
        {"16 letters outside the basic plane", QString::fromUtf8("𝔸").repeated(16), true},
        {"empty", QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from "Old", so a refused label can be seen to leave the earlier one in
        // place.
        players().setLabel(*player, QStringLiteral("Old"));
        // Alerts pile up over the loop, so each case compares with the count it started from.
        const size_t alertsBefore = alerts.shown().size();
        TextField* field = openSettings();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QStringLiteral("Old"));
        field->setText(c.label);
        field->submit();
        timeline.advance(300);
        EXPECT_EQ(player->name, c.accepted ? c.label : QStringLiteral("Old"));
        // The name and the text drawn on the field are separate values and have to change
        // together.
        EXPECT_EQ(player->label->text(), player->name);
        EXPECT_EQ(alerts.shown().size(), alertsBefore + (c.accepted ? 0 : 1));
        if (!c.accepted) {
            EXPECT_EQ(alerts.shown().back().text,
                      QStringLiteral("The player label cannot be longer than 16 characters."));
        }
        // The panel closed either way.
        EXPECT_FALSE(feature<PlayerSettings>().isOpen());
        EXPECT_TRUE(named(QStringLiteral("playerLabel")).empty());
    }
}

TEST_F(SettingsTest, ARefusedCharacterIsCutWhereItWasTyped) {
    TextField* field = openSettings();
    ASSERT_NE(field, nullptr);
    // Giving the field the keyboard is what makes the panel rise; submitting below brings it back
    // to 0.
    stage.setKeyboardFocus(field);
    timeline.advance(300);
    // The panel rose clear of the keyboard.
    EXPECT_EQ(control(QStringLiteral("playerSettingsPanel"))->y(), -PlayerSettings::kLift);
    field->type(QStringLiteral("Joe"));
    // The apostrophe is taken out again and leaves "Joe". The next letter then lands at the end,
    // which gives "Joel" without a second alert.
    field->type(QStringLiteral("'"));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Bad character used!"));
    EXPECT_EQ(field->text(), QStringLiteral("Joe"));
    field->type(QStringLiteral("l"));
    EXPECT_EQ(alerts.shown().size(), 1u);
    field->submit();
    timeline.advance(300);
    EXPECT_EQ(player->name, QStringLiteral("Joel"));
    EXPECT_EQ(control(QStringLiteral("playerSettingsPanel"))->y(), 0);
}

TEST_F(SettingsTest, ColourCirclesPaintThePlayerOrItsRoutes) {
    openSettings();
    // The player has no route yet, so there is nothing to colour and an alert says so.
    tap(QStringLiteral("routeColor red"));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("No Route"));
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("This player does not have a route to change."));
    tap(QStringLiteral("playerColor blue"));
    const QString blue = colorText(*color::getColor(QStringLiteral("blue")));
    EXPECT_EQ(colorText(player->color), blue);
    const Json selected = editor()->dumpState()["playerSettings"]["selected"];
    EXPECT_EQ(selected["playerColor"], Json(blue));
    // Without a route the key is missing altogether; it is not present with an empty value.
    EXPECT_FALSE(selected.contains("routeColor"));

    tap(QStringLiteral("psCloseB"));
    tap(QStringLiteral("normalLineB"));
    // The drag starts on the player with a line tool selected, so it draws a route for it and does
    // not move it.
    drag(player, {{500, 380}, {500, 330}});
    openSettings();
    // Opening marks the player's colour and its route's.
    EXPECT_EQ(editor()->dumpState()["playerSettings"]["selected"]["playerColor"], Json(blue));
    tap(QStringLiteral("routeColor green"));
    const QString green = colorText(*color::getColor(QStringLiteral("green")));
    EXPECT_EQ(field()[0]["routes"][0]["color"], Json(green));
    // The colour is kept on the route and on the player as well, so both are checked.
    EXPECT_EQ(field()[0]["routeColor"], Json(green));
}

TEST_F(SettingsTest, BlackAndWhiteRefusesThePlayerSettings) {
    feature<EditorField>().setBlackAndWhite(true);
    // The tap goes through as usual, but no label field appears, so the helper returns null.
    EXPECT_EQ(openSettings(), nullptr);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().back().text,
              QStringLiteral("Player Settings is disabled when the 'Black & White' setting is "
                             "enabled."));
    EXPECT_FALSE(feature<PlayerSettings>().isOpen());
}

TEST_F(SettingsTest, TheTrashBarsRoutesButtonKeepsThePlayers) {
    FieldPlayer* lb = place("LB", "defense", 500, 300);
    // The line tool stays selected after a drag, so one tap on it serves for both routes.
    tap(QStringLiteral("normalLineB"));
    drag(player, {{500, 380}, {500, 330}});
    drag(lb, {{560, 300}, {600, 300}});
    editor()->resetTool();
    tap(QStringLiteral("trash"));
    tap(QStringLiteral("deleteOffenseRoutes"));
    ASSERT_EQ(field().size(), 2u);
    EXPECT_TRUE(field()[0]["routes"].empty());
    // The dump lists the offense first, so index 1 is the linebacker, whose route has to survive.
    EXPECT_EQ(field()[1]["routes"].size(), 1u);
    tap(QStringLiteral("deleteAllPlayers"));
    EXPECT_TRUE(field().empty());
    // Deleting the players must also take their drawn routes off the layer, which the dump of the
    // field would not show.
    EXPECT_EQ(editor()->layer(EditorLayer::defensiveRoutes)->numChildren(), 0);
}

TEST_F(SettingsTest, TouchesThatSkipAPhaseChangeNothingAndBreakNothing) {
    struct Case {
        const char* name;
        // The tools are tapped in this order; an empty list leaves the editor with no tool.
        std::vector<const char*> tools;
    };
    const std::vector<Case> cases = {
        {"no tool", {}},
        {"freehand", {"normalLineB"}},
        {"straight lines", {"tLineB", "lineModeSwitch"}},
        {"player settings", {"playerSettingsB"}},
        {"trash", {"trash"}},
    };
    platform::TouchDispatcher& touches = stage.touches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor()->resetTool();
        // The switch can still be on from the straight lines case, even after resetTool. It is
        // turned off the way that case turned it on, with the line tool selected first.
        if (switchNamed(QStringLiteral("lineModeSwitch"))->isOn()) {
            tap(QStringLiteral("tLineB"));
            tap(QStringLiteral("lineModeSwitch"));
            editor()->resetTool();
        }
        for (const char* tool : c.tools) tap(QLatin1String(tool));
        const Json before = field();
        // The timeline stands still during these four calls, so their times are set by hand, 10
        // apart.
        const double t = timeline.now();
        // A move and an end without a start, then a cancel without either.
        touches.moved(7, 500, 450, t);
        touches.moved(7, 300, 300, t + 10);
        touches.ended(7, 300, 300, t + 20);
        touches.cancelled(8, 500, 450, t + 30);
        timeline.advance(300);
        EXPECT_EQ(field(), before);
        // A cancel in the middle of a drag leaves the player where the finger was, clamped.
        touches.began(9, 500, 450, timeline.now());
        // The finger jumps to y 800, which lies past the limit of 700 that the player is held to.
        touches.moved(9, 520, 800, timeline.now() + 10);
        touches.cancelled(9, 520, 800, timeline.now() + 20);
        timeline.advance(300);
        EXPECT_LE(player->y(), 700);
        // An end for a touch that was already cancelled has to be ignored too.
        touches.ended(9, 520, 800, timeline.now());
        timeline.advance(300);
        // Back where it began for the next case.
        player->setPosition(500, 450);
        // A case may leave its panel or tool open, which would catch the taps of the next one.
        editor()->closePanels();
        editor()->resetTool();
    }
    // The trash was among the tools, so this also shows that no stray touch deleted the player or
    // added another.
    EXPECT_EQ(field().size(), 1u);
}

TEST_F(SettingsTest, AShakeWhileTheSettingsAreOpenClosesThem) {
    ASSERT_NE(openSettings(), nullptr);
    // The shake empties the field, so the panel loses the very player it was showing.
    appEvents.shake();
    timeline.advance(300);
    EXPECT_TRUE(field().empty());
    EXPECT_FALSE(feature<PlayerSettings>().isOpen());
    EXPECT_TRUE(named(QStringLiteral("playerLabel")).empty());
    // The panel object is still there to be found but hidden, whereas its label field is gone.
    EXPECT_FALSE(control(QStringLiteral("playerSettingsPanel"))->isVisible());
    EXPECT_TRUE(editor()->touchPlayers());
}
