/*
 * Turns a press on one of the editor's switches into changes to the scene's state, its controls
 * and its hooks. The route, pass-mode and palette handlers turn a switch back off when the scene
 * is read-only; otherwise they close the open panels and pass through resetTool, which clears the
 * previous tool before a new one is recorded. The order matters, because resetTool wipes the
 * current tool and the drawing flag, and closePanels sets touch handling anew, so whatever a
 * handler wants to last must be set after those calls. The side menus share one slide helper, and
 * their place is judged by the panel's x.
 */
#include "scenes/editor/tools.h"

#include "scenes/editor/editor_scene.h"

using platform::widgets::Switch;

// Without an argument every grouped switch goes off; with an id, that switch keeps the state the
// press gave it, so callers can still read isOn() afterwards. The tool is cleared even when its
// switch is kept, so the caller has to set currentTool again.
void EditorTools::resetTool(const std::optional<QString>& keep) {
    EditorState& state = m_scene.editorState;
    EditorControls& controls = m_scene.editorControls;
    // 1.
    state.passMode = false;
    runHook(m_scene.hooks.togglePassingMode, false);
    // 2.
    if (state.currentTool == QLatin1String("playerSettings")) {
        // This has to come before step 4 clears currentTool, since that value is the only sign
        // here that the player settings were in use.
        runHook(m_scene.hooks.closePlayerSettings);
        m_scene.layer(EditorScene::Layer::optionsPanel)->setAlpha(1);
        m_scene.enableTouches();
    }
    // 3. Only the look changes: no action runs.
    const QPointer<Switch> grouped[] = {
        controls.optionsButton,   controls.playBookListB,   controls.saveB,
        controls.mainMenuOptions, controls.offenseB,        controls.defenseB,
        controls.presetsB,        controls.normalLineB,     controls.tLineB,
        controls.motionLineB,     controls.shootLineB,      controls.zoneLineB,
        controls.passModeB,       controls.playerSettingsB, controls.trash};
    for (const QPointer<Switch>& button : grouped)
        if (button && (!keep || button->id() != *keep)) button->setState(false);
    // 4.
    state.drawing = false;
    state.currentTool.reset();
    if (controls.lineMode) controls.lineMode->setVisible(false);
    // 5.
    runHook(m_scene.hooks.finishActiveRoute);
}

void EditorTools::rewindAndClose() {
    runHook(m_scene.hooks.rewindPlay);
    closePanels();
}

// Pressing the active tool again arrives with the switch off: the reset has then already left no
// tool and hidden the line-mode control, so the method stops there. A switch that is on goes on to
// set the drawing flag and the tool, which the reset would otherwise erase.
void EditorTools::routeToolPressed(Switch& button) {
    EditorState& state = m_scene.editorState;
    if (m_scene.isReadOnly()) {
        button.setState(false);
        return;
    }
    rewindAndClose();
    resetTool(button.id());
    if (!button.isOn()) return;
    EditorControls& controls = m_scene.editorControls;
    const bool playerSettings = button.id() == QLatin1String("playerSettings");
    // The player-settings tool adds no route points, so "Straight lines" has no use there.
    if (controls.lineMode) controls.lineMode->setVisible(!playerSettings);
    state.drawing = true;
    state.currentTool = button.id();
}

void EditorTools::passModePressed(Switch& button) {
    EditorState& state = m_scene.editorState;
    if (m_scene.isReadOnly()) {
        button.setState(false);
        return;
    }
    // The reset runs the passing hook with false, and the switch's own state follows below.
    // Turning pass mode on therefore calls the hook twice, first with false and then with true.
    resetTool(button.id());
    state.drawing = false;
    state.passMode = button.isOn();
    runHook(m_scene.hooks.togglePassingMode, state.passMode);
    rewindAndClose();
}

void EditorTools::palettePressed(Switch& button) {
    EditorState& state = m_scene.editorState;
    EditorControls& controls = m_scene.editorControls;
    if (m_scene.isReadOnly()) {
        button.setState(false);
        return;
    }
    // The test uses the recorded tool, not the switch's state. With no tool chosen the optional is
    // empty and equals no id, so a first press falls through to the opening path.
    if (state.currentTool == button.id()) {
        // A second press: the palette or the trash bar goes, and no tool is left.
        runHook(m_scene.hooks.removePaletteEntries);
        state.currentTool.reset();
        if (controls.playerBar) controls.playerBar->setVisible(false);
        m_scene.layer(EditorScene::Layer::trashOptionsBar)->setVisible(false);
        return;
    }
    rewindAndClose();
    resetTool(button.id());
    state.currentTool = button.id();
    state.drawing = false;
    platform::Group* trashBar = m_scene.layer(EditorScene::Layer::trashOptionsBar);
    if (button.id() == QLatin1String("trashCan")) {
        trashBar->setVisible(button.isOn());
    } else {
        // Going straight from the trash to a palette would leave the trash bar up, as resetTool
        // does not hide it.
        trashBar->setVisible(false);
        if (controls.playerBar) controls.playerBar->setVisible(true);
        if (controls.paletteGroup) controls.paletteGroup->setVisible(true);
        runHook(m_scene.hooks.fillPalette, button.id());
    }
}

// Both menus rest at x 0 when open and differ only in the side they leave by: the options panel
// goes to -200, the main menu to 200.
void EditorTools::sideMenuPressed(Switch& button) {
    EditorControls& controls = m_scene.editorControls;
    const bool options = button.id() == QLatin1String("optionsMenu");
    platform::Group* panel = options ? controls.optionsPanel : controls.mainMenuPanel;
    const double out = options ? kOptionsOut : kMainMenuOut;
    m_scene.layer(EditorScene::Layer::optionsPanel)->setAlpha(1);
    if (!button.isOn()) {
        slide(panel, 0, out, kSlideMs);
        m_scene.enableTouches();
        return;
    }
    runHook(m_scene.hooks.finishActiveRoute);
    // closePanels may enable touches and resetTool switches both menu switches off, this one
    // included. Disabling touches and setting the switch on again therefore have to follow them.
    closePanels();
    if (m_scene.editorState.drawingChalk) runHook(m_scene.hooks.closeChalkBar);
    resetTool();
    m_scene.disableTouches();
    button.setState(true);
    // Only a play that is running and not paused is toggled; a paused one is left as it is.
    if (m_scene.editorState.playRunning && !m_scene.editorState.pause)
        runHook(m_scene.hooks.toggleRun);
    slide(panel, out, 0, kSlideMs);
}

void EditorTools::slide(platform::DisplayObject* panel, double from, double to, double durationMs) {
    if (panel == nullptr) return;
    platform::Transition& transition = m_scene.context().stage.transition();
    // A slide the other way that has not finished yet must not pull the panel back.
    transition.cancel(panel);
    panel->setX(from);
    panel->setAlpha(1);
    transition.to(panel, {{QStringLiteral("x"), to}}, {.time = durationMs});
}

// The switch decides whether a panel is slid out, and it is turned off first, so a second call
// does nothing. The slide starts from the panel's present x: one caught at -80 on its way in
// leaves from -80 without jumping to 0.
void EditorTools::closeSidePanels(double durationMs) {
    EditorControls& controls = m_scene.editorControls;
    if (controls.optionsButton && controls.optionsButton->isOn()) {
        controls.optionsButton->setState(false);
        slide(controls.optionsPanel, controls.optionsPanel->x(), kOptionsOut, durationMs);
    }
    if (controls.mainMenuOptions && controls.mainMenuOptions->isOn()) {
        controls.mainMenuOptions->setState(false);
        slide(controls.mainMenuPanel, controls.mainMenuPanel->x(), kMainMenuOut, durationMs);
    }
}

// Any place short of fully out counts as in, so a panel in mid-slide at -150 gives true and one at
// -200 gives false. An alpha of 0 also counts as out.
bool EditorTools::isOptionsPanelIn() const {
    const EditorControls& controls = m_scene.editorControls;
    return controls.optionsPanel && controls.optionsPanel->x() > kOptionsOut &&
           controls.optionsPanel->alpha() > 0;
}

bool EditorTools::isMainMenuIn() const {
    const EditorControls& controls = m_scene.editorControls;
    return controls.mainMenuPanel && controls.mainMenuPanel->x() < kMainMenuOut;
}

void EditorTools::closePanels() {
    // Every step is a registered panel; the registry keeps their order.
    m_scene.panels.closeAll();
    // Touch handling ends up following the read-only state, whatever it was before. A caller that
    // opens something over the field must disable touches after this call.
    if (m_scene.isReadOnly())
        m_scene.disableTouches();
    else
        m_scene.enableTouches();
}

void EditorTools::playBooksPressed(Switch* button) {
    EditorState& state = m_scene.editorState;
    EditorControls& controls = m_scene.editorControls;
    // Only a switch that has been turned off closes the list; a null button always takes the
    // opening path.
    if (button != nullptr && !button->isOn()) {
        runHook(m_scene.hooks.closePbListWindow);
        return;
    }
    SceneContext& context = m_scene.context();
    const bool withProgress =
        context.storage.networkSession.isSignedIn() && m_scene.hooks.displayPbList;
    if (withProgress && controls.messageBox) controls.messageBox->show(true);
    runHook(m_scene.hooks.finishActiveRoute);
    closePanels();
    m_scene.disableTouches();
    // The callback can run after the message box is gone, so it holds a guarded pointer and tests
    // it, once on entry and again after the delay.
    QPointer<MessageBox> box = controls.messageBox;
    runtime::Timeline& timeline = context.timeline;
    runHook(m_scene.hooks.displayPbList, [box, &timeline](const Json& record) {
        if (!box) return;
        // A total of 0 is skipped to avoid dividing by it; a current of 3 with a total of 12 sets
        // the bar to 0.25.
        if (record.contains("current") && record.contains("total") &&
            record["total"].get<double>() > 0 && box->progressBar() != nullptr)
            box->progressBar()->setValue(record["current"].get<double>() /
                                         record["total"].get<double>());
        if (record.contains("success") || record.contains("error"))
            timeline.performWithDelay(50, [box] {
                if (box) box->show(false);
            });
    });
    // setState changes only the look, so the hook has to be run as well to close the plays list.
    if (controls.playBookB && controls.playBookB->isOn()) {
        controls.playBookB->setState(false);
        runHook(m_scene.hooks.togglePlaysList, false);
    }
    if (button != nullptr) button->setState(true);
    state.editingCategory = false;
    state.editingPlay = false;
    m_scene.editorConfig.resetCategoryList = true;
}

void EditorTools::playsPressed(Switch& button) {
    runHook(m_scene.hooks.togglePlaysList, button.isOn());
}

void EditorTools::savePressed(Switch& button) {
    runHook(m_scene.hooks.toggleSaveWindow, button.isOn());
}

// Greying is only a look: the tool handlers test isReadOnly themselves. Leaving the tool first
// keeps a route tool chosen earlier from staying active in a read-only playbook.
void EditorTools::setEditable(bool editable) {
    EditorControls& c = m_scene.editorControls;
    if (!editable) resetTool();
    platform::DisplayObject* const dimmed[] = {
        c.emailSharingB, c.flipB,       c.flipVert,   c.settingsB, c.playerSettingsB,
        c.trash,         c.offenseB,    c.tLineB,     c.defenseB,  c.presetsB,
        c.normalLineB,   c.motionLineB, c.shootLineB, c.zoneLineB, c.passModeB};
    for (platform::DisplayObject* control : dimmed)
        if (control != nullptr) control->setAlpha(editable ? 1 : kReadOnlyAlpha);
    m_scene.disableTouches();
    // The storage flag has the opposite sense, so an editable playbook passes false.
    m_scene.context().storage.playbooks.isReadOnlyPlaybook(!editable);
}
