/*
 * Presses the editor's toolbar switches by name and checks what follows: the current tool, the
 * switch states, the bars and panels shown, the greying and the alerts. Each test opens the editor
 * through the fixture before it looks anything up. Tests that check notifications call record()
 * ahead of open() and clear the collected moments just before the step under test. Panel slides
 * and scene changes run on the fixture's timeline, so a test has to advance it before it reads a
 * final position or uses the new scene.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "scenes/editor/toolbar.h"

using platform::DisplayObject;
using platform::widgets::Switch;

namespace {

// One row of the tool table: the presses made from a state without a tool, and the state expected
// after the last of them. Intermediate states are not checked, so a toggle is covered by a pair of
// rows, one with a single press and one with the same press twice.
struct ToolCase {
    const char* name;
    std::vector<const char*> presses;  // switch names, in order
    // Empty means no tool. Pass mode expects it empty too, because that mode is reported by its
    // own flag and not as a tool.
    std::optional<QString> currentTool;
    // True in the rows that end on a route tool or on player settings; palettes, the trash and
    // pass mode leave it false.
    bool drawing;
    bool passMode;
    // A pressed switch missing from this list must be off, so an empty list demands that all the
    // pressed ones are off.
    std::vector<const char*> on;  // the switches on afterwards (of those pressed)
};

}  // namespace

TEST_F(EditorTest, ToolSwitchesFollowTheToolTable) {
    const std::vector<ToolCase> cases = {
        {"route tool", {"tLineB"}, QStringLiteral("tLine"), true, false, {"tLineB"}},
        {"route tool off again", {"tLineB", "tLineB"}, std::nullopt, false, false, {}},
        {"another route tool",
         {"tLineB", "zoneLineB"},
         QStringLiteral("zoneLine"),
         true,
         false,
         {"zoneLineB"}},
        {"player settings",
         {"playerSettingsB"},
         QStringLiteral("playerSettings"),
         true,
         false,
         {"playerSettingsB"}},
        {"pass mode", {"passModeB"}, std::nullopt, false, true, {"passModeB"}},
        {"pass mode off again", {"passModeB", "passModeB"}, std::nullopt, false, false, {}},
        {"pass mode leaves a route tool",
         {"normalLineB", "passModeB"},
         std::nullopt,
         false,
         true,
         {"passModeB"}},
        {"palette", {"offenseB"}, QStringLiteral("offense"), false, false, {"offenseB"}},
        {"palette second press", {"offenseB", "offenseB"}, std::nullopt, false, false, {}},
        {"palette to palette",
         {"offenseB", "defenseB"},
         QStringLiteral("defense"),
         false,
         false,
         {"defenseB"}},
        {"trash", {"trash"}, QStringLiteral("trashCan"), false, false, {"trash"}},
        {"route tool ends pass mode",
         {"passModeB", "shootLineB"},
         QStringLiteral("shootLine"),
         true,
         false,
         {"shootLineB"}},
    };
    // One editor serves all the rows, so a row must not depend on what the one before it left
    // behind.
    open();
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no tool.
        editor()->resetTool();
        for (const char* name : c.presses) tap(QString::fromLatin1(name));
        const ToolState& tool = editor()->toolState();
        EXPECT_EQ(tool.currentTool, c.currentTool);
        EXPECT_EQ(tool.drawing, c.drawing);
        EXPECT_EQ(tool.passMode, c.passMode);
        // Walks the presses, not the expected list, so that switches which had to go off are
        // checked as well. For tLineB then zoneLineB, with only zoneLineB listed, the first must
        // be off and the second on. A name pressed twice is simply checked twice.
        for (const char* name : c.presses) {
            // The names are compared as text; comparing the char pointers would depend on whether
            // equal literals share an address.
            const bool expected = std::find_if(c.on.begin(), c.on.end(), [name](const char* on) {
                                      return QLatin1String(on) == QLatin1String(name);
                                  }) != c.on.end();
            EXPECT_EQ(switchNamed(QString::fromLatin1(name))->isOn(), expected) << name;
        }
    }
}

TEST_F(EditorTest, ResetToolTellsTheFeaturesWhichToolWasLeft) {
    record();
    open();
    tap(QStringLiteral("zoneLineB"));
    // Drops what opening and the tap recorded, so the exact comparison below covers the reset
    // alone.
    moments.clear();
    editor()->resetTool();
    // The notification names the tool that was current before the reset, although the state read
    // afterwards holds none.
    EXPECT_EQ(moments, std::vector<QString>{QStringLiteral("recorder toolReset from zoneLine")});
    EXPECT_EQ(editor()->toolState().currentTool, std::nullopt);
    EXPECT_FALSE(switchNamed(QStringLiteral("zoneLineB"))->isOn());
}

TEST_F(EditorTest, PalettesShowTheirBarAndTheTrashItsOwn) {
    open();
    // Both bars are looked up once and read again after each press, so the test relies on them
    // being shown and hidden rather than rebuilt.
    auto* trashBar = editor()->layer(EditorLayer::trashOptionsBar);
    DisplayObject* playerBar = control(QStringLiteral("playerBar"));
    tap(QStringLiteral("defenseB"));
    EXPECT_TRUE(playerBar->isVisible());
    EXPECT_FALSE(trashBar->isVisible());
    tap(QStringLiteral("trash"));
    EXPECT_FALSE(playerBar->isVisible());
    EXPECT_TRUE(trashBar->isVisible());
    EXPECT_FALSE(switchNamed(QStringLiteral("defenseB"))->isOn());
    // A second press of the same switch puts the tool away and takes its bar with it.
    tap(QStringLiteral("trash"));
    EXPECT_FALSE(trashBar->isVisible());
    EXPECT_EQ(editor()->toolState().currentTool, std::nullopt);
}

// Closing the panels hides the palette's bar but does not reset the tool, so a switch that is on
// does not prove that its bar is visible.
TEST_F(EditorTest, ClosingPanelsLeavesThePaletteSwitchOn) {
    open();
    DisplayObject* playerBar = control(QStringLiteral("playerBar"));
    Switch* offense = switchNamed(QStringLiteral("offenseB"));
    tap(offense);
    // Without a bar that was visible first, finding it hidden after the tap on the field would
    // prove nothing.
    ASSERT_TRUE(playerBar->isVisible());
    tap(512, 384);  // the empty field
    EXPECT_FALSE(playerBar->isVisible());
    EXPECT_TRUE(offense->isOn());
    EXPECT_EQ(editor()->toolState().currentTool, QStringLiteral("offense"));
    // The next press only switches it off, the one after shows the palette again.
    tap(offense);
    EXPECT_FALSE(offense->isOn());
    EXPECT_FALSE(playerBar->isVisible());
    tap(offense);
    EXPECT_TRUE(playerBar->isVisible());
}

TEST_F(EditorTest, ToolPressesRewindARunFirst) {
    record();
    open();
    moments.clear();
    // One switch of each kind: a route tool, pass mode, the presets and the trash. Each press must
    // bring exactly one rewind in total of four; other moments recorded in between are not
    // counted.
    for (const char* name : {"normalLineB", "passModeB", "presetsB", "trash"})
        tap(QString::fromLatin1(name));
    EXPECT_EQ(std::count(moments.begin(), moments.end(), QStringLiteral("recorder rewind")), 4);
}

TEST_F(EditorTest, PlayerSettingsHidesStraightLinesAndARouteToolShowsThemAgain) {
    open();
    DisplayObject* lineMode = control(QStringLiteral("lineMode"));
    tap(QStringLiteral("normalLineB"));
    EXPECT_TRUE(lineMode->isVisible());
    tap(QStringLiteral("lineModeSwitch"));
    EXPECT_TRUE(feature<Toolbar>().straightLineMode());
    tap(QStringLiteral("playerSettingsB"));
    EXPECT_FALSE(lineMode->isVisible());
    tap(QStringLiteral("motionLineB"));
    EXPECT_TRUE(lineMode->isVisible());
    // The mode outlives the hiding of its control: it was switched on under the first route tool
    // and is still on after player settings and the change to another route tool.
    EXPECT_EQ(editor()->dumpState()["tools"]["straightLineMode"], true);
    EXPECT_EQ(editor()->toolState().currentTool, QStringLiteral("motionLine"));
}

TEST_F(EditorTest, SidePanelsSlideInAndPushEachOtherOut) {
    open();
    // The panels are reached as the parents of a control that sits in each.
    DisplayObject* options = control(QStringLiteral("attachNoteB"))->parent();
    DisplayObject* menu = control(QStringLiteral("VTContact"))->parent();
    Switch* optionsButton = switchNamed(QStringLiteral("optionsButton"));
    Switch* menuButton = switchNamed(QStringLiteral("mainMenuOptions"));
    // The options panel starts at -201, one unit beyond the -200 where it comes to rest once it
    // has been closed.
    EXPECT_DOUBLE_EQ(options->x(), -201);
    EXPECT_DOUBLE_EQ(options->alpha(), 0);
    EXPECT_DOUBLE_EQ(menu->x(), 200);
    tap(optionsButton);
    // After 100 ms the panel must be strictly between its two ends, which shows that it slides and
    // does not jump; 220 ms in all bring it to rest.
    timeline.advance(100);
    EXPECT_GT(options->x(), -200);
    EXPECT_LT(options->x(), 0);
    timeline.advance(120);
    EXPECT_DOUBLE_EQ(options->x(), 0);
    EXPECT_TRUE(optionsButton->isOn());
    EXPECT_FALSE(editor()->touchPlayers());
    EXPECT_EQ(editor()->panels().openPanels(), QStringList{QStringLiteral("optionsPanel")});

    // Opening one side panel closes the other, so a single advance has to cover both slides.
    tap(menuButton);
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(options->x(), -200);
    EXPECT_FALSE(optionsButton->isOn());
    EXPECT_DOUBLE_EQ(menu->x(), 0);
    EXPECT_TRUE(menuButton->isOn());

    tap(menuButton);
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(menu->x(), 200);
    // Players can be touched again only once the last panel is closed, not when one panel replaces
    // another.
    EXPECT_TRUE(editor()->touchPlayers());
    EXPECT_TRUE(editor()->panels().openPanels().isEmpty());
}

TEST_F(EditorTest, ReadOnlyGreysTheEditingControlsAndRefusesEdits) {
    record();
    open();
    tap(QStringLiteral("tLineB"));
    ASSERT_EQ(editor()->toolState().currentTool, QStringLiteral("tLine"));
    moments.clear();
    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", false}});
    // The order counts here: the tool is reset first, then the features hear of the read-only
    // state, then touches go off.
    EXPECT_EQ(moments, (std::vector<QString>{QStringLiteral("recorder toolReset from tLine"),
                                             QStringLiteral("recorder read-only"),
                                             QStringLiteral("recorder touches off")}));
    EXPECT_TRUE(storage->playbooks.isReadOnlyPlaybook());
    EXPECT_EQ(editor()->toolState().currentTool, std::nullopt);
    EXPECT_FALSE(switchNamed(QStringLiteral("tLineB"))->isOn());
    for (const char* name : {"emailSharingB", "flipB", "flipVert", "settingsB", "trash", "presetsB",
                             "passModeB", "zoneLineB"})
        EXPECT_DOUBLE_EQ(control(QString::fromLatin1(name))->alpha(), 0.5) << name;
    // Controls that do not edit the play keep their full alpha, so the options panel can still be
    // opened.
    EXPECT_DOUBLE_EQ(control(QStringLiteral("attachNoteB"))->alpha(), 1);
    EXPECT_DOUBLE_EQ(control(QStringLiteral("optionsButton"))->alpha(), 1);

    // Switches spring back off and leave no tool.
    for (const char* name : {"normalLineB", "passModeB", "offenseB", "trash"}) {
        tap(QString::fromLatin1(name));
        EXPECT_FALSE(switchNamed(QString::fromLatin1(name))->isOn()) << name;
    }
    EXPECT_EQ(editor()->toolState().currentTool, std::nullopt);
    EXPECT_FALSE(editor()->toolState().passMode);
    EXPECT_FALSE(control(QStringLiteral("playerBar"))->isVisible());
    // The field's players stay untouchable while read-only.
    tap(512, 384);
    EXPECT_FALSE(editor()->touchPlayers());

    // Flipping is refused with the read-only alert.
    tap(QStringLiteral("optionsButton"));
    // Lets the options panel finish its slide before the flip controls are tapped.
    timeline.advance(250);
    tap(QStringLiteral("flipB"));
    tap(QStringLiteral("flipVert"));
    // One alert for each of the two flips. This is an assertion because the lines below index into
    // the list.
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_EQ(alerts.shown()[0].text, QStringLiteral("Plays cannot be modified."));
    EXPECT_EQ(alerts.shown()[0].buttons, QStringList{QStringLiteral("Ok")});

    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", true}});
    EXPECT_DOUBLE_EQ(control(QStringLiteral("flipB"))->alpha(), 1);
    EXPECT_FALSE(editor()->touchPlayers());  // until the next closing of panels
    tap(QStringLiteral("flipVert"));
    // Still two alerts: the flip made after editing was allowed again added none.
    EXPECT_EQ(alerts.shown().size(), 2u);
    // The tap on the empty field closes the panels, and that closing turns the touches back on.
    tap(512, 384);
    EXPECT_TRUE(editor()->touchPlayers());
}

TEST_F(EditorTest, ThePlayBooksSwitchClosesThePanelsAndTurnsOffOnTheNextPress) {
    open();
    Switch* plays = switchNamed(QStringLiteral("playBookB"));
    Switch* playbooks = switchNamed(QStringLiteral("playBookListB"));
    tap(plays);  // the plays list, which the playbook list closes
    ASSERT_TRUE(plays->isOn());
    tap(playbooks);
    EXPECT_TRUE(playbooks->isOn());
    EXPECT_FALSE(plays->isOn());
    EXPECT_FALSE(editor()->touchPlayers());
    // The list holds the playbook list alone, so the plays list has really been closed and not
    // just had its switch turned off.
    EXPECT_EQ(editor()->panels().openPanels(), QStringList{QStringLiteral("playbookList")});
    tap(playbooks);
    EXPECT_FALSE(playbooks->isOn());
    EXPECT_TRUE(editor()->panels().openPanels().isEmpty());
}

TEST_F(EditorTest, WhileARunIsActiveResetTakesTheSaveSwitchsPlace) {
    record();
    open();
    DisplayObject* reset = control(QStringLiteral("buttonReset"));
    DisplayObject* save = control(QStringLiteral("saveB"));
    EXPECT_FALSE(reset->isVisible());
    EXPECT_DOUBLE_EQ(save->alpha(), 1);
    EXPECT_EQ(reset->x(), save->x());
    // Called directly, so the swap of the controls is tested without starting a run.
    feature<Toolbar>().showRunControls(true);
    EXPECT_TRUE(reset->isVisible());
    // The save switch gives way through its alpha while reset uses its visibility, so each has to
    // be checked by its own property.
    EXPECT_DOUBLE_EQ(save->alpha(), 0);
    moments.clear();
    tap(reset);
    EXPECT_EQ(moments, std::vector<QString>{QStringLiteral("recorder rewind")});
    feature<Toolbar>().showRunControls(false);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_DOUBLE_EQ(save->alpha(), 1);
}

TEST_F(EditorTest, SaveRunAndTheMainMenuKeepTheirPlacesWithoutOverlapping) {
    open();
    Switch* save = switchNamed(QStringLiteral("saveB"));
    Switch* run = switchNamed(QStringLiteral("buttonRun"));
    Switch* menu = switchNamed(QStringLiteral("mainMenuOptions"));
    EXPECT_DOUBLE_EQ(save->x(), 785);
    EXPECT_DOUBLE_EQ(run->x(), 875);
    EXPECT_DOUBLE_EQ(menu->x(), 1024 - 60);
    // The Run picture's body is 70 wide; its neighbours end before it.
    EXPECT_LE(save->contentBounds().right(), run->x() - 35);
    EXPECT_GE(menu->contentBounds().left(), run->x() + 35);
    EXPECT_LE(menu->contentBounds().right(), 1024);
    // The Save icon, 40 left of the centre, lies on the switch.
    EXPECT_TRUE(save->contentBounds().contains(save->x() - 47, save->y()));
    // A tap just inside each neighbour's edge reaches that neighbour, not the Run switch.
    tap(save->contentBounds().right() - 2, save->y());
    EXPECT_TRUE(save->isOn());
    tap(menu->contentBounds().left() + 2, menu->y());
    EXPECT_TRUE(menu->isOn());
}

TEST_F(EditorTest, ANewEditorOverAReadOnlyPlaybookStartsGreyed) {
    open();
    // Shared read-only on the service: loading the session play checks the registry too.
    const PlaybookRow row = *storage->registry.row(*storage->playbooks.activeId());
    storage->registry.registerRow({.filename = row.filename,
                                   .friendlyName = row.friendlyName,
                                   .updatedAt = row.updatedAt,
                                   .owner = QStringLiteral("coach"),
                                   .synchronised = true,
                                   .networkId = 5,
                                   .shared = true,
                                   .readOnly = true});
    // Looked up by the old id: the registration must have updated the active playbook's own row
    // for the rest of the test to mean anything.
    ASSERT_TRUE(storage->registry.row(row.id)->readOnly);
    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", false}});
    // Leaving for another scene and coming back creates the editor anew; each advance lets the
    // transition finish.
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    scenes.gotoScene(QStringLiteral("editor"));
    timeline.advance(600);
    ASSERT_NE(editor(), nullptr);
    // No edit message was sent since the scene came back, so the new editor has to find the
    // read-only state by itself.
    EXPECT_DOUBLE_EQ(control(QStringLiteral("tLineB"))->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(control(QStringLiteral("flipB"))->alpha(), 0.5);
    EXPECT_FALSE(editor()->touchPlayers());
}
