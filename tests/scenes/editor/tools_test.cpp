#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "scenes/editor/toolbar.h"

using platform::widgets::Switch;

namespace {

struct ToolCase {
    const char* name;
    std::vector<const char*> presses;  // switch identifiers, in order
    std::optional<QString> currentTool;
    bool drawing;
    bool passMode;
    std::vector<const char*> on;  // the switches on afterwards (of those pressed)
};

Switch* switchNamed(EditorControls& c, const QString& id) {
    for (Switch* s :
         {c.normalLineB.data(), c.tLineB.data(), c.motionLineB.data(), c.shootLineB.data(),
          c.zoneLineB.data(), c.passModeB.data(), c.playerSettingsB.data(), c.trash.data(),
          c.offenseB.data(), c.defenseB.data(), c.presetsB.data()})
        if (s->id() == id) return s;
    return nullptr;
}

}  // namespace

TEST_F(EditorTest, ToolSwitchesFollowTheToolTable) {
    const std::vector<ToolCase> cases = {
        {"route tool", {"tLine"}, QStringLiteral("tLine"), true, false, {"tLine"}},
        {"route tool off again", {"tLine", "tLine"}, std::nullopt, false, false, {}},
        {"another route tool",
         {"tLine", "zoneLine"},
         QStringLiteral("zoneLine"),
         true,
         false,
         {"zoneLine"}},
        {"player settings",
         {"playerSettings"},
         QStringLiteral("playerSettings"),
         true,
         false,
         {"playerSettings"}},
        {"pass mode", {"passMode"}, std::nullopt, false, true, {"passMode"}},
        {"pass mode off again", {"passMode", "passMode"}, std::nullopt, false, false, {}},
        {"pass mode leaves a route tool",
         {"normalLine", "passMode"},
         std::nullopt,
         false,
         true,
         {"passMode"}},
        {"palette", {"offense"}, QStringLiteral("offense"), false, false, {"offense"}},
        {"palette second press", {"offense", "offense"}, std::nullopt, false, false, {}},
        {"palette to palette",
         {"offense", "defense"},
         QStringLiteral("defense"),
         false,
         false,
         {"defense"}},
        {"trash", {"trashCan"}, QStringLiteral("trashCan"), false, false, {"trashCan"}},
        {"route tool ends pass mode",
         {"passMode", "shootLine"},
         QStringLiteral("shootLine"),
         true,
         false,
         {"shootLine"}},
    };
    std::vector<bool> passes;  // what the pass manager was told, per case
    open();
    editor()->hooks.togglePassingMode = [&passes](bool on) { passes.push_back(on); };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no tool.
        editor()->tools().resetTool();
        passes.clear();
        for (const char* id : c.presses) tap(switchNamed(controls(), QString::fromLatin1(id)));
        EXPECT_EQ(state().currentTool, c.currentTool);
        EXPECT_EQ(state().drawing, c.drawing);
        EXPECT_EQ(state().passMode, c.passMode);
        EXPECT_EQ(passes.empty() ? false : passes.back(), c.passMode);
        for (const char* id : c.presses) {
            const bool expected = std::find_if(c.on.begin(), c.on.end(), [id](const char* on) {
                                      return QLatin1String(on) == QLatin1String(id);
                                  }) != c.on.end();
            EXPECT_EQ(switchNamed(controls(), QString::fromLatin1(id))->isOn(), expected) << id;
        }
    }
}

TEST_F(EditorTest, PalettesShowTheirBarAndTheTrashItsOwn) {
    open();
    std::vector<QString> filled;
    editor()->hooks.fillPalette = [&filled](const QString& list) { filled.push_back(list); };
    auto* trashBar = editor()->layer(EditorScene::Layer::trashOptionsBar);
    tap(controls().defenseB);
    EXPECT_TRUE(controls().playerBar->isVisible());
    EXPECT_FALSE(trashBar->isVisible());
    EXPECT_EQ(filled, std::vector<QString>{QStringLiteral("defense")});
    tap(controls().trash);
    EXPECT_FALSE(controls().playerBar->isVisible());
    EXPECT_TRUE(trashBar->isVisible());
    EXPECT_FALSE(controls().defenseB->isOn());
    tap(controls().trash);
    EXPECT_FALSE(trashBar->isVisible());
    EXPECT_EQ(state().currentTool, std::nullopt);
}

TEST_F(EditorTest, ClosingPanelsLeavesThePaletteSwitchOn) {
    open();
    int filled = 0;
    editor()->hooks.fillPalette = [&filled](const QString&) { ++filled; };
    tap(controls().offenseB);
    ASSERT_TRUE(controls().playerBar->isVisible());
    tap(512, 384);  // the empty field
    EXPECT_FALSE(controls().playerBar->isVisible());
    EXPECT_TRUE(controls().offenseB->isOn());
    EXPECT_EQ(state().currentTool, QStringLiteral("offense"));
    // The next press only switches it off, the one after shows the palette again.
    tap(controls().offenseB);
    EXPECT_FALSE(controls().offenseB->isOn());
    EXPECT_FALSE(controls().playerBar->isVisible());
    EXPECT_EQ(filled, 1);
    tap(controls().offenseB);
    EXPECT_TRUE(controls().playerBar->isVisible());
    EXPECT_EQ(filled, 2);
}

TEST_F(EditorTest, ToolPressesRewindARunFirst) {
    open();
    int rewinds = 0;
    editor()->hooks.rewindPlay = [&rewinds] { ++rewinds; };
    for (Switch* s : {controls().normalLineB.data(), controls().passModeB.data(),
                      controls().presetsB.data(), controls().trash.data()})
        tap(s);
    EXPECT_EQ(rewinds, 4);
}

TEST_F(EditorTest, PlayerSettingsHidesStraightLinesAndARouteToolShowsThemAgain) {
    open();
    tap(controls().normalLineB);
    EXPECT_TRUE(controls().lineMode->isVisible());
    tap(controls().lineModeSwitch);
    EXPECT_TRUE(editor()->editorConfig.straightLineMode);
    tap(controls().playerSettingsB);
    EXPECT_FALSE(controls().lineMode->isVisible());
    tap(controls().motionLineB);
    EXPECT_TRUE(controls().lineMode->isVisible());
    EXPECT_TRUE(editor()->editorConfig.straightLineMode);
    EXPECT_EQ(state().currentTool, QStringLiteral("motionLine"));
}

TEST_F(EditorTest, SidePanelsSlideInAndPushEachOtherOut) {
    open();
    auto* options = controls().optionsPanel.data();
    auto* menu = controls().mainMenuPanel.data();
    EXPECT_DOUBLE_EQ(options->x(), -201);
    EXPECT_DOUBLE_EQ(options->alpha(), 0);
    EXPECT_DOUBLE_EQ(menu->x(), 200);
    tap(controls().optionsButton);
    timeline.advance(100);
    EXPECT_GT(options->x(), -200);
    EXPECT_LT(options->x(), 0);
    timeline.advance(120);
    EXPECT_DOUBLE_EQ(options->x(), 0);
    EXPECT_TRUE(controls().optionsButton->isOn());
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);
    EXPECT_EQ(editor()->panels.openPanels(), QStringList{QStringLiteral("optionsPanel")});

    tap(controls().mainMenuOptions);
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(options->x(), -200);
    EXPECT_FALSE(controls().optionsButton->isOn());
    EXPECT_DOUBLE_EQ(menu->x(), 0);
    EXPECT_TRUE(controls().mainMenuOptions->isOn());

    tap(controls().mainMenuOptions);
    timeline.advance(250);
    EXPECT_DOUBLE_EQ(menu->x(), 200);
    EXPECT_TRUE(editor()->editorConfig.touchPlayers);
    EXPECT_TRUE(editor()->panels.openPanels().isEmpty());
}

TEST_F(EditorTest, OpeningASideMenuPausesAPlayingRun) {
    open();
    int toggles = 0;
    editor()->hooks.toggleRun = [&toggles] { ++toggles; };
    state().playRunning = true;
    state().pause = false;
    tap(controls().optionsButton);
    EXPECT_EQ(toggles, 1);
    state().pause = true;  // paused runs stay paused
    tap(controls().optionsButton);
    tap(controls().mainMenuOptions);
    EXPECT_EQ(toggles, 1);
}

TEST_F(EditorTest, ReadOnlyGreysTheEditingControlsAndRefusesEdits) {
    open();
    tap(controls().tLineB);
    ASSERT_EQ(state().currentTool, QStringLiteral("tLine"));
    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", false}});
    EXPECT_TRUE(storage->playbooks.isReadOnlyPlaybook());
    EXPECT_EQ(state().currentTool, std::nullopt);
    EXPECT_FALSE(controls().tLineB->isOn());
    for (platform::DisplayObject* control :
         {(platform::DisplayObject*)controls().emailSharingB,
          (platform::DisplayObject*)controls().flipB, (platform::DisplayObject*)controls().flipVert,
          (platform::DisplayObject*)controls().settingsB,
          (platform::DisplayObject*)controls().trash, (platform::DisplayObject*)controls().presetsB,
          (platform::DisplayObject*)controls().passModeB,
          (platform::DisplayObject*)controls().zoneLineB})
        EXPECT_DOUBLE_EQ(control->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(controls().attachNoteB->alpha(), 1);
    EXPECT_DOUBLE_EQ(controls().optionsButton->alpha(), 1);

    // Switches spring back off and leave no tool.
    for (Switch* s : {controls().normalLineB.data(), controls().passModeB.data(),
                      controls().offenseB.data(), controls().trash.data()}) {
        tap(s);
        EXPECT_FALSE(s->isOn());
    }
    EXPECT_EQ(state().currentTool, std::nullopt);
    EXPECT_FALSE(state().passMode);
    EXPECT_FALSE(controls().playerBar->isVisible());
    // The field's players stay untouchable while read-only.
    tap(512, 384);
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);

    // Flipping is refused with the read-only alert.
    int flips = 0;
    editor()->hooks.flipPlay = [&flips](const QString&) { ++flips; };
    tap(controls().optionsButton);
    timeline.advance(250);
    tap(controls().flipB);
    tap(controls().flipVert);
    EXPECT_EQ(flips, 0);
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Read-Only PlayBook"));
    EXPECT_EQ(alerts.shown()[0].text, QStringLiteral("Plays cannot be modified."));
    EXPECT_EQ(alerts.shown()[0].buttons, QStringList{QStringLiteral("Ok")});

    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", true}});
    EXPECT_DOUBLE_EQ(controls().flipB->alpha(), 1);
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);  // until the next closing of panels
    tap(controls().flipVert);
    EXPECT_EQ(flips, 1);
    tap(512, 384);
    EXPECT_TRUE(editor()->editorConfig.touchPlayers);
}

TEST_F(EditorTest, ThePlayBooksSwitchOpensTheListAndClosesItOnTheNextPress) {
    open();
    int opened = 0;
    int closed = 0;
    std::function<void(const Json&)> progress;
    editor()->hooks.displayPbList = [&](std::function<void(const Json&)> callback) {
        ++opened;
        progress = std::move(callback);
    };
    editor()->hooks.closePbListWindow = [&closed] { ++closed; };
    storage->networkSession.username = QStringLiteral("coach");
    tap(controls().playBookB);  // the plays list, which the playbook list closes
    ASSERT_TRUE(controls().playBookB->isOn());
    tap(controls().playBookListB);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(controls().playBookListB->isOn());
    EXPECT_FALSE(controls().playBookB->isOn());
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);
    ASSERT_TRUE(controls().messageBox->isShown());
    progress({{"current", 1}, {"total", 2}});
    EXPECT_DOUBLE_EQ(controls().messageBox->progressBar()->fillWidth(), 150);
    progress({{"success", true}});
    timeline.advance(60);
    EXPECT_FALSE(controls().messageBox->isShown());
    const int closedBefore = closed;  // closing every panel asks the list to close too
    tap(controls().playBookListB);
    EXPECT_FALSE(controls().playBookListB->isOn());
    EXPECT_EQ(closed, closedBefore + 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(EditorTest, WhileARunIsActiveResetTakesTheSaveSwitchsPlace) {
    open();
    EXPECT_FALSE(controls().buttonReset->isVisible());
    EXPECT_DOUBLE_EQ(controls().saveB->alpha(), 1);
    EXPECT_EQ(controls().buttonReset->x(), controls().saveB->x());
    state().playRunning = true;
    editor_toolbar::showRunControls(*editor());
    EXPECT_TRUE(controls().buttonReset->isVisible());
    EXPECT_DOUBLE_EQ(controls().saveB->alpha(), 0);
    int rewinds = 0;
    editor()->hooks.rewindPlay = [&rewinds] { ++rewinds; };
    tap(controls().buttonReset);
    EXPECT_EQ(rewinds, 1);
    state().playRunning = false;
    editor_toolbar::showRunControls(*editor());
    EXPECT_FALSE(controls().buttonReset->isVisible());
    EXPECT_DOUBLE_EQ(controls().saveB->alpha(), 1);
}

TEST_F(EditorTest, ANewEditorOverAReadOnlyPlaybookStartsGreyed) {
    open();
    send(QStringLiteral("setPlaybookEdit"), {{"isEditable", false}});
    scenes.gotoScene(QStringLiteral("how_to"));
    timeline.advance(600);
    scenes.gotoScene(QStringLiteral("editor"));
    timeline.advance(600);
    ASSERT_NE(editor(), nullptr);
    EXPECT_DOUBLE_EQ(controls().tLineB->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(controls().flipB->alpha(), 0.5);
    EXPECT_FALSE(editor()->editorConfig.touchPlayers);
}
