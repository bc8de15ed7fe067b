/*
 * Builds the editor's top and bottom bars and turns presses on their switches into changes of the
 * frame's tool state or calls to the features behind them. The tool switches act as one group: a
 * handler calls resetTool() with the pressed switch's id, toolReset() clears the look of the
 * others, and the handler then writes the new tool state. Bars and windows are also entered in the
 * panel registry, so that they can be closed from elsewhere in the editor. The builders in
 * create() run in a set order, because later ones take their place from switches made earlier.
 */
#include "scenes/editor/toolbar.h"

#include "platform/controls.h"
#include "scenes/editor/external_events.h"
#include "scenes/editor/palette.h"
#include "scenes/editor/panels.h"
#include "scenes/editor/pass_manager.h"
#include "scenes/editor/play_animation.h"
#include "scenes/editor/playbook_list.h"
#include "scenes/editor/plays_list.h"
#include "scenes/editor/routes.h"
#include "scenes/editor/save_window.h"
#include "scenes/editor/top_bar.h"
#include "scenes/scene_context.h"

using namespace platform;
using platform::widgets::OnOffSwitch;
using platform::widgets::SwitchOptions;

namespace {

const QString kBar = QStringLiteral("images/ui/windows/menuBar.png");
const QString kDownArrow = QStringLiteral("images/icons/downArrow.png");

bool swallow(TouchEvent&) {
    return true;
}

Text* label(Group* parent, const QString& text, double x, double size) {
    return display::newText(parent, {.text = text, .x = x, .fontSize = size, .bold = true});
}

}  // namespace

void Toolbar::create() {
    buildBars();
    buildTopSwitches();
    buildToolSwitches();
    buildLineMode();
    // The bars lie under every control of their layer, and the Run switch under its two
    // neighbours, whose pictures reach over its transparent edges.
    m_buttonRun->toBack();
    // toBack() puts an object under everything already in the layer, so the bars come after Run.
    // From the bottom up this leaves the bottom bar, the top bar, Run and then the other controls.
    m_topBar->toBack();
    m_bottomBar->toBack();
    registerPanels();
    // The event comes without a press, so there is no switch to pass: playBooksPressed() skips its
    // on/off test for null and goes straight to opening the list.
    frame().externalEvents().add(QStringLiteral("playbookManager"),
                                 QStringLiteral("showPlaybookList"),
                                 [this](const ExternalEvent&) { playBooksPressed(nullptr); });
}

// toolReset() compares the id with the one to keep. Run and the plays list can have an empty id
// because they are not in the group it clears.
Toolbar::Switch* Toolbar::newSwitch(const char* name, const QString& id, const QString& style,
                                    double x, double y, std::function<void(Switch&)> onRelease) {
    auto* made = new Switch(SwitchOptions{.id = id,
                                          .style = style,
                                          .x = x,
                                          .y = y,
                                          .onRelease = std::move(onRelease),
                                          .parent = frame().layer(EditorLayer::toolbar)});
    made->setObjectName(QLatin1String(name));
    return made;
}

void Toolbar::buildBars() {
    const VisibleArea& area = frame().area();
    Group* toolbar = frame().layer(EditorLayer::toolbar);
    // Positions are centres: 1024 wide at 512 spans 0 to 1024, and 60 high at 24 below the visible
    // top reaches 6 above it, so no gap shows at the edge.
    m_topBar = display::newImageRect(toolbar, kBar, 1024, 60, {.x = 512, .y = area.top + 24});
    m_bottomBar = display::newImageRect(toolbar, kBar, 1024, 70,
                                        {.x = 512, .y = area.bottom - top_bar::kBottomY});
    // The player bar has a layer of its own and starts hidden; palettePressed() shows it when a
    // palette is chosen.
    Group* playerBarLayer = frame().layer(EditorLayer::playerBar);
    m_playerBar = display::newImageRect(
        playerBarLayer, kBar, 1024, 60,
        {.x = 512, .y = area.bottom - top_bar::kPlayerBarY, .isVisible = false});
    // No touch on a bar reaches the field.
    for (Picture* bar : {m_topBar.data(), m_bottomBar.data(), m_playerBar.data()})
        bar->addTouchListener(swallow);
    m_topBar->setObjectName(QStringLiteral("topBar"));
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_playerBar->setObjectName(QStringLiteral("playerBar"));
    m_paletteGroup = display::newGroup(
        playerBarLayer, {.x = area.left + 5, .y = area.bottom - top_bar::kPlayerBarY});
}

void Toolbar::buildTopSwitches() {
    const VisibleArea& area = frame().area();
    const double y = area.top + top_bar::kTopY;
    // The play animation sets the switch as the run goes; without it a press leaves it off.
    m_buttonRun = newSwitch("buttonRun", QString(), QStringLiteral("animate"),
                            area.left + top_bar::kRunX, y, [this](Switch& button) {
                                // The switch is already on when this runs. Without the feature it
                                // has to be put back, as nothing else would follow the press.
                                if (PlayAnimation* run = frame().feature<PlayAnimation>())
                                    run->toggleRun();
                                else
                                    button.setState(false);
                            });
    m_buttonReset = new Button({.x = area.left + top_bar::kSaveX,
                                .y = y,
                                .width = 100,
                                .height = 50,
                                .defaultFile = QStringLiteral("images/ui/buttons/reset.png"),
                                .overFile = QStringLiteral("images/ui/buttons/resetOver.png"),
                                .onRelease = [this](Button&) { frame().rewindPlay(); },
                                .parent = frame().layer(EditorLayer::toolbar)});
    m_buttonReset->setObjectName(QStringLiteral("buttonReset"));
    setControlLabel(m_buttonReset, QStringLiteral("Reset"));
    setControlLabel(m_buttonRun, QStringLiteral("Run"));
    // Takes turns with Save at the same place: showRunControls() shows it while a run is active.
    m_buttonReset->setVisible(false);
    // The plays list and the save window open with their switches.
    m_playBookB = newSwitch("playBookB", QString(), QStringLiteral("playList"),
                            area.left + top_bar::kPlaysX, y, [this](Switch& button) {
                                // The registry counts the plays list as open while this switch is
                                // on, so it must not stay on when there is no list to open.
                                if (auto* list = frame().feature<PlaysList>())
                                    list->playsPressed(button);
                                else
                                    button.setState(false);
                            });
    // The group handed to the playbook list: its first element is the switch.
    m_playBookListButton = display::newGroup(frame().layer(EditorLayer::toolbar));
    // Has no id, so a reset that keeps a tool's switch still puts this one off.
    m_playBookListB =
        new Switch(SwitchOptions{.style = QStringLiteral("text"),
                                 .x = area.left + top_bar::kPlayBooksX,
                                 .y = y,
                                 .onRelease = [this](Switch& button) { playBooksPressed(&button); },
                                 .parent = m_playBookListButton});
    m_playBookListB->setObjectName(QStringLiteral("playBookListB"));
    display::newImageRect(m_playBookListB, kDownArrow, 12, 8, {.x = -50});
    label(m_playBookListB, QStringLiteral("PlayBooks"), 8, 15);
    m_saveB = newSwitch("saveB", QStringLiteral("saveB"), QStringLiteral("text"),
                        area.left + top_bar::kSaveX, y, [this](Switch& button) {
                            if (auto* window = frame().feature<SaveWindow>())
                                window->savePressed(button);
                            else
                                button.setState(false);
                        });
    top_bar::fitSkin(*m_saveB, top_bar::kSaveWidth);
    display::newImageRect(m_saveB, QStringLiteral("images/icons/save.png"), 14, 14, {.x = -40});
    label(m_saveB, QStringLiteral("Save"), 6, 15);
    // The reset button shares the Save switch's place and lies over it.
    m_buttonReset->toFront();
}

void Toolbar::buildToolSwitches() {
    const VisibleArea& area = frame().area();
    const double y = area.bottom - top_bar::kBottomY;
    struct Entry {
        const char* name;
        const char* id;
        // Where the finished switch is kept, so that one loop can fill different members.
        QPointer<Switch>* target;
    };
    const Entry palettes[] = {{"offenseB", "offense", &m_offenseB},
                              {"defenseB", "defense", &m_defenseB},
                              {"presetsB", "presets", &m_presetsB}};
    // Counts down while x grows: 1084 - 120 * i puts the three palettes at 724, 844 and 964 from
    // the left edge.
    int i = 3;
    for (const Entry& entry : palettes) {
        Switch* button = newSwitch(entry.name, QLatin1String(entry.id),
                                   QStringLiteral("playerOption"), area.left + 1024 + 60 - 120 * i,
                                   y, [this](Switch& pressed) { palettePressed(pressed); });
        // The shared down arrow, turned by 180 degrees, points up here.
        display::newImageRect(button, kDownArrow, 12, 8, {.x = -45, .rotation = 180});
        QString name = QLatin1String(entry.id);
        // The caption is the id with a capital: "offense" shows as "Offense". This needs an id
        // that is not empty.
        name[0] = name[0].toUpper();
        label(button, name, 8, 16);
        *entry.target = button;
        --i;
    }
    // The order sets the place of a tool and also its caption, which is read from captions by
    // position. A tool added here needs its caption at the same index. Player settings stays last,
    // because the trash switch is placed 60 to the right of it.
    const Entry tools[] = {{"normalLineB", "normalLine", &m_normalLineB},
                           {"tLineB", "tLine", &m_tLineB},
                           {"motionLineB", "motionLine", &m_motionLineB},
                           {"shootLineB", "shootLine", &m_shootLineB},
                           {"zoneLineB", "zoneLine", &m_zoneLineB},
                           {"passModeB", "passMode", &m_passModeB},
                           {"playerSettingsB", "playerSettings", &m_playerSettingsB}};
    // The captions their pictures show.
    const char* captions[] = {"Route", "Block", "Motion", "Shoot", "Zone", "Pass", "Player"};
    // 60 * i - 34 puts the seven tools at 26, 86 and so on up to 386 from the left edge; the trash
    // follows at 446.
    i = 1;
    for (const Entry& entry : tools) {
        const QString id = QLatin1String(entry.id);
        // Pass switches a mode on and off instead of choosing a drawing tool, so it gets its own
        // handler.
        const bool pass = id == QLatin1String("passMode");
        Switch* button = newSwitch(entry.name, id, QStringLiteral("routeOption"),
                                   area.left + 60 * i - 34, y, [this, pass](Switch& pressed) {
                                       if (pass)
                                           passModePressed(pressed);
                                       else
                                           routeToolPressed(pressed);
                                   });
        // The id is also the picture's file name: "tLine" loads tLine.png. Renaming an id means
        // renaming its picture.
        display::newImageRect(button, QStringLiteral("images/ui/buttons/%1.png").arg(id), 50, 70);
        setControlLabel(button, QLatin1String(captions[i - 1]));
        *entry.target = button;
        ++i;
    }
    // Handled like a palette because it opens a bar too, and a second press closes it;
    // palettePressed() knows it by the id "trashCan".
    m_trash = newSwitch("trash", QStringLiteral("trashCan"), QStringLiteral("routeOption"),
                        m_playerSettingsB->x() + 60, y,
                        [this](Switch& pressed) { palettePressed(pressed); });
    m_trashIcon =
        display::newImageRect(m_trash, QStringLiteral("images/ui/buttons/trash.png"), 50, 70);
    setControlLabel(m_trash, QStringLiteral("Trash"));
    m_trashIcon->setObjectName(QStringLiteral("trashIcon"));
    frame().setTrashIcon(m_trashIcon);
}

void Toolbar::buildLineMode() {
    // Placed from the trash switch, which must exist by now, and hidden until a route tool is
    // chosen.
    m_lineMode = display::newGroup(frame().layer(EditorLayer::toolbar),
                                   {.x = m_trash->x() + 104,
                                    .y = frame().area().bottom - top_bar::kBottomY,
                                    .isVisible = false});
    m_lineMode->setObjectName(QStringLiteral("lineMode"));
    Text* text = display::newText(
        m_lineMode,
        {.text = QStringLiteral("Straight lines"), .y = -20, .fontSize = 15, .bold = true});
    text->setFillColor(rgba(0.5, 0.5, 0.5));
    m_lineModeSwitch = new OnOffSwitch({.y = 12,
                                        .onRelease =
                                            [this](Switch& button) {
                                                // The choice outlasts a change of tool: toolReset()
                                                // hides this group but leaves the value alone.
                                                m_straightLineMode = button.isOn();
                                                // Switching straight lines off ends the route being
                                                // drawn; switching them on leaves it as it is.
                                                if (auto* routes = frame().feature<Routes>();
                                                    routes && !m_straightLineMode)
                                                    routes->finishActiveRoute();
                                            },
                                        .parent = m_lineMode});
    m_lineModeSwitch->setObjectName(QStringLiteral("lineModeSwitch"));
}

void Toolbar::registerPanels() {
    PanelRegistry& panels = frame().panels();
    Group* trashBar = frame().layer(EditorLayer::trashOptionsBar);
    // This close function hides both bars, so the trash bar's entry in the same slot has none of
    // its own.
    panels.add(PanelSlot::playerBars,
               {QStringLiteral("playerBar"), [this] { return m_playerBar->isVisible(); },
                [this, trashBar] {
                    m_playerBar->setVisible(false);
                    trashBar->setVisible(false);
                }});
    panels.add(
        PanelSlot::playerBars,
        {QStringLiteral("trashOptionsBar"), [trashBar] { return trashBar->isVisible(); }, {}});
    // The plays list and the save window count as open while their switches are on.
    const auto switchPanel = [](const char* name, const QPointer<Switch>& button) {
        // The closures copy the pointer as it is now and call through it without a null test, so
        // the switches must be built before the panels are registered.
        return PanelRegistry::Panel{QLatin1String(name), [button] { return button->isOn(); },
                                    [button] { button->setState(false); }};
    };
    // Their features close the list and the window with them.
    PanelRegistry::Panel plays = switchPanel("playsList", m_playBookB);
    plays.close = [this, button = m_playBookB] {
        // With the list open, the feature closes it. When the switch is on but no list is open,
        // putting the switch off is enough.
        if (auto* list = frame().feature<PlaysList>(); list && list->isOpen())
            list->closePlaysList();
        else
            button->setState(false);
    };
    panels.add(PanelSlot::playsList, plays);
    PanelRegistry::Panel save = switchPanel("saveWindow", m_saveB);
    save.close = [this, button = m_saveB] {
        if (auto* window = frame().feature<SaveWindow>(); window && window->isOpen())
            window->closeSaveWindow();
        else
            button->setState(false);
    };
    panels.add(PanelSlot::saveWindow, save);
    // This entry stands for the switch alone: its close function does not close the list window,
    // which playBooksPressed() does through the list feature.
    panels.add(PanelSlot::playbooksSwitch, switchPanel("playbookList", m_playBookListB));
}

void Toolbar::rewindAndClose() {
    frame().rewindPlay();
    frame().closePanels();
}

void Toolbar::routeToolPressed(Switch& button) {
    // The press has already turned the switch on, so a refusal has to turn it off again.
    if (frame().isReadOnly()) {
        button.setState(false);
        return;
    }
    rewindAndClose();
    // The id keeps the pressed switch as it is while the others go off. It comes before the next
    // steps because toolReset() hides the line-mode group, which is shown again below. A second
    // press has left the switch off, so it stops after the reset.
    frame().resetTool(button.id());
    if (!button.isOn()) return;
    // The player-settings tool adds no route points, so "Straight lines" has no use there.
    m_lineMode->setVisible(button.id() != QLatin1String("playerSettings"));
    ToolState& tool = frame().toolState();
    tool.drawing = true;
    tool.currentTool = button.id();
}

// Both presses take the same path: passMode follows the switch, and the pass feature is told the
// new value either way. Drawing goes off in both cases, so a pass is not taken for a route.
void Toolbar::passModePressed(Switch& button) {
    if (frame().isReadOnly()) {
        button.setState(false);
        return;
    }
    frame().resetTool(button.id());
    ToolState& tool = frame().toolState();
    tool.drawing = false;
    tool.passMode = button.isOn();
    if (auto* pass = frame().feature<PassManager>()) pass->togglePassingMode(tool.passMode);
    rewindAndClose();
}

void Toolbar::palettePressed(Switch& button) {
    if (frame().isReadOnly()) {
        button.setState(false);
        return;
    }
    ToolState& tool = frame().toolState();
    Group* trashBar = frame().layer(EditorLayer::trashOptionsBar);
    // The current tool decides, not the switch: with "offense" open, a second press on it ends
    // here, while a press on "defense" goes on and changes the palette.
    if (tool.currentTool == button.id()) {
        // A second press: the palette or the trash bar goes, and no tool is left.
        tool.currentTool.reset();
        if (auto* palette = frame().feature<PlayerPalette>()) palette->removeEntries();
        m_playerBar->setVisible(false);
        trashBar->setVisible(false);
        return;
    }
    // Comes before the bars are shown, since closing the panels hides the player bar and the trash
    // bar.
    rewindAndClose();
    frame().resetTool(button.id());
    tool.currentTool = button.id();
    tool.drawing = false;
    if (button.id() == QLatin1String("trashCan")) {
        // Follows the switch; the player bar is not touched here, as closing the panels above
        // takes care of it.
        trashBar->setVisible(button.isOn());
    } else {
        trashBar->setVisible(false);
        // Shown again for a change from one palette to another, where closing the panels has just
        // hidden it.
        m_playerBar->setVisible(true);
        m_paletteGroup->setVisible(true);
        if (auto* palette = frame().feature<PlayerPalette>()) palette->fillPalette(button.id());
    }
}

void Toolbar::playBooksPressed(Switch* button) {
    PlaybookListPanel* list = frame().feature<PlaybookListPanel>();
    // A press that turned the switch off closes the list and leaves the other panels alone.
    if (button != nullptr && !button->isOn()) {
        if (list) list->closePbListWindow(true);
        return;
    }
    // The save window reads the categories again after the playbook may have changed.
    if (auto* window = frame().feature<SaveWindow>()) window->resetCategoryList();
    frame().closePanels();
    frame().disableTouches();
    // The playbook list closes the plays list.
    m_playBookB->setState(false);
    // closePanels() puts this switch off through its own panel entry, so it is set on again before
    // the list appears.
    if (button != nullptr) button->setState(true);
    if (list) list->displayPbList();
}

// Gives the play animation a way to match the switch to the run. setState() changes just the look,
// so this does not lead back into toggleRun().
void Toolbar::setRunSwitch(bool on) {
    if (m_buttonRun) m_buttonRun->setState(on);
}

// Reset and Save share one place, so one goes as the other comes. Reset was moved to the front
// when built and lies over Save during a run.
void Toolbar::showRunControls(bool runActive) {
    m_buttonReset->setVisible(runActive);
    m_saveB->setAlpha(runActive ? 0 : 1);
}

// With "tLine" to keep, only Block stays as it was; with nothing to keep, the whole group goes
// off. Run and the plays list are left out: the animation and the panel entries set those.
void Toolbar::toolReset(const ToolReset& reset) {
    // Only the look changes: no action runs.
    const QPointer<Switch> grouped[] = {
        m_playBookListB, m_saveB,           m_offenseB,    m_defenseB,   m_presetsB,
        m_normalLineB,   m_tLineB,          m_motionLineB, m_shootLineB, m_zoneLineB,
        m_passModeB,     m_playerSettingsB, m_trash};
    for (const QPointer<Switch>& button : grouped)
        if (button && (!reset.keep || button->id() != *reset.keep)) button->setState(false);
    // Goes with any reset, even one for a route tool; routeToolPressed() shows it again after the
    // call.
    m_lineMode->setVisible(false);
}

// Changes the look alone: the switches still take presses, and their handlers put them off again
// in a read-only playbook. Save, Run and the lists keep their full look, as they are not editing
// tools.
void Toolbar::editableChanged(bool editable) {
    const QPointer<Switch> dimmed[] = {m_playerSettingsB, m_trash,     m_offenseB,    m_tLineB,
                                       m_defenseB,        m_presetsB,  m_normalLineB, m_motionLineB,
                                       m_shootLineB,      m_zoneLineB, m_passModeB};
    for (const QPointer<Switch>& control : dimmed)
        if (control) control->setAlpha(editable ? 1 : kReadOnlyAlpha);
}

void Toolbar::dump(Json& state) const {
    // Adds one key under "tools" and leaves other keys there in place.
    state["tools"]["straightLineMode"] = m_straightLineMode;
}

// Covers the row from Route to Trash; the three palette switches and the line-mode group stay as
// they are.
void Toolbar::showToolButtons(bool shown) {
    for (Switch* button :
         {m_normalLineB.data(), m_tLineB.data(), m_motionLineB.data(), m_shootLineB.data(),
          m_zoneLineB.data(), m_passModeB.data(), m_playerSettingsB.data(), m_trash.data()})
        if (button != nullptr) button->setVisible(shown);
}
